/*
 * Carries out the database side of approvals: each public function binds its values on a local
 * DbCall, runs a stored procedure by name and returns a plain result. A write reports only whether
 * its call ran, while the register search copies its rows out before the call object goes away.
 */
#include "ComplianceStore.h"

#include "DbCall.h"

namespace novarel::store {
namespace {

// The seven values in the procedures' order; the compliance form and the IRB register spell the
// assurance parameter differently, which the procedures do not see (values go by position).
void BindApproval(DbCall& call, const ApprovalWrite& a, const char* assuranceName) {
    call.Int("@projectid", a.projectId)
        .Int("@type", a.type)
        .Text(assuranceName, a.assurance)
        .Text("@IdNo", a.idNo)
        .Text("@Approval", a.date)
        .Text("@name", a.name)
        .Text("@review", a.review);
}

} // namespace

bool WriteApproval(MyADO& ado, const ApprovalWrite& approval, bool isNew) {
    DbCall call(ado);
    BindApproval(call, approval, "@assurance");
    return call.Run(isNew ? "uspWriteNewCert" : "uspUpdateCert");
}

bool DeleteApproval(MyADO& ado, std::int32_t projectId, const QString& assurance, const QString& idNo,
                    const QString& date) {
    DbCall call(ado);
    call.Int("@projectid", projectId).Text("@assurance", assurance).Text("@IdNo", idNo).Text("@Date", date);
    return call.Run("uspDeleteCert");
}

RegisterWriteOutcome WriteRegisterApproval(MyADO& ado, const ApprovalWrite& approval, bool isEdit) {
    RegisterWriteOutcome out;
    {
        // The inner scope destroys this call, and with it the seven bound parameters, before the
        // next one binds. Without it the tidying procedure would be run with eight parameters
        // instead of one.
        DbCall call(ado);
        BindApproval(call, approval, "@Assurance");
        out.written = call.Run(isEdit ? "uspUpdateCert" : "uspWriteNewCert");
    }
    DbCall call(ado);
    call.Text("@IdNo", approval.idNo);
    out.tidied = call.Run("uspDeleteCertPers");
    return out;
}

Loaded<std::vector<IrbRegisterRow>> SearchIrbRegister(MyADO& ado, const QString& approvalDate,
                                                      const QString& assurancePattern) {
    DbCall call(ado);
    call.Text("@ApprovalDate", approvalDate).Text("@Assurance", assurancePattern);
    // A failed run becomes Failed, so the caller can tell it from a search that matched nothing,
    // which gives Found with an empty vector.
    if (!call.Run("uspGetIrbCC"))
        return Loaded<std::vector<IrbRegisterRow>>::Failed();
    std::vector<IrbRegisterRow> rows;
    for (; call.HasRow(); call.Next())
        rows.push_back({call.Text("Assurance"), call.Float("CC"), call.Text("ApprovalDate"),
                        call.Text("IdNo"), call.Text("Name"), call.Text("Review")});
    return Loaded<std::vector<IrbRegisterRow>>::Found(std::move(rows));
}

} // namespace novarel::store
