/*
 * Plays the whole program against a new fixture database and checks what becomes of an unsaved
 * title edit when the window is closed or File New is chosen. The table gives the answer to the
 * save question and the end state expected from it, and one loop runs each row with its own
 * database and program. A recorder supplies the answer and keeps the messages. The outcome is then
 * read from the window, the document and, through a separate administrator session, the database.
 */
#include "DoveFixture.h"
#include "app/CNovarelApp.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "views/CMainFrame.h"
#include "views/CViewFormStudy.h"

#include <gtest/gtest.h>

using namespace novarel;

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDYES;

namespace {
struct Case {
    const char* name;
    bool fileNew;       // File New instead of closing the window
    int answer;         // to "Save changes to project 812?"
    bool saveFails;     // the database refuses the write
    bool goesOn;        // the window closed, or the project was emptied
    const char* stored; // the title in the database afterwards
};

// A save that fails must act like a cancel: the third column is IDYES in both of the first two
// rows, yet with the write refused the window stays open and the database keeps "Original".
const Case kCases[] = {
    {"close, yes", false, IDYES, false, true, "edited"},
    {"close, yes, save fails", false, IDYES, true, false, "Original"},
    {"close, no", false, IDNO, false, true, "Original"},
    {"close, cancel", false, IDCANCEL, false, false, "Original"},
    {"new, yes", true, IDYES, false, true, "edited"},
    {"new, no", true, IDNO, false, true, "Original"},
    {"new, cancel", true, IDCANCEL, false, false, "Original"},
};
} // namespace

TEST(SaveModified, EditsAreSavedOrDroppedOnlyAfterAsking) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dove = fixture::MakeEmbedded();
        MyADO admin;
        fixture::SignIn(admin, dove);
        const auto id = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Original"});

        CNovarelApp app;
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        CDoc* doc = app.Doc();
        ASSERT_EQ(doc->LoadProject(812.0f), 1);
        // The person edits the title in the project form.
        test::Type(*app.MainFrame()->ProjectForm(), "projectTitleEdit", "edited");
        ASSERT_EQ(doc->m_bModified, 1);
        // The procedure is broken after sign-in and loading, so that the failure first shows in
        // the save itself.
        if (c.saveFails)
            fixture::Query(admin, "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' "
                                  "WHERE name = 'uspUpdateProject'");

        // Created after the project is loaded, so Messages()[0] below is the save question and not
        // something said during start-up.
        platform::ScopedMessageRecorder recorder;
        recorder->Script({c.answer});
        bool wentOn = false;
        if (c.fileNew) {
            app.OnFileNew();
            wentOn = doc->m_Project.ProjectId == -1;
        } else {
            wentOn = app.MainFrame()->close();
        }
        ASSERT_FALSE(recorder->Messages().empty());
        EXPECT_EQ(recorder->Messages()[0].text, "Save changes to project 812?");
        EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::YesNoCancel);
        EXPECT_EQ(wentOn, c.goesOn);
        // File New leaves the window open whatever the answer. For "close, yes" this expects false
        // || !true, a hidden window; for "close, cancel" it expects false || !false, a visible
        // one.
        EXPECT_EQ(app.MainFrame()->isVisible(), c.fileNew || !c.goesOn);
        if (c.saveFails) {
            EXPECT_EQ(recorder->Texts().back(), "Write Failed on Project!");
        }
        if (!c.goesOn) { // nothing lost: the edits are still there to save
            EXPECT_EQ(doc->m_Project.ProjectTitle, "edited");
            EXPECT_EQ(doc->m_bModified, 1);
        }
        EXPECT_EQ(fixture::Query(admin, "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " +
                                            std::to_string(id)),
                  c.stored);
    }
}

TEST(SaveModified, NothingIsAskedWithoutEdits) {
    auto dove = fixture::MakeEmbedded();
    MyADO admin;
    fixture::SignIn(admin, dove);
    fixture::AddProject(admin, {812.0f});
    CNovarelApp app;
    platform::ScopedDialogScript login;
    fixture::ScriptLogin(*login, dove);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(app.Doc()->LoadProject(812.0f), 1);
    platform::ScopedMessageRecorder recorder;
    // No answer is scripted, because neither action may ask. File New runs first, so the close
    // also covers a project that was just emptied.
    app.OnFileNew();
    EXPECT_TRUE(app.MainFrame()->close());
    EXPECT_TRUE(recorder->Messages().empty());
}
