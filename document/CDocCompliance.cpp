// The document's part in the compliance form: the current project's approvals, written and deleted
// in the database and in the project's arrays together.
#include "CDoc.h"
#include "ComplianceStore.h"

namespace novarel {
namespace {

// The four parallel arrays of one approval type.
struct ApprovalArrays {
    QStringList& idNos;
    QStringList& dates;
    QStringList& names;
    QStringList& reviews;
};

ApprovalArrays ArraysOf(CProjectRec& p, int type) {
    if (type == 0)
        return {p.IRBIdNos, p.IRBApprovalDates, p.IRBNames, p.IRBReviews};
    return {p.IACUCIdNos, p.IACUCApprovalDates, p.IACUCNames, p.IACUCReviews};
}

} // namespace

bool CDoc::WriteApproval(const store::ApprovalWrite& approval, bool isNew) {
    const bool ran = store::WriteApproval(m_ADO, approval, isNew);
    // The arrays take the values whatever the call gave; the caller reports a failed write.
    ApprovalArrays arrays = ArraysOf(m_Project, approval.type);
    if (isNew) {
        arrays.idNos << approval.idNo;
        arrays.dates << approval.date;
        arrays.names << approval.name;
        arrays.reviews << approval.review;
    } else if (const qsizetype i = arrays.idNos.indexOf(approval.idNo); i >= 0) {
        arrays.dates[i] = approval.date;
        arrays.names[i] = approval.name;
        arrays.reviews[i] = approval.review;
    }
    return ran;
}

void CDoc::DeleteApproval(int type, const QString& assurance, const QString& idNo, const QString& date) {
    store::DeleteApproval(m_ADO, m_Project.ProjectId, assurance, idNo, date);
    ApprovalArrays arrays = ArraysOf(m_Project, type);
    for (qsizetype i = arrays.idNos.size() - 1; i >= 0; --i) {
        if (arrays.idNos[i] != idNo || arrays.dates.value(i) != date)
            continue;
        arrays.idNos.removeAt(i);
        arrays.dates.removeAt(i);
        arrays.names.removeAt(i);
        arrays.reviews.removeAt(i);
    }
}

std::int32_t CDoc::ProjectIdOf(float costCenter) const {
    const auto found = m_CostCenters.find(costCenter);
    return found == m_CostCenters.end() ? -1 : found->second;
}

} // namespace novarel
