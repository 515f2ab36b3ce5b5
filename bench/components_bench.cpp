// components_bench: the connected components of a 300 dpi A4 text page
// (2480 x 3508) with GetComponentsByConnectedNeighborExt, against Leptonica's
// pixConnCompBB and OpenCV's connectedComponentsWithStats, all eight-connected,
// in one run. OpenCV is given the page unpacked from one bit per pixel to one
// byte inside the timed loop (the kernel reads the packed rows as they are); it
// runs on one thread like the kernel (and, for information, on its default
// threads too). Each side releases what it made within the loop.
//
// Beside the warm rows: the first call in a fresh process (this program run
// again with --first-call=ours or --first-call=leptonica, one process an
// iteration, median and range as counters, with the median peak resident
// memory that call adds, in MiB and against the unpacked page), and growth: the
// page tiled 2 x 1 and 2 x 2 against two and four single pages, for both sides.
//
// The page: a raw PBM named on the command line (for example the a4_mixed page
// the test build renders into tests/samples/generated/), else an A4 page tiled
// from the committed sample strips. Before the benchmarks, the peak resident
// memory of one extraction by each side is printed against the unpacked page.
//
//     components_bench [--benchmark_...] [page.pbm]
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "corral/corral.h"
#include "ocrkernel/image.h"
#include "ocrkernel/records.h"
#include "ratio_reporter.h"
#include "sample_pages.h"

namespace {

constexpr int a4_width = 2480, a4_height = 3508;

struct bench_page {
    sample_pages::Page page;
    std::string origin;
    bank_image image{};
    PIX *pix = nullptr;
};
bench_page the;
bench_page tiled_2x1, tiled_2x2;  // the page repeated side by side, and also top to bottom
const char *page_path = nullptr;  // the page named on the command line, if any

// An A4 page from the committed strips, stacked top to bottom and cut at the
// page's height.
bool tile_a4(sample_pages::Page &out) {
    out = sample_pages::Page{};
    out.width = a4_width;
    out.height = a4_height;
    out.bytes_per_row = (a4_width + 7) / 8;
    out.bits.assign(size_t(out.bytes_per_row) * a4_height, 0);
    int y = 0;
    for (const char *name : {"page_sc", "page_en", "page_ja", "page_ko"}) {
        sample_pages::Page strip;
        if (!sample_pages::load_pbm(sample_pages::samples_dir() + "/" + name + ".pbm", strip) ||
            strip.bytes_per_row != out.bytes_per_row)
            return false;
        for (int sy = 0; sy < strip.height && y < a4_height; ++sy, ++y)
            std::memcpy(out.bits.data() + size_t(y) * out.bytes_per_row, strip.row(sy), out.bytes_per_row);
    }
    return true;
}

// The bank and the Leptonica image of p.page, as asked.
void make_sides(bench_page &p, bool bank, bool pix) {
    const sample_pages::Page &pg = p.page;
    if (bank) {
        p.image.handle = mem_create_bank("BENCH_PAGE", pg.bytes_per_row, pg.height);
        p.image.bytes_per_row = pg.bytes_per_row;
        p.image.rows = pg.height;
        for (int y = 0; y < pg.height; ++y)
            std::memcpy(mem_get_bank(p.image.handle, y, nullptr, 1), pg.row(y), pg.bytes_per_row);
    }
    if (pix) {
        p.pix = pixCreate(pg.width, pg.height, 1);
        l_uint32 *data = pixGetData(p.pix);
        const int wpl = pixGetWpl(p.pix);
        for (int y = 0; y < pg.height; ++y)
            for (int i = 0; i < pg.bytes_per_row; ++i)
                data[y * wpl + i / 4] |= l_uint32(pg.row(y)[i]) << (24 - 8 * (i % 4));
    }
}

void release_sides(bench_page &p) {
    if (p.pix) pixDestroy(&p.pix);
    if (p.image.handle > 0) mem_free_bank(p.image.handle);
    p.image = bank_image{};
}

// The page repeated across columns x rows times; its rows are whole bytes, so
// the copies sit side by side exactly.
void tile_page(const sample_pages::Page &one, int across, int down, bench_page &out) {
    sample_pages::Page &p = out.page;
    p = sample_pages::Page{};
    p.bytes_per_row = one.bytes_per_row * across;
    p.width = 8 * p.bytes_per_row;
    p.height = one.height * down;
    p.bits.assign(size_t(p.bytes_per_row) * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int k = 0; k < across; ++k)
            std::memcpy(p.bits.data() + size_t(y) * p.bytes_per_row + size_t(k) * one.bytes_per_row,
                        one.row(y % one.height), one.bytes_per_row);
    make_sides(out, true, true);
}

bool read_page(const char *path) {
    std::string err;
    if (path) {
        the.origin = path;
        if (!sample_pages::load_pbm(path, the.page, &err)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            return false;
        }
    } else {
        the.origin = "A4 tiled from the sample strips";
        if (!tile_a4(the.page)) {
            std::fprintf(stderr, "cannot read the sample strips under %s\n", sample_pages::samples_dir().c_str());
            return false;
        }
    }
    return true;
}

// ---- the three sides, one page extraction each -----------------------------------

int ours_once(const bench_page &p = the) {
    cpnt_node *head = nullptr;
    GetComponentsByConnectedNeighborExt(&p.image, nullptr, 0, &head);
    int n = 0;
    while (head) {
        cpnt_node *next = head->next;
        cpnt_free(head);
        head = next;
        ++n;
    }
    return n;
}

int leptonica_once(const bench_page &p = the) {
    BOXA *boxa = pixConnCompBB(p.pix, 8);
    const int n = boxaGetCount(boxa);
    boxaDestroy(&boxa);
    return n;
}

// The unpacking a caller of OpenCV writes: one byte per pixel, 0 or 1, through
// a 256-entry table.
void unpack_for_opencv(cv::Mat &img) {
    static const auto table = [] {
        std::vector<uint64_t> t(256);
        for (int v = 0; v < 256; ++v) {
            uint8_t b[8];
            for (int bit = 0; bit < 8; ++bit) b[bit] = uint8_t((v >> (7 - bit)) & 1);
            std::memcpy(&t[v], b, 8);
        }
        return t;
    }();
    const sample_pages::Page &p = the.page;
    const int whole = p.width / 8;
    for (int y = 0; y < p.height; ++y) {
        const uint8_t *src = p.row(y);
        uint8_t *dst = img.ptr<uint8_t>(y);
        for (int i = 0; i < whole; ++i) std::memcpy(dst + 8 * i, &table[src[i]], 8);
        for (int x = 8 * whole; x < p.width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

struct opencv_side {
    cv::Mat img, labels, stats, centroids;
    int once() {
        if (img.empty()) img.create(the.page.height, the.page.width, CV_8U);
        unpack_for_opencv(img);
        return cv::connectedComponentsWithStats(img, labels, stats, centroids, 8, CV_32S) - 1;
    }
};

// ---- benchmarks --------------------------------------------------------------

void BM_Ours(benchmark::State &state) {
    close_cpnt();
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = ours_once());
    state.counters["components"] = n;
    close_cpnt();
}

void BM_Leptonica(benchmark::State &state) {
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = leptonica_once());
    state.counters["components"] = n;
}

void opencv_bench(benchmark::State &state, int threads) {
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    opencv_side side;
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = side.once());
    state.counters["components"] = n;
    cv::setNumThreads(before);
}
void BM_OpenCV(benchmark::State &state) { opencv_bench(state, 1); }
void BM_OpenCVThreads(benchmark::State &state) { opencv_bench(state, -1); }

// ---- peak resident memory ----------------------------------------------------------

long status_kib(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line[n] == ':') return std::stol(line.substr(n + 1));
    return -1;
}

// Peak resident memory of one call above what was resident before it, in KiB;
// -1 when the peak cannot be reset.
long peak_of(const std::function<void()> &call) {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return -1;
    const long base = status_kib("VmRSS");
    call();
    return status_kib("VmHWM") - base;
}

// ---- growth and the first call ---------------------------------------------------

// Growth: one page n times as large against n single pages.
void BM_OursPages(benchmark::State &state) {
    close_cpnt();
    const int n = int(state.range(0));
    for (auto _ : state)
        for (int k = 0; k < n; ++k) benchmark::DoNotOptimize(ours_once());
    close_cpnt();
}
void BM_LeptonicaPages(benchmark::State &state) {
    const int n = int(state.range(0));
    for (auto _ : state)
        for (int k = 0; k < n; ++k) benchmark::DoNotOptimize(leptonica_once());
}
const bench_page &tiled(int n) { return n == 4 ? tiled_2x2 : n == 2 ? tiled_2x1 : the; }
void BM_OursTiled(benchmark::State &state) {
    close_cpnt();
    const bench_page &p = tiled(int(state.range(0)));
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = ours_once(p));
    state.counters["components"] = n;
    close_cpnt();
}
void BM_LeptonicaTiled(benchmark::State &state) {
    const bench_page &p = tiled(int(state.range(0)));
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = leptonica_once(p));
    state.counters["components"] = n;
}

// The first call in a fresh process: this program run again with --first-call,
// which reads the page, makes only the side's own input and times its first
// extraction, and measures the peak resident memory it adds (KiB, -1 when it
// cannot). Each iteration is one such process; its time is the child's.
double first_call_in_child(const char *side, double &peak_kib) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return -1;
    self[len] = 0;
    std::string cmd = std::string("'") + self + "' --first-call=" + side;
    if (page_path) cmd += std::string(" '") + page_path + "'";
    std::FILE *child = popen(cmd.c_str(), "r");
    if (!child) return -1;
    double us = -1;
    int n = 0;
    if (std::fscanf(child, "%lf %d %lf", &us, &n, &peak_kib) != 3) us = -1;
    return pclose(child) == 0 ? us : -1;
}

void first_call_bench(benchmark::State &state, const char *side) {
    std::vector<double> times, peaks;
    for (auto _ : state) {
        double peak = -1;
        const double us = first_call_in_child(side, peak);
        if (us < 0) {
            state.SkipWithError("the fresh process failed");
            return;
        }
        times.push_back(us);
        peaks.push_back(peak);
        state.SetIterationTime(us * 1e-6);
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    const double unpacked_kib = double(the.page.height) * 8 * the.page.bytes_per_row / 1024.0;
    if (peaks.front() >= 0) {
        state.counters["peak_MiB"] = peaks[peaks.size() / 2] / 1024;
        state.counters["peak_x_unpacked"] = peaks[peaks.size() / 2] / unpacked_kib;
    }
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["min_us"] = times.front();
    state.counters["max_us"] = times.back();
}
void BM_OursFirstCall(benchmark::State &state) { first_call_bench(state, "ours"); }
void BM_LeptonicaFirstCall(benchmark::State &state) { first_call_bench(state, "leptonica"); }

int first_call_child(const char *side) {
    if (!read_page(page_path)) return 1;
    const bool ours = std::strcmp(side, "ours") == 0;
    make_sides(the, ours, !ours);
    int n = 0;
    double us = 0;
    const long peak = peak_of([&] {
        const auto start = std::chrono::steady_clock::now();
        n = ours ? ours_once() : leptonica_once();
        const auto stop = std::chrono::steady_clock::now();
        us = std::chrono::duration<double, std::micro>(stop - start).count();
    });
    std::printf("%.1f %d %ld\n", us, n, peak);
    return 0;
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Leptonica)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursFirstCall)->UseManualTime()->Iterations(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaFirstCall)->UseManualTime()->Iterations(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursPages)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursTiled)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaPages)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaTiled)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCVThreads)->Unit(benchmark::kMicrosecond);

void print_memory() {
    const double unpacked = double(the.page.height) * 8 * the.page.bytes_per_row / 1024.0;
    const long ours = peak_of([] { close_cpnt(); ours_once(); });
    const long lept = peak_of([] { leptonica_once(); });
    const long ocv = peak_of([] { opencv_side side; side.once(); });
    if (ours < 0) {
        std::printf("peak resident memory: not measurable here (no /proc/self/clear_refs)\n");
        return;
    }
    std::printf("peak resident memory of one extraction (unpacked page %.1f MiB):\n", unpacked / 1024);
    std::printf("  ours      %7.1f MiB  %.2f x the unpacked page (component pool banks included)\n",
                ours / 1024.0, ours / unpacked);
    std::printf("  leptonica %7.1f MiB  %.2f x\n", lept / 1024.0, lept / unpacked);
    std::printf("  opencv    %7.1f MiB  %.2f x (unpacked image and labels)\n", ocv / 1024.0, ocv / unpacked);
    close_cpnt();
}

}  // namespace

int main(int argc, char **argv) {
    // a non-flag argument names the page; the rest goes to the benchmark library
    std::vector<char *> args;
    const char *first_call = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && argv[i][0] != '-' && !page_path)
            page_path = argv[i];
        else if (std::strncmp(argv[i], "--first-call=", 13) == 0)
            first_call = argv[i] + 13;
        else
            args.push_back(argv[i]);
    }
    if (first_call) return first_call_child(first_call);
    if (!read_page(page_path)) return 1;
    make_sides(the, true, true);
    tile_page(the.page, 2, 1, tiled_2x1);
    tile_page(the.page, 2, 2, tiled_2x2);
    print_memory();  // first, while every side starts cold
    std::printf("page: %s, %d x %d; components: ours %d, leptonica %d, opencv %d\n", the.origin.c_str(),
                the.page.width, the.page.height, ours_once(), leptonica_once(), opencv_side().once());
    close_cpnt();
    int n = int(args.size());
    const int rc = ocrk_bench::run_with_ratios(
        n, args.data(),
        {{"components", "BM_Ours", "BM_Leptonica", "ours", "leptonica"},
         {"components", "BM_Ours", "BM_OpenCV", "ours", "opencv(1 thread)"},
         {"components", "BM_Ours", "BM_OpenCVThreads", "ours", "opencv(threads)"},
         {"components first call", "BM_OursFirstCall/iterations:15/manual_time",
          "BM_LeptonicaFirstCall/iterations:15/manual_time", "ours", "leptonica"},
         {"components 2x2 tiled A4", "BM_OursTiled/4", "BM_LeptonicaTiled/4", "ours", "leptonica"},
         {"components 2x1 tiled vs 2 pages", "BM_OursTiled/2", "BM_OursPages/2", "tiled", "pages"},
         {"components 2x2 tiled vs 4 pages", "BM_OursTiled/4", "BM_OursPages/4", "tiled", "pages"},
         {"leptonica 2x2 tiled vs 4 pages", "BM_LeptonicaTiled/4", "BM_LeptonicaPages/4", "tiled", "pages"}});
    release_sides(tiled_2x2);
    release_sides(tiled_2x1);
    release_sides(the);
    return rc;
}
