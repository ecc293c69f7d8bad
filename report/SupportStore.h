// The database call sequences of the Other Support report: a researcher's current projects of one
// status, and the closed ones with their amounts, dates and average percent. No widgets, no
// messages: a failed call has been reported by the session.
#pragma once

#include "SupportEntry.h"
#include "document/Loaded.h"

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class MyADO;

namespace novarel::store {

// uspReportSupportLoadPE, then uspReportSupportLoadPI on the same three parameters. Every effort
// row becomes an entry (two rows on one project give two entries); a PI project already in
// `entries`, from any earlier gathering too, is not added again. Appends to `entries`; false when
// a call failed (what was read stays).
bool GatherCurrentSupport(MyADO& ado, std::int32_t personId, const QString& researcher, std::int32_t status,
                          std::vector<SupportEntry>& entries);

// uspReportSupportLoadClosedPEHistory, then uspReportSupportLoadClosedPE on the same two
// parameters: the closed projects not yet in `entries`, each once; then for each, uspLoadProject
// (amount from TDir, dates from ProjectStart and ProjectEnd) and the researcher's effort rows,
// current and past (uspLoadPebyProjectId, then uspLoadPEHistorybyProjectId on one parameter),
// for the average percent and the role of the last row. Appends to `entries`; false when a call
// failed.
bool GatherClosedSupport(MyADO& ado, std::int32_t personId, const QString& researcher, std::int32_t status,
                         std::vector<SupportEntry>& entries);

// Everything chosen, in the report's order: active, pending, clinical, closed-funded,
// closed-not-funded. `ok` (when given) becomes false when a call failed.
// uspLoadProject for every project of the current and pending entries (closed ones are left),
// once per project: its total amounts and its overlap, which the current layout of the report
// shows beside the entry.
Loaded<std::map<std::int32_t, report::SupportDetails>>
ReadSupportDetails(MyADO& ado, const std::vector<SupportEntry>& entries);

std::vector<SupportEntry> GatherSupport(MyADO& ado, std::int32_t personId, const QString& researcher,
                                        const SupportChoice& choice, bool* ok = nullptr);

} // namespace novarel::store
