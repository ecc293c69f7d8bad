// Giving a new user access: the statements of each engine, run through the program's
// session as an administrator, make exactly one login that signs in with the program's
// rights and no more, and change nothing when run again.
#include "DoveFixture.h"

#include <cctype>
#include <gtest/gtest.h>

using novarel::db::AccessStatementsFor;
using novarel::db::Dbms;

namespace {

// Runs the statements that give one user access and returns how many succeeded. A failed statement
// does not stop the ones after it, so callers compare the result with the number of statements to
// learn whether all went through.
int RunStatements(MyADO& session, Dbms dbms, const std::string& user, const std::string& password) {
    int ok = 0;
    for (const auto& statement : AccessStatementsFor(dbms, user, password)) {
        // The statements mark their values with ?, so the order of binding decides which value
        // goes where, and the same parameter name can serve for each.
        for (const std::string& value : statement.values)
            session.BindStringParam("@name", value);
        ok += session.RunTextQuery(statement.text);
        // Bound parameters outlast the call. Left in place, they would be passed to the next
        // statement ahead of its own values.
        session.RemoveParams();
    }
    return ok;
}

// Gives each test its own database with an administrator signed in, on the engine of the
// parameter. Logins made under a name from Name() are cleared away in TearDown.
class Access : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        // TearDown still runs after a skip. m_made is empty then, so it does not touch m_db, which
        // is null.
        if (GetParam() == Dbms::PostgreSql && !novarel::test::HavePgCluster())
            GTEST_SKIP() << "no PostgreSQL cluster for this run";
        m_db = std::make_unique<novarel::test::DoveDatabase>(GetParam());
        m_admin = m_db->SignIn(m_db->Admin(), m_db->AdminPassword(), &m_reports);
        ASSERT_TRUE(m_admin);
    }

    void TearDown() override {
        // PostgreSQL roles belong to the whole server and would outlive the test's database. The
        // embedded engine keeps its logins in the vx_login table of the database itself.
        if (GetParam() == Dbms::PostgreSql)
            for (const std::string& name : m_made)
                try {
                    // A role that still holds rights or objects cannot be dropped, so these go
                    // first, in the database where they were given. A name whose login was never
                    // made fails here; the try stands inside the loop so that the remaining names
                    // are still handled.
                    novarel::test::RunPgSql("DROP OWNED BY " + novarel::test::PgIdentifier(name) + " CASCADE",
                                            m_db->Database());
                    novarel::test::RunPgSql("DROP ROLE IF EXISTS " + novarel::test::PgIdentifier(name));
                } catch (const std::exception&) {
                }
    }

    // Every login with what it may do: name, password hash and role memberships.
    std::string Logins() {
        if (GetParam() == Dbms::PostgreSql) {
            // Read through RunPgSql and not the test's session, because pg_authid, which holds the
            // password hashes, is closed to ordinary roles. The coalesce calls matter: joining a
            // null with || makes the whole line null, and a role without a password would vanish
            // from the text. The second query adds the database's access list, so a changed right
            // to the database shows up in a comparison too.
            return novarel::test::RunPgSql(
                "SELECT r.rolname || '|' || coalesce(a.rolpassword, '') || '|' || r.rolcanlogin || '|' || "
                "coalesce((SELECT string_agg(m.roleid::regrole::text, ',' ORDER BY m.roleid) FROM "
                "pg_auth_members m "
                "WHERE m.member = r.oid), '') FROM pg_roles r JOIN pg_authid a ON a.oid = r.oid ORDER BY "
                "r.rolname; "
                "SELECT datacl::text FROM pg_database WHERE datname = " +
                    novarel::test::PgLiteral(m_db->Database()),
                m_db->Database());
        }
        std::string all;
        // Gives the same start of line as the PostgreSQL branch, the name followed by "|", which
        // the tests search for.
        m_admin->RunTextQuery(
            "SELECT l.name || '|' || l.hash || '|' || coalesce((SELECT group_concat(role) FROM "
            "vx_role_member m WHERE m.login = l.name), '') AS x FROM vx_login l ORDER BY l.name");
        while (!m_admin->IsEOF()) {
            all += m_admin->GetStringField("x") + "\n";
            m_admin->MoveNext();
        }
        return all;
    }

    int LoginCount() {
        int count = 0;
        // Counts lines, not just the logins of this test: on PostgreSQL the server's other roles
        // and the access list are in the text as well. Use the difference between two calls, not
        // the number itself.
        std::string text = Logins();
        for (char c : text)
            count += c == '\n';
        return count;
    }

    std::string Name(const std::string& tail) {
        // The unique part keeps names apart on a shared server, and the tail carries the
        // characters under test. The name is noted before any login is made, so a test that stops
        // halfway is still cleaned up.
        std::string name = novarel::test::UniqueName("u") + tail;
        m_made.push_back(name);
        return name;
    }

    // Declared before the session, so it is destroyed after it and the session ends while its
    // database object still exists.
    std::unique_ptr<novarel::test::DoveDatabase> m_db;
    std::unique_ptr<MyADO> m_admin;
    std::vector<std::string> m_reports;
    std::vector<std::string> m_made;
};

TEST_P(Access, NewLoginSignsInAndHasTheProgramsRightsOnly) {
    const std::string user = Name("jsmith");
    // Quotes, a blank and a semicolon have a meaning in SQL text or in a connection string, so a
    // sign-in with this password shows that it arrived unchanged.
    const std::string password = "init'ial \"pw\" ;x";
    ASSERT_EQ(RunStatements(*m_admin, GetParam(), user, password),
              static_cast<int>(AccessStatementsFor(GetParam(), user, password).size()));
    ASSERT_TRUE(m_reports.empty());

    std::vector<std::string> reports;
    EXPECT_FALSE(m_db->SignIn(user, "wrong", &reports));
    // Drops what the refused sign-in reported, so that the check for empty reports below speaks of
    // the permitted statements alone.
    reports.clear();
    auto session = m_db->SignIn(user, password, &reports);
    ASSERT_TRUE(session) << (reports.empty() ? "" : reports.front());

    session->BindIntParam("@status", 4);
    EXPECT_EQ(session->RunStoredProcedure("uspLoadPers"), 1);
    session->RemoveParams();
    EXPECT_EQ(session->RunTextQuery("select max(Grantid) as GrantId from grants2"), 1);
    session->BindStringParam("@User", "nobody");
    EXPECT_EQ(session->RunTextQuery("SELECT * FROM pers WHERE Username = ?"), 1);
    session->RemoveParams();
    // PostgreSQL asks for the right to read a column that a DELETE tests in its WHERE, so this
    // needs PEId to be readable besides the right to delete.
    EXPECT_EQ(session->RunTextQuery("Delete from PEHistory where PEId = 1"), 1);
    EXPECT_TRUE(reports.empty()) << reports.front();

    std::vector<std::string> denied = {"SELECT * FROM projects", "DELETE FROM pers",
                                       "UPDATE pers SET Status = 3",
                                       "INSERT INTO grants2 (GrantNo) VALUES ('x')", "DROP TABLE subjects"};
    if (GetParam() == Dbms::PostgreSql)
        denied.push_back("SELECT * FROM PEHistory"); // only its key column is readable there
    // RunTextQuery returns 0 for a failed statement. The list mixes reading, changing, adding and
    // dropping, so a right granted too widely shows in one of them.
    for (const std::string& statement : denied) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(session->RunTextQuery(statement), 0);
    }
    // A plain user cannot give access to others.
    EXPECT_LT(RunStatements(*session, GetParam(), Name("other"), "pw"),
              static_cast<int>(AccessStatementsFor(GetParam(), "x", "pw").size()));
}

TEST_P(Access, RunningTheStatementsTwiceChangesNothing) {
    const std::string user = Name("twice");
    ASSERT_GT(RunStatements(*m_admin, GetParam(), user, "first"), 0);
    const std::string before = Logins();
    // Again, even with another password: the existing login is left as it is.
    EXPECT_EQ(RunStatements(*m_admin, GetParam(), user, "second"),
              static_cast<int>(AccessStatementsFor(GetParam(), user, "x").size()));
    // The text holds the password hashes, so equality also shows that "second" did not replace
    // "first".
    EXPECT_EQ(Logins(), before);
    std::vector<std::string> reports;
    EXPECT_TRUE(m_db->SignIn(user, "first", &reports)) << (reports.empty() ? "" : reports.front());
}

TEST_P(Access, NamesWithBracketsQuotesAndSemicolonsMakeExactlyThatLogin) {
    // Each tail would end a quoted name early in some notation: ] in brackets, a double quote in a
    // standard identifier, a single quote in a literal. The last one already holds a doubled
    // bracket, which must not shrink to a single one.
    for (const std::string tail : {"]x", "a\"b", "o'brien", "x; DROP TABLE pers; --", "[y]] z"}) {
        SCOPED_TRACE(tail);
        const std::string user = Name(tail);
        const int before = LoginCount();
        ASSERT_EQ(RunStatements(*m_admin, GetParam(), user, "pw"),
                  static_cast<int>(AccessStatementsFor(GetParam(), user, "pw").size()));
        EXPECT_EQ(LoginCount(), before + 1);
        // The "|" marks the end of the name, so a login cut short or lengthened by its special
        // characters does not match.
        EXPECT_NE(Logins().find(user + "|"), std::string::npos);
        // psqlODBC cannot carry a ';' in a connection string's user name, so such a login
        // exists on PostgreSQL but cannot sign in through the driver.
        if (GetParam() == Dbms::PostgreSql && user.find(';') != std::string::npos)
            continue;
        std::vector<std::string> reports;
        EXPECT_TRUE(m_db->SignIn(user, "pw", &reports)) << (reports.empty() ? "" : reports.front());
    }
    m_admin->BindIntParam("@status", 4);
    EXPECT_EQ(m_admin->RunStoredProcedure("uspLoadPers"), 1); // pers is still there
    m_admin->RemoveParams();
}

TEST_P(Access, UserNameTypedAsShownInUpperCaseSignsIn) {
    // The staff records keep "jsmith" and show "JSMITH"; a person types what is shown.
    const std::string user = Name("jsmith");
    ASSERT_EQ(RunStatements(*m_admin, GetParam(), user, "initial"),
              static_cast<int>(AccessStatementsFor(GetParam(), user, "initial").size()));
    std::string upper = user, mixed = user;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    mixed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[0])));
    for (const std::string& typed : {upper, mixed}) {
        SCOPED_TRACE(typed);
        std::vector<std::string> reports;
        auto session = m_db->SignIn(typed, "initial", &reports);
        ASSERT_TRUE(session) << (reports.empty() ? "" : reports.front());
        // Signed in as that login, with its rights: the program's procedures run.
        session->BindIntParam("@status", 4);
        EXPECT_EQ(session->RunStoredProcedure("uspLoadPers"), 1);
        session->RemoveParams();
        // The name is matched without regard to case, but the password is not.
        EXPECT_FALSE(m_db->SignIn(typed, "INITIAL", &reports));
    }
}

TEST_P(Access, InitialPasswordIsInNoStatementTextNorServerLog) {
    const std::string password = "Initial-" + novarel::test::UniqueName("secret");
    std::vector<std::string> texts;
    auto trace = [&texts](MyADO& session) {
        auto options = vellumox::GetOptions(session);
        // Collects the text of the commands from both sessions in one list. The list is captured
        // by reference and has to outlive the tracing.
        options.trace = [&texts](const std::string& command, std::size_t) { texts.push_back(command); };
        vellumox::SetOptions(session, options);
    };
    trace(*m_admin);
    const std::string user = Name("traced");
    ASSERT_EQ(RunStatements(*m_admin, GetParam(), user, password),
              static_cast<int>(AccessStatementsFor(GetParam(), user, password).size()));
    std::vector<std::string> reports;
    auto session = m_db->SignIn(user, password, &reports);
    ASSERT_TRUE(session) << (reports.empty() ? "" : reports.front());

    // Statements that fail, which a server logs with their text: a plain user may not give
    // access, and a reserved name makes the server refuse the login itself. Only what the server
    // logs from here on, for these two sessions, counts: other tests share the server and its log.
    std::size_t logFrom = 0;
    std::vector<std::string> pids;
    if (GetParam() == Dbms::PostgreSql) {
        // The log's present size is the offset from which it is read later: everything before it
        // belongs to earlier work.
        logFrom = std::stoull(novarel::test::RunPgSql("SELECT (pg_stat_file('server.log')).size"));
        for (MyADO* s : {m_admin.get(), session.get()}) {
            ASSERT_EQ(s->RunTextQuery("SELECT pg_backend_pid() AS pid"), 1);
            // The brackets keep one process number from matching inside another: "[471]" is not
            // found in "[4711]". The server's log lines must carry the number in this form for the
            // filter below to find them.
            pids.push_back("[" + std::to_string(s->GetIntField("pid")) + "]");
        }
    }
    trace(*session);
    EXPECT_EQ(RunStatements(*session, GetParam(), Name("other"), password), 0);
    if (GetParam() == Dbms::PostgreSql) {
        // PostgreSQL reserves role names that begin with "pg_", so here the administrator may make
        // the call but creating the role fails.
        EXPECT_EQ(RunStatements(*m_admin, GetParam(), "pg_novarel_reserved", password), 0);
    }

    // The text is also the key of the embedded engine's statement cache.
    ASSERT_FALSE(texts.empty());
    // A password that appears in a text was pasted into the statement instead of being bound as a
    // value.
    for (const std::string& text : texts)
        EXPECT_EQ(text.find(password), std::string::npos) << text;
    if (GetParam() == Dbms::PostgreSql) {
        // Reads from the noted offset to the present end. With a noted size of 1000 and a size of
        // 1500 now, it asks for 500 bytes from byte 1000.
        const std::string appended =
            novarel::test::RunPgSql("SELECT pg_read_file('server.log', " + std::to_string(logFrom) +
                                    ", (pg_stat_file('server.log')).size - " + std::to_string(logFrom) + ")");
        std::string log; // the appended lines of these sessions
        std::size_t start = 0;
        while (start < appended.size()) {
            // The last line may lack a newline; its end is then the end of the text. For "ab\ncd"
            // the lines are 0 to 2 and 3 to 5, after which start is 6 and the loop ends.
            std::size_t end = appended.find('\n', start);
            if (end == std::string::npos)
                end = appended.size();
            const std::string line = appended.substr(start, end - start);
            for (const std::string& pid : pids)
                if (line.find(pid) != std::string::npos)
                    log += line + "\n";
            start = end + 1;
        }
        // Searches the lines of other sessions too, which is sound because the password contains a
        // unique name.
        EXPECT_EQ(appended.find(password), std::string::npos);
        // Both failures were logged with their statements, which name the function.
        EXPECT_NE(log.find("ERROR:  permission denied for schema dove_access"), std::string::npos);
        // The first message comes from the plain user's session and this one from the
        // administrator's. Finding them shows that the log was really written, without which the
        // missing password would prove nothing.
        EXPECT_NE(log.find("\"pg_novarel_reserved\" is reserved"), std::string::npos);
        EXPECT_NE(log.find("STATEMENT:  SELECT dove_access.give_access("), std::string::npos);
        EXPECT_EQ(log.find(password), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Access, ::testing::Values(Dbms::Embedded, Dbms::PostgreSql),
                         [](const auto& info) { return novarel::test::EngineName(info.param); });

TEST(AccessStatements, SqlServerQuotesTheNameAndBindsItInTheTests) {
    // Compares texts and needs no server. Inside brackets ] is doubled and inside a literal the
    // single quote is, so ab]c becomes [ab]]c] and p'w becomes N'p''w'. The bound values keep the
    // plain name, since a parameter needs no quoting.
    const auto statements = AccessStatementsFor(Dbms::SqlServer, "ab]c", "p'w");
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].text, "IF NOT EXISTS (SELECT 1 FROM sys.server_principals WHERE name = ?) "
                                  "CREATE LOGIN [ab]]c] WITH PASSWORD = N'p''w', CHECK_POLICY = OFF");
    EXPECT_EQ(statements[0].values, std::vector<std::string>{"ab]c"});
    EXPECT_EQ(statements[1].text, "IF NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE name = ?) "
                                  "CREATE USER [ab]]c] FOR LOGIN [ab]]c]");
    EXPECT_NE(statements[2].text.find("EXEC sp_addrolemember N'VizeRuvo', ?"), std::string::npos);
    EXPECT_EQ(statements[2].values, (std::vector<std::string>{"ab]c", "ab]c"}));
    for (const auto& statement : statements) {
        // Each marker needs exactly one value. The count works because neither the name nor the
        // password used here contains a question mark.
        std::size_t markers = 0;
        for (char c : statement.text)
            markers += c == '?';
        EXPECT_EQ(markers, statement.values.size());
    }
    EXPECT_THROW(AccessStatementsFor(Dbms::PostgreSql, "", "pw"), std::invalid_argument);
}

TEST(AccessStatements, EngineIsChosenFromTheSessionsProduct) {
    Dbms dbms;
    EXPECT_TRUE(novarel::db::DbmsFor(vellumox::Engine::Odbc, "Microsoft SQL Server", dbms));
    EXPECT_EQ(dbms, Dbms::SqlServer);
    EXPECT_TRUE(novarel::db::DbmsFor(vellumox::Engine::Odbc, "PostgreSQL", dbms));
    EXPECT_EQ(dbms, Dbms::PostgreSql);
    EXPECT_TRUE(novarel::db::DbmsFor(vellumox::Engine::Embedded, "SQLite", dbms));
    EXPECT_EQ(dbms, Dbms::Embedded);
    // An unknown product or no engine gives false, and dbms is then not looked at.
    EXPECT_FALSE(novarel::db::DbmsFor(vellumox::Engine::Odbc, "MySQL", dbms));
    EXPECT_FALSE(novarel::db::DbmsFor(vellumox::Engine::None, "", dbms));
}

// Every role of the server with its powers, password and memberships.
std::string ServerRoles() {
    // The four powers are joined without a separator, in the order superuser, create role, create
    // database, login: a plain login reads name|falsefalsefalsetrue|, followed by its password
    // hash and memberships.
    return novarel::test::RunPgSql(
        "SELECT a.rolname || '|' || a.rolsuper || a.rolcreaterole || a.rolcreatedb || a.rolcanlogin || "
        "'|' || coalesce(a.rolpassword, '') || '|' || coalesce((SELECT string_agg(m.roleid::regrole::text, "
        "',' ORDER BY m.roleid::regrole::text) FROM pg_auth_members m WHERE m.member = a.oid), '') "
        "FROM pg_authid a ORDER BY a.rolname");
}

TEST(PostgreSqlAdministrator, GivesAccessAndGainsNoOtherPower) {
    novarel::test::DoveDatabase db(Dbms::PostgreSql);
    const novarel::db::PgRoles roles = novarel::db::PgRolesFor(db.Database());
    const std::string user = novarel::test::UniqueName("newcomer");
    // Removes the role however the test ends, a failed ASSERT included, since that returns from
    // the function. The exception is caught because one leaving a destructor would end the
    // process.
    struct DropUser {
        std::string name;
        ~DropUser() {
            try {
                novarel::test::RunPgSql("DROP ROLE IF EXISTS " + novarel::test::PgIdentifier(name));
            } catch (const std::exception&) {
            }
        }
    } dropUser{user};
    std::vector<std::string> reports;
    auto admin = db.SignIn(db.Admin(), db.AdminPassword(), &reports);
    ASSERT_TRUE(admin);
    ASSERT_EQ(RunStatements(*admin, Dbms::PostgreSql, user, "first pw"),
              static_cast<int>(AccessStatementsFor(Dbms::PostgreSql, user, "first pw").size()))
        << (reports.empty() ? "" : reports.front());
    EXPECT_TRUE(db.SignIn(user, "first pw", &reports));

    // Taken after the permitted call, so the newcomer is in both snapshots and any difference
    // comes from the refused statements.
    const std::string before = ServerRoles();
    const std::string adminRole = novarel::test::PgIdentifier(db.Admin());
    const std::string userRole = novarel::test::PgIdentifier(user);
    // The attempts cover joining stronger roles, raising one's own or the newcomer's powers,
    // taking over a password, creating roles directly, replacing the function, and calling it for
    // roles that already exist.
    const std::vector<std::string> refused = {
        "GRANT pg_execute_server_program TO " + adminRole,
        "GRANT pg_read_server_files TO " + adminRole,
        "GRANT " + novarel::test::PgIdentifier(roles.access) + " TO " + adminRole,
        "SET ROLE " + novarel::test::PgIdentifier(roles.access),
        "ALTER ROLE " + adminRole + " CREATEROLE",
        "ALTER ROLE " + userRole + " PASSWORD 'taken over'",
        "ALTER ROLE " + userRole + " SUPERUSER",
        "CREATE ROLE novarel_intruder SUPERUSER LOGIN PASSWORD 'x'",
        "CREATE ROLE novarel_intruder LOGIN PASSWORD 'x'",
        "CREATE OR REPLACE FUNCTION dove_access.give_access(p_name text, p_password text) RETURNS void "
        "LANGUAGE sql AS 'SELECT NULL'",
        "SELECT dove_access.give_access('postgres', 'taken over')",
        "SELECT dove_access.give_access(" + novarel::test::PgLiteral(roles.access) + ", 'x')",
        "SELECT dove_access.give_access(" + novarel::test::PgLiteral(roles.owner) + ", 'x')",
    };
    for (const std::string& statement : refused)
        EXPECT_EQ(admin->RunTextQuery(statement), 0) << statement;
    // Goes beyond the return values: no role, power, password or membership may have changed on
    // the server.
    EXPECT_EQ(ServerRoles(), before);
    // The administrator must be a direct member of exactly these two roles. The list is sorted by
    // name, so the expected text relies on the owner role sorting before the users role.
    EXPECT_EQ(novarel::test::RunPgSql("SELECT string_agg(m.roleid::regrole::text, ',' ORDER BY "
                                      "m.roleid::regrole::text) FROM pg_auth_members m WHERE m.member = " +
                                      novarel::test::PgLiteral(db.Admin()) + "::regrole"),
              roles.owner + "," + roles.users);
}

} // namespace
