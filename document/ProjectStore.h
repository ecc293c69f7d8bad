// The database call sequences of projects, their approvals and people, and the person table.
// Each function takes the session and plain values and returns what it read; none shows anything.
#pragma once

#include "CEffortRec.h"
#include "CPersonRec.h"
#include "CProjectRec.h"
#include "Loaded.h"

#include <cstdint>
#include <vector>

class MyADO;

namespace novarel::store {

// One approval of a project, as loading the project reads it.
struct ApprovalRow {
    std::int32_t type = 0; // 0 IRB, anything else IACUC
    QString date;
    QString name;
    QString idNo;
    QString review;
};

// One project of a status, as the tree reads it.
struct StatusProjectRow {
    std::int32_t projectId = -1;
    float costCenter = 0;
    QString piName;
    QString title;
};

// One approval as the tree reads it to choose a project's image.
struct TreeApprovalRow {
    std::int32_t type = 0;
    QString date;
    QString name;
};

// One project of a status with its approvals, as the tree reads them in one call.
struct StatusTreeRow {
    StatusProjectRow project;
    std::vector<TreeApprovalRow> approvals; // in the order of uspGetCertApprovalbyProjectId
};

// The procedure that reads a status's projects and their approvals in one call. Databases made
// before it lack it (and an existing SQL Server Dove): the tree then reads one project at a time.
inline constexpr const char* kTreeOfStatus = "uspGetTreebyStatus";

// uspLoadProject: the project's row read into a reset record whose ProjectId is `projectId`.
Loaded<CProjectRec> LoadProject(MyADO& ado, std::int32_t projectId);
// uspLoadCertsbyProjectId: every approval, in the order of the rows.
Loaded<std::vector<ApprovalRow>> LoadApprovals(MyADO& ado, std::int32_t projectId);
// uspLoadPersbyProjectId: the people on the project, in the order of the rows.
Loaded<std::vector<CEffortRec>> LoadProjectPersons(MyADO& ado, std::int32_t projectId);
// uspLoadPers with status 4: every person of every status.
Loaded<std::vector<CPersonRec>> LoadPersons(MyADO& ado);
// uspGetProjectbyCert: the cost center of the first project carrying the IRB number.
Loaded<float> CostCenterByCert(MyADO& ado, const QString& idNo);
// uspGetCCbyStatus: every project of the status, in display order.
Loaded<std::vector<StatusProjectRow>> ProjectsOfStatus(MyADO& ado, std::int32_t status);
// uspGetCertApprovalbyProjectId: every approval of the project.
Loaded<std::vector<TreeApprovalRow>> ApprovalsOfProject(MyADO& ado, std::int32_t projectId);
// uspGetTreebyStatus: what the two above give for the status, in one call.
Loaded<std::vector<StatusTreeRow>> TreeOfStatus(MyADO& ado, std::int32_t status);

struct SaveOutcome {
    bool written = false;      // the project procedure ran and succeeded
    bool grantMissing = false; // no id for the new grant could be had: the project was not written
    std::int32_t grantId = -1;
    std::int32_t projectId = -1;
};
// Writes the project: a new grant first when it has no project id yet, then the new project (and
// its id) or an update. An empty description is written as "NO DESCRIPTION".
SaveOutcome SaveProject(MyADO& ado, const CProjectRec& project, bool newProject);

// uspDeleteProject; uspCreateReportsTable. True when the call ran.
bool DeleteProject(MyADO& ado, std::int32_t projectId);
bool CreateReportsTable(MyADO& ado);

inline constexpr const char* kNoDescription = "NO DESCRIPTION";

} // namespace novarel::store
