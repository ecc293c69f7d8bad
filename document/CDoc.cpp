#include "CDoc.h"

#include "ComplianceRules.h"
#include "Connection.h"
#include "DbCall.h"
#include "ProjectStore.h"
#include "fields/FieldRules.h"
#include "platform/Memory.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"

namespace novarel {

using platform::MessageBox;
using platform::MessageKind;

namespace {
constexpr const char* kWriteFailed = "Write Failed on Project!";
}

CDoc::CDoc() {
    // A tree or person table read in one call is one large result: its memory goes back once it is
    // in the records.
    platform::ReturnLargeBlocksAtOnce();
}

CDoc::~CDoc() {
    ClearProjectPersons();
    m_Persons.clear();
    m_CostCenters.clear();
}

int CDoc::IsDateCurrent(const QString& date, int years) {
    return fields::IsDateCurrent(date, years);
}

bool CDoc::SignIn(const QString& server, const QString& user, const QString& password) {
    // Another database may offer other procedures.
    m_treeByStatus = vellumox::Offered::Unknown;
    m_effortsByRange = vellumox::Offered::Unknown;
    m_history = m_logExport = m_exportLog = vellumox::Offered::Unknown;
    return m_ADO.SetDataSource(server.toStdString(), user.toStdString(), password.toStdString(), "Dove") != 0;
}

bool CDoc::OnNewDocument() {
    if (!m_ADO.IsConnected())
        return false;
    if (!m_opened) {
        m_opened = true;
        m_bFirstOpen = 1;
        SetTitle(QStringLiteral("Novarel Demo"));
    } else {
        // File New: the session stays; the current project is emptied.
        m_bFirstOpen = 0;
        SetTitle(QStringLiteral("Untitled")); // a new document's own title
        m_Project.Reset();
        ClearProjectPersons();
        m_bNewProject = 1;
        UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
        // Showing the project marks the forms as edited; this is not an edit.
        m_bModified = 0;
    }
    LoadPersonTable();
    return true;
}

void CDoc::ClearProjectPersons() {
    m_ProjectPersons.clear();
}

// The project could not be read whole: what was read of it is dropped, and the document holds an
// empty new project that the views show, with nothing to save. Left half-loaded with the flags of
// the project before, the next save or load would write the forms over the wrong project.
int CDoc::FailedLoad(float costCenter) {
    m_Project.Reset();
    ClearProjectPersons();
    m_bNewProject = 1;
    UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    m_bModified = 0;
    MessageBox(QString::asprintf("Project %.0f could not be loaded. The forms show an empty project.",
                                 static_cast<double>(costCenter)),
               MessageKind::OkStop);
    return 0;
}

int CDoc::LoadProject(float costCenter) {
    const auto found = m_CostCenters.find(costCenter);
    if (found == m_CostCenters.end())
        return 0; // no project stands for this cost center: nothing to load, nothing changed
    const std::int32_t projectId = found->second;

    if (m_bModified == 1 && (m_Project.ProjectId > 0 || m_bNewProject == 1)) {
        UpdateAllViews(nullptr, HINT_STORE_PROJECT);
        if (!SaveProject()) {
            if (!m_saveAnswered)
                MessageBox(QString::fromLatin1(kWriteFailed), MessageKind::OkStop);
            return 0;
        }
    }

    const auto project = connection::ReadRetried(m_ADO, [&] { return store::LoadProject(m_ADO, projectId); });
    if (project.IsFailed() && connection::Broke(m_ADO))
        return 0; // nothing is replaced yet: the forms keep what they show, and the lost connection is told
    m_Project.Reset();
    if (project.IsFailed())
        return FailedLoad(costCenter);
    if (project.Ok())
        m_Project = project.Value();

    const auto approvals = store::LoadApprovals(m_ADO, projectId);
    if (approvals.IsFailed())
        return FailedLoad(costCenter);
    CProjectRec& p = m_Project;
    for (const store::ApprovalRow& row : approvals.Value()) {
        const bool irb = row.type == 0;
        (irb ? p.IRBApprovalDates : p.IACUCApprovalDates) << row.date;
        (irb ? p.IRBNames : p.IACUCNames) << row.name;
        (irb ? p.IRBIdNos : p.IACUCIdNos) << row.idNo;
        (irb ? p.IRBReviews : p.IACUCReviews) << row.review;
    }

    m_ProjectLoaded = m_Project;
    LoadProjectPersons(projectId);
    NoteProjectForWatch();

    UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    m_bNewProject = 0;
    m_bModified = 0;
    return 1;
}

void CDoc::LoadProjectByCert(const QString& idNo) {
    const auto costCenter = store::CostCenterByCert(m_ADO, idNo);
    if (costCenter.Ok() && KnowCostCenter(costCenter.Value())) // no project carries it: nothing to load
        LoadProject(costCenter.Value());
}

int CDoc::LoadProjectPersons(std::int32_t projectId) {
    ClearProjectPersons();
    auto persons = store::LoadProjectPersons(m_ADO, projectId);
    if (persons.IsFailed())
        return 0;
    for (CEffortRec& e : persons.Value())
        m_ProjectPersons.push_back(std::make_unique<CEffortRec>(std::move(e)));
    return 1;
}

void CDoc::LoadPersonTable() {
    m_Persons.clear();
    auto persons = store::LoadPersons(m_ADO);
    for (CPersonRec& p : persons.Value())
        m_Persons[p.PersId] = std::move(p);
    emit WatchChanged();
}

int CDoc::SaveProject() {
    m_saveAnswered = false;
    UpdateAllViews(nullptr, HINT_STORE_PROJECT);
    CProjectRec& p = m_Project;
    if (p.GrantId == -1 && p.ProjectId == -1 && p.CostCenter == fields::kNoAmount)
        return 0;
    bool reshow = false;
    if (m_bNewProject != 1 && p.ProjectId > 0) {
        // Someone may have saved the project since it was loaded: their changes are kept, and a field
        // both changed is the person's question.
        const auto now =
            connection::ReadRetried(m_ADO, [&] { return store::LoadProject(m_ADO, p.ProjectId); });
        if (now.IsFailed())
            return 0;
        const QString what =
            QStringLiteral("Project %1").arg(static_cast<double>(m_ProjectLoaded.CostCenter), 0, 'f', 0);
        if (!now.Ok()) {
            m_saveAnswered = true;
            MessageBox(
                QStringLiteral("%1 was deleted by someone else after you opened it. Your changes were not "
                               "saved; they are still in the form.")
                    .arg(what),
                MessageKind::OkStop);
            return 0;
        }
        MergeResult<CProjectRec> merge = MergeProject(m_ProjectLoaded, p, now.Value());
        if (!merge.conflicts.empty()) {
            const ConflictChoice choice = m_resolveConflicts ? m_resolveConflicts(what, merge.conflicts)
                                                             : ConflictChoice::BackToEditing;
            if (choice == ConflictChoice::BackToEditing) {
                m_saveAnswered = true;
                return 0;
            }
            if (choice == ConflictChoice::TakeTheirs) {
                TakeTheirs(merge, now.Value());
                reshow = true;
            }
        }
        reshow = reshow || !merge.taken.isEmpty();
        p = std::move(merge.merged);
    }
    const store::SaveOutcome out = store::SaveProject(m_ADO, p, m_bNewProject == 1);
    if (out.grantMissing)
        return 0; // no id for the new grant: the project was not written
    p.GrantId = out.grantId;
    if (p.Description.isEmpty())
        p.Description = QString::fromLatin1(store::kNoDescription);
    p.ProjectId = out.projectId;
    if (!out.written)
        return 0;
    m_ProjectLoaded = p;
    NoteProjectForWatch();
    if (reshow) // the forms show what was saved, the other person's changes with it
        UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    return 1;
}

void CDoc::OnFileSave() {
    while (!SaveProject()) {
        if (m_saveAnswered)
            return;
        if (!connection::Broke(m_ADO)) {
            MessageBox(QString::fromLatin1(kWriteFailed), MessageKind::OkStop);
            return;
        }
        // The server could not be reached: one question instead of the driver's words, and the
        // edit stays in the form whatever the answer.
        connection::Claim();
        const QString question =
            connection::What(vellumox::LastFailure(m_ADO)) +
            QStringLiteral(
                " The project was not saved; your changes are still in the form.\n\nTry again now?");
        if (MessageBox(question, MessageKind::YesNo) != platform::IDYES)
            return;
        connection::Rearm();
    }
    m_bNewProject = 0;
    m_bModified = 0;
}

bool CDoc::SaveModified() {
    if (m_bModified != 1 || !(m_Project.ProjectId > 0 || m_bNewProject == 1))
        return true;
    UpdateAllViews(nullptr, HINT_STORE_PROJECT); // the question names what the forms hold
    const QString question = m_Project.ProjectId > 0
                                 ? QStringLiteral("Save changes to project %1?")
                                       .arg(static_cast<double>(m_Project.CostCenter), 0, 'f', 0)
                                 : QStringLiteral("Save changes to the new project?");
    switch (MessageBox(question, MessageKind::YesNoCancel)) {
    case platform::IDYES:
        OnFileSave();
        return m_bModified == 0;
    case platform::IDNO:
        m_bModified = 0;
        return true;
    default:
        return false;
    }
}

void CDoc::OnRefresh() {
    // A tree built while the server cannot be reached would be empty: the tree and the watch keep
    // what they show, and the person is told why.
    const bool answers =
        connection::ReadRetried(m_ADO, [this] { return DbCall(m_ADO).RunText("SELECT 1 AS One"); });
    if (!answers && connection::Broke(m_ADO)) {
        connection::Claim();
        MessageBox(
            QStringLiteral("The project tree could not be refreshed: the database server cannot be reached. "
                           "The tree and the Compliance Watch show what they showed before."),
            MessageKind::OkStop);
        return;
    }
    LoadPersonTable();
    UpdateAllViews(nullptr, HINT_REBUILD_TREE);
}

void CDoc::OnDeleteProject() {
    if (m_Project.ProjectId == -1)
        return;
    const QString question =
        QString::asprintf("Delete Project %.0f Title: %s?", static_cast<double>(m_Project.CostCenter),
                          m_Project.ProjectTitle.toUtf8().constData());
    if (MessageBox(question, MessageKind::YesNo) != platform::IDYES)
        return;
    store::DeleteProject(m_ADO, m_Project.ProjectId);
    m_Project.Reset();
    ClearProjectPersons();
    OnRefresh();
    UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
}

void CDoc::OnAccessReports() {
    platform::WaitCursor wait;
    if (store::CreateReportsTable(m_ADO))
        MessageBox(QStringLiteral("Reports Table Re-Generated!"), MessageKind::Ok);
}

} // namespace novarel
