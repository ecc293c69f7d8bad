// The approvals' call sequences on both engines: writing, changing, deleting, the IRB register's
// write with its tidying, and the register's two searches.
#include "document/ComplianceStore.h"

#include "app/StoreTest.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// One traced database command: its name and how many parameters went with it. The defaulted
// equality lets a whole sequence be compared in one expectation.
struct Call {
    std::string command;
    std::size_t parameters;
    bool operator==(const Call&) const = default;
};
// Lets a failed expectation print uspDeleteCert(4) instead of raw bytes. It must stay in the
// namespace of Call, where GoogleTest's printer finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.command << "(" << c.parameters << ")";
}

// Gives each test two projects to attach approvals to and a log of the commands sent, so that a
// test can check both the stored rows and the calls that produced them.
class ComplianceStore : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The projects are added before the trace is installed, so their commands stay out of
        // calls and a test can compare the log from its first entry.
        a = fixture::AddProject(ado, {812.0f, 0, "Smith, Anna"});
        b = fixture::AddProject(ado, {913.0f, 0, "Jones, Bea"});
        // The current options are read, changed and set again, so that installing the trace leaves
        // the other settings as they were.
        auto options = vellumox::GetOptions(ado);
        options.trace = [this](const std::string& command, std::size_t n) { calls.push_back({command, n}); };
        vellumox::SetOptions(ado, options);
    }

    void BreakProcedure(const std::string& name) {
        StoreTest::BreakProcedure(name);
        // Empties the log, so that only what runs after the break is in it.
        calls.clear();
    }

    // The project's approvals as "type idNo date name review", sorted: the order of the rows is the
    // database's.
    std::vector<std::string> Approvals(std::int32_t projectId) {
        std::vector<std::string> out;
        // The result is kept in a local so that it outlives the loop over its rows.
        const auto rows = store::LoadApprovals(ado, projectId);
        // The text fields go into one arg call, so a percent sign inside a name cannot be taken
        // for a placeholder. An empty name leaves two spaces in a row, as in "0 09-1 01/05/2010
        // Full".
        for (const store::ApprovalRow& r : rows.Value())
            out.push_back(QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(r.type)
                              .arg(r.idNo, r.date, r.name, r.review)
                              .toStdString());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Keeps the rows in the order the search returned them, unlike Approvals, so an expectation on
    // several rows would have to sort them first.
    std::vector<std::string> Register(const QString& date, const QString& assurance) {
        const auto rows = store::SearchIrbRegister(ado, date, assurance);
        EXPECT_TRUE(rows.Ok());
        std::vector<std::string> out;
        for (const store::IrbRegisterRow& r : rows.Value())
            out.push_back(QStringLiteral("%1|%2|%3|%4|%5|%6")
                              .arg(r.assurance)
                              .arg(static_cast<double>(r.costCenter))
                              .arg(r.idNo, r.date, r.name, r.review)
                              .toStdString());
        return out;
    }

    std::int32_t a = -1, b = -1;
    std::vector<Call> calls;
};

TEST_P(ComplianceStore, WritesChangesAndDeletesAProjectsApprovals) {
    using store::ApprovalWrite;
    EXPECT_TRUE(
        store::WriteApproval(ado, ApprovalWrite{a, 0, "FWA 2958", "09-1", "1/5/2010", "", "Full"}, true));
    EXPECT_TRUE(store::WriteApproval(ado, ApprovalWrite{a, 1, "A7162-05", "09-1", "1/5/2010", "", ""}, true));
    EXPECT_TRUE(store::WriteApproval(
        ado, ApprovalWrite{a, 0, "FWA 2958", "09-2", "02/01/2010", "Lee, Chris", ""}, true));
    // Checked before Approvals reads the rows, since a traced read would lengthen the log.
    EXPECT_EQ(calls,
              (std::vector<Call>{{"uspWriteNewCert", 7}, {"uspWriteNewCert", 7}, {"uspWriteNewCert", 7}}));
    EXPECT_EQ(Approvals(a),
              (std::vector<std::string>{"0 09-1 01/05/2010  Full", "0 09-2 02/01/2010 Lee, Chris ",
                                        "1 09-1 01/05/2010  "}));

    // An edit finds the project's approval of that type and number.
    EXPECT_TRUE(store::WriteApproval(
        ado, ApprovalWrite{a, 0, "FWA 2958", "09-1", "3/1/2010", "Exempt", "Expedited"}, false));
    // Only the type 0 row changed. The type 1 approval has the same number, 09-1, and keeps its
    // date and empty name.
    EXPECT_EQ(Approvals(a),
              (std::vector<std::string>{"0 09-1 03/01/2010 Exempt Expedited", "0 09-2 02/01/2010 Lee, Chris ",
                                        "1 09-1 01/05/2010  "}));

    // The assurance number tells the IRB approval from the IACUC one of the same number and date.
    EXPECT_TRUE(store::WriteApproval(ado, ApprovalWrite{a, 0, "FWA 2958", "09-1", "1/5/2010", "", ""}, true));
    // Two other 09-1 rows must survive: the edited one differs in its date, 03/01/2010, and the
    // type 1 row in its assurance number, A7162-05.
    EXPECT_TRUE(store::DeleteApproval(ado, a, "FWA 2958", "09-1", "1/5/2010"));
    EXPECT_EQ(calls.back(), (Call{"uspDeleteCert", 4}));
    EXPECT_EQ(Approvals(a),
              (std::vector<std::string>{"0 09-1 03/01/2010 Exempt Expedited", "0 09-2 02/01/2010 Lee, Chris ",
                                        "1 09-1 01/05/2010  "}));
    EXPECT_TRUE(Approvals(b).empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(ComplianceStore, DeletingRemovesIdenticalRepeatsTogether) {
    // WriteApproval does not merge repeats: two identical writes store two rows.
    for (int i = 0; i < 2; ++i)
        store::WriteApproval(ado, {a, 0, "FWA 2958", "DUP", "06/01/2010", "", ""}, true);
    store::WriteApproval(ado, {a, 0, "FWA 2958", "DUP", "06/02/2010", "", ""}, true);
    // An assertion, because the delete below proves nothing unless both repeats were stored.
    ASSERT_EQ(Approvals(a).size(), 3u);
    store::DeleteApproval(ado, a, "FWA 2958", "DUP", "06/01/2010");
    EXPECT_EQ(Approvals(a), std::vector<std::string>{"0 DUP 06/02/2010  "});
}

TEST_P(ComplianceStore, TheRegistersWriteTiesTheApprovalToItsProjectAndTidiesRepeats) {
    using store::ApprovalWrite;
    // Without a project, then given one by an edit.
    auto out = store::WriteRegisterApproval(
        ado, ApprovalWrite{-1, 0, "FWA 2958", "R-1", "3/15/2008", "Ng, Al", ""}, false);
    // The result reports the write and the tidying separately, since either can fail without the
    // other.
    EXPECT_TRUE(out.written);
    EXPECT_TRUE(out.tidied);
    EXPECT_EQ(calls, (std::vector<Call>{{"uspWriteNewCert", 7}, {"uspDeleteCertPers", 1}}));
    // An approval without a project is listed with -1 as its cost center. The early date and the
    // bare "%" keep either condition from narrowing the list.
    EXPECT_EQ(Register("1/1/1900", "%"), std::vector<std::string>{"FWA 2958|-1|R-1|03/15/2008|Ng, Al|"});

    out = store::WriteRegisterApproval(
        ado, ApprovalWrite{b, 0, "FWA 2958", "R-1", "3/15/2008", "Ng, Al", "Full"}, true);
    EXPECT_TRUE(out.written);
    // The edit passes true here, whereas WriteApproval's edit above passes false. The single row
    // shows that the approval without a project was taken over by project b, cost center 913, and
    // not copied.
    EXPECT_EQ(Register("1/1/1900", "%"), std::vector<std::string>{"FWA 2958|913|R-1|03/15/2008|Ng, Al|Full"});

    // Written twice over: the repeat goes.
    store::WriteRegisterApproval(ado, ApprovalWrite{b, 0, "FWA 2958", "R-1", "3/15/2008", "Ng, Al", "Full"},
                                 false);
    EXPECT_EQ(Register("1/1/1900", "%").size(), 1u);
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(ComplianceStore, TheRegisterSearchesByDateOrByTheBeginningOfTheAssurance) {
    using store::ApprovalWrite;
    store::WriteApproval(ado, ApprovalWrite{a, 0, "FWA 2958", "A-1", "6/1/2008", "", ""}, true);
    store::WriteApproval(ado, ApprovalWrite{a, 0, "FWA 2958", "A-0", "1/1/2007", "", ""}, true);
    store::WriteApproval(ado, ApprovalWrite{b, 0, "XFWA 1", "B-1", "3/15/2008", "", ""}, true);
    store::WriteApproval(ado, ApprovalWrite{a, 1, "FWA 2958", "IACUC", "6/1/2009", "", ""},
                         true); // never listed

    // Sorted, so that the expectations do not rest on the order in which an engine returns the
    // rows.
    auto ids = [this](const QString& date, const QString& assurance) {
        std::vector<std::string> out;
        const auto rows = store::SearchIrbRegister(ado, date, assurance);
        for (const store::IrbRegisterRow& r : rows.Value())
            out.push_back(r.idNo.toStdString());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The date is an inclusive lower bound: B-1, dated that very day, is listed, and A-0 from 2007
    // is not.
    EXPECT_EQ(ids("3/15/2008", "%"), (std::vector<std::string>{"A-1", "B-1"}));
    // The pattern is matched from the start of the assurance number, so "XFWA 1" is left out
    // although it contains FWA.
    EXPECT_EQ(ids("1/1/1900", "FWA%"), (std::vector<std::string>{"A-0", "A-1"}));
    EXPECT_EQ(ids("1/1/1900", "%"), (std::vector<std::string>{"A-0", "A-1", "B-1"}));
    EXPECT_TRUE(reports.empty());
}

TEST_P(ComplianceStore, AFailedCallIsToldAndLeavesNoParameterBound) {
    BreakProcedure("uspWriteNewCert");
    BreakProcedure("uspGetIrbCC");
    EXPECT_FALSE(store::WriteApproval(ado, {a, 0, "FWA 2958", "X", "1/1/2010", "", ""}, true));
    // Checked right after the failure, before another call could clear what this one left bound.
    EXPECT_EQ(BoundParameters(), 0u);
    // The register tidies the number all the same.
    const auto out = store::WriteRegisterApproval(ado, {a, 0, "FWA 2958", "X", "1/1/2010", "", ""}, false);
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.tidied);
    // The tidying is the last command logged, so it was sent after the failed write.
    EXPECT_EQ(calls.back(), (Call{"uspDeleteCertPers", 1}));
    EXPECT_TRUE(store::SearchIrbRegister(ado, "1/1/1900", "%").IsFailed());
    EXPECT_EQ(BoundParameters(), 0u);
    // The failures also reach reports, which the successful runs above expect to be empty.
    EXPECT_FALSE(reports.empty());
}

// Instantiates the suite once per engine; without an instantiation no TEST_P body would run.
NOVAREL_ON_BOTH_ENGINES(ComplianceStore);

} // namespace
