/*
 * Builds a throwaway database for one test on the embedded engine or on PostgreSQL, and fills both
 * with the same people and procedures of the same names, so one test can run on either.
 * MakeContext picks the class; its constructor does all the setup and throws if a step fails, so a
 * context that exists is ready for sign-in. The rows are shared, while the procedures are written
 * twice, as rows of vx_procedure and as SQL functions, and the two sets must be changed together.
 * Embedded logins vanish with their folder, but PostgreSQL roles outlive a database and are
 * dropped by the destructor.
 */
#include "EngineContext.h"

#include "TestSupport.h"

#include <stdexcept>
#include <vellumox/Embedded.h>

using novarel::test::PgCluster;
using novarel::test::PgDatabase;
using novarel::test::PgIdentifier;
using novarel::test::PgLiteral;
using novarel::test::TempDir;

namespace vxtest {

namespace {

// Both engines run these texts, so they must stay within SQL that both accept. Tests count four
// rows and look people up by id, so another row would break them. Rows 2 and 3 hold the awkward
// values: surrounding blanks, NULLs and a date with trailing spaces. The ratios are exact in
// binary, so PostgreSQL's four-byte real and SQLite's eight-byte REAL hold the same numbers.
const char* const kPeople[] = {
    "INSERT INTO people(id, name, city, score, ratio, since) VALUES "
    "(1, 'Ann', 'Boston', 10, 0.5, '01/01/1900'), "
    "(2, '  Bob  ', ' Lyon\t ', 20, 1.25, '1/1/1900'), "
    "(3, NULL, NULL, NULL, NULL, '01/01/1900   '), "
    "(4, 'Dee', 'Oslo', 40, 2.5, '01/01/1901')",
};

// params lists the names in call order, separated by commas and without "@"; body uses the same
// names with "@". An empty params means the procedure takes none.
struct EmbeddedProcedure {
    const char* name;
    const char* params;
    const char* body;
};

// The column aliases repeat the result columns of the PostgreSQL functions below, so tests read
// the same fields on both. AboveTenth shows whether the amount arrived as a number: SQLite ranks
// any text above any number, so 0.05 sent as text would give 1 instead of 0. uspAddThenFail
// inserts one id twice, so its second statement breaks the primary key after the first has
// succeeded.
const EmbeddedProcedure kEmbeddedProcedures[] = {
    {"uspGetPerson", "Id",
     "SELECT id AS PersId, name AS Name, city AS City, score AS Score, ratio AS Ratio, since AS Since "
     "FROM people WHERE id = @Id"},
    {"uspListPeople", "", "SELECT id AS PersId, name AS Name FROM people ORDER BY id"},
    {"uspCountPeople", "", "SELECT count(*) AS N FROM people"},
    {"uspEchoOne", "A", "SELECT @A AS A"},
    {"uspEchoTwo", "A,B", "SELECT @A AS A, @B AS B"},
    {"uspEcho", "Text,Number,Amount",
     "SELECT @Text AS TextValue, @Number AS IntValue, @Amount AS FloatValue, @Amount > 0.1 AS AboveTenth"},
    {"uspAddPerson", "Id,Name", "INSERT INTO people(id, name) VALUES (@Id, @Name)"},
    {"uspAddThenFail", "Id",
     "INSERT INTO people(id, name) VALUES (@Id, 'first'); INSERT INTO people(id, name) VALUES (@Id, "
     "'again')"},
};

// Throws because it runs in constructors and helpers, where a GoogleTest assertion could not stop
// the caller. Parameters already bound to the session are used by the statement.
void MustRun(MyADO& session, const std::string& sql) {
    if (session.RunTextQuery(sql) != 1)
        throw std::runtime_error("setup statement failed: " + sql);
}

class EmbeddedContext final : public EngineContext {
public:
    EmbeddedContext() {
        // The file must be made first, because signing in does not create one. m_dir exists by
        // now, since members are built before the constructor body runs.
        vellumox::CreateEmbeddedDatabase(m_dir.String(), AdminUser(), AdminPassword());
        MyADO admin;
        if (admin.SetDataSource(Server(), AdminUser(), AdminPassword(), Database()) != 1)
            throw std::runtime_error("the administrator cannot sign in");
        MustRun(admin, "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, city TEXT, score INTEGER, "
                       "ratio REAL, since TEXT)");
        for (const char* sql : kPeople)
            MustRun(admin, sql);
        for (const auto& procedure : kEmbeddedProcedures) {
            admin.BindStringParam("@name", procedure.name);
            admin.BindStringParam("@params", procedure.params);
            admin.BindStringParam("@body", procedure.body);
            MustRun(admin, "INSERT INTO vx_procedure(name, params, body) VALUES (?, ?, ?)");
            // Bound values outlive the call. Without this the second procedure would send six
            // values for three markers and fail.
            admin.RemoveParams();
        }
    }

    std::string Server() const override { return m_dir.String(); }
    std::string Database() const override { return "Dove"; }
    std::string AdminUser() const override { return "admin"; }
    std::string AdminPassword() const override { return "Admin#Secret1"; }
    vellumox::Options BaseOptions() const override { return {}; }
    bool WritesGiveClosedResult() const override { return true; }

    // Adds the login to db_owner, so it can run every procedure and read the tables without a row
    // in vx_right. The returned name differs from the prefix passed in, and callers must sign in
    // with the returned one.
    std::string CreateLogin(const std::string& prefix, const std::string& password) override {
        const std::string name = novarel::test::UniqueName(prefix);
        MyADO admin;
        if (admin.SetDataSource(Server(), AdminUser(), AdminPassword(), Database()) != 1)
            throw std::runtime_error("the administrator cannot sign in");
        admin.BindStringParam("@name", name);
        admin.BindStringParam("@password", password);
        MustRun(admin, "INSERT INTO vx_login(name, hash) VALUES (?, vx_password_hash(?))");
        admin.RemoveParams();
        // Markers are filled in the order of binding, and this statement has only one, so both
        // earlier values are removed and the name is bound again.
        admin.BindStringParam("@name", name);
        MustRun(admin, "INSERT INTO vx_role_member(role, login) VALUES ('db_owner', ?)");
        admin.RemoveParams();
        return name;
    }

    std::string CurrentDatabase(MyADO& session) override {
        // The embedded engine has one database per folder: report the file it opened.
        if (session.RunTextQuery("SELECT file FROM pragma_database_list WHERE name = 'main'") != 1)
            return {};
        return session.GetStringField("file");
    }

private:
    TempDir m_dir{"vellumox-embedded"};
};

// The "p_" prefix is needed: inside an SQL function a column wins over a parameter of the same
// name, so "p.id = id" would compare the column with itself and return every row. The cast in
// uspEcho turns PostgreSQL's boolean into the 0 or 1 that SQLite gives.
const char* const kPostgresSchema = R"sql(
CREATE TABLE people(id integer PRIMARY KEY, name text, city text, score integer, ratio real, since text);
CREATE FUNCTION uspGetPerson(p_id integer)
  RETURNS TABLE(PersId integer, Name text, City text, Score integer, Ratio real, Since text)
  LANGUAGE sql AS $$ SELECT p.id, p.name, p.city, p.score, p.ratio, p.since FROM people p WHERE p.id = p_id $$;
CREATE FUNCTION uspListPeople() RETURNS TABLE(PersId integer, Name text)
  LANGUAGE sql AS $$ SELECT p.id, p.name FROM people p ORDER BY p.id $$;
CREATE FUNCTION uspCountPeople() RETURNS TABLE(N bigint)
  LANGUAGE sql AS $$ SELECT count(*) FROM people $$;
CREATE FUNCTION uspEchoOne(p_a integer) RETURNS TABLE(A integer) LANGUAGE sql AS $$ SELECT p_a $$;
CREATE FUNCTION uspEchoTwo(p_a integer, p_b integer) RETURNS TABLE(A integer, B integer)
  LANGUAGE sql AS $$ SELECT p_a, p_b $$;
CREATE FUNCTION uspEcho(p_text text, p_number integer, p_amount double precision)
  RETURNS TABLE(TextValue text, IntValue integer, FloatValue double precision, AboveTenth integer)
  LANGUAGE sql AS $$ SELECT p_text, p_number, p_amount, (p_amount > 0.1)::integer $$;
CREATE FUNCTION uspAddPerson(p_id integer, p_name text) RETURNS void
  LANGUAGE sql AS $$ INSERT INTO people(id, name) VALUES (p_id, p_name) $$;
CREATE FUNCTION uspAddThenFail(p_id integer) RETURNS void
  LANGUAGE sql AS $$ INSERT INTO people(id, name) VALUES (p_id, 'first');
                     INSERT INTO people(id, name) VALUES (p_id, 'again') $$;
)sql";

class PostgresContext final : public EngineContext {
public:
    PostgresContext() {
        m_db.Run(kPostgresSchema);
        for (const char* sql : kPeople)
            m_db.Run(std::string(sql) + ";");
    }

    // Runs before the members are destroyed, so m_db can still be used. Each role has its own try
    // block: one that cannot be dropped does not keep the others, and no exception leaves the
    // destructor.
    ~PostgresContext() override {
        for (const std::string& role : m_roles) {
            try {
                // A role that still holds grants cannot be dropped, so these go first. DROP OWNED
                // reaches only the grants of the database it runs in, hence m_db here, while the
                // role itself belongs to the cluster.
                m_db.Run("DROP OWNED BY " + PgIdentifier(role) + ";");
                novarel::test::RunPgSql(m_db.Cluster(), "DROP ROLE IF EXISTS " + PgIdentifier(role) + ";");
            } catch (const std::exception&) {
                // The cluster is thrown away at the end of the run.
            }
        }
    }

    std::string Server() const override { return m_db.Cluster().ServerText(); }
    std::string Database() const override { return m_db.Name(); }
    std::string AdminUser() const override { return m_db.Cluster().superuser; }
    std::string AdminPassword() const override { return m_db.Cluster().password; }
    bool WritesGiveClosedResult() const override { return false; }

    vellumox::Options BaseOptions() const override {
        vellumox::Options options;
        options.odbcDriver = "PostgreSQL Unicode";
        return options;
    }

    std::string CreateLogin(const std::string& name, const std::string& password) override {
        const std::string role = novarel::test::UniqueName(name);
        // CREATE ROLE takes no bound parameters, so the name and password are quoted into the
        // text.
        novarel::test::RunPgSql(m_db.Cluster(), "CREATE ROLE " + PgIdentifier(role) + " LOGIN PASSWORD " +
                                                    PgLiteral(password) + ";");
        // Noted before the grant, so the destructor drops the role even if the GRANT throws.
        m_roles.push_back(role);
        // The functions run with the caller's rights, PostgreSQL's default, so the role needs
        // rights on the tables themselves. Execution needs no grant, as PostgreSQL gives it to
        // everyone by default. Only tables that exist now are covered.
        m_db.Run("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " +
                 PgIdentifier(role) + ";");
        return role;
    }

    std::string CurrentDatabase(MyADO& session) override {
        if (session.RunTextQuery("SELECT current_database() AS db") != 1)
            return {};
        return session.GetStringField("db");
    }

private:
    PgDatabase m_db{"vellumox"};
    std::vector<std::string> m_roles;
};

} // namespace

// Each call builds a new database that lives as long as the returned object, so the caller must
// keep it until its sessions are done.
std::unique_ptr<EngineContext> MakeContext(EngineKind kind) {
    if (kind == EngineKind::Embedded)
        return std::make_unique<EmbeddedContext>();
    return std::make_unique<PostgresContext>();
}

// The text becomes part of parameterized test names, where GoogleTest allows no spaces or
// punctuation such as "-".
std::string EngineName(EngineKind kind) {
    return kind == EngineKind::Embedded ? "Embedded" : "Postgres";
}

} // namespace vxtest
