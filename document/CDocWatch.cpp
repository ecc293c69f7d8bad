// The document's part in the compliance watch: the projects' approvals it keeps from the tree
// build, brought up to date as the current project's approvals change.
#include "CDoc.h"

namespace novarel {

WatchList CDoc::Watch(const WatchOptions& options, QDate today) const {
    return ComputeWatch(m_WatchProjects, m_Persons, options, today);
}

void CDoc::NoteProjectForWatch(WatchExempt exempt) {
    const CProjectRec& p = m_Project;
    if (p.ProjectId <= 0)
        return; // never saved: no approval of it is in the database yet
    WatchProject current;
    current.projectId = p.ProjectId;
    current.costCenter = p.CostCenter;
    current.status = p.Status;
    current.title = p.ProjectTitle;
    current.piName = p.PIName;
    for (int i = 0; i < p.IRBApprovalDates.size(); ++i)
        current.approvals.push_back({0, p.IRBApprovalDates[i], p.IRBNames.value(i)});
    for (int i = 0; i < p.IACUCApprovalDates.size(); ++i)
        current.approvals.push_back({1, p.IACUCApprovalDates[i], p.IACUCNames.value(i)});

    // The project leaves the status it was read under (its status may have changed since).
    for (auto& [status, list] : m_WatchProjects)
        std::erase_if(list, [&](const WatchProject& w) {
            if (w.projectId != p.ProjectId)
                return false;
            current.exempt = current.exempt || (exempt == WatchExempt::AsTheTreeHasIt && w.exempt);
            return true;
        });
    m_WatchProjects[p.Status].push_back(std::move(current));
    emit WatchChanged();
}

} // namespace novarel
