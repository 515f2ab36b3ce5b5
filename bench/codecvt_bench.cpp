// codecvt_bench: every BIG5 code (0x0000..0xFFFF) through BIG5_to_index and back
// through Index_to_BIG5, with the constant-time Hong Kong lookup against the plain
// scan of the 800 Hong Kong entries at every call, in one run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "codecvt/class_index.h"
#include "ratio_reporter.h"

namespace {

using to_index_fn = int32_t (*)(uint32_t);

template <to_index_fn ToIndex> void round_trip(benchmark::State &state) {
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t code = 0; code <= 0xFFFF; ++code) {
            const int32_t index = ToIndex(code);
            sum += static_cast<uint32_t>(index) + Index_to_BIG5(index);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 0x10000);
}

void BM_Big5Lookup(benchmark::State &state) { round_trip<BIG5_to_index>(state); }
void BM_Big5Scan(benchmark::State &state) { round_trip<ocrk::detail::big5_to_index_by_scan>(state); }

BENCHMARK(BM_Big5Lookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Big5Scan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(argc, argv,
                                       {{"BIG5 both ways", "BM_Big5Lookup", "BM_Big5Scan", "lookup", "scan"}});
}
