// A program killed while it saves a new project leaves nothing of it: no grant without its project.
// The child kills itself at the moment the project's call is about to run, after the grant's; on
// both engines.
#include "app/StoreTest.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class SaveKilled : public fixture::StoreTest {
protected:
    // The child's standard output once it has ended, and how it ended.
    std::pair<QString, QProcess::ExitStatus> RunChild(bool whole) {
        QProcess child;
        QStringList args{QString::fromStdString(dove.server), QString::fromStdString(dove.user),
                         QString::fromStdString(dove.password)};
        if (whole)
            args << "--whole";
        child.start(QStringLiteral(NOVAREL_SAVE_KILLED_CHILD), args);
        EXPECT_TRUE(child.waitForFinished(120000)) << "the child did not end";
        return {QString::fromUtf8(child.readAllStandardOutput()).trimmed(), child.exitStatus()};
    }

    int Count(const char* table) {
        return fixture::Query(ado, std::string("SELECT count(*) AS v FROM ") + table).toInt();
    }
};

TEST_P(SaveKilled, AProgramKilledBetweenTheGrantAndTheProjectLeavesNeither) {
    const int grants = Count("grants2"), projects = Count("projects");
    const auto [said, ended] = RunChild(false);
    EXPECT_EQ(said, "grant written"); // it got as far as the project's call
    EXPECT_EQ(ended, QProcess::CrashExit);
    EXPECT_EQ(Count("grants2"), grants);
    EXPECT_EQ(Count("projects"), projects);

    // The same save let run to its end writes both: the child does save.
    const auto [saidWhole, endedWhole] = RunChild(true);
    EXPECT_EQ(saidWhole, "saved");
    EXPECT_EQ(endedWhole, QProcess::NormalExit);
    EXPECT_EQ(Count("grants2"), grants + 1);
    EXPECT_EQ(Count("projects"), projects + 1);
    EXPECT_EQ(fixture::Query(ado, "SELECT count(*) AS v FROM grants2 g WHERE NOT EXISTS "
                                  "(SELECT 1 FROM projects p WHERE p.GrantId = g.GrantId)"),
              "0");
}

NOVAREL_ON_BOTH_ENGINES(SaveKilled);

} // namespace
