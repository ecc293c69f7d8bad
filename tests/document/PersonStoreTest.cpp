// The staff records' stores on both engines: a person by user name, the duplicate tests with their
// values bound, writing a person, and giving a user name access without the password showing in
// any statement text or report.
#include "document/PersonStore.h"

#include "app/DoveFixture.h"
#include "document/DbCall.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

enum class Engine { Embedded, Postgres };

class PersonStore : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        dove = GetParam() == Engine::Embedded ? fixture::MakeEmbedded() : fixture::MakePostgres();
        fixture::SignIn(ado, dove);
        auto options = vellumox::GetOptions(ado);
        options.reporter = [this](const std::string& text) { reports.push_back(text); };
        options.trace = [this](const std::string& command, std::size_t) { trace.push_back(command); };
        vellumox::SetOptions(ado, options);
        smith = fixture::AddPerson(ado, "Smith", "Anna", "asmith");
        fixture::AddPerson(ado, "O'Brien", "Chris", "cobrien");
    }

    void TearDown() override {
        if (GetParam() == Engine::Postgres)
            for (const std::string& name : made)
                try {
                    test::RunPgSql("DROP OWNED BY " + test::PgIdentifier(name) + " CASCADE", "Dove");
                    test::RunPgSql("DROP ROLE IF EXISTS " + test::PgIdentifier(name));
                } catch (const std::exception&) {
                }
    }

    // A user name no other test uses; its login goes away after the test.
    std::string NewUser() {
        made.push_back(test::UniqueName("staff"));
        return made.back();
    }

    // Every login of the database, with the roles it is a member of.
    std::string Logins() {
        if (GetParam() == Engine::Postgres)
            return test::RunPgSql(
                "SELECT r.rolname || ':' || coalesce(string_agg(m.roleid::regrole::text, ',' "
                "ORDER BY m.roleid::regrole::text), '') FROM pg_roles r LEFT JOIN "
                "pg_auth_members m ON m.member = r.oid GROUP BY r.rolname ORDER BY r.rolname");
        return fixture::Query(ado,
                              "SELECT group_concat(x, '|') AS v FROM (SELECT l.name || ':' || "
                              "coalesce((SELECT group_concat(role) FROM vx_role_member m WHERE m.login = "
                              "l.name), '') AS x FROM vx_login l ORDER BY l.name)")
            .toStdString();
    }

    std::size_t BoundParameters() const { return ado.m_pCommand->ParameterCount(); }

    fixture::Dove dove;
    MyADO ado;
    std::vector<std::string> reports;
    std::vector<std::string> trace;
    std::vector<std::string> made;
    std::int32_t smith = -1;
};

TEST_P(PersonStore, LoadsAPersonByUserNameInAnyLetterCase) {
    const auto person = store::LoadPersonByUserName(ado, "ASmith");
    ASSERT_TRUE(person.Ok());
    EXPECT_EQ(person->PersId, smith);
    EXPECT_EQ(person->LastName, "Smith");
    EXPECT_EQ(person->FirstName, "Anna");
    EXPECT_EQ(person->FullName, "Smith, Anna");
    EXPECT_EQ(person->UserName, "asmith");
    EXPECT_EQ(person->CITI, "03/01/2010");
    EXPECT_EQ(person->NIH, "01/01/1901");
    EXPECT_EQ(person->Review, "03/01/2011");
    EXPECT_EQ(person->Status, 0);
    EXPECT_EQ(BoundParameters(), 0u);

    EXPECT_TRUE(store::LoadPersonByUserName(ado, "nobody").IsNoRow());
    EXPECT_TRUE(reports.empty());
}

TEST_P(PersonStore, DuplicateTestsFindTheUserNameOrTheNamesWithValuesBound) {
    const struct {
        const char* user;
        const char* first;
        const char* last;
        bool exists;
    } cases[] = {
        {"asmith", "Zed", "Zulu", true},     // the person's own row counts
        {"ASMITH", "Zed", "Zulu", true},     // user names are compared as logins are
        {"other", "Anna", "Smith", true},    // same first and last name
        {"other", "Chris", "O'Brien", true}, // a quote is a value, not SQL
        {"other", "Anna", "Jones", false},   // one name alone is no duplicate
        {"x' OR '1'='1", "a' OR '1'='1", "b' OR '1'='1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const auto exists = store::PersonExists(ado, c.user, c.first, c.last);
        ASSERT_TRUE(exists.Ok());
        EXPECT_EQ(exists.Value(), c.exists);
        EXPECT_EQ(BoundParameters(), 0u);
    }
    EXPECT_TRUE(reports.empty());
    for (const std::string& statement : trace)
        EXPECT_EQ(statement.find("'"), std::string::npos) << statement; // values never in the text
}

TEST_P(PersonStore, WritesANewPersonAndUpdatesIt) {
    store::PersonWrite person{0,          "Okafor",     "Ngozi", "Okafor, Ngozi", "nokafor",
                              "2/3/2009", "01/01/1901", 2,       "GCP 2008",      ""};
    ASSERT_TRUE(store::SavePerson(ado, person));
    EXPECT_EQ(trace.back(), "uspWriteNewPers");
    auto saved = store::LoadPersonByUserName(ado, "nokafor");
    ASSERT_TRUE(saved.Ok());
    EXPECT_GT(saved->PersId, smith);
    EXPECT_EQ(saved->CITI, "02/03/2009");
    EXPECT_EQ(saved->NIH, "01/01/1901");
    EXPECT_EQ(saved->Others, "GCP 2008");
    EXPECT_EQ(saved->Status, 2);
    EXPECT_EQ(saved->Review, "");

    person.persId = saved->PersId;
    person.last = "Okafor-Reed";
    person.status = 0;
    person.review = "4/5/2010";
    ASSERT_TRUE(store::SavePerson(ado, person));
    EXPECT_EQ(trace.back(), "uspUpdatePers");
    saved = store::LoadPersonByUserName(ado, "nokafor");
    EXPECT_EQ(saved->LastName, "Okafor-Reed");
    EXPECT_EQ(saved->Status, 0);
    EXPECT_EQ(saved->Review, "04/05/2010");
    EXPECT_EQ(BoundParameters(), 0u);
    EXPECT_TRUE(reports.empty());
}

TEST_P(PersonStore, AccessIsGivenOnceAndTheSecondRunSkipsWhatExists) {
    const std::string user = NewUser();
    const std::string password = "Init 'pw' \"x\"; " + test::UniqueName("p");
    const std::string before = Logins();
    const store::AccessOutcome first =
        store::GiveAccess(ado, QString::fromStdString(user), QString::fromStdString(password));
    EXPECT_TRUE(first.engineKnown);
    EXPECT_GT(first.statements, 0);
    EXPECT_EQ(first.failed, 0);
    const std::string after = Logins();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find(user + ":"), std::string::npos);

    const store::AccessOutcome second =
        store::GiveAccess(ado, QString::fromStdString(user), QStringLiteral("another password"));
    EXPECT_EQ(second.statements, first.statements);
    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(Logins(), after);
    EXPECT_EQ(BoundParameters(), 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();

    MyADO session;
    fixture::SignIn(session, {dove.server, user, password, nullptr});
    EXPECT_EQ(session.IsConnected(), 1);
    EXPECT_TRUE(store::LoadPersons(session).Ok()); // with the program's rights
    for (const std::string& statement : trace)
        EXPECT_EQ(statement.find("Init 'pw'"), std::string::npos) << statement;
}

INSTANTIATE_TEST_SUITE_P(Engines, PersonStore, testing::Values(Engine::Embedded, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Embedded ? std::string("Embedded")
                                                                   : std::string("Postgres");
                         });

// SQL Server's CREATE LOGIN takes no parameter: its statement carries the password as a literal.
// Run such statements here, one of them failing with the literal in the database's message: the
// trace and the reports see the password masked, and the session's options are as before afterwards.
TEST(PersonStoreMasking, PasswordInAStatementTextIsMaskedInTheTraceAndTheReports) {
    auto dove = fixture::MakeEmbedded();
    MyADO ado;
    fixture::SignIn(ado, dove);
    std::vector<std::string> trace, reports;
    auto options = vellumox::GetOptions(ado);
    options.reporter = [&reports](const std::string& text) { reports.push_back(text); };
    options.trace = [&trace](const std::string& command, std::size_t) { trace.push_back(command); };
    vellumox::SetOptions(ado, options);

    const std::string password = "se'cret9";
    const std::vector<db::AccessStatement> statements = {
        {"SELECT 'se''cret9' AS v WHERE ? = ?", {"a", "a"}},
        {"SELECT 'se''cret9", {}}, // unterminated: the engine quotes the literal in its message
        {"SELECT 1 AS v WHERE ? = 'se''cret9'", {"x"}},
    };
    const store::AccessOutcome out = store::RunAccessStatements(ado, statements, password);
    EXPECT_EQ(out.statements, 3);
    EXPECT_EQ(out.failed, 1);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0], "SELECT '********' AS v WHERE ? = ?");
    ASSERT_FALSE(reports.empty());
    for (const auto* texts : {&trace, &reports})
        for (const std::string& text : *texts) {
            EXPECT_EQ(text.find("se''cret9"), std::string::npos) << text;
            EXPECT_EQ(text.find("se'cret9"), std::string::npos) << text;
            EXPECT_EQ(text.find("cret9"), std::string::npos) << text;
        }
    EXPECT_EQ(ado.m_pCommand->ParameterCount(), 0u);

    // Afterwards the session reports and traces as it did before.
    trace.clear();
    ado.RunTextQuery("SELECT 'se''cret9' AS v");
    EXPECT_EQ(trace, std::vector<std::string>{"SELECT 'se''cret9' AS v"});
    EXPECT_EQ(store::MaskSecret("a 'it''s' b it's", "it's"), "a '********' b ********");
    EXPECT_EQ(store::MaskSecret("nothing to hide", ""), "nothing to hide");
}

} // namespace
