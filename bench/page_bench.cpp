// page_bench: a whole 300 dpi A4 page (2480 x 3508) through the page tool's flow
// (apps/page_flow.h: the bank, the connected components, the grouping into
// blocks, subblocks, lines, words and characters, the boxes, the character cuts,
// the measurements, the blanks, the release and the pool check; no dump, no
// picture), against Leptonica doing the comparable steps on the same page in the
// same run: the eight-connected components with their boxes (pixConnCompBB),
// then the column profile of each line the flow found (pixCountByColumn) with
// its blank columns taken as cuts. Pages per second are printed for both.
//
// The page is the a4_mixed sample, rendered by the build (the path comes in as
// OCRK_BENCH_A4_PAGE), or a raw PBM named on the command line:
//
//     page_bench [--benchmark_...] [page.pbm]
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "page_flow.h"
#include "ratio_reporter.h"
#include "sample_pages.h"

namespace {

struct BenchPage {
    page_flow::Page page;
    PIX *pix = nullptr;
    std::vector<BOX *> lines;  // the lines the flow finds, for Leptonica's profiles
};
BenchPage the;

bool load(const std::string &path) {
    sample_pages::Page p;
    std::string err;
    if (!sample_pages::load_pbm(path, p, &err)) {
        std::fprintf(stderr, "page_bench: %s\n", err.c_str());
        return false;
    }
    the.page.width = p.width;
    the.page.height = p.height;
    the.page.bytes_per_row = p.bytes_per_row;
    the.page.bits = p.bits;
    the.pix = pixCreate(p.width, p.height, 1);
    l_uint32 *data = pixGetData(the.pix);
    const int wpl = pixGetWpl(the.pix);
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.bytes_per_row; ++i) SET_DATA_BYTE(data + size_t(y) * wpl, i, p.row(y)[i]);

    page_flow::Options opt;
    opt.keep_boxes = true;
    page_flow::Result r;
    if (page_flow::run(the.page, opt, r, err) != page_flow::ok) {
        std::fprintf(stderr, "page_bench: %s\n", err.c_str());
        return false;
    }
    for (const page_flow::Box &b : r.line_boxes)
        the.lines.push_back(boxCreate(b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1));
    std::printf("page: %s, %d x %d; %d lines, %d characters, %d components\n", path.c_str(),
                p.width, p.height, r.lines, r.characters, r.components);
    return true;
}

void BM_PageFlow(benchmark::State &state) {
    page_flow::Options opt;
    page_flow::Result r;
    std::string err;
    for (auto _ : state) {
        if (page_flow::run(the.page, opt, r, err) != page_flow::ok) {
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::DoNotOptimize(r.characters);
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LeptonicaPage(benchmark::State &state) {
    long cuts = 0;
    for (auto _ : state) {
        BOXA *boxa = pixConnCompBB(the.pix, 8);
        benchmark::DoNotOptimize(boxaGetCount(boxa));
        boxaDestroy(&boxa);
        cuts = 0;
        for (BOX *line : the.lines) {
            NUMA *cols = pixCountByColumn(the.pix, line);
            const l_int32 n = numaGetCount(cols);
            bool ink = false;
            for (l_int32 i = 0; i < n; ++i) {
                l_int32 v = 0;
                numaGetIValue(cols, i, &v);
                if (v > 0 && !ink && i > 0) ++cuts;
                ink = v > 0;
            }
            numaDestroy(&cols);
        }
        benchmark::DoNotOptimize(cuts);
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PageFlow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    // a non-flag argument names the page; the rest goes to the benchmark library
    std::string path;
#ifdef OCRK_BENCH_A4_PAGE
    path = OCRK_BENCH_A4_PAGE;
#endif
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && argv[i][0] != '-')
            path = argv[i];
        else
            args.push_back(argv[i]);
    }
    if (path.empty()) {
        std::fprintf(stderr, "page_bench: name a page (this build did not render the A4 sample)\n");
        return 1;
    }
    setMsgSeverity(L_SEVERITY_NONE);
    if (!load(path)) return 1;
    int n = int(args.size());
    const int rc = ocrk_bench::run_with_ratios(
        n, args.data(),
        {{"A4 page flow", "BM_PageFlow", "BM_LeptonicaPage", "ocrpage", "leptonica", 0, "pages"}});
    for (BOX *b : the.lines) boxDestroy(&b);
    pixDestroy(&the.pix);
    return rc;
}
