#include "ComplianceRules.h"

#include "fields/FieldRules.h"

namespace novarel {

int ComplianceImage(bool hasIrb, bool irbExpired, bool hasIacuc, bool iacucExpired) {
    if (!hasIrb && !hasIacuc)
        return IMG_NO_APPROVALS;
    if (hasIrb && !hasIacuc)
        return irbExpired ? IMG_IRB_EXPIRED : IMG_ALL_CURRENT;
    if (!hasIrb)
        return iacucExpired ? IMG_IACUC_EXPIRED : IMG_IACUC_CURRENT;
    if (irbExpired && iacucExpired)
        return IMG_BOTH_EXPIRED;
    if (irbExpired)
        return IMG_IRB_EXPIRED;
    if (iacucExpired)
        return IMG_IACUC_EXPIRED;
    return IMG_ALL_CURRENT;
}

bool IsApprovalCurrent(int type, const QString& date, const QString& name, QDate today) {
    if (type == 0 && name == QLatin1String("Exempt"))
        return true;
    return fields::IsDateCurrent(date, ApprovalYears(type), today) != 0;
}

bool IsTrainingCurrent(const QString& review, const QString& citi, QDate today) {
    if (citi == QLatin1String(fields::kNotApplicable))
        return true;
    return fields::IsDateCurrent(review, kTrainingYears, today) != 0 ||
           fields::IsDateCurrent(citi, kTrainingYears, today) != 0;
}

void ApprovalSummary::Add(int type, const QString& date, QDate today) {
    const bool expired = fields::IsDateCurrent(date, ApprovalYears(type), today) == 0;
    if (type == 0) {
        m_hasIrb = true;
        m_irbExpired = m_irbExpired || expired;
    } else {
        m_hasIacuc = true;
        m_iacucExpired = m_iacucExpired || expired;
    }
}

} // namespace novarel
