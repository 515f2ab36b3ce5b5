// pool_bench: taking and returning records through the pools, against calloc +
// free of the same record size, in one run. Components go through
// cpnt_alloc/cpnt_free, whose pool holds 100,000 at once; 100,000 characters go
// through char_alloc/char_free in batches of 10,000 (the character pool holds
// 40,000), each batch taken and then returned, ten times.
#include <benchmark/benchmark.h>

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

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(argc, argv,
                                       {{"cpnt take+return", "BM_CpntPool", "BM_CpntCalloc", "pool", "calloc"},
                                        {"char take+return", "BM_CharPool", "BM_CharCalloc", "pool", "calloc"}});
}
