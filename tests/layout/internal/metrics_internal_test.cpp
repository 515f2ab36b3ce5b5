// The pieces the metrics are built from, which the exported functions show only
// through their results: the histogram peak with its smoothing, edge mirroring,
// confidence and weak result; the vote weights; the full-size test.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "layout/metrics.h"
#include "ocrkernel/records.h"

using ocrk::detail::find_histogram_peak;
using ocrk::detail::is_square_char;
using ocrk::detail::metric_bins;
using ocrk::detail::size_weight;

namespace {

struct PeakCase {
    const char *why;
    std::vector<std::pair<int, int32_t>> votes;  // bin, count
    int32_t peak, conf, result;
};
void PrintTo(const PeakCase &c, std::ostream *os) { *os << c.why; }

// One bin of n smooths to n, 2n, 2n, 2n, n: the peak is the bin before it, and
// 7/8 of the total lies in the window (87 per cent).
const PeakCase peak_cases[] = {
    {"empty: bin 0, no confidence, weak", {}, 0, -1, -2},
    {"one vote: maximum 2 is weak", {{100, 1}}, 99, 1, -2},
    {"two votes in one bin are strong", {{100, 2}}, 99, 1, 1},
    {"two votes two bins apart meet at 4", {{100, 1}, {102, 1}}, 101, 1, 1},
    // S[98..105] = 1, 2, 2, 3, 3, 2, 2, 1: 12 of 16 in the window, 75 per cent
    {"two votes three bins apart reach only 3", {{100, 1}, {103, 1}}, 101, 0, -2},
    {"two equal peaks: the lower wins, with half the vote", {{150, 3}, {50, 3}}, 49, -1, 1},
    {"three quarters in one peak: ratio 65, confidence 0", {{100, 6}, {150, 2}}, 99, 0, 1},
    {"seven eighths in one peak: ratio 76, confidence 1", {{100, 7}, {150, 1}}, 99, 1, 1},
    // S[0] = 2H0 + 4H1 + 2H2, S[1] = 2H0 + 3H1 + 2H2 + H3: 6, 6, 3; the window
    // counts S[0] three times: 27 of 15
    {"bin 0 mirrors and counts three times", {{0, 3}}, 0, 1, 1},
    // S[197..199] = 3, 6, 6: the first of the two maxima
    {"bin 199 mirrors", {{199, 3}}, 198, 1, 1},
    {"bin 1 mirrors into bin 0", {{1, 2}}, 0, 1, 1},
    {"a full bin does not overflow the sums", {{100, INT32_MAX}, {101, INT32_MAX}}, 100, 1, 1},
};

class Peaks : public ::testing::TestWithParam<PeakCase> {};
INSTANTIATE_TEST_SUITE_P(FindHistogramPeak, Peaks, ::testing::ValuesIn(peak_cases));

TEST_P(Peaks, PeakConfidenceAndResult) {
    const PeakCase &c = GetParam();
    int32_t h[metric_bins] = {};
    for (const auto &v : c.votes) h[v.first] = v.second;
    int32_t peak = -99, conf = -99;
    EXPECT_EQ(find_histogram_peak(h, &peak, &conf), c.result);
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(conf, c.conf);
}

TEST(SizeWeight, FavoursValuesJustAboveTheReference) {
    struct {
        int32_t v, ref, weight;
    } const cases[] = {
        {4, 10, 1}, {5, 10, 2}, {6, 10, 2}, {7, 10, 3}, {10, 10, 3}, {12, 10, 3}, {13, 10, 4},
        {14, 10, 4}, {15, 10, 2}, {19, 10, 2}, {20, 10, 1}, {-5, 10, 1},
        {0, 0, 3}, {2, 0, 3}, {3, 0, 1},             // no reference: only the smallest count 3
        {0, INT32_MIN, 2}, {0, INT32_MAX, 1},         // extreme references wrap, never trap
    };
    for (const auto &c : cases)
        EXPECT_EQ(size_weight(c.v, c.ref), c.weight) << c.v << " against " << c.ref;
}

TEST(IsSquareChar, KindOrSizeAndShape) {
    struct {
        int32_t type, w, h, m, square;
    } const cases[] = {
        {1, 5, 50, 30, 1},   // kind 1 is always full-size
        {11, 5, 50, 30, 1},
        {2, 20, 34, 30, 1},  // 170 per cent
        {0, 20, 35, 30, 0},  // 175 is not below 175
        {0, 20, 25, 30, 0},  // smaller than m both ways
        {0, 30, 17, 30, 0},  // 56 per cent
        {0, 30, 18, 30, 1},  // 60 per cent
        {0, 29, 30, 30, 1},  // reaches m in height alone
        {-1, 100, 100, 0, 1},
    };
    for (const auto &c : cases) {
        char_node ch{};
        ch.char_type = c.type;
        ch.coord = {10, 10, 10 + c.w - 1, 10 + c.h - 1};
        EXPECT_EQ(is_square_char(&ch, c.m), c.square) << c.w << " x " << c.h << ", kind " << c.type;
    }
    char_node reversed{};
    reversed.coord = {50, 10, 10, 90};  // w = -39: no ratio
    EXPECT_EQ(is_square_char(&reversed, 30), 0);
    EXPECT_EQ(is_square_char(nullptr, 30), 0);
}

}  // namespace
