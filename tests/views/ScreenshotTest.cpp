// A picture of the main window after sign-in on demo data, written to the build folder for a person
// to look at: <build>/screenshots/main_window.png.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "views/CMainFrame.h"
#include "views/CViewTreeProject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace novarel;

TEST(Screenshot, MainWindowOnDemoData) {
    auto dove = fixture::MakeEmbedded();
    fixture::FillDemo(dove, 120);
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

namespace {
// A signed-in program on demo data with several hundred projects in one status.
struct LargeTree {
    LargeTree() {
        fixture::FillDemo(dove, 1500); // several hundred in one status: progress within a node
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        started = app.InitInstance();
        QTreeWidgetItem* root = app.MainFrame()->Tree()->Root();
        for (int s = 0; root && s < root->childCount(); ++s)
            total += root->child(s)->childCount();
        // Every progress message from now on: its time and the count it shows.
        QObject::connect(
            app.MainFrame()->statusBar(), &QStatusBar::messageChanged, [this](const QString& message) {
                const auto match = QRegularExpression(QStringLiteral("\\((\\d+)\\)$")).match(message);
                if (match.hasMatch()) {
                    counts.push_back(match.captured(1).toInt());
                    times.push_back(clock.elapsed());
                }
            });
        // Every report the build gives, shown or not.
        QObject::connect(app.MainFrame()->Tree(), &CViewTreeProject::BuildProgress, [this] { ++reports; });
        QObject::connect(app.Doc(), &CDoc::FillProgress, [this] { ++reports; });
        clock.start();
    }

    fixture::Dove dove = fixture::MakeEmbedded();
    CNovarelApp app;
    bool started = false;
    int total = 0;
    int reports = 0;
    QElapsedTimer clock;
    std::vector<int> counts;
    std::vector<qint64> times;
};
} // namespace

TEST(TreeProgress, CountsEachProjectOnceWhileALargeTreeFills) {
    LargeTree large;
    ASSERT_TRUE(large.started);
    // Every report shown: the counts as the document gives them.
    large.app.MainFrame()->SetProgressInterval(0);
    large.app.Doc()->OnRefresh();
    const std::vector<int>& counts = large.counts;
    ASSERT_GT(counts.size(), 6u); // one per status node, and more from inside the large ones
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LE(counts.back(), large.total);
    EXPECT_EQ(counts.front(), 0);
}

TEST(TreeProgress, RepaintedOnAClockNotForEveryReport) {
    LargeTree large;
    ASSERT_TRUE(large.started);
    large.app.Doc()->OnRefresh();
    const std::vector<int>& counts = large.counts;
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 0); // the build shows at once
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LE(counts.back(), large.total);
    // Then at most about every 100 ms, however many reports come meanwhile.
    for (std::size_t i = 1; i < large.times.size(); ++i)
        EXPECT_GE(large.times[i] - large.times[i - 1], 95) << "message " << i << " of " << counts.size();
    EXPECT_LT(static_cast<int>(counts.size()), large.reports) << "every report was painted";
}
