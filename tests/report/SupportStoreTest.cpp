// Gathering a researcher's Other Support on both engines: which projects become entries, in which
// order, with which values, and which procedures run on which parameters.
#include "report/SupportStore.h"

#include "SupportFixture.h"
#include "app/StoreTest.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

class SupportStore : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        p = fixture::AddSupportProjects(ado);
        auto options = vellumox::GetOptions(ado);
        options.trace = [this](const std::string& command, std::size_t parameters) {
            calls.emplace_back(command, parameters);
        };
        vellumox::SetOptions(ado, options);
    }

    void BreakProcedure(const std::string& name) {
        StoreTest::BreakProcedure(name);
        calls.clear();
    }

    std::vector<SupportEntry> Gather(SupportChoice choice, bool* ok = nullptr) {
        return store::GatherSupport(ado, p.researcher, researcher, choice, ok);
    }

    const QString researcher = QStringLiteral("Smith, Anna");
    fixture::SupportProjects p;
    std::vector<std::pair<std::string, std::size_t>> calls;
};

std::vector<std::int32_t> Projects(const std::vector<SupportEntry>& entries) {
    std::vector<std::int32_t> ids;
    for (const auto& e : entries)
        ids.push_back(e.ProjectId);
    return ids;
}

TEST_P(SupportStore, CurrentEffortRowsEachMakeAnEntryAndAProjectLedAndWorkedOnComesOnce) {
    std::vector<SupportEntry> entries;
    ASSERT_TRUE(store::GatherCurrentSupport(ado, p.researcher, researcher, SUPPORT_ACTIVE, entries));
    // Two effort rows on one project are two entries; the project Smith leads and works on is
    // returned by both procedures and listed once.
    EXPECT_EQ(Projects(entries), (std::vector<std::int32_t>{p.active, p.active, p.activePi}));
    ASSERT_EQ(entries.size(), 3u);
    const SupportEntry& e = entries[0];
    EXPECT_EQ(e.PersId, p.researcher);
    EXPECT_EQ(e.Category, 0);
    EXPECT_EQ(e.Researcher, researcher);
    EXPECT_EQ(e.PiName, "Jones, Bea");
    EXPECT_EQ(e.Title, fixture::kEscapeTitle);
    EXPECT_EQ(e.Start, "07/01/2009");
    EXPECT_EQ(e.Finish, "06/30/2014");
    EXPECT_EQ(e.Amount, 50000.0f); // the current year's direct costs
    EXPECT_EQ(e.Percent, "20");
    EXPECT_EQ(e.Role, "Co-Investigator");
    EXPECT_EQ(e.Source, "NIH");
    EXPECT_EQ(e.Description, "Fixture project");
    EXPECT_EQ(e.Grant, "R01 HL000100-2009");
    EXPECT_EQ(entries[1].Percent, "5");
    EXPECT_EQ(entries[1].Role, "Consultant");
    EXPECT_EQ(entries[2].Percent, "10 IK");
    EXPECT_EQ(entries[2].Role, "PI");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(SupportStore, AllKindsInTheReportsOrderOnTheParametersEachPairShares) {
    const auto entries = Gather({true, true, true, true, true});
    EXPECT_EQ(Projects(entries), (std::vector<std::int32_t>{p.active, p.active, p.activePi, p.pending,
                                                            p.clinical, p.closed, p.closedIk, p.notFunded}));
    std::vector<std::int32_t> categories;
    for (const auto& e : entries)
        categories.push_back(e.Category);
    EXPECT_EQ(categories, (std::vector<std::int32_t>{0, 0, 0, 3, 4, 1, 1, 1}));
    // The pending project Smith leads without effort: no percent, the PI's role.
    EXPECT_EQ(entries[3].Percent, "");
    EXPECT_EQ(entries[3].Role, "PI");

    using C = std::pair<std::string, std::size_t>;
    const std::vector<C> current = {{"uspReportSupportLoadPE", 3}, {"uspReportSupportLoadPI", 3}};
    const std::vector<C> perClosed = {
        {"uspLoadProject", 1}, {"uspLoadPebyProjectId", 1}, {"uspLoadPEHistorybyProjectId", 1}};
    std::vector<C> expected;
    for (int status = 0; status < 3; ++status)
        expected.insert(expected.end(), current.begin(), current.end());
    // Closed-funded: both lists, then the project data of both projects, then their efforts.
    expected.insert(expected.end(),
                    {{"uspReportSupportLoadClosedPEHistory", 2}, {"uspReportSupportLoadClosedPE", 2}});
    expected.insert(expected.end(),
                    {perClosed[0], perClosed[0], perClosed[1], perClosed[2], perClosed[1], perClosed[2]});
    expected.insert(expected.end(),
                    {{"uspReportSupportLoadClosedPEHistory", 2}, {"uspReportSupportLoadClosedPE", 2}});
    expected.insert(expected.end(), perClosed.begin(), perClosed.end());
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(SupportStore, ClosedProjectsTakeTheWholeAmountThePeriodAndTheAveragePercent) {
    const auto entries = Gather({false, false, true, true, false});
    // The closed project is in the effort history and in the current efforts: one entry.
    ASSERT_EQ(Projects(entries), (std::vector<std::int32_t>{p.closed, p.closedIk, p.notFunded}));
    const SupportEntry& closed = entries[0];
    EXPECT_EQ(closed.Category, 1);
    EXPECT_EQ(closed.Amount, 250000.0f); // the whole period's direct costs, not the year's
    EXPECT_EQ(closed.Start, "07/01/2009");
    EXPECT_EQ(closed.Finish, "06/30/2014");
    EXPECT_EQ(closed.PiName, "Lee, Chris");
    EXPECT_EQ(closed.Title, "Closed study");
    EXPECT_EQ(closed.Grant, "R01 HL000500-2009");
    EXPECT_EQ(closed.Source, "NIH");
    EXPECT_EQ(closed.Researcher, researcher);
    // Smith's 25 (current), 10 and 20 (history): 55 / 3; Lee's 90 does not count. The role is
    // that of the last of Smith's rows read, the history's latest.
    EXPECT_EQ(closed.Percent, "18");
    EXPECT_EQ(closed.Role, "Co-Investigator");
    // 5+5 IK counts 10 and 5 IK counts 5.
    EXPECT_EQ(entries[1].Percent, "7");
    EXPECT_EQ(entries[1].Role, "Consultant");
    // Not funded is reported as completed too; its ended effort is all there is.
    EXPECT_EQ(entries[2].Category, 1);
    EXPECT_EQ(entries[2].Percent, "30");
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(SupportStore, AProjectAlreadyListedIsNotGatheredAgain) {
    std::vector<SupportEntry> entries(1);
    entries[0].ProjectId = p.closed;
    entries[0].Title = "listed before";
    ASSERT_TRUE(store::GatherClosedSupport(ado, p.researcher, researcher, SUPPORT_CLOSED_FUNDED, entries));
    EXPECT_EQ(Projects(entries), (std::vector<std::int32_t>{p.closed, p.closedIk}));
    EXPECT_EQ(entries[0].Title, "listed before");

    entries.assign(1, SupportEntry{});
    entries[0].ProjectId = p.pending;
    ASSERT_TRUE(store::GatherCurrentSupport(ado, p.researcher, researcher, SUPPORT_PENDING, entries));
    EXPECT_EQ(entries.size(), 1u);
}

TEST_P(SupportStore, APersonWithoutProjectsGivesNoEntries) {
    const auto none =
        store::GatherSupport(ado, p.other + 1000, "Nobody, Here", {true, true, true, true, true});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_P(SupportStore, AFailedProcedureIsReportedAndTheRestIsStillGathered) {
    BreakProcedure("uspReportSupportLoadPE");
    bool ok = true;
    const auto entries = Gather({true, false, true, false, false}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reports.empty());
    // The PI procedure still ran on the same parameters; the closed projects came after.
    EXPECT_EQ(Projects(entries), (std::vector<std::int32_t>{p.activePi, p.closed, p.closedIk}));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::pair<std::string, std::size_t>{"uspReportSupportLoadPI", 3}));
    EXPECT_EQ(BoundParameters(), 0u);
}

NOVAREL_ON_BOTH_ENGINES(SupportStore);

} // namespace
