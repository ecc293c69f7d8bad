#include "CDoc.h"

#include "app/CLoginDlg.h"
#include "app/DbCall.h"
#include "fields/DateFields.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"

#include <QTreeWidget>
#include <cstdlib>

using platform::MessageBox;
using platform::MessageKind;

namespace {
constexpr const char* kWriteFailed = "Write Failed on Project!";
}

CDoc::CDoc() {
    m_runLoginDialog = [](CLoginDlg& dlg) { return dlg.exec(); };
    m_exitProcess = [](int status) { std::exit(status); };
}

CDoc::~CDoc() {
    ClearProjectPersons();
    m_Persons.clear();
    m_CostCenters.clear();
}

int CDoc::IsDateCurrent(const QString& date, int years) {
    return fields::IsDateCurrent(date, years);
}

bool CDoc::OnNewDocument() {
    if (!m_ADO.IsConnected()) {
        m_bFirstOpen = 1;
        if (!SignIn())
            return false;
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

bool CDoc::SignIn() {
    CLoginDlg dlg;
    for (;;) {
        if (m_runLoginDialog(dlg) != QDialog::Accepted) {
            m_exitProcess(1);
            return false;
        }
        if (m_ADO.SetDataSource(db::Utf8(dlg.m_server), db::Utf8(dlg.m_userName), db::Utf8(dlg.m_password),
                                "Dove"))
            return true;
        MessageBox(QStringLiteral("Login Failed!"), MessageKind::OkStop);
    }
}

void CDoc::ClearProjectPersons() {
    m_ProjectPersons.clear();
}

int CDoc::LoadProject(float costCenter) {
    const auto found = m_CostCenters.find(costCenter);
    if (found == m_CostCenters.end())
        return 0; // no project stands for this cost center: nothing to load, nothing changed
    const std::int32_t projectId = found->second;

    if (m_bModified == 1 && (m_Project.ProjectId > 0 || m_bNewProject == 1)) {
        UpdateAllViews(nullptr, HINT_STORE_PROJECT);
        if (!SaveProject()) {
            MessageBox(QString::fromLatin1(kWriteFailed), MessageKind::OkStop);
            return 0;
        }
    }

    m_Project.Reset();
    CProjectRec& p = m_Project;

    m_ADO.BindIntParam("@projectid", projectId);
    if (!m_ADO.RunStoredProcedure("uspLoadProject")) {
        m_ADO.RemoveParams();
        return 0;
    }
    if (db::HasRow(m_ADO)) {
        p.HumanSubjects = m_ADO.GetIntField("HS");
        p.Animals = m_ADO.GetIntField("Animals");
        p.CDR = m_ADO.GetFloatField("CDIR");
        p.CostCenter = m_ADO.GetFloatField("CC");
        p.TDR = m_ADO.GetFloatField("TDIR");
        p.GrantId = m_ADO.GetIntField("GrantId");
        p.ProjectId = projectId;
        p.Status = m_ADO.GetIntField("Status");
        p.PIName = db::Text(m_ADO, "PiName");
        p.CYEnd = db::Text(m_ADO, "CYEnd");
        p.CYStart = db::Text(m_ADO, "CYStart");
        p.Description = db::Text(m_ADO, "Description");
        p.GrantNo = db::Text(m_ADO, "GrantNo");
        p.YrFunded = db::Text(m_ADO, "YrFunded");
        p.GrantTitle = db::Text(m_ADO, "GrantTitle");
        p.ProjectTitle = db::Text(m_ADO, "ProjectTitle");
        p.ProjectEnd = db::Text(m_ADO, "ProjectEnd");
        p.ProjectStart = db::Text(m_ADO, "ProjectStart");
        p.Source = db::Text(m_ADO, "Source");
        p.Percentile = db::Text(m_ADO, "Percentile");
        p.PriorityScore = db::Text(m_ADO, "PriorityScore");
        p.Overlap = db::Text(m_ADO, "Overlap");
        p.HumanAssurance = db::Text(m_ADO, "HumanAssurance");
        p.AnimalAssurance = db::Text(m_ADO, "AnimalAssurance");
        p.TFA = m_ADO.GetFloatField("TFA");
        p.DRFA = m_ADO.GetFloatField("DRFA");
        p.DateSub = db::Text(m_ADO, "DateSub");
    }
    m_ADO.RemoveParams();

    m_ADO.BindIntParam("@projectid", projectId);
    if (!m_ADO.RunStoredProcedure("uspLoadCertsbyProjectId")) {
        m_ADO.RemoveParams();
        return 0;
    }
    for (; db::HasRow(m_ADO); m_ADO.MoveNext()) {
        const bool irb = m_ADO.GetIntField("Type") == 0;
        (irb ? p.IRBApprovalDates : p.IACUCApprovalDates) << db::Text(m_ADO, "ApprovalDate");
        (irb ? p.IRBNames : p.IACUCNames) << db::Text(m_ADO, "Name");
        (irb ? p.IRBIdNos : p.IACUCIdNos) << db::Text(m_ADO, "IdNo");
        (irb ? p.IRBReviews : p.IACUCReviews) << db::Text(m_ADO, "Review");
    }
    m_ADO.RemoveParams();

    LoadProjectPersons(projectId);

    UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    m_bNewProject = 0;
    m_bModified = 0;
    return 1;
}

void CDoc::LoadProjectByCert(const QString& idNo) {
    m_ADO.BindStringParam("@Cert", db::Utf8(idNo + QStringLiteral("%%")));
    m_ADO.RunStoredProcedure("uspGetProjectbyCert");
    const bool found = db::HasRow(m_ADO);
    const float costCenter = found ? m_ADO.GetFloatField("CC") : 0.0f;
    m_ADO.RemoveParams();
    if (found) // no project carries the number: nothing to load
        LoadProject(costCenter);
}

int CDoc::LoadProjectPersons(std::int32_t projectId) {
    ClearProjectPersons();
    m_ADO.BindIntParam("@projectid", projectId);
    if (!m_ADO.RunStoredProcedure("uspLoadPersbyProjectId")) {
        m_ADO.RemoveParams();
        return 0;
    }
    for (; db::HasRow(m_ADO); m_ADO.MoveNext()) {
        auto e = std::make_unique<CEffortRec>();
        e->PersId = m_ADO.GetIntField("Persid");
        e->PercentTime = db::Text(m_ADO, "Ptime");
        e->FullName = db::Text(m_ADO, "Fullname");
        e->Position = db::Text(m_ADO, "Pposition");
        e->CITI = db::Text(m_ADO, "Citi");
        e->NIH = db::Text(m_ADO, "Nih");
        e->Start = db::Text(m_ADO, "Start");
        e->Finish = db::Text(m_ADO, "Finish");
        e->Review = db::Text(m_ADO, "Review");
        m_ProjectPersons.push_back(std::move(e));
    }
    m_ADO.RemoveParams();
    return 1;
}

void CDoc::LoadPersonTable() {
    m_Persons.clear();
    m_ADO.BindIntParam("@status", 4);
    if (m_ADO.RunStoredProcedure("uspLoadPers")) {
        for (; db::HasRow(m_ADO); m_ADO.MoveNext()) {
            CPersonRec p;
            p.PersId = m_ADO.GetIntField("PersId");
            p.LastName = db::Text(m_ADO, "LastName");
            p.FirstName = db::Text(m_ADO, "FirstName");
            p.UserName = db::Text(m_ADO, "UserName");
            p.FullName = QStringLiteral("%1, %2").arg(p.LastName, p.FirstName);
            p.CITI = db::Text(m_ADO, "CITI");
            p.NIH = db::Text(m_ADO, "NIH");
            p.Others = db::Text(m_ADO, "Others");
            p.Status = m_ADO.GetIntField("Status");
            p.Review = db::Text(m_ADO, "Review");
            m_Persons[p.PersId] = p;
        }
    }
    m_ADO.RemoveParams();
}

int CDoc::SaveProject() {
    UpdateAllViews(nullptr, HINT_STORE_PROJECT);
    CProjectRec& p = m_Project;
    if (p.GrantId == -1 && p.ProjectId == -1 && p.CostCenter == -999.0f)
        return 0;

    if (p.ProjectId == -1) {
        m_ADO.RemoveParams();
        m_ADO.BindIntParam("@GrantId", -1);
        m_ADO.BindStringParam("@GrantNo", db::Utf8(p.GrantNo));
        m_ADO.BindStringParam("@YrFunded", db::Utf8(p.YrFunded));
        m_ADO.BindStringParam("@GrantTitle", db::Utf8(p.GrantTitle));
        m_ADO.BindStringParam("@Source", db::Utf8(p.Source));
        m_ADO.BindIntParam("@Status", 0);
        m_ADO.BindIntParam("@ProjectId", p.ProjectId);
        if (!m_ADO.RunStoredProcedure("uspWriteNewGrant")) {
            // Without its grant the project would be tied to someone else's: write nothing.
            m_ADO.RemoveParams();
            return 0;
        }
        // The procedure returns the id of the grant it wrote. A database whose procedure returns
        // nothing is asked for the highest id instead.
        std::int32_t grantId = db::HasRow(m_ADO) ? m_ADO.GetIntField("GrantId") : -1;
        m_ADO.RemoveParams();
        if (grantId < 0) {
            if (m_ADO.RunTextQuery("select max(Grantid) as GrantId from grants2") && db::HasRow(m_ADO))
                grantId = m_ADO.GetIntField("GrantId");
            m_ADO.RemoveParams();
        }
        if (grantId < 0)
            return 0; // no id for the new grant: the project is not written
        p.GrantId = grantId;
    }

    if (p.Description.isEmpty())
        p.Description = QStringLiteral("NO DESCRIPTION");

    m_ADO.BindIntParam("@ProjectId", p.ProjectId);
    m_ADO.BindIntParam("@GrantId", p.GrantId);
    m_ADO.BindFloatParam("@Cost", p.CostCenter);
    m_ADO.BindIntParam("@Status", p.Status);
    m_ADO.BindStringParam("@PiName", db::Utf8(p.PIName));
    m_ADO.BindStringParam("@ProjectTitle", db::Utf8(p.ProjectTitle));
    m_ADO.BindStringParam("@ProjStart", db::Utf8(p.ProjectStart));
    m_ADO.BindStringParam("@ProjEnd", db::Utf8(p.ProjectEnd));
    m_ADO.BindFloatParam("@Tdir", p.TDR);
    m_ADO.BindStringParam("@CYStart", db::Utf8(p.CYStart));
    m_ADO.BindStringParam("@CYEnd", db::Utf8(p.CYEnd));
    m_ADO.BindFloatParam("@CDir", p.CDR);
    m_ADO.BindStringParam("@Desc", db::Utf8(p.Description));
    m_ADO.BindStringParam("@Overlap", db::Utf8(p.Overlap));
    m_ADO.BindIntParam("@HS", p.HumanSubjects);
    m_ADO.BindIntParam("@Animals", p.Animals);
    m_ADO.BindStringParam("@Priority", db::Utf8(p.PriorityScore));
    m_ADO.BindStringParam("@Percentile", db::Utf8(p.Percentile));
    m_ADO.BindStringParam("@IRB", db::Utf8(p.HumanAssurance));
    m_ADO.BindStringParam("@IACUC", db::Utf8(p.AnimalAssurance));
    m_ADO.BindStringParam("@GrantNo", db::Utf8(p.GrantNo));
    m_ADO.BindStringParam("@YrFunded", db::Utf8(p.YrFunded));
    m_ADO.BindStringParam("@GrantTitle", db::Utf8(p.GrantTitle));
    m_ADO.BindStringParam("@Source", db::Utf8(p.Source));
    m_ADO.BindFloatParam("@TFA", p.TFA);
    m_ADO.BindFloatParam("@DRFA", p.DRFA);
    m_ADO.BindStringParam("@Datesub", db::Utf8(p.DateSub));

    int result = 0;
    if (m_bNewProject == 1) {
        result = m_ADO.RunStoredProcedure("uspWriteNewProject");
        m_ADO.RemoveParams();
        m_ADO.BindFloatParam("@Cost", p.CostCenter);
        m_ADO.RunStoredProcedure("uspGetProjectId");
        if (result && db::HasRow(m_ADO))
            p.ProjectId = m_ADO.GetIntField("ProjectId");
    } else {
        result = m_ADO.RunStoredProcedure("uspUpdateProject");
    }
    m_ADO.RemoveParams();
    return result;
}

void CDoc::OnFileSave() {
    if (!SaveProject()) {
        MessageBox(QString::fromLatin1(kWriteFailed), MessageKind::OkStop);
        return;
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
    m_ADO.BindIntParam("@ProjectId", m_Project.ProjectId);
    m_ADO.RunStoredProcedure("uspDeleteProject");
    m_ADO.RemoveParams();
    m_Project.Reset();
    ClearProjectPersons();
    OnRefresh();
    UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
}

void CDoc::OnAccessReports() {
    platform::WaitCursor wait;
    if (m_ADO.RunStoredProcedure("uspCreateReportsTable"))
        MessageBox(QStringLiteral("Reports Table Re-Generated!"), MessageKind::Ok);
    m_ADO.RemoveParams();
}
