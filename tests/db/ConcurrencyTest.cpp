// Two programs writing to one embedded database at once, as two people sharing a file would:
// each call waits for the other's write instead of failing.
#include "DoveFixture.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using novarel::db::Dbms;

namespace {

// Projects per writer. Each one takes three calls, so a writer makes 180. The count has to stay
// below 1000, because a cost center is the writer times 1000 plus the index, and the check at the
// end divides by 1000 to find the writer again.
constexpr int kProjects = 60;

// Saves new projects with new grants as the program does; returns how many calls failed.
int WriteProjects(const novarel::test::DoveDatabase& db, int writer) {
    // The sign-in happens in the child process, so each writer works on a connection of its own
    // and none is carried across the fork.
    auto session = db.SignIn(db.Admin(), db.AdminPassword(), nullptr);
    if (!session)
        return kProjects * 3;
    int failed = 0;
    MyADO& s = *session;
    for (int i = 0; i < kProjects; ++i) {
        s.BindIntParam("@GrantId", -1);
        for (const char* name : {"@GrantNo", "@YrFunded", "@GrantTitle", "@Source"})
            s.BindStringParam(name, "W" + std::to_string(writer));
        s.BindIntParam("@Status", 0);
        s.BindIntParam("@ProjectId", -1);
        std::int32_t grantId = -1;
        // The id is read only when the call succeeded and gave a row. After a failure grantId
        // stays -1 and the loop goes on, so later failures are counted too.
        if (s.RunStoredProcedure("uspWriteNewGrant") == 1 && s.IsEOF() == 0)
            grantId = s.GetIntField("GrantId");
        else
            ++failed;
        // Bound parameters stay for the next call until they are removed, so each call has to be
        // followed by this.
        s.RemoveParams();

        // Writer 1 uses 1000 to 1059 and writer 2 uses 2000 to 2059. The ranges do not overlap, so
        // the look-up by cost below can find only this project.
        const float cost = static_cast<float>(writer * 1000 + i);
        s.BindIntParam("@ProjectId", -1);
        s.BindIntParam("@GrantId", grantId);
        s.BindFloatParam("@Cost", cost);
        s.BindIntParam("@Status", 0);
        for (const char* name : {"@PiName", "@ProjectTitle", "@ProjStart", "@ProjEnd"})
            s.BindStringParam(name, "");
        s.BindFloatParam("@Tdir", -999);
        s.BindStringParam("@CYStart", "");
        s.BindStringParam("@CYEnd", "");
        s.BindFloatParam("@CDir", -999);
        s.BindStringParam("@Desc", "NO DESCRIPTION");
        s.BindStringParam("@Overlap", "");
        s.BindIntParam("@HS", 0);
        s.BindIntParam("@Animals", 0);
        for (const char* name : {"@Priority", "@Percentile", "@IRB", "@IACUC", "@GrantNo", "@YrFunded",
                                 "@GrantTitle", "@Source"})
            s.BindStringParam(name, "W" + std::to_string(writer));
        s.BindFloatParam("@TFA", -999);
        s.BindFloatParam("@DRFA", -999);
        s.BindStringParam("@Datesub", "1/1/1900");
        failed += s.RunStoredProcedure("uspWriteNewProject") == 1 ? 0 : 1;
        s.RemoveParams();

        s.BindFloatParam("@Cost", cost);
        failed += s.RunStoredProcedure("uspGetProjectId") == 1 && s.IsEOF() == 0 ? 0 : 1;
        s.RemoveParams();
    }
    return failed;
}

TEST(EmbeddedWriters, TwoProcessesSavingNewProjectsAtOnceBothSucceed) {
    novarel::test::DoveDatabase db(Dbms::Embedded);
    std::vector<pid_t> children;
    for (int writer = 1; writer <= 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // _exit ends the child without running the destructor of db or the rest of the test
        // program. An exit status keeps 8 bits, so the count of failures is capped at 100 and
        // cannot wrap round to 0.
        if (pid == 0)
            ::_exit(std::min(WriteProjects(db, writer), 100));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status means something only for a child that ended by itself, not for one ended
        // by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed calls in writer " << pid;
    }

    // Every project has a grant of its own: the one its writer just made.
    std::vector<std::string> reports;
    auto session = db.SignIn(db.Admin(), db.AdminPassword(), &reports);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->RunTextQuery("SELECT p.CC AS cc, p.GrantId AS grant, g.GrantNo AS no FROM projects p "
                                    "JOIN grants2 g ON g.Grantid = p.GrantId ORDER BY p.CC"),
              1);
    std::set<int> grants;
    int projects = 0;
    for (; session->IsEOF() == 0; session->MoveNext(), ++projects) {
        const int writer = static_cast<int>(session->GetFloatField("cc")) / 1000;
        EXPECT_EQ(session->GetStringField("no"), "W" + std::to_string(writer));
        // A set drops repeated ids, so two projects sharing one grant would leave it with fewer
        // than 120 entries.
        grants.insert(session->GetIntField("grant"));
    }
    EXPECT_EQ(projects, 2 * kProjects);
    EXPECT_EQ(grants.size(), static_cast<std::size_t>(2 * kProjects));
}

} // namespace
