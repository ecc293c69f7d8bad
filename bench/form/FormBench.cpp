// Time from a click on a project in the tree to the filled project form (LoadProject with its three
// procedure calls and the show broadcast to the views there are), against raw reads of the same rows
// (the project with its grant, its approvals and its people, as three plain queries on a second
// session), on the same database in the same run; also LoadProject's three procedures alone on the
// second session, which shows what the document and the views add. The three take turns in every
// order, one order after the other from load to load, so that each runs first, second and third
// (after a read of the same project) equally often. Every load is checked:
// the document holds the clicked project, the form shows its cost center, nothing is left to save,
// and the approvals and people match what the raw reads found.
// Usage: form_bench [--projects N] [--loads L] [--runs R] [--no-postgres]
#include "app/CLoginDlg.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "document/ProjectStore.h"
#include "platform/DataExchange.h"
#include "platform/DialogRunner.h"
#include "views/CMainFrame.h"
#include "views/CViewFormStudy.h"
#include "views/CViewTreeProject.h"
#include "views/TreeImages.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace novarel;

namespace {
using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
    double median = 0, low = 0, high = 0; // milliseconds; low and high: 10th and 90th percentile
};

Stats Summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
    };
    return {at(0.5), at(0.1), at(0.9)};
}

// Ends the measurement of an engine: main reports it and stops that engine's cluster, and the
// benchmark ends with status 1.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

struct Target {
    std::string name;
    std::string server, user, password;
};

// What the raw reads found for one project.
struct Raw {
    int projectRows = 0, approvals = 0, people = 0;
};

// The rows LoadProject reads, as plain queries with the project id bound.
Raw ReadRaw(MyADO& ado, std::int32_t projectId) {
    Raw raw;
    auto run = [&](const char* sql) {
        ado.RemoveParams();
        ado.BindIntParam("@projectid", projectId);
        const int ok = ado.RunTextQuery(sql);
        ado.RemoveParams();
        if (!ok)
            Fail(std::string("raw read failed: ") + sql);
    };
    // No amount and no grant read as the program's values for them, as the procedure gives them.
    run("SELECT p.HS, p.Animals, coalesce(p.CDir, -999.0) AS CDir, p.CC, coalesce(p.TDir, -999.0) AS TDir, "
        "coalesce(p.GrantId, -1) AS GrantId, p.Status, p.PiName, p.CYEnd, p.CYStart, p.Description, "
        "g.GrantNo, "
        "g.YrFunded, g.GrantTitle, p.ProjectTitle, p.ProjectEnd, p.ProjectStart, g.Source, p.Percentile, "
        "p.PriorityScore, p.Overlap, p.HumanAssurance, p.AnimalAssurance, coalesce(p.TFA, -999.0) AS TFA, "
        "coalesce(p.DRFA, -999.0) AS DRFA, p.DateSub "
        "FROM projects p LEFT JOIN grants2 g ON g.Grantid = p.GrantId WHERE p.ProjectId = ?");
    for (; ado.IsEOF() == 0; ado.MoveNext()) {
        for (const char* c : {"HS", "Animals", "GrantId", "Status"})
            ado.GetIntField(c);
        for (const char* c : {"CDir", "CC", "TDir", "TFA", "DRFA"})
            ado.GetFloatField(c);
        for (const char* c :
             {"PiName", "CYEnd", "CYStart", "Description", "GrantNo", "YrFunded", "GrantTitle",
              "ProjectTitle", "ProjectEnd", "ProjectStart", "Source", "Percentile", "PriorityScore",
              "Overlap", "HumanAssurance", "AnimalAssurance", "DateSub"})
            ado.GetStringField(c);
        ++raw.projectRows;
    }
    run("SELECT Type, ApprovalDate, Name, IdNo, Review FROM approvals WHERE ProjectId = ? "
        "ORDER BY ApprovalDate, ApprovalId");
    for (; ado.IsEOF() == 0; ado.MoveNext()) {
        ado.GetIntField("Type");
        for (const char* c : {"ApprovalDate", "Name", "IdNo", "Review"})
            ado.GetStringField(c);
        ++raw.approvals;
    }
    run("SELECT e.PersId, e.PTime, s.Fullname, e.PPosition, s.Citi, s.Nih, e.Start, e.Finish, s.Review "
        "FROM pe e JOIN pers s ON s.PersId = e.PersId WHERE e.ProjectId = ? ORDER BY s.Fullname, e.PEId");
    for (; ado.IsEOF() == 0; ado.MoveNext()) {
        ado.GetIntField("PersId");
        for (const char* c : {"PTime", "Fullname", "PPosition", "Citi", "Nih", "Start", "Finish", "Review"})
            ado.GetStringField(c);
        ++raw.people;
    }
    return raw;
}

// LoadProject's three procedures alone, without the document and the views.
int ReadProcedures(MyADO& ado, std::int32_t projectId) {
    const auto project = store::LoadProject(ado, projectId);
    const auto approvals = store::LoadApprovals(ado, projectId);
    const auto people = store::LoadProjectPersons(ado, projectId);
    if (!project.Ok() || !approvals.Ok() || !people.Ok())
        Fail("procedure read failed for project " + std::to_string(projectId));
    return static_cast<int>(approvals->size() + people->size());
}

struct Result {
    int projects = 0, loads = 0;
    Stats click, procedures, raw;
};

Result Measure(const Target& t, int loads, int runs) {
    Result r;
    CNovarelApp app;
    CDoc* doc = app.CreateDocument();
    auto options = vellumox::GetOptions(doc->m_ADO);
    options.odbcDriver = "PostgreSQL Unicode";
    vellumox::SetOptions(doc->m_ADO, options);
    // The login dialog answers at once with the target's credentials.
    class SignInRunner : public platform::DialogRunner {
    public:
        explicit SignInRunner(const Target& target) : m_target(target) {}
        int Run(QDialog& dialog) override {
            auto& dlg = dynamic_cast<CLoginDlg&>(dialog);
            dlg.SetUserName(QString::fromStdString(m_target.user));
            dlg.SetPassword(QString::fromStdString(m_target.password));
            dlg.SetServer(QString::fromStdString(m_target.server));
            return QDialog::Accepted;
        }

    private:
        const Target& m_target;
    };
    const auto previous = platform::InstallDialogRunner(std::make_shared<SignInRunner>(t));
    const bool started = app.InitInstance();
    platform::InstallDialogRunner(previous);
    if (!started)
        Fail("sign-in failed on " + t.name);

    // Projects spread over the whole tree, in tree order.
    CViewTreeProject* tree = app.MainFrame()->Tree();
    std::vector<QTreeWidgetItem*> all;
    QTreeWidgetItem* root = tree->Root();
    for (int s = 0; s < root->childCount(); ++s)
        for (int i = 0; i < root->child(s)->childCount(); ++i)
            all.push_back(root->child(s)->child(i));
    r.projects = static_cast<int>(all.size());
    if (all.size() < 2)
        Fail("no projects in the tree");
    std::vector<QTreeWidgetItem*> chosen;
    const std::size_t step = std::max<std::size_t>(1, all.size() / static_cast<std::size_t>(loads));
    for (std::size_t i = step / 2; i < all.size() && static_cast<int>(chosen.size()) < loads; i += step)
        chosen.push_back(all[i]);
    r.loads = static_cast<int>(chosen.size());
    for (QTreeWidgetItem* item : chosen)
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);

    auto* costCenterEdit =
        app.MainFrame()->ProjectForm()->findChild<QLineEdit*>(QStringLiteral("costCenterEdit"));
    if (!costCenterEdit)
        Fail("no cost center field on the project form");

    // Any error either session reports makes the run fail: every timed call must have succeeded.
    int errors = 0;
    options.reporter = [&errors](const std::string& text) {
        ++errors;
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    vellumox::SetOptions(doc->m_ADO, options);
    MyADO plain;
    options.reporter = [&errors](const std::string& text) {
        ++errors;
        std::fprintf(stderr, "raw reads: %s\n", text.c_str());
    };
    vellumox::SetOptions(plain, options);
    if (!plain.SetDataSource(t.server, t.user, t.password, "Dove"))
        Fail("second session failed on " + t.name);

    std::vector<double> clicks, procedures, raws;
    // The orders of the three, taken in turn: 0 the click, 1 the raw reads, 2 the procedures.
    std::vector<std::array<int, 3>> orders;
    for (std::array<int, 3> order{0, 1, 2};;) {
        orders.push_back(order);
        if (!std::next_permutation(order.begin(), order.end()))
            break;
    }
    std::size_t turn = 0;
    for (int run = 0; run < runs; ++run) {
        for (QTreeWidgetItem* item : chosen) {
            const std::int32_t id = item->data(0, RoleProjectId).toInt();
            const float cc = item->data(0, RoleCostCenter).toFloat();
            Raw raw;
            int rows = 0;
            for (const int variant : orders[turn++ % orders.size()]) {
                if (variant == 0) {
                    tree->clearSelection();
                    // The click: the tree's selection loads the project and the views show it.
                    clicks.push_back(Millis([&] { tree->setCurrentItem(item); }));
                } else if (variant == 1) {
                    raws.push_back(Millis([&] { raw = ReadRaw(plain, id); }));
                } else {
                    procedures.push_back(Millis([&] { rows = ReadProcedures(plain, id); }));
                }
            }

            const CProjectRec& p = doc->m_Project;
            const int approvals = static_cast<int>(p.IRBIdNos.size() + p.IACUCIdNos.size());
            if (p.ProjectId != id || p.CostCenter != cc || doc->m_bModified != 0 || doc->m_bNewProject != 0 ||
                costCenterEdit->text() != platform::FormatNumberText(cc) || raw.projectRows != 1 ||
                raw.approvals != approvals || raw.people != static_cast<int>(doc->m_ProjectPersons.size()) ||
                rows != raw.approvals + raw.people || errors != 0)
                Fail("project " + std::to_string(id) + " was not loaded whole on " + t.name);
        }
    }
    r.click = Summarize(clicks);
    r.procedures = Summarize(procedures);
    r.raw = Summarize(raws);
    return r;
}

void Fill(const Target& t, int projects) {
    novarel::db::DoveSession session;
    session.SignIn(t.server, t.user, t.password, "Dove", "demo data");
    novarel::db::DemoOptions options;
    options.projects = projects;
    novarel::db::DemoGenerator::Fill(
        session, t.name == "embedded" ? novarel::db::Dbms::Embedded : novarel::db::Dbms::PostgreSql, options);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int projects = 10000;
    int loads = 50;
    int runs = 5;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--projects" && i + 1 < argc) {
            projects = std::max(2, std::atoi(argv[++i]));
        } else if (a == "--loads" && i + 1 < argc) {
            loads = std::max(2, std::atoi(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--no-postgres") {
            postgres = false;
        } else {
            std::fprintf(stderr, "usage: form_bench [--projects N] [--loads L] [--runs R] [--no-postgres]\n");
            return 2;
        }
    }

    const std::string pgDir = "/tmp/novarel-formbench-" + std::to_string(QCoreApplication::applicationPid());
    auto script = [](const std::string& verb, const std::string& dir) {
        return std::system(
            (std::string(NOVAREL_PGCLUSTER_SCRIPT) + " " + verb + " " + dir + " >/dev/null").c_str());
    };

    std::printf("%d loads per run, %d runs, the three in turn in every order; times in ms: median "
                "[10th-90th percentile]\n",
                loads, runs);
    std::printf("%-9s %8s %24s %24s %24s %7s %7s\n", "engine", "projects", "(a) click to filled form",
                "(b) its 3 procedures", "(c) raw reads", "a/c", "b/c");
    int status = 0;
    for (const char* engineName : {"embedded", "postgres"}) {
        const std::string engine = engineName;
        if (engine == "postgres" && !postgres)
            continue;
        QTemporaryDir folder;
        Target t{engine, folder.path().toStdString(), "bench", "bench-password"};
        if (engine == "embedded") {
            novarel::db::DatabaseCreator::CreateEmbedded(t.server, t.user, t.password);
        } else {
            if (script("start", pgDir) != 0) {
                std::fprintf(stderr, "could not start a PostgreSQL cluster; use --no-postgres\n");
                return 1;
            }
        }
        Result r;
        bool measured = false;
        try {
            if (engine == "postgres") {
                t.server = "127.0.0.1:" + ReadFile(pgDir + "/port");
                novarel::db::PostgresCreateOptions o;
                o.server = t.server;
                o.superuserPassword = ReadFile(pgDir + "/superuser.pw");
                o.admin = t.user;
                o.adminPassword = t.password;
                novarel::db::DatabaseCreator::CreatePostgres(o);
            }
            Fill(t, projects);
            r = Measure(t, loads, runs);
            measured = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "form_bench: %s: %s\n", engine.c_str(), e.what());
            status = 1;
        }
        if (engine == "postgres")
            script("stop", pgDir);
        if (!measured)
            continue;
        auto cell = [](const Stats& s) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", s.median, s.low, s.high);
            return std::string(text);
        };
        std::printf("%-9s %8d %24s %24s %24s %7.1f %7.1f\n", engine.c_str(), r.projects,
                    cell(r.click).c_str(), cell(r.procedures).c_str(), cell(r.raw).c_str(),
                    r.click.median / r.raw.median, r.procedures.median / r.raw.median);
        std::fflush(stdout);
    }
    return status;
}
