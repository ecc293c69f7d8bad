// The document's part in the project form and in Find Project.
#include "CDoc.h"
#include "GrantStore.h"
#include "fields/FieldRules.h"
#include "platform/MessageService.h"

#include <cmath>
#include <limits>

namespace novarel {

void CDoc::LoadGrantByNumber(const QString& grantNo) {
    const auto grant = store::GrantByNumber(m_ADO, grantNo);
    if (!grant.Ok())
        return; // a number the database doesn't know changes nothing
    m_Project.GrantId = grant->grantId;
    m_Project.GrantTitle = grant->title;
    m_Project.GrantNo = grantNo;
    m_Project.Status = grant->status;
    m_Project.Source = grant->source;
    m_Project.YrFunded = grant->yrFunded;
}

bool CDoc::KnowCostCenter(float costCenter) {
    if (m_CostCenters.count(costCenter))
        return true;
    const auto project = store::ProjectOfCostCenter(m_ADO, costCenter);
    if (!project.Ok() || project.Value() < 1)
        return false;
    m_CostCenters[costCenter] = project.Value();
    return true;
}

bool CDoc::LoadExistingCostCenter(float costCenter) {
    if (m_bNewProject != 1)
        return false;
    const auto project = store::ProjectOfCostCenter(m_ADO, costCenter);
    if (!project.Ok())
        return false;
    // The project is there already: typing its cost center opens it. Saving the new project first,
    // as a load otherwise would, would write a second project with the same cost center.
    if (project.Value() > 0)
        m_CostCenters[costCenter] = project.Value();
    if (!m_CostCenters.count(costCenter))
        return false;
    m_bModified = 0;
    return LoadProject(costCenter) == 1;
}

void CDoc::FindProject(const QString& costCenterText, const QString& irbIdNo) {
    // Save first. Only an edited project has anything to save (an untouched new one would be
    // written as an empty project); after the save the project exists, so the loads below neither
    // save it again nor create it a second time.
    if (m_bModified == 1 && (m_Project.ProjectId > 0 || m_bNewProject == 1)) {
        if (!SaveProject()) {
            if (!m_saveAnswered)
                platform::MessageBox(QStringLiteral("Write Failed on Project!"),
                                     platform::MessageKind::OkStop);
            return; // the edits stay in the forms; nothing is loaded over them
        }
        m_bNewProject = 0;
        m_bModified = 0;
    }
    const double number = fields::LeadingNumber(costCenterText);
    if (number != 0.0 && std::fabs(number) <= std::numeric_limits<float>::max()) {
        const float costCenter = static_cast<float>(number);
        if (KnowCostCenter(costCenter))
            LoadProject(costCenter);
    }
    if (!irbIdNo.isEmpty())
        LoadProjectByCert(irbIdNo);
}

} // namespace novarel
