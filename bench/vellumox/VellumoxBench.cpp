// One database call as the program makes it — bind, run, read one row, remove —
// through MyADO and through the raw engine API, on both engines. Every call's result is
// checked: a failing call stops its benchmark with an error instead of being timed as a fast
// one. Repetitions of the four benchmarks run interleaved; the ratios are of the medians, with
// the ranges beside them.
#include <algorithm>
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

// Both databases are filled with ids 1 to kRows, and each timed loop cycles through the same
// range, so every lookup finds exactly one row.
constexpr int kRows = 1000;
const char* const kSelect = "SELECT id AS PersId, name AS Name, score AS Score FROM people WHERE id = ";

// Setup steps throw through this; a failing timed call is reported with SkipWithError instead, so
// that it ends only its own benchmark run.
void Require(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what);
}

// ----- embedded -----

struct EmbeddedDatabase {
    std::string folder;

    EmbeddedDatabase() {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array,
        // and folder is copied from it only afterwards.
        char pattern[] = "/tmp/vellumox-bench.XXXXXX";
        Require(mkdtemp(pattern) != nullptr, "mkdtemp");
        folder = pattern;
        vellumox::CreateEmbeddedDatabase(folder, "admin", "pw");
        MyADO admin;
        Require(admin.SetDataSource(folder, "admin", "pw", "Dove") == 1, "sign in");
        Require(admin.RunTextQuery("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, score INTEGER)") ==
                    1,
                "table");
        // The recursive query counts from 1 to kRows and derives each row from its number, so id 7
        // becomes "Person 7" with score 21, which is what RowIsRight recomputes.
        Require(
            admin.RunTextQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(kRows) +
                               ") INSERT INTO people SELECT i, 'Person ' || i, i * 3 FROM n") == 1,
            "rows");
        // The placeholders in the INSERT are positional, so the three values are bound in the
        // order of its column list. The stored body ends in "@Id", the name CallInProgramPattern
        // binds.
        admin.BindStringParam("@name", "uspGetPerson");
        admin.BindStringParam("@params", "Id");
        admin.BindStringParam("@body", std::string(kSelect) + "@Id");
        Require(admin.RunTextQuery("INSERT INTO vx_procedure(name, params, body) VALUES (?, ?, ?)") == 1,
                "proc");
    }
    ~EmbeddedDatabase() { std::filesystem::remove_all(folder); }
};

EmbeddedDatabase& Embedded() {
    // Built on the first call and shared by both embedded benchmarks, since the library may enter
    // a benchmark function many times. The folder is removed when the static is destroyed at
    // normal exit.
    static EmbeddedDatabase db;
    return db;
}

// The row every call must read: person id has name "Person <id>" and score id * 3.
bool RowIsRight(int id, const std::string& name, int score) {
    return score == id * 3 && name == "Person " + std::to_string(id);
}

// The program's pattern for one call: bind, run, read one row, remove.
void CallInProgramPattern(MyADO& session, benchmark::State& state) {
    int id = 0;
    for (auto _ : state) {
        // Steps through 1, 2, up to kRows and then back to 1: from 0 it gives 1, from 1000 it
        // gives 1 again.
        id = id % kRows + 1;
        session.BindIntParam("@Id", id);
        const int ran = session.RunStoredProcedure("uspGetPerson");
        const bool row = ran == 1 && session.IsEOF() == 0;
        // When the call fails or returns no row, the name stays empty and the score -1. Neither
        // can match a real row, whose scores run from 3 to 3000, so RowIsRight rejects the call.
        const std::string name = row ? session.GetStringField("Name") : std::string();
        const int score = row ? session.GetIntField("Score") : -1;
        // Removing the parameters is part of the timed pattern. It comes after both fields have
        // been read, and happens on a failed call too.
        session.RemoveParams();
        if (!RowIsRight(id, name, score)) {
            state.SkipWithError(("call " + std::to_string(id) + " failed or read a wrong row").c_str());
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
    }
}

void BM_Embedded_MyADO(benchmark::State& state) {
    MyADO session;
    // Signing in happens before the state loop starts the clock, so only the calls themselves are
    // timed.
    Require(session.SetDataSource(Embedded().folder, "admin", "pw", "Dove") == 1, "sign in");
    CallInProgramPattern(session, state);
}

void BM_Embedded_Raw(benchmark::State& state) {
    sqlite3* db = nullptr;
    const std::string file = Embedded().folder + "/Dove.sqlite";
    Require(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "open");
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string(kSelect) + "?1";
    // Prepared once outside the timed loop and reused for every call; the persistent flag tells
    // SQLite that the statement will be kept for long.
    Require(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) ==
                SQLITE_OK,
            "prepare");
    int id = 0;
    for (auto _ : state) {
        id = id % kRows + 1;
        bool ok = sqlite3_bind_int(statement, 1, id) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
        std::string name;
        int score = -1;
        if (ok) {
            // Result columns count from 0, so 1 is Name and 2 is Score, while the bound parameter
            // above counts from 1. The text belongs to the statement and is valid only until the
            // reset, hence the copy into name.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            name = text != nullptr ? text : "";
            score = sqlite3_column_int(statement, 2);
        }
        // The reset stands left of && so that it runs even after a failed step. SQLite refuses to
        // bind to a statement that has been stepped and not reset.
        ok = sqlite3_reset(statement) == SQLITE_OK && ok;
        // A reset keeps the bound values, so they are cleared separately, as the counterpart of
        // RemoveParams in the MyADO loop.
        sqlite3_clear_bindings(statement);
        if (!ok || !RowIsRight(id, name, score)) {
            state.SkipWithError(("call " + std::to_string(id) + " failed or read a wrong row").c_str());
            break;
        }
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// ----- ODBC on a throwaway PostgreSQL cluster -----

std::string ReadLine(const std::string& file) {
    // A file that cannot be opened gives an empty string, not an error.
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
        // The start script leaves the port and the password in files in dir, so they can be read
        // only once it has succeeded.
        port = ReadLine(dir + "/port");
        password = ReadLine(dir + "/superuser.pw");
        // Holds the same rows as the embedded database. The function's column order matters:
        // BM_Odbc_Raw reads Name and Score by position, as columns 2 and 3.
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
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before psql opens it.
        std::ofstream(file) << schema;
        // ON_ERROR_STOP makes psql exit with a non-zero status at the first failing SQL statement,
        // which the check below relies on. -X keeps a personal psqlrc from changing the session.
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
    // Only the ODBC benchmarks call this, so a run filtered to the embedded ones does not start a
    // PostgreSQL server.
    static PostgresCluster cluster;
    return cluster;
}

void BM_Odbc_MyADO(benchmark::State& state) {
    MyADO session;
    vellumox::Options options;
    // Set before SetDataSource connects, and the same driver that BM_Odbc_Raw names in its
    // connection string, so both sides measure the same driver.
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
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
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
    // SQLBindParameter stores the addresses of these two variables and SQLExecute reads them
    // later, so they live outside the loop body.
    SQLINTEGER parameter = 0;
    SQLLEN parameterIndicator = 0;
    for (auto _ : state) {
        id = id % kRows + 1;
        parameter = id;
        bool ok = SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                                 &parameter, 0, &parameterIndicator)) &&
                  SQL_SUCCEEDED(SQLExecute(stmt)) && SQL_SUCCEEDED(SQLFetch(stmt));
        std::string name;
        SQLINTEGER score = -1;
        if (ok) {
            // The same work as MyADO: the text as UTF-16, then as the program's 8-bit text.
            SQLWCHAR wide[128];
            // Receives the text's length in bytes, not characters, so the loop divides by the size
            // of SQLWCHAR. A negative value means null or unknown length and counts as a failure.
            // The longest name, "Person 1000", takes 11 of the 128 units.
            SQLLEN indicator = 0;
            ok = SQL_SUCCEEDED(SQLGetData(stmt, 2, SQL_C_WCHAR, wide, sizeof wide, &indicator)) &&
                 indicator >= 0;
            for (SQLLEN i = 0; ok && i < indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR)); ++i)
                name += static_cast<char>(wide[i]);
            ok = ok && SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_SLONG, &score, 0, &indicator));
        }
        // Closing the cursor keeps the prepared statement but lets it be executed again; it runs
        // on failure too. The parameter binding is dropped separately below, which is why each
        // pass binds anew.
        ok = SQL_SUCCEEDED(SQLFreeStmt(stmt, SQL_CLOSE)) && ok;
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        if (!ok || !RowIsRight(id, name, score)) {
            state.SkipWithError(("call " + std::to_string(id) + " failed or read a wrong row").c_str());
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The machine is shared: every benchmark runs several times, interleaved with the others (see
// main), and its figure is the median of its runs, given with their range.
constexpr int kRepetitions = 7;
BENCHMARK(BM_Embedded_Raw)->Repetitions(kRepetitions);
BENCHMARK(BM_Embedded_MyADO)->Repetitions(kRepetitions);
BENCHMARK(BM_Odbc_Raw)->Repetitions(kRepetitions);
BENCHMARK(BM_Odbc_MyADO)->Repetitions(kRepetitions);

// Keeps each benchmark's time per call, run by run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the bare function name, without the repetition suffix the console shows, so
    // PrintRatio can look it up by the name given in main.
    std::map<std::string, std::vector<double>> nanoseconds;
    std::vector<std::string> failed;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                failed.push_back(name + ": " + run.error_message);
                continue;
            }
            // With repetitions the library also reports aggregates such as mean and median;
            // counting those as runs would distort the figures.
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            // The adjusted time is in the benchmark's own unit. Dividing by the multiplier gives
            // seconds, then nanoseconds: 2.5 microseconds / 1e6 * 1e9 = 2500.
            nanoseconds[name].push_back(run.GetAdjustedRealTime() /
                                        benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

struct Summary {
    double median = 0, low = 0, high = 0;
};

// Takes a copy because it sorts. The list must not be empty, which PrintRatio ensures by its size
// check. Seven values give the one at index 3; four would give the mean of indexes 1 and 2.
Summary Summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// False when a side has no clean runs (a call failed): no ratio is printed then.
bool PrintRatio(const RatioReporter& reporter, const char* label, const char* ours, const char* raw,
                double goal) {
    const auto a = reporter.nanoseconds.find(ours);
    const auto b = reporter.nanoseconds.find(raw);
    if (a == reporter.nanoseconds.end() || b == reporter.nanoseconds.end() ||
        a->second.size() != static_cast<std::size_t>(kRepetitions) ||
        b->second.size() != static_cast<std::size_t>(kRepetitions)) {
        std::printf("%-9s no ratio: a benchmark did not complete all its runs\n", label);
        return false;
    }
    const Summary x = Summarize(a->second), y = Summarize(b->second);
    const double ratio = x.median / y.median;
    // The bracketed ratio range is the widest the runs allow: with MyADO at 10-14 and raw at 8-10
    // it prints 1.00-1.75. A missed goal is only printed and does not change the result.
    std::printf("%-9s MyADO %9.0f ns [%.0f-%.0f]  raw %9.0f ns [%.0f-%.0f]  ratio %.2f [%.2f-%.2f]  (goal "
                "%.1f: %s)\n",
                label, x.median, x.low, x.high, y.median, y.low, y.high, ratio, x.low / y.high,
                x.high / y.low, goal, ratio <= goal ? "met" : "NOT met");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Runs alternate between the benchmarks, so that a disturbance touches all of them alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed before the user's own arguments, which are parsed later, so the same flag given on
    // the command line takes precedence.
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Initialize has removed the flags it knows and lowered count, so whatever remains is unknown.
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bool complete = PrintRatio(reporter, "embedded", "BM_Embedded_MyADO", "BM_Embedded_Raw", 1.5);
    // PrintRatio stands left of && so that the ODBC line is printed even when the embedded ratio
    // is incomplete.
    complete = PrintRatio(reporter, "ODBC", "BM_Odbc_MyADO", "BM_Odbc_Raw", 1.2) && complete;
    for (const std::string& failure : reporter.failed)
        std::printf("FAILED %s\n", failure.c_str());
    benchmark::Shutdown();
    return complete && reporter.failed.empty() ? 0 : 1;
}
