/*
 * Looks up grants, PI names and the project behind a cost center, each through one stored
 * procedure on the caller's session. The list functions return Found even when empty; the single
 * lookups return NoRow instead, and all give Failed when the call itself did not run.
 */
#include "GrantStore.h"

#include "DbCall.h"

namespace novarel::store {

Loaded<QStringList> GrantNumbersOfStatus(MyADO& ado, std::int32_t status) {
    DbCall call(ado);
    call.Int("@status", status);
    if (!call.Run("uspGetGrantNosbyStatus"))
        return Loaded<QStringList>::Failed();
    QStringList numbers;
    for (; call.HasRow(); call.Next())
        numbers << call.Text("GrantNo");
    return Loaded<QStringList>::Found(std::move(numbers));
}

Loaded<QStringList> PiNames(MyADO& ado) {
    DbCall call(ado);
    if (!call.Run("uspGetPiNames"))
        return Loaded<QStringList>::Failed();
    QStringList names;
    for (; call.HasRow(); call.Next())
        names << call.Text("Fullname");
    return Loaded<QStringList>::Found(std::move(names));
}

Loaded<GrantData> GrantByNumber(MyADO& ado, const QString& grantNo) {
    DbCall call(ado);
    call.Text("@GrantNo", grantNo);
    if (!call.Run("uspGetGrantData"))
        return Loaded<GrantData>::Failed();
    // Must come before the columns are read, as there is no row to read them from otherwise. If
    // several rows come back, the first one counts.
    if (!call.HasRow())
        return Loaded<GrantData>::NoRow();
    GrantData grant;
    grant.grantId = call.Int("GrantId");
    grant.title = call.Text("GrantTitle");
    grant.status = call.Int("Status");
    grant.source = call.Text("Source");
    grant.yrFunded = call.Text("YrFunded");
    return Loaded<GrantData>::Found(std::move(grant));
}

// Gives the project id alone; NoRow means that the procedure found nothing for this cost center.
Loaded<std::int32_t> ProjectOfCostCenter(MyADO& ado, float costCenter) {
    DbCall call(ado);
    call.Float("@cost", costCenter);
    if (!call.Run("uspCheckCostCenter"))
        return Loaded<std::int32_t>::Failed();
    if (!call.HasRow())
        return Loaded<std::int32_t>::NoRow();
    return Loaded<std::int32_t>::Found(call.Int("ProjectId"));
}

} // namespace novarel::store
