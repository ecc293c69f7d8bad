// The database call sequences of percent effort: a person's current effort rows, writing and ending
// one, the cost centers and the project a cost center names, and the effort history. Each function
// takes the session and plain values and returns what it read; none shows anything.
#pragma once

#include "Loaded.h"

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class MyADO;

namespace novarel::store {

// The columns read of a person's effort rows: the short set (what the Load Project list shows) or
// the full set (the staff dialog's list, with the ids that editing and ending a row need).
enum EffortColumns { EffortColumnsShort = 1, EffortColumnsFull = 2 };

// One current effort row of a person.
struct EffortRow {
    std::int32_t peId = -1;
    float costCenter = 0;
    QString position;
    // Read with the full set only.
    QString percent;
    std::int32_t projectId = -1;
    std::int32_t grantId = -1;
    QString start;
    QString finish;
};
// uspLoadPEbyPersId: the person's current effort rows, in the order of the rows.
Loaded<std::vector<EffortRow>> LoadPersonEfforts(MyADO& ado, std::int32_t persId, int columnSet);
// The current effort rows of many people in one call, where the database offers it (an earlier
// database does not: then one LoadPersonEfforts per person).
inline constexpr const char* kEffortsOfPersIdRange = "uspLoadPEbyPersIdRange";
// uspLoadPEbyPersIdRange: the rows of every person whose id is from `from` to `to`, each person's as
// LoadPersonEfforts gives them with the full set; a person without current effort is not in the map.
Loaded<std::map<std::int32_t, std::vector<EffortRow>>> EffortsOfPersIdRange(MyADO& ado, std::int32_t from,
                                                                            std::int32_t to);

// One effort row as it is written: the nine values in the order the procedures take them.
struct EffortWrite {
    std::int32_t grantId = -1;
    std::int32_t projectId = -1;
    std::int32_t persId = -1;
    QString lastName;
    QString percent;
    QString position;
    QString start;
    QString finish = QStringLiteral("1/1/1900"); // no finish: the effort goes on
    std::int32_t peId = -1;                      // -1: a new row
};
// uspWriteNewPE (a new row) or uspUpdatePE. True when the call ran.
bool WriteEffort(MyADO& ado, const EffortWrite& effort, bool isNew);
// uspDeletePE: the effort ends. True when the call ran.
bool DeleteEffort(MyADO& ado, std::int32_t peId);

// uspGetCCbyStatus: the cost centers of the projects of that status, in the order of the rows.
Loaded<std::vector<float>> CostCentersOfStatus(MyADO& ado, std::int32_t status);

struct GrantProject {
    std::int32_t grantId = -1;
    std::int32_t projectId = -1;
};
// uspGetGrantProjectbyCC: the grant and project of the cost center; NoRow when no project has it.
Loaded<GrantProject> GrantProjectOfCostCenter(MyADO& ado, float costCenter);

// One row of a person's effort history.
struct HistoryRow {
    float costCenter = 0;
    QString percent;
    QString position;
    QString start;
    QString endDate;
    std::int32_t peId = -1;
};
// uspLoadPeHistory: the person's ended effort rows, in the order of the rows.
Loaded<std::vector<HistoryRow>> LoadPeHistory(MyADO& ado, std::int32_t persId);
// uspEditPeHistory: a history row's percent and dates. True when the call ran.
bool EditPeHistory(MyADO& ado, const QString& percent, const QString& start, const QString& finish,
                   std::int32_t peId);
// Deletes one history row by its id, a number written into the statement. True when it ran.
bool DeletePeHistory(MyADO& ado, std::int32_t peId);

} // namespace novarel::store
