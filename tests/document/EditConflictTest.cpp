// Two people save one project, each from their own session: a field only one of them changed is
// kept whoever saves last, and a field both changed is a question whose answer decides what is
// written. On both engines.
#include "app/StoreTest.h"
#include "document/CDoc.h"
#include "document/EditMerge.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"

#include <gtest/gtest.h>
#include <optional>
#include <vellumox/Session.h>

using namespace novarel;

namespace novarel {
void PrintTo(const FieldConflict& c, std::ostream* os) {
    *os << c.field.toStdString() << ": theirs " << c.theirs.toStdString() << ", mine "
        << c.mine.toStdString();
}
} // namespace novarel

namespace {

class EditConflict : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        project = fixture::AddProject(ado, {812.0f, 0, "Smith, Anna", "Airway inflammation in asthma"});
        for (CDoc* doc : {&a, &b}) {
            fixture::SignIn(doc->m_ADO, dove);
            doc->m_CostCenters[812.0f] = project;
            ASSERT_EQ(doc->LoadProject(812.0f), 1);
        }
        a.m_resolveConflicts = [this](const QString& what, const std::vector<FieldConflict>& conflicts) {
            asked.push_back({what, conflicts});
            return answer;
        };
    }

    // Edits the document's project as the forms would, and saves it.
    static int Save(CDoc& doc, const std::function<void(CProjectRec&)>& edit) {
        edit(doc.m_Project);
        doc.m_bModified = 1;
        return doc.SaveProject();
    }

    CProjectRec Stored() {
        const auto now = store::LoadProject(ado, project);
        EXPECT_TRUE(now.Ok());
        return now.Value();
    }

    std::int32_t project = -1;
    CDoc a, b;
    ConflictChoice answer = ConflictChoice::BackToEditing;
    std::vector<std::pair<QString, std::vector<FieldConflict>>> asked;
    platform::ScopedMessageRecorder messages;
};

TEST_P(EditConflict, FieldsOnlyOneSideChangedAreAllKeptWithoutAQuestion) {
    ASSERT_EQ(Save(b,
                   [](CProjectRec& p) {
                       p.TDR = 310000.0f;
                       p.ProjectEnd = "06/30/2031";
                   }),
              1);
    // A changed other fields, and wrote one date in another shape without changing it.
    ASSERT_EQ(Save(a,
                   [](CProjectRec& p) {
                       p.ProjectTitle = "Airway inflammation in adults";
                       p.ProjectStart = "7/1/2009";
                   }),
              1);
    EXPECT_TRUE(asked.empty());
    const CProjectRec stored = Stored();
    EXPECT_EQ(stored.TDR, 310000.0f);
    EXPECT_EQ(stored.ProjectEnd, "06/30/2031");
    EXPECT_EQ(stored.ProjectTitle, "Airway inflammation in adults");
    // A's forms show what was saved, B's changes with it; a later save of A's keeps them too.
    EXPECT_EQ(a.m_Project.TDR, 310000.0f);
    ASSERT_EQ(Save(a, [](CProjectRec& p) { p.Percentile = "4.5"; }), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Stored().TDR, 310000.0f);
    EXPECT_EQ(Stored().Percentile, "4.5");
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join('\n').toStdString();
}

TEST_P(EditConflict, AFieldBothChangedIsAskedAndTheAnswerDecides) {
    struct Case {
        ConflictChoice answer;
        int saved;
        const char* title; // stored afterwards
        float tdr;         // B's other change, kept unless nothing is written
    };
    const Case cases[] = {
        {ConflictChoice::KeepMine, 1, "A's title", 310000.0f},
        {ConflictChoice::TakeTheirs, 1, "B's title", 310000.0f},
        {ConflictChoice::BackToEditing, 0, "B's title", 310000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ASSERT_EQ(a.LoadProject(812.0f), 1);
        ASSERT_EQ(b.LoadProject(812.0f), 1);
        ASSERT_EQ(Save(b,
                       [](CProjectRec& p) {
                           p.ProjectTitle = "B's title";
                           p.TDR = 310000.0f;
                       }),
                  1);
        answer = c.answer;
        asked.clear();
        EXPECT_EQ(Save(a,
                       [](CProjectRec& p) {
                           p.ProjectTitle = "A's title";
                           p.Percentile = "7";
                       }),
                  c.saved);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, "Project 812");
        EXPECT_EQ(asked[0].second, (std::vector<FieldConflict>{{"Project Title", "B's title", "A's title"}}));
        const CProjectRec stored = Stored();
        EXPECT_EQ(stored.ProjectTitle, c.title);
        EXPECT_EQ(stored.TDR, c.tdr);
        EXPECT_EQ(stored.Percentile, c.saved ? "7" : "");
        // Going back to editing keeps the edit in the document, and says nothing more.
        EXPECT_EQ(a.m_Project.ProjectTitle, c.answer == ConflictChoice::KeepMine     ? "A's title"
                                            : c.answer == ConflictChoice::TakeTheirs ? "B's title"
                                                                                     : "A's title");
        EXPECT_EQ(a.m_saveAnswered, !c.saved);
        a.OnFileSave(); // the person saves again as they are: asked again, never written over unseen
        EXPECT_EQ(asked.size(), c.saved ? 1u : 2u);
        // Back to where both started, for the next case.
        CProjectRec start = Stored();
        start.ProjectTitle = "Airway inflammation in asthma";
        start.Percentile.clear();
        start.TDR = 250000.0f;
        ASSERT_TRUE(store::SaveProject(ado, start, false).written);
    }
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join('\n').toStdString();
}

TEST_P(EditConflict, AProjectDeletedMeanwhileIsNotWrittenAndTheEditStays) {
    ASSERT_TRUE(store::DeleteProject(ado, project));
    EXPECT_EQ(Save(a, [](CProjectRec& p) { p.ProjectTitle = "A's title"; }), 0);
    EXPECT_EQ(
        messages->Texts(),
        QStringList{"Project 812 was deleted by someone else after you opened it. Your changes were not "
                    "saved; they are still in the form."});
    EXPECT_EQ(a.m_Project.ProjectTitle, "A's title");
    EXPECT_TRUE(store::LoadProject(ado, project).IsNoRow());
}

NOVAREL_ON_BOTH_ENGINES(EditConflict);

// The merge itself, field kinds that compare by meaning rather than by text.
TEST(MergeProject, ComparesDatesAndDescriptionsByMeaning) {
    CProjectRec base;
    base.ProjectStart = "07/01/2009";
    base.Description = "NO DESCRIPTION";
    base.CYEnd = "NA";
    CProjectRec mine = base, theirs = base;
    mine.ProjectStart = "7-1-2009"; // the same day
    mine.Description.clear();       // saved as the placeholder: no change
    theirs.ProjectStart = "08/01/2009";
    theirs.Description = "Asthma in adults";
    theirs.CYEnd = "na "; // not a date: compared as text, trimmed; a change of case is a change
    const auto merge = MergeProject(base, mine, theirs);
    EXPECT_TRUE(merge.conflicts.empty());
    EXPECT_EQ(merge.merged.ProjectStart, "08/01/2009");
    EXPECT_EQ(merge.merged.Description, "Asthma in adults");
    EXPECT_EQ(merge.merged.CYEnd, "na ");
    EXPECT_EQ(merge.taken, (QStringList{"Project Date", "Current Year To", "Description"}));
}

TEST(MergePerson, TakesTheOtherNamesAndRebuildsTheFullName) {
    CPersonRec base;
    base.PersId = 7;
    base.LastName = "Smith";
    base.FirstName = "Anna";
    base.CITI = "01/05/2010";
    base.Status = 0;
    CPersonRec mine = base, theirs = base;
    mine.CITI = "02/06/2011";
    theirs.LastName = "Smith-Lee";
    theirs.Status = 1;
    theirs.CITI = "03/07/2012";
    auto merge = MergePerson(base, mine, theirs);
    EXPECT_EQ(merge.merged.FullName, "Smith-Lee, Anna");
    EXPECT_EQ(merge.merged.Status, 1);
    ASSERT_EQ(merge.conflicts.size(), 1u);
    EXPECT_EQ(merge.conflicts[0], (FieldConflict{"CITI Training", "03/07/2012", "02/06/2011"}));
    TakeTheirs(merge, theirs);
    EXPECT_EQ(merge.merged.CITI, "03/07/2012");
}

} // namespace
