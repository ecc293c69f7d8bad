// A picture of the main window after sign-in on demo data, written to the build folder for a person
// to look at: <build>/screenshots/main_window.png.
#include "guimain/Screenshot.h"

#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "views/CMainFrame.h"
#include "views/CViewComplianceWatch.h"
#include "views/CViewTreeProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <functional>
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
    // The watch takes up the build once control is back in the event loop.
    while (frame->Watch()->RecomputePending())
        QCoreApplication::processEvents();

    EXPECT_EQ(novarel::test::LayoutFaults(*frame), QStringList{});
    // Every project of the open status shows whole in the tree pane.
    for (int i = 0; i < active->childCount(); ++i)
        EXPECT_LE(tree->visualItemRect(active->child(i)).right(), tree->viewport()->width())
            << active->child(i)->text(0).toStdString();
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame, "main_window"));
}

// The check the screenshot cases make finds each kind of fault, and nothing in a sound window.
TEST(LayoutFaults, FindsTextCutOffControlsOutsideAndControlsOnOneSpot) {
    struct Case {
        const char* what;
        std::function<void(QWidget& window, QHBoxLayout& row)> spoil;
        QString expected; // the start of the one fault, empty when none
    };
    const Case cases[] = {
        {"sound", [](QWidget&, QHBoxLayout&) {}, {}},
        {"label",
         [](QWidget&, QHBoxLayout& row) {
             auto* label = new QLabel(QStringLiteral("Lapsing within the next sixty days:"));
             label->setFixedWidth(40);
             row.addWidget(label);
         },
         "QLabel \"Lapsing within the next sixty days:\" is cut off"},
        {"check box",
         [](QWidget&, QHBoxLayout& row) {
             auto* box = new QCheckBox(QStringLiteral("Vertebrate Animals"));
             box->setObjectName(QStringLiteral("animals"));
             box->setFixedWidth(30);
             row.addWidget(box);
         },
         "animals \"Vertebrate Animals\" is cut off"},
        {"list box",
         [](QWidget&, QHBoxLayout& row) {
             auto* combo = new QComboBox;
             combo->setObjectName(QStringLiteral("status"));
             combo->addItem(QStringLiteral("Closed - not funded, kept for the record"));
             combo->setFixedWidth(60);
             row.addWidget(combo);
         },
         "status cuts its text"},
        {"outside",
         [](QWidget& window, QHBoxLayout&) {
             auto* button = new QPushButton(QStringLiteral("OK"), &window);
             button->setObjectName(QStringLiteral("ok"));
             button->setGeometry(window.width() - 20, 5, 80, 30);
         },
         "ok \"OK\" reaches outside the window"},
        {"one spot",
         [](QWidget& window, QHBoxLayout&) {
             auto* edit = new QLineEdit(&window);
             edit->setObjectName(QStringLiteral("over"));
             edit->setGeometry(50, 30, 100, 60); // across the middle of the layout's one field
         },
         "name and over overlap"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(400, 120);
        auto* row = new QHBoxLayout(&window);
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("name"));
        row->addWidget(name);
        c.spoil(window, *row);
        window.show();
        QCoreApplication::processEvents();
        const QStringList faults = novarel::test::LayoutFaults(window);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(faults, QStringList{}) << c.what;
        } else {
            ASSERT_EQ(faults.size(), 1) << c.what << ": " << faults.join(" | ").toStdString();
            EXPECT_TRUE(faults.front().startsWith(c.expected))
                << c.what << ": " << faults.front().toStdString();
        }
    }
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
    // A clock that moves 30 ms at every look the window takes at it, that is at every report: the
    // build then seems to take 30 ms per report on any machine.
    constexpr qint64 kStep = 30;
    qint64 now = 0;
    int looks = 0;
    std::vector<qint64> shownAt;
    large.app.MainFrame()->SetProgressClock([&] {
        ++looks;
        return now += kStep;
    });
    QObject::connect(large.app.MainFrame()->statusBar(), &QStatusBar::messageChanged,
                     [&](const QString& message) {
                         if (message.startsWith(QStringLiteral("Loading projects:")))
                             shownAt.push_back(now);
                     });
    large.app.Doc()->OnRefresh();
    const std::vector<int>& counts = large.counts;
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 0); // the build shows at once
    EXPECT_EQ(shownAt.front(), kStep);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LE(counts.back(), large.total);
    // Every report was looked at, and then shown at 30, 150, 270, ...: each 100 ms or more after the
    // last one shown, the first report that comes that late.
    EXPECT_EQ(looks, large.reports);
    ASSERT_GT(looks, 20);
    EXPECT_EQ(static_cast<int>(shownAt.size()), (looks + 3) / 4);
    for (std::size_t i = 1; i < shownAt.size(); ++i)
        EXPECT_EQ(shownAt[i] - shownAt[i - 1], 4 * kStep) << "message " << i << " of " << shownAt.size();
    EXPECT_EQ(shownAt.size(), counts.size());
}
