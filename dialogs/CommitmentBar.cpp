/*
 * Draws a person's shares of commitment as segments of one horizontal bar. SetCommitment keeps a
 * copy of the commitment, builds the tooltip and asks for a repaint; paintEvent then takes its
 * geometry from BarRect, Scale and Segments. These work it out anew on each call from the widget's
 * size, the font and the stored shares, so no cached layout has to be kept in step.
 */
#include "CommitmentBar.h"

#include "document/ComplianceWatch.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace novarel {
namespace {

// White first, then hatchings that stay apart when printed or seen without colour.
constexpr Qt::BrushStyle kFills[] = {Qt::NoBrush,      Qt::BDiagPattern,     Qt::Dense6Pattern,
                                     Qt::FDiagPattern, Qt::CrossPattern,     Qt::Dense4Pattern,
                                     Qt::HorPattern,   Qt::DiagCrossPattern, Qt::VerPattern};

// A share whose percent is unreadable, zero or negative takes no part in the scale or the
// segments, but the tooltip still lists it.
bool Drawn(const CommitmentShare& share) {
    return share.reading.readable && share.reading.percent > 0;
}

} // namespace

CommitmentBar::CommitmentBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("commitmentBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CommitmentBar::SetCommitment(const Commitment& commitment) {
    m_commitment = commitment;
    QStringList tips;
    for (const CommitmentShare& s : m_commitment.shares)
        tips << ShareText(s) + QStringLiteral(" — ") + s.title;
    setToolTip(tips.join(QLatin1Char('\n')));
    update();
}

QSize CommitmentBar::sizeHint() const {
    return {360, fontMetrics().height() * 2 + 10};
}

QSize CommitmentBar::minimumSizeHint() const {
    return {120, fontMetrics().height() * 2 + 10};
}

QRectF CommitmentBar::BarRect() const {
    // Room below the bar for the 100 % mark's label.
    const int text = fontMetrics().height();
    return QRectF(1.5, 1.5, width() - 3.0, height() - text - 5.0);
}

// At least 100, and the total when that is larger: shares of 80 and 40 give 120, which puts the
// 100 % mark at five sixths of the width. The floor also keeps the divisions by this value away
// from zero.
double CommitmentBar::Scale() const {
    double total = 0;
    for (const CommitmentShare& s : m_commitment.shares)
        if (Drawn(s))
            total += s.reading.percent;
    return std::max(100.0, total);
}

// Each segment points into m_commitment.shares, so a result holds only until the next
// SetCommitment. At a widget width of 360 the bar is 357 wide; with a scale of 100, a share of 20
// percent takes 71.4 pixels.
std::vector<CommitmentBar::Segment> CommitmentBar::Segments() const {
    std::vector<Segment> segments;
    const QRectF bar = BarRect();
    const double perPercent = bar.width() / Scale();
    double x = bar.left();
    for (const CommitmentShare& s : m_commitment.shares) {
        if (!Drawn(s))
            continue;
        const double w = s.reading.percent * perPercent;
        Segment segment{&s, QRectF(x, bar.top(), w, bar.height()), false};
        const QString label = TreeCostCenterText(s.costCenter);
        // The 6 spare pixels cover the 2 that paintEvent adds on each side of the label.
        segment.labelled = fontMetrics().horizontalAdvance(label) + 6 <= w;
        segments.push_back(segment);
        x += w;
    }
    return segments;
}

void CommitmentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF bar = BarRect();
    const QColor ink = palette().color(QPalette::WindowText);
    p.fillRect(bar, palette().color(QPalette::Base));

    int fill = 0;
    for (const Segment& segment : Segments()) {
        const bool pending = segment.share->kind == CommitmentKind::Pending;
        // Fills go by position among the drawn shares and start over after the ninth, so
        // neighbours always differ.
        p.setBrush(QBrush(ink, kFills[fill++ % std::size(kFills)]));
        p.setPen(QPen(ink, 1, pending ? Qt::DashLine : Qt::SolidLine));
        p.drawRect(segment.rect);
        if (!segment.labelled)
            continue;
        const QString label = TreeCostCenterText(segment.share->costCenter);
        const QRectF box = p.fontMetrics().boundingRect(label).adjusted(-2, 0, 2, 0);
        QRectF labelRect(0, 0, box.width(), box.height());
        labelRect.moveCenter(segment.rect.center());
        // Blanks the hatching behind the label, which would be hard to read on top of it.
        p.fillRect(labelRect, palette().color(QPalette::Base));
        p.setPen(ink);
        p.drawText(labelRect, Qt::AlignCenter, label);
    }
    // Without this the outline would fill the whole bar with the last segment's hatching.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1));
    p.drawRect(bar);

    // The 100 % mark: a heavy line through the bar, labelled below it.
    const double x100 = bar.left() + bar.width() * 100.0 / Scale();
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(x100, bar.top() - 1), QPointF(x100, bar.bottom() + 3));
    const QString mark = QStringLiteral("100 %");
    const int markWidth = p.fontMetrics().horizontalAdvance(mark);
    // Centred under the mark but kept inside the widget: at a scale of 100 the mark is at the
    // right end, where half the text would be cut off.
    const double left = std::clamp(x100 - markWidth / 2.0, 0.0, width() - markWidth - 1.0);
    p.setPen(ink);
    p.drawText(QPointF(left, bar.bottom() + 3 + p.fontMetrics().ascent()), mark);
    p.drawText(QPointF(bar.left(), bar.bottom() + 3 + p.fontMetrics().ascent()), QStringLiteral("0"));
}

} // namespace novarel
