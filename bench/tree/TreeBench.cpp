// Refresh of the project tree (one uspGetCCbyStatus per status and one uspGetCertApprovalbyProjectId
// per project, the compliance images, the cost-center table and the tree's items) against one query
// that reads the same rows joined, on the same database in the same run, alternated. The runs of one
// database happen in a child process after a real sign-in, so that its peak and steady memory are
// the program's own. Every timed call is checked: no session report, every call made, the tree
// holding every project, the joined read returning every row; a failed check fails the benchmark.
//
// Usage: tree_bench [--projects N[,N...]] [--runs R] [--no-postgres]
//        tree_bench --child --server S --user U [--runs R] [--driver D] [--compare-paths]
//                   (password in NOVAREL_BENCH_PASSWORD; prints "key value" lines, for bench_compare
//                   and network_bench too). --compare-paths adds a Refresh that reads one project at a
//                   time ("refresh_per_project") to every run, the order of the three turning each run.
#include "BenchSupport.h"
#include "SignInRunner.h"
#include "app/CLoginDlg.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"
#include "views/CMainFrame.h"
#include "views/CViewTreeProject.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::bench;

namespace {

// One number a query returns in its column "n".
int Count(MyADO& ado, const char* sql) {
    if (ado.RunTextQuery(sql) != 1 || ado.IsEOF() != 0)
        Fail(std::string("count failed: ") + sql);
    return ado.GetIntField("n");
}

// The same rows the tree reads, in one query; returns the number of rows read.
int ReadJoined(MyADO& ado) {
    if (ado.RunTextQuery("SELECT p.ProjectId, p.CC, p.PiName, p.Status, coalesce(a.Type, -1) AS Type, "
                         "a.ApprovalDate, a.Name "
                         "FROM projects p LEFT JOIN approvals a ON a.ProjectId = p.ProjectId "
                         "ORDER BY p.Status, p.CC, p.ProjectId") != 1)
        Fail("the joined read failed");
    int rows = 0;
    while (ado.IsEOF() == 0) {
        ado.GetIntField("ProjectId");
        ado.GetFloatField("CC");
        ado.GetStringField("PiName");
        ado.GetIntField("Type");
        ado.GetStringField("ApprovalDate");
        ado.GetStringField("Name");
        ++rows;
        ado.MoveNext();
    }
    return rows;
}

int TreeProjects(CViewTreeProject* tree) {
    QTreeWidgetItem* root = tree->Root();
    int projects = 0;
    for (int s = 0; root && s < root->childCount(); ++s)
        projects += root->child(s)->childCount();
    return projects;
}

// The child: signs in as the program does, then alternates Refresh and the joined read (and, to
// compare the two ways of reading the tree, a Refresh that reads one project at a time).
int Child(const Target& t, const std::string& driver, int runs, bool comparePaths) {
    CNovarelApp app;
    CDoc* doc = app.CreateDocument();
    auto options = vellumox::GetOptions(doc->m_ADO);
    options.odbcDriver = driver;
    vellumox::SetOptions(doc->m_ADO, options);
    // Any report of either session fails the run: every timed call must have succeeded.
    bench::TreeCallCounts counts;
    bench::CountTreeCalls(doc->m_ADO, counts);
    platform::InstallDialogRunner(std::make_shared<bench::SignInRunner>(t));
    const double signIn = Seconds([&] {
        if (!app.InitInstance())
            Fail("start-up failed on " + t.engine);
    });

    MyADO plain;
    options.trace = nullptr;
    vellumox::SetOptions(plain, options);
    if (plain.SetDataSource(t.server, t.user, t.password, "Dove") != 1)
        Fail("the second session could not sign in on " + t.engine);
    const int projects =
        Count(plain, "SELECT count(*) AS n FROM projects WHERE Status IN (0, 1, 2, 3, 4, 5)");
    const int rows = Count(plain, "SELECT count(*) AS n FROM projects p LEFT JOIN approvals a "
                                  "ON a.ProjectId = p.ProjectId");
    // The program reads a status in one call where the database offers it.
    const bool offered = vellumox::OffersProcedure(plain, "uspGetTreebyStatus") == vellumox::Offered::Yes;
    CViewTreeProject* tree = app.MainFrame()->Tree();
    auto check = [&](const char* what, bool perProject) {
        if (counts.reports != 0 || !counts.OneBuild(projects, perProject) || TreeProjects(tree) != projects)
            Fail(std::string(what) + " on " + t.engine + ": " + counts.Text() + ", " +
                 std::to_string(TreeProjects(tree)) + " projects in the tree, " + std::to_string(projects) +
                 " in the database");
        counts.Clear();
    };
    check("the first tree", !offered);
    Report("signin", signIn);
    Report("projects", projects);
    Report("rows", rows);
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        Report("refresh", Seconds([&] { doc->OnRefresh(); }));
        check("a refresh", !offered);
    });
    steps.push_back([&] {
        int read = 0;
        Report("joined", Seconds([&] { read = ReadJoined(plain); }));
        if (read != rows || counts.reports != 0)
            Fail("the joined read gave " + std::to_string(read) + " rows of " + std::to_string(rows));
    });
    if (comparePaths)
        steps.push_back([&] {
            doc->ReadTreePerProject(true);
            Report("refresh_per_project", Seconds([&] { doc->OnRefresh(); }));
            check("a refresh one project at a time", true);
            doc->ReadTreePerProject(false);
        });
    for (int i = 0; i < runs; ++i) {
        // Each step goes first in turn, so that none always runs after another warmed the same rows.
        for (std::size_t s = 0; s < steps.size(); ++s)
            steps[(s + static_cast<std::size_t>(i)) % steps.size()]();
    }
    const Memory memory = ReadMemory();
    Report("steady_kib", static_cast<double>(memory.rssKib));
    Report("peak_kib", static_cast<double>(memory.peakKib));
    return 0;
}

struct Row {
    std::string engine;
    int projects = 0, rows = 0;
    Stats refresh, joined;
    double peakMib = 0, steadyMib = 0;
};

Row Measure(const Target& t, int runs) {
    const ChildResult r = RunChild(
        {SelfPath(), "--child", "--server", t.server, "--user", t.user, "--runs", std::to_string(runs)},
        {{"NOVAREL_BENCH_PASSWORD", t.password}});
    if (!r.ok || r.values.count("refresh") == 0 || r.values.count("steady_kib") == 0)
        Fail("the measuring child failed on " + t.engine);
    Row row;
    row.engine = t.engine;
    row.projects = static_cast<int>(r.values.at("projects").front());
    row.rows = static_cast<int>(r.values.at("rows").front());
    row.refresh = Summarize(r.values.at("refresh"));
    row.joined = Summarize(r.values.at("joined"));
    row.peakMib = static_cast<double>(r.maxRssKib) / 1024;
    row.steadyMib = r.values.at("steady_kib").front() / 1024;
    return row;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::vector<int> sizes{1000, 10000};
    int runs = 7;
    bool postgres = true;
    bool child = false;
    bool comparePaths = false;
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
        } else if (a == "--child") {
            child = true;
        } else if (a == "--compare-paths") {
            comparePaths = true;
        } else if (a == "--server" && more) {
            target.server = argv[++i];
        } else if (a == "--user" && more) {
            target.user = argv[++i];
        } else if (a == "--driver" && more) {
            driver = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tree_bench [--projects N[,N...]] [--runs R] [--no-postgres]\n"
                                 "       tree_bench --child --server S --user U [--runs R] [--driver D] "
                                 "[--compare-paths]\n");
            return 2;
        }
    }
    if (child) {
        const char* password = std::getenv("NOVAREL_BENCH_PASSWORD");
        target.password = password ? password : "";
        target.engine = target.server.empty() || target.server[0] == '/' ? "embedded" : "postgres";
        return Child(target, driver, runs, comparePaths);
    }

    std::printf("%d runs of each, alternated; seconds: median [lowest-highest]; memory of the measuring "
                "process after a real sign-in\n",
                runs);
    std::printf("%-9s %8s %7s %26s %26s %6s %9s %10s\n", "engine", "projects", "rows", "refresh (s)",
                "joined read (s)", "ratio", "peak MiB", "steady MiB");
    std::vector<std::vector<Row>> all;
    for (const char* engine : {"embedded", "postgres"}) {
        if (std::string(engine) == "postgres" && !postgres)
            continue;
        std::vector<Row> rows;
        for (int n : sizes) {
            QTemporaryDir folder;
            Row row;
            if (std::string(engine) == "embedded") {
                row = Measure(MakeEmbedded(folder.path().toStdString(), n), runs);
            } else {
                // A fresh throwaway cluster for each size (the server holds one database "Dove").
                PgCluster cluster(folder.path().toStdString() + "/pg");
                row = Measure(MakePostgres(cluster, n), runs);
            }
            std::printf("%-9s %8d %7d %26s %26s %6.1f %9.1f %10.1f\n", engine, row.projects, row.rows,
                        Cell(row.refresh).c_str(), Cell(row.joined).c_str(),
                        row.refresh.median / row.joined.median, row.peakMib, row.steadyMib);
            std::fflush(stdout);
            rows.push_back(row);
        }
        all.push_back(rows);
    }
    for (const auto& rows : all)
        for (std::size_t i = 1; i < rows.size(); ++i)
            std::printf("%s: %d -> %d projects: refresh grew %.1fx (lowest %.1fx, highest %.1fx) for %.1fx "
                        "the projects; the joined read grew %.1fx\n",
                        rows[i].engine.c_str(), rows[i - 1].projects, rows[i].projects,
                        rows[i].refresh.median / rows[i - 1].refresh.median,
                        rows[i].refresh.low / rows[i - 1].refresh.low,
                        rows[i].refresh.high / rows[i - 1].refresh.high,
                        double(rows[i].projects) / rows[i - 1].projects,
                        rows[i].joined.median / rows[i - 1].joined.median);
    return 0;
}
