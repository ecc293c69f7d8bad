// The document's part in the project tree: the projects of a status and the compliance image.
#include "CDoc.h"
#include "ComplianceRules.h"
#include "Connection.h"
#include "ProjectStore.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

#include <charconv>
#include <cmath>
#include <vellumox/Session.h>

namespace novarel {
namespace {
// How often the tree reports progress while it fills one status node; the window repaints it on a
// clock of its own, so a report costs little.
constexpr int kProgressEvery = 64;
} // namespace

CDoc::TreeRead::TreeRead(CDoc& doc) : m_snapshot(std::make_unique<vellumox::ReadSnapshot>(doc.m_ADO)) {}

CDoc::TreeRead::~TreeRead() {
    End();
}

void CDoc::TreeRead::End() {
    if (!m_snapshot)
        return;
    m_snapshot.reset();
    // What the build read is in the tree's items now: the rows and the driver's copies of them go
    // back to the system instead of staying with the process for as long as it runs.
    platform::ReleaseFreedMemory();
}

namespace {

// One project's line of the tree and its entry in the watch and the cost-center table, from its row
// and its approvals in the order they were read, however they were read.
void PlaceProject(std::int32_t status, const store::StatusProjectRow& row,
                  const std::vector<store::TreeApprovalRow>& approvals, QDate today,
                  std::vector<TreeProject>& projects, std::vector<WatchProject>& watched,
                  std::unordered_map<float, std::int32_t>& costCenters) {
    ApprovalSummary summary;
    QString lastName;
    WatchProject& watch = watched.emplace_back();
    watch.approvals.reserve(approvals.size());
    for (const store::TreeApprovalRow& approval : approvals) {
        summary.Add(approval.type, approval.date, today);
        lastName = approval.name;
        watch.approvals.push_back({approval.type, approval.date, approval.name});
    }
    // An "Exempt" last row makes the whole project current, in the tree and in the watch.
    watch.exempt = lastName == QLatin1String("Exempt");
    const int image = watch.exempt ? IMG_ALL_CURRENT : summary.Image();

    const double cc = row.costCenter;
    const bool whole = cc - std::trunc(cc) == 0.0;
    TreeProject& project = projects.emplace_back();
    project.projectId = row.projectId;
    project.costCenter = row.costCenter;
    // "%.0f -- %s", or "%.1f -- %s" for a fraction: the number as printf gives it in the C locale
    // (to_chars is specified so), at a fraction of the cost of formatting the whole text.
    char number[64];
    const auto written =
        std::to_chars(number, number + sizeof number, cc, std::chars_format::fixed, whole ? 0 : 1);
    project.text = QLatin1String(number, written.ptr) + QLatin1String(" -- ") + row.piName;
    project.image = image;
    project.flags = summary.Flags() | (watch.exempt ? ExemptLast : 0);
    project.piName = row.piName;
    project.title = row.title;
    costCenters[row.costCenter] = row.projectId;
    watch.projectId = row.projectId;
    watch.costCenter = row.costCenter;
    watch.status = status;
    watch.title = row.title;
    watch.piName = row.piName;
}

} // namespace

bool CDoc::Offers(const char* procedure, vellumox::Offered& known) {
    if (known == vellumox::Offered::Unknown && connection::Ensure(m_ADO))
        known = vellumox::OffersProcedure(m_ADO, procedure);
    return known == vellumox::Offered::Yes;
}

bool CDoc::ReadsTreeByStatus() {
    return !m_treePerProject && Offers(store::kTreeOfStatus, m_treeByStatus);
}

std::vector<TreeProject> CDoc::FillStatusNode(std::int32_t status, QDate today) {
    m_stopFill = false;
    std::vector<TreeProject> projects;
    // The watch keeps what the tree reads, so that it needs no call of its own.
    std::vector<WatchProject>& watched = m_WatchProjects[status];
    watched.clear();
    // Reports progress and tells whether to go on (the progress shown lets the window close).
    int done = 0;
    const auto placed = [&](std::size_t total) {
        if (++done % kProgressEvery != 0)
            return true;
        emit FillProgress(done, static_cast<int>(total));
        return !m_stopFill;
    };

    if (ReadsTreeByStatus()) {
        const auto rows = store::TreeOfStatus(m_ADO, status);
        if (!rows.IsFailed()) {
            projects.reserve(rows->size());
            watched.reserve(rows->size());
            for (const store::StatusTreeRow& row : rows.Value()) {
                PlaceProject(status, row.project, row.approvals, today, projects, watched, m_CostCenters);
                if (!placed(rows->size()))
                    break;
            }
            return projects;
        }
        if (connection::Broke(m_ADO))
            return projects; // the node stays empty, as when the per-project read cannot begin
        // Offered but refused (a right missing): the session has said why; the older calls from now on.
        m_treeByStatus = vellumox::Offered::No;
    }

    // One call for the status, then one per project.
    const auto rows = store::ProjectsOfStatus(m_ADO, status);
    projects.reserve(rows->size());
    watched.reserve(rows->size());
    for (const store::StatusProjectRow& row : rows.Value()) {
        const auto approvals = store::ApprovalsOfProject(m_ADO, row.projectId);
        PlaceProject(status, row, approvals.Value(), today, projects, watched, m_CostCenters);
        if (!placed(rows->size()))
            break;
    }
    return projects;
}

void CDoc::UpdateTreeItemImage() {
    const CProjectRec& p = m_Project;
    const QDate today = platform::Today();
    ApprovalSummary summary;
    for (int i = 0; i < p.IRBIdNos.size(); ++i)
        summary.Add(0, p.IRBApprovalDates.value(i), today);
    for (int i = 0; i < p.IACUCIdNos.size(); ++i)
        summary.Add(1, p.IACUCApprovalDates.value(i), today);
    emit SelectedProjectImage(summary.Image(), summary.Flags());
    // The image just chosen knows no "Exempt": neither does the watch from now on.
    NoteProjectForWatch(WatchExempt::No);
}

} // namespace novarel
