// What the benchmarks share: medians with their ranges, the memory of a process, running a
// measurement in a child process (so that its peak memory is its own), and throwaway databases.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class MyADO;

namespace novarel::bench {

// How long the work took, in seconds, on a steady clock.
double Seconds(const std::function<void()>& work);

// A median with the lowest and the highest value seen.
struct Stats {
    double median = 0, low = 0, high = 0;
    int count = 0;
};
Stats Summarize(std::vector<double> values);
// "0.1234 [0.1200-0.1300]" with `digits` decimals.
std::string Cell(const Stats& s, int digits = 4);

// This process's memory from /proc/self/status, in KiB: the peak resident set (VmHWM) and the
// resident set now (VmRSS). Zero when it cannot be read.
struct Memory {
    long peakKib = 0, rssKib = 0;
};
Memory ReadMemory();

// Prints one "key value" line on standard output, as a child reports its figures.
void Report(const std::string& key, double value);

// A child process's reported figures ("key value" lines on its standard output, others ignored)
// and its peak resident set from the system (rusage, KiB).
struct ChildResult {
    bool ok = false; // exited with status 0
    long maxRssKib = 0;
    std::map<std::string, std::vector<double>> values;
};
// Runs `argv` with `env` added to the environment; its standard error passes through.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env = {});
// The path of this program, for running itself as a child.
std::string SelfPath();

[[noreturn]] void Fail(const std::string& what);

// The calls a tree build makes, counted as they go out, and the session's reports (each printed on
// standard error): a timed build must have made exactly its calls and had no report.
struct TreeCallCounts {
    int reports = 0;
    int statusCalls = 0;   // uspGetCCbyStatus
    int approvalCalls = 0; // uspGetCertApprovalbyProjectId
    int treeCalls = 0;     // uspGetTreebyStatus
    // The calls of one whole build of `projects` projects, one way or the other.
    bool OneBuild(int projects, bool perProject) const {
        return perProject ? statusCalls == 6 && approvalCalls == projects && treeCalls == 0
                          : treeCalls == 6 && statusCalls == 0 && approvalCalls == 0;
    }
    std::string Text() const;
    void Clear() { statusCalls = approvalCalls = treeCalls = 0; }
};
// Counts on the session from now on; `counts` must outlive the session's use.
void CountTreeCalls(MyADO& session, TreeCallCounts& counts);

// A Dove database to measure: where it is and who signs in.
struct Target {
    std::string engine; // "embedded" or "postgres"
    std::string server, user, password;
};

// A throwaway PostgreSQL cluster on loopback, stopped and removed when this goes away.
class PgCluster {
public:
    explicit PgCluster(std::string dir);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;
    bool Started() const { return m_started; }
    std::string Server() const; // 127.0.0.1:port
    std::string SuperuserPassword() const;

private:
    std::string m_dir;
    bool m_started = false;
};

// Makes database "Dove" (embedded in `folder`, or on `cluster`) with the login "bench" and fills it
// with `projects` demo projects dated relative to today. Throws on failure.
Target MakeEmbedded(const std::string& folder, int projects);
Target MakePostgres(const PgCluster& cluster, int projects);

} // namespace novarel::bench
