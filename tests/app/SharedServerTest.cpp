// The program on a PostgreSQL server that restarts or stops answering, as an office's server does:
// the save after a restart goes through with the edit, a server that is down gets one question per
// save and one message per refresh (the tree kept), and a server process that stops answering gives
// its message within the statement timeout while the window keeps painting.
#include "DoveFixture.h"
#include "app/CNovarelApp.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "document/Connection.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "views/CMainFrame.h"
#include "views/CViewFormStudy.h"
#include "views/CViewTreeProject.h"

#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// The program signed in to a Dove on the cluster given, project 812 loaded.
class Program {
public:
    Program(const fixture::Dove& dove, int statementTimeout) {
        auto settings = platform::OpenSettings();
        settings->setValue("OdbcDriver", "PostgreSQL Unicode");
        settings->setValue("ConnectTimeout", 5);
        settings->setValue("StatementTimeout", statementTimeout);
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        started = app.InitInstance();
        if (started)
            loaded = app.Doc()->LoadProject(812.0f) == 1;
    }
    ~Program() {
        auto settings = platform::OpenSettings();
        for (const char* key : {"OdbcDriver", "ConnectTimeout", "StatementTimeout"})
            settings->remove(key);
    }
    void TypeTitle(const QString& title) {
        test::Type(*app.MainFrame()->ProjectForm(), "projectTitleEdit", title);
    }
    QString FormTitle() {
        return test::Child<QLineEdit>(*app.MainFrame()->ProjectForm(), "projectTitleEdit").text();
    }
    // A pending message of the lost connection is shown once control is back in the event loop.
    static void BackToTheEventLoop() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    CNovarelApp app;
    bool started = false;
    bool loaded = false;
};

QString StoredTitle(MyADO& admin, std::int32_t id) {
    const auto project = store::LoadProject(admin, id);
    return project.Ok() ? project->ProjectTitle : QStringLiteral("(unreadable)");
}

int TreeProjects(CMainFrame& frame) {
    int n = 0;
    QTreeWidgetItem* root = frame.Tree()->Root();
    for (int s = 0; root && s < root->childCount(); ++s)
        n += root->child(s)->childCount();
    return n;
}

} // namespace

TEST(PostgresServerRestart, TheSaveAfterARestartGoesThroughAndADownServerAsksOnceAndKeepsEverything) {
    novarel::test::OwnPgCluster own;
    const fixture::Dove dove = fixture::MakePostgres(own.Cluster());
    MyADO admin;
    fixture::SignIn(admin, dove);
    const auto id = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Original"});
    fixture::AddProject(admin, {913.0f, 3, "Jones, Bea", "Sleep"});
    Program program(dove, 60);
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.loaded);
    CDoc& doc = *program.app.Doc();
    CMainFrame& frame = *program.app.MainFrame();
    platform::ScopedMessageRecorder messages;

    // The server restarts while the person types: the save goes through, with no word.
    program.TypeTitle("edited across a restart");
    own.Down();
    own.Up();
    doc.OnFileSave();
    Program::BackToTheEventLoop();
    EXPECT_EQ(messages->Texts(), QStringList{});
    EXPECT_EQ(doc.m_bModified, 0);
    fixture::SignIn(admin, dove); // the restart ended the administrator's session too
    EXPECT_EQ(StoredTitle(admin, id), "edited across a restart");

    // The server is down: one question per save, the edit stays in the form.
    program.TypeTitle("edited while down");
    own.Down();
    messages->Script({platform::IDNO});
    doc.OnFileSave();
    Program::BackToTheEventLoop();
    ASSERT_EQ(messages->Texts().size(), 1) << messages->Texts().join('\n').toStdString();
    EXPECT_EQ(messages->Texts()[0],
              "The connection to the database server was lost. The project was not saved; "
              "your changes are still in the form.\n\nTry again now?");
    EXPECT_EQ(program.FormTitle(), "edited while down");
    EXPECT_EQ(doc.m_bModified, 1);

    // A refresh: one message, and the tree keeps its projects.
    const int projects = TreeProjects(frame);
    ASSERT_EQ(projects, 2);
    messages->Clear();
    frame.Action(CMainFrame::ID_REFRESH)->trigger();
    Program::BackToTheEventLoop();
    EXPECT_EQ(
        messages->Texts(),
        QStringList{"The project tree could not be refreshed: the database server cannot be reached. The "
                    "tree and the Compliance Watch show what they showed before."});
    EXPECT_EQ(TreeProjects(frame), projects);

    // Back up: the person's next action connects again, and the edit is saved.
    own.Up();
    messages->Clear();
    connection::Rearm(); // as the person's next key or click does
    doc.OnFileSave();
    Program::BackToTheEventLoop();
    EXPECT_EQ(messages->Texts(), QStringList{});
    EXPECT_EQ(doc.m_bModified, 0);
    fixture::SignIn(admin, dove);
    EXPECT_EQ(StoredTitle(admin, id), "edited while down");
}

TEST(PostgresServerStalled, ASaveIsAnsweredWithinTheTimeoutsWhileTheWindowPaints) {
    novarel::test::OwnPgCluster own;
    const fixture::Dove dove = fixture::MakePostgres(own.Cluster());
    MyADO admin;
    fixture::SignIn(admin, dove);
    const auto id = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Original"});
    Program program(dove, 2);
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.loaded);
    CDoc& doc = *program.app.Doc();
    platform::ScopedMessageRecorder messages;
    QStringList shown;
    QObject::connect(program.app.MainFrame()->statusBar(), &QStatusBar::messageChanged,
                     [&](const QString& text) { shown << text; });
    int ticks = 0; // the event loop runs while a call waits
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(20);
    const auto backend = [&doc] {
        EXPECT_EQ(doc.m_ADO.RunTextQuery("SELECT pg_backend_pid() AS pid"), 1);
        return doc.m_ADO.GetIntField("pid");
    };
    const auto saveTimed = [&doc] {
        const auto started = std::chrono::steady_clock::now();
        doc.OnFileSave();
        const auto took = std::chrono::steady_clock::now() - started;
        std::printf(
            "the save ended after %lld ms\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        return took;
    };

    // Only the session's server process stops answering: given up after the statement timeout,
    // the save goes through on a new connection, without a word.
    program.TypeTitle("saved past a stalled process");
    {
        novarel::test::FrozenProcess frozen(backend());
        EXPECT_LT(saveTimed(), std::chrono::seconds(30)); // bounded by the timeouts; only a hang fails it
    }
    Program::BackToTheEventLoop();
    EXPECT_EQ(messages->Texts(), QStringList{});
    EXPECT_EQ(StoredTitle(admin, id), "saved past a stalled process");
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(shown.filter("Waiting for the database server").isEmpty()) << shown.join('|').toStdString();

    // The whole server stops answering, new connections too: one question, within the statement
    // timeout and the connect timeout, and the edit stays in the form.
    program.TypeTitle("edited while the server stalls");
    messages->Script({platform::IDNO});
    {
        novarel::test::FrozenProcess session(backend());
        novarel::test::FrozenProcess server(own.PostmasterPid());
        EXPECT_LT(saveTimed(), std::chrono::seconds(40));
    }
    Program::BackToTheEventLoop();
    ASSERT_EQ(messages->Texts().size(), 1) << messages->Texts().join('\n').toStdString();
    // Given up, then no new connection within the connect timeout: the driver's own login timeout
    // (the connection is lost) or the program's bound on the connect (no answer in time) ends it first.
    const QString rest = " The project was not saved; your changes are still in the form.\n\nTry again now?";
    EXPECT_TRUE(messages->Texts()[0] == "The connection to the database server was lost." + rest ||
                messages->Texts()[0] == "The database server did not answer in time." + rest)
        << messages->Texts()[0].toStdString();
    EXPECT_EQ(program.FormTitle(), "edited while the server stalls");
    EXPECT_EQ(doc.m_bModified, 1);

    // The server answers again: the person's next action saves the edit.
    messages->Clear();
    connection::Rearm();
    doc.OnFileSave();
    Program::BackToTheEventLoop();
    EXPECT_EQ(messages->Texts(), QStringList{});
    EXPECT_EQ(StoredTitle(admin, id), "edited while the server stalls");
}
