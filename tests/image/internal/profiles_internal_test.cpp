// The steps of the cut score, which the exported profile functions show only
// through the cuts they end in: byte tables and edge masks, slope filling and
// peak marking, the margin trim, row support and openness, and the choice and
// kind of the cuts of the peak and centre methods.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "corral_testing.h"
#include "image/profiles.h"

using namespace ocrk::detail;

namespace {

TEST(ProfileTables, ByteTablesAgainstTheBitBuiltins) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(profile_bytes.ink[b], __builtin_popcount(unsigned(b))) << b;
        // Both builtins are undefined for 0, so the blank byte has its own answer, 8.
        // __builtin_clz counts over 32 bits, and the 24 above the byte come off: 0x10 gives 27 -
        // 24 = 3.
        EXPECT_EQ(profile_bytes.leading_blanks[b], b ? __builtin_clz(unsigned(b)) - 24 : 8) << b;
        EXPECT_EQ(profile_bytes.trailing_blanks[b], b ? __builtin_ctz(unsigned(b)) : 8) << b;
    }
}

TEST(ProfileTables, EdgeMasksKeepTheRegionsColumns) {
    for (int x = 0; x < 8; ++x)
        for (int col = 0; col < 8; ++col) {
            // Column 0 is the byte's top bit. An edge mask keeps its own column: for x = 2 the
            // left mask is 0x3F (columns 2 to 7) and the right one 0xE0 (columns 0 to 2).
            const bool kept_left = left_edge_mask[x] & (0x80 >> col);
            const bool kept_right = right_edge_mask[x] & (0x80 >> col);
            EXPECT_EQ(kept_left, col >= x) << x << " " << col;
            EXPECT_EQ(kept_right, col <= x) << x << " " << col;
        }
}

TEST(ProfileSlopes, FlatStretchesTakeTheSignsOfTheirNeighbours) {
    const struct {
        const char *why;
        std::vector<int32_t> in, out;
    } cases[] = {
        {"a leading stretch takes the slope after it", {0, 0, 0, 4, -2, 0}, {0, 1, 1, 4, -2, 0}},
        {"a trailing stretch takes the slope before it", {0, 3, 0, 0, 0}, {0, 3, 1, 1, 0}},
        {"an inner stretch splits in half", {0, 2, 0, 0, 0, 0, -1, 0}, {0, 2, 1, 1, -1, -1, -1, 0}},
        {"an odd stretch gives its middle to the slope after", {0, -2, 0, 0, 0, 3, 0},
         {0, -2, -1, 1, 1, 3, 0}},
        {"a single zero goes to the slope after", {0, 5, 0, -5, 0}, {0, 5, -1, -5, 0}},
        {"all flat: the sign of the end, -1", {0, 0, 0, 0}, {0, -1, -1, 0}},
    };
    for (const auto &k : cases) {
        // The filling works in place, so each case runs on a copy. Filled positions get only a
        // sign, 1 or -1, not the neighbour's size, and the first and last entries stay 0 in every
        // case.
        std::vector<int32_t> s = k.in;
        fill_flat_slopes(s.data(), int32_t(s.size()));
        EXPECT_EQ(s, k.out) << k.why;
    }
}

TEST(ProfileSlopes, PeaksAreTheFirstLargestOfTheirWindow) {
    const struct {
        const char *why;
        std::vector<int32_t> score;
        std::vector<int> peaks;
    } cases[] = {
        {"two separate hills", {0, 0, 0, 1, 5, 1, 0, 0, 2, 6, 2, 0, 0}, {4, 9}},
        {"a hill at the very start is not seen", {0, 1, 5, 1, 0, 0}, {}},
        {"a plateau peaks at its first position", {0, 2, 4, 4, 4, 2, 0}, {2}},
        {"nothing rises", {3, 3, 3, 3, 3}, {}},
    };
    for (const auto &k : cases) {
        const int32_t n = int32_t(k.score.size());
        std::vector<int32_t> slope(static_cast<size_t>(n));
        // The 7s stand for stale marks: mark_score_peaks has to write a 0 wherever there is no
        // peak, or the loop below collects that position.
        std::vector<int16_t> peak(size_t(n), 7);
        mark_score_peaks(k.score.data(), n, slope.data(), peak.data());
        std::vector<int> got;
        for (int i = 0; i < n; ++i)
            if (peak[size_t(i)]) got.push_back(i);
        EXPECT_EQ(got, k.peaks) << k.why;
    }
}

TEST(ProfileMargins, TrimStaysInsideTheProfile) {
    const struct {
        const char *why;
        std::vector<int32_t> ink;
        int32_t reach, level, lo, hi;
    } cases[] = {
        {"low ends within reach", {0, 0, 5, 5, 0, 0}, 1, 0, 2, 3},
        {"the reach stops the trim", {0, 0, 5, 5, 0, 0}, 0, 0, 1, 4},
        {"ink above the level stops it", {9, 0, 5, 5, 0, 9}, 3, 0, 0, 5},
        {"a negative reach trims nothing", {0, 0, 5, 5, 0, 0}, -7, 0, 0, 5},
        // the array holds exactly the profile: ASan sees a read beyond it
        {"all margin with a reach past the ends", {0, 0, 0, 0}, 1000000, 0, 4, -1},
    };
    for (const auto &k : cases) {
        int32_t lo = -9, hi = -9;
        // The last position is inclusive. Reach 0 still trims one position from each end, giving 1
        // and 4, and reach 1 trims two. When all is margin the bounds cross, 4 and -1: an empty
        // range.
        trim_profile_margins(0, int32_t(k.ink.size()) - 1, k.ink.data(), k.reach, k.level, &lo, &hi);
        EXPECT_EQ(lo, k.lo) << k.why;
        EXPECT_EQ(hi, k.hi) << k.why;
    }
}

// Rows of one byte each.
struct Rows {
    std::vector<uint8_t> bytes;
    packed_image img() const { return {bytes.data(), 1}; }
};

TEST(ProfileRows, SupportNeedsInkAboveAndBelow) {
    const struct {
        const char *why;
        std::vector<uint8_t> rows;
        std::vector<int32_t> support;
    } cases[] = {
        {"one row stands on its own ink", {0xF0}, {4}},
        {"two rows: each against the other", {0xF0, 0x3C}, {2, 2}},
        {"the middle row against both", {0xFF, 0x18, 0x0F}, {2, 1, 1}},
        {"a thin stroke between blank rows has none", {0x00, 0xFF, 0x00}, {0, 0, 0}},
    };
    for (const auto &k : cases) {
        const Rows r{k.rows};
        // A pixel count is never negative, so -1 exposes a row left unwritten. The middle row of
        // the third case keeps 0x18 & 0xFF & 0x0F = 0x08, one pixel.
        std::vector<int32_t> support(k.rows.size(), -1);
        count_row_support(r.img(), ocr_rect{0, 0, 7, int32_t(k.rows.size()) - 1}, support.data());
        EXPECT_EQ(support, k.support) << k.why;
    }
}

TEST(ProfileRows, Openness) {
    // Region columns 1..6 of one byte: pad = 8 - 6 + 1 = 3. A blank row has
    // 8 + 8 - 3 = 13 blank, capped at H = 4: open 10. Ink at columns 2 and 5:
    // lead 2, trail 2, m = 1, open 1 * 10 / 4 = 2. Ink at columns 1 and 6: m = -1.
    const Rows r{{0x00, 0x24, 0x42, 0x10}};
    std::vector<int16_t> open(4, 99);
    EXPECT_EQ(measure_row_openness(r.img(), ocr_rect{1, 0, 6, 3}, open.data()), 1);
    // The last row, with ink at column 3 alone, has lead 3 and trail 4: m = 3 + 4 - 3 = 4, as open
    // as a blank row. The third row's -10 / 4 truncates toward zero to -2.
    EXPECT_EQ(open, (std::vector<int16_t>{10, 2, int16_t(-10 / 4), 10}));
    EXPECT_EQ(measure_row_openness(r.img(), ocr_rect{1, 3, 6, 2}, open.data()), 0);

    // A column with ink in one row of five is open 4 of 5: 4 * 10 / 5 = 8.
    const Rows c{{0x00, 0x00, 0x40, 0x00, 0x00}};
    std::vector<int32_t> down(8), up(8);
    std::vector<int16_t> col(8, 99);
    measure_column_openness(c.img(), ocr_rect{1, 0, 6, 4}, down.data(), up.data(), col.data());
    // Entries are indexed by the byte's column, not by the offset in the region: columns 0 and 7
    // lie outside it and keep their 99.
    EXPECT_EQ(col, (std::vector<int16_t>{99, 8, 10, 10, 10, 10, 10, 99}));
}

// Work arrays over 0 .. last with the given ink and score.
struct Work {
    std::vector<int32_t> ink, support, score;
    std::vector<int16_t> open;
    cut_work w{};
    // The arrays start at zero. w points into them, so a copied Work would still use the arrays of
    // its source.
    explicit Work(int32_t last)
        : ink(size_t(last) + 32), support(size_t(last) + 32), score(size_t(last) + 32),
          open(size_t(last) + 32) {
        w = {ink.data(), support.data(), score.data(), open.data(), last + 32};
    }
    // Both neighbours are written too, so at must be 1 or more, and hills less than three
    // positions apart overwrite each other's scores.
    void hill(int32_t at, int32_t height, int32_t ink_there) {
        score[size_t(at) - 1] = score[size_t(at) + 1] = height / 2;
        score[size_t(at)] = height;
        ink[size_t(at)] = ink_there;
    }
};

struct Cuts {
    profile_cuts c{};
    ~Cuts() {
        OCR_free(c.pos);
        OCR_free(c.kind);
    }
};

TEST(ProfilePicks, PeakCutsAndTheirKinds) {
    // Ink 10 elsewhere: average 295 / 31 = 9, half of it 4; the best score 200
    // gives the limit min(160, 100) = 100.
    Work k(30);
    // The even ink goes in first because hill overwrites the ink at its peak. The five hills turn
    // 310 into 310 - 10 + 10 - 5 - 10 + 0 = 295, the sum behind the average.
    for (int j = 0; j <= 30; ++j) k.ink[size_t(j)] = 10;
    k.hill(5, 200, 0);   // above the limit, no ink: blank
    k.hill(12, 150, 20); // above, score / ink = 7: weak
    k.hill(18, 150, 5);  // above, score / ink = 30: strong
    k.hill(24, 50, 0);   // at or below the limit, ink 0 <= 4: weak
    k.hill(28, 50, 10);  // below, ink 10 > 4: no cut
    Cuts c;
    ASSERT_EQ(pick_peak_cuts(0, 30, k.w, 0, &c.c), 1);
    ASSERT_EQ(c.c.count, 4);
    const int16_t pos[] = {5, 12, 18, 24};
    const int16_t kind[] = {OCRK_CUT_BLANK, OCRK_CUT_WEAK, OCRK_CUT_STRONG, OCRK_CUT_WEAK};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.c.pos[i], pos[i]);
        EXPECT_EQ(c.c.kind[i], kind[i]);
    }
}

TEST(ProfilePicks, CenterCut) {
    const struct {
        const char *why;
        int32_t first, last;
        std::vector<std::pair<int, int32_t>> ink;  // ink 5 over first .. last, but these
        int count, pos, kind;
    } cases[] = {
        {"even ink: the middle weighs least; 4 x 145 loses to 5 x 100", 0, 20, {{1, 4}},
         1, 10, OCRK_CUT_STRONG},
        {"positions count from first; no ink is a blank cut", 5, 25, {{17, 0}}, 1, 12, OCRK_CUT_BLANK},
        {"position 0 is never a cut (3 x 150 beats 5 x 100)", 0, 20, {{0, 3}}, 0, 0, 0},
        {"a profile of one position has none", 7, 7, {}, 0, 0, 0},
    };
    // The smallest product of ink and weight wins. Over 0 to 20, position 10 weighs 100, position
    // 1 145 and position 0 150: 4 x 145 = 580 loses to 500, while 3 x 150 = 450 wins at position
    // 0, where no cut is given.
    for (const auto &k : cases) {
        Work w(k.last);
        for (int j = k.first; j <= k.last; ++j) w.ink[size_t(j)] = 5;
        for (const auto &[at, v] : k.ink) w.ink[size_t(at)] = v;
        Cuts c;
        // A stale count: the cases that expect no cut would otherwise pass on the zeroed record
        // alone.
        c.c.count = 3;
        ASSERT_EQ(pick_center_cut(k.first, k.last, w.w, 0, &c.c), 1) << k.why;
        ASSERT_EQ(c.c.count, k.count) << k.why;
        if (!k.count) continue;
        EXPECT_EQ(c.c.pos[0], k.pos) << k.why;
        EXPECT_EQ(c.c.kind[0], k.kind) << k.why;
    }
}

TEST(ProfilePicks, FailedResizeLeavesNoCuts) {
    Work even(20);
    for (int j = 0; j <= 20; ++j) even.ink[size_t(j)] = 5;
    // The hill gives the peak method a cut to store; a flat score would offer it no peak.
    even.hill(10, 200, 0);
    for (int method : {2, 3})
        for (long n : {1, 2}) {
            Cuts c;
            c.c.count = 5;
            // n = 1 fails the first heap call, n = 2 lets it pass and fails the second. Either way
            // the stale count of 5 must end at 0.
            corral_fault_arm(CORRAL_FAULT_HEAP, n, 0);
            const int rc = method == 2 ? pick_peak_cuts(0, 20, even.w, 0, &c.c)
                                       : pick_center_cut(0, 20, even.w, 0, &c.c);
            // Disarmed ahead of the checks and of ~Cuts, so the fault covers the pick alone.
            corral_fault_disarm_all();
            EXPECT_EQ(rc, 0) << method << " " << n;
            EXPECT_EQ(c.c.count, 0) << method << " " << n;
        }
}

}  // namespace
