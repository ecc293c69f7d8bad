// Whether an approval or a training is still current, and the compliance image of a project's
// approvals. Every view that shows these (tree, compliance form, personnel list) asks here.
#pragma once

#include <QDate>
#include <QString>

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

// The image for a project's approvals.
int ComplianceImage(bool hasIrb, bool irbExpired, bool hasIacuc, bool iacucExpired);

// One approval, as the compliance form's lists show it: an IRB approval named exactly "Exempt"
// is current whatever its date.
bool IsApprovalCurrent(int type, const QString& date, const QString& name, QDate today);

// A person's training, as the personnel list shows it: the CITI review within three years, else
// the CITI training within three years; a CITI training of "01/01/1901" (not applicable) always.
bool IsTrainingCurrent(const QString& review, const QString& citi, QDate today);

// The approvals of one project folded into its image, row by row as they arrive.
class ApprovalSummary {
public:
    void Add(int type, const QString& date, QDate today);
    int Image() const { return ComplianceImage(m_hasIrb, m_irbExpired, m_hasIacuc, m_iacucExpired); }

private:
    bool m_hasIrb = false;
    bool m_irbExpired = false;
    bool m_hasIacuc = false;
    bool m_iacucExpired = false;
};

} // namespace novarel
