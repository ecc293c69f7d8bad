// Before and after in the same run: runs the measuring commands of several builds (their benchmarks'
// "--child" modes) one after the other, round after round, so that a busy machine weighs on all alike;
// then prints, for every figure they report, each build's median with its lowest and highest value
// and its ratio to the first build's median, and the peak memory of each build's processes. A run
// that fails fails the comparison: no figure is printed from failed runs.
//
// Usage: bench_compare [--rounds R] --label NAME COMMAND ARGS... [--label NAME COMMAND ARGS...]...
// Example: bench_compare --rounds 7 --label before old/bench/tree/tree_bench --child --server DIR
//          --user bench --label after new/bench/tree/tree_bench --child --server DIR --user bench
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace novarel::bench;

int main(int argc, char** argv) {
    int rounds = 5;
    struct Build {
        std::string label;
        std::vector<std::string> command;
        std::map<std::string, std::vector<double>> values;
        std::vector<double> peakMib;
    };
    std::vector<Build> builds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc && builds.empty()) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--label" && i + 1 < argc) {
            builds.push_back({argv[++i], {}, {}, {}});
        } else if (!builds.empty()) {
            builds.back().command.push_back(a);
        } else {
            builds.clear();
            break;
        }
    }
    if (builds.empty() || builds.front().command.empty()) {
        std::fprintf(stderr,
                     "usage: bench_compare [--rounds R] --label NAME COMMAND ARGS... [--label ...]...\n");
        return 2;
    }
    for (int round = 0; round < rounds; ++round) {
        for (Build& build : builds) {
            const ChildResult r = RunChild(build.command);
            if (!r.ok)
                Fail("a run of \"" + build.label + "\" failed");
            for (const auto& [key, v] : r.values)
                build.values[key].insert(build.values[key].end(), v.begin(), v.end());
            build.peakMib.push_back(static_cast<double>(r.maxRssKib) / 1024);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    std::printf("%d rounds, the builds alternated in each; median [lowest-highest], ratio to \"%s\"\n",
                rounds, builds.front().label.c_str());
    std::map<std::string, bool> keys;
    for (const Build& build : builds)
        for (const auto& [key, v] : build.values)
            keys[key] = true;
    for (const auto& [key, unused] : keys) {
        const auto first = builds.front().values.find(key);
        const double base = first != builds.front().values.end() ? Summarize(first->second).median : 0.0;
        for (const Build& build : builds) {
            const auto found = build.values.find(key);
            if (found == build.values.end())
                continue;
            const Stats s = Summarize(found->second);
            std::printf("%-16s %-24s %34s  n=%-3d", key.c_str(), build.label.c_str(), Cell(s, 4).c_str(),
                        s.count);
            if (base != 0)
                std::printf("  x%.2f", s.median / base);
            std::printf("\n");
        }
    }
    for (const Build& build : builds)
        std::printf("%-16s %-24s %34s  n=%-3d  (the system's figure per process)\n", "peak_mib",
                    build.label.c_str(), Cell(Summarize(build.peakMib), 1).c_str(),
                    static_cast<int>(build.peakMib.size()));
    return 0;
}
