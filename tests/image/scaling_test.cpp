// scaling_test.cpp - region extraction, enlargement and edge smoothing:
// golden pictures of SmoothEdge at scales 2 and 3, the cut-out and packing of
// ExtractAndScalingInterestedAreaForBinaryImage against SmoothEdge on the same
// pixels, its argument and allocation failures, drawing that stays inside the
// destination for any sizes, and rendered text that survives enlarging and
// shrinking back.
//
// The golden pictures are plain PBM (P1) files under tests/data/image/. Run with
// OCRK_WRITE_GOLDEN=1 in the environment to write them afresh instead of
// comparing; do so only on purpose, and look at the pictures before committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "corral_testing.h"
#include "golden.h"
#include "ocrkernel/image.h"
#include "pool_fixture.h"
#include "sample_pages.h"
#include "scaling_pages.h"

namespace {

using ocrk_test::Grid;
using ocrk_test::PageBank;

Grid smooth(const Grid &src, int k) {
    Grid dst(src.w * k, src.h * k);
    SmoothEdge(src.px.data(), src.w, src.h, dst.px.data(), dst.w, dst.h);
    return dst;
}

// ---- golden pictures ---------------------------------------------------------

std::string golden_path(const std::string &name) {
    return sample_pages::source_dir() + "/tests/data/image/" + name + ".pbm";
}

// A picture as a plain PBM (P1) file: one comment line, then a row of 0s and 1s a line.
std::string pbm_p1(const Grid &g, const std::string &comment) {
    std::string out = "P1\n# " + comment + "\n" + std::to_string(g.w) + " " + std::to_string(g.h) + "\n";
    for (int y = 0; y < g.h; ++y) {
        for (int x = 0; x < g.w; ++x) out += g.at(x, y) ? '1' : '0';
        out += '\n';
    }
    return out;
}

struct GoldenCase {
    const char *name;
    int scale;
    std::vector<std::string> source;
};

void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.name; }

// Sources are 9 pixels or more each way: the two outermost rows and columns are
// never scaled, and every neighbourhood of the pixels inside must be seen.
const std::vector<std::string> isolated = {
    ".........", ".........", ".........", "...#.....", ".........",
    ".........", ".........", ".........", ".........",
};
const std::vector<std::string> bar = {
    "............", "............", "............", "...######...", "...######...",
    "............", "............", "............", "............",
};
// Ink at (4, 3) with blank right, lower and lower-right neighbours; its
// lower-left neighbour (3, 4) is ink and its upper-right one (5, 2) blank.
const std::vector<std::string> corner_lower_left = {
    ".........", ".........", "....#....", "....#....", "...#.....",
    ".........", ".........", ".........", ".........",
};
// The same pixel with its upper-right neighbour ink and its lower-left blank.
const std::vector<std::string> corner_upper_right = {
    ".........", ".........", ".....#...", "...##....", ".........",
    ".........", ".........", ".........", ".........",
};
// A slanted stroke and a filled wedge: the blank-pixel patterns fill inner corners.
const std::vector<std::string> slant = {
    "..............", "..............", "..........##..", ".........##...", "........##....",
    ".......##.....", "......##......", ".....##.......", "....######....", "...#######....",
    "..............", "..............",
};

const GoldenCase golden_cases[] = {
    {"smooth_isolated_x2", 2, isolated},
    {"smooth_isolated_x3", 3, isolated},
    {"smooth_bar_x2", 2, bar},
    {"smooth_bar_x3", 3, bar},
    {"smooth_corner_lower_left_x3", 3, corner_lower_left},
    {"smooth_corner_upper_right_x3", 3, corner_upper_right},
    {"smooth_slant_x2", 2, slant},
    {"smooth_slant_x3", 3, slant},
    {"smooth_slant_x4", 4, slant},
    {"smooth_slant_x5", 5, slant},
};

class SmoothGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SmoothGolden, MatchesGoldenPicture) {
    const GoldenCase &c = GetParam();
    const Grid got = smooth(Grid(c.source), c.scale);
    const std::string text = pbm_p1(got, "SmoothEdge, scale " + std::to_string(c.scale));
    EXPECT_TRUE(ocrk_golden_check(c.name, text.data(), text.size(), golden_path(c.name).c_str(), 1));
    if (ocrk_golden_writing()) GTEST_SKIP() << "wrote the golden picture";
}

INSTANTIATE_TEST_SUITE_P(Pictures, SmoothGolden, ::testing::ValuesIn(golden_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// What the golden pictures must show, checked on its own.
TEST(SmoothEdge, IsolatedPixelAtScaleTwoVanishes) {
    const Grid got = smooth(Grid(isolated), 2);
    for (uint8_t v : got.px) ASSERT_EQ(v, 0) << got.text();
}

TEST(SmoothEdge, BarKeepsItsLongEdgesStraight) {
    for (int k : {2, 3}) {
        const Grid got = smooth(Grid(bar), k);
        // columns 4 .. 7 of the source lie away from the bar's ends
        for (int x = 4 * k; x < 8 * k; ++x) {
            EXPECT_EQ(got.at(x, 3 * k - 1), 0) << "k " << k << " x " << x;
            for (int y = 3 * k; y < 5 * k; ++y) EXPECT_EQ(got.at(x, y), 1) << "k " << k << " x " << x;
            EXPECT_EQ(got.at(x, 5 * k), 0) << "k " << k << " x " << x;
        }
    }
}

TEST(SmoothEdge, OuterCornerCutFollowsTheInkAcrossThePixel) {
    // the block of source pixel (4, 3) at scale 3 ends at column 14, row 11
    const Grid lower_left = smooth(Grid(corner_lower_left), 3);
    EXPECT_EQ(lower_left.at(14, 11), 0) << lower_left.text();
    EXPECT_EQ(lower_left.at(14, 10), 0) << "a vertical run of two is cut\n" << lower_left.text();
    EXPECT_EQ(lower_left.at(13, 11), 1) << lower_left.text();
    const Grid upper_right = smooth(Grid(corner_upper_right), 3);
    EXPECT_EQ(upper_right.at(14, 11), 0) << upper_right.text();
    EXPECT_EQ(upper_right.at(13, 11), 0) << "a horizontal run of two is cut\n" << upper_right.text();
    EXPECT_EQ(upper_right.at(14, 10), 1) << upper_right.text();
}

TEST(SmoothEdge, OutermostTwoRowsAndColumnsAreNotScaled) {
    Grid src(8, 8);
    for (auto &v : src.px) v = 1;
    const Grid got = smooth(src, 2);
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            if (!inside) {
                ASSERT_EQ(got.at(x, y), 0) << x << "," << y << "\n" << got.text();
            }
        }
    EXPECT_EQ(got.at(7, 7), 1);
}

// Any ink byte counts as ink, and the destination only ever gets 0 and 1.
TEST(SmoothEdge, AnyNonZeroByteIsInk) {
    Grid ones(slant), marks(slant);
    for (auto &v : marks.px) v = v ? 0xFF : 0;
    EXPECT_EQ(smooth(marks, 3), smooth(ones, 3));
}

// Random sources of every small size into destinations of unrelated sizes:
// reads and writes stay inside the buffers (the sanitizer build checks), only
// 0 and 1 are written, and a source below 5 x 5 draws nothing.
TEST(SmoothEdge, StaysInsideTheBuffersForAnySizes) {
    std::mt19937 rng(7);
    const int dst_sizes[] = {0, 1, 2, 3, 5, 7, 13, 40};
    for (int sw = 0; sw <= 9; ++sw)
        for (int sh = 0; sh <= 9; ++sh)
            for (int dw : dst_sizes)
                for (int dh : dst_sizes) {
                    std::vector<uint8_t> src(size_t(sw) * sh);
                    for (auto &v : src) v = uint8_t(rng() & 1);
                    std::vector<uint8_t> dst(size_t(dw) * dh, 0);
                    SmoothEdge(src.empty() ? nullptr : src.data(), sw, sh,
                               dst.empty() ? nullptr : dst.data(), dw, dh);
                    for (uint8_t v : dst) ASSERT_LE(v, 1);
                    if (sw < 5 || sh < 5) {
                        for (uint8_t v : dst) ASSERT_EQ(v, 0) << sw << "x" << sh;
                    }
                }
}

// ---- extraction --------------------------------------------------------------

// The outputs of one extraction; sentinels show what was not written.
struct Extracted {
    uint8_t *image = reinterpret_cast<uint8_t *>(uintptr_t(0x1));
    int width = -7, height = -7, stride = -7, left_x = -7;
    int call(int handle, const ocr_rect *r, float scale) {
        return ExtractAndScalingInterestedAreaForBinaryImage(handle, r, scale, &image, &width,
                                                             &height, &stride, &left_x);
    }
    bool untouched() const {
        return image == reinterpret_cast<uint8_t *>(uintptr_t(0x1)) && width == -7 &&
               height == -7 && stride == -7 && left_x == -7;
    }
    bool ink(int x, int y) const { return image[size_t(y) * stride + x / 8] & (0x80 >> (x % 8)); }
    Grid grid() const {
        Grid g(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) g.at(x, y) = ink(x, y);
        return g;
    }
    void release() {
        FreeExtractedImageBuffer(image);
        image = nullptr;
    }
};

// A small page with ink everywhere but a blank frame, rows of 6 bytes.
struct SmallPage {
    static constexpr int bpr = 6, rows = 20;
    std::vector<uint8_t> bits;
    SmallPage() : bits(bpr * rows) {
        std::mt19937 rng(11);
        for (int y = 2; y < rows - 2; ++y)
            for (int b = 0; b < bpr; ++b) bits[y * bpr + b] = uint8_t(rng());
    }
    // the byte-aligned cut of rows top .. bottom, bytes first .. last, unpacked
    Grid cut(int first, int last, int top, int bottom) const {
        Grid g(8 * (last - first + 1), bottom - top + 1);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const int px = 8 * first + x, py = top + y;
                if (py >= 0 && py < rows && px >= 0 && px < 8 * bpr)
                    g.at(x, y) = (bits[py * bpr + px / 8] >> (7 - px % 8)) & 1;
            }
        return g;
    }
};

class Extraction : public ocrk_test::PoolFixture {};

// The cut is widened to whole bytes, enlarged as SmoothEdge does, and packed into
// rows of 8 * (W / 8) + 1 bytes whose bytes after the pixels stay 0.
TEST_F(Extraction, CutsWholeBytesAndPacksTheEnlargedPixels) {
    SmallPage page;
    PageBank bank(page.bits.data(), page.bpr, page.rows);
    ASSERT_GT(bank.handle, 0);
    struct Case {
        ocr_rect region;
        float scale;
        int first, last;  // bytes the cut covers
        int W, H, stride, left_x;
    } const cases[] = {
        {{13, 3, 20, 15}, 2.0f, 1, 2, 32, 26, 33, 10},    // left 13: the cut starts at column 8
        {{13, 3, 20, 15}, 3.0f, 1, 2, 48, 39, 49, 15},
        {{0, 0, 47, 19}, 1.0f, 0, 5, 48, 20, 49, 0},      // the whole page, unscaled
        {{8, 2, 15, 9}, 2.0f, 1, 1, 16, 16, 17, 0},       // 16 wide: stride 17
        {{9, 2, 15, 9}, 1.625f, 1, 1, 13, 13, 9, 1},      // 13 wide: stride 9
        {{3, 1, 30, 18}, 1.5f, 0, 3, 48, 27, 49, 4},      // int(3 * 1.5) = 4
        {{16, 4, 40, 17}, 0.5f, 2, 5, 16, 7, 17, 0},      // shrinking
        {{5, 5, 5, 5}, 4.0f, 0, 0, 32, 4, 33, 20},        // one pixel: too small to scale
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "region " << c.region.left << "," << c.region.top
                                          << " scale " << c.scale);
        Extracted out;
        ASSERT_EQ(out.call(bank.handle, &c.region, c.scale), 1);
        EXPECT_EQ(out.width, c.W);
        EXPECT_EQ(out.height, c.H);
        EXPECT_EQ(out.stride, c.stride);
        EXPECT_EQ(out.left_x, c.left_x);
        const Grid src = page.cut(c.first, c.last, c.region.top, c.region.bottom);
        Grid want(c.W, c.H);
        SmoothEdge(src.px.data(), src.w, src.h, want.px.data(), want.w, want.h);
        EXPECT_EQ(out.grid(), want);
        for (int y = 0; y < out.height; ++y)
            for (int b = (out.width + 7) / 8; b < out.stride; ++b)
                ASSERT_EQ(out.image[size_t(y) * out.stride + b], 0) << "row " << y << " byte " << b;
        out.release();
    }
}

// Rows outside the bank, bytes left of column 0 or past the end of the bank's
// rows, and a bank that gives no rows read as blank; a negative handle reads
// nothing. Past the end of a row lie the next row's bytes, and past the last row
// the end of the bank.
TEST_F(Extraction, WhatTheBankCannotGiveIsBlank) {
    SmallPage page;
    PageBank bank(page.bits.data(), page.bpr, page.rows);
    ASSERT_GT(bank.handle, 0);
    int special = -1;  // the same rows in the caller's buffer
    ASSERT_EQ(TransferImageBufferToBank(page.bits.data(), 4, page.bpr, page.rows, &special), 1);
    struct Case {
        int handle;
        ocr_rect region;
        int first, last;
        bool blank;
    } const cases[] = {
        {bank.handle, {-20, -6, 20, 30}, -2, 2, false},  // above, below and left of the page
        {bank.handle, {-16, 4, -1, 12}, -2, 0, false},
        {-3, {8, 2, 31, 17}, 1, 3, true},
        {bank.handle, {40, 2, 70, 17}, 5, 8, false},     // right of the page
        {bank.handle, {0, 12, 95, 19}, 0, 11, false},    // right of the last rows
        {bank.handle, {64, 0, 90, 19}, 8, 11, false},    // wholly right of the page
        {special, {40, 2, 70, 19}, 5, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "region " << c.region.left << "," << c.region.top);
        Extracted out;
        ASSERT_EQ(out.call(c.handle, &c.region, 2.0f), 1);
        Grid src = page.cut(c.first, c.last, c.region.top, c.region.bottom);
        if (c.blank)
            for (auto &v : src.px) v = 0;
        Grid want(out.width, out.height);
        SmoothEdge(src.px.data(), src.w, src.h, want.px.data(), want.w, want.h);
        EXPECT_EQ(out.grid(), want);
        out.release();
    }
    EXPECT_EQ(mem_free_bank(special), 1);
    // every fetch failing: a blank result
    corral_fault_arm(CORRAL_FAULT_BANK_GET, 1, 1);
    Extracted out;
    const ocr_rect r{0, 0, 47, 19};
    ASSERT_EQ(out.call(bank.handle, &r, 2.0f), 1);
    corral_fault_disarm_all();
    for (uint8_t v : out.grid().px) ASSERT_EQ(v, 0);
    out.release();
}

TEST_F(Extraction, RefusesBadArgumentsWritingNothing) {
    SmallPage page;
    PageBank bank(page.bits.data(), page.bpr, page.rows);
    const ocr_rect ok{8, 2, 31, 17};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *why;
        int handle;
        ocr_rect region;
        float scale;
    } const cases[] = {
        {"handle 0", 0, ok, 2.0f},
        {"scale 0", bank.handle, ok, 0.0f},
        {"negative scale", bank.handle, ok, -1.0f},
        {"scale not a number", bank.handle, ok, nan},
        {"right left of left", bank.handle, {31, 2, 8, 17}, 2.0f},
        {"bottom above top", bank.handle, {8, 17, 31, 2}, 2.0f},
        {"width past 32 bits", bank.handle, ok, 1e9f},
        {"infinite scale", bank.handle, ok, std::numeric_limits<float>::infinity()},
        {"result past 2^31 - 1 bytes", bank.handle, ok, 3000.0f},
        {"rows past 32 bits", bank.handle, {8, -2147483647 - 1, 15, 2147483647}, 1.0f},
        {"a cut past 2^31 - 1 bytes however small the scale", bank.handle,
         {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, 1e-12f},
    };
    const long heap = corral_live_heap_blocks();
    for (const Case &c : cases) {
        Extracted out;
        EXPECT_EQ(out.call(c.handle, &c.region, c.scale), 0) << c.why;
        EXPECT_TRUE(out.untouched()) << c.why;
        EXPECT_EQ(corral_live_heap_blocks(), heap) << c.why;
    }
    Extracted out;
    EXPECT_EQ(out.call(bank.handle, nullptr, 2.0f), 0);
    EXPECT_TRUE(out.untouched());
    // each out pointer NULL in turn
    uint8_t *img = nullptr;
    int a = -7, b = -7, c = -7, d = -7;
    EXPECT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(bank.handle, &ok, 2, nullptr, &a, &b, &c, &d), 0);
    EXPECT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(bank.handle, &ok, 2, &img, nullptr, &b, &c, &d), 0);
    EXPECT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(bank.handle, &ok, 2, &img, &a, nullptr, &c, &d), 0);
    EXPECT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(bank.handle, &ok, 2, &img, &a, &b, nullptr, &d), 0);
    EXPECT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(bank.handle, &ok, 2, &img, &a, &b, &c, nullptr), 0);
    EXPECT_EQ(img, nullptr);
    EXPECT_TRUE(a == -7 && b == -7 && c == -7 && d == -7);
    EXPECT_EQ(FreeExtractedImageBuffer(nullptr), 1);
}

// Each of the four allocations failing in turn: 0, nothing written, nothing kept.
TEST_F(Extraction, FailedAllocationReleasesEverything) {
    SmallPage page;
    PageBank bank(page.bits.data(), page.bpr, page.rows);
    const ocr_rect r{8, 2, 31, 17};
    int failures = 0;
    for (long nth = 1;; ++nth) {
        const long heap = corral_live_heap_blocks();
        corral_fault_arm(CORRAL_FAULT_HEAP, nth, 0);
        Extracted out;
        const int rc = out.call(bank.handle, &r, 2.0f);
        const long calls = corral_fault_calls(CORRAL_FAULT_HEAP);
        corral_fault_disarm_all();
        if (calls < nth) {  // the run no longer reaches the fault
            ASSERT_EQ(rc, 1);
            out.release();
            break;
        }
        ++failures;
        EXPECT_EQ(rc, 0) << "allocation " << nth;
        EXPECT_TRUE(out.untouched()) << "allocation " << nth;
        EXPECT_EQ(corral_live_heap_blocks(), heap) << "allocation " << nth;
    }
    EXPECT_EQ(failures, 4);
}

// ---- rendered text -----------------------------------------------------------

// Enlarging a line of text by k and shrinking it back by k (a pixel is ink when
// at least half of its k x k block is) keeps at least 95 % of the ink and adds
// no more than 5 %.
TEST_F(Extraction, RenderedTextSurvivesEnlargingAndShrinkingBack) {
    for (const std::string &name : sample_pages::committed_names()) {
        sample_pages::Page page;
        std::string err;
        ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, page, &err)) << err;
        PageBank bank(page);
        ASSERT_GT(bank.handle, 0);
        const size_t lines = std::min<size_t>(page.lines.size(), 4);
        for (size_t i = 0; i < lines; ++i) {
            const sample_pages::Box &ink = page.lines[i].ink;
            const ocr_rect r{std::max(ink.left - 3, 0), std::max(ink.top - 3, 0),
                             std::min(ink.right + 3, page.width - 1),
                             std::min(ink.bottom + 3, page.height - 1)};
            const int x_origin = 8 * (r.left / 8);
            for (int k : {2, 3, 4}) {
                SCOPED_TRACE(::testing::Message() << name << " line " << i << " scale " << k);
                Extracted out;
                ASSERT_EQ(out.call(bank.handle, &r, float(k)), 1);
                long source_ink = 0, kept = 0, added = 0;
                for (int y = r.top; y <= r.bottom; ++y)
                    for (int x = x_origin; x < x_origin + out.width / k; ++x) {
                        int block = 0;
                        const int bx = (x - x_origin) * k, by = (y - r.top) * k;
                        for (int v = 0; v < k; ++v)
                            for (int u = 0; u < k; ++u) block += out.ink(bx + u, by + v);
                        const bool back = 2 * block >= k * k;
                        const bool was = x < page.width && page.ink(x, y);
                        source_ink += was;
                        kept += was && back;
                        added += !was && back;
                    }
                ASSERT_GT(source_ink, 0);
                EXPECT_GE(double(kept), 0.95 * double(source_ink)) << kept << " of " << source_ink;
                EXPECT_LE(double(added), 0.05 * double(source_ink)) << added << " added to " << source_ink;
                out.release();
            }
        }
    }
}

}  // namespace
