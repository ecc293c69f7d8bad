// What the change history costs the everyday work, and how fast it opens. Two databases with the
// same demo data on each engine: one made as before the history ("before": no triggers, no
// history tables) and one with it ("history", whose demo fill the triggers recorded). In the same
// run, in turns (the database that goes first changes from run to run):
//  - building the project tree (the tree view's BuildTree in the program's window, as Refresh does);
//  - saving a project in the program's window (a new title typed into the form of a loaded project,
//    then the save as Ctrl+S runs it: the forms give their fields, the read for the colleagues'
//    changes, uspUpdateProject), `--saves` different projects per run,
//    each saved on one database and then on the other, which of them first changing from save to
//    save; a run gives each database the median of its saves.
// Then `--changes` demo-like edits (one field of a project each, spread over all projects) go into
// the history database, and as many again into one project; the History window is opened (from
// the command to the window painted with its rows) for a typical project and for that one, against
// a plain query reading the same rows on a second session.
// Every timed operation is checked: the tree holds every project and was read with one call per
// status, each save returned success, the saved titles are in both databases, the history database
// recorded exactly one change per save, each History window holds exactly the project's rows, and
// no session reported anything. A failed check ends the benchmark with status 1.
// Usage: history_bench [--projects 10000] [--runs 7] [--saves 200] [--changes 50000] [--no-postgres]
#include "BenchSupport.h"
#include "dialogs/CHistoryDlg.h"
#include "dialogs/History.h"
#include "document/CDoc.h"
#include "document/HistoryStore.h"
#include "platform/DialogRunner.h"
#include "views/CMainFrame.h"
#include "views/CViewComplianceWatch.h"
#include "views/CViewFormStudy.h"
#include "views/CViewTreeProject.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::bench;

namespace {
using Clock = std::chrono::steady_clock;

// One database of the comparison and the program's document signed in to it, with its tree.
struct Side {
    Side(std::string n, std::string s, std::string d, std::string u, std::string p)
        : name(std::move(n)), server(std::move(s)), database(std::move(d)), user(std::move(u)),
          password(std::move(p)) {}
    std::string name; // "before" or "history"
    std::string server, database, user, password;
    std::unique_ptr<CDoc> doc;
    std::unique_ptr<CMainFrame> frame; // the program's window with its views on the document
    CViewTreeProject* tree = nullptr;
    TreeCallCounts counts;
    std::vector<double> treeSeconds, saveMillis;
};

std::string Fixed(double value, int digits = 4) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

int Count(MyADO& ado, const std::string& sql) {
    if (ado.RunTextQuery(sql) != 1 || ado.IsEOF())
        Fail("cannot count: " + sql);
    return ado.GetIntField("n");
}

void Make(Side& side, bool history, const std::string& engine, const std::string& superuserPassword) {
    if (engine == "embedded") {
        db::DatabaseCreator::CreateEmbedded(side.server, side.user, side.password, history);
    } else {
        db::PostgresCreateOptions o;
        o.server = side.server;
        o.superuserPassword = superuserPassword;
        o.admin = side.user;
        o.adminPassword = side.password;
        o.database = side.database;
        o.history = history;
        db::DatabaseCreator::CreatePostgres(o);
    }
}

void Fill(const Side& side, const std::string& engine, int projects, db::DemoDate today) {
    db::DoveSession session;
    session.SignIn(side.server, side.user, side.password, side.database, "demo data");
    db::DemoOptions options;
    options.projects = projects;
    options.today = today;
    db::DemoGenerator::Fill(session, engine == "embedded" ? db::Dbms::Embedded : db::Dbms::PostgreSql,
                            options);
}

void SignIn(Side& side) {
    side.doc = std::make_unique<CDoc>();
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    vellumox::SetOptions(side.doc->m_ADO, options);
    CountTreeCalls(side.doc->m_ADO, side.counts);
    if (side.doc->m_ADO.SetDataSource(side.server, side.user, side.password, side.database) != 1)
        Fail("cannot sign in to the " + side.name + " database");
    side.frame = std::make_unique<CMainFrame>(side.doc.get());
    side.doc->OnNewDocument();
    side.doc->SendInitialUpdate(); // the views take the document; the tree builds once
    side.tree = side.frame->Tree();
}

int TreeProjects(const CViewTreeProject& tree) {
    int projects = 0;
    for (int s = 0; tree.Root() && s < tree.Root()->childCount(); ++s)
        projects += tree.Root()->child(s)->childCount();
    return projects;
}

void BuildTree(Side& side, int projects) {
    side.counts.Clear();
    const double seconds = Seconds([&] { side.tree->BuildTree(); });
    if (side.counts.reports != 0 || !side.counts.OneBuild(projects, false) ||
        TreeProjects(*side.tree) != projects)
        Fail("the tree of the " + side.name + " database: " + side.counts.Text() + ", " +
             std::to_string(TreeProjects(*side.tree)) + " of " + std::to_string(projects) + " projects");
    side.treeSeconds.push_back(seconds);
    // What the window does after a build (the compliance watch, everyone's efforts read a slice at a
    // time) ends before anything else is timed.
    CViewComplianceWatch* watch = side.frame->Watch();
    while (watch->EffortReadPending() || watch->RecomputePending())
        QCoreApplication::processEvents();
}

// Loads the project into the window, types a new title into the form and saves it as Ctrl+S does
// (the forms give the document their fields, the document compares with what the database holds
// and writes); the time of the save alone, in milliseconds.
double SaveOne(Side& side, float costCenter, const std::string& title) {
    CDoc& doc = *side.doc;
    doc.m_bModified = 0;
    if (doc.LoadProject(costCenter) != 1)
        Fail("cannot load a project of the " + side.name + " database");
    side.frame->ProjectForm()
        ->findChild<QLineEdit*>(QStringLiteral("projectTitleEdit"))
        ->setText(QString::fromStdString(title));
    if (doc.m_bModified != 1)
        Fail("the form did not take the edit on the " + side.name + " database");
    int saved = 0;
    const double seconds = Seconds([&] { saved = doc.SaveProject(); });
    if (saved != 1 || side.counts.reports != 0)
        Fail("a save failed on the " + side.name + " database");
    return 1000 * seconds;
}

// The projects saved in turns on the two databases, the first of each pair alternating; each run
// gives each database the median of its saves.
void SaveInTurns(Side& before, Side& history, const std::vector<float>& costCenters,
                 const std::string& mark) {
    std::vector<double> times[2];
    for (std::size_t i = 0; i < costCenters.size(); ++i) {
        const std::string title = mark + "-" + std::to_string(i);
        const bool historyFirst = i % 2 == 1;
        const double first = SaveOne(historyFirst ? history : before, costCenters[i], title);
        const double second = SaveOne(historyFirst ? before : history, costCenters[i], title);
        times[historyFirst ? 1 : 0].push_back(first);
        times[historyFirst ? 0 : 1].push_back(second);
    }
    before.saveMillis.push_back(Summarize(times[0]).median);
    history.saveMillis.push_back(Summarize(times[1]).median);
}

// Shows the History window as the program does and stops the clock once it is painted with its rows.
class TimedRunner : public platform::DialogRunner {
public:
    int Run(QDialog& dialog) override {
        dialog.show();
        QApplication::processEvents();
        dialog.repaint();
        painted = Clock::now();
        auto& history = static_cast<CHistoryDlg&>(dialog);
        rows = history.Table()->model()->rowCount();
        dialog.reject();
        return QDialog::Rejected;
    }
    Clock::time_point painted;
    int rows = -1;
};

struct Opening {
    std::vector<double> program, plain;
};

// The History window of the project, from the command to the window painted; against the plain read
// of the same rows on the second session.
void OpenHistory(Side& side, MyADO& plain, std::int32_t projectId, int expected, TimedRunner& runner,
                 Opening& opening, bool plainFirst) {
    const auto program = [&] {
        runner.rows = -1;
        const auto start = Clock::now();
        ShowProjectHistory(side.doc->m_ADO, nullptr, projectId, QStringLiteral("Project"));
        if (runner.rows != expected || side.counts.reports != 0)
            Fail("the History window held " + std::to_string(runner.rows) + " rows of " +
                 std::to_string(expected));
        opening.program.push_back(std::chrono::duration<double>(runner.painted - start).count());
    };
    const auto raw = [&] {
        int rows = 0;
        opening.plain.push_back(Seconds([&] {
            plain.BindIntParam("@p", projectId);
            plain.BindIntParam("@p", projectId);
            if (plain.RunTextQuery("SELECT ChangedAt, ChangedBy, Action, TableName, RowKey, RowLabel, Field, "
                                   "OldValue, NewValue FROM changehistory WHERE ProjectId = ? "
                                   "OR (TableName = 'grants2' AND RowKey = (SELECT GrantId FROM projects "
                                   "WHERE ProjectId = ?)) ORDER BY ChangeId DESC") != 1)
                Fail("the plain read of the history failed");
            plain.RemoveParams();
            for (; !plain.IsEOF(); plain.MoveNext(), ++rows) {
                for (const char* column : {"ChangedAt", "ChangedBy", "Action", "TableName", "RowLabel",
                                           "Field", "OldValue", "NewValue"})
                    plain.GetStringField(column);
                plain.GetIntField("RowKey");
            }
        }));
        if (rows != expected)
            Fail("the plain read gave " + std::to_string(rows) + " rows of " + std::to_string(expected));
    };
    if (plainFirst) {
        raw();
        program();
    } else {
        program();
        raw();
    }
}

// `count` demo-like edits: one field of a project each, of the projects given in turn.
void Edit(const Side& side, const std::vector<std::int32_t>& projectIds, int count, std::mt19937& random) {
    db::DoveSession admin;
    admin.SignIn(side.server, side.user, side.password, side.database, "edits");
    admin.Begin();
    const char* const fields[] = {"ProjectTitle", "Percentile", "PriorityScore", "Overlap", "Description"};
    for (int i = 0; i < count; ++i) {
        const std::string field = fields[random() % std::size(fields)];
        admin.Run("UPDATE projects SET " + field + " = ? WHERE ProjectId = ?",
                  {db::SqlValue::Text(field + " edit " + std::to_string(i)),
                   db::SqlValue::Int(projectIds[static_cast<std::size_t>(i) % projectIds.size()])});
    }
    admin.Commit();
}

int HistoryRows(MyADO& plain, std::int32_t projectId) {
    return Count(plain,
                 "SELECT count(*) AS n FROM changehistory WHERE ProjectId = " + std::to_string(projectId) +
                     " OR (TableName = 'grants2' AND RowKey = (SELECT GrantId FROM projects WHERE "
                     "ProjectId = " +
                     std::to_string(projectId) + "))");
}

void Print(const std::string& engine, const std::string& what, const Stats& before, const Stats& after,
           int digits) {
    std::printf("| %s | %s | %s | %s | %s |\n", engine.c_str(), what.c_str(), Cell(before, digits).c_str(),
                Cell(after, digits).c_str(), Fixed(after.median / before.median, 3).c_str());
}

void Measure(const std::string& engine, Side& before, Side& history, int projects, int runs, int saves,
             int changes, const std::string& superuserPassword) {
    const db::DemoDate today = db::DemoGenerator::Today();
    for (Side* side : {&before, &history}) {
        std::fprintf(stderr, "%s: making the %s database of %d projects\n", engine.c_str(),
                     side->name.c_str(), projects);
        Make(*side, side == &history, engine, superuserPassword);
        Fill(*side, engine, projects, today);
        SignIn(*side);
        BuildTree(*side, projects); // the first build fills the cost-center table; not counted
        side->treeSeconds.clear();
    }
    // The projects saved: spread over all of them, the same in both databases.
    std::vector<float> all;
    for (const auto& [costCenter, id] : before.doc->m_CostCenters)
        all.push_back(costCenter);
    std::sort(all.begin(), all.end());
    MyADO plain;
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    options.reporter = [](const std::string& text) { Fail("second session report: " + text); };
    vellumox::SetOptions(plain, options);
    if (plain.SetDataSource(history.server, history.user, history.password, history.database) != 1)
        Fail("the second session cannot sign in");
    const int updatesBefore =
        Count(plain, "SELECT count(*) AS n FROM changehistory WHERE TableName = 'projects' "
                     "AND Action = 'U' AND lower(Field) = 'projecttitle'");
    const int otherUpdatesBefore =
        Count(plain, "SELECT count(*) AS n FROM changehistory WHERE TableName = 'projects' "
                     "AND Action = 'U' AND lower(Field) <> 'projecttitle'");
    for (int run = 0; run < runs; ++run) {
        std::vector<float> chosen;
        for (int i = 0; i < saves; ++i)
            chosen.push_back(all[(static_cast<std::size_t>(i) * all.size() / static_cast<std::size_t>(saves) +
                                  static_cast<std::size_t>(run)) %
                                 all.size()]);
        Side* order[2] = {&before, &history};
        if (run % 2 == 1)
            std::swap(order[0], order[1]);
        for (Side* side : order)
            BuildTree(*side, projects);
        SaveInTurns(before, history, chosen, "Saved in run " + std::to_string(run));
    }
    // Each save changed the title and nothing else: the history holds one title change per save
    // and no other change of a project.
    if (Count(plain,
              "SELECT count(*) AS n FROM changehistory WHERE TableName = 'projects' AND Action = 'U' AND "
              "lower(Field) = 'projecttitle'") != updatesBefore + runs * saves)
        Fail("the history database did not record each save's title");
    if (Count(plain, "SELECT count(*) AS n FROM changehistory WHERE TableName = 'projects' AND Action = 'U' "
                     "AND lower(Field) <> 'projecttitle'") != otherUpdatesBefore)
        Fail("a save changed more of a project than its title");
    for (Side* side : {&before, &history}) {
        MyADO check;
        vellumox::SetOptions(check, options);
        if (check.SetDataSource(side->server, side->user, side->password, side->database) != 1 ||
            Count(check, "SELECT count(*) AS n FROM projects WHERE ProjectTitle LIKE 'Saved in run " +
                             std::to_string(runs - 1) + "-%'") != saves)
            Fail("the last run's titles are not in the " + side->name + " database");
    }
    Print(engine, "tree build (s)", Summarize(before.treeSeconds), Summarize(history.treeSeconds), 4);
    Print(engine, "save (ms)", Summarize(before.saveMillis), Summarize(history.saveMillis), 3);
    std::fflush(stdout);

    // A year of edits, then as many again on one project.
    std::vector<std::int32_t> ids;
    for (const auto& [costCenter, id] : history.doc->m_CostCenters)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    std::mt19937 random(1962);
    std::fprintf(stderr, "%s: %d edits over all projects, %d on one\n", engine.c_str(), changes, changes);
    Edit(history, ids, changes, random);
    const std::int32_t busy = ids[ids.size() / 2];
    Edit(history, {busy}, changes, random);
    const std::int32_t typical = ids[ids.size() / 3];
    const int typicalRows = HistoryRows(plain, typical), busyRows = HistoryRows(plain, busy);
    const int total = Count(plain, "SELECT count(*) AS n FROM changehistory");
    auto runner = std::make_shared<TimedRunner>();
    platform::InstallDialogRunner(runner);
    Opening typicalOpening, busyOpening;
    for (int run = 0; run < runs; ++run) {
        OpenHistory(history, plain, typical, typicalRows, *runner, typicalOpening, run % 2 == 1);
        OpenHistory(history, plain, busy, busyRows, *runner, busyOpening, run % 2 == 0);
    }
    platform::InstallDialogRunner(nullptr);
    std::printf(
        "| %s | History of a project with %d of %d changes (s) | %s | plain read %s | %s |\n", engine.c_str(),
        typicalRows, total, Cell(Summarize(typicalOpening.program), 4).c_str(),
        Cell(Summarize(typicalOpening.plain), 4).c_str(),
        Fixed(Summarize(typicalOpening.program).median / Summarize(typicalOpening.plain).median, 2).c_str());
    std::printf(
        "| %s | History of a project with %d of %d changes (s) | %s | plain read %s | %s |\n", engine.c_str(),
        busyRows, total, Cell(Summarize(busyOpening.program), 4).c_str(),
        Cell(Summarize(busyOpening.plain), 4).c_str(),
        Fixed(Summarize(busyOpening.program).median / Summarize(busyOpening.plain).median, 2).c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int projects = 10000, runs = 7, saves = 200, changes = 50000;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--projects" && more)
            projects = std::max(10, std::atoi(argv[++i]));
        else if (a == "--runs" && more)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--saves" && more)
            saves = std::max(1, std::atoi(argv[++i]));
        else if (a == "--changes" && more)
            changes = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-postgres")
            postgres = false;
        else {
            std::fprintf(stderr, "usage: history_bench [--projects N] [--runs R] [--saves S] [--changes C] "
                                 "[--no-postgres]\n");
            return 2;
        }
    }
    std::printf("%d projects, %d runs of %d saves, %d changes\n\n", projects, runs, saves, changes);
    std::printf("| engine | what | before: median [range] | history: median [range] | ratio |\n");
    std::printf("|---|---|---|---|---|\n");
    try {
        QTemporaryDir folder;
        Side before{"before", folder.filePath("before").toStdString(), "Dove", "bench", "bench-password"};
        Side history{"history", folder.filePath("history").toStdString(), "Dove", "bench", "bench-password"};
        Measure("embedded", before, history, projects, runs, saves, changes, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history_bench: %s\n", e.what());
        return 1;
    }
    if (!postgres)
        return 0;
    QTemporaryDir clusterDir;
    PgCluster cluster(clusterDir.filePath("pg").toStdString());
    try {
        if (!cluster.Started())
            Fail("could not start a PostgreSQL cluster");
        // Two databases on one server: each has roles of its own, and its own administrator.
        Side before{"before", cluster.Server(), "DoveBefore", "benchbefore", "bench-password"};
        Side history{"history", cluster.Server(), "Dove", "bench", "bench-password"};
        Measure("postgres", before, history, projects, runs, saves, changes, cluster.SuperuserPassword());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
