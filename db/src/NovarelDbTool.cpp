/*
 * Runs the novarel-db command line: it makes, fills, upgrades, backs up and checks Dove databases.
 * RunNovarelDb picks a handler by the first argument; the handler parses its own set of options,
 * settles the target, gets a password where the work needs one, and hands the database work to
 * DatabaseCreator, DemoGenerator or the vellumox engine calls. Failures travel up as exceptions
 * and become an exit status in RunNovarelDb alone: 2 for UsageError, 1 for other standard
 * exceptions. Output, environment and password prompts pass through ToolIo, which SystemToolIo
 * ties to the real process.
 */
#include <NovarelVersion.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <novarel_db/NovarelDbTool.h>
#include <termios.h>
#include <unistd.h>
#include <vellumox/Embedded.h>
#include <vellumox/Session.h>

namespace novarel::db {

namespace {

// Keep this text in step with the option lists given to Parse, the exit statuses in RunNovarelDb
// and the default driver named in Demo. Inside the raw string a closing parenthesis directly
// followed by a double quote would end the literal.
const char* const kHelp = R"(novarel-db - make and fill Dove databases for Novarel

Usage:
  novarel-db create --folder DIR --admin NAME [--password-file FILE]
  novarel-db create --server HOST:PORT --admin NAME [--password-file FILE]
                    [--superuser NAME] [--superuser-password-file FILE] [--driver NAME]
  novarel-db demo   (--folder DIR | --server HOST:PORT [--driver NAME])
                    --user NAME [--password-file FILE] --projects N
                    [--seed N] [--today MM/DD/YYYY]
  novarel-db upgrade (--folder DIR | --server HOST:PORT [--driver NAME])
                    --user NAME [--password-file FILE]
  novarel-db backup --folder DIR --to FILE
  novarel-db check  (--folder DIR | --file FILE)
  novarel-db --help | --version

create  Makes a new Dove database with its first administrator login.
        --folder: the embedded engine, for one person's own account; the database is
        DIR/Dove.sqlite, readable by this account only (missing folders are made so
        too). A folder that holds a Dove database already is refused.
        --server: PostgreSQL, for an office; connects as an existing superuser
        (--superuser, default "postgres") and makes the database "Dove" with roles of
        its own: Dove_owner (owns the database), Dove_vizeruvo (the program's users:
        execute the procedures and the few reads and deletes the program sends, nothing
        else) and Dove_access (makes logins, only through the function
        dove_access.give_access). The administrator login (in lower case) is a member
        of Dove_owner: it has the data and may give other users access, and no right
        over other roles or databases. A server that has a database "Dove" already, or
        a role of the administrator's name, is refused; roles a dropped database "Dove"
        left behind are removed.
        On any error nothing of the new database is left behind.

demo    Fills a database with generated data that looks real: about N projects of every
        grant status with their grants, IRB and IACUC approvals in every currency state
        (current, expired, "Exempt", none), persons with training dates (some
        "01/01/1901", not applicable), current and past effort, release requests,
        releases and their subjects. The same --seed (default 1962) and --today give the
        same data; approval dates are set relative to --today (default: today). All
        rows are written in one transaction: on an error none are. Signs in as --user,
        who must be an administrator.

upgrade Brings a Dove database made by an earlier version up to date, changing nothing
        else; running it again changes nothing. On PostgreSQL the procedures' date reader
        is replaced (dates to the year 2099) and the reads of a tree status and of many
        people's efforts in one call are added; --user must be an administrator of the
        database. An embedded database needs nothing: the program reads its dates itself
        and reads one project or person at a time where a procedure is missing.

backup  Copies the embedded database DIR/Dove.sqlite to FILE with the engine's online
        backup: a consistent copy also while Novarel runs on it and writes. The copy is
        readable by this account only and replaces FILE only once it is whole. To
        restore, quit Novarel, check the copy (novarel-db check --file FILE), and put it
        in place of DIR/Dove.sqlite, removing DIR/Dove.sqlite-wal and -shm.

check   Runs the engine's integrity and foreign-key checks on DIR/Dove.sqlite (or on a
        copy, --file) and says what they found. Exit status 0 only when nothing was
        found.

Passwords are never given on the command line. The administrator's (or --user's)
password is read from --password-file (its first line), else from the environment
variable NOVAREL_DB_PASSWORD, else asked for on the terminal without echo. The
superuser's password likewise from --superuser-password-file, else
NOVAREL_DB_SUPERUSER_PASSWORD, else the terminal.

--driver names the ODBC driver for server connections (default "PostgreSQL Unicode").

Exit status: 0 done, 1 the database work failed, 2 bad arguments.
)";

// Marks a mistake in the arguments as opposed to failed database work. It derives from
// std::runtime_error, so RunNovarelDb has to catch it ahead of std::exception or the exit status
// would be 1 instead of 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One parsed command line. Option names are stored without their leading dashes, and Parse lets in
// only allowed names with non-empty values, so an option that is present has something in it.
struct Arguments {
    std::string command;
    std::map<std::string, std::string> options;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    // With no fallback given, an absent option reads as an empty string. Since Parse refuses empty
    // values, the two cases cannot be confused.
    std::string Get(const std::string& name, const std::string& fallback = {}) const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// Accepts both "--name value" and "--name=value". The caller must pass at least the command word,
// which RunNovarelDb has checked by then; options start at index 1. Nothing is returned unless the
// whole line is valid, so a handler starts no work on a half-understood command.
Arguments Parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
    Arguments parsed;
    parsed.command = args.at(0);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0)
            throw UsageError("unexpected argument \"" + arg + "\"");
        std::string name = arg.substr(2), value;
        // Splits at the first equals sign only, so a value may hold more of them: "--to=a=b" gives
        // the name "to" and the value "a=b".
        const std::size_t equals = name.find('=');
        if (equals != std::string::npos) {
            // The value has to be copied out before the name is cut, because both come from the
            // same string.
            value = name.substr(equals + 1);
            name.resize(equals);
        } else {
            if (i + 1 >= args.size())
                throw UsageError("--" + name + " needs a value");
            // Moving the index on here keeps the loop from reading the value as the next option.
            value = args[++i];
        }
        bool known = false;
        for (const std::string& option : allowed)
            known = known || option == name;
        if (!known)
            throw UsageError("unknown option --" + name + " for " + parsed.command);
        // A repeated option is an error, so neither of two values silently wins.
        if (parsed.Has(name))
            throw UsageError("--" + name + " given twice");
        // Reached by "--name=" and by an empty argument after the name, for instance an unset
        // shell variable in quotes.
        if (value.empty())
            throw UsageError("--" + name + " needs a value");
        parsed.options[name] = value;
    }
    return parsed;
}

// Takes the first line as the password and ignores the rest. Blanks at either end of the line
// count as part of the password; only the line ending is removed.
std::string ReadPasswordFile(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        throw UsageError("cannot read the password file " + path);
    std::string line;
    std::getline(file, line);
    // getline strips the newline but leaves the carriage return of a file with Windows line ends,
    // which would otherwise become part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw UsageError("the password file " + path + " is empty");
    return line;
}

// Tries the file, then the environment, then the terminal, and stops at the first that applies. A
// password file that was named but cannot be read, or is empty, is an error and does not fall
// through to the next source.
std::string Secret(ToolIo& io, const Arguments& args, const std::string& fileOption,
                   const std::string& variable, const std::string& prompt, bool confirm) {
    if (args.Has(fileOption))
        return ReadPasswordFile(args.Get(fileOption));
    // A variable set to nothing counts as not set, so the terminal is still asked.
    if (auto value = io.environment(variable); value && !value->empty())
        return *value;
    // No value comes back when there is no terminal to ask or the input ends; the message then
    // names the two other ways to give the password.
    auto typed = io.readSecret(prompt + ": ");
    if (!typed)
        throw UsageError("no password: give --" + fileOption + " or set " + variable);
    if (typed->empty())
        throw UsageError("the password cannot be empty");
    // Callers ask for confirmation when the password is being set for a new login, where a typing
    // slip would go unnoticed. A password that already exists is checked by signing in. File and
    // environment values return earlier and are not asked for twice.
    if (confirm) {
        auto again = io.readSecret("Again: ");
        // Input that ends at the second prompt is treated like a password that differs.
        if (!again || *again != *typed)
            throw UsageError("the passwords differ");
    }
    return *typed;
}

// Comparing the two Has results for equality catches both wrong cases at once: neither option
// given, and both given. The second test matters for options the command allows in general but
// that mean nothing for a folder.
void NeedOneTarget(const Arguments& args) {
    if (args.Has("folder") == args.Has("server"))
        throw UsageError("give either --folder or --server");
    if (args.Has("folder") &&
        (args.Has("driver") || args.Has("superuser") || args.Has("superuser-password-file")))
        throw UsageError("--driver and --superuser go with --server only");
}

// Both branches ask for the administrator's password with confirmation, since that login is new.
// The arguments are checked in full before the first prompt.
int Create(const std::vector<std::string>& rawArgs, ToolIo& io) {
    const Arguments args = Parse(rawArgs, {"folder", "server", "admin", "password-file", "superuser",
                                           "superuser-password-file", "driver"});
    NeedOneTarget(args);
    if (!args.Has("admin"))
        throw UsageError("--admin is required");
    const std::string admin = args.Get("admin");
    if (args.Has("folder")) {
        const std::string folder = args.Get("folder");
        // Tested before the password is asked for, so nobody types one for a folder that will be
        // refused.
        if (std::filesystem::exists(std::filesystem::path(folder) / "Dove.sqlite"))
            throw DoveError(folder + " already holds a Dove database");
        const std::string password =
            Secret(io, args, "password-file", "NOVAREL_DB_PASSWORD", "Password for " + admin, true);
        DatabaseCreator::CreateEmbedded(folder, admin, password);
        io.out << "Created " << (std::filesystem::absolute(folder) / "Dove.sqlite").string()
               << " with administrator " << admin << "\n";
        return 0;
    }
    PostgresCreateOptions options;
    options.server = args.Get("server");
    // The current value of the field is its own fallback, so an option left out keeps the default
    // set in PostgresCreateOptions.
    options.driver = args.Get("driver", options.driver);
    options.superuser = args.Get("superuser", options.superuser);
    options.admin = admin;
    // The prompt names the superuser and the server, so both fields must be filled in by this
    // point. On a terminal the superuser's password is asked for first, then the administrator's
    // twice.
    options.superuserPassword = Secret(io, args, "superuser-password-file", "NOVAREL_DB_SUPERUSER_PASSWORD",
                                       "Password of " + options.superuser + " on " + options.server, false);
    options.adminPassword =
        Secret(io, args, "password-file", "NOVAREL_DB_PASSWORD", "Password for " + admin, true);
    DatabaseCreator::CreatePostgres(options);
    io.out << "Created database Dove on " << options.server << " with administrator " << admin << "\n";
    return 0;
}

// Checks the options in full, then the target, then gets the password and signs in, so that cheap
// mistakes show before anything is typed. Only the call to Fill is timed.
int Demo(const std::vector<std::string>& rawArgs, ToolIo& io) {
    const Arguments args =
        Parse(rawArgs, {"folder", "server", "driver", "user", "password-file", "projects", "seed", "today"});
    NeedOneTarget(args);
    if (!args.Has("user"))
        throw UsageError("--user is required");
    if (!args.Has("projects"))
        throw UsageError("--projects is required");
    DemoOptions options;
    try {
        // stol stops at the first character that is not part of the number, so the count of
        // characters used is compared with the length: "12x" uses 2 of 3 and is refused. Text
        // without a number and values too large for long throw by themselves, and all these cases
        // end in the same message.
        std::size_t used = 0;
        const long projects = std::stol(args.Get("projects"), &used);
        if (used != args.Get("projects").size() || projects < 0 || projects > 1000000)
            throw std::invalid_argument("range");
        // The upper bound of 1000000 checked above makes this narrowing lose nothing.
        options.projects = static_cast<int>(projects);
    } catch (const std::exception&) {
        throw UsageError("--projects takes a whole number from 0 to 1000000");
    }
    if (args.Has("seed")) {
        try {
            std::size_t used = 0;
            // Without --seed the default in DemoOptions stays. As with the project count,
            // characters left over after the number are refused.
            options.seed = std::stoull(args.Get("seed"), &used);
            if (used != args.Get("seed").size())
                throw std::invalid_argument("seed");
        } catch (const std::exception&) {
            throw UsageError("--seed takes a whole number");
        }
    }
    // The current date is put in first and replaced only when --today is given, so the generator
    // has a date in either case.
    options.today = DemoGenerator::Today();
    if (args.Has("today") && !DemoGenerator::ParseDate(args.Get("today"), options.today))
        throw UsageError("--today takes a date as MM/DD/YYYY");

    std::string server;
    if (args.Has("folder")) {
        const std::filesystem::path folder = std::filesystem::absolute(args.Get("folder"));
        if (!std::filesystem::exists(folder / "Dove.sqlite"))
            throw DoveError(folder.string() + " holds no Dove database; make one with novarel-db create");
        // For the embedded engine the absolute folder path takes the place of the server name in
        // SignIn and in messages, and it is used again below to find the file's size.
        server = folder.string();
    } else {
        server = args.Get("server");
    }
    const std::string user = args.Get("user");
    const std::string password =
        Secret(io, args, "password-file", "NOVAREL_DB_PASSWORD", "Password for " + user, false);
    DoveSession db(args.Get("driver", "PostgreSQL Unicode"));
    db.SignIn(server, user, password, "Dove", "cannot sign in to " + server + " as " + user);
    // The kind of database is asked of the live session and not taken from the options, so this
    // has to follow SignIn. Both an unknown engine and SQL Server are turned away before a row is
    // written.
    Dbms dbms;
    if (!DbmsFor(vellumox::EngineOf(db.Session()), vellumox::DbmsName(db.Session()), dbms) ||
        dbms == Dbms::SqlServer)
        throw DoveError("demo data can be written to the embedded engine and PostgreSQL only");

    // The steady clock is not moved by changes to the system time, so the difference cannot come
    // out negative.
    const auto began = std::chrono::steady_clock::now();
    const DemoCounts counts = DemoGenerator::Fill(db, dbms, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    double megabytes = 0;
    if (dbms == Dbms::Embedded) {
        // Bytes are divided by 1024 * 1024, so a file of 3145728 bytes shows as 3.0 MB. The size
        // is that of Dove.sqlite alone.
        megabytes =
            static_cast<double>(std::filesystem::file_size(std::filesystem::path(server) / "Dove.sqlite")) /
            1048576.0;
    } else {
        // The cast to float8 keeps the fraction, as dividing two integers would cut 1.5 MB down to
        // 1. The alias mb must match the field name read on the next line.
        db.Run("SELECT pg_database_size(current_database())::float8 / 1048576 AS mb");
        megabytes = db.Session().GetFloatField("mb");
    }
    char summary[512];
    // The nine counts, the seconds and the size must stay in the order of the format string.
    // snprintf is given the buffer size, so an overlong line would be cut short and not run past
    // the end.
    std::snprintf(summary, sizeof summary,
                  "Added %d projects, %d grants, %d approvals, %d persons, %d efforts, %d history rows, "
                  "%d release requests, %d releases, %d subjects in %.2f s; database size %.1f MB\n",
                  counts.projects, counts.grants, counts.approvals, counts.persons, counts.efforts,
                  counts.history, counts.requests, counts.releases, counts.subjects, seconds, megabytes);
    io.out << summary;
    return 0;
}

// The server branch signs in with an existing login, so its password is asked for once, without
// confirmation.
int Upgrade(const std::vector<std::string>& rawArgs, ToolIo& io) {
    const Arguments args = Parse(rawArgs, {"folder", "server", "driver", "user", "password-file"});
    NeedOneTarget(args);
    if (!args.Has("user"))
        throw UsageError("--user is required");
    if (args.Has("folder")) {
        const std::filesystem::path folder = std::filesystem::absolute(args.Get("folder"));
        if (!std::filesystem::exists(folder / "Dove.sqlite"))
            throw DoveError(folder.string() + " holds no Dove database");
        io.out << (folder / "Dove.sqlite").string() << ": nothing to change\n";
        return 0;
    }
    PostgresUpgradeOptions options;
    // As in Create, options left out keep the defaults of the options struct. The database name in
    // the message below also comes from that struct, since no option sets it.
    options.server = args.Get("server");
    options.driver = args.Get("driver", options.driver);
    options.user = args.Get("user");
    options.password =
        Secret(io, args, "password-file", "NOVAREL_DB_PASSWORD", "Password for " + options.user, false);
    DatabaseCreator::UpgradePostgres(options);
    io.out << options.database << " on " << options.server
           << ": up to date (dates to the year 2099, a tree status and many people's efforts read in one "
              "call)\n";
    return 0;
}

// Takes no user or password: it works on the database file and not through a signed-in session.
int Backup(const std::vector<std::string>& rawArgs, ToolIo& io) {
    const Arguments args = Parse(rawArgs, {"folder", "to"});
    if (!args.Has("folder") || !args.Has("to"))
        throw UsageError("backup needs --folder and --to");
    const std::filesystem::path folder = std::filesystem::absolute(args.Get("folder"));
    if (!std::filesystem::exists(folder / "Dove.sqlite"))
        throw DoveError(folder.string() + " holds no Dove database");
    try {
        // The engine is given the folder, not the path of Dove.sqlite. Its ComError is turned into
        // the DoveError that the handlers here use for failed database work.
        vellumox::BackupEmbeddedDatabase(folder.string(), args.Get("to"));
    } catch (const vellumox::ComError& e) {
        throw DoveError(e.Description());
    }
    io.out << (folder / "Dove.sqlite").string() << ": backed up to " << args.Get("to") << "\n";
    return 0;
}

// Needs exactly one of the two targets, by the same equality test as NeedOneTarget. A path from
// --file is used as given, while --folder is made absolute and gets the database's file name
// added.
int Check(const std::vector<std::string>& rawArgs, ToolIo& io) {
    const Arguments args = Parse(rawArgs, {"folder", "file"});
    if (args.Has("folder") == args.Has("file"))
        throw UsageError("check needs --folder or --file");
    const std::string file = args.Has("file")
                                 ? args.Get("file")
                                 : (std::filesystem::absolute(args.Get("folder")) / "Dove.sqlite").string();
    std::vector<std::string> findings;
    try {
        findings = vellumox::CheckEmbeddedFile(file);
    } catch (const vellumox::ComError& e) {
        throw DoveError(e.Description());
    }
    if (findings.empty()) {
        io.out << file << ": no problems found\n";
        return 0;
    }
    // Findings go to the error stream and give status 1, the same as a check that could not run,
    // so a script has to read the text to tell the two apart.
    io.err << file << ": " << findings.size() << (findings.size() == 1 ? " problem" : " problems")
           << " found\n";
    for (const std::string& finding : findings)
        io.err << "  " << finding << "\n";
    return 1;
}

} // namespace

// Help and version requests are answered before a command is looked up, so they need no valid
// options. The statuses it returns are the ones the help text promises.
int RunNovarelDb(const std::vector<std::string>& args, ToolIo& io) {
    // Must come first, because the tests below read args[0]. The help goes to the error stream
    // here since nothing was asked for, and to the normal output when it was.
    if (args.empty()) {
        io.err << kHelp;
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        io.out << kHelp;
        return 0;
    }
    if (args[0] == "--version" || args[0] == "-v") {
        io.out << "novarel-db " << NOVAREL_VERSION << "\n";
        return 0;
    }
    // Looks for --help anywhere on the line before parsing, because Parse would take it for an
    // option that needs a value.
    for (const std::string& arg : args)
        if (arg == "--help") {
            io.out << kHelp;
            return 0;
        }
    try {
        if (args[0] == "create")
            return Create(args, io);
        if (args[0] == "demo")
            return Demo(args, io);
        if (args[0] == "upgrade")
            return Upgrade(args, io);
        if (args[0] == "backup")
            return Backup(args, io);
        if (args[0] == "check")
            return Check(args, io);
        // Thrown inside the try block so that an unknown command gets the same hint and status 2
        // as a bad option.
        throw UsageError("unknown command \"" + args[0] + "\"");
    } catch (const UsageError& e) {
        io.err << "novarel-db: " << e.what() << "\nTry novarel-db --help.\n";
        return 2;
    } catch (const std::exception& e) {
        io.err << "novarel-db: " << e.what() << "\n";
        return 1;
    }
}

// Binds ToolIo to the process's own streams, environment and terminal. The handlers see just this
// interface, so a caller can hand RunNovarelDb another one.
ToolIo SystemToolIo() {
    return ToolIo{std::cout, std::cerr,
                  [](const std::string& name) -> std::optional<std::string> {
                      const char* value = std::getenv(name.c_str());
                      // getenv gives a null pointer for a variable that is not set, which must not
                      // reach the string constructor.
                      return value ? std::optional<std::string>(value) : std::nullopt;
                  },
                  [](const std::string& prompt) -> std::optional<std::string> {
                      // Without a terminal nothing is read, so piped input is not mistaken for a
                      // password and Secret reports the other ways to give one.
                      if (!::isatty(STDIN_FILENO))
                          return std::nullopt;
                      // The prompt goes to the error stream, which keeps redirected normal output
                      // free of it.
                      std::cerr << prompt << std::flush;
                      termios saved{};
                      ::tcgetattr(STDIN_FILENO, &saved);
                      termios quiet = saved;
                      // Only the echo bit is cleared. The other settings stay as they were, so a
                      // typed line can still be corrected before Enter.
                      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
                      ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
                      std::string line;
                      // The result is kept in a variable so that the terminal settings are put
                      // back whether or not a line was read.
                      const bool got = static_cast<bool>(std::getline(std::cin, line));
                      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
                      // The Enter key was not echoed either, so the line break has to be written
                      // here.
                      std::cerr << "\n";
                      return got ? std::optional<std::string>(line) : std::nullopt;
                  }};
}

} // namespace novarel::db
