// What a person waits for after pressing Return in the sign-in dialog: the program's real start-up
// (CNovarelApp::InitInstance with the real login dialog run modally, offscreen) from the key press to
// the main window shown, to the tree filled, and to the filled tree painted; against the least the
// same work can cost: a bare sign-in (the same password check) and one query reading the tree's rows
// joined. Each run is a child process of its own, as the program is, so that its peak memory (the
// system's figure for the process) and its steady memory (resident after the tree is filled) are
// the program's; the program's and the baseline's runs alternate. Every run is checked: the sign-in
// succeeded, no message box and no session report appeared, every call was made and the tree holds
// every project; a failed check fails the benchmark.
//
// Usage: signin_bench [--projects N[,N...]] [--runs R] [--no-postgres]
//        signin_bench --child program|bare --server S --user U [--driver D] [--per-project]
//                     (password in NOVAREL_BENCH_PASSWORD; prints "key value" lines, for
//                     bench_compare and network_bench too). --per-project: the program reads the
//                     tree one project at a time even where the database offers one call per status.
#include "BenchSupport.h"
#include "app/CLoginDlg.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "platform/RecordingMessageService.h"
#include "views/CMainFrame.h"
#include "views/CViewTreeProject.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::bench;

namespace {
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Count(MyADO& ado, const char* sql) {
    if (ado.RunTextQuery(sql) != 1 || ado.IsEOF() != 0)
        Fail(std::string("count failed: ") + sql);
    return ado.GetIntField("n");
}

const char* const kProjectsInTree = "SELECT count(*) AS n FROM projects WHERE Status IN (0, 1, 2, 3, 4, 5)";
const char* const kJoinedRows =
    "SELECT count(*) AS n FROM projects p LEFT JOIN approvals a ON a.ProjectId = p.ProjectId";

// The tree's rows in one query; returns how many were read.
int ReadJoined(MyADO& ado) {
    if (ado.RunTextQuery("SELECT p.ProjectId, p.CC, p.PiName, p.Status, coalesce(a.Type, -1) AS Type, "
                         "a.ApprovalDate, a.Name "
                         "FROM projects p LEFT JOIN approvals a ON a.ProjectId = p.ProjectId "
                         "ORDER BY p.Status, p.CC, p.ProjectId") != 1)
        Fail("the joined read failed");
    int rows = 0;
    for (; ado.IsEOF() == 0; ado.MoveNext()) {
        ado.GetIntField("ProjectId");
        ado.GetFloatField("CC");
        ado.GetStringField("PiName");
        ado.GetIntField("Type");
        ado.GetStringField("ApprovalDate");
        ado.GetStringField("Name");
        ++rows;
    }
    return rows;
}

// Reports the times of one moment or another from the press of Return.
struct Moments {
    Clock::time_point returnPressed;
    double signedIn = -1, shown = -1, treeStarted = -1;
};

// Notes when the main window first paints: it is shown.
class ShownWatcher : public QObject {
public:
    explicit ShownWatcher(Moments& moments) : m_moments(moments) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_moments.shown < 0)
            m_moments.shown = Since(m_moments.returnPressed);
        return false;
    }

private:
    Moments& m_moments;
};

int ChildProgram(const Target& t, const std::string& driver, bool perProject) {
    platform::ScopedMessageRecorder messages;
    CNovarelApp app;
    CDoc* doc = app.CreateDocument();
    auto options = vellumox::GetOptions(doc->m_ADO);
    options.odbcDriver = driver;
    Moments moments;
    int statusCalls = 0, approvalCalls = 0, treeCalls = 0, calls = 0;
    options.trace = [&](const std::string& command, std::size_t) {
        if (calls++ == 0)
            moments.signedIn = Since(moments.returnPressed); // the person table's call follows the sign-in
        const bool status = command == "uspGetCCbyStatus", tree = command == "uspGetTreebyStatus";
        if ((status || tree) && statusCalls + treeCalls == 0)
            moments.treeStarted = Since(moments.returnPressed);
        statusCalls += status;
        treeCalls += tree;
        if (command == "uspGetCertApprovalbyProjectId")
            ++approvalCalls;
    };
    doc->ReadTreePerProject(perProject);
    vellumox::SetOptions(doc->m_ADO, options);

    // The dialog runs modally as in the program; once it shows, the fields are typed and Return is
    // pressed in the password field.
    ShownWatcher watcher(moments);
    bool typed = false;
    std::function<void()> type = [&] {
        auto* dlg = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) {
            QTimer::singleShot(1, type);
            return;
        }
        if (typed) { // shown again: the sign-in failed
            dlg->reject();
            return;
        }
        typed = true;
        auto* user = dlg->findChild<QLineEdit*>(QStringLiteral("userNameEdit"));
        auto* password = dlg->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        auto* server = dlg->findChild<QLineEdit*>(QStringLiteral("serverEdit"));
        if (!user || !password || !server)
            Fail("the sign-in dialog's fields are not there");
        user->setText(QString::fromStdString(t.user));
        password->setText(QString::fromStdString(t.password));
        server->setText(QString::fromStdString(t.server));
        app.MainFrame()->installEventFilter(&watcher);
        moments.returnPressed = Clock::now();
        QTest::keyClick(password, Qt::Key_Return);
    };
    QTimer::singleShot(0, type);
    if (!app.InitInstance())
        Fail("start-up failed on " + t.engine);
    const double filled = Since(moments.returnPressed);
    app.MainFrame()->repaint();
    const double painted = Since(moments.returnPressed);
    const Memory memory = ReadMemory();

    // The checks, after the timing: a second session counts what the tree must hold.
    MyADO plain;
    options.trace = nullptr;
    options.reporter = [](const std::string& text) { Fail("second session: " + text); };
    vellumox::SetOptions(plain, options);
    if (plain.SetDataSource(t.server, t.user, t.password, "Dove") != 1)
        Fail("the second session could not sign in");
    const int projects = Count(plain, kProjectsInTree);
    QTreeWidgetItem* root = app.MainFrame()->Tree()->Root();
    int inTree = 0;
    for (int s = 0; root && s < root->childCount(); ++s)
        inTree += root->child(s)->childCount();
    if (!messages->Texts().isEmpty())
        Fail("a message box appeared: " + messages->Texts().join(QStringLiteral(" | ")).toStdString());
    // The program reads a status in one call where the database offers it and it was not told otherwise.
    const bool byStatus =
        !perProject && vellumox::OffersProcedure(plain, "uspGetTreebyStatus") == vellumox::Offered::Yes;
    const bool calledAsExpected = byStatus ? treeCalls == 6 && statusCalls == 0 && approvalCalls == 0
                                           : treeCalls == 0 && statusCalls == 6 && approvalCalls == projects;
    if (!app.MainFrame()->isVisible() || moments.shown < 0 || !calledAsExpected || inTree != projects)
        Fail("the start-up did not end with the window shown and the tree whole: " +
             std::to_string(treeCalls) + " calls by status, " + std::to_string(statusCalls) +
             " status calls, " + std::to_string(approvalCalls) + " approval calls, " +
             std::to_string(inTree) + " projects in the tree, " + std::to_string(projects) +
             " in the database");
    Report("signed_in", moments.signedIn);
    Report("shown", moments.shown);
    Report("tree_started", moments.treeStarted);
    Report("filled", filled);
    Report("painted", painted);
    Report("projects", projects);
    Report("steady_kib", static_cast<double>(memory.rssKib));
    Report("peak_kib", static_cast<double>(memory.peakKib));
    return 0;
}

// The least the same work can cost: the same sign-in and one read of the same rows.
int ChildBare(const Target& t, const std::string& driver) {
    MyADO ado;
    vellumox::Options options;
    options.odbcDriver = driver;
    options.reporter = [](const std::string& text) { Fail("session report: " + text); };
    vellumox::SetOptions(ado, options);
    const auto start = Clock::now();
    if (ado.SetDataSource(t.server, t.user, t.password, "Dove") != 1)
        Fail("the bare sign-in failed on " + t.engine);
    const double signedIn = Since(start);
    const int rows = ReadJoined(ado);
    const double total = Since(start);
    if (rows != Count(ado, kJoinedRows))
        Fail("the joined read missed rows");
    const Memory memory = ReadMemory();
    Report("bare_signed_in", signedIn);
    Report("bare_total", total);
    Report("rows", rows);
    Report("bare_steady_kib", static_cast<double>(memory.rssKib));
    return 0;
}

struct Row {
    std::string engine;
    int projects = 0;
    Stats signedIn, shown, filled, painted, bare, bareSignIn, peak, steady;
};

Row Measure(const Target& t, int runs, const std::string& config) {
    std::map<std::string, std::vector<double>> values;
    std::vector<double> peaks;
    const std::map<std::string, std::string> env{{"NOVAREL_BENCH_PASSWORD", t.password},
                                                 {"XDG_CONFIG_HOME", config},
                                                 {"QT_QPA_PLATFORM", "offscreen"}};
    for (int i = 0; i < runs; ++i) {
        for (const char* mode : {"program", "bare"}) {
            const ChildResult r =
                RunChild({SelfPath(), "--child", mode, "--server", t.server, "--user", t.user}, env);
            if (!r.ok)
                Fail(std::string("a ") + mode + " run failed on " + t.engine);
            for (const auto& [key, v] : r.values)
                values[key].insert(values[key].end(), v.begin(), v.end());
            if (std::string(mode) == "program")
                peaks.push_back(static_cast<double>(r.maxRssKib) / 1024);
        }
    }
    Row row;
    row.engine = t.engine;
    row.projects = static_cast<int>(values.at("projects").front());
    row.signedIn = Summarize(values.at("signed_in"));
    row.shown = Summarize(values.at("shown"));
    row.filled = Summarize(values.at("filled"));
    row.painted = Summarize(values.at("painted"));
    row.bare = Summarize(values.at("bare_total"));
    row.bareSignIn = Summarize(values.at("bare_signed_in"));
    row.peak = Summarize(peaks);
    std::vector<double> steady;
    for (double kib : values.at("steady_kib"))
        steady.push_back(kib / 1024);
    row.steady = Summarize(steady);
    return row;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::vector<int> sizes{1000, 10000};
    int runs = 7;
    bool postgres = true;
    std::string child;
    bool perProject = false;
    Target target{"embedded", "", "", ""};
    std::string driver = "PostgreSQL Unicode";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--projects" && more) {
            sizes.clear();
            for (const QString& n : QString(argv[++i]).split(','))
                sizes.push_back(n.toInt());
        } else if (a == "--runs" && more) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--no-postgres") {
            postgres = false;
        } else if (a == "--child" && more) {
            child = argv[++i];
        } else if (a == "--per-project") {
            perProject = true;
        } else if (a == "--server" && more) {
            target.server = argv[++i];
        } else if (a == "--user" && more) {
            target.user = argv[++i];
        } else if (a == "--driver" && more) {
            driver = argv[++i];
        } else {
            std::fprintf(stderr, "usage: signin_bench [--projects N[,N...]] [--runs R] [--no-postgres]\n"
                                 "       signin_bench --child program|bare --server S --user U [--driver D] "
                                 "[--per-project]\n");
            return 2;
        }
    }
    if (!child.empty()) {
        const char* password = std::getenv("NOVAREL_BENCH_PASSWORD");
        target.password = password ? password : "";
        target.engine = target.server.empty() || target.server[0] == '/' ? "embedded" : "postgres";
        return child == "bare" ? ChildBare(target, driver) : ChildProgram(target, driver, perProject);
    }

    QTemporaryDir config; // the children's settings: none of this account's
    std::printf("%d runs of each, alternated, each a process of its own; seconds from Return: median "
                "[lowest-highest]\n",
                runs);
    std::printf("%-9s %8s %24s %24s %24s %24s %24s %6s %20s %20s\n", "engine", "projects", "signed in",
                "window shown", "tree filled", "filled tree painted", "bare sign-in + read", "ratio",
                "peak MiB", "steady MiB");
    std::vector<std::vector<Row>> all;
    for (const char* engine : {"embedded", "postgres"}) {
        if (std::string(engine) == "postgres" && !postgres)
            continue;
        std::vector<Row> rows;
        for (int n : sizes) {
            QTemporaryDir folder;
            Row row;
            if (std::string(engine) == "embedded") {
                row =
                    Measure(MakeEmbedded(folder.path().toStdString(), n), runs, config.path().toStdString());
            } else {
                PgCluster cluster(folder.path().toStdString() + "/pg");
                row = Measure(MakePostgres(cluster, n), runs, config.path().toStdString());
            }
            std::printf("%-9s %8d %24s %24s %24s %24s %24s %6.2f %20s %20s\n", engine, row.projects,
                        Cell(row.signedIn, 3).c_str(), Cell(row.shown, 3).c_str(),
                        Cell(row.filled, 3).c_str(), Cell(row.painted, 3).c_str(), Cell(row.bare, 3).c_str(),
                        row.filled.median / row.bare.median, Cell(row.peak, 1).c_str(),
                        Cell(row.steady, 1).c_str());
            std::fflush(stdout);
            rows.push_back(row);
        }
        all.push_back(rows);
    }
    std::printf("ratio: tree filled against the bare sign-in and read; memory of the program's runs\n");
    for (const auto& rows : all)
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // The sign-in costs the same at any size: growth is judged on what follows it.
            const double before = rows[i - 1].filled.median - rows[i - 1].signedIn.median;
            const double after = rows[i].filled.median - rows[i].signedIn.median;
            std::printf("%s: %d -> %d projects: from signed in to filled grew %.1fx for %.1fx the projects "
                        "(%.3f s -> %.3f s)\n",
                        rows[i].engine.c_str(), rows[i - 1].projects, rows[i].projects, after / before,
                        double(rows[i].projects) / rows[i - 1].projects, before, after);
        }
    return 0;
}
