// profiles_bench: binimg_profile, method 1 across the columns of a 2000 x 80
// region around a rendered text line of the English sample page, against
// Leptonica's pixCountPixelsByColumn over a 1 bpp image of the same region, in
// one run. Ours copies the region out of the page bank and goes on from the
// counts to the cuts; the peer only counts, on a region cut out beforehand.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corral.h"
#include "ocrkernel/image.h"
#include "ratio_reporter.h"
#include "sample_pages.h"

namespace {

constexpr int region_width = 2000, region_height = 80;

struct Setup {
    sample_pages::Page page;
    bank_image img{-1, 0, 0};
    ocr_rect region{};
    PIX *pix = nullptr;  // the region alone, for the peer
};

Setup &setup() {
    static Setup s = [] {
        Setup t;
        std::string err;
        if (!sample_pages::load(sample_pages::samples_dir(), "page_en", t.page, &err)) {
            std::fprintf(stderr, "profiles_bench: %s\n", err.c_str());
            std::exit(1);
        }
        const sample_pages::Line &l = t.page.lines[1];
        const int top = (l.cell.top + l.cell.bottom) / 2 - region_height / 2;
        t.region = {l.cell.left, top, l.cell.left + region_width - 1, top + region_height - 1};
        t.img.handle = mem_create_bank("PROFILE_BENCH_PAGE", t.page.bytes_per_row, t.page.height);
        t.img.bytes_per_row = t.page.bytes_per_row;
        t.img.rows = t.page.height;
        for (int y = 0; y < t.page.height; ++y)
            std::memcpy(mem_get_bank(t.img.handle, y, nullptr, 1), t.page.row(y),
                        size_t(t.page.bytes_per_row));
        t.pix = pixCreate(region_width, region_height, 1);
        for (int y = 0; y < region_height; ++y)
            for (int x = 0; x < region_width; ++x)
                if (t.page.ink(t.region.left + x, t.region.top + y)) pixSetPixel(t.pix, x, y, 1);
        return t;
    }();
    return s;
}

void BM_BinimgProfileColumns(benchmark::State &state) {
    Setup &s = setup();
    profile_cuts cuts{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(binimg_profile(&s.img, &s.region, OCRK_DIR_VERTICAL, 1, &cuts, 40));
        benchmark::DoNotOptimize(cuts.count);
    }
    state.counters["cuts"] = cuts.count;
    OCR_free(cuts.pos);
    OCR_free(cuts.kind);
}

void BM_LeptonicaCountByColumn(benchmark::State &state) {
    Setup &s = setup();
    for (auto _ : state) {
        NUMA *na = pixCountPixelsByColumn(s.pix);
        benchmark::DoNotOptimize(na);
        numaDestroy(&na);
    }
}

BENCHMARK(BM_BinimgProfileColumns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaCountByColumn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(argc, argv,
                                       {{"2000x80 columns", "BM_BinimgProfileColumns",
                                         "BM_LeptonicaCountByColumn", "binimg_profile",
                                         "pixCountPixelsByColumn"}});
}
