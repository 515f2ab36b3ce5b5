// page_bench: whole pages (the 300 dpi A4 sample is 2480 x 3508) through the
// page tool's flow (apps/page_flow/page_flow.h: the bank, the connected components, the
// grouping into blocks, subblocks, lines, words and characters, the boxes, the
// character cuts, the measurements, the blanks, the release and the pool check;
// no dump, no picture), against Leptonica doing the comparable steps on the same
// page in the same run: the eight-connected components with their boxes
// (pixConnCompBB), then the column profile of each line the flow found
// (pixCountByColumn) with its blank columns taken as cuts. Pages per second are
// printed for both, per page.
//
// The pages are every sample page: the committed ones of data/samples/ and the
// a4_mixed sample, rendered by the build (the path comes in as
// OCRK_BENCH_A4_PAGE); or the raw PBM pages named on the command line:
//
//     page_bench [--benchmark_...] [page.pbm ...]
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
    std::string name;
    page_flow::Page page;
    PIX *pix = nullptr;
    std::vector<BOX *> lines;  // the lines the flow finds, for Leptonica's profiles
};
std::vector<BenchPage> pages;

bool load(const std::string &path) {
    sample_pages::Page p;
    std::string err;
    if (!sample_pages::load_pbm(path, p, &err)) {
        std::fprintf(stderr, "page_bench: %s\n", err.c_str());
        return false;
    }
    pages.emplace_back();
    BenchPage &the = pages.back();
    std::string name = path.substr(path.find_last_of('/') + 1);
    the.name = name.substr(0, name.rfind('.'));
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

void BM_PageFlow(benchmark::State &state, const BenchPage *the) {
    page_flow::Options opt;
    page_flow::Result r;
    std::string err;
    for (auto _ : state) {
        if (page_flow::run(the->page, opt, r, err) != page_flow::ok) {
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::DoNotOptimize(r.characters);
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LeptonicaPage(benchmark::State &state, const BenchPage *the) {
    long cuts = 0;
    for (auto _ : state) {
        BOXA *boxa = pixConnCompBB(the->pix, 8);
        benchmark::DoNotOptimize(boxaGetCount(boxa));
        boxaDestroy(&boxa);
        cuts = 0;
        for (BOX *line : the->lines) {
            NUMA *cols = pixCountByColumn(the->pix, line);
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

}  // namespace

int main(int argc, char **argv) {
    // non-flag arguments name the pages; the rest goes to the benchmark library
    std::vector<std::string> paths;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && argv[i][0] != '-')
            paths.push_back(argv[i]);
        else
            args.push_back(argv[i]);
    }
    if (paths.empty()) {
        for (const char *name : {"card_tc", "page_en", "page_ja", "page_ko", "page_sc"})
            paths.push_back(sample_pages::samples_dir() + "/" + name + ".pbm");
#ifdef OCRK_BENCH_A4_PAGE
        paths.push_back(OCRK_BENCH_A4_PAGE);
#else
        std::fprintf(stderr, "page_bench: this build did not render the A4 sample\n");
#endif
    }
    setMsgSeverity(L_SEVERITY_NONE);
    pages.reserve(paths.size());
    for (const std::string &path : paths)
        if (!load(path)) return 1;
    std::vector<std::string> names;  // ours, the peer's and the line's label of each page
    for (const BenchPage &p : pages)
        for (const char *what : {"BM_PageFlow/", "BM_LeptonicaPage/", ""})
            names.push_back(what + p.name + (*what ? "" : " page flow"));
    std::vector<ocrk_bench::RatioPair> pairs;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        benchmark::RegisterBenchmark(names[3 * k].c_str(), BM_PageFlow, &pages[k])->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(names[3 * k + 1].c_str(), BM_LeptonicaPage, &pages[k])
            ->Unit(benchmark::kMicrosecond);
        pairs.push_back({names[3 * k + 2].c_str(), names[3 * k].c_str(), names[3 * k + 1].c_str(), "ocrpage",
                         "leptonica", 0, "pages"});
    }
    int n = int(args.size());
    const int rc = ocrk_bench::run_with_ratios(n, args.data(), pairs);
    for (BenchPage &p : pages) {
        for (BOX *b : p.lines) boxDestroy(&b);
        pixDestroy(&p.pix);
    }
    return rc;
}
