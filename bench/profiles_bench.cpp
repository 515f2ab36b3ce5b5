// profiles_bench: binimg_profile, method 1 across the columns of a 2000 x 80
// region around a rendered text line of the English sample page, against two
// Leptonica peers over a 1 bpp image of the same region, in one run:
// pixCountPixelsByColumn and its faster pixCountByColumn (whole image, no box).
// Ours copies the region out of the page bank and goes on from the counts to the
// cuts; the peers only count, on a region cut out beforehand. Each side's first
// call in a fresh process is timed too (the page loaded beforehand).
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corral/corral.h"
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

void BM_LeptonicaCountByColumnFast(benchmark::State &state) {
    Setup &s = setup();
    for (auto _ : state) {
        NUMA *na = pixCountByColumn(s.pix, nullptr);
        benchmark::DoNotOptimize(na);
        numaDestroy(&na);
    }
}

BENCHMARK(BM_BinimgProfileColumns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaCountByColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaCountByColumnFast)->Unit(benchmark::kMicrosecond);

double first_profile() {
    Setup &s = setup();
    profile_cuts cuts{};
    int32_t r = 0;
    const double us = ocrk_bench::time_call(
        [&] { r = binimg_profile(&s.img, &s.region, OCRK_DIR_VERTICAL, 1, &cuts, 40); });
    OCR_free(cuts.pos);
    OCR_free(cuts.kind);
    return r == 1 ? us : -1;
}

template <NUMA *(*Count)(PIX *)> double first_count() {
    Setup &s = setup();
    NUMA *na = nullptr;
    const double us = ocrk_bench::time_call([&] { na = Count(s.pix); });
    const bool ok = na != nullptr;
    numaDestroy(&na);
    return ok ? us : -1;
}

NUMA *count_by_column(PIX *pix) { return pixCountByColumn(pix, nullptr); }

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(
        argc, argv,
        {{"2000x80 columns", "BM_BinimgProfileColumns", "BM_LeptonicaCountByColumn", "binimg_profile",
          "pixCountPixelsByColumn"},
         {"2000x80 columns", "BM_BinimgProfileColumns", "BM_LeptonicaCountByColumnFast", "binimg_profile",
          "pixCountByColumn"}},
        {{"columns first call", "binimg_profile", "pixCountPixelsByColumn", first_profile,
          first_count<pixCountPixelsByColumn>},
         {"columns first call", "binimg_profile", "pixCountByColumn", first_profile,
          first_count<count_by_column>}});
}
