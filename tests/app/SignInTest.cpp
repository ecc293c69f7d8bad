/*
 * Drives the real login dialog through the dialog runner and checks what the program makes of the
 * outcome: a refused sign-in reopens the dialog, an accepted one shows the main window, a cancel
 * ends the process. Typist builds the step that plays the person for one opening; it notes the
 * fields in a Seen list before it types, so a test can check afterwards what each opening showed.
 * Steps have to be registered before InitInstance, because the dialog opens inside it. The
 * prefilled user name comes from a settings entry that SetLoginEntry writes or removes.
 */
#include "DoveFixture.h"
#include "app/CLoginDlg.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/Settings.h"
#include "views/CMainFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

using namespace novarel;
using novarel::test::Child;
using platform::ScopedMessageRecorder;

namespace {
struct Attempt {
    QString user, password, server;
};

// What the dialog showed when it opened, before the script typed anything.
struct Seen {
    QString user, password, server;
    bool passwordMasked;
    bool passwordFocused;
};

// The step for one opening of the real dialog: notes what it shows, then types the attempt and
// presses OK (or cancels when there is no attempt).
platform::ScriptedDialogRunner::Step Typist(std::optional<Attempt> attempt, std::vector<Seen>& seen) {
    // The step runs after Typist has returned, so the attempt is captured by copy. The list is
    // captured by reference and must outlive the script.
    return [attempt, &seen](QDialog& dlg) {
        // QApplication::focusWidget() gives null while no window of the program is active, so the
        // focus can be noted only after this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto& user = Child<QLineEdit>(dlg, "userNameEdit");
        auto& password = Child<QLineEdit>(dlg, "passwordEdit");
        auto& server = Child<QLineEdit>(dlg, "serverEdit");
        seen.push_back({user.text(), password.text(), server.text(),
                        password.echoMode() == QLineEdit::Password,
                        QApplication::focusWidget() == &password});
        if (!attempt) {
            dlg.reject();
            return;
        }
        user.setText(attempt->user);
        password.setText(attempt->password);
        server.setText(attempt->server);
        novarel::test::Press(dlg, QDialogButtonBox::Ok);
    };
}

// Scripts one opening of the login dialog per attempt.
void ScriptAttempts(platform::ScriptedDialogRunner& runner, const std::vector<Attempt>& attempts,
                    std::vector<Seen>& seen) {
    // Each attempt adds a step under the same dialog name, and successive openings use them in
    // order: the second opening gets the second attempt.
    for (const Attempt& a : attempts)
        runner.When("CLoginDlg", Typist(a, seen));
}

void SetLoginEntry(const QString& value) {
    auto settings = platform::OpenSettings();
    settings->beginGroup("Login");
    // A null string removes the entry, while an empty but non-null one would be stored as an empty
    // name. SetLoginEntry({}) passes a null string.
    if (value.isNull())
        settings->remove(CLoginDlg::AccountName());
    else
        settings->setValue(CLoginDlg::AccountName(), value);
}
} // namespace

// Three attempts are refused and the fourth uses the fixture's own credentials, so InitInstance
// returns true after four openings. Each Seen entry shows the values of the attempt before it:
// seen[1] holds "wrong1", typed in the first opening.
TEST(SignIn, FailedAttemptsSayLoginFailedAndReopenWithTheValuesTried) {
    auto dove = fixture::MakeEmbedded();
    SetLoginEntry({});
    ScopedMessageRecorder recorder;
    std::vector<Seen> seen;
    platform::ScopedDialogScript script;
    ScriptAttempts(*script,
                   {{"admin", "wrong1", QString::fromStdString(dove.server)},
                    {"admin", "wrong2", QString::fromStdString(dove.server)},
                    {"nobody", "x", QString::fromStdString(dove.server)},
                    {QString::fromStdString(dove.user), QString::fromStdString(dove.password),
                     QString::fromStdString(dove.server)}},
                   seen);
    CNovarelApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(script->Opened(), QStringList(4, "CLoginDlg"));

    EXPECT_EQ(recorder->Texts(), (QStringList{"Login Failed!", "Login Failed!", "Login Failed!"}));
    for (const auto& m : recorder->Messages())
        EXPECT_EQ(m.kind, platform::MessageKind::OkStop);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].user, "");
    EXPECT_EQ(seen[0].password, "");
    EXPECT_EQ(seen[1].password, "wrong1"); // the values just tried, password masked
    EXPECT_EQ(seen[2].password, "wrong2");
    EXPECT_EQ(seen[3].user, "nobody");
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.passwordMasked);
        EXPECT_TRUE(s.passwordFocused);
    }
    EXPECT_EQ(app.Doc()->m_ADO.IsConnected(), 1);
    EXPECT_EQ(app.Doc()->GetTitle(), "Novarel Demo");
    EXPECT_EQ(app.MainFrame()->windowTitle(), "Novarel - Novarel Demo");
    EXPECT_TRUE(app.MainFrame()->isVisible());
    // The state is a set of flags, so the maximized bit is tested on its own and other bits may be
    // set beside it.
    EXPECT_TRUE(app.MainFrame()->windowState() & Qt::WindowMaximized);
}

TEST(SignIn, UserNameIsPrefilledForThisAccountOnly) {
    auto dove = fixture::MakeEmbedded();
    // The first pass stores a name and expects it in the box. The second removes it and expects an
    // empty box, which shows that the name came from the entry.
    for (const QString& entry : {QString("dbuser7"), QString()}) {
        SetLoginEntry(entry);
        std::vector<Seen> seen;
        platform::ScopedDialogScript script;
        script->When("CLoginDlg", Typist(std::nullopt, seen));
        CLoginDlg dlg;
        EXPECT_EQ(platform::RunDialog(dlg), QDialog::Rejected);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].user, entry.isNull() ? QString("") : entry);
        EXPECT_EQ(seen[0].password, "");
        EXPECT_TRUE(seen[0].passwordFocused);
    }
    SetLoginEntry({});
}

TEST(SignIn, EmptyUserNameKeepsTheDialogOpenButABlankIsPassedOn) {
    ScopedMessageRecorder recorder;
    CLoginDlg dlg;
    // Shown directly and not through the runner, so that the test keeps control after the refused
    // OK and can press it a second time.
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The user name box is left as it opened, so this step relies on no stored login name filling
    // it.
    Child<QLineEdit>(dlg, "passwordEdit").setText("pw");
    novarel::test::Press(dlg, QDialogButtonBox::Ok);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(recorder->Texts(), QStringList{"You must enter a user name!"});
    EXPECT_EQ(QApplication::focusWidget(), &Child<QLineEdit>(dlg, "userNameEdit"));

    // A single blank is not an empty name: it is accepted and handed on untrimmed. The empty
    // server does not hold the dialog open either.
    Child<QLineEdit>(dlg, "userNameEdit").setText(" ");
    novarel::test::Press(dlg, QDialogButtonBox::Ok);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.UserName(), " ");
    EXPECT_EQ(dlg.Server(), "");
}

TEST(SignInDeathTest, CancelEndsTheProcessWithStatusOneBeforeAnyWindowShows) {
    // In this style the child process starts the test program afresh and runs just this test,
    // instead of going on from a fork of a process that already has Qt running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::ScopedDialogScript script;
            script->When("CLoginDlg", [](QDialog& dlg) {
                bool shown = false;
                // The login dialog is itself a visible top-level widget, so the cast counts main
                // windows alone.
                for (QWidget* w : QApplication::topLevelWidgets())
                    shown = shown || (qobject_cast<QMainWindow*>(w) && w->isVisible());
                std::cerr << (shown ? "a window was shown" : "no window shown") << std::endl;
                novarel::test::Press(dlg, QDialogButtonBox::Cancel);
            });
            CNovarelApp app;
            app.InitInstance();
            std::cerr << "still running" << std::endl;
        },
        testing::ExitedWithCode(1), "no window shown");
}

TEST(SignIn, FileNewShowsNoDialogAndKeepsTheSession) {
    auto dove = fixture::MakeEmbedded();
    std::vector<Seen> seen;
    platform::ScopedDialogScript script;
    ScriptAttempts(*script,
                   {{QString::fromStdString(dove.user), QString::fromStdString(dove.password),
                     QString::fromStdString(dove.server)}},
                   seen);
    CNovarelApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(seen.size(), 1u);
    CDoc* doc = app.Doc();
    EXPECT_EQ(doc->m_bFirstOpen, 1);

    // A person added meanwhile shows up: File New rebuilds the person table.
    const auto before = doc->m_Persons.size();
    fixture::AddPerson(doc->m_ADO, "Newman", "Ada", "anewman");
    doc->m_Project.ProjectTitle = "edited";
    // Set to 0 so that the 1 expected below can only come from File New.
    doc->m_bNewProject = 0;
    app.OnFileNew();
    EXPECT_EQ(seen.size(), 1u); // no second sign-in
    EXPECT_EQ(doc->m_bFirstOpen, 0);
    EXPECT_EQ(doc->m_bNewProject, 1);
    EXPECT_EQ(doc->m_bModified, 0);
    EXPECT_EQ(doc->m_Project.ProjectTitle, "");
    EXPECT_EQ(doc->m_Project.CostCenter, 0.0f);
    EXPECT_EQ(doc->m_Persons.size(), before + 1);
    EXPECT_EQ(app.MainFrame()->windowTitle(), "Novarel - Untitled");
}

TEST(About, OpensThroughTheRunnerWithItsFixedLines) {
    platform::ScopedDialogScript script;
    QStringList lines;
    script->When("CAboutDlg", [&](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "About Novarel Demo");
        for (const char* name : {"nameLabel", "adoVersionLabel", "adoDriverLabel", "driverVersionLabel"})
            lines << Child<QLabel>(dlg, name).text();
        novarel::test::Press(dlg, QDialogButtonBox::Ok);
    });
    CNovarelApp app;
    // Called without InitInstance: the about box needs neither a sign-in nor a document.
    app.OnAppAbout();
    EXPECT_EQ(script->Opened(), QStringList{"CAboutDlg"});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_EQ(lines, (QStringList{"Novarel Demo", "ADO Version:  2.6", "ADO Driver:  SQLSRV32.DLL",
                                  "Driver Version:  2000.80.194.00"}));
}
