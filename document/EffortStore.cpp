/*
 * Runs the effort procedures and copies their rows into plain structs. Each function makes its own
 * DbCall on the caller's session, binds the parameters, runs, and only then reads columns row by
 * row; the names starting with "@" are parameters, the others columns. A failed run becomes Failed
 * or false, while a list that ran without rows is Found and empty, so callers can tell the two
 * apart. The peId read with a row is the key for changing or deleting it later.
 */
#include "EffortStore.h"

#include "DbCall.h"

#include <string>

namespace novarel::store {

namespace {

EffortRow ReadEffortRow(DbCall& call, int columnSet) {
    EffortRow row;
    row.peId = call.Int("PEId");
    row.costCenter = call.Float("CC");
    row.position = call.Text("pposition");
    // With the short set these fields keep their defaults: empty texts and ids of -1. Such a row
    // therefore cannot serve to edit an effort or to compute a commitment.
    if (columnSet == EffortColumnsFull) {
        row.percent = call.Text("ptime");
        row.projectId = call.Int("ProjectId");
        row.grantId = call.Int("GrantId");
        row.start = call.Text("Start");
        row.finish = call.Text("Finish");
    }
    return row;
}

} // namespace

Loaded<std::vector<EffortRow>> LoadPersonEfforts(MyADO& ado, std::int32_t persId, int columnSet) {
    DbCall call(ado);
    call.Int("@PersId", persId);
    if (!call.Run("uspLoadPEbyPersId"))
        return Loaded<std::vector<EffortRow>>::Failed();
    std::vector<EffortRow> rows;
    for (; call.HasRow(); call.Next())
        rows.push_back(ReadEffortRow(call, columnSet));
    return Loaded<std::vector<EffortRow>>::Found(std::move(rows));
}

// Failed also covers a database without this procedure, so a caller can then fall back to
// LoadPersonEfforts for each person.
Loaded<std::map<std::int32_t, std::vector<EffortRow>>> EffortsOfPersIdRange(MyADO& ado, std::int32_t from,
                                                                            std::int32_t to) {
    DbCall call(ado);
    call.Int("@FromPersId", from).Int("@ToPersId", to);
    if (!call.Run(kEffortsOfPersIdRange))
        return Loaded<std::map<std::int32_t, std::vector<EffortRow>>>::Failed();
    std::map<std::int32_t, std::vector<EffortRow>> efforts;
    std::vector<EffortRow>* person = nullptr;
    std::int32_t persId = -1;
    // A person's rows come together.
    for (; call.HasRow(); call.Next()) {
        const std::int32_t id = call.Int("PersId");
        // The null test opens an entry for the first row whatever its id. The pointer stays valid
        // as more people are added, since std::map does not move its elements; should a person's
        // rows be split, efforts[id] finds the same vector again.
        if (person == nullptr || id != persId) {
            persId = id;
            person = &efforts[id];
        }
        person->push_back(ReadEffortRow(call, EffortColumnsFull));
    }
    return Loaded<std::map<std::int32_t, std::vector<EffortRow>>>::Found(std::move(efforts));
}

// Both procedures get the same nine parameters, so a new row passes its peId too. Keep the binding
// order, which is the one the procedures take.
bool WriteEffort(MyADO& ado, const EffortWrite& e, bool isNew) {
    DbCall call(ado);
    call.Int("@GrantId", e.grantId)
        .Int("@ProjectId", e.projectId)
        .Int("@PersId", e.persId)
        .Text("@LastName", e.lastName)
        .Text("@PTime", e.percent)
        .Text("@PPosition", e.position)
        .Text("@Start", e.start)
        .Text("@Finish", e.finish)
        .Int("@PeId", e.peId);
    return call.Run(isNew ? "uspWriteNewPE" : "uspUpdatePE");
}

bool DeleteEffort(MyADO& ado, std::int32_t peId) {
    DbCall call(ado);
    call.Int("@PeId", peId);
    return call.Run("uspDeletePE");
}

Loaded<std::vector<float>> CostCentersOfStatus(MyADO& ado, std::int32_t status) {
    DbCall call(ado);
    call.Int("@status", status);
    if (!call.Run("uspGetCCbyStatus"))
        return Loaded<std::vector<float>>::Failed();
    std::vector<float> costCenters;
    for (; call.HasRow(); call.Next())
        costCenters.push_back(call.Float("CC"));
    return Loaded<std::vector<float>>::Found(std::move(costCenters));
}

Loaded<GrantProject> GrantProjectOfCostCenter(MyADO& ado, float costCenter) {
    DbCall call(ado);
    call.Float("@cost", costCenter);
    if (!call.Run("uspGetGrantProjectbyCC"))
        return Loaded<GrantProject>::Failed();
    // Only the first row is used. No row is an answer of its own here, apart from a failed call,
    // so the -1 ids of an empty GrantProject are not mistaken for a find.
    if (!call.HasRow())
        return Loaded<GrantProject>::NoRow();
    GrantProject found;
    found.grantId = call.Int("GrantId");
    found.projectId = call.Int("ProjectId");
    return Loaded<GrantProject>::Found(found);
}

Loaded<std::vector<HistoryRow>> LoadPeHistory(MyADO& ado, std::int32_t persId) {
    DbCall call(ado);
    call.Int("@PersId", persId);
    if (!call.Run("uspLoadPeHistory"))
        return Loaded<std::vector<HistoryRow>>::Failed();
    std::vector<HistoryRow> rows;
    for (; call.HasRow(); call.Next()) {
        HistoryRow row;
        row.costCenter = call.Float("CC");
        row.percent = call.Text("PTime");
        row.position = call.Text("PPosition");
        row.start = call.Text("Start");
        row.endDate = call.Text("EndDate");
        // EditPeHistory and DeletePeHistory find the history row by this id.
        row.peId = call.Int("PeId");
        rows.push_back(std::move(row));
    }
    return Loaded<std::vector<HistoryRow>>::Found(std::move(rows));
}

bool EditPeHistory(MyADO& ado, const QString& percent, const QString& start, const QString& finish,
                   std::int32_t peId) {
    DbCall call(ado);
    call.Text("@PTime", percent).Text("@Start", start).Text("@Finish", finish).Int("@PeID", peId);
    return call.Run("uspEditPeHistory");
}

// True says that the statement ran, not that a row went: a DELETE matching nothing is no error in
// SQL.
bool DeletePeHistory(MyADO& ado, std::int32_t peId) {
    // Only the integer enters the statement's text, so nothing typed can change the statement.
    DbCall call(ado);
    return call.RunText("Delete from PEHistory where PEId = " + std::to_string(peId));
}

} // namespace novarel::store
