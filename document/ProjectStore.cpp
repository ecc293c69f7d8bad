/*
 * Reads projects, their approvals and people, the person table and the tree of a status, and saves
 * and deletes projects. The reads bind their parameters, run one procedure, give Failed when it
 * does not run, and copy the columns out by name; a list without rows is Found and empty, while a
 * single lookup without a row is NoRow. In a save the order matters: a new grant is written first,
 * its id goes into the project, and one write unit holds both until the commit.
 */
#include "ProjectStore.h"

#include "Connection.h"
#include "DbCall.h"

#include <optional>
#include <vellumox/Session.h>

namespace novarel::store {

Loaded<CProjectRec> LoadProject(MyADO& ado, std::int32_t projectId) {
    CProjectRec p;
    p.Reset();
    DbCall call(ado);
    call.Int("@projectid", projectId);
    if (!call.Run("uspLoadProject"))
        return Loaded<CProjectRec>::Failed();
    if (!call.HasRow())
        return Loaded<CProjectRec>::NoRow();
    p.HumanSubjects = call.Int("HS");
    p.Animals = call.Int("Animals");
    p.CDR = call.Float("CDIR");
    p.CostCenter = call.Float("CC");
    p.TDR = call.Float("TDIR");
    p.GrantId = call.Int("GrantId");
    // The id comes from the argument, not from a column, so the record carries the id that was
    // asked for.
    p.ProjectId = projectId;
    p.Status = call.Int("Status");
    p.PIName = call.Text("PiName");
    p.CYEnd = call.Text("CYEnd");
    p.CYStart = call.Text("CYStart");
    p.Description = call.Text("Description");
    p.GrantNo = call.Text("GrantNo");
    p.YrFunded = call.Text("YrFunded");
    p.GrantTitle = call.Text("GrantTitle");
    p.ProjectTitle = call.Text("ProjectTitle");
    p.ProjectEnd = call.Text("ProjectEnd");
    p.ProjectStart = call.Text("ProjectStart");
    p.Source = call.Text("Source");
    p.Percentile = call.Text("Percentile");
    p.PriorityScore = call.Text("PriorityScore");
    p.Overlap = call.Text("Overlap");
    p.HumanAssurance = call.Text("HumanAssurance");
    p.AnimalAssurance = call.Text("AnimalAssurance");
    p.TFA = call.Float("TFA");
    p.DRFA = call.Float("DRFA");
    p.DateSub = call.Text("DateSub");
    return Loaded<CProjectRec>::Found(std::move(p));
}

Loaded<std::vector<ApprovalRow>> LoadApprovals(MyADO& ado, std::int32_t projectId) {
    DbCall call(ado);
    call.Int("@projectid", projectId);
    if (!call.Run("uspLoadCertsbyProjectId"))
        return Loaded<std::vector<ApprovalRow>>::Failed();
    std::vector<ApprovalRow> rows;
    for (; call.HasRow(); call.Next())
        rows.push_back({call.Int("Type"), call.Text("ApprovalDate"), call.Text("Name"), call.Text("IdNo"),
                        call.Text("Review")});
    return Loaded<std::vector<ApprovalRow>>::Found(std::move(rows));
}

Loaded<std::vector<CEffortRec>> LoadProjectPersons(MyADO& ado, std::int32_t projectId) {
    DbCall call(ado);
    call.Int("@projectid", projectId);
    if (!call.Run("uspLoadPersbyProjectId"))
        return Loaded<std::vector<CEffortRec>>::Failed();
    std::vector<CEffortRec> rows;
    for (; call.HasRow(); call.Next()) {
        // The reference holds only until the next emplace_back, which may move the vector's
        // storage, so each row is filled completely within its own pass.
        CEffortRec& e = rows.emplace_back();
        e.PersId = call.Int("Persid");
        e.PercentTime = call.Text("Ptime");
        e.FullName = call.Text("Fullname");
        e.Position = call.Text("Pposition");
        e.CITI = call.Text("Citi");
        e.NIH = call.Text("Nih");
        e.Start = call.Text("Start");
        e.Finish = call.Text("Finish");
        e.Review = call.Text("Review");
    }
    return Loaded<std::vector<CEffortRec>>::Found(std::move(rows));
}

Loaded<std::vector<CPersonRec>> LoadPersons(MyADO& ado) {
    // Every person: read on a copy of the session, as TreeOfStatus reads a status.
    MyADO reader(ado);
    // Declared after the reader, so it is destroyed first and never outlives the session copy it
    // runs on.
    DbCall call(reader);
    call.Int("@status", 4);
    if (!call.Run("uspLoadPers"))
        return Loaded<std::vector<CPersonRec>>::Failed();
    std::vector<CPersonRec> rows;
    for (; call.HasRow(); call.Next()) {
        CPersonRec& p = rows.emplace_back();
        p.PersId = call.Int("PersId");
        p.LastName = call.Text("LastName");
        p.FirstName = call.Text("FirstName");
        p.UserName = call.Text("UserName");
        // Both names go into one arg call, which fills the places in a single pass, so a "%2"
        // inside a last name stays plain text.
        p.FullName = QStringLiteral("%1, %2").arg(p.LastName, p.FirstName);
        p.CITI = call.Text("CITI");
        p.NIH = call.Text("NIH");
        p.Others = call.Text("Others");
        p.Status = call.Int("Status");
        p.Review = call.Text("Review");
    }
    return Loaded<std::vector<CPersonRec>>::Found(std::move(rows));
}

Loaded<float> CostCenterByCert(MyADO& ado, const QString& idNo) {
    DbCall call(ado);
    // QStringLiteral formats nothing, so both percent signs are sent: "123" goes out as "123%%".
    // In a LIKE pattern two of them match the same as one.
    call.Text("@Cert", idNo + QStringLiteral("%%"));
    if (!call.Run("uspGetProjectbyCert"))
        return Loaded<float>::Failed();
    if (!call.HasRow())
        return Loaded<float>::NoRow();
    // Only the first row is read; further projects with a matching number are passed over.
    return Loaded<float>::Found(call.Float("CC"));
}

Loaded<std::vector<StatusProjectRow>> ProjectsOfStatus(MyADO& ado, std::int32_t status) {
    DbCall call(ado);
    call.Int("@status", status);
    if (!call.Run("uspGetCCbyStatus"))
        return Loaded<std::vector<StatusProjectRow>>::Failed();
    std::vector<StatusProjectRow> rows;
    for (; call.HasRow(); call.Next())
        rows.push_back(
            {call.Int("ProjectId"), call.Float("CC"), call.Text("PIName"), call.Text("ProjectTitle")});
    return Loaded<std::vector<StatusProjectRow>>::Found(std::move(rows));
}

Loaded<std::vector<TreeApprovalRow>> ApprovalsOfProject(MyADO& ado, std::int32_t projectId) {
    DbCall call(ado);
    call.Int("@ProjectId", projectId);
    if (!call.Run("uspGetCertApprovalbyProjectId"))
        return Loaded<std::vector<TreeApprovalRow>>::Failed();
    std::vector<TreeApprovalRow> rows;
    for (; call.HasRow(); call.Next())
        rows.push_back({call.Int("Type"), call.Text("ApprovalDate"), call.Text("Name")});
    return Loaded<std::vector<TreeApprovalRow>>::Found(std::move(rows));
}

Loaded<std::vector<StatusTreeRow>> TreeOfStatus(MyADO& ado, std::int32_t status) {
    // Read on a copy of the session (its connection, command and settings; copies have a current
    // result of their own): the rows of a whole status go with the copy once they are in the records,
    // instead of staying the session's current result, and its memory, until the session's next call.
    MyADO reader(ado);
    DbCall call(reader);
    call.Int("@status", status);
    if (!call.Run(kTreeOfStatus))
        return Loaded<std::vector<StatusTreeRow>>::Failed();
    std::vector<StatusTreeRow> rows;
    // A project's rows come together: one per approval, or one without an approval.
    for (; call.HasRow(); call.Next()) {
        const std::int32_t projectId = call.Int("ProjectId");
        // Only the last project kept is compared, so the rows have to arrive grouped. The ids 7,
        // 7, 9 give two entries, but 7, 9, 7 would give three, with the approvals of 7 split
        // between two of them. The test for empty comes first because back() needs an element.
        if (rows.empty() || rows.back().project.projectId != projectId)
            rows.push_back(
                {{projectId, call.Float("CC"), call.Text("PIName"), call.Text("ProjectTitle")}, {}});
        // A project without an approval still has its one row, so it stays in the list with an
        // empty approvals vector.
        if (call.Int("HasApproval") != 0)
            rows.back().approvals.push_back({call.Int("Type"), call.Text("ApprovalDate"), call.Text("Name")});
    }
    return Loaded<std::vector<StatusTreeRow>>::Found(std::move(rows));
}

namespace {

// The id of the grant just written: the procedure returns it; a database whose procedure returns
// nothing is asked for the highest id instead. -1 when neither gives one.
std::int32_t WriteNewGrant(MyADO& ado, const CProjectRec& p) {
    // Parameters travel by position, so one left over from an earlier call would shift those bound
    // below.
    ado.RemoveParams();
    std::int32_t grantId = -1;
    {
        DbCall call(ado);
        call.Int("@GrantId", -1)
            .Text("@GrantNo", p.GrantNo)
            .Text("@YrFunded", p.YrFunded)
            .Text("@GrantTitle", p.GrantTitle)
            .Text("@Source", p.Source)
            .Int("@Status", 0)
            .Int("@ProjectId", p.ProjectId);
        // Without its grant the project would be tied to someone else's: no id, no project.
        if (!call.Run("uspWriteNewGrant"))
            return -1;
        // When there is no row, grantId stays -1, and that is what sends the code on to the query
        // for the highest id.
        if (call.HasRow())
            grantId = call.Int("GrantId");
    }
    if (grantId < 0) {
        DbCall call(ado);
        // Taking the highest id for the new grant's relies on ids that rise with each insert.
        if (call.RunText("select max(Grantid) as GrantId from grants2") && call.HasRow())
            grantId = call.Int("GrantId");
    }
    return grantId;
}

} // namespace

// Two separate conditions steer the save: ProjectId -1 decides whether a grant is written,
// newProject decides which project procedure runs. With newProject true and ProjectId 12, no grant
// is written, the record's GrantId is used, the project is inserted, and its id is looked up
// afterwards. With newProject false and ProjectId 12, a single update runs and no write unit is
// opened.
SaveOutcome SaveProject(MyADO& ado, const CProjectRec& p, bool newProject) {
    SaveOutcome out;
    out.grantId = p.GrantId;
    out.projectId = p.ProjectId;
    // A new project's grant, the project and its id read back land together or not at all: a save
    // cut off between them would leave a grant that no project has.
    std::optional<vellumox::WriteUnit> unit;
    if (newProject || p.ProjectId == -1) {
        // Comes before the unit because a transaction belongs to the connection it was begun on
        // and cannot move to another.
        connection::Ensure(ado);
        unit.emplace(ado);
        // Without an active unit nothing may be written; the outcome then has written false and
        // the record's own ids.
        if (!unit->Active())
            return out;
    }
    if (p.ProjectId == -1) {
        out.grantId = WriteNewGrant(ado, p);
        if (out.grantId < 0) {
            // The record's grant id goes back into the outcome so that the caller does not take
            // over -1. The return skips the commit, so the unit does not keep a grant whose id
            // could not be had.
            out.grantId = p.GrantId;
            out.grantMissing = true;
            return out;
        }
    }

    DbCall call(ado);
    // The grant id is taken from the outcome, not from the record: for a new project it is the id
    // just written, otherwise the two are equal. The chain keeps the order the procedures take,
    // and the update and the insert share it.
    call.Int("@ProjectId", p.ProjectId)
        .Int("@GrantId", out.grantId)
        .Float("@Cost", p.CostCenter)
        .Int("@Status", p.Status)
        .Text("@PiName", p.PIName)
        .Text("@ProjectTitle", p.ProjectTitle)
        .Text("@ProjStart", p.ProjectStart)
        .Text("@ProjEnd", p.ProjectEnd)
        .Float("@Tdir", p.TDR)
        .Text("@CYStart", p.CYStart)
        .Text("@CYEnd", p.CYEnd)
        .Float("@CDir", p.CDR)
        .Text("@Desc", p.Description.isEmpty() ? QString::fromLatin1(kNoDescription) : p.Description)
        .Text("@Overlap", p.Overlap)
        .Int("@HS", p.HumanSubjects)
        .Int("@Animals", p.Animals)
        .Text("@Priority", p.PriorityScore)
        .Text("@Percentile", p.Percentile)
        .Text("@IRB", p.HumanAssurance)
        .Text("@IACUC", p.AnimalAssurance)
        .Text("@GrantNo", p.GrantNo)
        .Text("@YrFunded", p.YrFunded)
        .Text("@GrantTitle", p.GrantTitle)
        .Text("@Source", p.Source)
        .Float("@TFA", p.TFA)
        .Float("@DRFA", p.DRFA)
        .Text("@Datesub", p.DateSub);
    if (!newProject) {
        out.written = call.Run("uspUpdateProject");
    } else {
        out.written = call.Run("uspWriteNewProject");
        // The same call object runs again for the lookup, which takes the cost center alone, so
        // the parameters of the insert have to go first.
        ado.RemoveParams();
        call.Float("@Cost", p.CostCenter);
        call.Run("uspGetProjectId");
        // The insert's result is tested as well, because after a failed insert the cost center
        // could still lead to a project that was there before. When the lookup gives no row,
        // written stays true and projectId keeps the record's value.
        if (out.written && call.HasRow())
            out.projectId = call.Int("ProjectId");
    }
    // Only a successful write is committed. When the commit fails, the ids are set back too, since
    // those gained inside the unit name rows that were not kept.
    if (unit && out.written && !unit->Commit()) {
        out.written = false;
        out.grantId = p.GrantId;
        out.projectId = p.ProjectId;
    }
    return out;
}

bool DeleteProject(MyADO& ado, std::int32_t projectId) {
    DbCall call(ado);
    call.Int("@ProjectId", projectId);
    // True means that the procedure ran; whether a project had that id is not looked at.
    return call.Run("uspDeleteProject");
}

bool CreateReportsTable(MyADO& ado) {
    DbCall call(ado);
    return call.Run("uspCreateReportsTable");
}

} // namespace novarel::store
