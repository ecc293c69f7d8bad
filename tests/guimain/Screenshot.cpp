#include "Screenshot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <vector>

namespace novarel::test {
namespace {

QString Name(const QWidget& w) {
    QString name = w.objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w.metaObject()->className());
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        name += QStringLiteral(" \"%1\"").arg(label->text());
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

// Qt's own parts of a compound control (a tab widget's bar, a scroll area's bars) are laid out by
// the control, not by us.
bool QtInternal(const QWidget& w) {
    return w.objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QSizeGrip*>(&w);
}

// Inside a list or table: placed by the view, not by a layout.
bool InAView(const QWidget& w, const QWidget& window) {
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// What the widget must stay inside: the page of the nearest scroll area (which may be larger than
// what the area shows), else the window.
const QWidget& Bounds(const QWidget& w, const QWidget& window) {
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(
                p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
            area && area->widget() == p)
            return *p;
    return window;
}

void CheckText(const QWidget& w, QStringList& faults) {
    const auto* label = qobject_cast<const QLabel*>(&w);
    const bool hasText = (label && !label->text().isEmpty() && label->pixmap().isNull()) ||
                         (qobject_cast<const QAbstractButton*>(&w) &&
                          !static_cast<const QAbstractButton&>(w).text().isEmpty());
    if (hasText && !(label && label->wordWrap())) {
        const QSize need = w.minimumSizeHint();
        if (w.width() < need.width() || w.height() < need.height())
            faults << QStringLiteral("%1 is cut off: %2x%3 shown, %4x%5 needed")
                          .arg(Name(w))
                          .arg(w.width())
                          .arg(w.height())
                          .arg(need.width())
                          .arg(need.height());
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&w); combo && !combo->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = combo->hasFrame();
        const int room =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .width();
        if (combo->fontMetrics().horizontalAdvance(combo->currentText()) > room)
            faults << QStringLiteral("%1 cuts its text \"%2\"").arg(Name(w), combo->currentText());
    }
}

} // namespace

QStringList LayoutFaults(const QWidget& window) {
    // A control that changed its size asked its layout to be redone; the window does so before it
    // paints, and each layout redone may ask the one around it in turn.
    for (int depth = 0; depth < 16; ++depth)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    auto all = window.findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(&window) || w->isWindow() || QtInternal(*w) || InAView(*w, window))
            continue;
        CheckText(*w, faults);
        const QWidget& bounds = Bounds(*w, window);
        if (!bounds.rect().contains(QRect(w->mapTo(&bounds, QPoint(0, 0)), w->size())))
            faults << QStringLiteral("%1 reaches outside %2")
                          .arg(Name(*w), &bounds == &window ? "the window" : Name(bounds));
    }
    // Two controls of one layout on the same spot.
    all.prepend(const_cast<QWidget*>(&window));
    for (const QWidget* parent : all) {
        if (!parent->layout() || (parent != &window && !parent->isVisibleTo(&window)) ||
            InAView(*parent, window))
            continue;
        std::vector<const QWidget*> placed;
        for (const QObject* o : parent->children())
            if (const auto* w = qobject_cast<const QWidget*>(o);
                w && w->isVisibleTo(&window) && !w->isWindow() && !QtInternal(*w))
                placed.push_back(w);
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                if (placed[i]->geometry().intersects(placed[j]->geometry()))
                    faults << QStringLiteral("%1 and %2 overlap").arg(Name(*placed[i]), Name(*placed[j]));
    }
    return faults;
}

bool SaveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("NOVAREL_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    return QDir().mkpath(folder) && widget.grab().save(folder + "/" + name + ".png");
}

} // namespace novarel::test
