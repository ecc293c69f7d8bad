// A PostgreSQL connection that breaks: its backend terminated, the server stopped and started
// again, the backend frozen (SIGSTOP). The session tells the loss once per command through the
// connection reporter, fails at once while lost, never waits past its timeouts, and reconnects
// in place.
#include "EngineContext.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <vellumox/MyADO.h>

using namespace vxtest;
using novarel::test::PgCluster;
using novarel::test::RunPgSql;
using Clock = std::chrono::steady_clock;

namespace {

// What the connection reporter, the reporter and the waiting callback were told.
struct Told {
    // One entry for each told loss, in order, so the size shows how often the loss was told and
    // not just that it was.
    std::vector<std::pair<vellumox::Failure, std::string>> connection;
    std::vector<std::string> reports;
    std::vector<std::chrono::milliseconds> waits;
};

// Takes the options by value and replaces only the three callbacks, so timeouts and other settings
// of the caller stay as they are. Each callback holds its own share of told, which keeps the
// record alive for as long as the session can still call it.
void Install(MyADO& session, const std::shared_ptr<Told>& told, vellumox::Options options) {
    options.reporter = [told](const std::string& text) { told->reports.push_back(text); };
    options.connectionReporter = [told](vellumox::Failure kind, const std::string& detail) {
        told->connection.emplace_back(kind, detail);
    };
    options.waiting = [told](std::chrono::milliseconds waited) { told->waits.push_back(waited); };
    vellumox::SetOptions(session, std::move(options));
}

// Asks over the session's own connection, so it has to run before that connection is broken or
// frozen; -1 means the query failed.
int BackendPid(MyADO& session) {
    if (session.RunTextQuery("SELECT pg_backend_pid() AS pid") != 1)
        return -1;
    return session.GetIntField("pid");
}

// Needs no table or stored procedure, so it also works on the bare "postgres" database of a test's
// own cluster. A failure gives -1, which can't be mistaken for the selected 1.
int SelectOne(MyADO& session) {
    if (session.RunTextQuery("SELECT 1 AS one") != 1)
        return -1;
    return session.GetIntField("one");
}

// Lets query output be compared with a bare value: "0\n" becomes "0", and text of nothing but
// blanks and newlines becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Ends a backend and waits until the server has let it go (bounded: only a hang fails it).
void TerminateBackend(const PgCluster& cluster, int pid) {
    const std::string id = std::to_string(pid);
    // The "t" only says that the signal was sent, not that the backend has ended, which is why the
    // loop below polls. Both queries go through the cluster and not the session under test, so
    // that session learns of the loss from its own next command.
    ASSERT_EQ(Trimmed(RunPgSql(cluster, "SELECT pg_terminate_backend(" + id + ");")), "t");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Trimmed(RunPgSql(cluster, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + id + ";")) !=
           "0") {
        ASSERT_LT(Clock::now(), deadline) << "backend " << id << " did not end";
        std::this_thread::yield();
    }
}

class PostgresConnectionLoss : public ::testing::Test {
protected:
    // The callbacks go in before the data source is opened, so whatever is told while connecting
    // is recorded too. A fatal failure here keeps the test body from running.
    void SetUp() override {
        m_context = MakeContext(EngineKind::Postgres);
        Install(m_session, m_told, m_context->BaseOptions());
        ASSERT_EQ(m_session.SetDataSource(m_context->Server(), m_context->AdminUser(),
                                          m_context->AdminPassword(), m_context->Database()),
                  1);
    }

    // Goes through a stored procedure rather than plain text. The tests expect 4 while they have
    // added nobody; -1 means the call failed.
    int Count(MyADO& session) {
        if (session.RunStoredProcedure("uspCountPeople") != 1)
            return -1;
        return session.GetIntField("N");
    }

    // Members are destroyed in reverse order, so the session goes before the context whose server
    // it is connected to.
    std::unique_ptr<EngineContext> m_context;
    std::shared_ptr<Told> m_told = std::make_shared<Told>();
    MyADO m_session;
};

TEST_F(PostgresConnectionLoss, ATerminatedBackendIsToldOnceAndReconnectOpensItAgainForEveryCopy) {
    // Made before the loss: the checks below break the connection through one object and read the
    // state through the other, which shows that both share it.
    MyADO copy = m_session;
    const int pid = BackendPid(m_session);
    ASSERT_GT(pid, 0);
    TerminateBackend(novarel::test::ReadPgCluster(), pid);

    EXPECT_EQ(Count(m_session), -1);
    EXPECT_EQ(vellumox::LastFailure(m_session), vellumox::Failure::ConnectionLost);
    EXPECT_TRUE(vellumox::ConnectionLost(m_session));
    EXPECT_TRUE(vellumox::ConnectionLost(copy));
    // One failed command, one entry. The ordinary reporter stays silent, because a loss goes to
    // the connection reporter when there is one.
    ASSERT_EQ(m_told->connection.size(), 1u);
    EXPECT_EQ(m_told->connection[0].first, vellumox::Failure::ConnectionLost);
    EXPECT_FALSE(m_told->connection[0].second.empty()); // the driver's text, for a log
    std::printf("driver said: %s\n", m_told->connection[0].second.c_str());
    EXPECT_TRUE(m_told->reports.empty());

    // Lost: the next command fails at once, told once more, without the driver.
    EXPECT_EQ(SelectOne(copy), -1);
    EXPECT_EQ(vellumox::LastFailure(copy), vellumox::Failure::ConnectionLost);
    ASSERT_EQ(m_told->connection.size(), 2u);
    EXPECT_EQ(m_told->connection[1].first, vellumox::Failure::ConnectionLost);
    EXPECT_TRUE(m_told->reports.empty());

    ASSERT_TRUE(vellumox::Reconnect(m_session));
    EXPECT_FALSE(vellumox::ConnectionLost(copy));
    EXPECT_EQ(Count(copy), 4); // the copy runs on the reopened connection
    EXPECT_EQ(vellumox::LastFailure(copy), vellumox::Failure::None);
    const int newPid = BackendPid(m_session);
    EXPECT_GT(newPid, 0);
    // A different pid shows that a new server process answers, not the old one. The entry count
    // stays at 2 below, since a successful reconnect tells nothing.
    EXPECT_NE(newPid, pid);
    EXPECT_EQ(m_told->connection.size(), 2u);
    EXPECT_TRUE(m_told->reports.empty());
}

TEST_F(PostgresConnectionLoss, WithoutAConnectionReporterTheLossGoesToTheReporter) {
    vellumox::Options options = vellumox::GetOptions(m_session);
    // Only this callback is removed; the ordinary reporter still writes to m_told, so the loss has
    // to turn up there.
    options.connectionReporter = nullptr;
    vellumox::SetOptions(m_session, options);
    TerminateBackend(novarel::test::ReadPgCluster(), BackendPid(m_session));
    EXPECT_EQ(SelectOne(m_session), -1);
    EXPECT_TRUE(vellumox::ConnectionLost(m_session));
    EXPECT_FALSE(m_told->reports.empty());
    EXPECT_TRUE(m_told->connection.empty());
}

TEST_F(PostgresConnectionLoss, AWriteUnitOpenWhenTheConnectionIsLostIsOver) {
    // A second connection with a record of its own. It outlives the loss and sees only committed
    // rows, so it can judge what the units left behind.
    MyADO other;
    Install(other, std::make_shared<Told>(), m_context->BaseOptions());
    ASSERT_EQ(other.SetDataSource(m_context->Server(), m_context->AdminUser(), m_context->AdminPassword(),
                                  m_context->Database()),
              1);
    // Gives 1 when the row was added and 0 when the call failed. The parameters are removed either
    // way, so the next call doesn't carry the old ones along.
    auto add = [this](int id) {
        m_session.BindIntParam("@Id", id);
        m_session.BindStringParam("@Name", "Unit");
        const int ran = m_session.RunStoredProcedure("uspAddPerson");
        m_session.RemoveParams();
        return ran;
    };
    // Held by pointer so that the test can destroy it at a chosen moment, while the later unit is
    // still open.
    auto lostUnit = std::make_unique<vellumox::WriteUnit>(m_session);
    ASSERT_TRUE(lostUnit->Active());
    ASSERT_EQ(add(40), 1);
    // The pid is asked for inside the open unit, on the same connection. Ending that backend makes
    // the server roll back person 40, though its insert had succeeded.
    TerminateBackend(novarel::test::ReadPgCluster(), BackendPid(m_session));
    EXPECT_EQ(add(41), 0);
    EXPECT_FALSE(lostUnit->Active());

    ASSERT_TRUE(vellumox::Reconnect(m_session));
    {
        vellumox::WriteUnit fresh(m_session);
        ASSERT_TRUE(fresh.Active());
        ASSERT_EQ(add(42), 1);
        EXPECT_FALSE(lostUnit->Commit()); // over with its connection: commits nothing, rolls back nothing
        lostUnit.reset();                 // and its end leaves the new connection's unit alone
        EXPECT_TRUE(fresh.Active());
        EXPECT_TRUE(fresh.Commit());
    }
    // The 4 people from the start plus 42, the only one committed: 40 was rolled back with its
    // backend and 41 never got in.
    EXPECT_EQ(Count(other), 5);
    for (int id : {40, 41}) {
        other.BindIntParam("@Id", id);
        ASSERT_EQ(other.RunStoredProcedure("uspGetPerson"), 1);
        other.RemoveParams();
        // The procedure itself ran, and -1 here means that it returned no row.
        EXPECT_EQ(other.IsEOF(), -1) << id;
    }
    EXPECT_TRUE(m_told->reports.empty());
}

TEST_F(PostgresConnectionLoss, AStoppedServerFailsAsLostAndReconnectWorksOnceItIsBack) {
    // This server gets stopped, so the test uses one of its own instead of the fixture's. It is
    // declared before the session and therefore outlives it.
    novarel::test::OwnPgCluster own;
    MyADO session;
    auto told = std::make_shared<Told>();
    vellumox::Options options = m_context->BaseOptions();
    // Bounds the reconnect attempt made while the server is down; the 30 s checked below leaves
    // ample room for a slow machine.
    options.connectTimeoutSeconds = 5;
    Install(session, told, options);
    ASSERT_EQ(session.SetDataSource(own.Cluster().ServerText(), own.Cluster().superuser,
                                    own.Cluster().password, "postgres"),
              1);
    ASSERT_EQ(SelectOne(session), 1);

    own.Down();
    EXPECT_EQ(SelectOne(session), -1);
    EXPECT_EQ(vellumox::LastFailure(session), vellumox::Failure::ConnectionLost);
    EXPECT_TRUE(vellumox::ConnectionLost(session));
    ASSERT_EQ(told->connection.size(), 1u);
    std::printf("driver said: %s\n", told->connection[0].second.c_str());

    const auto started = Clock::now();
    EXPECT_FALSE(vellumox::Reconnect(session));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30)); // bounded; only a hang fails it
    EXPECT_EQ(vellumox::LastFailure(session), vellumox::Failure::ConnectionLost);
    EXPECT_TRUE(vellumox::ConnectionLost(session));
    // A failed reconnect is told like a failed command: 1 entry from the first select, 2 after
    // this attempt, 3 after the next select.
    EXPECT_EQ(told->connection.size(), 2u);
    EXPECT_EQ(SelectOne(session), -1); // still lost
    EXPECT_EQ(told->connection.size(), 3u);

    own.Up();
    ASSERT_TRUE(vellumox::Reconnect(session));
    EXPECT_FALSE(vellumox::ConnectionLost(session));
    EXPECT_EQ(SelectOne(session), 1);
    EXPECT_TRUE(told->reports.empty());
}

TEST_F(PostgresConnectionLoss, AFrozenBackendTimesOutAndTheNextCommandFailsAtOnce) {
    vellumox::Options options = vellumox::GetOptions(m_session);
    // A stopped process keeps its socket open, so the driver sees no error and only this timeout
    // can end the wait.
    options.statementTimeoutSeconds = 2;
    // The host's event loop may run a command from inside the wait: it is refused, not nested.
    int nested = -2;
    options.waiting = [this, &nested, told = m_told](std::chrono::milliseconds waited) {
        told->waits.push_back(waited);
        // Runs the nested command on the first wait only, however often the callback is called, so
        // exactly one refusal is reported.
        if (nested == -2)
            nested = m_session.RunTextQuery("SELECT 2 AS two");
    };
    vellumox::SetOptions(m_session, options);
    const int pid = BackendPid(m_session);
    ASSERT_GT(pid, 0);
    // Drops waits told during connecting and the pid query; those below must come from the frozen
    // command alone.
    m_told->waits.clear();
    {
        novarel::test::FrozenProcess frozen(pid);
        const auto started = Clock::now();
        EXPECT_EQ(SelectOne(m_session), -1);
        const auto took = Clock::now() - started;
        std::printf(
            "given up after %lld ms\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_LT(took, std::chrono::seconds(20)); // far above 2 s, far below the default 60 s
        EXPECT_EQ(vellumox::LastFailure(m_session), vellumox::Failure::TimedOut);
        EXPECT_TRUE(vellumox::ConnectionLost(m_session));
        ASSERT_EQ(m_told->connection.size(), 1u);
        EXPECT_EQ(m_told->connection[0].first, vellumox::Failure::TimedOut);
        EXPECT_EQ(nested, 0);
        ASSERT_EQ(m_told->reports.size(), 1u); // the refused nested command, told as usual
        EXPECT_NE(m_told->reports[0].find("still waiting"), std::string::npos) << m_told->reports[0];
        m_told->reports.clear();
        ASSERT_FALSE(m_told->waits.empty());
        // Each call gets the time waited so far, so within one command the values may repeat but
        // not fall.
        for (std::size_t i = 1; i < m_told->waits.size(); ++i)
            EXPECT_GE(m_told->waits[i], m_told->waits[i - 1]);

        // The backend is still frozen: a command that went to it would wait again.
        m_told->waits.clear();
        EXPECT_EQ(SelectOne(m_session), -1);
        EXPECT_TRUE(m_told->waits.empty());
        // The kind changes from TimedOut to ConnectionLost: the first command ran out of time,
        // this one found the session already lost.
        EXPECT_EQ(vellumox::LastFailure(m_session), vellumox::Failure::ConnectionLost);
        EXPECT_EQ(m_told->connection.size(), 2u);
    }
    ASSERT_TRUE(vellumox::Reconnect(m_session));
    EXPECT_EQ(Count(m_session), 4);
    EXPECT_NE(BackendPid(m_session), pid);
    EXPECT_TRUE(m_told->reports.empty());
}

// Lets a backend that someone else froze go on, on every path out of the test.
class Thaw {
public:
    // The guard matters because kill with pid 0 would signal the test's whole process group.
    // SIGCONT does no harm to a backend that is already running.
    ~Thaw() {
        if (pid > 0)
            kill(pid, SIGCONT);
    }
    int pid = 0;
};

TEST_F(PostgresConnectionLoss, AProgramEndsNormallyWhileAGivenUpCallIsStillBlocked) {
    // popen hands this to a shell, so each value is in single quotes and must not contain one
    // itself.
    const std::string command = std::string(VELLUMOX_STUCK_EXIT_CHILD) + " '" + m_context->Server() + "' '" +
                                m_context->AdminUser() + "' '" + m_context->AdminPassword() + "' '" +
                                m_context->Database() + "' '" + m_context->BaseOptions().odbcDriver + "'";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    Thaw thaw;
    char line[64] = {};
    // The child's first line is the pid of the backend it froze, its second says that it gave up.
    // Storing the pid in thaw at once means that every later return from the test wakes the
    // backend.
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
    thaw.pid = std::atoi(line);
    ASSERT_GT(thaw.pid, 0);
    char second[64] = {};
    // Kept in a variable rather than asserted, so that pclose still runs and collects the child.
    // If the child ends early, second stays empty and the comparison below fails.
    const bool gaveUp = std::fgets(second, sizeof second, child) != nullptr;
    const int status = pclose(child); // returns once the child has ended, the backend still frozen
    EXPECT_TRUE(gaveUp);
    EXPECT_STREQ(second, "given up\n");
    // The exit code is only meaningful after a normal exit, so this check has to come before the
    // next one.
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0); // 0: no crash, and no leak reported at its exit
}

} // namespace
