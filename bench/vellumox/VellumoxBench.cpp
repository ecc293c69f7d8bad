// One database call as the program makes it — bind, run, read one row, remove —
// through MyADO and through the raw engine API, on both engines. Prints the
// ratios against the raw figures of the same run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vellumox/Embedded.h>
#include <vellumox/MyADO.h>

namespace {

constexpr int kRows = 1000;
const char* const kSelect = "SELECT id AS PersId, name AS Name, score AS Score FROM people WHERE id = ";

void Require(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what);
}

// ----- embedded -----

struct EmbeddedDatabase {
    std::string folder;

    EmbeddedDatabase() {
        char pattern[] = "/tmp/vellumox-bench.XXXXXX";
        Require(mkdtemp(pattern) != nullptr, "mkdtemp");
        folder = pattern;
        vellumox::CreateEmbeddedDatabase(folder, "admin", "pw");
        MyADO admin;
        Require(admin.SetDataSource(folder, "admin", "pw", "Dove") == 1, "sign in");
        Require(admin.RunTextQuery("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, score INTEGER)") ==
                    1,
                "table");
        Require(
            admin.RunTextQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(kRows) +
                               ") INSERT INTO people SELECT i, 'Person ' || i, i * 3 FROM n") == 1,
            "rows");
        admin.BindStringParam("@name", "uspGetPerson");
        admin.BindStringParam("@params", "Id");
        admin.BindStringParam("@body", std::string(kSelect) + "@Id");
        Require(admin.RunTextQuery("INSERT INTO vx_procedure(name, params, body) VALUES (?, ?, ?)") == 1,
                "proc");
    }
    ~EmbeddedDatabase() { std::filesystem::remove_all(folder); }
};

EmbeddedDatabase& Embedded() {
    static EmbeddedDatabase db;
    return db;
}

// The program's pattern for one call: bind, run, read one row, remove.
void CallInProgramPattern(MyADO& session, benchmark::State& state) {
    int id = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        id = id % kRows + 1;
        session.BindIntParam("@Id", id);
        session.RunStoredProcedure("uspGetPerson");
        if (session.IsEOF() == 0) {
            bytes += session.GetStringField("Name").size();
            benchmark::DoNotOptimize(session.GetIntField("Score"));
        }
        session.RemoveParams();
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_Embedded_MyADO(benchmark::State& state) {
    MyADO session;
    Require(session.SetDataSource(Embedded().folder, "admin", "pw", "Dove") == 1, "sign in");
    CallInProgramPattern(session, state);
}

void BM_Embedded_Raw(benchmark::State& state) {
    sqlite3* db = nullptr;
    const std::string file = Embedded().folder + "/Dove.sqlite";
    Require(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "open");
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string(kSelect) + "?1";
    Require(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) ==
                SQLITE_OK,
            "prepare");
    int id = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        id = id % kRows + 1;
        sqlite3_bind_int(statement, 1, id);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            bytes += std::string(name != nullptr ? name : "").size();
            benchmark::DoNotOptimize(sqlite3_column_int(statement, 2));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// ----- ODBC on a throwaway PostgreSQL cluster -----

std::string ReadLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

struct PostgresCluster {
    std::string dir;
    std::string port;
    std::string password;
    bool started = false;

    PostgresCluster() {
        char pattern[] = "/tmp/vellumox-bench-pg.XXXXXX";
        Require(mkdtemp(pattern) != nullptr, "mkdtemp");
        dir = pattern;
        Require(std::system(
                    (std::string(NOVAREL_PGCLUSTER_SCRIPT) + " start " + dir + " >/dev/null").c_str()) == 0,
                "cannot start PostgreSQL");
        started = true;
        port = ReadLine(dir + "/port");
        password = ReadLine(dir + "/superuser.pw");
        const std::string schema =
            std::string("CREATE TABLE people(id integer PRIMARY KEY, name text, score integer);"
                        "INSERT INTO people SELECT i, 'Person ' || i, i * 3 FROM "
                        "generate_series(1, ") +
            std::to_string(kRows) +
            ") i;"
            "CREATE FUNCTION uspGetPerson(p_id integer) RETURNS TABLE(PersId integer, Name text, Score "
            "integer) "
            "LANGUAGE sql STABLE AS $$ SELECT p.id, p.name, p.score FROM people p WHERE p.id = p_id $$;";
        const std::string file = dir + "/schema.sql";
        std::ofstream(file) << schema;
        const std::string command = "PGPASSWORD=" + password + " psql -X -q -h 127.0.0.1 -p " + port +
                                    " -U postgres -d postgres -v ON_ERROR_STOP=1 -f " + file + " >/dev/null";
        Require(std::system(command.c_str()) == 0, "cannot make the schema");
    }
    ~PostgresCluster() {
        if (started)
            std::system((std::string(NOVAREL_PGCLUSTER_SCRIPT) + " stop " + dir + " >/dev/null").c_str());
    }
};

PostgresCluster& Postgres() {
    static PostgresCluster cluster;
    return cluster;
}

void BM_Odbc_MyADO(benchmark::State& state) {
    MyADO session;
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    vellumox::SetOptions(session, options);
    Require(session.SetDataSource("127.0.0.1:" + Postgres().port, "postgres", Postgres().password,
                                  "postgres") == 1,
            "sign in");
    CallInProgramPattern(session, state);
}

void BM_Odbc_Raw(benchmark::State& state) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string text = "driver={PostgreSQL Unicode};server=127.0.0.1;port=" + Postgres().port +
                             ";uid=postgres;pwd={" + Postgres().password + "};database=postgres";
    Require(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr,
                                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)),
            "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    Require(SQL_SUCCEEDED(SQLPrepare(
                stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("{call uspGetPerson(?)}")), SQL_NTS)),
            "prepare");
    int id = 0;
    SQLINTEGER parameter = 0;
    SQLLEN parameterIndicator = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        id = id % kRows + 1;
        parameter = id;
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &parameter, 0,
                         &parameterIndicator);
        SQLExecute(stmt);
        if (SQL_SUCCEEDED(SQLFetch(stmt))) {
            SQLWCHAR name[128];
            SQLLEN indicator = 0;
            SQLGetData(stmt, 2, SQL_C_WCHAR, name, sizeof name, &indicator);
            bytes += indicator > 0 ? static_cast<std::size_t>(indicator) : 0;
            SQLINTEGER score = 0;
            SQLGetData(stmt, 3, SQL_C_SLONG, &score, 0, &indicator);
            benchmark::DoNotOptimize(score);
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    }
    benchmark::DoNotOptimize(bytes);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The machine is shared: each figure is the best of several repetitions, the run
// least disturbed by other work.
BENCHMARK(BM_Embedded_Raw)->Repetitions(5);
BENCHMARK(BM_Embedded_MyADO)->Repetitions(5);
BENCHMARK(BM_Odbc_Raw)->Repetitions(5);
BENCHMARK(BM_Odbc_MyADO)->Repetitions(5);

// Keeps each benchmark's time per call for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const double ns =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            const std::string name = run.run_name.function_name;
            const auto found = nanoseconds.find(name);
            if (found == nanoseconds.end() || ns < found->second)
                nanoseconds[name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const RatioReporter& reporter, const char* label, const char* ours, const char* raw,
                double goal) {
    const auto a = reporter.nanoseconds.find(ours);
    const auto b = reporter.nanoseconds.find(raw);
    if (a == reporter.nanoseconds.end() || b == reporter.nanoseconds.end() || b->second <= 0)
        return;
    const double ratio = a->second / b->second;
    std::printf("%-9s MyADO %10.0f ns  raw %10.0f ns  ratio %.2f  (goal %.1f: %s)\n", label, a->second,
                b->second, ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatio(reporter, "embedded", "BM_Embedded_MyADO", "BM_Embedded_Raw", 1.5);
    PrintRatio(reporter, "ODBC", "BM_Odbc_MyADO", "BM_Odbc_Raw", 1.2);
    benchmark::Shutdown();
    return 0;
}
