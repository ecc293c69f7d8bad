// The document's part in the project form and in Find Project, and what a load that fails leaves.
#include "app/DoveFixture.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"

#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

using platform::ScopedMessageRecorder;

namespace {
// Keeps each hint in the order the document sends it, so a test can check both how often a hint
// came and which one came last.
class HintLog : public platform::CView {
public:
    std::vector<int> hints;
    void OnUpdate(platform::CView*, int hint) override { hints.push_back(hint); }
};

// Two sessions share one embedded database. The admin session prepares rows and reads back what
// was stored, while the document works through its own m_ADO. Only the document's session is
// traced, so calls holds no command that the test itself ran.
class ProjectFormDocument : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        a = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Airway inflammation", "R01 HL000001"});
        b = fixture::AddProject(admin, {913.0f, 3, "Jones, Bea", "Sleep and memory", "K23 MH000002"});
        fixture::AddApproval(admin, b, 0, "09-123", "1/15/2010");
        fixture::AddGrant(admin, "P30 CA000009", 3, "2011", "NCI", "Cancer center support");

        doc.m_ADO.SetDataSource(dove.server, dove.user, dove.password, "Dove");
        ASSERT_EQ(doc.m_ADO.IsConnected(), 1);
        // The options are read, changed in two fields and written back, so the other settings keep
        // their values.
        auto options = vellumox::GetOptions(doc.m_ADO);
        // Database reports go through the same message box call as the document's own messages,
        // which lets a ScopedMessageRecorder catch both in one list.
        options.reporter = [](const std::string& text) {
            platform::MessageBox(QString::fromStdString(text));
        };
        options.trace = [this](const std::string& command, std::size_t) { calls.push_back(command); };
        vellumox::SetOptions(doc.m_ADO, options);
        doc.m_CostCenters[812.0f] = a; // as the tree does while it is built
        doc.m_CostCenters[913.0f] = b;
        doc.AddView(&views);
    }

    // Looks for a writing procedure among the commands traced since calls was last cleared. rfind
    // with position 0 matches only at the start of the name, so "uspUpdateProject" counts and
    // "uspLoadCertsbyProjectId" does not.
    bool Wrote() const {
        for (const std::string& c : calls)
            if (c.rfind("uspWrite", 0) == 0 || c.rfind("uspUpdate", 0) == 0)
                return true;
        return false;
    }
    // The table name is joined into the statement as it stands, so pass only fixed names. The
    // count comes back as text.
    QString Count(const std::string& table) {
        return fixture::Query(admin, "SELECT count(*) AS v FROM " + table);
    }

    fixture::Dove dove;
    MyADO admin;
    std::int32_t a = -1, b = -1;
    CDoc doc;
    HintLog views;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(ProjectFormDocument, AKnownGrantNumberCopiesTheGrantsDataAnUnknownOneNothing) {
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    doc.LoadGrantByNumber("P30 CA000009");
    EXPECT_EQ(doc.m_Project.GrantNo, "P30 CA000009");
    EXPECT_EQ(doc.m_Project.GrantTitle, "Cancer center support");
    EXPECT_EQ(doc.m_Project.Status, 3);
    EXPECT_EQ(doc.m_Project.Source, "NCI");
    EXPECT_EQ(doc.m_Project.YrFunded, "2011");
    EXPECT_GT(doc.m_Project.GrantId, 0);

    // A copy, not a reference, because the next call works on the same m_Project.
    const CProjectRec before = doc.m_Project;
    doc.LoadGrantByNumber("X99 NOSUCH");
    EXPECT_EQ(doc.m_Project.GrantNo, before.GrantNo);
    EXPECT_EQ(doc.m_Project.GrantId, before.GrantId);
    EXPECT_EQ(doc.m_Project.Status, before.Status);
}

TEST_F(ProjectFormDocument, ACostCenterTypedIntoANewProjectOpensTheProjectThatHasIt) {
    const QString projects = Count("projects");
    doc.m_Project.Reset();
    doc.m_Project.CostCenter = 812.0f;
    // With the flag set, the half-typed project counts as unsaved, which is the state in which
    // opening another project could first write this one.
    doc.m_bModified = 1; // the typing
    ASSERT_TRUE(doc.LoadExistingCostCenter(812.0f));
    EXPECT_EQ(doc.m_Project.ProjectId, a);
    EXPECT_FALSE(Wrote()); // no second project with the same cost center
    EXPECT_EQ(Count("projects"), projects);
    EXPECT_EQ(doc.m_bNewProject, 0);

    // In a project that was loaded it does nothing.
    calls.clear();
    // 913 belongs to project b, so the refusal comes from the loaded project and not from a
    // missing cost center.
    EXPECT_FALSE(doc.LoadExistingCostCenter(913.0f));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(doc.m_Project.ProjectId, a);

    // A cost center nobody has: the new project stays.
    doc.m_Project.Reset();
    doc.m_bNewProject = 1;
    EXPECT_FALSE(doc.LoadExistingCostCenter(4711.0f));
    EXPECT_EQ(doc.m_Project.ProjectId, -1);
}

TEST_F(ProjectFormDocument, FindProjectSavesAnEditedProjectOnceEvenWithNothingToLoad) {
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    doc.m_Project.ProjectTitle = "Airway inflammation, revised";
    doc.m_bModified = 1;
    calls.clear();
    doc.FindProject("", "");
    // Counting exact matches also catches a second save, which Wrote() would let pass.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "uspUpdateProject"), 1);
    // Read through the admin session, so this proves the title reached the database and not just
    // the document's memory.
    EXPECT_EQ(fixture::Query(admin,
                             "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " + std::to_string(a)),
              "Airway inflammation, revised");
    EXPECT_EQ(doc.m_bModified, 0);

    // A new project is created once, then the other one is shown.
    const QString projects = Count("projects");
    doc.m_Project.Reset();
    doc.m_Project.CostCenter = 1500.0f;
    doc.m_Project.ProjectTitle = "Gait after stroke";
    doc.m_bNewProject = 1;
    doc.m_bModified = 1;
    calls.clear();
    doc.FindProject("913", "");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "uspWriteNewProject"), 1);
    EXPECT_EQ(Count("projects").toInt(), projects.toInt() + 1);
    EXPECT_EQ(doc.m_Project.ProjectId, b);
    // ...and can be found by its cost center, though the tree has not been rebuilt since.
    doc.FindProject("1500", "");
    // SetUp entered only 812 and 913 in m_CostCenters, so 1500 must have become known through the
    // save.
    EXPECT_EQ(doc.m_Project.ProjectTitle, "Gait after stroke");
}

TEST_F(ProjectFormDocument, AFailedSaveBeforeFindingKeepsTheEditsAndLoadsNothing) {
    ScopedMessageRecorder recorder;
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    doc.m_Project.ProjectTitle = "edited";
    // February has no 30th, so the update fails in the database while the document still holds the
    // text.
    doc.m_Project.ProjectEnd = "2/30/2014"; // the database refuses it
    doc.m_bModified = 1;
    // Project 913 exists and would load, so staying on project a shows that the failed save
    // stopped the search.
    doc.FindProject("913", "");
    // Only the last message is compared, since the database's own report may come before it.
    EXPECT_EQ(recorder->Texts().back(), "Write Failed on Project!");
    EXPECT_EQ(doc.m_Project.ProjectId, a);
    EXPECT_EQ(doc.m_Project.ProjectTitle, "edited");
    EXPECT_EQ(doc.m_bModified, 1);
}

TEST_F(ProjectFormDocument, ALoadThatFailsAfterTheSaveLeavesACleanEmptyProject) {
    ScopedMessageRecorder recorder;
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    doc.m_Project.ProjectTitle = "Airway inflammation, revised";
    doc.m_bModified = 1;
    // The embedded engine keeps procedure bodies in this table. Breaking this one after 812 has
    // loaded lets the save and the read of the project row succeed, and fails the load only at the
    // approvals.
    fixture::Query(admin, "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' "
                          "WHERE name = 'uspLoadCertsbyProjectId'");
    // The first load sent hints of its own, which would spoil the count below.
    views.hints.clear();

    EXPECT_EQ(doc.LoadProject(913.0f), 0); // B's row was read, its approvals were not
    EXPECT_EQ(fixture::Query(admin,
                             "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " + std::to_string(a)),
              "Airway inflammation, revised"); // the save before it went through
    EXPECT_EQ(doc.m_Project.ProjectId, -1);
    EXPECT_EQ(doc.m_Project.ProjectTitle, ""); // nothing of B half-read
    EXPECT_TRUE(doc.m_ProjectPersons.empty());
    // A cleared modified flag matters most here: if it stayed set, the next load would try to save
    // the emptied record.
    EXPECT_EQ(doc.m_bModified, 0);
    EXPECT_EQ(doc.m_bNewProject, 1);
    // The forms show what the document holds.
    EXPECT_EQ(std::count(views.hints.begin(), views.hints.end(), HINT_SHOW_PROJECT), 1);
    // Being last as well as single means that no other hint follows once the forms have been told
    // to show the empty project.
    EXPECT_EQ(views.hints.back(), HINT_SHOW_PROJECT);
    EXPECT_EQ(recorder->Texts().back(), "Project 913 could not be loaded. The forms show an empty project.");

    // The next load writes nothing over A or B.
    calls.clear();
    // The procedure is still broken, so this load fails too. What counts is that it gets there
    // without a write.
    EXPECT_EQ(doc.LoadProject(812.0f), 0);
    EXPECT_FALSE(Wrote());
    EXPECT_EQ(fixture::Query(admin,
                             "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " + std::to_string(b)),
              "Sleep and memory");
}
