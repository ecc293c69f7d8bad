// A picture of the main window after sign-in on demo data, written to the build folder for a person
// to look at: <build>/screenshots/main_window.png.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "views/CMainFrame.h"
#include "views/CViewTreeProject.h"

#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>

using namespace novarel;

TEST(Screenshot, MainWindowOnDemoData) {
    auto dove = fixture::MakeEmbedded();
    {
        novarel::db::DoveSession session;
        session.SignIn(dove.server, dove.user, dove.password, "Dove", "demo data");
        novarel::db::DemoOptions options;
        options.projects = 120;
        options.today = novarel::db::DemoGenerator::Today();
        novarel::db::DemoGenerator::Fill(session, novarel::db::Dbms::Embedded, options);
    }
    CNovarelApp app;
    platform::ScopedDialogScript login;
    fixture::ScriptLogin(*login, dove);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    frame->showNormal();
    frame->resize(1280, 800);
    CViewTreeProject* tree = frame->Tree();
    QTreeWidgetItem* active = tree->Root()->child(0);
    ASSERT_GT(active->childCount(), 0);
    active->setExpanded(true);
    tree->setCurrentItem(active->child(1));
    EXPECT_GT(app.Doc()->m_Project.ProjectId, 0);
    QTest::qWait(50);

    const QString folder = qEnvironmentVariable("NOVAREL_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QPixmap picture = frame->grab();
    EXPECT_EQ(picture.size(), QSize(1280, 800));
    EXPECT_TRUE(picture.save(folder + "/main_window.png"));
}

TEST(TreeProgress, CountsEachProjectOnceWhileALargeTreeFills) {
    auto dove = fixture::MakeEmbedded();
    {
        novarel::db::DoveSession session;
        session.SignIn(dove.server, dove.user, dove.password, "Dove", "demo data");
        novarel::db::DemoOptions options;
        options.projects = 1500; // several hundred in one status: progress within a node
        novarel::db::DemoGenerator::Fill(session, novarel::db::Dbms::Embedded, options);
    }
    CNovarelApp app;
    platform::ScopedDialogScript login;
    fixture::ScriptLogin(*login, dove);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    QTreeWidgetItem* root = frame->Tree()->Root();
    int total = 0;
    for (int s = 0; s < root->childCount(); ++s)
        total += root->child(s)->childCount();

    std::vector<int> counts;
    QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, [&](const QString& message) {
        const auto match = QRegularExpression(QStringLiteral("\\((\\d+)\\)$")).match(message);
        if (match.hasMatch())
            counts.push_back(match.captured(1).toInt());
    });
    app.Doc()->OnRefresh();
    ASSERT_GT(counts.size(), 6u); // one per status node, and more from inside the large ones
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LE(counts.back(), total);
}
