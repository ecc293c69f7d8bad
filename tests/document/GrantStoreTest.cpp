// The project form's stores on both engines: the grant-number and investigator lists, a grant's data
// and the cost-center check, each telling "no row" from a failed call and leaving nothing bound.
#include "document/GrantStore.h"

#include "app/StoreTest.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// Three grants of status 0 come with projects, and two of status 3 are added as grants alone. Both
// groups are added out of alphabetical order, so the sorted lists expected below cannot come from
// the order of insertion.
class GrantStore : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        a = fixture::AddProject(ado, {812.0f, 0, "Smith, Anna", "Airway", "R01 HL000001"});
        fixture::AddProject(ado, {913.0f, 0, "Jones, Bea", "Sleep", "K23 MH000002"});
        fixture::AddProject(ado, {914.0f, 0, "Jones, Bea", "Memory", "K23 MH000003"});
        pending = fixture::AddGrant(ado, "P30 CA000009", 3, "2011", "NCI", "Cancer center support");
        fixture::AddGrant(ado, "P01 AG000004", 3, "2010", "NIA");
    }

    std::int32_t a = -1, pending = -1;
};

TEST_P(GrantStore, ListsTheGrantNumbersOfAStatusAndTheInvestigators) {
    const auto active = store::GrantNumbersOfStatus(ado, 0);
    ASSERT_TRUE(active.Ok());
    // Sorted as text: K23 before R01, though the R01 grant was added first.
    EXPECT_EQ(active.Value(), (QStringList{"K23 MH000002", "K23 MH000003", "R01 HL000001"}));
    const auto pendingNumbers = store::GrantNumbersOfStatus(ado, 3);
    ASSERT_TRUE(pendingNumbers.Ok());
    EXPECT_EQ(pendingNumbers.Value(), (QStringList{"P01 AG000004", "P30 CA000009"}));
    const auto none = store::GrantNumbersOfStatus(ado, 5);
    EXPECT_TRUE(none.Ok()); // an empty list is an answer
    EXPECT_TRUE(none->isEmpty());

    const auto names = store::PiNames(ado);
    ASSERT_TRUE(names.Ok());
    // Jones, Bea has two projects here but is listed once.
    EXPECT_EQ(names.Value(), (QStringList{"Jones, Bea", "Smith, Anna"}));
    EXPECT_EQ(BoundParameters(), 0u);
    EXPECT_TRUE(reports.empty());
}

TEST_P(GrantStore, ReadsAGrantByItsNumber) {
    const auto grant = store::GrantByNumber(ado, "P30 CA000009");
    // This grant was added without a project, so its data must be found through the grant number
    // alone.
    ASSERT_TRUE(grant.Ok());
    EXPECT_EQ(grant->grantId, pending);
    EXPECT_EQ(grant->title, "Cancer center support");
    EXPECT_EQ(grant->status, 3);
    EXPECT_EQ(grant->source, "NCI");
    EXPECT_EQ(grant->yrFunded, "2011");
    EXPECT_TRUE(store::GrantByNumber(ado, "X99 NOSUCH").IsNoRow());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(GrantStore, FindsTheProjectThatHasACostCenter) {
    const auto found = store::ProjectOfCostCenter(ado, 812.0f);
    ASSERT_TRUE(found.Ok());
    EXPECT_EQ(found.Value(), a);
    // The cost center is matched with its fraction: 812.5 must not find the project of 812, and
    // zero finds none.
    EXPECT_TRUE(store::ProjectOfCostCenter(ado, 812.5f).IsNoRow());
    EXPECT_TRUE(store::ProjectOfCostCenter(ado, 0.0f).IsNoRow());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(GrantStore, AFailedCallIsNoEmptyAnswerAndLeavesNothingBound) {
    for (const char* name :
         {"uspGetGrantNosbyStatus", "uspGetPiNames", "uspGetGrantData", "uspCheckCostCenter"})
        BreakProcedure(name);
    // All four procedures are broken before the first call. Each store must answer with a failure,
    // which a caller can tell from an empty list or a missing row.
    EXPECT_TRUE(store::GrantNumbersOfStatus(ado, 0).IsFailed());
    EXPECT_EQ(BoundParameters(), 0u);
    EXPECT_TRUE(store::PiNames(ado).IsFailed());
    EXPECT_TRUE(store::GrantByNumber(ado, "R01 HL000001").IsFailed());
    EXPECT_EQ(BoundParameters(), 0u);
    EXPECT_TRUE(store::ProjectOfCostCenter(ado, 812.0f).IsFailed());
    EXPECT_EQ(BoundParameters(), 0u);
    // The reports are collected over all four calls, so this shows that failures were reported,
    // not which call reported them.
    EXPECT_FALSE(reports.empty());
}

NOVAREL_ON_BOTH_ENGINES(GrantStore);

} // namespace
