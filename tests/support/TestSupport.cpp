/*
 * Gives tests temporary folders, SQL access to a PostgreSQL cluster, databases of their own and
 * control over server processes. Settings come from environment variables and from files in the
 * cluster's folder; SQL goes through the psql program and cluster control through a shell script,
 * so failures show up as exit statuses and are thrown as std::runtime_error. Destructors that run
 * such commands swallow these exceptions, because a throw during cleanup would end the test
 * program.
 */
#include "TestSupport.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace novarel::test {

namespace {

// An empty file counts as unreadable, since getline then finds no line; the line end is not part
// of the result.
std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        throw std::runtime_error("cannot read " + file.string());
    return line;
}

fs::path ClusterDir() {
    const char* dir = std::getenv("NOVAREL_TEST_PGDIR");
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error("NOVAREL_TEST_PGDIR is not set; run the test through ctest");
    return dir;
}

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
    // mkdtemp creates the folder and writes its real name over the six X's, so the pattern holds
    // the final path only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failures there instead of throwing from the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string PgCluster::ServerText() const {
    return host + ":" + std::to_string(port);
}

bool HavePgCluster() {
    const char* dir = std::getenv("NOVAREL_TEST_PGDIR");
    // The port file has to be there too, as ReadPgCluster reads it first; an unset variable gives
    // false here, not an exception.
    return dir != nullptr && *dir != '\0' && fs::exists(fs::path(dir) / "port");
}

PgCluster ReadPgCluster(const fs::path& dir) {
    PgCluster cluster;
    cluster.port = std::stoi(ReadFirstLine(dir / "port"));
    cluster.password = ReadFirstLine(dir / "superuser.pw");
    return cluster;
}

PgCluster ReadPgCluster() {
    return ReadPgCluster(ClusterDir());
}

std::string RunPgSql(const PgCluster& cluster, const std::string& sql, const std::string& database) {
    TempDir work("novarel-psql");
    const fs::path input = work.Path() / "in.sql";
    const fs::path output = work.Path() / "out.txt";
    const fs::path errors = work.Path() / "err.txt";
    {
        // The inner block closes the stream, so that the SQL is on disk before psql opens the
        // file.
        std::ofstream out(input, std::ios::binary);
        out << sql;
    }
    // -X skips a person's psqlrc, which could change the output. Without ON_ERROR_STOP psql would
    // carry on after a failed statement and still exit with 0.
    const std::string command =
        "PGPASSWORD=" + ShellQuote(cluster.password) + " PGCONNECT_TIMEOUT=30 psql -X -q -At" +
        " -v ON_ERROR_STOP=1 -h " + ShellQuote(cluster.host) + " -p " + std::to_string(cluster.port) +
        " -U " + ShellQuote(cluster.superuser) + " -d " + ShellQuote(database) + " -f " +
        ShellQuote(input.string()) + " >" + ShellQuote(output.string()) + " 2>" + ShellQuote(errors.string());
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("psql failed: " + ReadAll(errors) + "\nSQL: " + sql);
    std::string result = ReadAll(output);
    // psql ends its output with a line break; dropping it lets a single value be compared
    // directly, so "1\n" comes back as "1".
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

std::string RunPgSql(const std::string& sql, const std::string& database) {
    return RunPgSql(ReadPgCluster(), sql, database);
}

// A quote inside is doubled: O'Brien becomes 'O''Brien'.
std::string PgLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "''";
        else
            out += c;
    }
    return out + "'";
}

std::string PgIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    return out + "\"";
}

// The salt is drawn once per process and tells apart processes that get the same id one after the
// other; the atomic counter separates calls, also from several threads.
std::string UniqueName(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}() % 100000;
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(salt) + "_" +
           std::to_string(++counter);
}

PgDatabase::PgDatabase(const std::string& prefix) : PgDatabase(ReadPgCluster(), prefix) {}

PgDatabase::PgDatabase(const PgCluster& cluster, const std::string& prefix)
    : m_cluster(cluster), m_name(UniqueName(prefix)) {
    // template0 is the template that accepts an encoding other than its own, so UTF8 works
    // whatever the cluster's default is.
    RunPgSql(m_cluster, "CREATE DATABASE " + PgIdentifier(m_name) + " TEMPLATE template0 ENCODING 'UTF8';");
}

PgDatabase::~PgDatabase() {
    try {
        // Runs on the default database, since a session cannot drop the one it is connected to.
        // FORCE ends sessions a test left open, which would otherwise block the drop.
        RunPgSql(m_cluster, "DROP DATABASE IF EXISTS " + PgIdentifier(m_name) + " WITH (FORCE);");
    } catch (const std::exception&) {
        // The cluster goes away at the end of the run anyway.
    }
}

std::string PgDatabase::Run(const std::string& sql) const {
    return RunPgSql(m_cluster, sql, m_name);
}

namespace {

void RunClusterScript(const std::string& command, const std::string& dir) {
    const char* source = std::getenv("NOVAREL_SOURCE_DIR");
    if (source == nullptr)
        throw std::runtime_error("NOVAREL_SOURCE_DIR is not set");
    const std::string line = ShellQuote(std::string(source) + "/tests/support/pgcluster.sh") + " " + command +
                             " " + ShellQuote(dir) + " >/dev/null";
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error("pgcluster.sh " + command + " failed");
}

} // namespace

OwnPgCluster::OwnPgCluster() {
    RunClusterScript("start", m_dir.String());
    m_cluster = ReadPgCluster(m_dir.Path());
}

OwnPgCluster::~OwnPgCluster() {
    try {
        // The server stops before m_dir, a member, is destroyed and removes the data folder.
        RunClusterScript("stop", m_dir.String());
    } catch (const std::exception&) {
    }
}

int OwnPgCluster::PostmasterPid() const {
    std::ifstream in(m_dir.Path() / "data" / "postmaster.pid");
    int pid = 0;
    // The first line of postmaster.pid is the process id. It is read anew on each call because a
    // restarted server has another one.
    if (!(in >> pid))
        throw std::runtime_error("no postmaster.pid in " + m_dir.String());
    return pid;
}

void OwnPgCluster::Down() {
    RunClusterScript("down", m_dir.String());
}

void OwnPgCluster::Up() {
    RunClusterScript("up", m_dir.String());
}

FrozenProcess::FrozenProcess(int pid) : m_pid(pid) {
    if (kill(m_pid, SIGSTOP) != 0)
        throw std::runtime_error("cannot stop process " + std::to_string(pid));
}

void FrozenProcess::Thaw() {
    // The check matters because kill with pid 0 would signal the test's own process group.
    // Clearing m_pid makes a second call, such as the destructor's after an explicit Thaw, do
    // nothing.
    if (m_pid > 0)
        kill(m_pid, SIGCONT);
    m_pid = 0;
}

} // namespace novarel::test
