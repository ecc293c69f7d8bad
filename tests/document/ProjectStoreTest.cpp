// The document's stores on both engines: what each call sequence reads, how "no row" differs
// from a failed call, and that no call leaves a parameter bound for the next one.
#include "document/ProjectStore.h"

#include "app/StoreTest.h"
#include "document/DbCall.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// Seeds two projects and runs the document's store calls against them on both engines. Project a
// gets two approvals and two people, b gets neither, so one seeding serves full and empty lists
// alike. Each test calls the store through the shared ado and reads the result as an answer, as
// "no row" or as a failure; what the session reports meanwhile gathers in reports. BreakProcedure
// makes a named procedure fail, and a test that also needs the working call makes it first.
class ProjectStore : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        a = fixture::AddProject(ado, {812.0f, 0, "Smith, Anna", "Airway inflammation in asthma"});
        b = fixture::AddProject(ado, {913.0f, 0, "Jones, Bea", "Sleep and memory"});
        // The later date is written first, and both dates without zero padding, so reading back
        // 03/03/2009 before 01/15/2010 shows both the sorting and the month/day/year padding.
        fixture::AddApproval(ado, a, 0, "09-123", "1/15/2010", "", "Full");
        fixture::AddApproval(ado, a, 1, "A-77", "3/3/2009", "Exempt", "");
        const auto p1 = fixture::AddPerson(ado, "Smith", "Anna", "asmith");
        const auto p2 = fixture::AddPerson(ado, "Lee", "Chris", "clee");
        fixture::AddEffort(ado, a, p1, "Smith", "20", "PI");
        // An effort need not be a plain number: "5+IK" has to come back as the same text.
        fixture::AddEffort(ado, a, p2, "Lee", "5+IK", "Key Personnel");
    }

    std::int32_t a = -1, b = -1;
};

TEST_P(ProjectStore, LoadsAProjectWithItsApprovalsAndPeopleInOrder) {
    const auto project = store::LoadProject(ado, a);
    ASSERT_TRUE(project.Ok());
    EXPECT_EQ(project->ProjectId, a);
    EXPECT_EQ(project->CostCenter, 812.0f);
    EXPECT_EQ(project->PIName, "Smith, Anna");
    // SetUp gives no start date, TDR or TFA, so these three expectations hang on what stands in
    // for values left out of fixture::AddProject.
    EXPECT_EQ(project->ProjectStart, "07/01/2009");
    EXPECT_EQ(project->TDR, 250000.0f);
    EXPECT_EQ(project->TFA, -999.0f);

    const auto approvals = store::LoadApprovals(ado, a);
    ASSERT_TRUE(approvals.Ok());
    ASSERT_EQ(approvals->size(), 2u); // by approval date, whatever the order of writing
    // Only "not 0" is asked here, which is enough to tell this approval from the other one, whose
    // type is 0.
    EXPECT_NE((*approvals)[0].type, 0);
    EXPECT_EQ((*approvals)[0].idNo, "A-77");
    EXPECT_EQ((*approvals)[0].date, "03/03/2009");
    EXPECT_EQ((*approvals)[0].name, "Exempt");
    EXPECT_EQ((*approvals)[1].type, 0);
    EXPECT_EQ((*approvals)[1].idNo, "09-123");
    EXPECT_EQ((*approvals)[1].date, "01/15/2010");

    const auto people = store::LoadProjectPersons(ado, a);
    ASSERT_TRUE(people.Ok());
    ASSERT_EQ(people->size(), 2u);
    // Smith comes before Lee, so this list is not sorted by name.
    EXPECT_EQ((*people)[0].FullName, "Smith, Anna");
    EXPECT_EQ((*people)[1].PercentTime, "5+IK");

    const auto persons = store::LoadPersons(ado);
    ASSERT_TRUE(persons.Ok());
    EXPECT_EQ(persons->size(), 2u);
    for (const CPersonRec& p : persons.Value())
        EXPECT_EQ(p.FullName, p.LastName + ", " + p.FirstName);
    EXPECT_TRUE(reports.empty());
}

TEST_P(ProjectStore, TellsNoRowFromAFailedCall) {
    const auto missing = store::LoadProject(ado, 999999);
    EXPECT_TRUE(missing.IsNoRow());
    // A "no row" result can still be dereferenced and then holds a record with ProjectId -1, so
    // callers must look at the state and not at whether a record is there.
    EXPECT_EQ(missing->ProjectId, -1);
    EXPECT_TRUE(store::CostCenterByCert(ado, "no-such-number").IsNoRow());
    const auto empty = store::LoadApprovals(ado, b);
    EXPECT_TRUE(empty.Ok()); // a list without rows is an answer
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(reports.empty());

    // Breaking comes after the check that reports is empty, because the failures below fill it.
    BreakProcedure("uspLoadProject");
    BreakProcedure("uspGetProjectbyCert");
    EXPECT_TRUE(store::LoadProject(ado, a).IsFailed());
    EXPECT_TRUE(store::CostCenterByCert(ado, "09-1").IsFailed());
    EXPECT_FALSE(reports.empty()); // the session reported the failures
}

TEST_P(ProjectStore, NoCallLeavesAParameterBound) {
    // Makes the "failed" entry below take the error path, so the table covers found, no row and
    // failure.
    BreakProcedure("uspLoadCertsbyProjectId");
    // The results are ignored on purpose; only the count of bound parameters after each call
    // matters. A leftover would be sent along with the next call on the same session.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"found", [&] { store::LoadProject(ado, a); }},
        {"no row", [&] { store::LoadProject(ado, 424242); }},
        {"failed", [&] { store::LoadApprovals(ado, a); }},
        {"by cert", [&] { store::CostCenterByCert(ado, "09-1"); }},
        {"status", [&] { store::ProjectsOfStatus(ado, 0); }},
        {"tree approvals", [&] { store::ApprovalsOfProject(ado, a); }},
        {"save", [&] { store::SaveProject(ado, *store::LoadProject(ado, b), false); }},
    };
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_EQ(BoundParameters(), 0u) << name;
    }
    {
        // A call abandoned half-way (say, by an exception) still removes what it bound.
        DbCall call(ado);
        // Binds two parameters and never runs the call, so only the end of this block, where the
        // DbCall is destroyed, can bring the count from 2 back to 0.
        call.Int("@projectid", a).Text("@x", "y");
        EXPECT_EQ(BoundParameters(), 2u);
    }
    EXPECT_EQ(BoundParameters(), 0u);
}

TEST_P(ProjectStore, TheTreeReadsProjectsOfAStatusAndTheirApprovals) {
    // Both projects were seeded with status 0, so both are listed, with a first.
    const auto projects = store::ProjectsOfStatus(ado, 0);
    ASSERT_TRUE(projects.Ok());
    ASSERT_EQ(projects->size(), 2u);
    EXPECT_EQ((*projects)[0].projectId, a);
    EXPECT_EQ((*projects)[0].costCenter, 812.0f);
    EXPECT_EQ((*projects)[0].piName, "Smith, Anna");
    EXPECT_EQ((*projects)[0].title, "Airway inflammation in asthma");
    const auto approvals = store::ApprovalsOfProject(ado, a);
    ASSERT_TRUE(approvals.Ok());
    ASSERT_EQ(approvals->size(), 2u);
    EXPECT_EQ((*approvals)[0].date, "03/03/2009");
    EXPECT_EQ((*approvals)[1].date, "01/15/2010");
    EXPECT_EQ((*approvals)[1].type, 0);
    EXPECT_TRUE(store::ProjectsOfStatus(ado, 3)->empty());
}

TEST_P(ProjectStore, SavesANewProjectWithItsOwnGrantThenUpdatesIt) {
    CProjectRec p;
    // Reset gives the fields not set below their defaults; GrantId and ProjectId are deliberately
    // left to it, as the save hands out both.
    p.Reset();
    p.CostCenter = 1500.0f;
    p.Status = 3;
    p.ProjectTitle = "Gait after stroke";
    p.GrantNo = "R21 NS999999";
    const store::SaveOutcome created = store::SaveProject(ado, p, true);
    ASSERT_TRUE(created.written);
    EXPECT_GT(created.grantId, 0);
    EXPECT_GT(created.projectId, 0);

    // The new ids come back only in the outcome. They must be copied into the record before the
    // update, or it would not name the rows just written.
    p.GrantId = created.grantId;
    p.ProjectId = created.projectId;
    p.ProjectTitle = "Gait and balance after stroke";
    const store::SaveOutcome updated = store::SaveProject(ado, p, false);
    EXPECT_TRUE(updated.written);
    EXPECT_EQ(updated.projectId, created.projectId);
    const auto reloaded = store::LoadProject(ado, created.projectId);
    ASSERT_TRUE(reloaded.Ok());
    EXPECT_EQ(reloaded->ProjectTitle, "Gait and balance after stroke");
    // No description was ever set: this placeholder is what a project saved without one reads as.
    EXPECT_EQ(reloaded->Description, "NO DESCRIPTION");
    EXPECT_EQ(reloaded->GrantId, created.grantId);
}

NOVAREL_ON_BOTH_ENGINES(ProjectStore);

} // namespace
