// After sign-in on the demo data (embedded engine): the time to work out and show the compliance
// watch, and the time of one keystroke in the tree's filter, each beside a baseline measured in the
// same runs, alternated: the Refresh that builds the tree (what the watch is worked out from), and a
// repaint of the tree with no change of the filter (what a keystroke must at least cost).
// Usage: watch_bench [--projects N] [--runs R]
#include "app/CLoginDlg.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"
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
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <string>
#include <vector>

using namespace novarel;

namespace {
using Clock = std::chrono::steady_clock;

struct Stats {
    double median, low, high;
};

Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

double Millis(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "watch_bench: %s\n", what);
    std::exit(1);
}

class SignInRunner : public platform::DialogRunner {
public:
    SignInRunner(std::string server, std::string user, std::string password)
        : m_server(std::move(server)), m_user(std::move(user)), m_password(std::move(password)) {}
    int Run(QDialog& dialog) override {
        auto& dlg = dynamic_cast<CLoginDlg&>(dialog);
        dlg.SetUserName(QString::fromStdString(m_user));
        dlg.SetPassword(QString::fromStdString(m_password));
        dlg.SetServer(QString::fromStdString(m_server));
        return QDialog::Accepted;
    }

private:
    std::string m_server, m_user, m_password;
};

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
    const std::string server = folder.path().toStdString();
    novarel::db::DatabaseCreator::CreateEmbedded(server, "bench", "bench-password");
    {
        novarel::db::DoveSession session;
        session.SignIn(server, "bench", "bench-password", "Dove", "demo data");
        novarel::db::DemoOptions options;
        options.projects = projects;
        options.today = novarel::db::DemoGenerator::Today();
        novarel::db::DemoGenerator::Fill(session, novarel::db::Dbms::Embedded, options);
    }

    CNovarelApp app;
    const auto previous =
        platform::InstallDialogRunner(std::make_shared<SignInRunner>(server, "bench", "bench-password"));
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
    Print("watch, compute and show", Summarise(compute), Summarise(refresh), "Refresh (tree build)");
    Print("filter, one keystroke", Summarise(keystroke), Summarise(repaint), "tree repaint alone");
    std::printf("each keystroke, median ms:");
    for (std::size_t k = 0; k < byKey.size(); ++k) {
        const QString shown = k < static_cast<std::size_t>(typed.size())
                                  ? typed.left(static_cast<int>(k) + 1)
                                  : typed.left(static_cast<int>(2 * typed.size() - k - 1));
        std::printf("  \"%s\" %.2f", qPrintable(shown), Summarise(byKey[k]).median);
    }
    std::printf("\n");
    return 0;
}
