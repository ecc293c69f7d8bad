// The document's part in effort commitments: every person's current effort rows, read a few people
// at a time, and what they add up to against the projects the tree read.
#include "CDoc.h"
#include "Connection.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vellumox/Session.h>

namespace novarel {

void CDoc::StartEffortRead() {
    m_effortQueue.clear();
    m_effortNext = 0;
    m_effortReadFailed = false;
    // In ascending ids (the person table's order), so that the next people form a range of ids.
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
        if (!ReadNextEfforts()) {
            // The rest waits for the next pass (a Refresh); what was read stays.
            m_effortReadFailed = true;
            m_effortNext = m_effortQueue.size();
            break;
        }
        changed = true;
        if (std::chrono::milliseconds(spent.elapsed()) >= budget)
            break;
    }
    if (changed && EffortReadDone())
        emit EffortsChanged();
    return !EffortReadDone();
}

bool CDoc::ReadNextEfforts() {
    if (m_effortRange > 1 && Offers(store::kEffortsOfPersIdRange, m_effortsByRange)) {
        // The next people of the queue (ascending ids) in one call; people of the range that the
        // queue leaves out (inactive ones) are read with them and left.
        const std::size_t end =
            std::min(m_effortNext + static_cast<std::size_t>(m_effortRange), m_effortQueue.size());
        auto rows = store::EffortsOfPersIdRange(m_ADO, m_effortQueue[m_effortNext], m_effortQueue[end - 1]);
        if (!rows.IsFailed()) {
            for (; m_effortNext < end; ++m_effortNext) {
                const std::int32_t persId = m_effortQueue[m_effortNext];
                const auto person = rows->find(persId);
                m_PersonEfforts[persId] =
                    person == rows->end() ? std::vector<store::EffortRow>() : std::move(person->second);
            }
            return true;
        }
        if (connection::Broke(m_ADO))
            return false;
        // Offered but refused (a right missing): the session has said why; one person at a time
        // from now on.
        m_effortsByRange = vellumox::Offered::No;
    }
    const std::int32_t persId = m_effortQueue[m_effortNext];
    auto rows = store::LoadPersonEfforts(m_ADO, persId, store::EffortColumnsFull);
    if (rows.IsFailed())
        return false;
    m_PersonEfforts[persId] = std::move(rows.Value());
    ++m_effortNext;
    return true;
}

void CDoc::NotePersonEfforts(std::int32_t persId, std::vector<store::EffortRow> rows) {
    m_PersonEfforts[persId] = std::move(rows);
    emit EffortsChanged();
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
