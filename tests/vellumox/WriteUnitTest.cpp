// Several commands that land together or not at all (vellumox::WriteUnit), on both engines: what
// another session sees meanwhile, the ends without a commit (scope, exception, a killed process),
// a failed command inside, units inside units, and a read snapshot inside a unit.
#include "EngineContext.h"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vellumox/MyADO.h>

extern char** environ;

using namespace vxtest;

namespace {

class WriteUnitTest : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        m_context = MakeContext(GetParam());
        for (auto [session, recorder] :
             {std::pair{&m_writer, &m_writerReports}, {&m_other, &m_otherReports}}) {
            recorder->Install(*session, m_context->BaseOptions());
            ASSERT_EQ(session->SetDataSource(m_context->Server(), m_context->AdminUser(),
                                             m_context->AdminPassword(), m_context->Database()),
                      1);
        }
        // Once known to only read, the embedded engine counts without waiting for the writer's lock.
        ASSERT_EQ(Count(m_other), 4);
    }

    static int Count(MyADO& session) {
        if (session.RunStoredProcedure("uspCountPeople") != 1)
            return -1;
        return session.GetIntField("N");
    }

    static int Add(MyADO& session, int id, const std::string& name = "Unit") {
        session.BindIntParam("@Id", id);
        session.BindStringParam("@Name", name);
        const int ran = session.RunStoredProcedure("uspAddPerson");
        session.RemoveParams();
        return ran;
    }

    static std::string NameOf(MyADO& session, int id) {
        session.BindIntParam("@Id", id);
        const int ran = session.RunStoredProcedure("uspGetPerson");
        session.RemoveParams();
        if (ran != 1 || session.IsEOF() != 0)
            return "<none>";
        return session.GetStringField("Name");
    }

    std::unique_ptr<EngineContext> m_context;
    MyADO m_writer, m_other;
    Recorder m_writerReports, m_otherReports;
};

TEST_P(WriteUnitTest, CommitLandsEveryWriteAndOthersSeeNoneBefore) {
    {
        vellumox::WriteUnit unit(m_writer);
        ASSERT_TRUE(unit.Active());
        ASSERT_EQ(Add(m_writer, 50), 1);
        ASSERT_EQ(Add(m_writer, 51), 1);
        EXPECT_EQ(Count(m_writer), 6); // its own writes, inside the unit
        EXPECT_EQ(Count(m_other), 4);  // not yet committed
        EXPECT_TRUE(unit.Commit());
        EXPECT_FALSE(unit.Active());
        EXPECT_FALSE(unit.Commit()); // once
    }
    EXPECT_EQ(Count(m_other), 6);
    EXPECT_EQ(vellumox::LastFailure(m_other), vellumox::Failure::None);
    EXPECT_TRUE(m_writerReports.Texts().empty());
    EXPECT_TRUE(m_otherReports.Texts().empty());
}

TEST_P(WriteUnitTest, LeftWithoutCommitNothingStays) {
    {
        vellumox::WriteUnit unit(m_writer);
        ASSERT_TRUE(unit.Active());
        ASSERT_EQ(Add(m_writer, 50), 1);
        ASSERT_EQ(Add(m_writer, 51), 1);
        EXPECT_EQ(Count(m_writer), 6);
    }
    EXPECT_EQ(Count(m_writer), 4);
    EXPECT_EQ(Count(m_other), 4);

    auto writeThenThrow = [this] {
        vellumox::WriteUnit unit(m_writer);
        ASSERT_EQ(Add(m_writer, 52), 1);
        ASSERT_EQ(Add(m_writer, 53), 1);
        throw std::runtime_error("leaving by an exception");
    };
    EXPECT_THROW(writeThenThrow(), std::runtime_error);
    EXPECT_EQ(Count(m_other), 4);
    // The session runs as before afterwards: a single write lands on its own.
    EXPECT_EQ(Add(m_writer, 52), 1);
    EXPECT_EQ(Count(m_other), 5);
    EXPECT_TRUE(m_writerReports.Texts().empty());
}

TEST_P(WriteUnitTest, AFailedCommandInsideRollsBackTheWholeUnit) {
    vellumox::WriteUnit unit(m_writer);
    ASSERT_TRUE(unit.Active());
    ASSERT_EQ(Add(m_writer, 60), 1);
    EXPECT_EQ(Add(m_writer, 1), 0); // id 1 exists
    EXPECT_EQ(vellumox::LastFailure(m_writer), vellumox::Failure::Refused);
    EXPECT_FALSE(vellumox::ConnectionLost(m_writer));
    const std::size_t reportsBefore = m_writerReports.Texts().size();
    EXPECT_GT(reportsBefore, 0u);
    EXPECT_EQ(Add(m_writer, 61), 1); // runs, and still goes with the unit
    EXPECT_FALSE(unit.Commit());
    EXPECT_GT(m_writerReports.Texts().size(), reportsBefore); // the rollback is told
    EXPECT_EQ(Count(m_other), 4);
    EXPECT_EQ(NameOf(m_other, 60), "<none>");
    EXPECT_EQ(NameOf(m_other, 61), "<none>");
    EXPECT_EQ(Count(m_writer), 4);
}

TEST_P(WriteUnitTest, ATextMayNotEndTheUnitsTransaction) {
    vellumox::WriteUnit unit(m_writer);
    ASSERT_EQ(Add(m_writer, 70), 1);
    EXPECT_EQ(m_writer.RunTextQuery("COMMIT"), 0);
    EXPECT_FALSE(m_writerReports.Texts().empty());
    EXPECT_EQ(Count(m_other), 4); // the text committed nothing
    EXPECT_FALSE(unit.Commit());  // a failed command inside: nothing lands
    EXPECT_EQ(Count(m_other), 4);
}

TEST_P(WriteUnitTest, AUnitInsideAUnitJoinsTheOuterOne) {
    {
        vellumox::WriteUnit outer(m_writer);
        ASSERT_EQ(Add(m_writer, 80), 1);
        {
            vellumox::WriteUnit inner(m_writer);
            EXPECT_TRUE(inner.Active());
            ASSERT_EQ(Add(m_writer, 81), 1);
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(Count(m_other), 4); // the inner commit landed nothing yet
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Count(m_other), 6);

    {
        vellumox::WriteUnit outer(m_writer);
        ASSERT_EQ(Add(m_writer, 82), 1);
        {
            vellumox::WriteUnit inner(m_writer);
            ASSERT_EQ(Add(m_writer, 83), 1);
        } // left without a commit: the whole unit is not to land
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(Count(m_other), 6);
    EXPECT_EQ(NameOf(m_other, 82), "<none>");
}

TEST_P(WriteUnitTest, AReadSnapshotInsideJoinsNothingAndAUnitInsideASnapshotCannotBegin) {
    {
        vellumox::WriteUnit unit(m_writer);
        ASSERT_EQ(Add(m_writer, 90), 1);
        {
            vellumox::ReadSnapshot snapshot(m_writer);
            EXPECT_FALSE(snapshot.Active());
            EXPECT_EQ(Count(m_writer), 5);   // reads inside the unit see its writes
            EXPECT_EQ(Add(m_writer, 91), 1); // and writes are not refused
        }
        EXPECT_TRUE(unit.Commit());
    }
    EXPECT_EQ(Count(m_other), 6);
    EXPECT_TRUE(m_writerReports.Texts().empty());

    vellumox::ReadSnapshot snapshot(m_writer);
    ASSERT_TRUE(snapshot.Active());
    vellumox::WriteUnit unit(m_writer);
    EXPECT_FALSE(unit.Active());
    EXPECT_FALSE(m_writerReports.Texts().empty()); // told why
    EXPECT_FALSE(unit.Commit());
}

// Starts the child with its standard output on a pipe; kill and reap it in the destructor.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fds[0];
        if (rc != 0)
            throw std::runtime_error("cannot start " + args[0]);
    }
    ~Child() {
        Kill();
        close(m_out);
    }
    // The child's first line; empty when it ended without one.
    std::string ReadLine() {
        std::string line;
        char c;
        while (read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Kills it and returns the signal that ended it (0 when it had exited by itself).
    int Kill() {
        if (m_pid <= 0)
            return m_signal;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return m_signal;
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
    int m_signal = 0;
};

TEST_P(WriteUnitTest, AProcessKilledInsideAnOpenUnitLeavesNothing) {
    const std::string driver = m_context->BaseOptions().odbcDriver;
    Child child({VELLUMOX_WRITE_UNIT_CHILD, m_context->Server(), m_context->AdminUser(),
                 m_context->AdminPassword(), m_context->Database(), driver, "95"});
    ASSERT_EQ(child.ReadLine(), "written"); // its unit is open with the row written
    EXPECT_EQ(child.Kill(), SIGKILL);
    // The same id goes in: the killed unit's row never landed (a still open transaction would
    // make this wait for it, and a committed one would refuse it).
    EXPECT_EQ(Add(m_other, 95, "Survivor"), 1);
    EXPECT_EQ(NameOf(m_other, 95), "Survivor");
    EXPECT_EQ(Count(m_other), 5);
    for (const std::string& text : m_otherReports.Texts())
        ADD_FAILURE() << text;
}

TEST(WriteUnit, OnASessionNotSignedInDoesNothing) {
    MyADO session;
    vellumox::WriteUnit unit(session);
    EXPECT_FALSE(unit.Active());
    EXPECT_FALSE(unit.Commit());
}

INSTANTIATE_TEST_SUITE_P(Engines, WriteUnitTest,
                         ::testing::Values(EngineKind::Embedded, EngineKind::Postgres),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                             return EngineName(info.param);
                         });

} // namespace
