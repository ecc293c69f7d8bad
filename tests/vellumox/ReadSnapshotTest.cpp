// A series of reads under one read transaction (vellumox::ReadSnapshot), on both engines: what the
// reads see, the writes it refuses, and that it ends on every path.
#include "EngineContext.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vellumox/MyADO.h>

using namespace vxtest;

namespace {

class ReadSnapshotTest : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        m_context = MakeContext(GetParam());
        for (auto [session, recorder] :
             {std::pair{&m_reader, &m_readerReports}, {&m_writer, &m_writerReports}}) {
            recorder->Install(*session, m_context->BaseOptions());
            ASSERT_EQ(session->SetDataSource(m_context->Server(), m_context->AdminUser(),
                                             m_context->AdminPassword(), m_context->Database()),
                      1);
        }
    }

    static int Count(MyADO& session) {
        if (session.RunStoredProcedure("uspCountPeople") != 1)
            return -1;
        return session.GetIntField("N");
    }

    static int Add(MyADO& session, int id) {
        session.BindIntParam("@Id", id);
        session.BindStringParam("@Name", "Snap");
        const int ran = session.RunStoredProcedure("uspAddPerson");
        session.RemoveParams();
        return ran;
    }

    std::unique_ptr<EngineContext> m_context;
    MyADO m_reader, m_writer;
    Recorder m_readerReports, m_writerReports;
};

TEST_P(ReadSnapshotTest, ReadsSeeTheDatabaseAsItWasWhenItBegan) {
    {
        vellumox::ReadSnapshot snapshot(m_reader);
        EXPECT_TRUE(snapshot.Active());
        EXPECT_EQ(Count(m_reader), 4);
        ASSERT_EQ(Add(m_writer, 20), 1); // another session writes meanwhile
        EXPECT_EQ(Count(m_reader), 4);
        {
            vellumox::ReadSnapshot inner(m_reader); // joins the open one; its end ends nothing
            EXPECT_TRUE(inner.Active());
        }
        EXPECT_EQ(Count(m_reader), 4);
    }
    EXPECT_EQ(Count(m_reader), 5);
    EXPECT_TRUE(m_readerReports.Texts().empty());
    EXPECT_TRUE(m_writerReports.Texts().empty());
}

TEST_P(ReadSnapshotTest, AWriteInsideIsRefusedWithAReportAndWritesNothing) {
    {
        vellumox::ReadSnapshot snapshot(m_reader);
        EXPECT_EQ(Add(m_reader, 21), 0);
        ASSERT_FALSE(m_readerReports.Texts().empty());
        const std::string report = m_readerReports.Texts().back();
        EXPECT_TRUE(report.find("read snapshot") != std::string::npos ||
                    report.find("read-only transaction") != std::string::npos)
            << report;
        m_readerReports.Texts().clear();
        EXPECT_EQ(m_reader.RunTextQuery("INSERT INTO people(id, name) VALUES (22, 'Text')"), 0);
        EXPECT_FALSE(m_readerReports.Texts().empty());
        m_readerReports.Texts().clear();
        // Nor may a text end the snapshot's transaction and write after it.
        EXPECT_EQ(m_reader.RunTextQuery("COMMIT"), 0);
        EXPECT_FALSE(m_readerReports.Texts().empty());
        EXPECT_EQ(Add(m_reader, 23), 0);
        // A failed call does not end the snapshot either: reads go on, writes stay refused.
        EXPECT_EQ(m_reader.RunStoredProcedure("uspCountPeople"), 1);
        m_reader.BindIntParam("@Id", 1);
        EXPECT_EQ(m_reader.RunStoredProcedure("uspCountPeople"), 0); // one parameter too many
        m_reader.RemoveParams();
        EXPECT_EQ(Add(m_reader, 24), 0);
        EXPECT_EQ(Count(m_reader), 4);
        m_readerReports.Texts().clear();
    }
    EXPECT_EQ(Count(m_writer), 4);
    // Once it has ended the same write runs.
    EXPECT_EQ(Add(m_reader, 21), 1);
    EXPECT_EQ(Count(m_writer), 5);
    EXPECT_TRUE(m_readerReports.Texts().empty());
}

TEST_P(ReadSnapshotTest, EndsOnEveryPathExceptionsIncluded) {
    auto readThenThrow = [this] {
        vellumox::ReadSnapshot snapshot(m_reader);
        EXPECT_EQ(Count(m_reader), 4);
        throw std::runtime_error("leaving by an exception");
    };
    EXPECT_THROW(readThenThrow(), std::runtime_error);
    ASSERT_EQ(Add(m_writer, 30), 1);
    EXPECT_EQ(Count(m_reader), 5); // no read transaction left open: the new row shows
    EXPECT_EQ(Add(m_reader, 31), 1);

    {
        vellumox::ReadSnapshot snapshot(m_reader); // and by the end of its scope
        EXPECT_EQ(Count(m_reader), 6);
    }
    EXPECT_EQ(Add(m_reader, 32), 1);
    EXPECT_EQ(Count(m_writer), 7);
    EXPECT_TRUE(m_readerReports.Texts().empty());
}

TEST_P(ReadSnapshotTest, ATransactionTheSessionBeganStaysItsOwn) {
    EXPECT_EQ(Count(m_writer), 4); // known to read only: the writer's next count waits for no lock
    ASSERT_EQ(m_reader.RunTextQuery("BEGIN"), 1);
    ASSERT_EQ(Add(m_reader, 40), 1);
    {
        vellumox::ReadSnapshot snapshot(m_reader);
        EXPECT_EQ(Count(m_reader), 5);
    }
    EXPECT_EQ(Count(m_writer), 4); // not committed by the snapshot's end
    ASSERT_EQ(m_reader.RunTextQuery("COMMIT"), 1);
    EXPECT_EQ(Count(m_writer), 5);
    for (const auto& t : m_readerReports.Texts())
        ADD_FAILURE() << t;
}

TEST(ReadSnapshot, OnASessionNotSignedInDoesNothing) {
    MyADO session;
    vellumox::ReadSnapshot snapshot(session);
    EXPECT_FALSE(snapshot.Active());
}

INSTANTIATE_TEST_SUITE_P(Engines, ReadSnapshotTest,
                         ::testing::Values(EngineKind::Embedded, EngineKind::Postgres),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                             return EngineName(info.param);
                         });

} // namespace
