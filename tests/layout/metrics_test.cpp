// Line and subblock metrics of small hand-made cases, for what rendered text
// cannot show: the half-width votes, the confirmed-character weight, the bins of
// s pixels, values beyond the bins, the gap fallback and the blanks around
// characters of kind 2, the ideograph sizes, and absurd records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "metric_records.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "pool_fixture.h"
#include "tree_fixture.h"

using ocrk_test::PoolFixture;

namespace {

using namespace metric_records;
using Metrics = PoolFixture;

// ---- hand-made cases: sizes --------------------------------------------------------

struct SizeCase {
    const char *why;
    std::vector<std::vector<Ch>> lines;
    int32_t direction, char_size;
    int32_t width, height, pitch;  // expected
    int32_t width_conf, height_conf, pitch_conf;
};
void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.why; }

// Against char_size 30, a value alone in its bin peaks one bin lower (the first
// of three equal smoothed maxima). Without a pitch vote the pitch falls back on
// the width, with confidence -1.
const SizeCase size_cases[] = {
    {"nothing to measure: zeros, no confidence", {}, H, 30, 0, 0, 0, -1, -1, -1},
    {"empty lines measure nothing either", {{}, {}}, V, 30, 0, 0, 0, -1, -1, -1},
    // 12 x 24: votes 1 in bin 12 and 2 in bin 24, so 42 per cent of the vote is
    // near the peak
    {"a half-width character votes its width and twice it, and no height",
     {{{{10, 10, 21, 33}}}}, H, 30, 23, 0, 23, 0, -1, -1},
    {"in vertical text it does not vote", {{{{10, 10, 21, 33}}}}, V, 30, 0, 0, 0, -1, -1, -1},
    {"as an ideograph it votes its width and height", {{{{10, 10, 21, 33}, 1}}}, H, 30, 11, 23, 11, 1, 1, -1},
    {"a small box of kind 0 is not full-size and votes nothing", {{{{10, 10, 19, 19}}}}, H, 30, 0, 0, 0, -1, -1, -1},
    {"a full-size box of kind 0 votes its width and height", {{{{10, 10, 39, 49}}}}, H, 30, 29, 39, 29, 1, 1, -1},
    {"pitch: the distance of neighbouring centres", {row(3, 30, 30, 11, 1)}, H, 30, 29, 29, 39, 1, 1, 1},
    {"the same down a vertical line", {transposed(row(3, 30, 30, 11, 1))}, V, 30, 29, 29, 39, 1, 1, 1},
    {"pitch does not run from one line into the next",
     {row(1, 30, 30, 11, 1), row(1, 30, 30, 11, 1, 50)}, H, 30, 29, 29, 29, 1, 1, -1},
    {"char_size 64: bins of 2 pixels, a 41-pixel character votes in bin 20",
     {row(2, 41, 41, 24, 1)}, H, 64, 38, 38, 62, 1, 1, 1},
    {"250 pixels is beyond the bins at char_size 30",
     {{{{10, 10, 259, 259}, 1}}}, H, 30, 0, 0, 0, -1, -1, -1},
    {"and within them at char_size 64", {{{{10, 10, 259, 259}, 1}}}, H, 64, 248, 248, 248, 1, 1, -1},
    // Narrow beside tall, and one character clearly wider: the second estimate
    // runs, but no line holds two characters to vote with.
    {"a second estimate without votes leaves the first",
     {row(1, 10, 30, 1, 1), row(1, 10, 30, 1, 1), row(1, 10, 30, 1, 1), row(1, 20, 30, 1, 1)},
     H, 30, 9, 29, 9, 0, 1, -1},
    // 2 pitches of 40 between ideographs, 3 of 35 between full-size kind 0
    {"two ideographs vote their pitch twice", {row(3, 30, 30, 11, 1), row(4, 30, 30, 6, 0)},
     H, 30, 29, 29, 39, 1, 1, 0},
    {"a pitch shorter than the width and less sure is taken to be the width",
     {{{{10, 10, 39, 39}, 1}, {{20, 10, 49, 39}, 1}, {{100, 10, 129, 39}, 1}}}, H, 30, 29, 29, 29, 1, 1, -1},
};

class SizeCases : public PoolFixture, public ::testing::WithParamInterface<SizeCase> {};
INSTANTIATE_TEST_SUITE_P(Metrics, SizeCases, ::testing::ValuesIn(size_cases));

// The subblock and line forms agree on a single line; both write only the size
// fields. The line form is given the subblock's first line.
TEST_P(SizeCases, SubblockAndLineForms) {
    const SizeCase &c = GetParam();
    subblock_node *sb = make_subblock(c.lines, c.direction, c.char_size);
    layout_parameter p = scribbled();
    get_average_chinese_size_of_subblock(sb, &p, 0);
    layout_parameter want = scribbled();
    want.char_width = c.width;
    want.char_height = c.height;
    want.char_pitch = c.pitch;
    want.width_conf = c.width_conf;
    want.height_conf = c.height_conf;
    want.pitch_conf = c.pitch_conf;
    want.direction = c.direction;
    want.line_extent = p.line_extent;  // written too, measured elsewhere
    want.size_valid = 1;
    EXPECT_EQ(p, want);
    if (c.lines.size() == 1) {
        layout_parameter q = scribbled();
        get_average_chinese_size_of_line(sb->line_list, &q, 0);
        EXPECT_EQ(q, p) << "the line form measured otherwise";
    }
    subblock_free(sb);
}

// Pieces 21 x 30, two pixels apart, measure 20 wide and 29 high: not below 2/3
// of the height, but below 3/4 of it, so only the line form looks again, and
// only when a character is clearly wider than 20 by its stored width. The
// pairs of pieces then vote 43, the extent of both together.
TEST_F(Metrics, SecondEstimateBelowTwoThirdsForASubblockAndThreeQuartersForALine) {
    struct {
        const char *why;
        std::vector<Ch> line;
        int stored_44;  // index of a piece whose stored width is set to 44, or -1
        int32_t subblock_width, line_width;
    } const cases[] = {
        {"pieces alone: none clearly wider", row(4, 21, 30, 2, 1), -1, 20, 20},
        {"a whole character among them", row(4, 21, 30, 2, 1) + row(1, 44, 30, 2, 1, 200), -1, 20, 42},
        {"a piece whose stored width is 44", row(4, 21, 30, 2, 1), 2, 20, 42},
    };
    for (const auto &c : cases) {
        subblock_node *sb = make_subblock({c.line}, H, 30);
        if (c.stored_44 >= 0) {
            char_node *ch = sb->line_list->char_list;
            for (int i = 0; i < c.stored_44; ++i) ch = ch->next;
            ch->width = 44;
        }
        layout_parameter p{};
        get_average_chinese_size_of_subblock(sb, &p, 0);
        EXPECT_EQ(p.char_width, c.subblock_width) << c.why;
        EXPECT_EQ(p.char_height, 29) << c.why;
        get_average_chinese_size_of_line(sb->line_list, &p, 0);
        EXPECT_EQ(p.char_width, c.line_width) << c.why;
        subblock_free(sb);
    }
}

// A confirmed character (confirm_idx 32 with a double-byte candidate) votes three
// times: here it outweighs a wider character that lies nearer the reference.
TEST_F(Metrics, ConfirmedCharactersVoteThreeTimes) {
    struct {
        int8_t confirm;
        int32_t code;
        int32_t width;
    } const cases[] = {
        {0, 100, 39},   // 40 wide weighs 4, 20 wide weighs 2
        {32, 100, 19},  // 20 wide, confirmed: 6
        {32, -65, 39},  // a single-byte candidate does not confirm
        {31, 100, 39},
    };
    for (const auto &k : cases) {
        Ch narrow{{10, 10, 29, 39}, 1, k.code, k.confirm};
        Ch wide{{200, 10, 239, 39}, 1};
        subblock_node *sb = make_subblock({{narrow}, {wide}}, H, 30);
        layout_parameter p{};
        get_average_chinese_size_of_subblock(sb, &p, 0);
        EXPECT_EQ(p.char_width, k.width) << "confirm_idx " << int(k.confirm) << ", code " << k.code;
        subblock_free(sb);
    }
}

// line_extent: the thickest character of each line across the writing
// direction, averaged over a subblock's lines (an empty line counts 0), the
// largest for a line.
TEST_F(Metrics, LineExtentAveragesTheLinesOfASubblock) {
    subblock_node *sb = make_subblock({row(2, 30, 20, 5, 1) + row(1, 30, 41, 5, 1, 200), {}, row(1, 30, 30, 5, 1)},
                                      H, 30);
    layout_parameter p{};
    get_average_chinese_size_of_subblock(sb, &p, 2);
    EXPECT_EQ(p.line_extent, (41 + 0 + 30) / 3);
    get_average_chinese_size_of_line(sb->line_list, &p, 2);
    EXPECT_EQ(p.line_extent, 41);
    subblock_free(sb);

    sb = make_subblock({transposed(row(2, 30, 20, 5, 1))}, V, 30);
    get_average_chinese_size_of_subblock(sb, &p, 0);
    EXPECT_EQ(p.line_extent, 20);
    subblock_free(sb);
}

// ---- hand-made cases: gaps -------------------------------------------------------------

// Full-size ideographs (30 x 30, kind 1) and small marks of kind 2 (10 x 10) on
// one line: four ideographs 5 apart, then five marks, each 7 behind an
// ideograph and followed by one after a blank of 3, 3, 3, 12 and 12.
std::vector<Ch> marked_line() {
    std::vector<Ch> v = row(4, 30, 30, 5, 1);
    for (int behind : {3, 3, 3, 12, 12}) {
        int left = v.back().box.right + 7;
        v.push_back({{left, 20, left + 9, 29}, 2});
        left = v.back().box.right + behind;
        v.push_back({{left, 10, left + 29, 39}, 1});
    }
    return v;
}

TEST_F(Metrics, GapsAroundCharactersOfKind2) {
    subblock_node *sb = make_subblock({marked_line()}, H, 30);
    layout_parameter p = scribbled();
    get_average_gap_of_subblock(sb, &p, 0);
    // Only the gap fields and the direction are written: the size fields keep
    // their scribble.
    layout_parameter want = scribbled();
    want.char_gap = 4;   // three blanks of 5 between full-size neighbours
    want.left_gap = 6;   // five blanks of 7 in front of the marks
    want.right_gap = 11; // behind: three blanks of 3, two of 12; those up to char_gap count half
    want.gap_valid = 1;
    want.direction = H;
    EXPECT_EQ(p, want);

    // The line form has no full-size test: the blanks of 7 in front of the
    // marks vote for char_gap as well, and win.
    layout_parameter q = scribbled();
    get_average_gap_of_line(sb->line_list, &q, 0);
    want.char_gap = 6;
    EXPECT_EQ(q, want);
    subblock_free(sb);
}

struct GapCase {
    const char *why;
    std::vector<Ch> line;
    int32_t direction;
    int32_t subblock_gap, subblock_valid, line_gap;
};
void PrintTo(const GapCase &c, std::ostream *os) { *os << c.why; }

// Small marks (kind 0, below the reference size 30 both ways) are never full-size.
const GapCase gap_cases[] = {
    {"no characters: 0; the subblock form fell back", {}, H, 0, 0, 0},
    {"no full-size pair: all neighbours decide", row(5, 10, 10, 8, 0), H, 7, 0, 7},
    // the blank of 8 between the marks comes first in the weak histogram of all
    // neighbours; the one of 20 between the ideographs stays
    {"a lone full-size blank stays before a weak peak of all neighbours",
     row(2, 10, 10, 8, 0) + row(2, 30, 30, 20, 1, 100), H, 19, 0, 7},
    {"blanks of 199 vote", row(3, 30, 30, 199, 1), H, 198, 1, 198},
    {"blanks of 200 do not", row(3, 30, 30, 200, 1), H, 0, 0, 0},
    {"boxes sharing a column have gap 0: it votes in the subblock form only",
     row(4, 30, 30, 0, 1) + row(3, 30, 30, 9, 1, 300), H, 0, 1, 8},
    {"overlapping boxes do not vote", row(3, 30, 30, -5, 1) + row(1, 30, 30, 1, 1, 300), H, 0, 0, 0},
    // Three pairs of small marks 4 apart, two pairs of large boxes 10 apart:
    // counted, the small blanks win; weighted by area (vertical text), the large.
    // (60 x 20 is too flat to be full-size.)
    {"horizontal: every neighbour counts once", row(3, 60, 20, 10, 0) + row(4, 20, 20, 4, 0, 300), H, 3, 0, 3},
    {"vertical: neighbours weigh their areas",
     transposed(row(3, 60, 20, 10, 0) + row(4, 20, 20, 4, 0, 300)), V, 9, 0, 3},
};

class GapCases : public PoolFixture, public ::testing::WithParamInterface<GapCase> {};
INSTANTIATE_TEST_SUITE_P(Metrics, GapCases, ::testing::ValuesIn(gap_cases));

TEST_P(GapCases, SubblockAndLineForms) {
    const GapCase &c = GetParam();
    subblock_node *sb = make_subblock({c.line}, c.direction, 30);
    layout_parameter p{};
    get_average_gap_of_subblock(sb, &p, 0);
    EXPECT_EQ(p.char_gap, c.subblock_gap);
    EXPECT_EQ(p.gap_valid, c.subblock_valid);
    get_average_gap_of_line(sb->line_list, &p, 0);
    EXPECT_EQ(p.char_gap, c.line_gap);
    EXPECT_EQ(p.gap_valid, 1);
    subblock_free(sb);
}

// ---- hand-made cases: ideographs ------------------------------------------------------

// Three ideographs 30 wide and two 40 wide; attribute 9 set makes a character
// vote once instead of twice.
TEST_F(Metrics, KanjiVotesCountOnceWithAttribute9) {
    auto line = [](int flag30, int flag40) {
        std::vector<Ch> v = row(3, 30, 36, 5, 1) + row(2, 40, 44, 5, 1, 200);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i].code = 100;
            v[i].attr9 = i < 3 ? flag30 : flag40;
        }
        return v;
    };
    struct {
        int flag30, flag40;
        int32_t width, height;
    } const cases[] = {
        {0, 0, 29, 35},  // 6 votes against 4
        {1, 0, 39, 43},  // 3 against 4
        {1, 1, 29, 35},  // 3 against 2
    };
    for (const auto &k : cases) {
        subblock_node *sb = make_subblock({line(k.flag30, k.flag40)}, H, 30);
        EXPECT_EQ(get_kanji_width_of_subblock(sb, CODE_BIG5), k.width) << k.flag30 << k.flag40;
        EXPECT_EQ(get_kanji_height_of_subblock(sb, CODE_BIG5), k.height) << k.flag30 << k.flag40;
        subblock_free(sb);
    }
}

// What counts as an ideograph: kind 1, and a first candidate that stays at or
// above the code set's threshold after folding back the patch classes.
TEST_F(Metrics, KanjiThresholdsOfTheCodeSets) {
    struct {
        int32_t code_set, index, type;
        bool counts;
    } const cases[] = {
        {CODE_BIG5, 1, 1, true},
        {CODE_BIG5, 19313, 1, false},  // ， folds to -3
        {CODE_BIG5, 100, 0, false},    // not kind 1
        {CODE_GB, -65, 1, false},      // a single byte
        {CODE_SJIS, 281, 1, true},     // the first level-1 kanji
        {CODE_SJIS, 280, 1, false},
        {CODE_SJIS, 6912, 1, false},   // hiragana: folds to 112
        {CODE_SJIS, 6630, 1, true},    // a symbol without fold
        {CODE_KSC, 1411, 1, true},     // the first Hangul syllable
        {CODE_KSC, 1410, 1, false},
        {0x1FF, 5, 1, true},           // low byte 0xFF: threshold 1
        {0x103, 1411, 1, true},        // low byte 3: KSC
        {0x103, 1410, 1, false},
    };
    for (const auto &k : cases) {
        Ch c{{10, 10, 39, 39}, k.type, k.index};
        subblock_node *sb = make_subblock({{c, c}}, H, 30);
        EXPECT_EQ(get_kanji_width_of_subblock(sb, k.code_set), k.counts ? 29 : 0)
            << "code set " << k.code_set << ", index " << k.index;
        subblock_free(sb);
    }
    subblock_node *empty = make_subblock({}, H, 30);
    EXPECT_EQ(get_kanji_width_of_subblock(empty, CODE_SJIS), 0);
    EXPECT_EQ(get_kanji_height_of_subblock(empty, CODE_SJIS), 0);
    subblock_free(empty);
}

// ---- absurd records ----------------------------------------------------------------------

// Boxes at the ends of the 32-bit range, reversed boxes, and reference sizes far
// out of the usual: every function runs to its end (the sanitizers watch), and
// what it reads as a bin or a gap stays within the 200 bins.
TEST_F(Metrics, AbsurdBoxesAndSizesStayInsideTheBins) {
    const std::vector<Ch> wild = {
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1, INT32_MAX, 32},
        {{INT32_MAX, 5, INT32_MIN, 9}, 0},
        {{-100, -100, -90, -90}, 2},
        {{0, 0, 0, 0}, 11},
        {{100, 100, 40, 40}, 1},
        {{INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX}, 0},
        {{10, INT32_MIN, 20, INT32_MAX}, 2},
    };
    for (int32_t size : {INT32_MIN, -64, 0, 1, 63, 64, 12799, INT32_MAX}) {
        for (int32_t dir : {H, V, 0}) {
            subblock_node *sb = make_subblock({wild, wild}, dir, size);
            for (line_node *l = sb->line_list; l; l = l->next)
                for (char_node *c = l->char_list; c; c = c->next) {
                    c->width = INT32_MAX;  // stored sizes as absurd as the boxes
                    c->height = INT32_MIN + 1;
                }
            for (int32_t mode : {0, 1, 2, 3}) {
                layout_parameter p{};
                get_parameter_of_subblock(sb, &p, mode);
                for (int32_t g : {p.char_gap, p.left_gap, p.right_gap}) {
                    EXPECT_GE(g, 0);
                    EXPECT_LT(g, 200);
                }
                get_parameter_of_line(sb->line_list, &p, mode);
                for (int32_t g : {p.char_gap, p.left_gap, p.right_gap}) {
                    EXPECT_GE(g, 0);
                    EXPECT_LT(g, 200);
                }
            }
            get_kanji_width_of_subblock(sb, CODE_SJIS);
            get_kanji_height_of_subblock(sb, CODE_KSC);
            subblock_free(sb);
        }
    }
}

}  // namespace
