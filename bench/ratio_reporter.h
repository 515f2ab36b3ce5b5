// ratio_reporter.h - what the benchmarks share: a console reporter that, after the
// usual table, prints one line per pair of benchmarks (ours and its peer, run in
// the same process) with both times and the ratio peer/ours, and a main that runs
// every benchmark through it.
//
// Machine-readable too: when the environment variable OCRK_BENCH_TABLE names a
// file, each pair is appended to it as one tab-separated row: what, ours' label,
// ours' time in microseconds, the peer's label, its time, the ratio peer/ours,
// and what one iteration handles ("pages": tools/bench_table.py then gives the
// rate per second). tools/bench.sh collects them into one table.
#ifndef OCRK_BENCH_RATIO_REPORTER_H
#define OCRK_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ocrk_bench {

struct RatioPair {
    const char *what;        // the line's label
    const char *ours;        // benchmark name of ours
    const char *peer;        // benchmark name of the peer
    const char *ours_label;  // how the line names each side
    const char *peer_label;
    double bytes = 0;        // bytes one iteration of each side handles: MB/s are printed too
    const char *per = "";    // what one iteration handles, for a rate per second ("pages")
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : pairs_(std::move(pairs)) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioPair &p : pairs_) {
            if (!times_.count(p.ours) || !times_.count(p.peer)) continue;
            const double ours = times_[p.ours], peer = times_[p.peer];
            std::printf("%-20s %s %10.1f us  %s %10.1f us  ratio peer/%s %.2f\n", p.what, p.ours_label,
                        ours, p.peer_label, peer, p.ours_label, peer / ours);
            if (p.bytes > 0)
                std::printf("%-18s %s %10.1f MB/s  %s %10.1f MB/s\n", p.what, p.ours_label,
                            p.bytes / ours, p.peer_label, p.bytes / peer);
            if (*p.per)
                std::printf("%-20s %s %10.2f %s/s  %s %10.2f %s/s\n", p.what, p.ours_label,
                            1e6 / ours, p.per, p.peer_label, 1e6 / peer, p.per);
            append_row(p, ours, peer);
        }
    }

private:
    static void append_row(const RatioPair &p, double ours, double peer) {
        const char *path = std::getenv("OCRK_BENCH_TABLE");
        if (!path || !*path) return;
        if (std::FILE *f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\t%s\t%.3f\t%s\t%.3f\t%.4f\t%s\n", p.what, p.ours_label, ours,
                         p.peer_label, peer, peer / ours, p.per);
            std::fclose(f);
        }
    }
    std::vector<RatioPair> pairs_;
    std::map<std::string, double> times_;
};

inline int run_with_ratios(int argc, char **argv, std::vector<RatioPair> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace ocrk_bench

#endif
