// The tree across a network: Refresh and Return → filled tree with the program reading one project at
// a time ("before", the per-project path forced) and a status in one call ("after"), against one joined
// read of the same rows, with a delaying proxy (DelayProxy) between the program and the run's own
// PostgreSQL cluster that adds a fixed round trip; and, for comparison, PostgreSQL on loopback and the
// embedded engine without it. The runs are those of tree_bench and signin_bench in their child modes,
// alternated: within one Refresh child the three timed steps take turns, and the sign-in children of
// the two paths and the bare baseline take turns round by round. Every timed operation is checked by
// those children; here the proxy is checked too: each round trip through it must take the added time
// longer than one on loopback, and every child must have gone through it without a forwarding error.
//
// Usage: network_bench [--projects N[,N...]] [--round-trips MS[,MS...]] [--runs R] [--no-embedded]
//                      [--no-signin]
#include "BenchSupport.h"
#include "DelayProxy.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <vellumox/MyADO.h>
#include <vellumox/Session.h>

using namespace novarel::bench;

namespace {
using Clock = std::chrono::steady_clock;

struct Setting {
    std::string name;       // "embedded", "loopback", "+0.5 ms"
    double roundTripMs = 0; // added by the proxy; 0: none
};

// One SELECT 1 round trip on a session, in milliseconds: the median of `count`.
double RoundTripMs(MyADO& session, int count) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (session.RunTextQuery("SELECT 1 AS One") != 1 || session.IsEOF() != 0 ||
            session.GetIntField("One") != 1)
            Fail("a round trip failed");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Summarize(ms).median;
}

// Sets the proxy's delay so that a round trip through it takes `roundTripMs` longer than one straight
// to the server, forwarding included (its threads cost something of their own), and checks that it
// does: measured alternately, so that a change of the machine's load hits both alike. Returns the
// round trip it adds.
double CalibrateProxy(const Target& direct, DelayProxy& proxy, double roundTripMs) {
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    MyADO straight, through;
    vellumox::SetOptions(straight, options);
    vellumox::SetOptions(through, options);
    if (straight.SetDataSource(direct.server, direct.user, direct.password, "Dove") != 1 ||
        through.SetDataSource(proxy.Server(), direct.user, direct.password, "Dove") != 1)
        Fail("cannot sign in straight and through the proxy");
    const auto added = [&] {
        std::vector<double> ms;
        for (int i = 0; i < 11; ++i)
            ms.push_back(RoundTripMs(through, 25) - RoundTripMs(straight, 25));
        return Summarize(ms).median;
    };
    proxy.SetOneWay(std::chrono::microseconds(0));
    const double forwarding = std::max(0.0, added());
    // Waking for a chunk's time costs something too: the delay is corrected a few times towards what
    // a round trip should gain.
    double oneWayMs = std::max(0.0, roundTripMs - forwarding) / 2;
    double now = 0;
    for (int step = 0; step < 8; ++step) {
        proxy.SetOneWay(std::chrono::microseconds(static_cast<long>(oneWayMs * 1000)));
        now = added();
        if (std::abs(now - roundTripMs) <= 0.05 * roundTripMs)
            break;
        // Half the difference each way; a measurement that swings is not chased all the way.
        oneWayMs = std::max(0.0, oneWayMs + 0.75 * (roundTripMs - now) / 2);
    }
    std::printf(
        "  proxy: forwarding alone adds %.3f ms a round trip; with %.3f ms each way a round trip takes "
        "%.3f ms longer than straight (asked: %.3f ms)\n",
        forwarding, oneWayMs, now, roundTripMs);
    if (now < 0.9 * roundTripMs || now > 2 * roundTripMs + 0.5)
        Fail("the proxy does not add the round trip it should");
    // A large result costs its one round trip more through the proxy, and the proxy's own passing on
    // of its bytes: how much that is, for the reader of the figures.
    const auto readAll = [](MyADO& session) {
        const auto start = Clock::now();
        if (session.RunTextQuery("SELECT ProjectId, PiName, ProjectTitle FROM projects") != 1)
            Fail("the large read failed");
        int rows = 0;
        for (; session.IsEOF() == 0; session.MoveNext())
            rows += session.GetIntField("ProjectId") > 0;
        return std::make_pair(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), rows);
    };
    std::vector<double> largeStraight, largeThrough;
    for (int i = 0; i < 5; ++i) {
        const auto [a, rowsStraight] = readAll(straight);
        const auto [b, rowsThrough] = readAll(through);
        if (rowsStraight != rowsThrough || rowsStraight == 0)
            Fail("the large read through the proxy gave other rows");
        largeStraight.push_back(a);
        largeThrough.push_back(b);
    }
    std::printf("  proxy: a read of every project takes %.1f ms straight and %.1f ms through it (medians)\n",
                Summarize(largeStraight).median, Summarize(largeThrough).median);
    return now;
}

struct Figures {
    Stats refreshBefore, refreshAfter, joined;
    Stats filledBefore, filledAfter, bare;
    Stats steadyBefore, steadyAfter;
    int projects = 0;
};

std::vector<double> Values(const ChildResult& r, const std::string& key) {
    const auto found = r.values.find(key);
    if (!r.ok || found == r.values.end() || found->second.empty())
        Fail("a child reported no " + key);
    return found->second;
}

Figures Measure(const Target& target, const std::string& server, int runs, bool signin,
                const std::string& config) {
    Figures f;
    const std::map<std::string, std::string> env{{"NOVAREL_BENCH_PASSWORD", target.password},
                                                 {"XDG_CONFIG_HOME", config},
                                                 {"QT_QPA_PLATFORM", "offscreen"}};
    const ChildResult tree = RunChild({NOVAREL_TREE_BENCH, "--child", "--server", server, "--user",
                                       target.user, "--runs", std::to_string(runs), "--compare-paths"},
                                      env);
    if (!tree.ok)
        Fail("the Refresh child failed on " + server);
    f.projects = static_cast<int>(Values(tree, "projects").front());
    f.refreshBefore = Summarize(Values(tree, "refresh_per_project"));
    f.refreshAfter = Summarize(Values(tree, "refresh"));
    f.joined = Summarize(Values(tree, "joined"));
    if (!signin)
        return f;
    std::vector<double> before, after, bare, steadyBefore, steadyAfter;
    const std::vector<std::string> base{NOVAREL_SIGNIN_BENCH, "--child"};
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) { // the three take turns at going first
            const int which = (k + i) % 3;
            std::vector<std::string> argv = base;
            argv.push_back(which == 2 ? "bare" : "program");
            for (const std::string& a : {std::string("--server"), server, std::string("--user"), target.user})
                argv.push_back(a);
            if (which == 0)
                argv.push_back("--per-project");
            const ChildResult r = RunChild(argv, env);
            if (!r.ok)
                Fail("a sign-in child failed on " + server);
            if (which == 2) {
                bare.push_back(Values(r, "bare_total").front());
                continue;
            }
            (which == 0 ? before : after).push_back(Values(r, "filled").front());
            (which == 0 ? steadyBefore : steadyAfter).push_back(Values(r, "steady_kib").front() / 1024);
        }
    }
    f.filledBefore = Summarize(before);
    f.filledAfter = Summarize(after);
    f.bare = Summarize(bare);
    f.steadyBefore = Summarize(steadyBefore);
    f.steadyAfter = Summarize(steadyAfter);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{1000, 10000};
    std::vector<double> roundTrips{0.5, 2.0};
    int runs = 5;
    bool embedded = true, signin = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--projects" && more) {
            sizes.clear();
            for (const QString& n : QString(argv[++i]).split(','))
                sizes.push_back(n.toInt());
        } else if (a == "--round-trips" && more) {
            roundTrips.clear();
            for (const QString& n : QString(argv[++i]).split(','))
                roundTrips.push_back(n.toDouble());
        } else if (a == "--runs" && more) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--no-embedded") {
            embedded = false;
        } else if (a == "--no-signin") {
            signin = false;
        } else {
            std::fprintf(stderr,
                         "usage: network_bench [--projects N[,N...]] [--round-trips MS[,MS...]] [--runs R] "
                         "[--no-embedded] [--no-signin]\n");
            return 2;
        }
    }

    QTemporaryDir config; // the children's settings: none of this account's
    std::printf(
        "%d runs of each, alternated; seconds: median [lowest-highest]. before: one call per project "
        "(forced); after: one call per status; joined: one query for the same rows on the same route\n",
        runs);
    std::printf("%-10s %7s %24s %24s %24s %7s %7s", "route", "projects", "Refresh before", "Refresh after",
                "joined read", "after/", "after/");
    if (signin)
        std::printf(" %24s %24s %24s %10s %10s", "Return->tree before", "Return->tree after",
                    "bare sign-in+read", "steady bef", "steady aft");
    std::printf("\n%-10s %7s %24s %24s %24s %7s %7s\n", "", "", "", "", "", "before", "joined");
    std::map<std::string, std::vector<Figures>> bySetting;
    std::map<std::string, std::vector<double>> roundTripsSeen; // what the proxy added, measured
    std::vector<std::string> order;
    auto print = [&](const std::string& name, const Figures& f) {
        std::printf("%-10s %7d %24s %24s %24s %7.3f %7.2f", name.c_str(), f.projects,
                    Cell(f.refreshBefore).c_str(), Cell(f.refreshAfter).c_str(), Cell(f.joined).c_str(),
                    f.refreshAfter.median / f.refreshBefore.median, f.refreshAfter.median / f.joined.median);
        if (signin)
            std::printf(" %24s %24s %24s %10s %10s", Cell(f.filledBefore, 3).c_str(),
                        Cell(f.filledAfter, 3).c_str(), Cell(f.bare, 3).c_str(),
                        Cell(f.steadyBefore, 1).c_str(), Cell(f.steadyAfter, 1).c_str());
        std::printf("\n");
        std::fflush(stdout);
        if (bySetting.find(name) == bySetting.end())
            order.push_back(name);
        bySetting[name].push_back(f);
    };

    for (int n : sizes) {
        QTemporaryDir folder;
        if (embedded) {
            const Target t = MakeEmbedded(folder.path().toStdString() + "/embedded", n);
            print("embedded", Measure(t, t.server, runs, signin, config.path().toStdString()));
        }
        PgCluster cluster(folder.path().toStdString() + "/pg");
        const Target t = MakePostgres(cluster, n);
        print("loopback", Measure(t, t.server, runs, signin, config.path().toStdString()));
        for (double ms : roundTrips) {
            DelayProxy proxy(PortOf(t.server), std::chrono::microseconds(0));
            const double added = CalibrateProxy(t, proxy, ms);
            const int connections = proxy.Connections();
            const std::uint64_t bytes = proxy.BytesToServer() + proxy.BytesToClient();
            char name[32];
            std::snprintf(name, sizeof name, "+%g ms", ms);
            roundTripsSeen[name].push_back(added);
            const Figures f = Measure(t, proxy.Server(), runs, signin, config.path().toStdString());
            // Every child signed in through the proxy (two sessions for a Refresh child, one or two
            // for a sign-in child) and it passed their traffic on without a fault.
            const int expected = 2 + (signin ? runs * 3 : 0);
            if (proxy.Connections() - connections < expected || proxy.Errors() != 0 ||
                proxy.BytesToServer() + proxy.BytesToClient() <= bytes)
                Fail("the children did not all go through the proxy: " +
                     std::to_string(proxy.Connections() - connections) + " connections, " +
                     std::to_string(proxy.Errors()) + " forwarding errors");
            print(name, f);
        }
    }
    for (const auto& [name, added] : roundTripsSeen) {
        std::printf("%s: the proxy added", name.c_str());
        for (double ms : added)
            std::printf(" %.3f ms", ms);
        std::printf(" a round trip (one figure per size)\n");
    }
    std::printf("growth from the smallest to the largest size (median after / median after):\n");
    for (const std::string& name : order) {
        const std::vector<Figures>& all = bySetting[name];
        if (all.size() < 2)
            continue;
        const Figures &a = all.front(), &b = all.back();
        std::printf("  %-10s %d -> %d projects (%.1fx): Refresh after %.1fx, before %.1fx", name.c_str(),
                    a.projects, b.projects, double(b.projects) / a.projects,
                    b.refreshAfter.median / a.refreshAfter.median,
                    b.refreshBefore.median / a.refreshBefore.median);
        if (signin)
            std::printf("; Return->tree after %.1fx", b.filledAfter.median / a.filledAfter.median);
        std::printf("\n");
    }
    return 0;
}
