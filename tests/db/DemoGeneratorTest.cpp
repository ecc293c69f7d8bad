// The demo data: deterministic, every status and currency state, ids continuing after the
// rows already there, and nothing left behind when a statement fails.
#include "DoveFixture.h"

#include <gtest/gtest.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>

using novarel::db::Dbms;
using novarel::db::DemoGenerator;
using novarel::db::DemoOptions;
using novarel::db::DoveSession;

namespace {

class Demo : public ::testing::TestWithParam<Dbms> {
protected:
    // A skip in SetUp keeps the test body from running, so without a cluster the PostgreSQL half
    // is skipped and the embedded half still runs.
    void SetUp() override {
        if (GetParam() == Dbms::PostgreSql && !novarel::test::HavePgCluster())
            GTEST_SKIP() << "no PostgreSQL cluster for this run";
        m_options.projects = 45;
        // A fixed day instead of the clock: the cut-off dates written into the queries below are
        // counted back from it, so changing it means changing them as well.
        m_options.today = {2010, 3, 15};
    }

    // Gives a new signed-in session that the caller owns. The tests declare the database first, so
    // the session is destroyed before it.
    std::unique_ptr<DoveSession> Open(const novarel::test::DoveDatabase& db) {
        auto session = std::make_unique<DoveSession>();
        session->SignIn(db.Server(), db.Admin(), db.AdminPassword(), db.Database(), "sign in");
        return session;
    }

    // What the program sees of the data: the tree's projects, approvals, persons.
    static std::string Snapshot(DoveSession& db) {
        // Each project line starts with its status and a space, which lets a test search for a
        // line break followed by the status. The very first line has no line break before it, so
        // status 0 is found by that search only from a later line.
        std::string all;
        MyADO& s = db.Session();
        for (int status = 0; status <= 5; ++status) {
            s.BindIntParam("@status", status);
            EXPECT_EQ(s.RunStoredProcedure("uspGetCCbyStatus"), 1);
            for (; !s.IsEOF(); s.MoveNext())
                all += std::to_string(status) + " " + std::to_string(s.GetIntField("ProjectId")) + " " +
                       s.GetStringField("ProjectTitle") + " " + s.GetStringField("PIName") + "\n";
            s.RemoveParams();
        }
        // The date 1/1/1900 with the pattern "%" sets no limit, so approvals of any date and any
        // assurance come back.
        s.BindStringParam("@ApprovalDate", "1/1/1900");
        s.BindStringParam("@Assurance", "%");
        EXPECT_EQ(s.RunStoredProcedure("uspGetIrbCC"), 1);
        for (; !s.IsEOF(); s.MoveNext())
            all += s.GetStringField("IdNo") + " " + s.GetStringField("ApprovalDate") + " " +
                   s.GetStringField("Name") + "\n";
        s.RemoveParams();
        // Status 4 asks for persons of every status.
        s.BindIntParam("@status", 4);
        EXPECT_EQ(s.RunStoredProcedure("uspLoadPers"), 1);
        for (; !s.IsEOF(); s.MoveNext())
            all += s.GetStringField("UserName") + " " + s.GetStringField("CITI") + "\n";
        s.RemoveParams();
        return all;
    }

    // The table name is joined into the SQL text, so callers pass fixed names. The result is one
    // row, read without moving the cursor.
    static int Count(DoveSession& db, const std::string& table) {
        db.Run("SELECT count(*) AS n FROM " + table);
        return db.Session().GetIntField("n");
    }

    DemoOptions m_options;
};

TEST_P(Demo, SameSeedGivesTheSameDataAndEveryStateOccurs) {
    // Two separate databases are filled with equal options, so the ids must agree as well as the
    // texts.
    novarel::test::DoveDatabase first(GetParam()), second(GetParam());
    auto a = Open(first);
    auto b = Open(second);
    const auto counts = DemoGenerator::Fill(*a, GetParam(), m_options);
    DemoGenerator::Fill(*b, GetParam(), m_options);
    const std::string snapshot = Snapshot(*a);
    EXPECT_EQ(snapshot, Snapshot(*b));

    EXPECT_EQ(counts.projects, 45);
    EXPECT_EQ(Count(*a, "projects"), 45);
    EXPECT_GE(counts.approvals, 45 / 2); // one row per protocol; some projects have none
    // The numbers Fill returns must equal the rows actually stored, table by table.
    EXPECT_EQ(Count(*a, "approvals"), counts.approvals);
    EXPECT_EQ(Count(*a, "pers"), counts.persons);
    EXPECT_EQ(Count(*a, "pe"), counts.efforts);
    EXPECT_EQ(Count(*a, "PEHistory"), counts.history);
    EXPECT_GT(counts.history, 0);
    EXPECT_GT(Count(*a, "releasesubjects"), 0);
    for (int status = 0; status <= 5; ++status)
        EXPECT_NE(snapshot.find("\n" + std::to_string(status) + " "), std::string::npos) << status;
    // 01/01/1901 is the training date that stands for "not applicable", so the generated data must
    // hold it at least once.
    EXPECT_NE(snapshot.find("01/01/1901"), std::string::npos);
    EXPECT_NE(snapshot.find("Exempt"), std::string::npos);
    // Approval currency relative to --today (3/15/2010): IRB current a year, IACUC three.
    a->Run("SELECT count(*) AS n FROM approvals WHERE Type = 0 AND ApprovalDate >= '2009-03-15'");
    EXPECT_GT(a->Session().GetIntField("n"), 0);
    // Expiry is judged by the newest IRB approval of a project: the subquery picks its latest
    // date, and an old approval followed by a renewal is not counted. Exempt approvals are left
    // out.
    a->Run("SELECT count(*) AS n FROM approvals a WHERE Type = 0 AND Name <> 'Exempt' AND ApprovalDate = "
           "(SELECT max(ApprovalDate) FROM approvals b WHERE b.ProjectId = a.ProjectId AND b.Type = 0) "
           "AND ApprovalDate < '2009-03-15'");
    EXPECT_GT(a->Session().GetIntField("n"), 0);
    a->Run("SELECT count(*) AS n FROM approvals WHERE Type = 1 AND ApprovalDate >= '2007-03-15'");
    EXPECT_GT(a->Session().GetIntField("n"), 0);
    // The same test for IACUC approvals, with the cut-off three years before 3/15/2010.
    a->Run("SELECT count(*) AS n FROM approvals a WHERE Type = 1 AND ApprovalDate = "
           "(SELECT max(ApprovalDate) FROM approvals b WHERE b.ProjectId = a.ProjectId AND b.Type = 1) "
           "AND ApprovalDate < '2007-03-15'");
    EXPECT_GT(a->Session().GetIntField("n"), 0);
    a->Run("SELECT count(*) AS n FROM projects p WHERE NOT EXISTS (SELECT 1 FROM approvals a WHERE "
           "a.ProjectId = p.ProjectId)");
    EXPECT_GT(a->Session().GetIntField("n"), 0);

    // A second fill continues the ids; the procedures that write keep working after it.
    DemoGenerator::Fill(*a, GetParam(), m_options);
    // 45 projects from each of the two fills. Ids that started again from the beginning would
    // collide with the first 45.
    EXPECT_EQ(Count(*a, "projects"), 90);
    MyADO& s = a->Session();
    s.BindIntParam("@GrantId", -1);
    for (const char* text : {"@GrantNo", "@YrFunded", "@GrantTitle", "@Source"})
        s.BindStringParam(text, "x");
    s.BindIntParam("@Status", 0);
    s.BindIntParam("@ProjectId", -1);
    // The procedure takes its id from the database and not from the generator. If the fill had
    // left the next id behind its own rows, this insert would hit an existing grant.
    ASSERT_EQ(s.RunStoredProcedure("uspWriteNewGrant"), 1);
    EXPECT_GT(s.GetIntField("GrantId"), 0);
    s.RemoveParams();
}

TEST_P(Demo, FailureLeavesNothingBehind) {
    novarel::test::DoveDatabase db(GetParam());
    auto session = Open(db);
    // The first fill makes the counts nonzero, so the test can tell undoing the second fill from
    // emptying the tables.
    DemoGenerator::Fill(*session, GetParam(), m_options);
    const int projects = Count(*session, "projects");
    const int persons = Count(*session, "pers");
    const int grants = Count(*session, "grants2");
    const int efforts = Count(*session, "pe");
    ASSERT_GT(persons, 0);
    // The last table written refuses its rows, after every other table has had its own.
    if (GetParam() == Dbms::PostgreSql) {
        // PostgreSQL needs a function for the trigger to call, while the embedded engine takes the
        // statements inside the trigger itself. Both make an insert into releasesubjects fail.
        session->Run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
                     "'no'; END $$");
        session->Run(
            "CREATE TRIGGER refuse BEFORE INSERT ON releasesubjects FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
        session->Run(
            "CREATE TRIGGER refuse BEFORE INSERT ON releasesubjects BEGIN SELECT RAISE(ABORT, 'no'); END");
    }
    EXPECT_THROW(DemoGenerator::Fill(*session, GetParam(), m_options), novarel::db::DoveError);
    // Every table as the first fill left it, the ones written before the refused rows too.
    EXPECT_EQ(Count(*session, "projects"), projects);
    EXPECT_EQ(Count(*session, "pers"), persons);
    EXPECT_EQ(Count(*session, "grants2"), grants);
    EXPECT_EQ(Count(*session, "pe"), efforts);
}

// Runs the tests once for each engine and puts the engine's name into the test name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Engines, Demo, ::testing::Values(Dbms::Embedded, Dbms::PostgreSql),
                         [](const auto& info) { return novarel::test::EngineName(info.param); });

TEST(DemoOnPostgreSql, FailureUndoesOnlyItsOwnRowsAndOthersWriteMeanwhile) {
    novarel::test::DoveDatabase db(Dbms::PostgreSql);
    DoveSession session;
    session.SignIn(db.Server(), db.Admin(), db.AdminPassword(), db.Database(), "sign in");
    DemoOptions options;
    options.projects = 30;
    options.today = {2010, 3, 15};
    // While the demo writes, another user saves a grant through the program's procedure, on a
    // connection of its own; then the demo's last table refuses its rows.
    const novarel::test::PgCluster cluster = novarel::test::ReadPgCluster();
    // Connection string for dblink, which opens a second connection from inside the server. What
    // runs there is committed apart from the demo's transaction.
    const std::string other = "host=127.0.0.1 port=" + std::to_string(cluster.port) +
                              " user=" + cluster.superuser + " password=" + cluster.password +
                              " dbname=" + db.Database();
    // The trigger fires while the demo's transaction is still open. The other user's grant is
    // written over dblink at that moment, so a lock held by the demo on what that write needs
    // would leave the two waiting for each other. PgLiteral quotes the connection string for use
    // inside the function body.
    novarel::test::RunPgSql(
        "CREATE EXTENSION IF NOT EXISTS dblink; "
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM dblink_exec(" +
            novarel::test::PgLiteral(other) +
            ", 'SELECT uspwritenewgrant(-1, ''OTHER-1'', ''01'', ''t'', ''NIH'', 0, -1)'); "
            "RAISE EXCEPTION 'no'; END $$; "
            "CREATE TRIGGER refuse BEFORE INSERT ON releasesubjects FOR EACH ROW EXECUTE FUNCTION refuse();",
        db.Database());
    EXPECT_THROW(DemoGenerator::Fill(session, Dbms::PostgreSql, options), novarel::db::DoveError);
    // Runs a query and reads its first row, so the SQL has to name its number "n".
    auto count = [&](const std::string& sql) {
        session.Run(sql);
        return session.Session().GetIntField("n");
    };
    // The demo's own rows are gone after the failure, but the grant committed on the other
    // connection has to remain. It is there once, because the first refused row already ends the
    // insert.
    EXPECT_EQ(count("SELECT count(*) AS n FROM projects"), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM pers"), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM grants2 WHERE GrantNo = 'OTHER-1'"), 1);

    // Without the refusal the demo succeeds, and the other user's next grant still gets an id.
    novarel::test::RunPgSql("DROP TRIGGER refuse ON releasesubjects", db.Database());
    // This fill runs after a rolled-back one and with a foreign grant in the table, so its ids
    // have to fit around OTHER-1.
    EXPECT_EQ(DemoGenerator::Fill(session, Dbms::PostgreSql, options).projects, 30);
    EXPECT_EQ(count("SELECT count(*) AS n FROM projects"), 30);
    session.Run("SELECT uspwritenewgrant(-1, 'OTHER-2', '01', 't', 'NIH', 0, -1) AS g");
    session.Run("SELECT count(*) AS n FROM grants2");
    // Equal counts mean that no grant id occurs twice among the demo's grants and the two of the
    // other user.
    EXPECT_EQ(count("SELECT count(DISTINCT Grantid) AS n FROM grants2"),
              count("SELECT count(*) AS n FROM grants2"));
}

TEST(DemoDate, ParsesMonthDayYearAndRejectsImpossibleDates) {
    novarel::db::DemoDate date;
    ASSERT_TRUE(DemoGenerator::ParseDate("03/15/2010", date));
    EXPECT_EQ(date.year, 2010);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 15);
    // 2008 is a leap year, so February 29 is accepted here and refused for 2009 below. Dashes are
    // accepted as well as slashes, but not a mixture of the two.
    EXPECT_TRUE(DemoGenerator::ParseDate("2-29-2008", date));
    for (const char* bad :
         {"2/29/2009", "2/31/2010", "13/1/2010", "3/15", "3/15/2010x", "3-15/2010", "abc", ""})
        EXPECT_FALSE(DemoGenerator::ParseDate(bad, date)) << bad;
}

} // namespace
