// The layout predicates through the public interface, as tables of cases: the
// three bar tests in both line directions (one table each, the vertical form
// reading the same case with width and height, left and top swapped), the
// re-recognition and circled-figure tests, English subblocks and lines, the
// rectangle relations, and the relative size class of a page's lines. The
// predicates only read, so the records are plain ones on the stack.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "rect_io.h"

namespace {

// No table expects this value as a real result, so an output that still holds it after a call was
// not written.
constexpr int untouched = -12345;

// One line direction with its three bar predicates, so that one loop can run the same table
// through both. The vertical flag tells bar() and placed() which coordinates to swap.
struct Direction {
    const char *name;
    bool vertical;
    int (*long_bars)(const char_node *, const char_node *, int);
    int (*short_bar)(const char_node *, const char_node *, const char_node *);
    // The arguments are the neighbour before, the bar, the neighbour after, the size and the wide
    // flag, then the outputs near-before, near-after, gap-before and gap-after.
    int (*isolated)(const char_node *, const char_node *, const char_node *, int, int, int *, int *, int *,
                    int *);
};
const Direction directions[] = {
    {"Hor", false, BeBothLongBarsInHorLine, BeShortBarInHorLine, BeIsolatedBarInHorLine},
    {"Ver", true, BeBothLongBarsInVerLine, BeShortBarInVerLine, BeIsolatedBarInVerLine},
};

// A character measured along a line: extent along the stroke (its height in a
// horizontal line) and across it (its width); the vertical form swaps them.
char_node bar(const Direction &d, int along, int across) {
    // Value-initialised, so every other field is zero and only the two extents can decide the
    // answer.
    char_node c{};
    (d.vertical ? c.width : c.height) = along;
    (d.vertical ? c.height : c.width) = across;
    return c;
}

// A character placed from start to end along the line.
char_node placed(const Direction &d, int start, int end, int confirm_idx = 0) {
    char_node c{};
    // The order is left, top, right, bottom. The extent across the line is 0 to 9 for each record,
    // so two placed characters differ only along the line.
    c.coord = d.vertical ? ocr_rect{0, start, 9, end} : ocr_rect{start, 0, end, 9};
    // The record keeps this index in a signed byte; the table's values, -100 to 32, fit without
    // change.
    c.confirm_idx = static_cast<int8_t>(confirm_idx);
    return c;
}

// Each bar must reach nine tenths of the size and have a ratio along * 100 / across above 200. In
// the first row the length limit is 30 * 9 / 10 = 27, which 27 meets, and 2700 / 13 = 207 passes;
// with 14 across, 2700 / 14 = 192 fails. Division truncates, and an across of zero or less takes
// the fixed ratio 100, so such a bar fails however long it is.
TEST(LayoutPredicates, BothLongBars) {
    struct Case {
        const char *why;
        int along1, across1, along2, across2, size, want;
    } const cases[] = {
        {"27 is not below (30 * 9) / 10; ratio 207", 27, 13, 27, 13, 30, 1},
        {"ratio 192 is not above 200", 27, 13, 27, 14, 30, 0},
        {"ratio exactly 200 is not above it", 26, 13, 40, 2, 28, 0},
        {"one of them too short for the size", 26, 2, 40, 2, 30, 0},
        {"a width of 0 counts as ratio 100", 40, 0, 40, 2, 30, 0},
        {"a negative width counts as ratio 100", 40, -3, 40, 2, 30, 0},
        {"a size of 0 asks for no length", 3, 1, 5, 2, 0, 1},
        {"a huge size cannot overflow the length test", 40, 2, 40, 2, INT_MAX, 0},
    };
    for (const Direction &d : directions)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(d.name) + ": " + c.why);
            const char_node a = bar(d, c.along1, c.across1), b = bar(d, c.along2, c.across2);
            EXPECT_EQ(d.long_bars(&a, &b, c.size), c.want);
            // Swapping the two bars must not change the answer, so the rows need only put the
            // deciding bar on one side.
            EXPECT_EQ(d.long_bars(&b, &a, c.size), c.want);
            // A missing bar on either side answers 0, also in the rows where both bars would pass.
            EXPECT_EQ(d.long_bars(&a, nullptr, c.size), 0);
            EXPECT_EQ(d.long_bars(nullptr, &b, c.size), 0);
        }
}

// A bar is short when it is below 80 percent of the taller neighbour, strictly: against 30 the
// limit is 24, so 23 passes and 24 does not. The two directions part ways on missing characters.
// The horizontal form answers 0 as soon as one is missing, while the vertical form counts it as
// extent 0 and goes on comparing.
TEST(LayoutPredicates, ShortBar) {
    // -1 marks a missing (NULL) character.
    struct Case {
        const char *why;
        int before, bar, after;
        // Separate expectations for each direction; they differ only in rows with a missing
        // character. With a bar of 5 and a single neighbour of 10 the limit is 8, so Ver answers 1
        // and Hor 0.
        int hor, ver;
    } const cases[] = {
        {"23 is below (30 * 80) / 100 = 24", 30, 23, 20, 1, 1},
        {"24 is not", 30, 24, 20, 0, 0},
        {"the taller neighbour counts, on either side", 20, 23, 30, 1, 1},
        {"all missing: Ver reads 0 < 0", -1, -1, -1, 0, 0},
        {"missing bar between two 10s: Ver reads 0 < 8", 10, -1, 10, 0, 1},
        {"missing neighbour: Ver reads it as 0", -1, 5, 10, 0, 1},
        {"missing both neighbours: Ver reads 5 < 0", -1, 5, -1, 0, 0},
    };
    for (const Direction &d : directions)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(d.name) + ": " + c.why);
            // The across extent is the same 5 for all three. A record is built even for -1, but
            // the call below passes NULL in its place.
            const char_node b = bar(d, c.before, 5), m = bar(d, c.bar, 5), a = bar(d, c.after, 5);
            EXPECT_EQ(d.short_bar(c.before < 0 ? nullptr : &b, c.bar < 0 ? nullptr : &m, c.after < 0 ? nullptr : &a),
                      d.vertical ? c.ver : c.hor);
        }
}

// The bar is isolated when neither neighbour is near. A neighbour is near when its gap is at most
// size divided by a divisor taken from its own confirm_idx: in these rows 32 gives 4, 24 gives 3,
// 16 gives 2, and 15, 0 or a negative value gives 1. The quotient truncates, so size 20 with
// divisor 3 gives limit 6, and a gap of 6 is still near.
TEST(LayoutPredicates, IsolatedBar) {
    // The bar stands at 100..109 along the line; -1 marks a missing neighbour.
    struct Case {
        const char *why;
        // The wide flag doubles the limit on the after side alone. With size 20 the after limit
        // becomes 40, so a gap of 40 is near, while the gap of 30 before the bar is still measured
        // against 20 and is far.
        int before_end, before_idx, after_start, after_idx, size, wide;
        // A missing neighbour still has its near flag written, as 0, but its gap output is left as
        // it was; hence untouched appears in the gap columns only. A gap is the plain difference
        // of the facing edges: a neighbour ending at 95 before a bar starting at 100 gives 5, and
        // one ending at 104 gives -4.
        int want, near_before, near_after, gap_before, gap_after;
    } const cases[] = {
        {"confirm_idx 32: limit 20 / 4 = 5, gap 5 is near", 95, 32, -1, 0, 20, 0, 0, 1, 0, 5, untouched},
        {"gap 6 is not", 94, 32, -1, 0, 20, 0, 1, 0, 0, 6, untouched},
        {"confirm_idx 24 divides by 3, 15 by 1", 94, 24, 124, 15, 20, 0, 0, 1, 1, 6, 15},
        {"confirm_idx 16: limit 10", 89, 16, -1, 0, 20, 0, 1, 0, 0, 11, untouched},
        {"wide doubles only the after side: limit 40", 70, 0, 149, 0, 20, 1, 0, 0, 1, 30, 40},
        {"after gap 41 with wide is far", -1, 0, 150, 0, 20, 1, 1, 0, 0, untouched, 41},
        {"after gap 21 without wide is far", -1, 0, 130, 0, 20, 0, 1, 0, 0, untouched, 21},
        {"overlapping neighbours have negative gaps and are near", 104, 0, 105, 0, 20, 0, 0, 1, 1, -4, -4},
        {"no neighbours: isolated", -1, 0, -1, 0, 20, 0, 1, 0, 0, untouched, untouched},
        {"negative confirm_idx divides by 1", 90, -100, -1, 0, 20, 0, 0, 1, 0, 10, untouched},
    };
    for (const Direction &d : directions)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(d.name) + ": " + c.why);
            const char_node m = placed(d, 100, 109);
            // Neighbours are 10 long, but only the edge facing the bar enters the gap. The
            // confirm_idx goes on the neighbours; the bar itself keeps 0.
            const char_node b = placed(d, c.before_end - 10, c.before_end, c.before_idx);
            const char_node a = placed(d, c.after_start, c.after_start + 10, c.after_idx);
            const char_node *before = c.before_end < 0 ? nullptr : &b, *after = c.after_start < 0 ? nullptr : &a;
            // Reset for every case, so a value left over from the row before cannot pass for an
            // output of this one.
            int nb = untouched, na = untouched, gb = untouched, ga = untouched;
            EXPECT_EQ(d.isolated(before, &m, after, c.size, c.wide, &nb, &na, &gb, &ga), c.want);
            EXPECT_EQ(nb, c.near_before);
            EXPECT_EQ(na, c.near_after);
            EXPECT_EQ(gb, c.gap_before);
            EXPECT_EQ(ga, c.gap_after);
            EXPECT_EQ(d.isolated(before, &m, after, c.size, c.wide, nullptr, nullptr, nullptr, nullptr), c.want)
                << "NULL out-pointers are skipped";
        }
    // Without the bar itself the answer is 0 and none of the four outputs is written, although
    // both neighbours are present. This differs from a missing neighbour, whose near flag is set
    // to 0.
    for (const Direction &d : directions) {
        const char_node n = placed(d, 0, 5);
        int nb = untouched, na = untouched, gb = untouched, ga = untouched;
        EXPECT_EQ(d.isolated(&n, nullptr, &n, 20, 0, &nb, &na, &gb, &ga), 0);
        EXPECT_EQ(nb, untouched);
        EXPECT_EQ(na, untouched);
        EXPECT_EQ(gb, untouched);
        EXPECT_EQ(ga, untouched);
    }
}

// Only char_type 1 can answer 1; types 2, 3 and -1 answer 0 whatever the code. Under SJIS a type 1
// character is exempt when its code folds to a kana class, so 7091 answers 0 while 281, which
// folds to nothing else, answers 1. Under the other code sets in the table the same 7091 answers
// 1, because the kana exemption is not applied there.
TEST(LayoutPredicates, MustRerecognize) {
    struct Case {
        const char *why;
        int char_type, code, code_set, want;
    } const cases[] = {
        {"SJIS: 7091 (0x8396) folds to the kana class 280", 1, 7091, CODE_SJIS, 0},
        {"SJIS: 6912 (0x829F) folds to the kana class 112", 1, 6912, CODE_SJIS, 0},
        {"SJIS: 281, a kanji, stays 281", 1, 281, CODE_SJIS, 1},
        {"SJIS: the kana class 150 itself folds to itself", 1, 150, CODE_SJIS, 0},
        {"SJIS: 6638 (0x8148) is no kana", 1, 6638, CODE_SJIS, 1},
        {"only the low byte of the code set is read", 1, 7091, 0x7F02, 0},
        {"another code set: every double-byte character", 1, 7091, CODE_BIG5, 1},
        {"English code set", 1, 6912, CODE_ENGLISH, 1},
        {"a rule is never looked at again", 3, 281, CODE_SJIS, 0},
        {"nor an unclassified character", -1, 281, CODE_BIG5, 0},
        {"nor a single-byte one", 2, -65, CODE_BIG5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        char_node ch{};
        ch.char_type = c.char_type;
        // Only the first candidate is set; the remaining ones stay 0.
        ch.cand_code[0] = c.code;
        EXPECT_EQ(MustRerecognize(&ch, c.code_set), c.want);
    }
    // BIG5 is used here because it grants no kana exemption, so the 0 comes from the missing
    // character alone.
    EXPECT_EQ(MustRerecognize(nullptr, CODE_BIG5), 0);
}

// Two closed ranges count, 7758 to 7778 and 7826 to 7830, each tried at both ends and one code
// outside them. They hold for SJIS only: 7758 under GB and 7830 under KSC answer 0. Unlike
// MustRerecognize, which reads the low byte, this one compares the whole code set, so 0x102 does
// not pass as 2.
TEST(LayoutPredicates, SurroundedByCircle) {
    struct Case {
        int code, code_set, want;
    } const cases[] = {
        {7757, CODE_SJIS, 0}, {7758, CODE_SJIS, 1}, {7778, CODE_SJIS, 1}, {7779, CODE_SJIS, 0},
        {7825, CODE_SJIS, 0}, {7826, CODE_SJIS, 1}, {7830, CODE_SJIS, 1}, {7831, CODE_SJIS, 0},
        {7758, CODE_GB, 0},   {7830, CODE_KSC, 0},
        {7758, 0x102, 0},  // the code set must be exactly 2
    };
    for (const Case &c : cases) {
        char_node ch{};
        ch.cand_code[0] = c.code;
        EXPECT_EQ(BeSurroundedByCircle(&ch, c.code_set), c.want) << c.code << " in code set " << c.code_set;
    }
    EXPECT_EQ(BeSurroundedByCircle(nullptr, CODE_SJIS), 0);
}

// The answer is 1 for a first attribute byte from 1 to 7. A byte of 0, as in a cleared record, is
// not English, and neither is 8 or above.
TEST(LayoutPredicates, PureEnglishSubblock) {
    struct Case {
        uint8_t byte0;
        int want;
    } const cases[] = {{0, 0}, {1, 1}, {7, 1}, {8, 0}, {119, 0}, {200, 0}};
    for (const Case &c : cases) {
        subblock_node s{};
        // Written straight into the area because set_attribute accepts only 1 to 119 for type 0
        // and would refuse the 0 and the 200 of this table.
        s.attr[0] = c.byte0;
        EXPECT_EQ(BePureEnglish(&s), c.want) << int(c.byte0);
    }
    EXPECT_EQ(BePureEnglish(nullptr), 0);
}

// A line of stack characters with these first candidates.
struct TestLine {
    // Owns the characters that line.char_list and the next links point into. The vector must not
    // grow after construction, and a copied TestLine would still point at the characters of the
    // one it was copied from.
    std::vector<char_node> chars;
    line_node line{};
    // The vector gets its full size before any link is made, so the addresses taken in the loop
    // stay valid.
    explicit TestLine(const std::vector<int> &codes) : chars(codes.size()) {
        for (size_t i = 0; i < codes.size(); ++i) {
            chars[i].cand_code[0] = codes[i];
            chars[i].next = i + 1 < codes.size() ? &chars[i + 1] : nullptr;
        }
        line.char_list = chars.empty() ? nullptr : &chars[0];
        // The count disagrees with the length of every list built here, so a predicate that
        // trusted it instead of walking the links would give a wrong answer.
        line.char_count = 99;  // never read
    }
};

// The count comes from following the next links. The codes are a mix of negative and positive ones
// to show that they play no part. An empty line and a missing one both count 0.
TEST(LayoutPredicates, CharactersPerLineAreCounted) {
    const TestLine three({-65, 3, 7}), none({});
    EXPECT_EQ(GetNumberOfCharactersPerLine(&three.line), 3);
    EXPECT_EQ(GetNumberOfCharactersPerLine(&none.line), 0);
    EXPECT_EQ(GetNumberOfCharactersPerLine(nullptr), 0);
}

// First candidates hold single-byte characters as negated codes, so -65 is character 65. A line is
// English when each of its characters lies from 32 to 128; one outside that range, even the last,
// is enough to refuse the line. A line without characters is refused too, so the answer is not
// merely that no bad character was found.
TEST(LayoutPredicates, EnglishLine) {
    struct Case {
        const char *why;
        std::vector<int> codes;
        int want;
    } const cases[] = {
        {"letters and spaces", {-65, -32, -66}, 1},
        {"code 128 is the last", {-128}, 1},
        {"code 129 is beyond", {-65, -129}, 0},
        {"a control character", {-65, -10}, 0},
        {"a patch class", {-31}, 0},
        {"a double-byte character at the end", {-65, -32, 0}, 0},
        {"no characters", {}, 0},
    };
    for (const Case &c : cases) {
        const TestLine line(c.codes);
        EXPECT_EQ(BeEnglishLine(&line.line), c.want) << c.why;
    }
    EXPECT_EQ(BeEnglishLine(nullptr), 0);
}

// The type selects one relation of b to a: 1 left, 2 right, 4 below, 8 above, 16 cover, 32 meet,
// 64 equal. The numbers look like flags but are not combined: 99 and 0 both fall through to meet.
// For the four sides the rectangles must also share at least a coordinate in the other axis, so
// rows that merely touch at 10 count and rows starting at 11 do not.
TEST(LayoutPredicates, ExistRelationship) {
    struct Case {
        const char *why;
        // The extreme boxes have sides of 2^32 - 1, which no int holds, and an area close to 2^64,
        // beyond signed 64 bits even before it is multiplied by 100 for a percentage. The last row
        // has a box of side 2^31 inside one of side 2^32 - 1, which comes to 25 percent after
        // truncation.
        ocr_rect a, b;
        // What out receives depends on the relation: the gap for the four sides, 0 for cover and
        // equal, and for meet the overlap as a percentage of the enclosing box. Overlap 5 x 5 in a
        // box of 15 x 15 gives 2500 / 225 = 11. An enclosing box without area gives 0 instead of a
        // division by zero. When the relation does not hold, out is 32767.
        int type, want, out;
    } const cases[] = {
        {"b left of a, touching", {10, 0, 20, 10}, {0, 5, 10, 15}, 1, 1, 0},
        {"b left of a, 5 apart", {15, 0, 20, 10}, {0, 10, 10, 15}, 1, 1, 5},
        {"b left of a but rows apart", {15, 0, 20, 10}, {0, 11, 10, 15}, 1, 0, 32767},
        {"b not left of a", {5, 0, 20, 10}, {0, 0, 10, 10}, 1, 0, 32767},
        {"b right of a, touching", {0, 0, 10, 10}, {10, 5, 20, 15}, 2, 1, 0},
        {"b right of a, 7 apart", {0, 0, 10, 10}, {17, 0, 20, 4}, 2, 1, 7},
        {"b below a", {0, 0, 10, 10}, {5, 13, 15, 20}, 4, 1, 3},
        {"b below a but columns apart", {0, 0, 10, 10}, {11, 13, 15, 20}, 4, 0, 32767},
        {"b above a", {0, 20, 10, 30}, {10, 0, 20, 18}, 8, 1, 2},
        {"b not above a", {0, 20, 10, 30}, {0, 0, 10, 21}, 8, 0, 32767},
        {"b covers 9/10 of the smaller", {0, 0, 10, 10}, {1, 0, 20, 10}, 16, 1, 0},
        {"b covers 8/10 of the smaller", {0, 0, 10, 10}, {2, 0, 20, 10}, 16, 0, 32767},
        {"cover needs a positive overlap", {0, 0, 10, 10}, {10, 0, 20, 10}, 16, 0, 32767},
        {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, 64, 1, 0},
        {"not equal", {1, 2, 3, 4}, {1, 2, 3, 5}, 64, 0, 32767},
        {"meet: overlap 5 x 5 of 15 x 15", {0, 0, 10, 10}, {5, 5, 15, 15}, 32, 1, 11},
        {"meet by touching: no area", {0, 0, 10, 10}, {10, 0, 20, 10}, 32, 1, 0},
        {"meet of a rectangle with itself", {0, 0, 10, 10}, {0, 0, 10, 10}, 32, 1, 100},
        {"meet of two lines: enclosing box without area", {0, 0, 0, 10}, {0, 5, 0, 15}, 32, 1, 0},
        {"no meet", {0, 0, 10, 10}, {11, 0, 20, 10}, 32, 0, 32767},
        {"any other type is meet", {0, 0, 10, 10}, {5, 5, 15, 15}, 99, 1, 11},
        {"type 0 is meet", {0, 0, 10, 10}, {5, 5, 15, 15}, 0, 1, 11},
        {"extreme boxes: meet without overflow",
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 32, 1, 100},
        {"extreme boxes: cover without overflow",
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN + 1, INT_MIN, INT_MAX, INT_MAX}, 16, 1, 0},
        {"extreme boxes: a quarter of the enclosing box",
         {INT_MIN, INT_MIN, 0, 0}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 32, 1, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int out = untouched;
        EXPECT_EQ(BeExistRelationship(&c.a, &c.b, c.type, &out), c.want);
        EXPECT_EQ(out, c.out);
        // The out pointer is optional, and leaving it away must not change the answer.
        EXPECT_EQ(BeExistRelationship(&c.a, &c.b, c.type, nullptr), c.want);
    }
    const ocr_rect r{0, 0, 1, 1};
    int out = untouched;
    // A missing rectangle answers 0 without writing out, whereas a relation that merely fails
    // writes 32767. One check of out after both calls covers the two of them.
    EXPECT_EQ(BeExistRelationship(nullptr, &r, 32, &out), 0);
    EXPECT_EQ(BeExistRelationship(&r, nullptr, 1, &out), 0);
    EXPECT_EQ(out, untouched);
}

// The two tests treat edges differently. Overlap needs a shared area, so rectangles that only
// touch do not overlap, although BeExistRelationship counts the same pair as a meet. Inside
// accepts coinciding edges, so a rectangle lies inside itself.
TEST(LayoutPredicates, RectangleOverlapAndInside) {
    struct Case {
        const char *why;
        ocr_rect a, b;
        int overlap, a_inside_b;
    } const cases[] = {
        {"touching edges do not overlap", {0, 0, 10, 10}, {10, 0, 20, 10}, 0, 0},
        {"touching rows do not overlap", {0, 0, 10, 10}, {0, 10, 10, 20}, 0, 0},
        {"one column shared", {0, 0, 10, 10}, {9, 0, 20, 10}, 1, 0},
        {"inside with coinciding edges", {0, 0, 10, 10}, {0, 0, 10, 10}, 1, 1},
        {"strictly inside", {2, 3, 4, 5}, {0, 0, 10, 10}, 1, 1},
        {"one edge out", {2, 3, 11, 5}, {0, 0, 10, 10}, 1, 0},
        {"apart", {0, 0, 1, 1}, {5, 5, 6, 6}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RectangleOverlap(&c.a, &c.b), c.overlap);
        // Overlap must answer the same either way round; inside is directional and is asked only
        // for a in b.
        EXPECT_EQ(RectangleOverlap(&c.b, &c.a), c.overlap);
        EXPECT_EQ(InsideRectangle(&c.a, &c.b), c.a_inside_b);
    }
    const ocr_rect r{0, 0, 1, 1};
    EXPECT_EQ(RectangleOverlap(nullptr, &r), 0);
    EXPECT_EQ(RectangleOverlap(&r, nullptr), 0);
    EXPECT_EQ(InsideRectangle(nullptr, &r), 0);
    EXPECT_EQ(InsideRectangle(&r, nullptr), 0);
}

// ---- relative size of a page's lines -------------------------------------------------

// A page of stack records: two blocks, the first with two subblocks. Lines are
// given by field id, reference size and the sizes (squares) of their characters.
struct TestPage {
    // One line of the page: its field id, the reference size that gets classed, and the sizes of
    // its characters, which supply the votes.
    struct LineShape {
        int fid, char_size;
        std::vector<int> sizes;
    };
    // One vector per line. The records link to each other by address, so these vectors keep their
    // size once linked and a page must not be copied.
    std::vector<std::vector<char_node>> chars;
    std::vector<line_node> lines;
    subblock_node subblocks[3]{};
    block_node blocks[2]{};
    // Hung on line_list2 below and given rel_size -1, so any write to it shows.
    line_node unwalked{};  // on a line_list2: never looked at

    explicit TestPage(const std::vector<LineShape> &shapes) : chars(shapes.size()), lines(shapes.size()) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            chars[i].resize(shapes[i].sizes.size());
            for (size_t j = 0; j < chars[i].size(); ++j) {
                const int e = shapes[i].sizes[j];
                // Right and bottom are inclusive, so the width is right - left + 1 = e. The height
                // is smaller from 3 upwards, so the tables hold only if it is not the height that
                // votes. Starting at 50, 60 keeps a bare right or bottom edge from passing for a
                // size.
                chars[i][j].coord = {50, 60, 50 + e - 1, 60 + e / 2};  // width e, height e / 2 + 1
                chars[i][j].next = j + 1 < chars[i].size() ? &chars[i][j + 1] : nullptr;
            }
            lines[i].fid = shapes[i].fid;
            lines[i].char_size = shapes[i].char_size;
            // Preset to a value that is not a class, since 0 is a real answer and could not be
            // told from a line that was never reached.
            lines[i].rel_size = -1;
            lines[i].char_list = chars[i].empty() ? nullptr : &chars[i][0];
        }
        // lines are spread over the three subblocks in turn
        line_node **tails[3] = {&subblocks[0].line_list, &subblocks[1].line_list, &subblocks[2].line_list};
        for (size_t i = 0; i < lines.size(); ++i) {
            *tails[i % 3] = &lines[i];
            tails[i % 3] = &lines[i].next;
        }
        // The first block holds subblocks 0 and 1, the second holds subblock 2. All other links
        // stay null from the zeroed arrays and end the walk.
        blocks[0].subblock_list = &subblocks[0];
        subblocks[0].next = &subblocks[1];
        blocks[0].next = &blocks[1];
        blocks[1].subblock_list = &subblocks[2];
        unwalked.rel_size = -1;
        subblocks[1].line_list2 = &unwalked;
    }
    // Classes come back in the order of the shapes given, not in the order the page is walked.
    std::vector<int> classes() const {
        std::vector<int> v;
        for (const line_node &l : lines) v.push_back(l.rel_size);
        return v;
    }
};

// Character sizes on field lines are counted in bins two wide, and the dominant bin gives z. Each
// line's char_size is then classed against z: above 4z is 5, above 1.5z is 4, above two thirds of
// z is 3, above a quarter is 2, and the rest is 1. Class 0 means no dominant size was found. Lines
// that do not vote are classed all the same.
TEST(LayoutPredicates, RecordRelativeSizeOfField) {
    const std::vector<int> thirties(6, 30);  // bin 15: z = 30
    struct Case {
        const char *why;
        std::vector<TestPage::LineShape> lines;
        // In the second case the lines with fid 5 and 0 hold eleven characters of size 200. If
        // they voted, z would be 200 and a size of 30, being under a quarter of that, would be
        // class 1 instead of 3.
        std::vector<int> want;
    } const cases[] = {
        {"z = 30: the thresholds 120, 45, 20 and 7",
         {{3, 121, thirties}, {4, 120, {}}, {6, 46, {}}, {7, 45, {}}, {8, 21, {}}, {0, 20, {}}, {1, 8, {}},
          {2, 7, {}}, {5, -3, {}}},
         {5, 4, 4, 3, 3, 2, 2, 1, 1}},
        {"only field lines vote",
         {{3, 30, {31, 30}}, {4, 30, {30, 31}}, {5, 30, {200, 200, 200, 200, 200, 200}},
          {0, 30, {200, 200, 200, 200, 200}}},
         {3, 3, 3, 3}},
        {"no field lines: no dominant size", {{0, 30, thirties}, {5, 30, thirties}, {9, 30, {}}}, {0, 0, 0}},
        {"a fifth of the votes is not enough",
         {{3, 30, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}}}, {0}},
        {"the first of two equal peaks wins: z = 20",
         {{3, 81, {20, 20, 20, 100, 100, 100}}, {0, 80, {}}}, {5, 4}},
        {"bin 198 lends half its count to the last bin looked at: z = 394",
         {{3, 394, {396, 396, 396, 396, 396}}, {0, 592, {}}}, {3, 4}},
        {"sizes from 400 vote nowhere", {{3, 30, {400, 401, 1000}}}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Built anew for each case because the call writes its result into the lines.
        TestPage page(c.lines);
        // The answer is 1 even when no dominant size exists, and for a null page below, so the
        // return value says nothing about whether lines were classed.
        EXPECT_EQ(RecordRelativeSizeOfField(&page.blocks[0]), 1);
        EXPECT_EQ(page.classes(), c.want);
        EXPECT_EQ(page.unwalked.rel_size, -1);
    }
    EXPECT_EQ(RecordRelativeSizeOfField(nullptr), 1);
}

}  // namespace
