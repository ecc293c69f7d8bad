// The document's part in the staff records.
#include "CDoc.h"

namespace novarel {

void CDoc::RefreshProjectPersons() {
    // Showing the project fills the forms from the document: what they hold unsaved goes into the
    // document first, so that it shows again instead of being lost. Showing is no edit of its own.
    const std::int32_t modified = m_bModified;
    UpdateAllViews(nullptr, HINT_STORE_PROJECT);
    LoadProjectPersons(m_Project.ProjectId);
    UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    m_bModified = modified;
}

std::vector<CPersonRec> CDoc::PersonList() const {
    std::vector<CPersonRec> persons;
    persons.reserve(m_Persons.size());
    for (const auto& [persId, person] : m_Persons)
        persons.push_back(person);
    return persons;
}

bool CDoc::SaveProjectQuietly() {
    if (m_Project.ProjectId <= 0 && m_bModified == 0)
        return false;
    if (!SaveProject())
        return false;
    m_bNewProject = 0;
    m_bModified = 0;
    return true;
}

} // namespace novarel
