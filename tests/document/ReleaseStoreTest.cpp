// The release store on both engines: the two lists of a project, the subjects of a release however
// many, one subject's row, deleting a release, and no parameter left bound after any call.
#include "document/ReleaseStore.h"

#include "app/StoreTest.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// Seeds two projects with releases, requests and two subjects, and checks how the release store
// lists, reads and deletes them on both engines. A release has no id here: the calls name it by
// project, title and date, the date written month/day/year as the lists show it. The seeding
// therefore repeats one title and date in both projects, so a call that ignored the project would
// touch the wrong release. As in the other store tests, results tell an empty answer from a
// failure, and reports holds what the session reported.
class ReleaseStore : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        project = fixture::AddProject(ado, {812.0f});
        other = fixture::AddProject(ado, {913.0f});
        fixture::SubjectSpec kim;
        kim.last = "Kim";
        kim.first = "Ann";
        kim.parent = "Lee, Kim";
        // The zip is a number, so a code with leading zeros keeps only 68; the phone "0" is text
        // and must come back unchanged from the store.
        kim.zip = 68;
        kim.phone1 = "0";
        ann = fixture::AddSubject(ado, kim);
        fixture::SubjectSpec roe;
        roe.last = "Roe";
        roe.first = "Rob";
        // Rob has no birth date, which has to read as an empty string and not as some default
        // date.
        roe.birth.clear();
        rob = fixture::AddSubject(ado, roe);
        // Rob is named before Ann although Ann was added first, so the ids go in against their
        // order and a list in order of writing would be noticed.
        fixture::AddRelease(ado, project, "Cohort recall", "2009-09-15", {rob, ann});
        fixture::AddRelease(ado, project, "Survey wave 2", "2010-01-04", {ann});
        // Same title and date as the first release but in the other project: deleting the one must
        // leave this one.
        fixture::AddRelease(ado, other, "Cohort recall", "2009-09-15", {rob});
        fixture::AddRequest(ado, project, "Follow-up", "2009-08-01", 25);
        fixture::AddRequest(ado, project, "Second look", "2010-02-01", 7);
    }

    std::int32_t project = -1, other = -1, ann = -1, rob = -1;
};

TEST_P(ReleaseStore, ListsTheProjectsRequestsAndReleasesNewestFirst) {
    const auto requests = store::LoadRequests(ado, project);
    ASSERT_TRUE(requests.Ok());
    ASSERT_EQ(requests->size(), 2u);
    // The older request was written first, so newest first cannot come from the order of writing.
    EXPECT_EQ((*requests)[0].title, "Second look");
    EXPECT_EQ((*requests)[0].date, "02/01/2010");
    EXPECT_EQ((*requests)[0].subjects, 7);
    EXPECT_EQ((*requests)[1].title, "Follow-up");
    EXPECT_EQ((*requests)[1].subjects, 25);

    const auto releases = store::LoadReleases(ado, project);
    ASSERT_TRUE(releases.Ok());
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_EQ((*releases)[0].title, "Survey wave 2");
    EXPECT_EQ((*releases)[0].date, "01/04/2010");
    // A release's number is that of its subjects, 1 for {ann} and 2 for {rob, ann}, while a
    // request's number is the one it was given.
    EXPECT_EQ((*releases)[0].subjects, 1);
    EXPECT_EQ((*releases)[1].title, "Cohort recall");
    EXPECT_EQ((*releases)[1].date, "09/15/2009");
    EXPECT_EQ((*releases)[1].subjects, 2);

    // A project that does not exist gives an empty list with Ok, not "no row"; that state is for
    // calls that read a single record.
    const auto none = store::LoadRequests(ado, 424242);
    EXPECT_TRUE(none.Ok());
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(reports.empty());
}

TEST_P(ReleaseStore, AReleasesSubjectsComeInTheOrderOfTheirIdsAndASubjectRowAsStored) {
    // Named as the list shows it: the date as month/day/year.
    const auto ids = store::SubjectIdsReleased(ado, project, "Cohort recall", "09/15/2009");
    ASSERT_TRUE(ids.Ok());
    EXPECT_EQ(ids.Value(), (std::vector<std::int32_t>{ann, rob}));
    // One day off names no release, and the answer is empty rather than the nearest match.
    EXPECT_TRUE(store::SubjectIdsReleased(ado, project, "Cohort recall", "09/16/2009")->empty());

    const auto subject = store::LoadSubject(ado, ann);
    ASSERT_TRUE(subject.Ok());
    EXPECT_EQ(subject->lastName, "Kim");
    EXPECT_EQ(subject->firstName, "Ann");
    EXPECT_EQ(subject->parent, "Lee, Kim");
    // Kim's birth date, address, city and state are not set in SetUp; they are the defaults of
    // fixture::SubjectSpec.
    EXPECT_EQ(subject->birth, "02/03/2001");
    EXPECT_EQ(subject->address, "12 Oak St");
    EXPECT_EQ(subject->city, "Omaha");
    EXPECT_EQ(subject->state, "NE");
    EXPECT_EQ(subject->zip, 68);
    EXPECT_EQ(subject->phone1, "0");
    EXPECT_EQ(subject->phone1Type, "Home");
    EXPECT_EQ(subject->phone2, "");
    EXPECT_EQ(subject->email, "jane@example.org");
    EXPECT_EQ(subject->sex, "F");
    EXPECT_EQ(subject->contact, "Phone");
    EXPECT_EQ(store::LoadSubject(ado, rob)->birth, ""); // no date
    EXPECT_TRUE(store::LoadSubject(ado, 999999).IsNoRow());
    EXPECT_TRUE(reports.empty());
}

TEST_P(ReleaseStore, AReleaseOfMoreThanFiveHundredSubjectsGivesEveryId) {
    // 1200 is well beyond the five hundred of the test's name. Comparing whole vectors catches a
    // cut-off list, a repeated id and a wrong order at once.
    const auto made = fixture::AddSubjects(ado, 1200);
    fixture::AddRelease(ado, project, "Everyone", "2010-06-01", made);
    const auto ids = store::SubjectIdsReleased(ado, project, "Everyone", "06/01/2010");
    ASSERT_TRUE(ids.Ok());
    EXPECT_EQ(ids.Value(), made);
}

TEST_P(ReleaseStore, DeletingAReleaseKeepsItsSubjectsAndTheOtherProjectsRelease) {
    EXPECT_TRUE(store::DeleteRelease(ado, project, "Cohort recall", "09/15/2009"));
    const auto releases = store::LoadReleases(ado, project);
    ASSERT_EQ(releases->size(), 1u);
    EXPECT_EQ((*releases)[0].title, "Survey wave 2");
    // The deleted release's links to its subjects are gone too, while the next check finds Rob's
    // own row still there.
    EXPECT_TRUE(store::SubjectIdsReleased(ado, project, "Cohort recall", "09/15/2009")->empty());
    EXPECT_TRUE(store::LoadSubject(ado, rob).Ok());
    EXPECT_EQ(store::LoadReleases(ado, other)->size(), 1u);
    EXPECT_TRUE(reports.empty());
}

TEST_P(ReleaseStore, FailedCallsDifferFromEmptyAnswersAndLeaveNoParameterBound) {
    // Three procedures stay broken to the end of the test, so the table below runs the releases,
    // ids and subject entries through their error paths.
    BreakProcedure("uspGetSubjectIdsReleased");
    BreakProcedure("uspLoadSubjectbyId");
    BreakProcedure("uspLoadReleases");
    EXPECT_TRUE(store::SubjectIdsReleased(ado, project, "Cohort recall", "09/15/2009").IsFailed());
    EXPECT_TRUE(store::LoadSubject(ado, ann).IsFailed());
    EXPECT_TRUE(store::LoadReleases(ado, project).IsFailed());
    EXPECT_FALSE(reports.empty());

    // A call that fails must drop its parameters just as one that succeeds; the name printed with
    // the check tells which entry left some.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"requests", [&] { store::LoadRequests(ado, project); }},
        {"releases", [&] { store::LoadReleases(ado, project); }},
        {"ids", [&] { store::SubjectIdsReleased(ado, project, "Cohort recall", "09/15/2009"); }},
        {"subject", [&] { store::LoadSubject(ado, ann); }},
        {"delete", [&] { store::DeleteRelease(ado, project, "Survey wave 2", "01/04/2010"); }},
    };
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_EQ(BoundParameters(), 0u) << name;
    }
}

NOVAREL_ON_BOTH_ENGINES(ReleaseStore);

} // namespace
