// Whether an approval or a training is still current, and the compliance image of a project's
// approvals. Every view that shows these (tree, compliance form, personnel list) asks here.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace novarel {

// Images of the compliance rule, by their index in the project tree's image list.
enum ComplianceImage {
    IMG_ALL_CURRENT = 0,   // green circle: all approvals current, at least one IRB (or exempt)
    IMG_IRB_EXPIRED = 1,   // red circle
    IMG_IACUC_CURRENT = 2, // blue square: IACUC approvals only, all current
    IMG_IACUC_EXPIRED = 3, // yellow square
    IMG_BOTH_EXPIRED = 4,  // black circle
    IMG_NO_APPROVALS = 7,  // black square
};

// An IRB approval (type 0) is current for one year, any other (IACUC) for three; training too.
inline constexpr int kIrbYears = 1;
inline constexpr int kIacucYears = 3;
inline constexpr int kTrainingYears = 3;

inline int ApprovalYears(int type) {
    return type == 0 ? kIrbYears : kIacucYears;
}

// When an approval or a training stops being current. The icons and the compliance watch both read
// it, so that what one shows current the other never lists as lapsed.
struct Lapse {
    enum Kind {
        Never,  // "Exempt", or training not applicable
        On,     // current up to and including `lastDay`
        NoDate, // no date to run from: never current
    };
    Kind kind = NoDate;
    QDate lastDay;

    bool IsCurrent(QDate today) const { return kind == Never || (kind == On && today <= lastDay); }
    // Days from today to the last current day: 0 on that day, negative once it has passed. None
    // for Never and NoDate.
    std::optional<qint64> DaysLeft(QDate today) const;
};

// An approval's lapse: an IRB approval (type 0) named exactly "Exempt" never lapses; any other runs
// one year (IRB) or three (IACUC) from its date.
Lapse ApprovalLapse(int type, const QString& date, const QString& name);

// Which training keeps a person current the longest, and until when.
struct TrainingLapse {
    enum Which { Review, Citi };
    Which which = Citi;
    QString date; // the governing training's date as stored
    Lapse lapse;
};
// The CITI review and the CITI training each run three years; the later of the two decides. A
// CITI training of "01/01/1901" (not applicable) never lapses.
TrainingLapse TrainingLapseOf(const QString& review, const QString& citi);

// The image for a project's approvals.
int ComplianceImage(bool hasIrb, bool irbExpired, bool hasIacuc, bool iacucExpired);

// One approval, as the compliance form's lists show it: an IRB approval named exactly "Exempt"
// is current whatever its date.
bool IsApprovalCurrent(int type, const QString& date, const QString& name, QDate today);

// A person's training, as the personnel list shows it: the CITI review within three years, else
// the CITI training within three years; a CITI training of "01/01/1901" (not applicable) always.
bool IsTrainingCurrent(const QString& review, const QString& citi, QDate today);

// What a project's approvals come to, bit by bit, for the words beside its image.
enum ComplianceFlag {
    HasIrb = 1,
    IrbExpired = 2,
    HasIacuc = 4,
    IacucExpired = 8,
    ExemptLast = 16, // the last approval read is an IRB exemption: the whole project counts current
};
// In words, as the tree's tooltip says it: "IRB current; IACUC expired", "No approvals", ...
QString ComplianceText(int flags);

// The meaning of each compliance image, as the icon legend lists it; empty for other images.
QString ImageMeaning(int image);

// The approvals of one project folded into its image, row by row as they arrive.
class ApprovalSummary {
public:
    void Add(int type, const QString& date, QDate today);
    int Image() const { return ComplianceImage(m_hasIrb, m_irbExpired, m_hasIacuc, m_iacucExpired); }
    int Flags() const {
        return (m_hasIrb ? HasIrb : 0) | (m_irbExpired ? IrbExpired : 0) | (m_hasIacuc ? HasIacuc : 0) |
               (m_iacucExpired ? IacucExpired : 0);
    }

private:
    bool m_hasIrb = false;
    bool m_irbExpired = false;
    bool m_hasIacuc = false;
    bool m_iacucExpired = false;
};

} // namespace novarel
