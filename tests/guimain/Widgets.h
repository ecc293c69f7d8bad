// Driving real widgets in tests: controls are found by their object names, as a person finds them
// by their labels, and typed into and clicked with QTest.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <stdexcept>

namespace novarel::test {

// The child of that name and type; throws when there is none, so a renamed control fails loudly.
template <class W = QWidget> W& Child(const QWidget& parent, const QString& name) {
    W* widget = parent.findChild<W*>(name);
    if (!widget)
        throw std::logic_error("no control named " + name.toStdString() + " in " +
                               parent.objectName().toStdString());
    return *widget;
}

// Replaces the edit's text by typing, as a person would (each key raises the change signals).
inline void Type(const QWidget& parent, const QString& edit, const QString& text) {
    QLineEdit& field = Child<QLineEdit>(parent, edit);
    field.setFocus(Qt::OtherFocusReason);
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClicks(&field, text);
}

inline void Click(const QWidget& parent, const QString& button) {
    QTest::mouseClick(&Child<QAbstractButton>(parent, button), Qt::LeftButton);
}

// Presses a standard button (OK, Cancel, …) of the dialog's button box.
inline void Press(const QWidget& dialog, QDialogButtonBox::StandardButton which) {
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (QAbstractButton* button = box->button(which)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    throw std::logic_error("no such standard button in " + dialog.objectName().toStdString());
}

// Chooses the item from the drop-down list as a person does: the box gets the focus, its list
// opens, and the item is clicked in it.
inline void ChooseFromList(QComboBox& combo, const QString& item) {
    combo.setFocus(Qt::MouseFocusReason);
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    const QModelIndexList found = combo.model()->match(combo.model()->index(0, combo.modelColumn()),
                                                       Qt::DisplayRole, item, 1, Qt::MatchExactly);
    if (found.isEmpty() || !list->isVisible())
        throw std::logic_error("no item " + item.toStdString() + " in the open list of " +
                               combo.objectName().toStdString());
    list->scrollTo(found.front());
    const QPoint at = list->visualRect(found.front()).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace novarel::test
