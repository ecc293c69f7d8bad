// Percent effort's stores on both engines: a person's current rows in the two column sets, writing
// a new row and changing one, ending a row into the history, correcting and deleting history rows,
// the cost centers offered and the project a cost center names, and failed calls that leave nothing
// bound.
#include "document/EffortStore.h"

#include "app/StoreTest.h"
#include "guimain/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>

using namespace novarel;

namespace {

// Two projects of status 0 and one of status 1, with two people: Smith has a row on each status 0
// project, while Lee starts with none. Lee therefore serves both as the person without rows and as
// the one whose first row is written. The tests count rows exactly, so an effort added here
// changes their expectations.
class EffortStore : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The higher cost center is added first, so a result in order of cost center cannot be
        // mistaken for one in order of insertion.
        asthma = fixture::AddProject(ado, {913.0f, 0, "Smith, Anna", "Airway inflammation in asthma"});
        sleep = fixture::AddProject(ado, {812.0f, 0, "Jones, Bea", "Sleep and memory"});
        closed = fixture::AddProject(ado, {700.0f, 1, "Jones, Bea", "Closed study"});
        smith = fixture::AddPerson(ado, "Smith", "Anna", "asmith");
        lee = fixture::AddPerson(ado, "Lee", "Chris", "clee");
        fixture::AddEffort(ado, asthma, smith, "Smith", "20", "PI");
        // A percent that is no plain number, to show that the store hands the text back as it was
        // written.
        fixture::AddEffort(ado, sleep, smith, "Smith", "5+IK", "Key Personnel");
    }

    // Asks the projects table directly, so that the expected grant id does not come from the store
    // under test.
    std::int32_t GrantOf(std::int32_t projectId) {
        return fixture::Query(ado, "SELECT GrantId AS v FROM projects WHERE ProjectId = " +
                                       std::to_string(projectId))
            .toInt();
    }

    std::int32_t asthma = -1, sleep = -1, closed = -1, smith = -1, lee = -1;
};

TEST_P(EffortStore, ReadsAPersonsRowsInTheFullAndTheShortColumnSet) {
    const auto full = store::LoadPersonEfforts(ado, smith, store::EffortColumnsFull);
    ASSERT_TRUE(full.Ok());
    ASSERT_EQ(full->size(), 2u); // by cost center
    // The row on 812 was added second but comes first, since 812 sorts before 913.
    const store::EffortRow& first = (*full)[0];
    EXPECT_EQ(first.costCenter, 812.0f);
    EXPECT_EQ(first.position, "Key Personnel");
    EXPECT_EQ(first.percent, "5+IK");
    EXPECT_EQ(first.projectId, sleep);
    EXPECT_EQ(first.grantId, GrantOf(sleep));
    EXPECT_EQ(first.start, "07/01/2009");
    EXPECT_EQ(first.peId, fixture::EffortId(ado, smith, sleep));
    EXPECT_EQ((*full)[1].costCenter, 913.0f);
    EXPECT_EQ((*full)[1].projectId, asthma);

    // The short set fills the cost center, the position and the row's id. The other fields keep
    // what an unread row holds, such as an empty percent and a project id of -1, so a caller must
    // not take them for stored values.
    const auto brief = store::LoadPersonEfforts(ado, smith, store::EffortColumnsShort);
    ASSERT_TRUE(brief.Ok());
    ASSERT_EQ(brief->size(), 2u);
    EXPECT_EQ((*brief)[1].costCenter, 913.0f);
    EXPECT_EQ((*brief)[1].position, "PI");
    EXPECT_EQ((*brief)[1].peId, fixture::EffortId(ado, smith, asthma));
    EXPECT_TRUE((*brief)[1].percent.isEmpty()); // the short set reads no more
    EXPECT_EQ((*brief)[1].projectId, -1);

    // Lee is in the person table but has no effort, so the call succeeds with an empty list and
    // reports nothing.
    const auto none = store::LoadPersonEfforts(ado, lee, store::EffortColumnsFull);
    EXPECT_TRUE(none.Ok()); // no rows is an answer
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(EffortStore, WritesANewRowThenChangesItKeepingTheOldValuesInTheHistory) {
    // No peId is set for a new row: the database gives the id, and the test looks it up afterwards
    // by person and project.
    store::EffortWrite row;
    row.grantId = GrantOf(closed);
    row.projectId = closed;
    row.persId = lee;
    row.lastName = "Lee";
    row.percent = "10";
    row.position = "Co-Investigator";
    // Dates go in without leading zeros and come back with them: 9/1/2010 is read as 09/01/2010.
    row.start = "9/1/2010";
    ASSERT_TRUE(store::WriteEffort(ado, row, true));
    const std::int32_t peId = fixture::EffortId(ado, lee, closed);
    // The change below is addressed by this id, so the test stops here if the row was not found.
    ASSERT_GT(peId, 0);

    // The same struct is sent again with its id and the two new values. The position goes along
    // unchanged and must still be there afterwards.
    row.peId = peId;
    row.percent = "15";
    row.start = "1/1/2011";
    ASSERT_TRUE(store::WriteEffort(ado, row, false));
    const auto rows = store::LoadPersonEfforts(ado, lee, store::EffortColumnsFull);
    // Still one row under the same id: a change replaces the values in place, and the former ones
    // are found only in the history.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].peId, peId);
    EXPECT_EQ((*rows)[0].percent, "15");
    EXPECT_EQ((*rows)[0].position, "Co-Investigator");
    EXPECT_EQ((*rows)[0].start, "01/01/2011");
    EXPECT_EQ((*rows)[0].projectId, closed);
    EXPECT_EQ((*rows)[0].grantId, GrantOf(closed));

    const auto history = store::LoadPeHistory(ado, lee);
    ASSERT_TRUE(history.Ok());
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ((*history)[0].percent, "10");
    EXPECT_EQ((*history)[0].start, "09/01/2010");
    EXPECT_EQ((*history)[0].endDate, "12/31/2010"); // the day before the new start
    // The write named only the project and the grant; the cost center in the history row is that
    // of the project, 700.
    EXPECT_EQ((*history)[0].costCenter, 700.0f);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(EffortStore, OffersTheCostCentersOfAStatusAndFindsTheProjectOfOne) {
    const auto active = store::CostCentersOfStatus(ado, 0);
    ASSERT_TRUE(active.Ok());
    // In ascending order although 913 was added first, and without 700, whose project has status
    // 1.
    EXPECT_EQ(active.Value(), (std::vector<float>{812.0f, 913.0f}));
    EXPECT_EQ(store::CostCentersOfStatus(ado, 1).Value(), std::vector<float>{700.0f});

    const auto found = store::GrantProjectOfCostCenter(ado, 913.0f);
    ASSERT_TRUE(found.Ok());
    EXPECT_EQ(found->projectId, asthma);
    EXPECT_EQ(found->grantId, GrantOf(asthma));
    // No project has 914. That is an answer of its own, apart from a failed call, and so the
    // reports below stay empty.
    EXPECT_TRUE(store::GrantProjectOfCostCenter(ado, 914.0f).IsNoRow());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(EffortStore, EndsARowIntoTheHistoryWhereItIsCorrectedAndDeleted) {
    // Deleting a current row takes only its id and moves its values to the history, so both rows
    // are gone from the person's efforts and found again below.
    ASSERT_TRUE(store::DeleteEffort(ado, fixture::EffortId(ado, smith, asthma)));
    ASSERT_TRUE(store::DeleteEffort(ado, fixture::EffortId(ado, smith, sleep)));
    EXPECT_TRUE(store::LoadPersonEfforts(ado, smith, store::EffortColumnsFull)->empty());

    // Loaded again after each change. The search below holds a reference to this variable and so
    // looks at the latest load.
    auto history = store::LoadPeHistory(ado, smith);
    ASSERT_EQ(history->size(), 2u);
    // Returns a copy of the row, so what was found earlier stays usable after the history is
    // loaded again.
    const auto find = [&history](float costCenter) {
        for (const store::HistoryRow& row : history.Value())
            if (row.costCenter == costCenter)
                return row;
        // A non-fatal failure, because a fatal googletest assertion may only stand in a function
        // that returns nothing, and this one must return a row.
        ADD_FAILURE() << "no history row of " << costCenter;
        return store::HistoryRow{};
    };
    const store::HistoryRow ended = find(913.0f);
    EXPECT_EQ(ended.percent, "20");
    EXPECT_EQ(ended.position, "PI");
    EXPECT_EQ(ended.start, "07/01/2009");
    // Kept now so that the last check can tell which of the two rows was left after the delete.
    const std::int32_t other = find(812.0f).peId;

    // Percent, start and end are replaced in the row with this id. The position is not among the
    // arguments, so it must still read PI afterwards.
    ASSERT_TRUE(store::EditPeHistory(ado, "25", "8/1/2009", "6/30/2010", ended.peId));
    history = store::LoadPeHistory(ado, smith);
    const store::HistoryRow edited = find(913.0f);
    EXPECT_EQ(edited.percent, "25");
    EXPECT_EQ(edited.start, "08/01/2009");
    EXPECT_EQ(edited.endDate, "06/30/2010");
    EXPECT_EQ(edited.position, "PI");
    EXPECT_EQ(find(812.0f).percent, "5+IK"); // only that row

    // The edit kept the row's id, so the id found before it still names the row to delete.
    ASSERT_TRUE(store::DeletePeHistory(ado, ended.peId));
    history = store::LoadPeHistory(ado, smith);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ((*history)[0].peId, other);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(BoundParameters(), 0u);
}

// Each call whose procedure fails says so, and leaves no parameter for the next call.
TEST_P(EffortStore, AFailedCallSaysSoAndLeavesNothingBound) {
    // The call answers true when the store says it failed. Stores that return a plain success flag
    // are negated; the others are asked for IsFailed, so that an empty list or a missing row does
    // not pass for a failure.
    struct Case {
        const char* procedure;
        std::function<bool(MyADO&)> call;
    };
    // A local copy, since a lambda cannot capture a data member by name.
    const std::int32_t persId = smith;
    const std::vector<Case> cases = {
        {"uspLoadPEbyPersId",
         [persId](MyADO& a) {
             return store::LoadPersonEfforts(a, persId, store::EffortColumnsFull).IsFailed();
         }},
        {"uspWriteNewPE", [](MyADO& a) { return !store::WriteEffort(a, {}, true); }},
        {"uspUpdatePE", [](MyADO& a) { return !store::WriteEffort(a, {}, false); }},
        {"uspDeletePE", [](MyADO& a) { return !store::DeleteEffort(a, 1); }},
        {"uspGetCCbyStatus", [](MyADO& a) { return store::CostCentersOfStatus(a, 0).IsFailed(); }},
        {"uspGetGrantProjectbyCC",
         [](MyADO& a) { return store::GrantProjectOfCostCenter(a, 913.0f).IsFailed(); }},
        {"uspLoadPeHistory", [persId](MyADO& a) { return store::LoadPeHistory(a, persId).IsFailed(); }},
        {"uspEditPeHistory", [](MyADO& a) { return !store::EditPeHistory(a, "1", "", "", 1); }},
    };
    // Procedures are broken one after another and not restored here, so each case may rely only on
    // the procedure it names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        BreakProcedure(c.procedure);
        // Emptied after the procedure is broken and before the call, so that a report found below
        // comes from this call and not from an earlier case.
        reports.clear();
        EXPECT_TRUE(c.call(ado));
        EXPECT_FALSE(reports.empty());
        EXPECT_EQ(BoundParameters(), 0u);
    }
}

// Tests written with TEST_P run only where they are instantiated; this gives them their engines.
NOVAREL_ON_BOTH_ENGINES(EffortStore);

} // namespace
