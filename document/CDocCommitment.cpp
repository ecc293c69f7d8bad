// The document's part in effort commitments: every person's current effort rows, read a few people
// at a time, and what they add up to against the projects the tree read.
#include "CDoc.h"

#include <QElapsedTimer>
#include <vellumox/Session.h>

namespace novarel {

void CDoc::StartEffortRead() {
    m_effortQueue.clear();
    m_effortNext = 0;
    m_effortReadFailed = false;
    for (const auto& [persId, person] : m_Persons)
        if (person.Status != 1) // inactive people work on nothing
            m_effortQueue.push_back(persId);
    // People no longer in the person table are no longer anyone's concern.
    std::erase_if(m_PersonEfforts, [this](const auto& entry) { return !m_Persons.contains(entry.first); });
}

bool CDoc::ContinueEffortRead(std::chrono::milliseconds budget) {
    QElapsedTimer spent;
    spent.start();
    // One read transaction for the slice rather than one per call; it ends before the slice does,
    // so that nothing else ever runs inside it.
    const vellumox::ReadSnapshot snapshot(m_ADO);
    bool changed = false;
    while (!EffortReadDone()) {
        const std::int32_t persId = m_effortQueue[m_effortNext];
        auto rows = store::LoadPersonEfforts(m_ADO, persId, store::EffortColumnsFull);
        if (rows.IsFailed()) {
            // The rest waits for the next pass (a Refresh); what was read stays.
            m_effortReadFailed = true;
            m_effortNext = m_effortQueue.size();
            break;
        }
        m_PersonEfforts[persId] = std::move(rows.Value());
        ++m_effortNext;
        changed = true;
        if (std::chrono::milliseconds(spent.elapsed()) >= budget)
            break;
    }
    if (changed && EffortReadDone())
        emit WatchChanged();
    return !EffortReadDone();
}

void CDoc::NotePersonEfforts(std::int32_t persId, std::vector<store::EffortRow> rows) {
    m_PersonEfforts[persId] = std::move(rows);
    emit WatchChanged();
}

CommitmentProjects CDoc::ProjectsForCommitment() const {
    CommitmentProjects projects;
    for (const auto& [status, list] : m_WatchProjects)
        for (const WatchProject& p : list)
            projects[p.projectId] = {p.costCenter, status, p.title};
    return projects;
}

Commitment CDoc::CommitmentOf(std::int32_t persId) const {
    const auto rows = m_PersonEfforts.find(persId);
    if (rows == m_PersonEfforts.end())
        return {};
    return ComputeCommitment(rows->second, ProjectsForCommitment());
}

std::vector<WatchEffort> CDoc::EffortWatch(const EffortWatchOptions& options) const {
    return ComputeEffortWatch(m_PersonEfforts, m_Persons, ProjectsForCommitment(), options);
}

} // namespace novarel
