// ratio_reporter.h - what every benchmark program shares: a console reporter
// that, after the usual table, prints for each pair of benchmarks (ours and the
// peer measured in the same run) both times and the ratio peer/ours, and the
// main() that runs the benchmarks through it.
#ifndef OCRK_BENCH_RATIO_REPORTER_H
#define OCRK_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ocrk_bench {

struct RatioPair {
    const char *what;  // the line's label
    const char *ours;  // benchmark names as the table prints them
    const char *peer;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // our_label and peer_label name the two sides on every ratio line.
    RatioReporter(const char *our_label, const char *peer_label, std::vector<RatioPair> pairs)
        : ours_(our_label), peer_(peer_label), pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioPair &p : pairs_) {
            if (!times_.count(p.ours) || !times_.count(p.peer)) continue;
            double ours = times_[p.ours], peer = times_[p.peer];
            std::printf("%-20s %s %10.1f us  %s %10.1f us  ratio peer/%s %.2f\n", p.what, ours_,
                        ours, peer_, peer, ours_, peer / ours);
        }
    }

private:
    const char *ours_, *peer_;
    std::vector<RatioPair> pairs_;
    std::map<std::string, double> times_;  // in the unit of each benchmark (microseconds)
};

inline int run_benchmarks(int argc, char **argv, RatioReporter &reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace ocrk_bench

#endif
