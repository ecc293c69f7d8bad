// The document's part in effort commitments: every person's current effort rows, read a few people
// at a time, and what they add up to against the projects the tree read.
#include "CDoc.h"
#include "Connection.h"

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
    if (m_effortNext == 0 && !EffortReadDone() && ReadsEffortsAtOnce()) {
        auto all = store::AllPersonEfforts(m_ADO);
        if (!all.IsFailed()) {
            for (const std::int32_t persId : m_effortQueue) {
                const auto rows = all->find(persId);
                m_PersonEfforts[persId] =
                    rows == all->end() ? std::vector<store::EffortRow>() : std::move(rows->second);
            }
            m_effortNext = m_effortQueue.size();
            emit WatchChanged();
            return false;
        }
        if (connection::Broke(m_ADO)) {
            // The pass ends, as when a per-person read fails; the next Refresh tries again.
            m_effortReadFailed = true;
            m_effortNext = m_effortQueue.size();
            return false;
        }
        // Offered but refused (a right missing): the session has said why; one person at a time from now on.
        m_effortsAtOnce = vellumox::Offered::No;
    }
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

bool CDoc::ReadsEffortsAtOnce() {
    return !m_effortsPerPerson && Offers(store::kAllEfforts, m_effortsAtOnce);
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
