/*
 * Runs CDoc against a small real database and checks what it sends, what it keeps in memory and
 * what ends up stored. One session, admin, seeds the rows and reads them back, while the document
 * works through its own session, whose commands are traced into a list. A typical test loads or
 * edits m_Project, calls a load, save or delete, then compares the traced commands, the view hints
 * and the rows admin sees. LoadProject finds a project through m_CostCenters, so that map has to
 * be filled before any load. The last test repeats a save and load on PostgreSQL without the
 * shared fixture.
 */
#include "app/DoveFixture.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"

#include <future>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

using platform::ScopedMessageRecorder;

namespace {
// One traced command with the number of parameters it was sent with. The defaulted equality lets a
// test compare a whole sequence in one check, so an extra, missing or reordered command fails it.
struct Call {
    std::string command;
    std::size_t parameters;
    bool operator==(const Call&) const = default;
};
// Used by gtest when a comparison fails, so a mismatch reads as uspLoadProject(1) and not as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.command << "(" << c.parameters << ")";
}

// Counts the hints the document broadcasts.
class HintLog : public platform::CView {
public:
    // Kept in the order received, so tests can check the sequence as well as the number.
    std::vector<int> hints;
    void OnUpdate(platform::CView*, int hint) override { hints.push_back(hint); }
};

// Only the document's session is traced: queries made through admin never show up in calls, so a
// test can check the tables between steps without disturbing the expected list.
class DocumentTest : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        a = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Airway inflammation in asthma"});
        b = fixture::AddProject(admin, {913.0f, 3, "Jones, Bea", "Sleep and memory"});
        // The approvals are added as type 0, 1, 0, so a load has to sort them into separate lists
        // and still keep the order within each. Their dates are written without padding and are
        // expected back padded: 1/15/2010 as 01/15/2010.
        fixture::AddApproval(admin, a, 0, "09-123", "1/15/2010", "", "Full");
        fixture::AddApproval(admin, a, 1, "A-77", "3/3/2009", "", "");
        fixture::AddApproval(admin, a, 0, "10-456", "2/20/2010", "Exempt", "Expedited");
        const auto p1 = fixture::AddPerson(admin, "Smith", "Anna", "asmith");
        const auto p2 = fixture::AddPerson(admin, "Lee", "Chris", "clee");
        fixture::AddEffort(admin, a, p1, "Smith", "20", "PI");
        fixture::AddEffort(admin, a, p2, "Lee", "5+IK", "Key Personnel");

        doc.m_ADO.SetDataSource(dove.server, dove.user, dove.password, "Dove");
        ASSERT_EQ(doc.m_ADO.IsConnected(), 1);
        auto options = vellumox::GetOptions(doc.m_ADO);
        // Database errors go through the message box call, which is where a ScopedMessageRecorder
        // in a test picks them up.
        options.reporter = [](const std::string& text) {
            platform::MessageBox(QString::fromStdString(text));
        };
        // The call is recorded before the hook runs. The hook is tested first because calling an
        // empty std::function throws.
        options.trace = [this](const std::string& command, std::size_t parameters) {
            calls.push_back({command, parameters});
            if (onCall)
                onCall(command);
        };
        // The options were changed in a local variable, so they take effect only once they are
        // handed back to the session.
        vellumox::SetOptions(doc.m_ADO, options);
        // As the tree does while it is built.
        doc.m_CostCenters[812.0f] = a;
        doc.m_CostCenters[913.0f] = b;
        doc.AddView(&views);
    }

    // The command names alone, for tests where the parameter counts do not matter.
    std::vector<std::string> Commands() const {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.command);
        return names;
    }

    fixture::Dove dove;
    MyADO admin;
    // Ids of the two seeded projects, cost centers 812 and 913; -1 until SetUp has added them.
    std::int32_t a = -1, b = -1;
    CDoc doc;
    HintLog views;
    std::vector<Call> calls;
    // Runs inside the document's own database call, on the same thread, so a test can make
    // something happen in the middle of a save.
    std::function<void(const std::string&)> onCall;
};
} // namespace

TEST_F(DocumentTest, NewRecordsHaveTheirDefaultsAndResetLeavesCostCenterZero) {
    CProjectRec fresh;
    EXPECT_EQ(fresh.CostCenter, -999.0f);
    // Some fields are changed first so that Reset has something to undo; on a fresh record the
    // checks below would prove little.
    fresh.HumanAssurance = "other";
    fresh.TDR = 5;
    fresh.IRBIdNos << "x";
    fresh.Reset();
    EXPECT_EQ(fresh.CostCenter, 0.0f);
    for (float amount : {fresh.TDR, fresh.CDR, fresh.TFA, fresh.DRFA})
        EXPECT_EQ(amount, -999.0f);
    EXPECT_EQ(fresh.HumanAssurance, "FWA 2958");
    EXPECT_EQ(fresh.AnimalAssurance, "A7162-05");
    EXPECT_TRUE(fresh.IRBIdNos.isEmpty());
    EXPECT_EQ(fresh.GrantId, -1);
    EXPECT_EQ(fresh.ProjectId, -1);
    EXPECT_EQ(doc.m_bNewProject, 1);
    EXPECT_EQ(doc.m_bModified, 0);
}

TEST_F(DocumentTest, LoadProjectFillsTheRecordItsApprovalsAndPersonnelInOrder) {
    for (int round = 0; round < 2; ++round) { // loading twice gives the same, nothing doubled
        ASSERT_EQ(doc.LoadProject(812.0f), 1);
        const CProjectRec& p = doc.m_Project;
        EXPECT_EQ(p.ProjectId, a);
        EXPECT_EQ(p.CostCenter, 812.0f);
        EXPECT_EQ(p.PIName, "Smith, Anna");
        EXPECT_EQ(p.ProjectTitle, "Airway inflammation in asthma");
        EXPECT_EQ(p.ProjectStart, "07/01/2009");
        // The IRB lists run in parallel: index 1 is 10-456, 02/20/2010, Exempt, Expedited. The
        // IACUC approval added between the two must not leave a gap or shift an index.
        EXPECT_EQ(p.IRBIdNos, (QStringList{"09-123", "10-456"}));
        EXPECT_EQ(p.IRBApprovalDates, (QStringList{"01/15/2010", "02/20/2010"}));
        EXPECT_EQ(p.IRBNames, (QStringList{"", "Exempt"}));
        EXPECT_EQ(p.IRBReviews, (QStringList{"Full", "Expedited"}));
        EXPECT_EQ(p.IACUCIdNos, QStringList{"A-77"});
        ASSERT_EQ(doc.m_ProjectPersons.size(), 2u);
        EXPECT_EQ(doc.m_ProjectPersons[0]->FullName, "Smith, Anna");
        EXPECT_EQ(doc.m_ProjectPersons[0]->Position, "PI");
        // The effort is text and has to come back as typed; a conversion to a number would lose
        // the "+IK".
        EXPECT_EQ(doc.m_ProjectPersons[1]->PercentTime, "5+IK");
        EXPECT_EQ(doc.m_bNewProject, 0);
        EXPECT_EQ(doc.m_bModified, 0);
    }
    // One show hint for each of the two loads, and no other hint.
    EXPECT_EQ(views.hints, (std::vector<int>{HINT_SHOW_PROJECT, HINT_SHOW_PROJECT}));
    EXPECT_EQ(calls.front(), (Call{"uspLoadProject", 1}));
}

TEST_F(DocumentTest, PersonTableHoldsEveryPersonWithTheirFullName) {
    doc.LoadPersonTable();
    ASSERT_EQ(doc.m_Persons.size(), 2u);
    for (const auto& [id, person] : doc.m_Persons)
        EXPECT_EQ(person.FullName, person.LastName + ", " + person.FirstName);
    // The whole table comes from a single command, not one per person.
    EXPECT_EQ(calls, (std::vector<Call>{{"uspLoadPers", 1}}));
}

TEST_F(DocumentTest, AnEditedProjectIsSavedBeforeTheNextLoadsAndAMereLoadWritesNothing) {
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    ASSERT_EQ(doc.LoadProject(913.0f), 1); // no edit: nothing written
    // rfind with position 0 can match only at the start, so this means "begins with uspLoad";
    // uspUpdateProject would give npos and fail.
    for (const std::string& c : Commands())
        EXPECT_EQ(c.rfind("uspLoad", 0), 0u) << c;

    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    doc.m_Project.ProjectTitle = "Airway inflammation in severe asthma";
    // The test assigns the record directly, so it also has to set the flag that makes the next
    // load save first.
    doc.m_bModified = 1;
    calls.clear();
    ASSERT_EQ(doc.LoadProject(913.0f), 1);
    // Saved first (read again, then written), then the next one loaded.
    ASSERT_GE(Commands().size(), 3u);
    EXPECT_EQ(Commands()[0], "uspLoadProject");
    EXPECT_EQ(Commands()[1], "uspUpdateProject");
    EXPECT_EQ(doc.m_Project.ProjectId, b);
    // Project 913 has replaced the record by now, so the title checked next comes from the
    // database and not from leftover memory.
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    EXPECT_EQ(doc.m_Project.ProjectTitle, "Airway inflammation in severe asthma");
}

TEST_F(DocumentTest, AFailedSaveKeepsTheEditedProjectAndLoadsNothing) {
    ScopedMessageRecorder recorder;
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    doc.m_Project.ProjectStart = "2/31/2009"; // the database refuses an impossible date
    doc.m_Project.ProjectTitle = "edited";
    doc.m_bModified = 1;
    // Drops the hint of the successful first load, so the count at the end covers only the refused
    // one.
    views.hints.clear();

    EXPECT_EQ(doc.LoadProject(913.0f), 0);
    // An assertion, not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(recorder->Texts().isEmpty());
    EXPECT_EQ(recorder->Texts().back(), "Write Failed on Project!");
    EXPECT_EQ(doc.m_Project.ProjectId, a);
    EXPECT_EQ(doc.m_Project.ProjectTitle, "edited");
    EXPECT_EQ(doc.m_bModified, 1);
    EXPECT_EQ(std::count(views.hints.begin(), views.hints.end(), HINT_SHOW_PROJECT), 0);
}

TEST_F(DocumentTest, ANeverSavedProjectIsCreatedWithItsOwnGrantThenUpdated) {
    doc.m_Project.Reset();
    doc.m_Project.CostCenter = 1500.0f;
    doc.m_Project.Status = 3;
    doc.m_Project.ProjectTitle = "Gait after stroke";
    doc.m_Project.GrantNo = "R21 NS999999";
    doc.m_bModified = 1;

    doc.OnFileSave();
    // The order matters: the grant is written first because the project row stores its id, and the
    // new project's own id is fetched last.
    EXPECT_EQ(calls, (std::vector<Call>{
                         {"uspWriteNewGrant", 7}, {"uspWriteNewProject", 27}, {"uspGetProjectId", 1}}));
    EXPECT_GT(doc.m_Project.ProjectId, 0);
    EXPECT_GT(doc.m_Project.GrantId, 0);
    // An empty description is saved as this placeholder, and the record in memory takes it too,
    // not just the row.
    EXPECT_EQ(doc.m_Project.Description, "NO DESCRIPTION");
    EXPECT_EQ(doc.m_bNewProject, 0);
    EXPECT_EQ(doc.m_bModified, 0);
    const auto pid = std::to_string(doc.m_Project.ProjectId);
    EXPECT_EQ(fixture::Query(admin, "SELECT GrantId AS v FROM projects WHERE ProjectId = " + pid),
              QString::number(doc.m_Project.GrantId));
    EXPECT_EQ(fixture::Query(admin, "SELECT Description AS v FROM projects WHERE ProjectId = " + pid),
              "NO DESCRIPTION");

    calls.clear();
    const QString before = fixture::Query(admin, "SELECT count(*) AS v FROM projects");
    doc.m_Project.ProjectTitle = "Gait and balance after stroke";
    // m_bModified is still 0 here, yet OnFileSave writes the changed title. The project now has an
    // id, so it is updated and the row count stays the same.
    doc.OnFileSave();
    // Read again first: what someone else may have saved since is kept.
    EXPECT_EQ(calls, (std::vector<Call>{{"uspLoadProject", 1}, {"uspUpdateProject", 27}}));
    EXPECT_EQ(fixture::Query(admin, "SELECT count(*) AS v FROM projects"), before);
    EXPECT_EQ(fixture::Query(admin, "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " + pid),
              "Gait and balance after stroke");
}

TEST_F(DocumentTest, TheNewGrantsIdIsItsOwnEvenWhenAnotherGrantIsWrittenMeanwhile) {
    // Another user writes a grant right after ours, on a session of their own: the embedded file
    // keeps them waiting until our save is done, and our project still gets our grant.
    std::future<void> other;
    // The second writer needs its own thread and session: it has to wait for the save that is
    // running this hook, so waiting for it here would block both.
    onCall = [&](const std::string& command) {
        if (command == "uspWriteNewGrant")
            other = std::async(std::launch::async, [this] {
                MyADO session;
                fixture::SignIn(session, dove);
                fixture::Query(session, "INSERT INTO grants2 (GrantNo) VALUES ('OTHER-1')");
            });
    };
    doc.m_Project.Reset();
    doc.m_Project.CostCenter = 1600.0f;
    doc.m_Project.GrantNo = "MINE-1";
    doc.OnFileSave();
    // Shows that the hook really fired; calling get() on a future without a task is undefined.
    ASSERT_TRUE(other.valid());
    other.get();
    ASSERT_GT(doc.m_Project.GrantId, 0);
    EXPECT_EQ(fixture::Query(admin, "SELECT GrantNo AS v FROM grants2 WHERE Grantid = " +
                                        std::to_string(doc.m_Project.GrantId)),
              "MINE-1");
    // The other grant must have been stored as well, otherwise the test would pass without any
    // competing write.
    EXPECT_EQ(fixture::Query(admin, "SELECT count(*) AS v FROM grants2 WHERE GrantNo = 'OTHER-1'"), "1");
}

TEST_F(DocumentTest, ADatabaseWhoseGrantWriteReturnsNoIdIsAskedForTheHighestId) {
    // As an older Dove's procedure: it writes the grant and returns nothing.
    fixture::Query(admin,
                   "UPDATE vx_procedure SET body = 'INSERT INTO grants2 (GrantNo, YrFunded, GrantTitle, "
                   "Source, Status) VALUES (@GrantNo, @YrFunded, @GrantTitle, @Source, @Status)' "
                   "WHERE name = 'uspWriteNewGrant'");
    doc.m_Project.Reset();
    doc.m_Project.CostCenter = 1800.0f;
    doc.m_Project.GrantNo = "OLD-1";
    doc.OnFileSave();
    // Only the second command is new: with no id returned, the highest one is asked for before the
    // project is written. The rest matches a normal first save.
    EXPECT_EQ(calls, (std::vector<Call>{{"uspWriteNewGrant", 7},
                                        {"select max(Grantid) as GrantId from grants2", 0},
                                        {"uspWriteNewProject", 27},
                                        {"uspGetProjectId", 1}}));
    EXPECT_EQ(fixture::Query(admin, "SELECT GrantNo AS v FROM grants2 WHERE Grantid = " +
                                        std::to_string(doc.m_Project.GrantId)),
              "OLD-1");
}

TEST_F(DocumentTest, AFailedGrantWriteWritesNoProject) {
    ScopedMessageRecorder recorder;
    // The trigger makes every insert into grants2 fail while reads and other tables keep working,
    // so the save breaks at its first step.
    fixture::Query(admin, "CREATE TRIGGER grants_closed BEFORE INSERT ON grants2 "
                          "BEGIN SELECT RAISE(ABORT, 'grants are closed'); END");
    const QString before = fixture::Query(admin, "SELECT count(*) AS v FROM projects");
    doc.m_Project.Reset();
    doc.m_Project.CostCenter = 1700.0f;
    doc.m_bModified = 1;
    EXPECT_EQ(doc.SaveProject(), 0);
    // The save stops after the failed grant, so no project is left pointing at a grant that does
    // not exist.
    EXPECT_EQ(Commands(), std::vector<std::string>{"uspWriteNewGrant"});
    EXPECT_EQ(fixture::Query(admin, "SELECT count(*) AS v FROM projects"), before);
    EXPECT_EQ(doc.m_Project.ProjectId, -1);
}

TEST_F(DocumentTest, NothingToSaveOnAnUntouchedNewProject) {
    EXPECT_EQ(doc.SaveProject(), 0);
    EXPECT_TRUE(calls.empty());
    // The store hint goes out even when there turns out to be nothing to write.
    EXPECT_EQ(views.hints, std::vector<int>{HINT_STORE_PROJECT});
}

TEST_F(DocumentTest, ACostCenterNotInTheTableLoadsNothing) {
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    calls.clear();
    // The lookup does not round: 812.4 is not a key although 812 is, so the load returns 0 before
    // any command is sent and the open project stays.
    EXPECT_EQ(doc.LoadProject(812.4f), 0); // e.g. a cost center shown rounded
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(doc.m_Project.ProjectId, a);
}

TEST_F(DocumentTest, LoadingByIrbNumberLoadsTheProjectThatCarriesIt) {
    // Part of a number is enough: 10-45 finds the project carrying 10-456.
    doc.LoadProjectByCert("10-45");
    EXPECT_EQ(doc.m_Project.ProjectId, a);
    EXPECT_EQ(calls.front(), (Call{"uspGetProjectbyCert", 1}));

    doc.m_Project.Reset();
    calls.clear();
    doc.LoadProjectByCert("nothing-like-it");
    // Without a match the lookup is the only command; no project load follows.
    EXPECT_EQ(Commands(), std::vector<std::string>{"uspGetProjectbyCert"});
}

TEST_F(DocumentTest, DeleteProjectAsksAndNoLeavesEverything) {
    ScopedMessageRecorder recorder;
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    calls.clear();
    recorder->Script({platform::IDNO});
    doc.OnDeleteProject();
    // The cost center is a float but appears in the question as 812, without decimals.
    EXPECT_EQ(recorder->Texts(), QStringList{"Delete Project 812 Title: Airway inflammation in asthma?"});
    EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::YesNo);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(doc.m_Project.ProjectId, a);

    recorder->Script({platform::IDYES});
    doc.OnDeleteProject();
    // The refresh that follows asks first whether the server answers.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"uspDeleteProject", "SELECT 1 AS One", "uspLoadPers"}));
    EXPECT_EQ(doc.m_Project.ProjectId, -1);
    EXPECT_EQ(
        fixture::Query(admin, "SELECT count(*) AS v FROM projects WHERE ProjectId = " + std::to_string(a)),
        "0");

    doc.m_Project.Reset(); // no project: nothing asked
    // Clears the two earlier questions so that the check below sees only what this last call asks.
    recorder->Clear();
    doc.OnDeleteProject();
    EXPECT_TRUE(recorder->Messages().empty());
}

TEST(DocumentPostgres, SaveAndLoadRoundTrip) {
    auto dove = fixture::MakePostgres();
    CDoc doc;
    fixture::SignIn(doc.m_ADO, dove);
    // A reference into the document, so it shows what each save and load leaves there.
    CProjectRec& p = doc.m_Project;
    p.Reset();
    p.CostCenter = 4711.0f;
    p.Status = 0;
    p.PIName = "Okafor, Ngozi";
    p.ProjectTitle = "Malaria vaccine trial";
    // The dates use dashes and backslashes and no padding; both are expected back as MM/DD/YYYY,
    // 9-1-2010 as 09/01/2010.
    p.ProjectStart = "9-1-2010";
    p.ProjectEnd = "8\\31\\2015";
    p.TDR = 1234.5f;
    p.GrantNo = "U01 AI123456";
    p.HumanSubjects = 1;
    doc.OnFileSave();
    ASSERT_GT(p.ProjectId, 0);
    // Copied now because the Reset below sets p.ProjectId back to -1.
    const std::int32_t id = p.ProjectId;

    doc.m_CostCenters[4711.0f] = id;
    // Empties the record so that the values checked afterwards can only come from the load.
    p.Reset();
    ASSERT_EQ(doc.LoadProject(4711.0f), 1);
    EXPECT_EQ(p.ProjectId, id);
    EXPECT_EQ(p.PIName, "Okafor, Ngozi");
    EXPECT_EQ(p.ProjectTitle, "Malaria vaccine trial");
    EXPECT_EQ(p.ProjectStart, "09/01/2010");
    EXPECT_EQ(p.ProjectEnd, "08/31/2015");
    EXPECT_EQ(p.TDR, 1234.5f);
    // Never set in this test: the default for an amount not entered has to survive the round trip
    // and not turn into 0.
    EXPECT_EQ(p.CDR, -999.0f);
    EXPECT_EQ(p.GrantNo, "U01 AI123456");
    EXPECT_EQ(p.Description, "NO DESCRIPTION");
    EXPECT_EQ(p.HumanSubjects, 1);
}
