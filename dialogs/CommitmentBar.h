// A person's commitment as a picture: one horizontal bar, each project's share a segment of its own
// (white and hatchings in turn, so that it reads in black and white), the cost center written in the
// segment where it fits, pending shares after the current ones with a dashed edge, and a mark at
// 100 %.
#pragma once

#include "document/EffortCommitment.h"

#include <QWidget>

namespace novarel {

class CommitmentBar : public QWidget {
    Q_OBJECT
public:
    explicit CommitmentBar(QWidget* parent = nullptr);

    void SetCommitment(const Commitment& commitment);
    const Commitment& Shown() const { return m_commitment; }

    // The segments as drawn, left to right: the share and its span in widget pixels.
    struct Segment {
        const CommitmentShare* share = nullptr;
        QRectF rect;
        bool labelled = false;
    };
    std::vector<Segment> Segments() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF BarRect() const;
    double Scale() const; // the percent the bar's full width stands for

    Commitment m_commitment;
};

} // namespace novarel
