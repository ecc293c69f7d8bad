// Helpers shared by the test suites: temporary folders and the throwaway
// PostgreSQL cluster that the test run starts (tests/support/pgcluster.sh).
#pragma once

#include <filesystem>
#include <string>

namespace novarel::test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "novarel-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string String() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// The cluster of this test run, as pgcluster.sh wrote it into NOVAREL_TEST_PGDIR
// (or into the folder given).
struct PgCluster {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string superuser = "postgres";
    std::string password;

    // "host:port", the server text MyADO::SetDataSource takes.
    std::string ServerText() const;
};

// True when NOVAREL_TEST_PGDIR names a running cluster's folder.
bool HavePgCluster();
// Reads the cluster's port and superuser password; throws std::runtime_error when absent.
PgCluster ReadPgCluster();
PgCluster ReadPgCluster(const std::filesystem::path& dir);

// Runs SQL (one or more statements) through psql as the superuser on `database`
// and returns psql's unaligned, tuples-only output. Throws std::runtime_error
// with psql's messages when a statement fails.
std::string RunPgSql(const PgCluster& cluster, const std::string& sql,
                     const std::string& database = "postgres");
std::string RunPgSql(const std::string& sql, const std::string& database = "postgres");

// A cluster of a test's own, for a test that stops and starts the server: the run's cluster stays up.
class OwnPgCluster {
public:
    OwnPgCluster();
    ~OwnPgCluster();
    OwnPgCluster(const OwnPgCluster&) = delete;
    OwnPgCluster& operator=(const OwnPgCluster&) = delete;

    void Down(); // the server stopped (fast shutdown), the cluster kept
    void Up();   // started again on the same port
    const PgCluster& Cluster() const { return m_cluster; }
    // The server's main process, which takes new connections.
    int PostmasterPid() const;

private:
    TempDir m_dir{"novarel-own-cluster"};
    PgCluster m_cluster;
};

// A server process stopped with SIGSTOP, as a server that stops answering; let go on, on every path
// out of the test.
class FrozenProcess {
public:
    explicit FrozenProcess(int pid);
    ~FrozenProcess() { Thaw(); }
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;
    void Thaw();

private:
    int m_pid;
};

// Quotes a text as an SQL string literal / identifier for PostgreSQL.
std::string PgLiteral(const std::string& text);
std::string PgIdentifier(const std::string& name);

// A database made for one test and dropped when it goes out of scope.
class PgDatabase {
public:
    explicit PgDatabase(const std::string& prefix = "novarel_test");
    PgDatabase(const PgCluster& cluster, const std::string& prefix);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& Name() const { return m_name; }
    const PgCluster& Cluster() const { return m_cluster; }
    // Runs SQL as the superuser in this database.
    std::string Run(const std::string& sql) const;

private:
    PgCluster m_cluster;
    std::string m_name;
};

// A name no other test of this run uses: prefix, process id and a counter.
std::string UniqueName(const std::string& prefix);

} // namespace novarel::test
