// scaling_bench: ExtractAndScalingInterestedAreaForBinaryImage enlarging 200 x 80
// regions of rendered text by 2 and by 3 (cut out of the page bank, smoothed,
// packed), against Leptonica's pixExpandBinaryReplicate by the same factor on the
// same pixels, in one run. The regions lie at the first lines of every sample
// page, their left moved to a byte boundary so that each cut is exactly 200
// pixels wide; one iteration handles all of them. Plain replication draws no
// corners at all: it is the floor for any scaler that smooths. The first-call
// rows enlarge one region once in fresh processes.
#include <benchmark/benchmark.h>

#include <allheaders.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sample_pages.h"
#include "corral/corral.h"
#include "ocrkernel/image.h"
#include "ratio_reporter.h"

namespace {

constexpr int region_w = 200, region_h = 80;
constexpr size_t lines_per_page = 4;

// A page in a bank of its own, and its regions.
struct PageRegions {
    sample_pages::Page page;
    int handle = -1;
    std::vector<ocr_rect> rects;
};

struct Regions {
    std::vector<std::unique_ptr<PageRegions>> pages;
    std::vector<PIX *> pix;  // the same regions for the peer
    Regions() {
        for (const std::string &name : sample_pages::committed_names()) {
            auto p = std::make_unique<PageRegions>();
            std::string err;
            if (!sample_pages::load(sample_pages::samples_dir(), name, p->page, &err)) {
                std::fprintf(stderr, "scaling_bench: %s\n", err.c_str());
                std::exit(1);
            }
            const sample_pages::Page &page = p->page;
            p->handle = mem_create_bank("PAGE", page.bytes_per_row, page.height);
            for (int y = 0; y < page.height; ++y)
                std::memcpy(mem_get_bank(p->handle, y, nullptr, 1), page.row(y), size_t(page.bytes_per_row));
            for (size_t i = 0; i < std::min(lines_per_page, page.lines.size()); ++i) {
                const sample_pages::Box &ink = page.lines[i].ink;
                ocr_rect r;
                r.left = std::min(ink.left, page.width - region_w) / 8 * 8;
                r.top = std::min(ink.top, page.height - region_h);
                r.right = r.left + region_w - 1;
                r.bottom = r.top + region_h - 1;
                p->rects.push_back(r);
                PIX *px = pixCreate(region_w, region_h, 1);
                for (int y = 0; y < region_h; ++y)
                    for (int x = 0; x < region_w; ++x)
                        if (page.ink(r.left + x, r.top + y)) pixSetPixel(px, x, y, 1);
                pix.push_back(px);
            }
            pages.push_back(std::move(p));
        }
    }
    size_t count() const { return pix.size(); }
};

const Regions &regions() {
    static const Regions r;
    return r;
}

void extract_smooth(benchmark::State &state, float scale) {
    const Regions &all = regions();
    for (auto _ : state) {
        for (const auto &p : all.pages)
            for (const ocr_rect &r : p->rects) {
                uint8_t *image = nullptr;
                int w, h, stride, left_x;
                if (!ExtractAndScalingInterestedAreaForBinaryImage(p->handle, &r, scale, &image, &w, &h,
                                                                   &stride, &left_x)) {
                    state.SkipWithError("extraction failed");
                    return;
                }
                benchmark::DoNotOptimize(image);
                FreeExtractedImageBuffer(image);
            }
    }
    state.counters["regions"] = double(all.count());
}

void leptonica_replicate(benchmark::State &state, int factor) {
    const Regions &all = regions();
    for (auto _ : state)
        for (PIX *px : all.pix) {
            PIX *big = pixExpandBinaryReplicate(px, factor, factor);
            benchmark::DoNotOptimize(big);
            pixDestroy(&big);
        }
    state.counters["regions"] = double(all.count());
}

void BM_ExtractSmooth2(benchmark::State &state) { extract_smooth(state, 2.0f); }
void BM_ExtractSmooth3(benchmark::State &state) { extract_smooth(state, 3.0f); }
void BM_LeptonicaReplicate2(benchmark::State &state) { leptonica_replicate(state, 2); }
void BM_LeptonicaReplicate3(benchmark::State &state) { leptonica_replicate(state, 3); }

BENCHMARK(BM_ExtractSmooth2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaReplicate2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractSmooth3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeptonicaReplicate3)->Unit(benchmark::kMicrosecond);

// First calls in a fresh process: the pages and regions are made untimed, then
// the first region is enlarged once.
template <int factor> double first_extraction() {
    const Regions &all = regions();
    const PageRegions &p = *all.pages.front();
    uint8_t *image = nullptr;
    int w, h, stride, left_x, rc = 0;
    const double us = ocrk_bench::time_call([&] {
        rc = ExtractAndScalingInterestedAreaForBinaryImage(p.handle, &p.rects.front(), float(factor), &image, &w,
                                                           &h, &stride, &left_x);
    });
    if (rc != 1) return -1;
    FreeExtractedImageBuffer(image);
    return us;
}

template <int factor> double first_replication() {
    const Regions &all = regions();
    PIX *big = nullptr;
    const double us = ocrk_bench::time_call([&] { big = pixExpandBinaryReplicate(all.pix.front(), factor, factor); });
    if (!big) return -1;
    pixDestroy(&big);
    return us;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<ocrk_bench::FirstCall> first_calls = {
        {"200x80 x2 first call", "smooth", "replicate", first_extraction<2>, first_replication<2>},
        {"200x80 x3 first call", "smooth", "replicate", first_extraction<3>, first_replication<3>},
    };
    return ocrk_bench::run_with_ratios(
        argc, argv,
        {{"200x80 regions x2", "BM_ExtractSmooth2", "BM_LeptonicaReplicate2", "smooth", "replicate"},
         {"200x80 regions x3", "BM_ExtractSmooth3", "BM_LeptonicaReplicate3", "smooth", "replicate"}},
        first_calls);
}
