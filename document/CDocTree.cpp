// The document's part in the project tree: the projects of a status and the compliance image.
#include "CDoc.h"
#include "ComplianceRules.h"
#include "ProjectStore.h"
#include "platform/Clock.h"

#include <cmath>

namespace novarel {
namespace {
// How often the tree reports progress while it fills one status node; the window repaints it on a
// clock of its own, so a report costs little.
constexpr int kProgressEvery = 64;
} // namespace

CDoc::TreeRead::TreeRead(CDoc& doc) : m_snapshot(std::make_unique<vellumox::ReadSnapshot>(doc.m_ADO)) {}

CDoc::TreeRead::~TreeRead() = default;

void CDoc::TreeRead::End() {
    m_snapshot.reset();
}

std::vector<TreeProject> CDoc::FillStatusNode(std::int32_t status, QDate today) {
    m_stopFill = false;
    const auto rows = store::ProjectsOfStatus(m_ADO, status);
    std::vector<TreeProject> projects;
    projects.reserve(rows->size());
    // The watch keeps what the tree reads, so that it needs no call of its own.
    std::vector<WatchProject>& watched = m_WatchProjects[status];
    watched.clear();
    watched.reserve(rows->size());
    int done = 0;
    for (const store::StatusProjectRow& row : rows.Value()) {
        const auto approvals = store::ApprovalsOfProject(m_ADO, row.projectId);
        ApprovalSummary summary;
        QString lastName;
        WatchProject& watch = watched.emplace_back();
        watch.approvals.reserve(approvals->size());
        for (const store::TreeApprovalRow& approval : approvals.Value()) {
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
        project.text =
            QString::asprintf(whole ? "%.0f -- %s" : "%.1f -- %s", cc, row.piName.toUtf8().constData());
        project.image = image;
        project.flags = summary.Flags() | (watch.exempt ? ExemptLast : 0);
        project.piName = row.piName;
        project.title = row.title;
        m_CostCenters[row.costCenter] = row.projectId;
        watch.projectId = row.projectId;
        watch.costCenter = row.costCenter;
        watch.status = status;
        watch.title = row.title;
        watch.piName = row.piName;

        if (++done % kProgressEvery == 0) {
            emit FillProgress(done, static_cast<int>(rows->size()));
            if (m_stopFill) // the progress shown let the window close meanwhile
                break;
        }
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
