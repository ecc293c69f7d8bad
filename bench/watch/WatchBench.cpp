// After sign-in on the demo data (embedded engine, or PostgreSQL with --postgres): the time to work out
// and show the compliance watch, its Effort tab and one keystroke in the tree's filter, each beside a
// baseline measured in the same runs, alternated: the Refresh that builds the tree (what the watch is
// worked out from), everyone's efforts read one person per call (what the Effort tab read before the
// read of a range of people per call), and a repaint of the tree with no change of the filter (what a
// keystroke must at least cost). Every Refresh is checked as the program's run: no session report and no
// message, one tree call per status, every status node holding exactly its projects, the images drawn from
// the approvals read, the approval rows and the person table as the database has them; every effort read
// reads every active person, with the calls of its way, and lists the same people either way.
// Usage: watch_bench [--projects N] [--runs R] [--postgres]
#include "BenchSupport.h"
#include "SignInRunner.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "document/ComplianceWatch.h"
#include "platform/Clock.h"
#include "platform/RecordingMessageService.h"
#include "views/CMainFrame.h"
#include "views/CViewComplianceWatch.h"
#include "views/CViewTreeProject.h"
#include "views/TreeImages.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::bench;

namespace {
double Millis(const std::function<void()>& work) {
    return 1000 * Seconds(work);
}

int ShownProjects(CViewTreeProject* tree) {
    int shown = 0;
    QTreeWidgetItem* root = tree->Root();
    for (int s = 0; s < root->childCount(); ++s)
        for (int i = 0; i < root->child(s)->childCount(); ++i)
            shown += root->child(s)->child(i)->isHidden() ? 0 : 1;
    return shown;
}

// One number a query returns in its column "n".
int Count(MyADO& ado, const std::string& sql) {
    if (ado.RunTextQuery(sql) != 1 || ado.IsEOF() != 0)
        Fail("count failed: " + sql);
    return ado.GetIntField("n");
}

// What a Refresh must find, read from the database on a session of its own.
struct Expected {
    std::map<QString, std::vector<std::int32_t>> projects; // status node text: project ids, sorted
    int total = 0;
    int withoutApprovals = 0;       // projects that must show the no-approvals image
    int irbRows = 0, iacucRows = 0; // approval rows of those projects, but exempt IRB ones
    int persons = 0;
};

Expected ReadExpected(MyADO& ado) {
    // The tree's status nodes, as it shows them.
    const std::map<std::int32_t, QString> nodes{{0, "Active"}, {4, "Clinical"},   {3, "Pending"},
                                                {1, "Closed"}, {2, "Not Funded"}, {5, "Completed"}};
    Expected e;
    for (const auto& [status, text] : nodes)
        e.projects[text];
    if (ado.RunTextQuery("SELECT ProjectId, Status FROM projects WHERE Status IN (0, 1, 2, 3, 4, 5) "
                         "ORDER BY ProjectId") != 1)
        Fail("reading the projects failed");
    for (; ado.IsEOF() == 0; ado.MoveNext()) {
        e.projects[nodes.at(ado.GetIntField("Status"))].push_back(ado.GetIntField("ProjectId"));
        ++e.total;
    }
    const std::string shown = "FROM projects p JOIN approvals a ON a.ProjectId = p.ProjectId "
                              "WHERE p.Status IN (0, 1, 2, 3, 4, 5) ";
    e.withoutApprovals =
        Count(ado, "SELECT count(*) AS n FROM projects p WHERE p.Status IN (0, 1, 2, 3, 4, 5) "
                   "AND NOT EXISTS (SELECT 1 FROM approvals a WHERE a.ProjectId = p.ProjectId)");
    // An IRB approval named "Exempt" never lapses: the watch never lists it, at any distance.
    e.irbRows = Count(ado, "SELECT count(*) AS n " + shown + "AND a.Type = 0 AND a.Name <> 'Exempt'");
    e.iacucRows = Count(ado, "SELECT count(*) AS n " + shown + "AND a.Type <> 0");
    e.persons = Count(ado, "SELECT count(*) AS n FROM pers");
    return e;
}

// What the Refresh built and read, against what the database holds. Empty when all is as expected.
std::string CheckTree(CViewTreeProject* tree, const CDoc& doc, const Expected& e) {
    QTreeWidgetItem* root = tree->Root();
    if (!root || root->childCount() != static_cast<int>(e.projects.size()))
        return "the tree lacks its status nodes";
    int withoutApprovals = 0;
    for (int s = 0; s < root->childCount(); ++s) {
        QTreeWidgetItem* node = root->child(s);
        const auto expected = e.projects.find(node->text(0));
        if (expected == e.projects.end())
            return "an unknown status node \"" + node->text(0).toStdString() + "\"";
        std::vector<std::int32_t> ids;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* item = node->child(i);
            ids.push_back(item->data(0, RoleProjectId).toInt());
            const int image = item->data(0, RoleImage).toInt();
            if (image == IMG_NO_APPROVALS)
                ++withoutApprovals;
            else if (image < IMG_ALL_CURRENT || image > IMG_BOTH_EXPIRED)
                return "a project shows image " + std::to_string(image);
        }
        std::sort(ids.begin(), ids.end());
        if (ids != expected->second)
            return "status node \"" + node->text(0).toStdString() + "\" holds " + std::to_string(ids.size()) +
                   " projects, not its " + std::to_string(expected->second.size());
    }
    if (withoutApprovals != e.withoutApprovals)
        return std::to_string(withoutApprovals) + " projects show no approvals, the database has " +
               std::to_string(e.withoutApprovals);
    // Every approval row the tree read, as the document keeps it for the watch: listed at any
    // distance, each type on its own.
    WatchOptions everything;
    everything.days = std::numeric_limits<int>::max();
    const QDate today = platform::Today();
    everything.type = 0;
    const std::size_t irb = doc.Watch(everything, today).approvals.size();
    everything.type = 1;
    const std::size_t iacuc = doc.Watch(everything, today).approvals.size();
    if (irb != static_cast<std::size_t>(e.irbRows) || iacuc != static_cast<std::size_t>(e.iacucRows))
        return "approval rows read: " + std::to_string(irb) + " IRB and " + std::to_string(iacuc) +
               " IACUC, the database has " + std::to_string(e.irbRows) + " and " +
               std::to_string(e.iacucRows);
    if (doc.PersonList().size() != static_cast<std::size_t>(e.persons))
        return "the person table holds " + std::to_string(doc.PersonList().size()) + " persons of " +
               std::to_string(e.persons);
    return {};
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
    bool postgres = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--projects" && i + 1 < argc)
            projects = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(3, std::atoi(argv[++i]));
        else if (a == "--postgres")
            postgres = true;
        else {
            std::fprintf(stderr, "usage: watch_bench [--projects N] [--runs R] [--postgres]\n");
            return 2;
        }
    }

    QTemporaryDir folder;
    std::unique_ptr<PgCluster> cluster;
    if (postgres) {
        cluster = std::make_unique<PgCluster>(folder.filePath("pg").toStdString());
        if (!cluster->Started())
            Fail("the PostgreSQL cluster did not start");
    }
    const Target target =
        postgres ? MakePostgres(*cluster, projects) : MakeEmbedded(folder.path().toStdString(), projects);

    CNovarelApp app;
    CDoc* doc = app.CreateDocument();
    if (postgres) {
        auto driver = vellumox::GetOptions(doc->m_ADO);
        driver.odbcDriver = "PostgreSQL Unicode";
        vellumox::SetOptions(doc->m_ADO, driver);
    }
    // Any report of the session fails the run: every timed call must have succeeded. The calls
    // are counted as they go out.
    bench::TreeCallCounts counts;
    bench::CountTreeCalls(doc->m_ADO, counts);
    platform::ScopedMessageRecorder messages;
    const auto previous = platform::InstallDialogRunner(std::make_shared<SignInRunner>(target));
    const bool started = app.InitInstance();
    platform::InstallDialogRunner(previous);
    if (!started)
        Fail("sign-in failed");

    // A second session, reporting as the first, counting nothing.
    MyADO plain;
    auto options = vellumox::GetOptions(doc->m_ADO);
    options.trace = nullptr;
    vellumox::SetOptions(plain, options);
    if (plain.SetDataSource(target.server, target.user, target.password, "Dove") != 1)
        Fail("the second session could not sign in");
    const Expected expected = ReadExpected(plain);
    CMainFrame* frame = app.MainFrame();
    frame->resize(1280, 900);
    frame->show();
    frame->ShowWatch();
    QApplication::processEvents();
    CViewTreeProject* tree = frame->Tree();
    CViewComplianceWatch* watch = frame->Watch();
    QLineEdit* filter = frame->TreeFilter();
    auto checkRefresh = [&](const char* what) {
        std::string wrong = CheckTree(tree, *doc, expected);
        if (wrong.empty() && (counts.reports != 0 || !messages->Messages().empty()))
            wrong = std::to_string(counts.reports) + " session reports, " +
                    std::to_string(messages->Messages().size()) + " messages";
        // A database made now offers the tree's one call per status.
        if (wrong.empty() && !counts.OneBuild(expected.total, false))
            wrong = counts.Text() + " for " + std::to_string(expected.total) + " projects";
        if (!wrong.empty())
            Fail(std::string(what) + ": " + wrong);
        counts.Clear();
    };
    checkRefresh("the first tree");
    const int all = ShownProjects(tree);
    if (all != expected.total)
        Fail("the tree shows " + std::to_string(all) + " of its " + std::to_string(expected.total) +
             " projects");

    // What one keystroke types: a title fragment letter by letter, then erased.
    const QString typed = QStringLiteral("asthma");
    std::vector<double> refresh, compute, repaint, keystroke, effort, effortPerPerson;
    const int activePersons = Count(plain, "SELECT count(*) AS n FROM pers WHERE Status <> 1");
    const int ranges = (activePersons + CDoc::kEffortRange - 1) / CDoc::kEffortRange;
    int effortCalls = 0, rangeCalls = 0;
    auto effortOptions = vellumox::GetOptions(doc->m_ADO);
    const auto countTree = effortOptions.trace;
    effortOptions.trace = [&effortCalls, &rangeCalls, countTree](const std::string& command, std::size_t n) {
        if (command == "uspLoadPEbyPersId")
            ++effortCalls;
        if (command == "uspLoadPEbyPersIdRange")
            ++rangeCalls;
        if (countTree)
            countTree(command, n);
    };
    vellumox::SetOptions(doc->m_ADO, effortOptions);
    // Every person's efforts, read as the window does after a build (a range of people per call, or
    // one person per call, in slices), and the Effort tab worked out from them.
    auto readEfforts = [&](bool perPerson) {
        return [&, perPerson] {
            effortCalls = 0;
            rangeCalls = 0;
            doc->ReadEffortsByRange(perPerson ? 1 : CDoc::kEffortRange);
            watch->StartEffortRead();
            // Until the read is done and the tab has taken it up, as the window does.
            while (watch->EffortReadPending() || watch->RecomputePending())
                QCoreApplication::processEvents();
        };
    };
    std::size_t overCommitted = 0;
    auto checkEfforts = [&](bool perPerson) {
        const bool calls = perPerson ? effortCalls == activePersons && rangeCalls == 0
                                     : effortCalls == 0 && rangeCalls == ranges;
        if (!doc->EffortReadDone() || doc->EffortReadFailed() || doc->EffortReadCount() != activePersons ||
            !calls || counts.reports != 0 || !messages->Messages().empty())
            Fail("the effort read: " + std::to_string(doc->EffortReadCount()) + " of " +
                 std::to_string(activePersons) + " persons, " + std::to_string(effortCalls) +
                 " calls per person, " + std::to_string(rangeCalls) + " for a range of people, " +
                 std::to_string(counts.reports) + " session reports");
        if (watch->Efforts().empty())
            Fail("nobody over 100 % on the demo data");
        // Both ways list the same people.
        if (overCommitted == 0)
            overCommitted = watch->Efforts().size();
        else if (watch->Efforts().size() != overCommitted)
            Fail("the two ways of reading efforts list " + std::to_string(overCommitted) + " and " +
                 std::to_string(watch->Efforts().size()) + " people");
    };
    std::vector<std::vector<double>> byKey(static_cast<std::size_t>(typed.size() * 2));
    for (int r = 0; r < runs; ++r) {
        refresh.push_back(Millis([&] { doc->OnRefresh(); }));
        checkRefresh("a Refresh");
        // Alternated: which way goes first changes from run to run.
        for (const bool perPerson : {r % 2 == 0, r % 2 != 0}) {
            (perPerson ? effortPerPerson : effort).push_back(Millis(readEfforts(perPerson)));
            checkEfforts(perPerson);
        }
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
    std::printf("%s, %d projects, %d runs alternated; medians [min, max]\n", target.engine.c_str(), all,
                runs);
    std::printf("watch: %zu approvals, %zu training rows listed\n", watch->List().approvals.size(),
                watch->List().training.size());
    std::printf("each Refresh checked: %d projects in %zu status nodes (%d without approvals), %d IRB and %d "
                "IACUC approval rows read, %d persons\n",
                expected.total, expected.projects.size(), expected.withoutApprovals, expected.irbRows,
                expected.iacucRows, expected.persons);
    std::printf("effort: %d persons read in each pass, %zu over 100 %%\n", activePersons,
                watch->Efforts().size());
    Print("watch, compute and show", Summarize(compute), Summarize(refresh), "Refresh (tree build)");
    Print("Effort tab, read and show", Summarize(effort), Summarize(refresh), "Refresh (tree build)");
    Print("Effort tab, by ranges", Summarize(effort), Summarize(effortPerPerson), "one call per person");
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
