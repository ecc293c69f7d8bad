// The fixture other suites rely on: the cluster answers, and a per-test database
// is made and dropped again.
#include "TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace novarel::test;

// Checks the test support itself against a live cluster: SQL runs as the superuser on the port
// that ReadPgCluster gives, failed SQL throws, and PgDatabase and TempDir clean up when destroyed.
// The two cleanup tests copy a name or path out of an inner block and look for it after the block
// ends.
TEST(PostgresFixture, ClusterAnswersAsSuperuser) {
    ASSERT_TRUE(HavePgCluster());
    const PgCluster cluster = ReadPgCluster();
    EXPECT_GT(cluster.port, 0);
    EXPECT_EQ(RunPgSql("SELECT current_user || ':' || inet_server_port()"),
              "postgres:" + std::to_string(cluster.port));
}

TEST(PostgresFixture, PerTestDatabaseIsDroppedAfterwards) {
    std::string name;
    {
        PgDatabase db("support_check");
        name = db.Name();
        // Both statements go in one call; 41 + 1 is the 42 that the next call reads.
        db.Run("CREATE TABLE t(x int); INSERT INTO t VALUES (41), (1);");
        EXPECT_EQ(db.Run("SELECT sum(x) FROM t"), "42");
    }
    EXPECT_EQ(RunPgSql("SELECT count(*) FROM pg_database WHERE datname = " + PgLiteral(name)), "0");
}

TEST(PostgresFixture, PsqlErrorsRaise) {
    EXPECT_THROW(RunPgSql("SELECT * FROM no_such_table"), std::runtime_error);
}

TEST(TempDirTest, RemovedWithContents) {
    std::filesystem::path path;
    {
        TempDir dir;
        path = dir.Path();
        ASSERT_TRUE(std::filesystem::is_directory(path));
        std::ofstream(path / "f.txt") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}
