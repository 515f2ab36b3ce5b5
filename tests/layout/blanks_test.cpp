// Blanks in tab lines through the public interface: the blank widths and the
// step threshold (with the Korean variants), blanks between characters and in
// front of the line, the cases that insert nothing, a price list whose gaps are
// known, and the rendered pages' ordinary text lines, which must get none.
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "pool_fixture.h"
#include "price_list.h"
#include "sample_pages.h"

using ocrk_test::price_line;
using ocrk_test::text_of;

namespace {

// Keeps the code parameters of the process as they were.
struct Blanks : ocrk_test::PoolFixture {
    uint8_t display = 0, index = 0;
    void SetUp() override {
        PoolFixture::SetUp();
        GetCodeParameter(&display, &index);
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
    }
    void TearDown() override {
        SetCodeParameter(display, index);
        PoolFixture::TearDown();
    }
};

char_node *glyph(const ocr_rect &box, int32_t code, bool with_cpnt, int32_t type = OCRK_CHAR_UNSET) {
    char_node *c = char_alloc();
    EXPECT_NE(c, OCRK_BAD_PTR);
    c->coord = box;
    c->cand_count = 1;
    c->cand_code[0] = code;
    c->char_type = type;
    if (with_cpnt) c->cpnt_list = cpnt_alloc();
    return c;
}

constexpr int32_t FULL = 1, HALF = -65;  // a double-byte class index, the letter A

struct PairCase {
    const char *why;
    int32_t index_set;
    int32_t vertical;
    int32_t char_size, size;
    ocr_rect p, n;
    int32_t p_code, p_type;
    bool n_has_cpnt;
    int expected;  // blanks between p and n
};

// Two characters on a line whose own start is the column's, so that only the
// pair can take blanks.
TEST_F(Blanks, BetweenTwoCharacters) {
    const int32_t BIG5 = CODE_BIG5, KSC = CODE_KSC, U = OCRK_CHAR_UNSET;
    const PairCase cases[] = {
        // horizontal, base 20: full 30, three_quarter 15, T 30; unit 9 (full-width p), 6 (single-byte p)
        {"step 70, gap 50, unit 9: gaps 50 41 32 23 14 take a blank, 5 does not",
         BIG5, 0, 20, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 5},
        {"behind a single-byte character the unit is 6", BIG5, 0, 20, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, HALF, U, true, 8},
        {"step 30 is not beyond T 30", BIG5, 0, 20, 20, {0, 0, 10, 19}, {30, 0, 49, 19}, FULL, U, true, 0},
        {"step 31 is: gap 21 takes two", BIG5, 0, 20, 20, {0, 0, 10, 19}, {31, 0, 49, 19}, FULL, U, true, 2},
        {"a gap equal to the unit takes none", BIG5, 0, 20, 20, {0, 0, 61, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        {"a gap one above the unit takes one", BIG5, 0, 20, 20, {0, 0, 60, 19}, {70, 0, 89, 19}, FULL, U, true, 1},
        {"behind a blank the gap is 0", BIG5, 0, 20, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, -32, OCRK_CHAR_BLANK, true, 0},
        {"in front of a character without components the gap is 0",
         BIG5, 0, 20, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, false, 0},
        {"overlapping neighbours far apart on the left: a negative gap takes none",
         BIG5, 0, 20, 20, {0, 0, 100, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        // char_size above twice size: the line's own size is the base
        {"char_size 50, size 20: base 50, unit 23, T 75", BIG5, 0, 50, 20, {0, 0, 20, 19}, {120, 0, 139, 19}, FULL, U, true, 4},
        {"char_size 40, size 20: base stays 20", BIG5, 0, 40, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 5},
        // Korean: T is three_quarter when base = size, and the unit grows by 1.3 in horizontal text
        {"KSC: unit 9 becomes 11", KSC, 0, 20, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 4},
        {"KSC: step 20 is beyond T 15", KSC, 0, 20, 20, {0, 0, 5, 19}, {20, 0, 39, 19}, FULL, U, true, 1},
        {"not KSC: the same step 20 is not", BIG5, 0, 20, 20, {0, 0, 5, 19}, {20, 0, 39, 19}, FULL, U, true, 0},
        {"KSC with base char_size: T is full (75), so step 70 takes none",
         KSC, 0, 50, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        {"KSC with base char_size: unit 23 becomes 29", KSC, 0, 50, 20, {0, 0, 20, 19}, {120, 0, 139, 19}, FULL, U, true, 3},
        // vertical: tops and bottoms, unit not halved, no Korean variant
        {"vertical, base 20: unit 18", BIG5, 1, 20, 20, {0, 0, 0, 20}, {0, 70, 0, 89}, FULL, U, true, 2},
        {"vertical under KSC: T stays 30 and the unit 18", KSC, 7, 20, 20, {0, 0, 0, 20}, {0, 70, 0, 89}, FULL, U, true, 2},
        {"vertical: step 30 is not beyond T", BIG5, 1, 20, 20, {0, 0, 0, 10}, {0, 30, 0, 49}, FULL, U, true, 0},
        {"vertical under KSC: step 25 is not beyond T 30 either", KSC, 1, 20, 20, {0, 0, 0, 0}, {0, 25, 0, 44}, FULL, U, true, 0},
        {"vertical: step 31 is, gap 31 takes one", BIG5, 1, 20, 20, {0, 0, 0, 0}, {0, 31, 0, 44}, FULL, U, true, 1},
        {"vertical ignores left and right", BIG5, 1, 20, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        // nothing to do
        {"char_size 0", BIG5, 0, 0, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        {"char_size negative", BIG5, 0, -5, 20, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        {"size 0", BIG5, 0, 20, 0, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        {"size 1: every width is 0, nothing is inserted", BIG5, 0, 1, 1, {0, 0, 20, 19}, {70, 0, 89, 19}, FULL, U, true, 0},
        {"size 2, single-byte p: unit 0", BIG5, 0, 2, 2, {0, 0, 20, 19}, {70, 0, 89, 19}, HALF, U, true, 0},
    };
    for (const PairCase &c : cases) {
        SCOPED_TRACE(c.why);
        SetCodeParameter(CODE_BIG5, c.index_set);
        line_node *l = line_alloc();
        ASSERT_NE(l, OCRK_BAD_PTR);
        l->char_size = c.char_size;
        char_node *p = glyph(c.p, c.p_code, true, c.p_type);
        char_node *n = glyph(c.n, FULL, c.n_has_cpnt);
        l->char_list = p;
        p->next = n;
        l->ori_coord = {40, 40, 500, 500};  // the column starts where the line does
        ASSERT_EQ(find_max_tabline_space_num(l, c.size, c.vertical, 40), 1);
        EXPECT_EQ(l->char_list, p);
        int blanks = 0;
        const char_node *x = p->next;
        for (; x && x != n; x = x->next) {
            EXPECT_EQ(x->char_type, OCRK_CHAR_BLANK);
            EXPECT_EQ(x->cand_code[0], -32);
            EXPECT_EQ(x->cpnt_list, nullptr);
            ++blanks;
        }
        EXPECT_EQ(x, n);
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(blanks, c.expected);
        line_free(l);
    }
    EXPECT_EQ(console(), "");
}

struct LeadCase {
    const char *why;
    int32_t vertical;
    int32_t char_size, size;
    int32_t start, origin;  // the line's ori_coord left (top when vertical), the column's start
    int expected;
};

TEST_F(Blanks, InFrontOfTheLine) {
    const LeadCase cases[] = {
        {"horizontal, base 20: lead 9, d 60 takes six (60 51 42 33 24 15)", 0, 20, 20, 100, 40, 6},
        {"vertical, base 20: lead 18, d 60 takes three", 1, 20, 20, 100, 40, 3},
        {"d equal to the lead takes one", 0, 20, 20, 49, 40, 1},
        {"d one short of the lead takes none", 0, 20, 20, 48, 40, 0},
        {"a line left of the column takes none", 0, 20, 20, 10, 40, 0},
        {"lead from char_size 50: 23", 0, 50, 20, 100, 40, 2},
        {"size 1: lead 0 inserts nothing", 0, 1, 1, 100, 40, 0},
        {"size 2: horizontal lead 0", 0, 2, 2, 100, 40, 0},
        {"size 2: vertical lead 1", 1, 2, 2, 45, 40, 5},
    };
    for (const LeadCase &c : cases) {
        SCOPED_TRACE(c.why);
        line_node *l = line_alloc();
        ASSERT_NE(l, OCRK_BAD_PTR);
        l->char_size = c.char_size;
        char_node *first = glyph({300, 300, 319, 319}, FULL, true);
        l->char_list = first;
        // only ori_coord says where the line starts; coord is not read
        l->ori_coord = {c.vertical ? 7 : c.start, c.vertical ? c.start : 7, 900, 900};
        l->coord = {0, 0, 900, 900};
        ASSERT_EQ(find_max_tabline_space_num(l, c.size, c.vertical, c.origin), 1);
        int blanks = 0;
        const char_node *x = l->char_list;
        for (; x && x != first; x = x->next) {
            EXPECT_EQ(x->char_type, OCRK_CHAR_BLANK);
            ++blanks;
        }
        EXPECT_EQ(x, first);
        EXPECT_EQ(blanks, c.expected);
        line_free(l);
    }
}

// Rows of a price list set with known gaps (see price_list.h): size 24 gives a
// step threshold of 36, a blank of 7 behind a single-byte character (the width
// of a space, so k spaces come back as k blanks once the step 7k + 12 passes 36,
// from four spaces on) and 11 behind a full-width one, and a lead of 11.
TEST_F(Blanks, PriceListColumnsComeBack) {
    struct Row {
        const char *why;
        std::string text;
        std::string expected;
    } const rows[] = {
        {"three columns after a three-space indent; the word space stays out",
         "   Green tea      3.50     4.20", "  Greentea      3.50     4.20"},
        {"three spaces are a word gap (step 33), four a column (step 40)",
         "Tea   1.20    0.90", "Tea1.20    0.90"},
        {"behind a full-width name, eleven spaces (80 columns of gap) take 7 blanks of 11",
         "@@@           4.80", "@@@       4.80"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        line_node *l = price_line(r.text, 100);
        l->char_size = 24;
        ASSERT_EQ(find_max_tabline_space_num(l, 24, 0, 100), 1);
        EXPECT_EQ(text_of(l), r.expected);
        for (const char_node *c = l->char_list; c; c = c->next)
            if (c->char_type == OCRK_CHAR_BLANK) {
                EXPECT_EQ(c->cand_count, 1);
                EXPECT_EQ(c->cand_code[0], -32);
                EXPECT_EQ(c->cand_dist[0], 0);
                EXPECT_EQ(c->cpnt_list, nullptr);
            }
        line_free(l);
    }
    EXPECT_EQ(console(), "");
}

TEST_F(Blanks, ASecondCallOnlyAddsTheIndentAgain) {
    line_node *l = price_line("   Green tea      3.50     4.20", 100);
    l->char_size = 24;
    find_max_tabline_space_num(l, 24, 0, 100);
    ASSERT_EQ(text_of(l), "  Greentea      3.50     4.20");
    EXPECT_EQ(l->char_count, 16);  // not recounted
    find_max_tabline_space_num(l, 24, 0, 100);
    EXPECT_EQ(text_of(l), "    Greentea      3.50     4.20");
    line_free(l);
}

TEST_F(Blanks, NullLineAnswersOne) {
    EXPECT_EQ(find_max_tabline_space_num(nullptr, 20, 0, 0), 1);
}

// The word spaces of running text are narrower than the step threshold: no line
// of the card or of the English page gets a blank, at the size it was set in.
TEST_F(Blanks, RenderedTextLinesGetNone) {
    for (const char *name : {"card_tc", "page_en"}) {
        sample_pages::Page page;
        std::string err;
        ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, page, &err)) << err;
        int line_no = 0;
        for (const sample_pages::Line &tl : page.lines) {
            SCOPED_TRACE(std::string(name) + " line " + std::to_string(line_no++));
            const int size = page.fonts[tl.font].pixel_size;
            line_node *l = line_alloc();
            ASSERT_NE(l, OCRK_BAD_PTR);
            char_node **tail = &l->char_list;
            int inked = 0;
            for (const sample_pages::Char &c : tl.chars) {
                if (!c.has_ink) continue;
                *tail = glyph({c.ink.left, c.ink.top, c.ink.right, c.ink.bottom},
                              c.code < 0x80 ? -static_cast<int32_t>(c.code) : 1, true);
                (*tail)->ori_coord = (*tail)->coord;
                tail = &(*tail)->next;
                ++inked;
            }
            UpdateLineInformation(l);
            l->char_size = size;
            ASSERT_EQ(find_max_tabline_space_num(l, size, 0, tl.ink.left), 1);
            UpdateLineInformation(l);
            EXPECT_EQ(l->char_count, inked);
            line_free(l);
        }
    }
}

}  // namespace
