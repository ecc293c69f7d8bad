// After sign-in on the demo data (embedded engine): the time to work out and show the compliance
// watch, and the time of one keystroke in the tree's filter, each beside a baseline measured in the
// same runs, alternated: the Refresh that builds the tree (what the watch is worked out from), and a
// repaint of the tree with no change of the filter (what a keystroke must at least cost).
// Usage: watch_bench [--projects N] [--runs R]
#include "BenchSupport.h"
#include "SignInRunner.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "views/CMainFrame.h"
#include "views/CViewComplianceWatch.h"
#include "views/CViewTreeProject.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace novarel;
using namespace novarel::bench;

namespace {
double Millis(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int ShownProjects(CViewTreeProject* tree) {
    int shown = 0;
    QTreeWidgetItem* root = tree->Root();
    for (int s = 0; s < root->childCount(); ++s)
        for (int i = 0; i < root->child(s)->childCount(); ++i)
            shown += root->child(s)->child(i)->isHidden() ? 0 : 1;
    return shown;
}

void Print(const char* what, const Stats& s, const Stats& base, const char* baseName) {
    std::printf("%-26s %9.2f ms [%7.2f, %7.2f]   %-22s %9.2f ms [%7.2f, %7.2f]   ratio %.3f\n", what,
                s.median, s.low, s.high, baseName, base.median, base.low, base.high, s.median / base.median);
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int projects = 10000;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--projects" && i + 1 < argc)
            projects = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(3, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: watch_bench [--projects N] [--runs R]\n");
            return 2;
        }
    }

    QTemporaryDir folder;
    const Target target = MakeEmbedded(folder.path().toStdString(), projects);

    CNovarelApp app;
    const auto previous = platform::InstallDialogRunner(std::make_shared<SignInRunner>(target));
    const bool started = app.InitInstance();
    platform::InstallDialogRunner(previous);
    if (!started)
        Fail("sign-in failed");
    CMainFrame* frame = app.MainFrame();
    frame->resize(1280, 900);
    frame->show();
    frame->ShowWatch();
    QApplication::processEvents();
    CViewTreeProject* tree = frame->Tree();
    CViewComplianceWatch* watch = frame->Watch();
    QLineEdit* filter = frame->TreeFilter();
    const int all = ShownProjects(tree);
    if (all < projects)
        Fail("the tree holds fewer projects than the demo");

    // What one keystroke types: a title fragment letter by letter, then erased.
    const QString typed = QStringLiteral("asthma");
    std::vector<double> refresh, compute, repaint, keystroke;
    std::vector<std::vector<double>> byKey(static_cast<std::size_t>(typed.size() * 2));
    for (int r = 0; r < runs; ++r) {
        refresh.push_back(Millis([&] { app.Doc()->OnRefresh(); }));
        if (ShownProjects(tree) != all)
            Fail("Refresh built a different tree");
        compute.push_back(Millis([&] {
            watch->Recompute();
            watch->repaint();
        }));
        if (watch->List().approvals.empty() || watch->List().training.empty())
            Fail("the watch lists nothing on the demo data");
        for (int k = 0; k < typed.size() * 2; ++k) {
            repaint.push_back(Millis([&] { tree->viewport()->repaint(); }));
            keystroke.push_back(Millis([&] {
                if (k < typed.size())
                    QTest::keyClick(filter, typed[k].toLatin1());
                else
                    QTest::keyClick(filter, Qt::Key_Backspace);
                tree->viewport()->repaint();
            }));
            byKey[static_cast<std::size_t>(k)].push_back(keystroke.back());
            const int shown = ShownProjects(tree);
            if (k == typed.size() - 1 && (shown == 0 || shown == all))
                Fail("the filter found nothing, or everything");
            if (filter->text() != typed.left(k < typed.size() ? k + 1 : 2 * typed.size() - k - 1))
                Fail("a keystroke did not reach the filter");
        }
        if (ShownProjects(tree) != all)
            Fail("an empty filter hides projects");
    }
    std::printf("embedded, %d projects, %d runs alternated; medians [min, max]\n", all, runs);
    std::printf("watch: %zu approvals, %zu training rows listed\n", watch->List().approvals.size(),
                watch->List().training.size());
    Print("watch, compute and show", Summarize(compute), Summarize(refresh), "Refresh (tree build)");
    Print("filter, one keystroke", Summarize(keystroke), Summarize(repaint), "tree repaint alone");
    std::printf("each keystroke, median ms:");
    for (std::size_t k = 0; k < byKey.size(); ++k) {
        const QString shown = k < static_cast<std::size_t>(typed.size())
                                  ? typed.left(static_cast<int>(k) + 1)
                                  : typed.left(static_cast<int>(2 * typed.size() - k - 1));
        std::printf("  \"%s\" %.2f", qPrintable(shown), Summarize(byKey[k]).median);
    }
    std::printf("\n");
    return 0;
}
