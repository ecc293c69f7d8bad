// What only the embedded engine does: its database file, logins and rights, the
// stored procedures kept in the file, and the date functions it registers.
#include "EngineContext.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vellumox/Embedded.h>
#include <vellumox/MyADO.h>

using namespace vxtest;
using novarel::test::TempDir;
using vellumox::ComError;

namespace {

// Each test gets its own database file in a fresh folder, with m_admin signed in as the
// administrator. m_clerk stays signed out until a test calls MakeClerk, and each session reports
// to its own recorder, so refusals to the clerk never mix with the administrator's reports.
class Embedded : public ::testing::Test {
protected:
    // The recorder goes in before the sign-in, so a report made while signing in is collected too.
    // A failed assertion here makes GoogleTest skip the test body.
    void SetUp() override {
        m_context = MakeContext(EngineKind::Embedded);
        m_recorder.Install(m_admin, {});
        ASSERT_EQ(m_admin.SetDataSource(m_context->Server(), m_context->AdminUser(),
                                        m_context->AdminPassword(), "Dove"),
                  1);
    }

    // ASSERT_EQ leaves only this helper, not the test that called it: a failed statement marks the
    // test failed, but its later steps still run. Parameters bound on m_admin beforehand go with
    // the statement and stay bound until the caller removes them.
    void Run(const std::string& sql) { ASSERT_EQ(m_admin.RunTextQuery(sql), 1) << sql; }

    // A login outside db_owner, in role "clerks".
    void MakeClerk() {
        // The password travels as a bound value and is hashed inside the INSERT, so the row
        // receives the hash alone.
        m_admin.BindStringParam("@password", "clerk pw");
        Run("INSERT INTO vx_login(name, hash) VALUES ('clerk', vx_password_hash(?))");
        m_admin.RemoveParams();
        Run("INSERT INTO vx_role_member(role, login) VALUES ('clerks', 'clerk')");
        // The right belongs to the role, and the clerk has it only through the membership row
        // above. It names one procedure and no table, which is what the refusals in the rights
        // test rest on.
        Run("INSERT INTO vx_right(role, privilege, object) VALUES ('clerks', 'EXECUTE', 'uspGetPerson')");
        m_clerkRecorder.Install(m_clerk, {});
        ASSERT_EQ(m_clerk.SetDataSource(m_context->Server(), "clerk", "clerk pw", "Dove"), 1);
    }

    // Declared first and so destroyed last: both sessions are gone before the context removes the
    // folder holding their database file.
    std::unique_ptr<EngineContext> m_context;
    Recorder m_recorder;
    MyADO m_admin;
    Recorder m_clerkRecorder;
    MyADO m_clerk;
};

// The order of the steps carries the proof. Signing in to a missing folder must fail and leave no
// file; creating twice must throw, and since "other" is then refused while "pw" still works, the
// failed second creation did not change the administrator's password.
TEST(EmbeddedFile, CreatedOnceAndNeverBySigningIn) {
    TempDir dir;
    const std::string folder = (dir.Path() / "sub" / "folder").string();
    MyADO session;
    Recorder recorder;
    recorder.Install(session, {});
    EXPECT_EQ(session.SetDataSource(folder, "admin", "pw", "Dove"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/Dove.sqlite"));

    vellumox::CreateEmbeddedDatabase(folder, "admin", "pw");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Dove.sqlite"));
    EXPECT_THROW(vellumox::CreateEmbeddedDatabase(folder, "admin", "other"), ComError);
    EXPECT_EQ(session.SetDataSource(folder, "admin", "other", "Dove"), 0);
    EXPECT_EQ(session.SetDataSource(folder, "nobody", "pw", "Dove"), 0);
    EXPECT_EQ(session.SetDataSource(folder, "admin", "pw", "Dove"), 1);
    // Three sign-ins have failed by now, and none was reported: the caller learns of them from the
    // return value 0 alone.
    EXPECT_TRUE(recorder.Texts().empty());

    // The hash is stored, never the password.
    ASSERT_EQ(session.RunTextQuery("SELECT hash FROM vx_login WHERE name = 'admin'"), 1);
    const std::string hash = session.GetStringField("hash");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
}

TEST(EmbeddedFile, EmptyServerMeansTheConfiguredFolder) {
    TempDir dir;
    vellumox::CreateEmbeddedDatabase(dir.String(), "admin", "pw");
    MyADO session;
    vellumox::Options options;
    options.embeddedFolder = dir.String();
    vellumox::SetOptions(session, options);
    // The empty server text takes the folder from the options, so they must be set before signing
    // in. The next call names the same folder with the prefix "file:" and signs the same session
    // in again.
    EXPECT_EQ(session.SetDataSource("", "admin", "pw", "Dove"), 1);
    EXPECT_EQ(session.SetDataSource("file:" + dir.String(), "admin", "pw", "Dove"), 1);
    EXPECT_EQ(vellumox::EngineOf(session), vellumox::Engine::Embedded);
}

TEST_F(Embedded, ParameterCountIsCheckedAgainstTheDeclaration) {
    EXPECT_EQ(m_admin.RunStoredProcedure("uspGetPerson"), 0);
    // One failed call adds two texts, the first being the message checked here. The next failure
    // therefore starts at index 2.
    ASSERT_EQ(m_recorder.Texts().size(), 2u);
    EXPECT_EQ(
        m_recorder.Texts()[0],
        "Error number: 80040e14\tProcedure or function 'uspGetPerson' expects parameter '@Id', which was "
        "not supplied.\n");
    m_admin.BindIntParam("@Id", 1);
    m_admin.BindIntParam("@Extra", 2);
    // The procedure declares one parameter and two are bound. The name is found whatever its case,
    // and the message repeats the caller's spelling, not the stored one.
    EXPECT_EQ(m_admin.RunStoredProcedure("USPGETPERSON"), 0);
    EXPECT_EQ(
        m_recorder.Texts()[2],
        "Error number: 80040e14\tProcedure or function USPGETPERSON has too many arguments specified.\n");
    m_admin.RemoveParams();
    m_admin.BindIntParam("@whatever", 4); // names are not matched, positions are
    ASSERT_EQ(m_admin.RunStoredProcedure("uspgetperson"), 1);
    EXPECT_EQ(m_admin.GetStringField("Name"), "Dee");
}

// Both calls run on one session, so a statement kept from the first body would still answer 7. The
// changed body must give 7 * 2 = 14.
TEST_F(Embedded, ChangedProcedureBodyIsUsedOnTheNextCall) {
    m_admin.BindIntParam("@A", 7);
    ASSERT_EQ(m_admin.RunStoredProcedure("uspEchoOne"), 1);
    EXPECT_EQ(m_admin.GetIntField("A"), 7);
    m_admin.RemoveParams();
    Run("UPDATE vx_procedure SET body = 'SELECT @A * 2 AS A' WHERE name = 'uspEchoOne'");
    m_admin.BindIntParam("@A", 7);
    ASSERT_EQ(m_admin.RunStoredProcedure("uspEchoOne"), 1);
    EXPECT_EQ(m_admin.GetIntField("A"), 14);
}

TEST_F(Embedded, LastRowReturningStatementGivesTheResult) {
    m_admin.BindStringParam("@name", "uspTwoResults");
    m_admin.BindStringParam("@params", "Id");
    // The body returns rows twice and ends with a statement that returns none, so the result must
    // come from the last SELECT, not from the last statement. For id 3 that is 30, for id 4 it is
    // 40. Without the DROP the second call would fail on creating the table again.
    m_admin.BindStringParam(
        "@body", "SELECT 1 AS First; CREATE TEMP TABLE scratch(x); INSERT INTO scratch VALUES (@Id); "
                 "SELECT x * 10 AS Second FROM scratch; DROP TABLE scratch");
    Run("INSERT INTO vx_procedure(name, params, body) VALUES (?, ?, ?)");
    m_admin.RemoveParams();
    for (int id : {3, 4}) { // the second call reuses the prepared statements
        m_admin.BindIntParam("@Id", id);
        ASSERT_EQ(m_admin.RunStoredProcedure("uspTwoResults"), 1);
        m_admin.RemoveParams();
        EXPECT_EQ(m_admin.GetIntField("Second"), id * 10);
    }
}

TEST_F(Embedded, LoginOutsideDbOwnerHasOnlyItsRights) {
    MakeClerk();
    m_clerk.BindIntParam("@Id", 1);
    ASSERT_EQ(m_clerk.RunStoredProcedure("uspGetPerson"), 1); // the body reads people on the owner's rights
    EXPECT_EQ(m_clerk.GetStringField("Name"), "Ann");
    m_clerk.RemoveParams();

    EXPECT_EQ(m_clerk.RunStoredProcedure("uspListPeople"), 0);
    EXPECT_EQ(m_clerk.RunTextQuery("SELECT name FROM people"), 0);
    EXPECT_EQ(m_clerk.RunTextQuery("SELECT hash FROM vx_login"), 0);
    EXPECT_EQ(m_clerk.RunTextQuery("INSERT INTO vx_right VALUES ('clerks', 'SELECT', 'people')"), 0);
    EXPECT_EQ(m_clerk.RunTextQuery("CREATE TABLE mine(x)"), 0);
    const auto& texts = m_clerkRecorder.Texts();
    // Five refused calls with two texts each make ten, so texts[2] opens the second refusal, the
    // SELECT on people.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(
        texts[0],
        "Error number: 80040e14\tThe EXECUTE permission was denied on the object 'uspListPeople', database "
        "'Dove', schema 'dbo'.\n");
    EXPECT_EQ(
        texts[2],
        "Error number: 80040e14\tThe SELECT permission was denied on the object 'people', database 'Dove', "
        "schema 'dbo'.\n");

    // Rights granted meanwhile by another session hold from the next call on.
    Run("INSERT INTO vx_right(role, privilege, object) VALUES ('clerks', 'SELECT', 'people')");
    // The object "*" stands for every procedure, so uspListPeople, refused above, now runs without
    // being named.
    Run("INSERT INTO vx_right(role, privilege, object) VALUES ('clerks', 'EXECUTE', '*')");
    ASSERT_EQ(m_clerk.RunTextQuery("SELECT count(*) AS n FROM people"), 1);
    EXPECT_EQ(m_clerk.GetIntField("n"), 4);
    EXPECT_EQ(m_clerk.RunStoredProcedure("uspListPeople"), 1);
    // A SELECT right does not bring DELETE with it. The count is then taken by the administrator,
    // to show that all four rows are still there.
    EXPECT_EQ(m_clerk.RunTextQuery("DELETE FROM people"), 0);
    ASSERT_EQ(m_admin.RunStoredProcedure("uspCountPeople"), 1);
    EXPECT_EQ(m_admin.GetIntField("N"), 4);
}

TEST_F(Embedded, DateFunctionsReadTheProgramsTexts) {
    struct Case {
        const char* text;
        const char* iso; // nullptr: NULL (no date)
    };
    // January 1, 1900 in either slash spelling means "no date" and becomes NULL, as the empty text
    // does. Surrounding spaces, missing leading zeros and the separators "/", "-" and "\" are
    // accepted.
    const Case good[] = {
        {"2/3/2009", "2009-02-03"},   {"02/03/2009", "2009-02-03"},   {"2-3-2009", "2009-02-03"},
        {"2\\3\\2009", "2009-02-03"}, {" 12/31/1999 ", "1999-12-31"}, {"2/29/2000", "2000-02-29"},
        {"1/1/1900", nullptr},        {"01/01/1900", nullptr},        {"", nullptr},
        {"2009-02-03", "2009-02-03"}, {"12/31/2099", "2099-12-31"},   {"2099-12-31", "2099-12-31"},
    };
    for (const Case& c : good) {
        m_admin.BindStringParam("@d", c.text);
        // Each plain "?" is a parameter of its own, so two of them need two values and one bound
        // value fails the call. "?1" written twice reads the same value both times, which is why
        // the next query uses it.
        ASSERT_EQ(m_admin.RunTextQuery("SELECT vx_date(?) AS d, vx_date(?) IS NULL AS none"), 0)
            << "one marker too many must fail";
        m_admin.RemoveParams();
        m_admin.BindStringParam("@d", c.text);
        ASSERT_EQ(m_admin.RunTextQuery("SELECT vx_date(?1) AS d, vx_date(?1) IS NULL AS none"), 1) << c.text;
        m_admin.RemoveParams();
        EXPECT_EQ(m_admin.GetIntField("none"), c.iso == nullptr ? 1 : 0) << c.text;
        if (c.iso != nullptr) {
            EXPECT_EQ(m_admin.GetStringField("d"), c.iso) << c.text;
        }
    }
    // Drops the reports made by the marker mismatch above, so that the check after the loop can be
    // met only by the refused dates.
    m_recorder.Texts().clear();
    // Besides days and months that do not exist, the list holds the nearest years outside the
    // accepted range: 12/31/2099 passes above, 1/1/2100 fails here. A refused date fails the whole
    // query instead of giving NULL.
    for (const char* bad : {"2/31/2009", "13/1/2000", "2/29/2001", "abc", "1/2/09", "1//2009", "0/1/2000",
                            "1/1/2100", "1/1/1899", "2444/1/3", "2100-01-01", "1899-12-31"}) {
        m_admin.BindStringParam("@d", bad);
        EXPECT_EQ(m_admin.RunTextQuery("SELECT vx_date(?) AS d"), 0) << bad;
        m_admin.RemoveParams();
    }
    EXPECT_FALSE(m_recorder.Texts().empty());

    // vx_mdy turns a stored date into month/day/year with leading zeros, so '7/4/1976' comes back
    // through vx_date as 07/04/1976. NULL and 1900-01-01 both give an empty text. It does not
    // apply vx_date's year limit: 2444 is refused on the way in but written on the way out.
    ASSERT_EQ(m_admin.RunTextQuery(
                  "SELECT vx_mdy('2009-02-03') AS a, vx_mdy(NULL) AS b, vx_mdy('1900-01-01') AS c, "
                  "vx_mdy(vx_date('7/4/1976')) AS d, vx_mdy('2444-01-03') AS e"),
              1);
    EXPECT_EQ(m_admin.GetStringField("a"), "02/03/2009");
    EXPECT_EQ(m_admin.GetStringField("b"), "");
    EXPECT_EQ(m_admin.GetStringField("c"), "");
    EXPECT_EQ(m_admin.GetStringField("d"), "07/04/1976");
    // A date an earlier version stored outside today's years still reads back.
    EXPECT_EQ(m_admin.GetStringField("e"), "01/03/2444");
}

// The INSERT succeeds before the UPDATE meets February 31, so a count of 4 instead of 5 shows that
// the failed call also undid its earlier statement.
TEST_F(Embedded, ImpossibleDateFailsTheProcedureAndWritesNothing) {
    m_admin.BindStringParam("@name", "uspAddDated");
    m_admin.BindStringParam("@params", "Id,Since");
    m_admin.BindStringParam("@body", "INSERT INTO people(id, name) VALUES (@Id, 'dated'); "
                                     "UPDATE people SET since = vx_date(@Since) WHERE id = @Id");
    Run("INSERT INTO vx_procedure(name, params, body) VALUES (?, ?, ?)");
    m_admin.RemoveParams();
    m_admin.BindIntParam("@Id", 20);
    m_admin.BindStringParam("@Since", "2/31/2009");
    EXPECT_EQ(m_admin.RunStoredProcedure("uspAddDated"), 0);
    m_admin.RemoveParams();
    ASSERT_EQ(m_admin.RunStoredProcedure("uspCountPeople"), 1);
    EXPECT_EQ(m_admin.GetIntField("N"), 4);
}

} // namespace
