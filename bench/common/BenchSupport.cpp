/*
 * Times work, summarizes samples, and runs measurements in child processes that report over a
 * pipe. A child prints its figures with Report, and RunChild collects them together with the peak
 * memory the kernel recorded for that child. Databases are made first and then filled through a
 * session signed in with the new login. Started PostgreSQL clusters are kept in a process-wide
 * list, which Fail goes through before it exits; PgCluster's constructor and destructor keep that
 * list current.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vellumox/MyADO.h>
#include <vellumox/Session.h>

extern char** environ;

namespace novarel::bench {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, because finding the median sorts the values. An even count averages the
// middle two: 10, 1, 3, 2 sorts to 1, 2, 3, 10 and gives (2 + 3) / 2 = 2.5. No values give a zero
// Stats with count 0.
Stats Summarize(std::vector<double> values) {
    Stats s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    s.count = static_cast<int>(n);
    return s;
}

std::string Cell(const Stats& s, int digits) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", digits, s.median, digits, s.low, digits, s.high);
    return text;
}

Memory ReadMemory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 tests for a prefix. The 6 skips the label, and atol passes over
        // the blanks and stops at the unit after the number.
        if (line.rfind("VmHWM:", 0) == 0)
            m.peakKib = std::atol(line.c_str() + 6);
        else if (line.rfind("VmRSS:", 0) == 0)
            m.rssKib = std::atol(line.c_str() + 6);
    }
    return m;
}

void Report(const std::string& key, double value) {
    std::printf("%s %.6f\n", key.c_str(), value);
    std::fflush(stdout);
}

namespace {
// The clusters this process started and has not stopped yet: a failed benchmark ends at once
// (std::exit runs no destructor of the objects on the stack) and stops them first.
std::vector<std::string>& RunningClusters() {
    static std::vector<std::string> dirs;
    return dirs;
}
// Declared ahead because Fail, which stops the clusters, stands before the definition.
int Script(const std::string& verb, const std::string& dir);
} // namespace

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    for (const std::string& dir : RunningClusters())
        Script("stop", dir);
    std::exit(1);
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        Fail("cannot find this program's path");
    // readlink writes no terminating zero, so the length has to come from its result.
    return std::string(path, static_cast<std::size_t>(n));
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    ChildResult result;
    int out[2];
    if (::pipe(out) != 0)
        Fail(std::string("pipe: ") + std::strerror(errno));
    // Flushed before the fork so that text already pending here comes out ahead of what the child
    // writes to the shared standard error.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        Fail(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // Set after the fork, so the additions reach the child and leave this process's
        // environment as it was.
        for (const auto& [key, value] : env)
            ::setenv(key.c_str(), value.c_str(), 1);
        // The pointers refer to the strings in argv, which stay alive until execv replaces the
        // process; execv needs the null pointer at the end.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        // Reached only when execv failed. _exit leaves without running the exit handlers inherited
        // from the parent, and status 127 makes the result not ok.
        std::fprintf(stderr, "bench: cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(out[1]);
    // Read to the end before waiting: a child with more output than the pipe holds would block,
    // and a parent already waiting would never empty it. The end arrives only because the parent
    // has closed its own copy of the write end.
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 also fills in the resource usage of this one child, where getrusage would give a
    // figure over all children waited for.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A child ended by a signal is not ok either; figures it printed before that are still
    // returned.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.maxRssKib = usage.ru_maxrss;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        double value = 0;
        // "build 1.5" adds 1.5 under "build", and a second such line adds another sample. A line
        // without a number after its first word is passed over.
        if (fields >> key >> value)
            result.values[key].push_back(value);
    }
    return result;
}

namespace {
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Waits for the script to finish and discards its standard output. Callers rely only on zero
// meaning success.
int Script(const std::string& verb, const std::string& dir) {
    return std::system(
        (std::string(NOVAREL_PGCLUSTER_SCRIPT) + " " + verb + " " + dir + " >/dev/null").c_str());
}

void Fill(const Target& t, int projects) {
    novarel::db::DoveSession session;
    session.SignIn(t.server, t.user, t.password, "Dove", "demo data");
    novarel::db::DemoOptions options;
    options.projects = projects;
    options.today = novarel::db::DemoGenerator::Today();
    // Any engine name other than "embedded" is filled as PostgreSQL.
    novarel::db::DemoGenerator::Fill(
        session, t.engine == "embedded" ? novarel::db::Dbms::Embedded : novarel::db::Dbms::PostgreSql,
        options);
}
} // namespace

PgCluster::PgCluster(std::string dir) : m_dir(std::move(dir)) {
    // The server runs as its own account: it must be able to pass through the folder above its
    // own (a temporary folder is open to its owner only). Passing through reads nothing in it.
    std::error_code ignored;
    std::filesystem::permissions(std::filesystem::path(m_dir).parent_path(),
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add, ignored);
    m_started = Script("start", m_dir) == 0;
    // Only a cluster that started is listed, so neither Fail nor the destructor stops one that
    // never ran.
    if (m_started)
        RunningClusters().push_back(m_dir);
}

PgCluster::~PgCluster() {
    if (m_started) {
        Script("stop", m_dir);
        auto& running = RunningClusters();
        // Taken off the list so that a later Fail does not stop it a second time.
        running.erase(std::remove(running.begin(), running.end(), m_dir), running.end());
    }
}

// Reads the port file at each call, so it needs a started cluster; with no file the port part is
// empty.
std::string PgCluster::Server() const {
    return "127.0.0.1:" + ReadLine(m_dir + "/port");
}

std::string PgCluster::SuperuserPassword() const {
    return ReadLine(m_dir + "/superuser.pw");
}

Target MakeEmbedded(const std::string& folder, int projects) {
    // For the embedded engine the folder takes the place of the server name.
    Target t{"embedded", folder, "bench", "bench-password"};
    novarel::db::DatabaseCreator::CreateEmbedded(t.server, t.user, t.password);
    Fill(t, projects);
    return t;
}

Target MakePostgres(const PgCluster& cluster, int projects) {
    if (!cluster.Started())
        Fail("could not start a PostgreSQL cluster");
    Target t{"postgres", cluster.Server(), "bench", "bench-password"};
    novarel::db::PostgresCreateOptions o;
    o.server = t.server;
    // The superuser is needed just to create the database and its "bench" login; filling then
    // signs in as "bench".
    o.superuserPassword = cluster.SuperuserPassword();
    o.admin = t.user;
    o.adminPassword = t.password;
    novarel::db::DatabaseCreator::CreatePostgres(o);
    Fill(t, projects);
    return t;
}

std::string TreeCallCounts::Text() const {
    return std::to_string(reports) + " reports, " + std::to_string(treeCalls) + " calls by status, " +
           std::to_string(statusCalls) + " status calls, " + std::to_string(approvalCalls) +
           " approval calls";
}

void CountTreeCalls(MyADO& session, TreeCallCounts& counts) {
    // Starts from the session's present options so that timeouts and other settings survive; only
    // the reporter and the trace are replaced.
    auto options = vellumox::GetOptions(session);
    options.reporter = [&counts](const std::string& text) {
        ++counts.reports;
        std::fprintf(stderr, "session report: %s\n", text.c_str());
    };
    options.trace = [&counts](const std::string& command, std::size_t) {
        if (command == "uspGetCCbyStatus")
            ++counts.statusCalls;
        else if (command == "uspGetCertApprovalbyProjectId")
            ++counts.approvalCalls;
        else if (command == "uspGetTreebyStatus")
            ++counts.treeCalls;
    };
    vellumox::SetOptions(session, options);
}

} // namespace novarel::bench
