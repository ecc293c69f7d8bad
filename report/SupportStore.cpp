/*
 * Collects one person's projects for the report by running stored procedures through DbCall.
 * GatherSupport goes through the chosen kinds, each adding to the same list; a failure clears the
 * success flag but does not stop the remaining kinds. Current projects are filled from a single
 * row, while closed ones are first found by id and then completed by ReadClosedProject and
 * ReadClosedEffort. ReadSupportDetails works afterwards on a finished list and adds the totals and
 * overlap of the projects that are not closed.
 */
#include "SupportStore.h"

#include "ReportText.h"
#include "document/DbCall.h"
#include "fields/FieldRules.h"

#include <algorithm>

namespace novarel::store {
namespace {

bool Holds(const std::vector<SupportEntry>& entries, std::int32_t projectId) {
    return std::any_of(entries.begin(), entries.end(),
                       [projectId](const SupportEntry& e) { return e.ProjectId == projectId; });
}

SupportEntry CurrentEntry(DbCall& call, std::int32_t personId, const QString& researcher,
                          std::int32_t status) {
    // Reads the row the call stands on and leaves moving on to the caller. Grant always has the
    // dash: "123" and "2004" give "123-2004", and an empty number gives "-2004".
    SupportEntry e;
    e.PersId = personId;
    e.Category = status;
    e.ProjectId = call.Int("ProjectId");
    e.Researcher = researcher;
    e.Amount = call.Float("CDir");
    e.Description = call.Text("Description");
    e.Finish = call.Text("Finish");
    e.Percent = call.Text("PTime");
    e.PiName = call.Text("PiName");
    e.Title = call.Text("ProjectTitle");
    e.Role = call.Text("PPosition");
    e.Source = call.Text("Source");
    e.Start = call.Text("Start");
    e.GrantNo = call.Text("GrantNo");
    e.Grant = e.GrantNo + QLatin1Char('-') + call.Text("YrFunded");
    return e;
}

// The closed project's own data, from the first row of uspLoadProject.
bool ReadClosedProject(MyADO& ado, SupportEntry& e) {
    DbCall call(ado);
    call.Int("@ProjectId", e.ProjectId);
    if (!call.Run("uspLoadProject"))
        return false;
    // A missing row is not a failure: the entry keeps its ids and defaults and stays in the
    // report, with amount 0.
    if (!call.HasRow())
        return true;
    e.Amount = call.Float("TDir");
    e.Description = call.Text("Description");
    e.Finish = call.Text("ProjectEnd");
    e.PiName = call.Text("PiName");
    e.Title = call.Text("ProjectTitle");
    e.Source = call.Text("Source");
    e.Start = call.Text("ProjectStart");
    e.GrantNo = call.Text("GrantNo");
    e.Grant = e.GrantNo + QLatin1Char('-') + call.Text("YrFunded");
    return true;
}

// The researcher's average percent over the project's current and past effort rows, and the
// position of the last of them.
bool ReadClosedEffort(MyADO& ado, SupportEntry& e) {
    long long sum = 0;
    int count = 0;
    bool ok = true;
    DbCall call(ado);
    call.Int("@ProjectId", e.ProjectId);
    // The history runs second, so its last matching position replaces one from the current
    // efforts. When one procedure fails the other still counts, and the average covers only the
    // rows that were read.
    for (const char* procedure : {"uspLoadPebyProjectId", "uspLoadPEHistorybyProjectId"}) {
        if (!call.Run(procedure)) {
            ok = false;
            continue;
        }
        for (; call.HasRow(); call.Next()) {
            if (call.Int("PersId") != e.PersId)
                continue;
            // ReduceInKind adds up a sum given in kind, so "5+5 IK" counts as 10. With a second
            // row of "25" the result is 35 / 2 = 17, the fraction dropped.
            sum += fields::LeadingInt(report::ReduceInKind(call.Text("PTime")));
            ++count;
            e.Role = call.Text("PPosition");
        }
    }
    // Without a matching row Percent stays empty and nothing is divided by zero.
    if (count > 0)
        e.Percent = QString::number(sum / count);
    return ok;
}

} // namespace

bool GatherCurrentSupport(MyADO& ado, std::int32_t personId, const QString& researcher, std::int32_t status,
                          std::vector<SupportEntry>& entries) {
    bool ok = true;
    DbCall call(ado);
    call.Int("@PersId", personId).Text("@Name", researcher).Int("@Status", status);
    if (call.Run("uspReportSupportLoadPE")) {
        for (; call.HasRow(); call.Next())
            entries.push_back(CurrentEntry(call, personId, researcher, status));
    } else {
        ok = false;
    }
    // Runs even when the first procedure failed. Holds searches the whole list, including kinds
    // gathered earlier, so a row here adds only a project that is not listed yet.
    if (call.Run("uspReportSupportLoadPI")) {
        for (; call.HasRow(); call.Next())
            if (!Holds(entries, call.Int("ProjectId")))
                entries.push_back(CurrentEntry(call, personId, researcher, status));
    } else {
        ok = false;
    }
    return ok;
}

bool GatherClosedSupport(MyADO& ado, std::int32_t personId, const QString& researcher, std::int32_t status,
                         std::vector<SupportEntry>& entries) {
    bool ok = true;
    std::vector<SupportEntry> found;
    {
        // The inner scope ends this call before the passes below make their own on the same ado.
        DbCall call(ado);
        call.Int("@PersId", personId).Int("@Status", status);
        for (const char* procedure :
             {"uspReportSupportLoadClosedPEHistory", "uspReportSupportLoadClosedPE"}) {
            if (!call.Run(procedure)) {
                ok = false;
                continue;
            }
            for (; call.HasRow(); call.Next()) {
                const std::int32_t projectId = call.Int("ProjectId");
                // A project in the history and in the current efforts is still one project.
                if (Holds(entries, projectId) || Holds(found, projectId))
                    continue;
                SupportEntry& e = found.emplace_back();
                e.PersId = personId;
                e.ProjectId = projectId;
                e.Researcher = researcher;
                // The status asked for goes only into the query; ReadSupportDetails relies on this
                // one code to recognise closed projects.
                e.Category = SUPPORT_CLOSED_FUNDED;
            }
        }
    }
    // The read stands before "&& ok" so that the remaining projects are still read after one has
    // failed; the other way round they would be skipped.
    for (SupportEntry& e : found)
        ok = ReadClosedProject(ado, e) && ok;
    for (SupportEntry& e : found)
        ok = ReadClosedEffort(ado, e) && ok;
    entries.insert(entries.end(), found.begin(), found.end());
    return ok;
}

Loaded<std::map<std::int32_t, report::SupportDetails>>
ReadSupportDetails(MyADO& ado, const std::vector<SupportEntry>& entries) {
    std::map<std::int32_t, report::SupportDetails> details;
    for (const SupportEntry& e : entries) {
        if (e.Category == SUPPORT_CLOSED_FUNDED || details.contains(e.ProjectId))
            continue;
        DbCall call(ado);
        call.Int("@ProjectId", e.ProjectId);
        // One failure gives up the whole map, unlike GatherSupport, which returns what it could
        // read.
        if (!call.Run("uspLoadProject"))
            return Loaded<std::map<std::int32_t, report::SupportDetails>>::Failed();
        // The map entry is made before the row is checked, so a project without a row still gets
        // one, with both totals at -999.
        report::SupportDetails& d = details[e.ProjectId];
        if (call.HasRow()) {
            d.totalDirect = call.Float("TDIR");
            d.totalIndirect = call.Float("TFA");
            d.overlap = call.Text("Overlap");
        }
    }
    return Loaded<std::map<std::int32_t, report::SupportDetails>>::Found(std::move(details));
}

std::vector<SupportEntry> GatherSupport(MyADO& ado, std::int32_t personId, const QString& researcher,
                                        const SupportChoice& choice, bool* ok) {
    std::vector<SupportEntry> entries;
    // The order of the kinds below is the order of the entries, and a closed project already
    // listed under an earlier kind is passed over.
    bool all = true;
    if (choice.active)
        all = GatherCurrentSupport(ado, personId, researcher, SUPPORT_ACTIVE, entries) && all;
    if (choice.pending)
        all = GatherCurrentSupport(ado, personId, researcher, SUPPORT_PENDING, entries) && all;
    if (choice.clinical)
        all = GatherCurrentSupport(ado, personId, researcher, SUPPORT_CLINICAL, entries) && all;
    if (choice.closed)
        all = GatherClosedSupport(ado, personId, researcher, SUPPORT_CLOSED_FUNDED, entries) && all;
    if (choice.closedNotFunded)
        all = GatherClosedSupport(ado, personId, researcher, SUPPORT_CLOSED_NOT_FUNDED, entries) && all;
    if (ok)
        *ok = all;
    return entries;
}

} // namespace novarel::store
