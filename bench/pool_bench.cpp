// pool_bench: taking and returning 100,000 characters through the character
// pool, against calloc + free of the same record size, in one run. Components
// go through cpnt_alloc/cpnt_free, whose pool holds 100,000 at once; characters
// are taken in batches of 10,000 and returned, ten times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ocrkernel/records.h"
#include "ratio_reporter.h"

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

// Characters have no plain free yet (their release cascades); the pool is
// emptied with close_char after each round of 100,000 takes in batches.
void BM_CharPool(benchmark::State &state) {
    for (auto _ : state) {
        for (int round = 0; round < total / batch; ++round) {
            for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(char_alloc());
            state.PauseTiming();
            close_char();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_CharCalloc(benchmark::State &state) {
    std::vector<void *> held(batch);
    for (auto _ : state) {
        for (int round = 0; round < total / batch; ++round) {
            for (int i = 0; i < batch; ++i) {
                auto *c = static_cast<char_node *>(std::calloc(1, sizeof(char_node)));
                c->char_type = -1;
                held[i] = c;
            }
            benchmark::DoNotOptimize(held.data());
            state.PauseTiming();
            for (int i = 0; i < batch; ++i) std::free(held[i]);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
}

BENCHMARK(BM_CpntPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CpntCalloc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharCalloc)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    ocrk_bench::RatioReporter reporter(
        "pool", "calloc",
        {{"cpnt take+return", "BM_CpntPool", "BM_CpntCalloc"},
         {"char take", "BM_CharPool", "BM_CharCalloc"}});
    return ocrk_bench::run_benchmarks(argc, argv, reporter);
}
