// page_reader_test.cpp - the recognition steps of the page flow with the fake
// recogniser: what it reads becomes the records' characters and candidates
// (cells split, joined, dropped, made; characters the code set lacks left out;
// the candidate filters), a line it fails on keeps no text, the text and the
// code-set text come back through the kernel, and every record returns to its
// pool. The kernel's own block-list dump shows the candidates and field tags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "page_flow.h"
#include "page_reader.h"
#include "recognizer.h"
#include "sample_pages.h"
#include "utf8_text.h"

namespace {

using page_flow::Box;
using page_flow::Choice;
using page_flow::KnownChar;

std::string source() { return sample_pages::source_dir(); }

struct Tables {
    Tables() { set_code_converte_path((source() + "/data/codetables/").c_str()); }
};

const page_fields::WordLists &lists() {
    static page_fields::WordLists l;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        loaded = l.load(source() + "/data/wordlists", error);
        EXPECT_TRUE(loaded) << error;
    }
    return l;
}

std::string utf8(uint32_t cp) { return utf8_text::encode(cp); }

std::string without_spaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// A page of white paper with black boxes drawn on it.
struct Drawing {
    page_flow::Page page;
    Drawing(int w, int h) {
        page.width = w;
        page.height = h;
        page.bytes_per_row = (w + 7) / 8;
        page.dpi = 300;
        page.bits.assign(size_t(page.bytes_per_row) * size_t(h), 0);
    }
    void fill(const Box &b) {
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                page.bits[size_t(y) * size_t(page.bytes_per_row) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
};

KnownChar known(const Box &b, std::vector<Choice> choices, bool word_start = false) {
    KnownChar k;
    k.box = b;
    k.choices = std::move(choices);
    k.word_start = word_start;
    return k;
}

struct Outcome {
    page_flow::Status status;
    page_flow::Result result;
    std::string error, dump;
};

Outcome read(const page_flow::Page &page, std::vector<KnownChar> chars, int codeset, bool dump = false) {
    static Tables tables;
    auto fake = page_flow::make_fake(std::move(chars));
    page_flow::Options o;
    o.codeset = codeset;
    o.recognizer = fake.get();
    o.word_lists = &lists();
    // a file of this test's own: the tests of the suite run side by side
    const std::string dump_file = testing::TempDir() + "page_reader_test-" +
                                  testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                  std::to_string(getpid()) + ".dump";
    std::remove(dump_file.c_str());
    if (dump) o.dump_path = dump_file;
    Outcome r;
    r.status = page_flow::run(page, o, r.result, r.error);
    if (dump) {
        std::ifstream in(dump_file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        r.dump = ss.str();
        std::remove(dump_file.c_str());
    }
    return r;
}

// The card's characters as the fake knows them: every inked character of the
// truth with its text, a new word after a space.
std::vector<KnownChar> truth_chars(const sample_pages::Page &p) {
    std::vector<KnownChar> v;
    for (const sample_pages::Line &l : p.lines) {
        bool space = false;
        for (const sample_pages::Char &c : l.chars) {
            if (!c.has_ink) {
                space = true;
                continue;
            }
            v.push_back(known(Box{c.ink.left, c.ink.top, c.ink.right, c.ink.bottom}, {{utf8(c.code), 0.95f}},
                              space));
            space = false;
        }
    }
    return v;
}

page_flow::Page page_of(const sample_pages::Page &p) {
    page_flow::Page page;
    page.width = p.width;
    page.height = p.height;
    page.bytes_per_row = p.bytes_per_row;
    page.dpi = p.dpi;
    page.bits = p.bits;
    return page;
}

std::string truth_text(const sample_pages::Line &l) {
    std::string s;
    for (const sample_pages::Char &c : l.chars)
        if (c.has_ink) s += utf8(c.code);
    return s;
}

TEST(PageReader, ReadsTheCardAsTheRecogniserSaysAndGivesEveryRecordBack) {
    sample_pages::Page card;
    std::string err;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", card, &err)) << err;
    const Outcome r = read(page_of(card), truth_chars(card), CODE_BIG5);
    ASSERT_EQ(r.status, page_flow::ok) << r.error;
    EXPECT_TRUE(r.result.read);
    EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
    // every true line comes back whole, in reading order
    std::vector<std::string> found;
    for (const page_flow::LineFigures &l : r.result.line_figures) found.push_back(without_spaces(l.text));
    ASSERT_EQ(found.size(), card.lines.size());
    for (size_t i = 0; i < card.lines.size(); ++i) EXPECT_EQ(found[i], truth_text(card.lines[i])) << "line " << i;
    // a word break between Latin words is a blank, none between Chinese characters
    EXPECT_EQ(r.result.line_figures[1].text, "Ching-Han Chou");
    EXPECT_EQ(r.result.line_figures[0].text, "周景翰");
    // the same text in BIG5 bytes, through the kernel's codes
    EXPECT_EQ(r.result.code_text.substr(0, 7), "\xa9\x50\xb4\xba\xbf\xab\n");
    EXPECT_NEAR(r.result.line_figures[0].confidence, 0.95, 0.001);
}

// A row of glyph-sized boxes at y 40..69 (30 high), from x 20, 24 apart: the
// flow finds one line of them.
std::vector<Box> row_boxes(int n) {
    std::vector<Box> v;
    for (int i = 0; i < n; ++i) v.push_back(Box{20 + i * 34, 40, 20 + i * 34 + 23, 69});
    return v;
}

TEST(PageReader, CellsFollowTheRecogniser) {
    // a row of eight boxes; boxes 2 and 3 touch (one component, two characters to
    // the recogniser), boxes 5 and 6 are read as one character, a speck sits
    // between boxes 0 and 1 that the recogniser passes over
    Drawing d(400, 120);
    const std::vector<Box> boxes = row_boxes(8);
    for (const Box &b : boxes) d.fill(b);
    d.fill(Box{boxes[2].right, 44, boxes[3].left, 46});  // the bridge joining 2 and 3
    d.fill(Box{boxes[0].right + 4, 66, boxes[0].right + 6, 68});
    std::vector<KnownChar> chars;
    const char *const letters[] = {"a", "b", "c", "d", "e", "f", "", "h"};
    for (int i = 0; i < 8; ++i) {
        if (i == 6) continue;
        Box b = boxes[size_t(i)];
        if (i == 5) b.right = boxes[6].right;  // f spans two cells
        chars.push_back(known(b, {{letters[i], 0.9f}}));
    }
    const Outcome r = read(d.page, chars, CODE_ENGLISH, true);
    ASSERT_EQ(r.status, page_flow::ok) << r.error;
    EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
    ASSERT_EQ(r.result.line_figures.size(), 1u);
    const page_flow::LineFigures &l = r.result.line_figures[0];
    // (f is twice as wide as the rest, so the kernel's tab rule may put a blank
    // behind it)
    EXPECT_EQ(without_spaces(l.text), "abcdefh");
    ASSERT_EQ(l.chars.size(), 7u);
    // c and d were split apart at the middle of the bridge; f holds both cells
    EXPECT_LE(l.chars[2].right, (boxes[2].right + boxes[3].left) / 2 + 1);
    EXPECT_GE(l.chars[3].left, (boxes[2].right + boxes[3].left) / 2 - 1);
    EXPECT_EQ(l.chars[5].left, boxes[5].left);
    EXPECT_EQ(l.chars[5].right, boxes[6].right);
    // the speck is no character of the line
    EXPECT_EQ(l.chars[0].right, boxes[0].right);
}

TEST(PageReader, CandidatesAndFilters) {
    Drawing d(400, 120);
    const std::vector<Box> boxes = row_boxes(6);
    for (const Box &b : boxes) d.fill(b);
    std::vector<KnownChar> chars = {
        known(boxes[0], {{"2", 0.9f}}),
        // a letter between digits takes the digit its confusion group offers
        known(boxes[1], {{"O", 0.5f}}),
        known(boxes[2], {{"8", 0.9f}}),
        // three alternatives: distances rise, the confirmation is the first's
        known(boxes[3], {{"Q", 0.625f}, {"O", 0.25f}, {"0", 0.125f}}, true),
        // not a character of the code set (single bytes of code page 1252)
        known(boxes[4], {{"\xe4\xb8\x80", 0.9f}}),
        known(boxes[5], {{"x", 0.9f}, {"x", 0.5f}}),
    };
    const Outcome r = read(d.page, chars, CODE_ENGLISH, true);
    ASSERT_EQ(r.status, page_flow::ok) << r.error;
    EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
    ASSERT_EQ(r.result.line_figures.size(), 1u);
    // a blank where the recogniser began a word; the gap the dropped character
    // leaves is the kernel's tab rule's to fill
    EXPECT_EQ(r.result.line_figures[0].text.substr(0, 5), "208 Q");
    EXPECT_EQ(without_spaces(r.result.line_figures[0].text), "208Qx");
    // the dump prints each character's ten candidate cells and its confirmation
    const std::string tail = " EngIDX:  0   ConfirmIdx: ";
    EXPECT_NE(r.dump.find(" Q O 0" + std::string(14, ' ') + tail + "20 "), std::string::npos) << r.dump;
    EXPECT_NE(r.dump.find(" x" + std::string(18, ' ') + tail + "29 "), std::string::npos) << r.dump;
    // the widened list of the letter between digits, its digit first
    EXPECT_NE(r.dump.find(" 0 o O O" + std::string(12, ' ') + tail + "16 "), std::string::npos) << r.dump;
}

TEST(PageReader, ARareCharacterReadUnsurelyGivesWayToACommonOne) {
    // 乂 (BIG5 C940) is rare, 人 (A448) common
    Drawing d(400, 120);
    const std::vector<Box> boxes = row_boxes(4);
    for (const Box &b : boxes) d.fill(b);
    struct Case {
        float first;
        const char *text;
    } const cases[] = {{0.4f, "人一人一"}, {0.9f, "乂一乂一"}};
    for (const Case &c : cases) {
        std::vector<KnownChar> chars;
        for (int i = 0; i < 4; ++i)
            chars.push_back(i % 2 ? known(boxes[size_t(i)], {{"一", 0.9f}})
                                  : known(boxes[size_t(i)], {{"乂", c.first}, {"人", 0.3f}}));
        const Outcome r = read(d.page, chars, CODE_BIG5);
        ASSERT_EQ(r.status, page_flow::ok) << r.error;
        ASSERT_EQ(r.result.line_figures.size(), 1u);
        EXPECT_EQ(r.result.line_figures[0].text, c.text) << "first confidence " << c.first;
    }
}

// Blanks come where the page has a gap: none for a wide letter gap between two
// Chinese characters (the kernel's tab rule puts one there), some for a gap
// of more than a character; in Korean one for a word gap where the recogniser
// began a word, none between a number and the Hangul unit that touches it.
TEST(PageReader, BlanksStandWhereThePageHasAGap) {
    struct Glyph {
        const char *text;
        int width, gap_before;  // pixels
        bool word_start;
    };
    struct Case {
        int codeset;
        std::vector<Glyph> glyphs;
        const char *text;
    } const cases[] = {
        // a letter gap of 14 pixels (a photograph's) and one of 40 (a field gap)
        {CODE_BIG5,
         {{"台", 24, 0, true}, {"北", 24, 4, true}, {"市", 24, 4, true}, {"大", 24, 14, true},
          {"安", 24, 4, true}, {"區", 24, 4, true}, {"電", 24, 40, true}, {"話", 24, 4, true}},
         "台北市大安區 電話"},
        // "서울 12길": a word gap of 10 pixels, a number and its unit 3 apart
        {CODE_KSC,
         {{"서", 24, 0, true}, {"울", 24, 3, false}, {"1", 12, 10, true}, {"2", 12, 3, false},
          {"길", 24, 3, true}, {"3", 12, 10, true}, {"4", 12, 3, false}},
         "서울 12길 34"},
        // "(02) 2736": a word space of 10 pixels the recogniser ran over, its
        // letter gaps 3 on both sides
        {CODE_BIG5,
         {{"(", 6, 0, true}, {"0", 12, 3, false}, {"2", 12, 3, false}, {")", 6, 3, false},
          {"2", 12, 10, false}, {"7", 12, 3, false}, {"3", 12, 3, false}, {"6", 12, 3, false}},
         "(02) 2736"},
        // digits set evenly 12 apart (full-width ones, or a letter-spaced line)
        // are one word where the recogniser saw one, however the kernel's tab
        // rule takes their gaps
        {CODE_BIG5,
         {{"0", 12, 0, true}, {"4", 12, 12, false}, {"5", 12, 12, false}, {"-", 8, 12, false},
          {"2", 12, 12, false}, {"2", 12, 12, false}, {"3", 12, 12, false}},
         "045-223"},
        // a full-width comma read as "," in the middle of its cell, the
        // recogniser beginning a word at it and after it; a label's bracket
        {CODE_BIG5,
         {{"巷", 24, 0, true}, {"裡", 24, 4, true}, {",", 6, 9, true}, {"藏", 24, 9, true}, {"著", 24, 4, true},
          {"(", 6, 12, true}, {"0", 12, 3, false}, {")", 6, 3, false}},
         "巷裡,藏著 (0)"},
    };
    for (const Case &c : cases) {
        Drawing d(420, 120);
        std::vector<KnownChar> chars;
        int x = 20;
        for (const Glyph &gl : c.glyphs) {
            x += gl.gap_before;
            const Box b{x, 40, x + gl.width - 1, 69};
            d.fill(b);
            chars.push_back(known(b, {{gl.text, 0.95f}}, gl.word_start));
            x += gl.width;
        }
        const Outcome r = read(d.page, chars, c.codeset);
        ASSERT_EQ(r.status, page_flow::ok) << r.error;
        EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
        ASSERT_EQ(r.result.line_figures.size(), 1u) << c.text;
        // the kernel's tab rule gives a wide gap as many blanks as it is wide
        std::string text = r.result.line_figures[0].text;
        for (size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PageReader, ALineTheRecogniserFailsOnKeepsNoText) {
    sample_pages::Page card;
    std::string err;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", card, &err)) << err;
    std::vector<KnownChar> chars = truth_chars(card);
    // the first character of the name fails its line
    chars[0].choices[0].text.clear();
    const Outcome r = read(page_of(card), chars, CODE_BIG5, true);
    ASSERT_EQ(r.status, page_flow::ok) << r.error;
    EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
    ASSERT_EQ(r.result.line_figures.size(), card.lines.size());
    EXPECT_EQ(r.result.line_figures[0].text, "");
    EXPECT_EQ(r.result.line_figures[0].confidence, 0);
    EXPECT_EQ(without_spaces(r.result.line_figures[1].text), "Ching-HanChou");
    // the page's text starts with the lines that were read
    EXPECT_EQ(r.result.text.rfind("Ching-Han Chou\n", 0), 0u) << r.result.text;
}

TEST(PageReader, AnEmptyPageHasNoTextAndNoFields) {
    Drawing d(200, 100);
    const Outcome r = read(d.page, {}, CODE_BIG5);
    ASSERT_EQ(r.status, page_flow::ok) << r.error;
    EXPECT_TRUE(r.result.read);
    EXPECT_EQ(r.result.text, "");
    EXPECT_TRUE(r.result.fields.name.empty());
    EXPECT_TRUE(r.result.fields.phone.empty());
}

// n records of a pool, taken and given back at once.
template <class T>
std::set<const void *> taken(int n, T *(*take)(), int (*give)(T *)) {
    std::vector<T *> v;
    for (int i = 0; i < n; ++i) v.push_back(take());
    for (T *r : v) give(r);
    return std::set<const void *>(v.begin(), v.end());
}

TEST(PageReader, FieldsOfPlainLinesGiveTheirRecordsBack) {
    static Tables tables;
    std::vector<page_reader::PlainLine> lines = {
        {"周景翰", Box{64, 63, 291, 135}, 'h', {}},
        {"電話 (02) 2736-5108", Box{64, 443, 330, 484}, 'h', {}},
        {"E-mail: chinghan.chou@yaochuan.example", Box{64, 485, 632, 526}, 'h', {}},
    };
    // a record given back is the next one its pool hands out: taking as many as
    // the call can have used, before and after it, gives the same records when
    // it gave back every one it took
    const auto pools = [] {
        return std::make_tuple(taken(1, block_alloc, block_free), taken(1, subblock_alloc, subblock_free),
                               taken(3, line_alloc, line_free), taken(64, char_alloc, char_free));
    };
    const auto before = pools();
    page_fields::Fields f;
    page_reader::fields_of_lines(lines, CODE_BIG5, lists(), f);
    EXPECT_TRUE(before == pools());
    EXPECT_EQ(lines[2].kind, page_fields::Kind::email);
    ASSERT_EQ(f.email.size(), 1u);
    EXPECT_EQ(f.email[0], "chinghan.chou@yaochuan.example");
}

}  // namespace

TEST(PageReader, ALabelJoinsItsValueButNotACellAcrossARule) {
    // two rows of a two-letter label and a five-letter value, far enough apart to
    // be lines of their own; on the second row a rule stands between them, as
    // between two cells of a table
    Drawing d(700, 260);
    std::vector<KnownChar> chars;
    const char *const letters[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (int row = 0; row < 2; ++row) {
        const int top = 40 + row * 110;
        for (int i = 0; i < 7; ++i) {
            const int left = 20 + i * 34 + (i >= 2 ? 80 : 0);
            const Box b{left, top, left + 23, top + 29};
            d.fill(b);
            chars.push_back(known(b, {{letters[i], 0.9f}}, i == 0 || i == 2));
        }
    }
    d.fill(Box{120, 130, 122, 230});  // the rule of the second row
    const Outcome r = read(d.page, chars, CODE_ENGLISH);
    ASSERT_EQ(r.status, page_flow::ok) << r.error;
    EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
    std::vector<std::string> texts;
    for (const page_flow::LineFigures &l : r.result.line_figures) texts.push_back(without_spaces(l.text));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"AB", "ABCDEFG", "CDEFG"}));
}

// A symbol that reads a glyph's ink again is no character of its own: a sign
// lying inside a narrow letter's box (the Latin model's "-" inside an "h"), a
// CJK character read twice over one glyph (三 as ミミ, both boxes inside it).
// Two glyphs read as the same character twice, and a sign beside a letter,
// stay.
TEST(PageReader, ASymbolOverItsNeighboursInkIsDropped) {
    struct Sym {
        const char *text;
        int left, right;  // the recogniser's box along the line
        float confidence;
    };
    struct Case {
        int codeset;
        int glyph_width, gap;
        std::vector<Sym> syms;  // over glyphs drawn where the cases put them
        int glyphs;
        const char *text;
    } const cases[] = {
        // four narrow letters 14 wide, 6 apart: "a" "h" "n" "d"; a "-" inside the h
        {CODE_ENGLISH, 14, 6, {{"a", 20, 33, 0.99f}, {"-", 42, 48, 0.99f}, {"h", 40, 53, 0.99f},
                               {"n", 60, 73, 0.99f}, {"d", 80, 93, 0.99f}}, 4, "ahnd"},
        // a "-" between the letters is the page's own
        {CODE_ENGLISH, 14, 6, {{"a", 20, 33, 0.99f}, {"h", 40, 53, 0.99f}, {"-", 54, 59, 0.99f},
                               {"n", 60, 73, 0.99f}, {"d", 80, 93, 0.99f}}, 4, "ah-nd"},
        // 三 read twice over the second glyph, the surer reading kept
        {CODE_BIG5, 28, 6, {{"一", 20, 47, 0.99f}, {"三", 54, 62, 0.9f}, {"三", 68, 76, 0.97f},
                            {"二", 88, 115, 0.99f}}, 3, "一三二"},
        // 三三 on two glyphs
        {CODE_BIG5, 28, 6, {{"一", 20, 47, 0.99f}, {"三", 54, 81, 0.99f}, {"三", 88, 115, 0.99f},
                            {"二", 122, 149, 0.99f}}, 4, "一三三二"},
    };
    for (const Case &c : cases) {
        Drawing d(400, 120);
        for (int i = 0; i < c.glyphs; ++i) {
            const int left = 20 + i * (c.glyph_width + c.gap);
            d.fill(Box{left, 40, left + c.glyph_width - 1, 69});
        }
        std::vector<KnownChar> chars;
        for (const Sym &s : c.syms) chars.push_back(known(Box{s.left, 40, s.right, 69}, {{s.text, s.confidence}}));
        const Outcome r = read(d.page, chars, c.codeset);
        ASSERT_EQ(r.status, page_flow::ok) << r.error;
        EXPECT_TRUE(r.result.pools.all_returned) << r.result.pools.problem;
        ASSERT_EQ(r.result.line_figures.size(), 1u) << c.text;
        const page_flow::LineFigures &l = r.result.line_figures[0];
        EXPECT_EQ(without_spaces(l.text), c.text);
        // every glyph is one character, none a sliver of another
        std::vector<char32_t> cps;
        ASSERT_TRUE(utf8_text::code_points(c.text, cps));
        EXPECT_EQ(l.chars.size(), cps.size()) << c.text;
    }
}

// Which lines the recogniser is told look Latin. A line of a serif face has
// cells as wide as the line is thick (a serif M, two letters a serif joins, as
// "el" or "1-"), but no taller than its digits: Latin. A label of two CJK
// characters before a number has square cells that stand above the digits: not
// Latin, however many digits follow.
TEST(PageReader, SquareCellsAsTallAsTheDigitsAreLatinLetters) {
    struct Glyph {
        int width, top, height;  // top from the line's top
        const char *text;
    };
    const Glyph digit{10, 0, 18, "0"}, wide{18, 0, 18, "M"};
    const Glyph label{24, 0, 24, "日"}, low_digit{10, 4, 17, "0"};
    struct Case {
        const char *what;
        std::vector<Glyph> glyphs;
        bool latin;
    };
    std::vector<Glyph> serif(18, digit);
    serif[1] = wide;   // "el" joined
    serif[9] = wide;   // "1-" joined
    std::vector<Glyph> labelled(12, low_digit);
    labelled.insert(labelled.begin(), 2, label);
    std::vector<Glyph> capitals_alone = {wide, wide, wide, digit, wide, wide};
    const Case cases[] = {
        {"a serif line, two wide cells among digits", serif, true},
        {"a CJK label before a number", labelled, false},
        // too few narrow cells to tell the digits' height: square cells count
        {"wide cells with hardly a digit", capitals_alone, false},
    };
    for (const Case &c : cases) {
        Drawing d(600, 120);
        std::vector<KnownChar> chars;
        int left = 30;
        for (const Glyph &g : c.glyphs) {
            // an outline with a bar across its middle, strokes two pixels thick
            const int top = 40 + g.top, right = left + g.width - 1, bottom = top + g.height - 1;
            d.fill(Box{left, top, right, top + 1});
            d.fill(Box{left, bottom - 1, right, bottom});
            d.fill(Box{left, top, left + 1, bottom});
            d.fill(Box{right - 1, top, right, bottom});
            d.fill(Box{left, (top + bottom) / 2, right, (top + bottom) / 2 + 1});
            chars.push_back(known(Box{left, top, right, bottom}, {{g.text, 0.95f}}));
            left = right + 4;
        }
        struct Recording : page_flow::Recognizer {
            std::unique_ptr<page_flow::Recognizer> inner;
            std::vector<bool> latin;
            bool read_line(const page_flow::LineImage &line, std::vector<page_flow::Symbol> &symbols,
                           std::string &error) override {
                latin.push_back(line.latin);
                return inner->read_line(line, symbols, error);
            }
            std::string describe() const override { return "recording"; }
        } recording;
        recording.inner = page_flow::make_fake(std::move(chars));
        static Tables tables;
        page_flow::Options o;
        o.codeset = CODE_BIG5;
        o.recognizer = &recording;
        o.word_lists = &lists();
        page_flow::Result result;
        std::string error;
        ASSERT_EQ(page_flow::run(d.page, o, result, error), page_flow::ok) << error;
        EXPECT_TRUE(result.pools.all_returned) << result.pools.problem;
        EXPECT_EQ(recording.latin, std::vector<bool>{c.latin}) << c.what;
    }
}
