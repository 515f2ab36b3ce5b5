// ratio_reporter.h - what the benchmarks share: a console reporter that, after the
// usual table, prints one line per pair of benchmarks (ours and its peer, run in
// the same process) with both times and the ratio peer/ours, and a main that runs
// every benchmark through it.
//
// Machine-readable too: when the environment variable OCRK_BENCH_TABLE names a
// file, each pair is appended to it as one tab-separated row: what, ours' label,
// ours' time in microseconds, the peer's label, its time, the ratio peer/ours,
// and what one iteration handles ("pages": tools/bench_table.py then gives the
// rate per second); a row of several runs per side (first calls, repetitions)
// adds the range of each side's times ("low..high" microseconds). tools/bench.sh collects them into one table.
//
// One core: run_with_ratios first pins the process to one of the cores it may
// run on (OCRK_BENCH_CPU when it names one of them, else the highest), so that
// both sides of a pair meet the same core and caches; a program already held to
// one core (taskset -c N) stays there.
//
// First calls: a FirstCall pair times one call of each side in a fresh process.
// The program runs itself again (--ocrk_first_call=<pair>:<side>), the child
// prepares what the call needs untimed, times the one call and prints the
// microseconds; each side is run `runs` times, alternately, and the median and
// the range are reported as a pair row like the others (what ends in "first
// call").
#ifndef OCRK_BENCH_RATIO_REPORTER_H
#define OCRK_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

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

// One call of a side in a fresh process: prepares untimed, then answers the
// microseconds of the call itself (time_call does the timing).
using FirstCallSide = double (*)();

struct FirstCall {
    const char *what;        // the line's label, e.g. "BIG5 to UTF-16 first call"
    const char *ours_label;
    const char *peer_label;
    FirstCallSide ours;
    FirstCallSide peer;
    int runs = 15;           // fresh processes per side
};

template <class F> double time_call(F &&f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The ranges of both sides, written by format (four numbers: ours' low and high,
// the peer's); empty when each side was timed once.
inline std::string ranges(const std::vector<double> &ours, const std::vector<double> &peer, const char *format) {
    if (ours.size() < 2 && peer.size() < 2) return {};
    const auto [o_lo, o_hi] = std::minmax_element(ours.begin(), ours.end());
    const auto [p_lo, p_hi] = std::minmax_element(peer.begin(), peer.end());
    char text[160];
    std::snprintf(text, sizeof text, format, *o_lo, *o_hi, *p_lo, *p_hi);
    return text;
}

// The two range cells of a row ("\tlow..high" for each side).
inline std::string range_cells(const std::vector<double> &ours, const std::vector<double> &peer) {
    return ranges(ours, peer, "\t%.3f..%.3f\t%.3f..%.3f");
}

// The same for the console.
inline std::string range_text(const std::vector<double> &ours, const std::vector<double> &peer) {
    return ranges(ours, peer, " ours %.1f..%.1f us, peer %.1f..%.1f us");
}

// With --benchmark_repetitions=N each side's time is the median of its N runs,
// and the range of them is printed and kept in the row.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : pairs_(std::move(pairs)) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
            else if (r.aggregate_name == "median")  // --benchmark_report_aggregates_only
                times_[r.run_name.str()].push_back(r.GetAdjustedRealTime());
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioPair &p : pairs_) {
            if (!times_.count(p.ours) || !times_.count(p.peer)) continue;
            const std::vector<double> &all_ours = times_[p.ours], &all_peer = times_[p.peer];
            const double ours = median(all_ours), peer = median(all_peer);
            std::printf("%-20s %s %10.1f us  %s %10.1f us  ratio peer/%s %.2f", p.what, p.ours_label,
                        ours, p.peer_label, peer, p.ours_label, peer / ours);
            const std::string ranges = range_cells(all_ours, all_peer);
            if (!ranges.empty())
                std::printf("  (medians of %zu and %zu runs;%s)", all_ours.size(), all_peer.size(),
                            range_text(all_ours, all_peer).c_str());
            std::printf("\n");
            if (p.bytes > 0)
                std::printf("%-18s %s %10.1f MB/s  %s %10.1f MB/s\n", p.what, p.ours_label,
                            p.bytes / ours, p.peer_label, p.bytes / peer);
            if (*p.per)
                std::printf("%-20s %s %10.2f %s/s  %s %10.2f %s/s\n", p.what, p.ours_label,
                            1e6 / ours, p.per, p.peer_label, 1e6 / peer, p.per);
            append_row(p, ours, peer, ranges);
        }
    }

    // ranges: empty, or two more cells (ours' and the peer's range) with their tabs
    static void append_row(const RatioPair &p, double ours, double peer, const std::string &ranges = "") {
        const char *path = std::getenv("OCRK_BENCH_TABLE");
        if (!path || !*path) return;
        if (std::FILE *f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\t%s\t%.3f\t%s\t%.3f\t%.4f\t%s%s\n", p.what, p.ours_label, ours,
                         p.peer_label, peer, peer / ours, p.per, ranges.c_str());
            std::fclose(f);
        }
    }

private:
    std::vector<RatioPair> pairs_;
    std::map<std::string, std::vector<double>> times_;
};

// Pins the process to one of the cores it may run on; answers the core, or -1
// where that cannot be done.
inline int pin_to_one_core() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    int core = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) core = c;
    if (const char *env = std::getenv("OCRK_BENCH_CPU"); env && *env) {
        const int want = std::atoi(env);
        if (want >= 0 && want < CPU_SETSIZE && CPU_ISSET(want, &allowed)) core = want;
    }
    if (core < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? core : -1;
#else
    return -1;
#endif
}

namespace detail {

constexpr const char first_call_flag[] = "--ocrk_first_call=";

// The child's side of a first call: runs side `side` of pair `pair` and prints
// its time. Answers the exit status, or -1 when argv asks for no first call.
inline int run_first_call_child(int argc, char **argv, const std::vector<FirstCall> &calls) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], first_call_flag, sizeof first_call_flag - 1) != 0) continue;
        unsigned pair = 0;
        char side = 0;
        if (std::sscanf(argv[i] + sizeof first_call_flag - 1, "%u:%c", &pair, &side) != 2 ||
            pair >= calls.size() || (side != 'o' && side != 'p'))
            return 2;
        const double us = (side == 'o' ? calls[pair].ours : calls[pair].peer)();
        std::printf("%.3f\n", us);
        return 0;
    }
    return -1;
}

// One fresh process of this program for a side; its time, or a negative value.
inline double first_call_in_child(unsigned pair, char side) {
#if defined(__linux__)
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    const std::string cmd = "'" + std::string(self) + "' " + first_call_flag + std::to_string(pair) +
                            ":" + side;
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double us = -1;
    if (std::fscanf(p, "%lf", &us) != 1) us = -1;
    return pclose(p) == 0 ? us : -1;
#else
    (void)pair;
    (void)side;
    return -1;
#endif
}

inline void report_first_calls(const std::vector<FirstCall> &calls) {
    for (unsigned i = 0; i < calls.size(); ++i) {
        const FirstCall &c = calls[i];
        std::vector<double> ours, peer;
        for (int r = 0; r < c.runs; ++r) {
            const double o = first_call_in_child(i, 'o'), q = first_call_in_child(i, 'p');
            if (o < 0 || q < 0) break;
            ours.push_back(o);
            peer.push_back(q);
        }
        if (ours.empty()) {
            std::printf("%-20s no fresh process could be timed\n", c.what);
            continue;
        }
        const double om = median(ours), pm = median(peer);
        const std::string ranges = range_cells(ours, peer);
        std::printf("%-20s %s %10.1f us  %s %10.1f us  ratio peer/%s %.2f  (medians of %zu fresh processes;"
                    "%s)\n",
                    c.what, c.ours_label, om, c.peer_label, pm, c.ours_label, pm / om, ours.size(),
                    range_text(ours, peer).c_str());
        RatioReporter::append_row({c.what, "", "", c.ours_label, c.peer_label}, om, pm, ranges);
    }
}

}  // namespace detail

inline int run_with_ratios(int argc, char **argv, std::vector<RatioPair> pairs,
                           const std::vector<FirstCall> &first_calls = {}) {
    const int core = pin_to_one_core();
    if (const int rc = detail::run_first_call_child(argc, argv, first_calls); rc >= 0) return rc;
    if (core >= 0) std::fprintf(stderr, "pinned to core %d\n", core);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    detail::report_first_calls(first_calls);
    return 0;
}

}  // namespace ocrk_bench

#endif
