// scaling_bench: ExtractAndScalingInterestedAreaForBinaryImage enlarging a
// 200 x 80 region of rendered text by 3 (cut out of the page bank, unpacked,
// smoothed, packed), against Leptonica's pixExpandBinaryReplicate by 3 on the
// same pixels, in one run. Plain replication draws no corners at all: it is the
// floor for any scaler that smooths.
#include <benchmark/benchmark.h>

#include <allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/sample_pages.h"
#include "corral.h"
#include "ocrkernel/image.h"
#include "ratio_reporter.h"

namespace {

constexpr int region_w = 200, region_h = 80;

// The page, its bank, and the region: the top left of the first line's ink,
// moved to a byte boundary so that the cut is exactly 200 pixels wide.
struct Region {
    sample_pages::Page page;
    int handle = -1;
    ocr_rect rect{};
    Region() {
        std::string err;
        if (!sample_pages::load(sample_pages::samples_dir(), "page_en", page, &err)) {
            std::fprintf(stderr, "scaling_bench: %s\n", err.c_str());
            std::exit(1);
        }
        handle = mem_create_bank("PAGE", page.bytes_per_row, page.height);
        for (int y = 0; y < page.height; ++y)
            std::memcpy(mem_get_bank(handle, y, nullptr, 1), page.row(y), size_t(page.bytes_per_row));
        const sample_pages::Box &ink = page.lines[0].ink;
        rect.left = ink.left / 8 * 8;
        rect.top = ink.top;
        rect.right = rect.left + region_w - 1;
        rect.bottom = rect.top + region_h - 1;
    }
};

const Region &region() {
    static const Region r;
    return r;
}

void BM_ExtractSmooth3(benchmark::State &state) {
    const Region &r = region();
    for (auto _ : state) {
        uint8_t *image = nullptr;
        int w, h, stride, left_x;
        if (!ExtractAndScalingInterestedAreaForBinaryImage(r.handle, &r.rect, 3.0f, &image, &w, &h,
                                                           &stride, &left_x)) {
            state.SkipWithError("extraction failed");
            break;
        }
        benchmark::DoNotOptimize(image);
        FreeExtractedImageBuffer(image);
    }
}

void BM_LeptonicaReplicate3(benchmark::State &state) {
    const Region &r = region();
    PIX *pix = pixCreate(region_w, region_h, 1);
    for (int y = 0; y < region_h; ++y)
        for (int x = 0; x < region_w; ++x)
            if (r.page.ink(r.rect.left + x, r.rect.top + y)) pixSetPixel(pix, x, y, 1);
    for (auto _ : state) {
        PIX *big = pixExpandBinaryReplicate(pix, 3, 3);
        benchmark::DoNotOptimize(big);
        pixDestroy(&big);
    }
    pixDestroy(&pix);
}

BENCHMARK(BM_ExtractSmooth3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaReplicate3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(
        argc, argv,
        {{"200x80 region x3", "BM_ExtractSmooth3", "BM_LeptonicaReplicate3", "smooth", "replicate"}});
}
