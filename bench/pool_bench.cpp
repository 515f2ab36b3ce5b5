// pool_bench: taking and returning records through the pools, against calloc +
// free of the same record size, in one run. Components go through
// cpnt_alloc/cpnt_free, whose pool holds 100,000 at once; 100,000 characters go
// through char_alloc/char_free in batches of 10,000 (the character pool holds
// 40,000), each batch taken and then returned, ten times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ocrkernel/records.h"

namespace {

constexpr int total = 100000;
constexpr int batch = 10000;

void BM_CpntPool(benchmark::State &state) {
    std::vector<cpnt_node *> held(total);
    close_cpnt();
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) held[i] = cpnt_alloc();
        benchmark::DoNotOptimize(held.data());
        for (int i = 0; i < total; ++i) cpnt_free(held[i]);
    }
    close_cpnt();
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_CpntCalloc(benchmark::State &state) {
    std::vector<void *> held(total);
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) held[i] = std::calloc(1, sizeof(cpnt_node));
        benchmark::DoNotOptimize(held.data());
        for (int i = 0; i < total; ++i) std::free(held[i]);
    }
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_CharPool(benchmark::State &state) {
    std::vector<char_node *> held(batch);
    close_char();
    for (auto _ : state) {
        for (int round = 0; round < total / batch; ++round) {
            for (int i = 0; i < batch; ++i) held[i] = char_alloc();
            benchmark::DoNotOptimize(held.data());
            for (int i = 0; i < batch; ++i) char_free(held[i]);
        }
    }
    close_char();
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_CharCalloc(benchmark::State &state) {
    std::vector<char_node *> held(batch);
    for (auto _ : state) {
        for (int round = 0; round < total / batch; ++round) {
            for (int i = 0; i < batch; ++i) {
                held[i] = static_cast<char_node *>(std::calloc(1, sizeof(char_node)));
                held[i]->char_type = -1;
            }
            benchmark::DoNotOptimize(held.data());
            for (int i = 0; i < batch; ++i) std::free(held[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
}

BENCHMARK(BM_CpntPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CpntCalloc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharCalloc)->Unit(benchmark::kMicrosecond);

// Prints each pool/peer pair's ratio after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        pair("cpnt take+return", "BM_CpntPool", "BM_CpntCalloc");
        pair("char take+return", "BM_CharPool", "BM_CharCalloc");
    }

private:
    void pair(const char *what, const char *ours, const char *peer) {
        if (!times_.count(ours) || !times_.count(peer)) return;
        std::printf("%-18s pool %10.1f us  calloc %10.1f us  ratio peer/pool %.2f\n", what,
                    times_[ours], times_[peer], times_[peer] / times_[ours]);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
