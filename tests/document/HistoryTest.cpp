// The change history the database keeps, on both engines: a save of one field records exactly that
// field's old and new value and who saved; a delete records the whole row; the program's users can
// neither change, delete nor add history rows; a call or a save that fails part-way leaves none;
// colleagues saving one project each have their own change recorded; and the history reads the
// same in words on both engines. The export log's store: who, when, which release, which file.
#include "app/StoreTest.h"
#include "document/CDoc.h"
#include "document/ChangeHistory.h"
#include "document/HistoryStore.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// Two sessions work on one database: the administrator's sets up the rows and reads the history,
// and the clerk, an ordinary program user, makes the changes under test. The two names let a test
// tell whose change a history row records. The setup itself leaves insert rows, so tests compare
// with a count taken beforehand or look at the newest rows.
class History : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        project = fixture::AddProject(ado, {812.0f});
        fixture::AddApproval(ado, project, 0, "IRB-100", "3/5/2009");
        persId = fixture::AddPerson(ado, "Kim", "Ann", "akim");
        fixture::AddEffort(ado, project, persId, "Kim", "10", "PI");
        // The login gets a unique name because PostgreSQL keeps logins for the whole server, where
        // a fixed name could collide with that of another test.
        clerkLogin = fixture::AddProgramUser(ado, dove, test::UniqueName("clerk"));
        fixture::SignIn(clerk, clerkLogin);
        // The options are read, changed and set back, so that only the reporter differs. The
        // clerk's errors go to a list of their own, apart from those of the administrator's
        // session.
        auto options = vellumox::GetOptions(clerk);
        options.reporter = [this](const std::string& text) { clerkReports.push_back(text); };
        vellumox::SetOptions(clerk, options);
        ASSERT_TRUE(reports.empty());
    }

    void TearDown() override {
        clerk = MyADO(); // signed out before the login goes
        // On PostgreSQL a login belongs to the server and not to one database, so it has to be
        // dropped by name.
        if (GetParam() == fixture::Engine::Postgres)
            fixture::DropPostgresLogins({clerkLogin.user});
    }

    // Newest change first, which is why the tests look at the front for what was just saved. It is
    // read through the administrator's session on each call, so a result held from before a save
    // does not change.
    std::vector<store::ChangeRow> ProjectHistory() {
        auto rows = store::LoadProjectHistory(ado, project);
        EXPECT_TRUE(rows.Ok());
        return rows.Value();
    }

    // Counts the whole table, not just one project's rows, so that a leftover record of any other
    // row shows too. The name is pasted into the statement and must be a table name written in the
    // test.
    int AllRows(const char* table = "changehistory") {
        return fixture::Query(ado, std::string("SELECT count(*) AS v FROM ") + table).toInt();
    }

    QString Clerk() const { return QString::fromStdString(clerkLogin.user); }
    QString Admin() const { return QString::fromStdString(dove.user); }

    std::int32_t project = -1, persId = -1;
    fixture::Dove clerkLogin;
    MyADO clerk;
    std::vector<std::string> clerkReports;
};

// A whole row as the history keeps it, by lower-case column name; "<null>" for no value.
std::map<QString, QString> WholeRow(const QString& json) {
    std::map<QString, QString> row;
    // The row is kept as a JSON object whose values are strings. QJsonValue::toString gives an
    // empty text for a JSON number, so a number stored as such would read as empty here and not as
    // 812.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // Null is kept apart from empty text, because a deleted row must show which of the two a
    // column held.
    for (auto it = object.begin(); it != object.end(); ++it)
        row[it.key().toLower()] = it.value().isNull() ? QStringLiteral("<null>") : it.value().toString();
    return row;
}

TEST_P(History, ASaveOfOneFieldRecordsExactlyThatFieldsOldAndNewValueAndWhoSaved) {
    // The edit changes the loaded record in the form's terms; before and after are the texts the
    // history must hold, such as 2009-08-15 for an entered 8/15/2009.
    struct Case {
        const char* field;
        std::function<void(CProjectRec&)> edit;
        const char* before;
        const char* after;
    };
    // The cases run in this order on one project and build on each other: the last expects the
    // name the first one saved, and changes only its letter case. Moving a case can change the old
    // value another one expects.
    const Case cases[] = {
        {"PiName", [](CProjectRec& p) { p.PIName = "Jones, Bo"; }, "Smith, Anna", "Jones, Bo"},
        {"TDir", [](CProjectRec& p) { p.TDR = 312500.5f; }, "250000", "312500.5"},
        {"ProjectStart", [](CProjectRec& p) { p.ProjectStart = "8/15/2009"; }, "2009-07-01", "2009-08-15"},
        {"HS", [](CProjectRec& p) { p.HumanSubjects = 0; }, "1", "0"},
        {"CC", [](CProjectRec& p) { p.CostCenter = 812.5f; }, "812", "812.5"},
        {"DateSub", [](CProjectRec& p) { p.DateSub.clear(); }, "2009-02-05", ""},
        {"PiName", [](CProjectRec& p) { p.PIName = "JONES, BO"; }, "Jones, Bo", "JONES, BO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Loaded afresh for each case. A record kept from an earlier round would write old values
        // back, and more than one field would be recorded. The project is found by id, so the
        // changed cost center does not matter.
        const auto loaded = store::LoadProject(clerk, project);
        ASSERT_TRUE(loaded.Ok());
        CProjectRec record = loaded.Value();
        c.edit(record);
        // Taken just before the save, so that the rows of the setup and of earlier cases do not
        // count.
        const std::size_t before = ProjectHistory().size();
        ASSERT_TRUE(store::SaveProject(clerk, record, false).written);
        const auto rows = ProjectHistory();
        ASSERT_EQ(rows.size(), before + 1) << "the save wrote every field; only the one changed is recorded";
        const store::ChangeRow& row = rows.front();
        EXPECT_EQ(row.action, 'U');
        EXPECT_EQ(row.table.toLower(), "projects");
        EXPECT_EQ(row.rowKey, project);
        // Table and column names are compared in lower case, so that the engines may differ in how
        // they spell them.
        EXPECT_EQ(row.field.toLower(), QString::fromLatin1(c.field).toLower());
        EXPECT_EQ(row.oldValue, c.before);
        EXPECT_EQ(row.newValue, c.after);
        EXPECT_EQ(row.by, Clerk());
        // Both times are in UTC. Five minutes either way allow for a slow run and for a database
        // clock that differs from the test's.
        EXPECT_LE(std::abs(row.at.secsTo(QDateTime::currentDateTimeUtc())), 300);
    }
    // A person's last name in other letter case: the name compares without case, the history not.
    clerk.BindIntParam("@PersId", persId);
    // Of the values sent, only the last name differs from what is stored. That matters below,
    // where the row right after it must already be the effort's insert.
    clerk.BindStringParam("@Last", "KIM");
    clerk.BindStringParam("@First", "Ann");
    clerk.BindStringParam("@Full", "Kim, Ann");
    clerk.BindStringParam("@User", "akim");
    clerk.BindStringParam("@Citi", "3/1/2010");
    clerk.BindStringParam("@Nih", "01/01/1901");
    clerk.BindIntParam("@status", 0);
    clerk.BindStringParam("@Other", "");
    clerk.BindStringParam("@Review", "3/1/2011");
    ASSERT_EQ(clerk.RunStoredProcedure("uspUpdatePers"), 1);
    // The procedure is called here without a store, so the test itself has to clear the parameters
    // before the session is used again.
    clerk.RemoveParams();
    const auto person = store::LoadPersonHistory(ado, persId);
    ASSERT_TRUE(person.Ok());
    // Both of the two newest rows are looked at below, so there must be at least two.
    ASSERT_GE(person->size(), 2u);
    EXPECT_EQ(person->front().field.toLower(), "lastname");
    EXPECT_EQ(person->front().oldValue, "Kim");
    EXPECT_EQ(person->front().newValue, "KIM");
    EXPECT_EQ(person->at(1).action, 'I'); // the effort's insert: nothing else changed
    EXPECT_TRUE(clerkReports.empty()) << clerkReports.front();
}

TEST_P(History, AnEffortMovedToAnotherProjectIsInTheHistoryOfBothAndOnceInThePersons) {
    const std::int32_t other = fixture::AddProject(ado, {813.0f});
    // The id is taken before the move. The effort keeps it, and the history row is expected under
    // the same one.
    const std::int32_t peId = fixture::EffortId(ado, persId, project);
    const std::size_t personBefore = store::LoadPersonHistory(ado, persId)->size();
    // Apart from the project, the values are those the effort already has, so the project id is
    // the one field recorded.
    fixture::ChangeEffort(clerk, peId, other, persId, "Kim", "10", "PI", "7/1/2009");
    // One history row answers for both projects: its old value names the project the effort left,
    // and its new value the one it went to.
    for (const std::int32_t id : {project, other}) {
        SCOPED_TRACE(id);
        const auto rows = store::LoadProjectHistory(ado, id);
        ASSERT_TRUE(rows.Ok());
        ASSERT_FALSE(rows->empty());
        const store::ChangeRow& row = rows->front();
        EXPECT_EQ(row.table.toLower(), "pe");
        EXPECT_EQ(row.rowKey, peId);
        EXPECT_EQ(row.field.toLower(), "projectid");
        EXPECT_EQ(row.oldValue, QString::number(project));
        EXPECT_EQ(row.newValue, QString::number(other));
        EXPECT_EQ(row.by, Clerk());
    }
    // The person did not change: the move is in the person's history once.
    const auto person = store::LoadPersonHistory(ado, persId);
    ASSERT_TRUE(person.Ok());
    // One more row than before. Were the move found once for each project, the count would have
    // grown by two.
    EXPECT_EQ(person->size(), personBefore + 1);
    EXPECT_TRUE(clerkReports.empty()) << clerkReports.front();
}

TEST_P(History, ADeleteRecordsTheWholeRowOfTheProjectAndOfWhatGoesWithIt) {
    ASSERT_TRUE(store::DeleteProject(clerk, project));
    // Table name, then column name, then value. A second deleted row of the same table would
    // replace the first, which is enough here because the project has one approval and one effort.
    std::map<QString, std::map<QString, QString>> deleted;
    // The project is gone by now, yet its history is still found by its id.
    for (const store::ChangeRow& row : ProjectHistory()) {
        // The inserts made by the setup are in the same history and are passed over.
        if (row.action != 'D')
            continue;
        EXPECT_EQ(row.by, Clerk());
        // A delete names no field and has no new value; the whole row stands in the old value.
        EXPECT_TRUE(row.newValue.isEmpty());
        EXPECT_TRUE(row.field.isEmpty());
        deleted[row.table.toLower()] = WholeRow(row.oldValue);
    }
    ASSERT_EQ(deleted.count("projects"), 1u);
    // Every column but the key, the empty and the missing ones too.
    const std::map<QString, QString>& p = deleted["projects"];
    // A std::map is walked in the order of its keys, so the names come out alphabetically,
    // whatever the order of the table's columns.
    QStringList columns;
    for (const auto& [column, value] : p)
        columns << column;
    // The list is compared as a whole, so a column added to or taken from the projects table has
    // to be changed here too.
    EXPECT_EQ(columns, QStringList({"animalassurance",
                                    "animals",
                                    "cc",
                                    "cdir",
                                    "cyend",
                                    "cystart",
                                    "datesub",
                                    "description",
                                    "drfa",
                                    "grantid",
                                    "hs",
                                    "humanassurance",
                                    "overlap",
                                    "percentile",
                                    "piname",
                                    "priorityscore",
                                    "projectend",
                                    "projectstart",
                                    "projecttitle",
                                    "status",
                                    "tdir",
                                    "tfa"}));
    EXPECT_EQ(p.at("piname"), "Smith, Anna");
    EXPECT_EQ(p.at("cc"), "812");
    // The history keeps dates as year, month and day; the month-first form is made only when a row
    // is shown.
    EXPECT_EQ(p.at("projectstart"), "2009-07-01");
    EXPECT_EQ(p.at("tdir"), "250000");
    // The total has no value at all, while the overlap on the next line holds an empty text. The
    // record keeps the two apart.
    EXPECT_EQ(p.at("tfa"), "<null>");
    EXPECT_EQ(p.at("overlap"), "");
    EXPECT_EQ(p.at("description"), "Fixture project");
    ASSERT_EQ(deleted.count("approvals"), 1u);
    EXPECT_EQ(deleted["approvals"].at("idno"), "IRB-100");
    EXPECT_EQ(deleted["approvals"].at("approvaldate"), "2009-03-05");
    EXPECT_EQ(deleted["approvals"].at("type"), "0");
    ASSERT_EQ(deleted.count("pe"), 1u);
    EXPECT_EQ(deleted["pe"].at("ptime"), "10");
    EXPECT_EQ(deleted["pe"].at("persid"), QString::number(persId));
    EXPECT_TRUE(clerkReports.empty()) << clerkReports.front();
}

TEST_P(History, TheProgramsUsersCanNeitherChangeNorDeleteNorAddHistoryRows) {
    // Puts a row into the export log first, so that the statements on that table have something to
    // change or delete.
    ASSERT_TRUE(store::LogExport(clerk, project, "Cohort recall", "09/15/2009", 2, "/tmp/Cohort recall.csv"));
    const int changes = AllRows(), exports = AllRows("exportlog");
    ASSERT_GT(changes, 0);
    const auto before = ProjectHistory();
    const char* const refused[] = {
        "UPDATE changehistory SET ChangedBy = 'someone else'",
        "DELETE FROM changehistory",
        "INSERT INTO changehistory (ChangedAt, ChangedBy, TableName, Action) VALUES ('2009-01-01', 'x', "
        "'projects', 'U')",
        "UPDATE exportlog SET Subjects = 0",
        "DELETE FROM exportlog",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        // Emptied for each statement, so that every refusal has to bring its own report.
        clerkReports.clear();
        EXPECT_EQ(clerk.RunTextQuery(statement), 0);
        EXPECT_FALSE(clerkReports.empty());
    }
    // The counts catch a deleted or added row, but not one changed in place; the comparison of
    // names and values below is for that.
    EXPECT_EQ(AllRows(), changes);
    EXPECT_EQ(AllRows("exportlog"), exports);
    const auto after = ProjectHistory();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].by, before[i].by);
        EXPECT_EQ(after[i].newValue, before[i].newValue);
    }
    // The owner: on PostgreSQL an administrator may prune the history; the embedded engine keeps
    // every row whoever asks.
    const bool embedded = GetParam() == fixture::Engine::Embedded;
    // These two come last because on PostgreSQL they succeed: the names in the history are
    // overwritten and the export log is emptied, so nothing after them could rely on either.
    EXPECT_EQ(ado.RunTextQuery("UPDATE changehistory SET ChangedBy = 'someone else'"), embedded ? 0 : 1);
    EXPECT_EQ(ado.RunTextQuery("DELETE FROM exportlog"), embedded ? 0 : 1);
    EXPECT_EQ(AllRows("exportlog"), embedded ? exports : 0);
}

TEST_P(History, ACallOrASaveThatFailsPartWayLeavesNoHistoryRow) {
    const std::int32_t peId = fixture::EffortId(ado, persId, project);
    ASSERT_GT(peId, 0);
    // Only the finish date varies, so the call that fails and the one that succeeds are otherwise
    // the same. The percent, 20 against the stored 10, makes each of them a real change.
    const auto updateEffort = [&](const char* finish) {
        clerk.BindIntParam("@GrantId", -1);
        clerk.BindIntParam("@ProjectId", project);
        clerk.BindIntParam("@PersId", persId);
        clerk.BindStringParam("@LastName", "Kim");
        clerk.BindStringParam("@PTime", "20");
        clerk.BindStringParam("@PPosition", "PI");
        clerk.BindStringParam("@Start", "7/1/2009");
        clerk.BindStringParam("@Finish", finish);
        clerk.BindIntParam("@PeId", peId);
        // The result is held until the parameters are cleared, so a failed call leaves none bound
        // for the next one either.
        const int ok = clerk.RunStoredProcedure("uspUpdatePE");
        clerk.RemoveParams();
        return ok;
    };
    const int before = AllRows();
    // The old percent goes to the effort history first (its insert is recorded), then the finish
    // date fails the call: the recorded insert goes with it.
    EXPECT_EQ(updateEffort("2/31/2009"), 0);
    EXPECT_EQ(AllRows(), before);
    // The effort history itself must be empty too: the moved row was taken back, not just the
    // record of it.
    EXPECT_EQ(AllRows("PEHistory"), 0);
    // A new project's grant is written and then its project fails: the save's unit takes both back,
    // and their history with them.
    BreakProcedure("uspWriteNewProject");
    // A grant number not used before, so that saving the project has to write a grant first and
    // there is something to take back.
    CProjectRec fresh;
    fresh.CostCenter = 913.0f;
    fresh.PIName = "Lee, Kim";
    fresh.GrantNo = "R21 AG000913";
    EXPECT_FALSE(store::SaveProject(clerk, fresh, true).written);
    EXPECT_EQ(AllRows(), before);
    // The same call with a real date: the move to the effort history and the change are recorded.
    clerkReports.clear();
    // The start and the position are sent as they already are, so they add nothing to the count
    // below.
    ASSERT_EQ(updateEffort("6/30/2012"), 1);
    EXPECT_EQ(AllRows(), before + 3); // the history row's insert, the percent, the finish
}

TEST_P(History, ColleaguesSavingOneProjectEachHaveTheirOwnChangeRecorded) {
    // Records the messages the program would show, so that the end of the test can check that
    // neither save had anything to tell or ask the user.
    platform::ScopedMessageRecorder messages;
    // Each document has its own session and its own copy of the project, as two people at two
    // desks would.
    CDoc mine, theirs;
    fixture::SignIn(mine.m_ADO, dove);
    fixture::SignIn(theirs.m_ADO, clerkLogin);
    for (CDoc* doc : {&mine, &theirs}) {
        // The document is asked for a project by cost center, and the id for it is entered by hand
        // because no project tree is read here.
        doc->m_CostCenters[812.0f] = project;
        // Both copies are loaded before either is saved. Were the second loaded after the first
        // save, there would be nothing to merge.
        ASSERT_EQ(doc->LoadProject(812.0f), 1);
    }
    const std::size_t before = ProjectHistory().size();
    theirs.m_Project.TDR = 310000.0f;
    // The record is edited directly here, so the test also has to mark it as changed.
    theirs.m_bModified = 1;
    ASSERT_EQ(theirs.SaveProject(), 1);
    // Mine was loaded before their save: the merge keeps their amount and writes my title.
    mine.m_Project.ProjectTitle = "Airway inflammation in adults";
    mine.m_bModified = 1;
    ASSERT_EQ(mine.SaveProject(), 1);
    const auto rows = ProjectHistory();
    // One row for each of the two saves. The second document still held the old amount of 250000;
    // had it written that back, a third row would show the amount changing from 310000.
    ASSERT_EQ(rows.size(), before + 2);
    EXPECT_EQ(rows[0].field.toLower(), "projecttitle");
    EXPECT_EQ(rows[0].by, Admin());
    EXPECT_EQ(rows[1].field.toLower(), "tdir");
    EXPECT_EQ(rows[1].newValue, "310000");
    EXPECT_EQ(rows[1].by, Clerk());
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join('\n').toStdString();
}

TEST_P(History, TheHistoryReadsTheSameInWordsOnBothEngines) {
    const auto loaded = store::LoadProject(clerk, project);
    ASSERT_TRUE(loaded.Ok());
    CProjectRec record = loaded.Value();
    record.ProjectStart = "8/15/2009";
    record.Status = 3; // the project's and its grant's
    ASSERT_TRUE(store::SaveProject(clerk, record, false).written);
    const auto rows = ProjectHistory();
    std::vector<QStringList> lines;
    for (const store::ChangeRow& row : rows) {
        // Starts at the person's name and so leaves out the time, which differs from run to run
        // and is checked on its own at the end.
        QStringList line;
        for (int column = HistWho; column < HistColumnCount; ++column)
            line << HistoryCell(row, column);
        lines.push_back(line);
    }
    const QString clerkName = Clerk(), admin = Admin();
    // Newest first: the clerk's save, then the rows of the setup from last to first. The person's
    // own insert is not among them, as it is not part of the project's history. Codes are turned
    // into words, so a status going from 0 to 3 reads Active and Pending, and approval type 0
    // reads IRB.
    const std::vector<QStringList> expected = {
        // One update of each table; its fields in the order the engine made them.
        {clerkName, "Grant R01 HL000001", "Grant Status", "Active", "Pending"},
        {clerkName, "Project 812", "Project Start", "07/01/2009", "08/15/2009"},
        {clerkName, "Project 812", "Grant Status", "Active", "Pending"},
        {admin, "Effort Kim", "(added)", "",
         QStringLiteral("Person Id: %1; Project Id: %2; Grant Id: %3; Last Name: Kim; Percent Effort: 10; "
                        "Position: PI; Start: 07/01/2009")
             .arg(persId)
             .arg(project)
             .arg(record.GrantId)},
        {admin, "Approval IRB-100", "(added)", "",
         QStringLiteral("Project Id: %1; Type: IRB; Assurance: FWA 2958; Number: IRB-100; Approval Date: "
                        "03/05/2009; Review: Full")
             .arg(project)},
    };
    // The history goes on with the older inserts of the project and its grant, which are checked
    // separately below.
    ASSERT_GE(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i;
    // The project's own insert names every field that holds something, in the form's words.
    const auto inserted = std::find_if(rows.begin(), rows.end(), [](const store::ChangeRow& row) {
        return row.action == 'I' && row.table.toLower() == "projects";
    });
    // The iterator is followed right after this, so the test must stop if no such row was found.
    ASSERT_NE(inserted, rows.end());
    const QString added = HistoryCell(*inserted, HistNew);
    EXPECT_EQ(HistoryCell(*inserted, HistField), "(added)");
    // The grant is written before the project that refers to it, so its insert is the oldest row
    // of all.
    EXPECT_EQ(HistoryCell(rows.back(), HistWhat), "Grant R01 HL000001"); // the first of all
    for (const char* part : {"Cost Center: 812", "P.I. Name: Smith, Anna", "Project Start: 07/01/2009",
                             "TDR: 250000", "Human Subjects: Yes", "Date Submitted: 02/05/2009"})
        EXPECT_TRUE(added.contains(QLatin1String(part))) << part << " in " << added.toStdString();
    EXPECT_FALSE(added.contains(QLatin1String("TFA"))) << "no amount is no field";
    // Times are stored in UTC and shown in local time, so the cell is compared with the converted
    // text.
    EXPECT_EQ(HistoryCell(rows.front(), HistWhen), LocalTimeText(rows.front().at));
}

TEST_P(History, AnExportIsLoggedWithWhoWhenWhichReleaseAndTheFileForAdministratorsToRead) {
    ASSERT_TRUE(store::LogExport(clerk, project, "Cohort recall", "09/15/2009", 2, "/tmp/Cohort recall.csv"));
    EXPECT_EQ(BoundParameters(), 0u);
    // Only an administrator reads the log; everyone's exports are logged.
    EXPECT_EQ(vellumox::OffersProcedure(clerk, store::kExportLog), vellumox::Offered::No);
    // The clerk may call the procedure that writes the log but not the one that reads it, and can
    // learn this without making a call that fails.
    EXPECT_EQ(vellumox::OffersProcedure(clerk, store::kLogExport), vellumox::Offered::Yes);
    EXPECT_EQ(vellumox::OffersProcedure(ado, store::kExportLog), vellumox::Offered::Yes);
    clerkReports.clear();
    // Reading without the right is a failure and not an empty log, which would look as if nothing
    // had been exported.
    EXPECT_TRUE(store::LoadExportLog(clerk).IsFailed());
    EXPECT_FALSE(clerkReports.empty());
    const auto log = store::LoadExportLog(ado);
    ASSERT_TRUE(log.Ok());
    ASSERT_EQ(log->size(), 1u);
    const store::ExportLogRow& row = log->front();
    EXPECT_EQ(row.by, Clerk());
    EXPECT_LE(std::abs(row.at.secsTo(QDateTime::currentDateTimeUtc())), 300);
    EXPECT_EQ(row.projectId, project);
    // The export was logged with the project's id alone; the cost center in the row is that of the
    // project.
    EXPECT_EQ(row.costCenter, 812.0f);
    EXPECT_EQ(row.releaseTitle, "Cohort recall");
    EXPECT_EQ(row.releaseDate, "09/15/2009");
    EXPECT_EQ(row.subjects, 2);
    EXPECT_EQ(row.fileName, "/tmp/Cohort recall.csv");
    // A whole cost center is shown without decimals: 812.0 reads 812.
    EXPECT_EQ(ExportLogCell(row, LogCostCenter), "812");
    EXPECT_EQ(BoundParameters(), 0u);
    // The one failed call was made in the clerk's session, so the administrator's reports must
    // still be empty.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

NOVAREL_ON_BOTH_ENGINES(History);

} // namespace
