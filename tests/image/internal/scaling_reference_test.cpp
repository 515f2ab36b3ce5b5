// scaling_reference_test.cpp - the extraction's packed way at the scales 2 and 3
// against the plain way (unpack, SmoothEdge, pack) it replaces: the same sizes,
// stride, left edge and bytes, stride padding included, on regions of the
// rendered sample pages (text lines, page corners, past the last row and past
// the end of the rows) and on random pages and regions of every shape the
// extraction takes: widths not a multiple of 8 or of 64, tiny regions, regions
// left of and above the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/scaling.h"
#include "scaling_pages.h"
#include "sample_pages.h"

namespace {

using ocrk::detail::extract_region;
using ocrk_test::PageBank;

struct Result {
    int rc = -1, width = -1, height = -1, stride = -1, left_x = -1;
    std::vector<uint8_t> bytes;
};

Result extract(int handle, const ocr_rect &r, float scale, bool plain) {
    Result out;
    uint8_t *image = nullptr;
    out.rc = extract_region(handle, &r, scale, &image, &out.width, &out.height, &out.stride, &out.left_x, plain);
    if (out.rc == 1) {
        out.bytes.assign(image, image + size_t(out.stride) * size_t(out.height));
        FreeExtractedImageBuffer(image);
    }
    return out;
}

// The first row and byte where the two differ, for the failure message.
std::string first_difference(const Result &a, const Result &b) {
    if (a.bytes.size() != b.bytes.size() || a.stride <= 0) return "sizes differ";
    for (size_t i = 0; i < a.bytes.size(); ++i)
        if (a.bytes[i] != b.bytes[i])
            return "row " + std::to_string(i / size_t(a.stride)) + " byte " + std::to_string(i % size_t(a.stride));
    return "none";
}

void expect_same_as_plain(int handle, const ocr_rect &r, float scale) {
    SCOPED_TRACE(::testing::Message() << "region " << r.left << "," << r.top << " - " << r.right << ","
                                      << r.bottom << " scale " << scale);
    const Result fast = extract(handle, r, scale, false);
    const Result plain = extract(handle, r, scale, true);
    ASSERT_EQ(fast.rc, plain.rc);
    EXPECT_EQ(fast.width, plain.width);
    EXPECT_EQ(fast.height, plain.height);
    EXPECT_EQ(fast.stride, plain.stride);
    EXPECT_EQ(fast.left_x, plain.left_x);
    EXPECT_TRUE(fast.bytes == plain.bytes) << "first difference: " << first_difference(fast, plain);
}

// Every sample page: 200 x 80 regions at the first lines' ink, each line's whole
// box, and the page's corners, reaching past the last row and past the end of
// the rows.
TEST(PackedExtraction, MatchesThePlainWayOnTheSamplePages) {
    for (const std::string &name : sample_pages::committed_names()) {
        sample_pages::Page page;
        std::string err;
        ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, page, &err)) << err;
        PageBank bank(page);
        ASSERT_GT(bank.handle, 0);
        std::vector<ocr_rect> regions;
        const size_t lines = std::min<size_t>(page.lines.size(), 6);
        for (size_t i = 0; i < lines; ++i) {
            const sample_pages::Box &ink = page.lines[i].ink;
            regions.push_back({ink.left, ink.top, ink.left + 199, ink.top + 79});
            regions.push_back({ink.left / 8 * 8, ink.top - 2, ink.left / 8 * 8 + 199, ink.top + 77});
            regions.push_back({ink.left - 3, ink.top - 3, ink.right + 3, ink.bottom + 3});
        }
        const int W = page.width, H = page.height;
        regions.push_back({0, 0, 199, 79});
        regions.push_back({W - 200, H - 80, W - 1, H - 1});
        regions.push_back({W - 100, H - 40, W + 99, H + 39});  // past the rows and the last row
        regions.push_back({-13, -9, 186, 70});
        for (const ocr_rect &r : regions)
            for (float scale : {2.0f, 3.0f}) expect_same_as_plain(bank.handle, r, scale);
    }
}

// Random pages of 1 to 20 bytes a row, dense and sparse ink, and random regions
// inside, across and outside them, at the scales 2 and 3 and at scales that keep
// the plain way (which must then give its own answer back).
TEST(PackedExtraction, MatchesThePlainWayOnRandomRegions) {
    std::mt19937 rng(20261225);
    for (int trial = 0; trial < 300; ++trial) {
        const int bpr = 1 + int(rng() % 20), rows = 1 + int(rng() % 40);
        const unsigned density = rng() % 4;  // 0 sparse .. 3 dense
        std::vector<uint8_t> bits(size_t(bpr) * rows);
        for (auto &b : bits) {
            uint8_t v = uint8_t(rng());
            if (density == 0) v &= uint8_t(rng()) & uint8_t(rng());
            if (density == 3) v |= uint8_t(rng());
            b = v;
        }
        PageBank bank(bits.data(), bpr, rows);
        ASSERT_GT(bank.handle, 0);
        const int width = 8 * bpr;
        for (int q = 0; q < 6; ++q) {
            const int left = int(rng() % unsigned(width + 24)) - 12;
            const int top = int(rng() % unsigned(rows + 12)) - 6;
            const int w = 1 + int(rng() % unsigned(q < 2 ? 12 : width + 16));
            const int h = 1 + int(rng() % unsigned(q < 2 ? 8 : rows + 10));
            const ocr_rect r{left, top, left + w - 1, top + h - 1};
            for (float scale : {2.0f, 3.0f}) expect_same_as_plain(bank.handle, r, scale);
            if (q == 0)
                for (float scale : {1.0f, 1.5f, 4.0f, 0.5f}) expect_same_as_plain(bank.handle, r, scale);
        }
    }
}

}  // namespace
