// novarel-db's command line: arguments, passwords, and clear failures that leave nothing.
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <novarel_db/AccessStatements.h>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <novarel_db/NovarelDbTool.h>
#include <novarel_db/SqlSources.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vellumox/MyADO.h>
#include <vellumox/Session.h>

namespace fs = std::filesystem;

namespace {

// Runs the command-line tool inside the test process through RunNovarelDb, with its output,
// environment and typed passwords supplied by the Tool helper, then checks the exit status, the
// messages and what is left on disk or on the server. In these tests 0 means done, 1 means the
// work itself failed and 2 means the arguments or the password could not be used. The upgrade
// tests turn a database into text before and after the tool runs and compare the two. The
// PostgreSQL one works on a database named Dove that the whole cluster shares, so it drops that
// database first and last.
struct ToolRun {
    int status;
    std::string out, err;
};

// With the default arguments the tool's lookups find no environment variable and no terminal, so a
// test has to hand over each password it wants found.
ToolRun Tool(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
             std::vector<std::string> typed = {}) {
    std::ostringstream out, err;
    novarel::db::ToolIo io{out, err,
                           [env](const std::string& name) -> std::optional<std::string> {
                               // A missing name gives nullopt, which the tool can tell apart from
                               // a variable that is set but empty.
                               auto it = env.find(name);
                               return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
                           },
                           [&typed](const std::string&) -> std::optional<std::string> {
                               // An empty list stands for having no terminal to ask. The same
                               // answer comes once the typed texts are used up.
                               if (typed.empty())
                                   return std::nullopt;
                               // Each prompt takes the next text in order, whatever the prompt
                               // says. {"typed", "other"} therefore answers the first question and
                               // then its repetition.
                               std::string next = typed.front();
                               typed.erase(typed.begin());
                               return next;
                           }};
    const int status = novarel::db::RunNovarelDb(args, io);
    return {status, out.str(), err.str()};
}

TEST(NovarelDbTool, HelpDescribesBothCommandsAndThePasswords) {
    const ToolRun run = Tool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word :
         {"create", "demo", "--folder", "--server", "--projects", "--today", "NOVAREL_DB_PASSWORD",
          "--password-file", "without echo", "01/01/1901", "Exempt"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    // Help wins over missing options: demo without --projects would otherwise end with status 2.
    EXPECT_EQ(Tool({"demo", "--help"}).status, 0);
}

TEST(NovarelDbTool, BadArgumentsExitWithTwoAndWriteNothing) {
    novarel::test::TempDir dir;
    const std::string folder = (dir.Path() / "db").string();
    // Each list has one thing wrong, such as --folder together with --server, a password given
    // inline, an option without its value, a negative count or a day that February does not have.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"create", "--folder", folder},
        {"create", "--admin", "boss"},
        {"create", "--folder", folder, "--server", "h:1", "--admin", "boss"},
        {"create", "--folder", folder, "--admin", "boss", "--superuser", "postgres"},
        {"create", "--folder", folder, "--admin", "boss", "--password", "inline"},
        {"create", "--folder", folder, "--admin", "boss", "stray"},
        {"create", "--folder", folder, "--admin"},
        {"demo", "--folder", folder, "--user", "boss", "--projects", "abc"},
        {"demo", "--folder", folder, "--user", "boss", "--projects", "-3"},
        {"demo", "--folder", folder, "--user", "boss"},
        {"demo", "--folder", folder, "--user", "boss", "--projects", "5", "--today", "2/30/2010"},
    };
    for (const auto& args : cases) {
        // The joined arguments go into the trace, so a failure names the list that caused it.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        // The password is always supplied here, so a missing one cannot be what produces status 2.
        const ToolRun run = Tool(args, {{"NOVAREL_DB_PASSWORD", "pw"}});
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(run.err.empty());
    }
    // The folder did not exist before the loop. If it exists now, some run acted before it had
    // checked its arguments.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(NovarelDbTool, CreateReadsThePasswordFromFileEnvironmentOrTerminal) {
    novarel::test::TempDir dir;
    const fs::path passwordFile = dir.Path() / "pw";
    // The file ends with a line break, yet the sign-in further down uses "from file" without one,
    // so the break must not become part of the password.
    std::ofstream(passwordFile) << "from file\n";
    const std::string a = (dir.Path() / "a").string(), b = (dir.Path() / "b").string(),
                      c = (dir.Path() / "c").string();
    EXPECT_EQ(
        Tool({"create", "--folder", a, "--admin", "boss", "--password-file", passwordFile.string()}).status,
        0);
    EXPECT_EQ(
        Tool({"create", "--folder", b, "--admin", "boss"}, {{"NOVAREL_DB_PASSWORD", "from env"}}).status, 0);
    // Typed twice; a mismatch refuses.
    EXPECT_EQ(Tool({"create", "--folder", c, "--admin", "boss"}, {}, {"typed", "other"}).status, 2);
    // The next create uses the same folder, and it would be refused if the mismatch had left a
    // database there.
    EXPECT_FALSE(fs::exists(c));
    EXPECT_EQ(Tool({"create", "--folder", c, "--admin", "boss"}, {}, {"typed", "typed"}).status, 0);
    // No terminal and nothing else: a clear refusal.
    const ToolRun none = Tool({"create", "--folder", (dir.Path() / "d").string(), "--admin", "boss"});
    // A password that cannot be found counts as a usage error, status 2, and the message names the
    // variable that would supply it.
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("NOVAREL_DB_PASSWORD"), std::string::npos);

    // The password each was given signs in: demo as that administrator.
    for (const auto& [folder, password] :
         std::vector<std::pair<std::string, std::string>>{{a, "from file"}, {b, "from env"}, {c, "typed"}}) {
        const ToolRun demo =
            Tool({"demo", "--folder", folder, "--user", "boss", "--projects", "3", "--today", "03/15/2010"},
                 {{"NOVAREL_DB_PASSWORD", password}});
        EXPECT_EQ(demo.status, 0) << demo.err;
        EXPECT_NE(demo.out.find("Added 3 projects"), std::string::npos);
        // Here the arguments are fine and the sign-in fails, so the status is 1 and not 2. Leaving
        // out --today is allowed.
        EXPECT_EQ(Tool({"demo", "--folder", folder, "--user", "boss", "--projects", "3"},
                       {{"NOVAREL_DB_PASSWORD", "wrong"}})
                      .status,
                  1);
    }
}

TEST(NovarelDbTool, FolderWithADatabaseIsRefusedAndLeftAlone) {
    novarel::test::TempDir dir;
    const std::string folder = dir.String();
    // The folder already exists but is empty, and create accepts that; what it refuses below is a
    // folder holding a database.
    ASSERT_EQ(Tool({"create", "--folder", folder, "--admin", "boss"}, {{"NOVAREL_DB_PASSWORD", "pw"}}).status,
              0);
    const fs::path file = dir.Path() / "Dove.sqlite";
    // Size and modification time are taken before the second run, so that either a rewrite or a
    // truncation would show.
    const auto size = fs::file_size(file);
    const auto time = fs::last_write_time(file);
    // The second run names another administrator, so it would have to change the database if it
    // went through.
    const ToolRun again =
        Tool({"create", "--folder", folder, "--admin", "other"}, {{"NOVAREL_DB_PASSWORD", "pw"}});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds"), std::string::npos);
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(fs::last_write_time(file), time);
    // Nothing but the database in the folder: no work files left over.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Gives the permission bits together with the set-id and sticky bits; the mask 07777 removes the
// file type that st_mode also carries.
unsigned Mode(const fs::path& path) {
    // Zeroed first, so that a failed stat records a test failure and then gives 0 instead of stray
    // memory.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Restores the process's file-creation mask when the test ends.
struct ScopedUmask {
    mode_t saved;
    // umask sets the new mask and returns the old one, so a single call both saves and replaces
    // it. The mask belongs to the whole process, not to one thread.
    explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
    // A destructor also runs when an ASSERT leaves the test early, so later tests do not inherit
    // the open mask.
    ~ScopedUmask() { ::umask(saved); }
};

TEST(NovarelDbTool, EmbeddedDatabaseIsReadableByItsOwnerOnly) {
    novarel::test::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    // Neither level exists yet, so create has to make both, and the mode of each is checked.
    const fs::path folder = dir.Path() / "office" / "dove";
    // Even a process that would make every file world-writable gets private ones.
    const ScopedUmask open(0);
    ASSERT_EQ(
        Tool({"create", "--folder", folder.string(), "--admin", "boss"}, {{"NOVAREL_DB_PASSWORD", "pw"}})
            .status,
        0);
    EXPECT_EQ(Mode(dir.Path() / "office"), 0700u);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder / "Dove.sqlite"), 0600u);
    EXPECT_EQ(Mode(dir.Path()), 0755u); // a folder that was there keeps its permissions

    // Working on it makes the engine's side files; they are no wider than the database.
    MyADO session;
    ASSERT_EQ(session.SetDataSource(folder.string(), "boss", "pw", "Dove"), 1);
    ASSERT_EQ(session.RunTextQuery("CREATE TABLE scratch(x)"), 1);
    // SQLite removes these two files when the last connection closes, so the session above has to
    // stay open while they are looked at.
    for (const char* side : {"Dove.sqlite-wal", "Dove.sqlite-shm"}) {
        ASSERT_TRUE(fs::exists(folder / side)) << side;
        EXPECT_EQ(Mode(folder / side), 0600u) << side;
    }
}

TEST(NovarelDbTool, DemoWithoutADatabaseOrServerFailsClearly) {
    novarel::test::TempDir dir;
    const ToolRun noDb = Tool({"demo", "--folder", dir.String(), "--user", "boss", "--projects", "3"},
                              {{"NOVAREL_DB_PASSWORD", "pw"}});
    EXPECT_EQ(noDb.status, 1);
    EXPECT_NE(noDb.err.find("no Dove database"), std::string::npos);
    // SQLite by default creates a missing file on opening, so a failed demo could leave an empty
    // database behind; this shows that it does not.
    EXPECT_FALSE(fs::exists(dir.Path() / "Dove.sqlite"));
    // Both passwords are given so that the run gets as far as connecting, which is the step meant
    // to fail.
    const ToolRun noServer = Tool({"create", "--server", "127.0.0.1:1", "--admin", "boss"},
                                  {{"NOVAREL_DB_PASSWORD", "pw"}, {"NOVAREL_DB_SUPERUSER_PASSWORD", "pw"}});
    EXPECT_EQ(noServer.status, 1);
    EXPECT_NE(noServer.err.find("cannot sign in to 127.0.0.1:1"), std::string::npos);
}

// Every table of the PostgreSQL database but the history's, each with a digest of all its rows.
std::string PostgresContents(const novarel::test::PgCluster& cluster) {
    using novarel::test::RunPgSql;
    // Gathers one line per table: its name, its row count and a digest. The rows are sorted as
    // text before they are hashed, so the order in which the server stores them makes no
    // difference. An empty table gives 0 and an empty digest.
    std::string all;
    const std::string tables = RunPgSql(cluster,
                                        "SELECT string_agg(tablename, ' ' ORDER BY tablename) FROM pg_tables "
                                        "WHERE schemaname = 'public' AND tablename NOT IN ('changehistory', "
                                        "'exportlog')",
                                        "Dove");
    // The names come back as one text with spaces between them and go into the next query
    // unquoted, so this relies on plain lower-case table names without spaces.
    std::istringstream names(tables);
    for (std::string table; names >> table;)
        all +=
            table + " " +
            RunPgSql(cluster,
                     "SELECT count(*) || ' ' || coalesce(md5(string_agg(x::text, ',' ORDER BY x::text)), '') "
                     "FROM " +
                         table + " x",
                     "Dove") +
            "\n";
    return all;
}

TEST(NovarelDbTool, UpgradeGivesAnEarlierPostgresDoveTheDatesTo2099AndTheTreeReadAndChangesNothingElse) {
    namespace db = novarel::db;
    using novarel::test::RunPgSql;
    const auto cluster = novarel::test::ReadPgCluster();
    // Clears what an interrupted run may have left. FORCE ends sessions still connected to the
    // database, which would otherwise block the drop.
    RunPgSql(cluster, "DROP DATABASE IF EXISTS \"Dove\" WITH (FORCE)");
    db::PostgresCreateOptions create;
    create.server = cluster.ServerText();
    create.superuser = cluster.superuser;
    create.superuserPassword = cluster.password;
    // Roles belong to the cluster and outlive a dropped database, so a fixed name could collide
    // with one from an earlier run.
    create.admin = novarel::test::UniqueName("boss");
    create.adminPassword = "pw-of-the-boss";
    create.history = false; // as today's create made it
    db::DatabaseCreator::CreatePostgres(create);
    {
        // The session lives in a block of its own and is gone before the schema is taken back to
        // its earlier state.
        db::DoveSession admin;
        admin.SignIn(create.server, create.admin, create.adminPassword, "Dove", "demo");
        db::DemoOptions demo;
        demo.projects = 40;
        db::DemoGenerator::Fill(admin, db::Dbms::PostgreSql, demo);
    }
    const std::string rows = PostgresContents(cluster);
    // With 40 projects the line begins "projects 40", so this match proves that the digests were
    // not taken over empty tables.
    EXPECT_NE(rows.find("projects 4"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("changehistory"), std::string::npos);
    // As an earlier version made it: no year after 2030, and neither the tree nor the efforts read in
    // one call.
    RunPgSql(
        cluster,
        "DROP FUNCTION uspgettreebystatus(integer); DROP FUNCTION usploadpebypersidrange(integer, integer)",
        "Dove");
    // Rebuilds the older date functions from today's text by turning each 2099 into 2030. Both are
    // four characters long, so the position stays valid, and the replaced text no longer matches,
    // so the search moves on and ends.
    std::string earlier(db::PostgresDatesSql());
    for (std::size_t at = earlier.find("2099"); at != std::string::npos; at = earlier.find("2099", at))
        earlier.replace(at, 4, "2030");
    RunPgSql(cluster, earlier, "Dove");
    // A date after 2030 and before 2100: the earlier functions refuse it and the upgraded ones
    // take it, which makes it the probe for whether an upgrade has happened.
    const std::string date2031 = "SELECT dove_date('06/30/2031')";
    EXPECT_THROW(RunPgSql(cluster, date2031, "Dove"), std::runtime_error);
    // One digest over the name and body of the public functions that the upgrade must not touch.
    // Those it replaces or adds are left out by name; without that the digest would differ after a
    // correct upgrade.
    const std::string others =
        "SELECT md5(string_agg(proname || prosrc, ',' ORDER BY proname)) FROM pg_proc "
        "WHERE pronamespace = 'public'::regnamespace "
        "AND proname NOT IN ('dove_date', 'uspgettreebystatus', 'usploadpebypersidrange', "
        "'dove_record_change', "
        "'usploadprojecthistory', 'usploadpersonhistory', 'usplogexport', 'usploadexportlog')";
    const std::string before = RunPgSql(cluster, others, "Dove");

    // Only an administrator of the database may, not one of the program's users.
    const std::string clerk = novarel::test::UniqueName("clerk");
    // The clerk joins the role that PgRolesFor names for the program's users, and so has their
    // rights without being an administrator.
    RunPgSql(cluster, "CREATE ROLE " + clerk + " LOGIN PASSWORD 'pw-of-the-clerk' IN ROLE " +
                          novarel::test::PgIdentifier(db::PgRolesFor("Dove").users));
    const ToolRun refused = Tool({"upgrade", "--server", create.server, "--user", clerk},
                                 {{"NOVAREL_DB_PASSWORD", "pw-of-the-clerk"}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no administrator of Dove"), std::string::npos) << refused.err;
    // The probe date still fails, so the refused run did not install the new functions before it
    // noticed who was asking.
    EXPECT_THROW(RunPgSql(cluster, date2031, "Dove"), std::runtime_error);
    // The program's user, as the program signs in: the reads of many rows are not offered yet.
    MyADO program;
    // The options have to be set before SetDataSource, because the ODBC driver is chosen when the
    // session connects. This one session stays signed in through both upgrades, so its later
    // answers show that a running program finds the new procedures without signing in again.
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    vellumox::SetOptions(program, options);
    ASSERT_EQ(program.SetDataSource(create.server, clerk, "pw-of-the-clerk", "Dove"), 1);
    EXPECT_EQ(vellumox::OffersProcedure(program, "uspGetTreebyStatus"), vellumox::Offered::No);
    EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadPEbyPersIdRange"), vellumox::Offered::No);

    // The second pass repeats the checks on a database that is already upgraded, so a step that
    // cannot run twice would fail here.
    for (int run = 0; run < 2; ++run) { // again: nothing more to do
        const ToolRun upgraded = Tool({"upgrade", "--server", create.server, "--user", create.admin},
                                      {{"NOVAREL_DB_PASSWORD", create.adminPassword}});
        EXPECT_EQ(upgraded.status, 0) << upgraded.err;
        EXPECT_NE(upgraded.out.find("up to date"), std::string::npos) << upgraded.out;
        EXPECT_EQ(RunPgSql(cluster, date2031, "Dove"), "2031-06-30");
        // The other end of the range: 2100 is still refused, so the check was widened and not
        // removed.
        EXPECT_THROW(RunPgSql(cluster, "SELECT dove_date('1/1/2100')", "Dove"), std::runtime_error);
        EXPECT_EQ(RunPgSql(cluster, others, "Dove"), before);
        EXPECT_EQ(PostgresContents(cluster), rows); // every row kept
        // The history: the program's users have it but for the export log; what they change is
        // recorded with their name.
        EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadProjectHistory"), vellumox::Offered::Yes);
        EXPECT_EQ(vellumox::OffersProcedure(program, "uspLogExport"), vellumox::Offered::Yes);
        // The users may add to the export log but not read it. OffersProcedure also answers No for
        // a function that the login may not execute.
        EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadExportLog"), vellumox::Offered::No);
        // The backslash makes the underscore literal, since LIKE otherwise lets it match any
        // character. Finding 16 again in the second pass shows that the triggers were not added
        // twice.
        EXPECT_EQ(RunPgSql(cluster,
                           "SELECT count(*) FROM pg_trigger WHERE tgname LIKE '%\\_history' OR tgname LIKE "
                           "'%\\_history\\_update'",
                           "Dove"),
                  "16");
        // The reads of many rows are there, and the program's users may run them.
        EXPECT_EQ(vellumox::OffersProcedure(program, "uspGetTreebyStatus"), vellumox::Offered::Yes);
        EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadPEbyPersIdRange"), vellumox::Offered::Yes);
        program.BindIntParam("@status", 0);
        EXPECT_EQ(program.RunStoredProcedure("uspGetTreebyStatus"), 1);
        // Parameters stay bound after a call, so without this the next procedure would also be
        // sent @status.
        program.RemoveParams();
        program.BindIntParam("@FromPersId", 1);
        program.BindIntParam("@ToPersId", 100);
        EXPECT_EQ(program.RunStoredProcedure("uspLoadPEbyPersIdRange"), 1);
        program.RemoveParams();
        // PostgreSQL lets PUBLIC execute a new function unless that is revoked. The count of 0
        // shows that the two functions are open to the program's roles and not to every login.
        EXPECT_EQ(RunPgSql(cluster,
                           "SELECT count(*) FROM pg_proc WHERE proname IN ('uspgettreebystatus', "
                           "'usploadpebypersidrange') "
                           "AND has_function_privilege('public', oid, 'EXECUTE')",
                           "Dove"),
                  "0");
    }
    // Writes as the clerk, through a procedure that was there before the upgrade, so the history
    // row has to come from the database and not from the caller.
    program.BindStringParam("@PTime", "37.25 test");
    program.BindStringParam("@Start", "1/2/1999");
    program.BindStringParam("@Finish", "2/3/1999");
    program.BindIntParam("@PeID", 1);
    ASSERT_EQ(program.RunStoredProcedure("uspEditPeHistory"), 1);
    program.RemoveParams();
    // The history holds one row for each changed field. Sorting by field gives a fixed order, and
    // the dates appear in ISO form although they were sent as month/day/year.
    EXPECT_EQ(RunPgSql(cluster,
                       "SELECT string_agg(field || '=' || newvalue, ',' ORDER BY field) FROM changehistory "
                       "WHERE changedby = " +
                           novarel::test::PgLiteral(clerk) + " AND tablename = 'pehistory' AND rowkey = 1",
                       "Dove"),
              "enddate=1999-02-03,ptime=37.25 test,start=1999-01-02");
    program = MyADO(); // signed out before the database goes
    // The roles go after the database, because PostgreSQL refuses to drop a role that objects
    // still depend on.
    RunPgSql(cluster,
             "DROP DATABASE \"Dove\" WITH (FORCE); DROP ROLE " + clerk + "; DROP ROLE " + create.admin);
}

// The lines of EmbeddedContents that are about the history and the export log (`history`), or the
// others.
std::string HistoryLines(const std::string& contents, bool history) {
    std::string out;
    for (std::size_t begin = 0; begin < contents.size();) {
        // A last line without a break makes find return npos; min turns that into the length of
        // the text, and begin then passes the end and stops the loop.
        const std::size_t end = std::min(contents.find('\n', begin), contents.size());
        // The lower-case copy is used for searching, and the line itself is passed on unchanged.
        std::string line = contents.substr(begin, end - begin), lower = line;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // One mark anywhere in the line is enough. That works for whole objects because
        // EmbeddedContents writes each definition on a single line.
        bool about = false;
        for (const char* mark : {"changehistory", "exportlog", "_history_", "usploadprojecthistory",
                                 "usploadpersonhistory", "usplogexport"})
            about = about || lower.find(mark) != std::string::npos;
        // Each line satisfies exactly one of the two values of history, so the two calls together
        // account for the whole text.
        if (about == history)
            out += line + "\n";
        begin = end + 1;
    }
    return out;
}

// Returns column n of the first row, so the query must name its result n. A failed sign-in or
// query gives -1, which a polling caller can treat as "not yet". Each call signs in anew as boss,
// so it works for databases created with that name and the password pw.
int Rows(const fs::path& folder, const std::string& sql) {
    MyADO session;
    if (session.SetDataSource(folder.string(), "boss", "pw", "Dove") != 1 || session.RunTextQuery(sql) != 1)
        return -1;
    return session.GetIntField("n");
}

// Every row of every table of the embedded database but the history's, as text, and every object of
// its schema: what an upgrade must keep as it was.
std::string EmbeddedContents(const fs::path& folder, const std::string& user, const std::string& password) {
    MyADO session;
    if (session.SetDataSource(folder.string(), user, password, "Dove") != 1)
        return "cannot sign in";
    // Reads one column to the end and returns copies. A session has one current result, which the
    // next query replaces, so the nested loops below could not walk live results. A failure
    // becomes a text of its own and so shows up in the comparison.
    const auto column = [&](const std::string& sql, const std::string& name) {
        std::vector<std::string> values;
        if (session.RunTextQuery(sql) != 1)
            return std::vector<std::string>{"failed: " + sql};
        for (; !session.IsEOF(); session.MoveNext())
            values.push_back(session.GetStringField(name));
        return values;
    };
    std::string all;
    for (const std::string& table : column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                           "LIKE 'sqlite%' AND name NOT IN "
                                           "('changehistory', 'exportlog') ORDER BY name",
                                           "name")) {
        // Builds one SQL expression that joins the row's columns with commas. quote() writes a
        // null as the word NULL and puts text in quotes, so null and empty stay different, and a
        // null does not blank out the joined row.
        std::string quoted;
        for (const std::string& name : column("PRAGMA table_info(\"" + table + "\")", "name"))
            // One line per row: a line break inside a value is shown as "\n".
            quoted += (quoted.empty() ? "" : " || ',' || ") + std::string("replace(quote(\"") + name +
                      "\"), char(10), '\\n')";
        all += table + ":\n";
        // Rows are ordered by their own text, so a different storage order does not count as a
        // change.
        for (const std::string& row :
             column("SELECT " + quoted + " AS v FROM \"" + table + "\" ORDER BY 1", "v"))
            all += row + "\n";
    }
    // SQLite keeps no SQL text for the indexes it makes by itself; coalesce turns that null into
    // empty text so that their names are still listed.
    for (const std::string& object :
         column("SELECT type || ' ' || name || ': ' || replace(coalesce(sql, ''), char(10), '\\n') AS v "
                "FROM sqlite_master ORDER BY name",
                "v"))
        all += object + "\n";
    return all;
}

TEST(NovarelDbTool, UpgradeGivesAnEmbeddedDoveMadeBeforeTheHistoryTheHistoryAndKeepsEveryRow) {
    namespace db = novarel::db;
    // dir holds the database to be upgraded; fresh later receives a newly made one to compare it
    // with.
    novarel::test::TempDir dir, fresh;
    // As today's create made it, with demo data and a user of the program.
    db::DatabaseCreator::CreateEmbedded(dir.String(), "boss", "pw", false);
    {
        db::DoveSession admin;
        admin.SignIn(dir.String(), "boss", "pw", "Dove", "demo");
        db::DemoOptions demo;
        demo.projects = 40;
        db::DemoGenerator::Fill(admin, db::Dbms::Embedded, demo);
        // Creates the clerk with the same statements that the library offers for granting access,
        // passing the values separately from the SQL text.
        for (const auto& statement :
             db::AccessStatementsFor(db::Dbms::Embedded, "clerk", "pw-of-the-clerk")) {
            std::vector<db::SqlValue> values;
            for (const std::string& value : statement.values)
                values.push_back(db::SqlValue::Text(value));
            admin.Run(statement.text, values);
        }
    }
    const std::string before = EmbeddedContents(dir.Path(), "boss", "pw");
    // Guards the comparisons below: two failed sign-ins would also give equal texts, but those
    // would hold no projects table.
    ASSERT_NE(before.find("projects:\n"), std::string::npos);
    MyADO program;
    // This session stays open across the upgrade, and the same object is asked again afterwards.
    ASSERT_EQ(program.SetDataSource(dir.String(), "clerk", "pw-of-the-clerk", "Dove"), 1);
    EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadProjectHistory"), vellumox::Offered::No);

    // Only an administrator of the database may, not one of the program's users.
    const ToolRun refused = Tool({"upgrade", "--folder", dir.String(), "--user", "clerk"},
                                 {{"NOVAREL_DB_PASSWORD", "pw-of-the-clerk"}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no administrator"), std::string::npos) << refused.err;
    // The refused upgrade must leave both the rows and the schema as they were.
    EXPECT_EQ(EmbeddedContents(dir.Path(), "boss", "pw"), before);

    const ToolRun upgraded =
        Tool({"upgrade", "--folder", dir.String(), "--user", "boss"}, {{"NOVAREL_DB_PASSWORD", "pw"}});
    EXPECT_EQ(upgraded.status, 0) << upgraded.err;
    EXPECT_NE(upgraded.out.find("change history"), std::string::npos) << upgraded.out;
    // Every row and every object as they were; the history's objects as a new database has them.
    const std::string after = EmbeddedContents(dir.Path(), "boss", "pw");
    // The text is compared in two halves: what is not about the history has to be identical, and
    // the history part, empty before, has to equal that of a new database.
    EXPECT_EQ(HistoryLines(after, false), HistoryLines(before, false));
    EXPECT_EQ(HistoryLines(before, true), "");
    // Leaving out the last argument creates the database with the history, unlike the call at the
    // start of this test.
    db::DatabaseCreator::CreateEmbedded(fresh.String(), "boss", "pw");
    const std::string made = HistoryLines(EmbeddedContents(fresh.Path(), "boss", "pw"), true);
    // Shows that the expected text is not empty, since otherwise an upgrade that added nothing
    // would pass the next check.
    EXPECT_NE(made.find("trigger projects_history_update"), std::string::npos);
    EXPECT_EQ(HistoryLines(after, true), made);

    // The program's users have it, and their changes are recorded.
    EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadProjectHistory"), vellumox::Offered::Yes);
    EXPECT_EQ(vellumox::OffersProcedure(program, "uspLoadExportLog"), vellumox::Offered::No);
    program.BindIntParam("@PeId", 1);
    // Deletes row 1 as the clerk; the history must then hold exactly one entry with action D under
    // that name.
    ASSERT_EQ(program.RunStoredProcedure("uspDeletePE"), 1);
    program.RemoveParams();
    EXPECT_EQ(Rows(dir.Path(),
                   "SELECT count(*) AS n FROM changehistory WHERE ChangedBy = 'clerk' AND Action = 'D' "
                   "AND TableName = 'pe' AND RowKey = 1"),
              1);

    // Again: nothing to do, and nothing written.
    const auto written = fs::last_write_time(dir.Path() / "Dove.sqlite");
    const ToolRun again =
        Tool({"upgrade", "--folder", dir.String(), "--user", "boss"}, {{"NOVAREL_DB_PASSWORD", "pw"}});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(dir.Path() / "Dove.sqlite"), written);
    EXPECT_EQ(Tool({"upgrade", "--folder", (dir.Path() / "none").string(), "--user", "boss"},
                   {{"NOVAREL_DB_PASSWORD", "pw"}})
                  .status,
              1);
}

} // namespace

// A backup taken while another process writes as fast as it can: a consistent copy, private, that
// signs in and passes the checks; then a damaged copy fails them with a clear word.
TEST(NovarelDbTool, ABackupTakenWhileAnotherProcessWritesIsWholeAndADamagedOneFailsTheCheck) {
    novarel::test::TempDir dir;
    const fs::path folder = dir.Path() / "dove";
    ASSERT_EQ(
        Tool({"create", "--folder", folder.string(), "--admin", "boss"}, {{"NOVAREL_DB_PASSWORD", "pw"}})
            .status,
        0);
    {
        MyADO setup;
        ASSERT_EQ(setup.SetDataSource(folder.string(), "boss", "pw", "Dove"), 1);
        // 500 random bytes written as hex are 1000 characters, so the 8000 rows below come to
        // about 8 MB.
        ASSERT_EQ(setup.RunTextQuery("CREATE TABLE scratch(n INTEGER PRIMARY KEY, pad TEXT)"), 1);
        // Some megabytes, so that the copy takes more than a moment while the writer goes on.
        ASSERT_EQ(setup.RunTextQuery("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                                     "WHERE i < 8000) INSERT INTO scratch(pad) "
                                     "SELECT hex(randomblob(500)) FROM k"),
                  1);
    }
    // The writer is the engine's own shell in a process of its own, fed one insert after another
    // until the backup is over; the backup starts once it has written 200 rows.
    const std::string shell = "sqlite3 -batch '" + (folder / "Dove.sqlite").string() + "' >/dev/null";
    std::signal(SIGPIPE, SIG_IGN); // a shell that died is seen at pclose, not as a signal
    FILE* writer = ::popen(shell.c_str(), "w");
    ASSERT_NE(writer, nullptr);
    // Makes the shell wait up to ten seconds for a lock instead of failing an insert at once.
    std::fputs(".timeout 10000\n", writer);
    // Set by the test's thread and read by the feeder, hence atomic.
    std::atomic<bool> backedUp{false};
    std::thread feeder([&] {
        while (!backedUp) {
            // Each insert is a transaction of its own, and the flush sends it straight away
            // instead of leaving it in the stream's buffer.
            std::fputs("INSERT INTO scratch(pad) VALUES (hex(randomblob(500)));\n", writer);
            std::fflush(writer);
        }
    });
    // 8000 rows from the setup plus 200 from the writer. A read that fails gives -1, which is also
    // below 8200, so the loop simply tries again.
    while (Rows(folder, "SELECT count(*) AS n FROM scratch") < 8200)
        std::this_thread::yield();
    const fs::path copy = dir.Path() / "backups" / "dove-copy.sqlite";
    fs::create_directories(copy.parent_path());
    // backup is given neither a user nor a password.
    const ToolRun backup = Tool({"backup", "--folder", folder.string(), "--to", copy.string()});
    // Counted after the backup has returned and while the writer still runs, so it is an upper
    // limit for what the copy can hold.
    const int rowsWhenDone = Rows(folder, "SELECT count(*) AS n FROM scratch");
    // The feeder has to be stopped and joined before pclose, because it writes to the same stream.
    // Nothing between starting and joining it may leave the test, since destroying a running
    // std::thread ends the process; that is why the backup's status is asserted only afterwards.
    backedUp = true;
    feeder.join();
    // Closing the pipe ends the shell's input; pclose then waits until the queued inserts are done
    // and gives the shell's exit status.
    EXPECT_EQ(::pclose(writer), 0);
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(Mode(copy), 0600u);
    EXPECT_FALSE(fs::exists(copy.string() + ".part"));

    const ToolRun check = Tool({"check", "--file", copy.string()});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("no problems found"), std::string::npos) << check.out;
    EXPECT_EQ(Tool({"check", "--folder", folder.string()}).status, 0);
    // The copy is a Dove of its own: it signs in and holds what was written before the backup began.
    const fs::path restored = dir.Path() / "restored";
    fs::create_directories(restored);
    // Just the one file is copied, without any side files, so the backup has to be complete in
    // itself.
    fs::copy_file(copy, restored / "Dove.sqlite");
    const int rows = Rows(restored, "SELECT count(*) AS n FROM scratch");
    // At least the 8200 rows seen before the backup began, and at most the number counted after it
    // ended.
    EXPECT_GE(rows, 8200);
    EXPECT_LE(rows, rowsWhenDone);

    // Damaged: a run of pages in the middle overwritten.
    {
        // Opening for both reading and writing keeps the contents; out alone would empty the file
        // first.
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(copy) / 2));
        const std::string garbage(8192, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const ToolRun damaged = Tool({"check", "--file", copy.string()});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("found"), std::string::npos) << damaged.err;
    // Not a database at all, and no file at all.
    {
        std::ofstream text(dir.Path() / "notes.txt");
        text << std::string(4096, 'x');
    }
    const ToolRun notDatabase = Tool({"check", "--file", (dir.Path() / "notes.txt").string()});
    EXPECT_EQ(notDatabase.status, 1);
    EXPECT_NE(notDatabase.err.find("not a readable database"), std::string::npos) << notDatabase.err;
    EXPECT_EQ(Tool({"check", "--file", (dir.Path() / "none.sqlite").string()}).status, 1);
    // A source folder that does not exist is a failure of the work, status 1, whereas the missing
    // --to on the next line is a usage error, status 2.
    EXPECT_EQ(Tool({"backup", "--folder", (dir.Path() / "none").string(), "--to", copy.string()}).status, 1);
    EXPECT_EQ(Tool({"backup", "--folder", folder.string()}).status, 2);
}
