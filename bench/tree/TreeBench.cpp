// Time from a successful sign-in to the filled project tree (the person table and the tree built
// from the database, one uspGetCCbyStatus per status and one uspGetCertApprovalbyProjectId per
// project), against one query that reads the same rows joined, on the same database in the same
// run. Usage: tree_bench [--projects N[,N...]] [--runs R] [--no-postgres]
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
#include <fstream>
#include <functional>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <string>
#include <vector>

using namespace novarel;

namespace {
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Target {
    std::string name;
    std::string server, user, password;
};

// The same rows the tree reads, in one query.
int ReadJoined(MyADO& ado) {
    ado.RunTextQuery("SELECT p.ProjectId, p.CC, p.PiName, p.Status, coalesce(a.Type, -1) AS Type, "
                     "a.ApprovalDate, a.Name "
                     "FROM projects p LEFT JOIN approvals a ON a.ProjectId = p.ProjectId "
                     "ORDER BY p.Status, p.CC, p.ProjectId");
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

struct Result {
    double tree = 0, joined = 0;
    int projects = 0, approvals = 0;
};

Result Measure(const Target& t, int runs) {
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
    if (!started) {
        std::fprintf(stderr, "sign-in failed on %s\n", t.name.c_str());
        std::exit(1);
    }
    QTreeWidgetItem* root = app.MainFrame()->Tree()->Root();
    for (int s = 0; s < root->childCount(); ++s)
        r.projects += root->child(s)->childCount();

    MyADO plain;
    options.reporter = nullptr; // a report goes to standard error, not into a message box
    vellumox::SetOptions(plain, options);
    plain.SetDataSource(t.server, t.user, t.password, "Dove");
    std::vector<double> tree, joined;
    for (int i = 0; i < runs; ++i) {
        // What follows a sign-in: the person table, then the tree.
        tree.push_back(Seconds([&] { doc->OnRefresh(); }));
        joined.push_back(Seconds([&] { r.approvals = ReadJoined(plain); }));
    }
    r.tree = Median(tree);
    r.joined = Median(joined);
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
    std::vector<int> sizes{1000, 10000};
    int runs = 5;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--projects" && i + 1 < argc) {
            sizes.clear();
            for (const QString& n : QString(argv[++i]).split(','))
                sizes.push_back(n.toInt());
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--no-postgres") {
            postgres = false;
        } else {
            std::fprintf(stderr, "usage: tree_bench [--projects N[,N...]] [--runs R] [--no-postgres]\n");
            return 2;
        }
    }

    // A fresh throwaway cluster for each size (the server holds one database "Dove").
    const std::string pgBase = "/tmp/novarel-treebench-" + std::to_string(QCoreApplication::applicationPid());
    auto script = [](const std::string& verb, const std::string& dir) {
        return std::system(
            (std::string(NOVAREL_PGCLUSTER_SCRIPT) + " " + verb + " " + dir + " >/dev/null").c_str());
    };

    std::printf("%-9s %8s %10s %12s %12s %8s\n", "engine", "projects", "rows", "tree (s)", "joined (s)",
                "ratio");
    std::vector<std::pair<std::string, std::vector<Result>>> all;
    for (const char* engineName : {"embedded", "postgres"}) {
        const std::string engine = engineName;
        if (engine == "postgres" && !postgres)
            continue;
        std::vector<Result> results;
        for (int n : sizes) {
            QTemporaryDir folder;
            Target t{engine, folder.path().toStdString(), "bench", "bench-password"};
            if (engine == "embedded") {
                novarel::db::DatabaseCreator::CreateEmbedded(t.server, t.user, t.password);
            } else {
                const std::string dir = pgBase + "-" + std::to_string(n);
                if (script("start", dir) != 0) {
                    std::fprintf(stderr, "could not start a PostgreSQL cluster; use --no-postgres\n");
                    return 1;
                }
                t.server = "127.0.0.1:" + ReadFile(dir + "/port");
                t.user = "bench";
                novarel::db::PostgresCreateOptions o;
                o.server = t.server;
                o.superuserPassword = ReadFile(dir + "/superuser.pw");
                o.admin = t.user;
                o.adminPassword = t.password;
                novarel::db::DatabaseCreator::CreatePostgres(o);
            }
            Fill(t, n);
            const Result r = Measure(t, runs);
            if (engine == "postgres")
                script("stop", pgBase + "-" + std::to_string(n));
            std::printf("%-9s %8d %10d %12.4f %12.4f %8.1f\n", engine.c_str(), r.projects, r.approvals,
                        r.tree, r.joined, r.tree / r.joined);
            std::fflush(stdout);
            results.push_back(r);
        }
        all.push_back({engine, results});
    }
    for (const auto& [engine, results] : all)
        for (std::size_t i = 1; i < results.size(); ++i)
            std::printf("%s: %d -> %d projects, tree time grew %.1fx for %.1fx the projects\n",
                        engine.c_str(), results[i - 1].projects, results[i].projects,
                        results[i].tree / results[i - 1].tree,
                        double(results[i].projects) / results[i - 1].projects);
    return 0;
}
