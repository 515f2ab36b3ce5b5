// Line and subblock metrics through the public interface. Rendered text first:
// subblocks and lines built from the ink boxes of the sample pages must measure
// the character size, pitch, gap and line extent that the renderer drew, in
// horizontal text and transposed into vertical text, and ideographs cut in two
// must be measured whole when the mode asks for it. Then small hand-made cases
// for what the rendering cannot show: the half-width votes, the confirmed-
// character weight, the bins of s pixels, values beyond the bins, the gap
// fallback and the blanks around characters of kind 2, and the ideograph sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "codecvt/reference_codec.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "pool_fixture.h"
#include "sample_pages.h"
#include "tree_fixture.h"

using ocrk_test::PoolFixture;

// Two layout_parameters are equal field for field; a failed comparison prints
// every field by name.
bool operator==(const layout_parameter &a, const layout_parameter &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
void PrintTo(const layout_parameter &p, std::ostream *os) {
    *os << "{width " << p.char_width << ", height " << p.char_height << ", pitch " << p.char_pitch
        << ", conf " << p.width_conf << "/" << p.height_conf << "/" << p.pitch_conf << ", gap "
        << p.char_gap << ", left " << p.left_gap << ", right " << p.right_gap << ", direction "
        << p.direction << ", extent " << p.line_extent << ", size_valid " << p.size_valid
        << ", gap_valid " << p.gap_valid << "}";
}

namespace {

// The record is thirteen 32-bit fields, in the order of the header.
static_assert(sizeof(layout_parameter) == 13 * sizeof(int32_t), "layout_parameter size");
static_assert(offsetof(layout_parameter, char_gap) == 6 * sizeof(int32_t), "char_gap");
static_assert(offsetof(layout_parameter, gap_valid) == 12 * sizeof(int32_t), "gap_valid");

constexpr int32_t H = OCRK_DIR_HORIZONTAL;
constexpr int32_t V = OCRK_DIR_VERTICAL;

// ---- building records ---------------------------------------------------------------

// A character with a working box; width and height come from UpdateLineInformation.
struct Ch {
    ocr_rect box;
    int32_t type = 0;
    int32_t code = 0;  // cand_code[0]
    int8_t confirm = 0;
    int attr9 = 0;
};

// A record from its pool; the test fails when the pool has none.
template <class T> T *taken(T *record) {
    EXPECT_NE(static_cast<void *>(record), OCRK_BAD_PTR) << "the pools ran out while building a test";
    return record;
}

// Links one record made from each item into the list at head, in order.
template <class T, class Items, class Make> void link_all(T **head, const Items &items, Make make) {
    for (const auto &item : items) {
        *head = make(item);
        head = &(*head)->next;
    }
}

char_node *make_char(const Ch &c) {
    char_node *n = taken(char_alloc());
    n->coord = n->ori_coord = c.box;
    n->char_type = c.type;
    n->cand_code[0] = c.code;
    n->cand_count = 1;
    n->confirm_idx = c.confirm;
    if (c.attr9) set_attribute(9, n->attr, 1);
    return n;
}

line_node *make_line(const std::vector<Ch> &chars, int32_t direction, int32_t char_size) {
    line_node *l = taken(line_alloc());
    l->direction = direction;
    l->char_size = char_size;
    link_all(&l->char_list, chars, make_char);
    UpdateLineInformation(l);
    return l;
}

subblock_node *make_subblock(const std::vector<std::vector<Ch>> &lines, int32_t direction,
                             int32_t char_size) {
    subblock_node *s = taken(subblock_alloc());
    s->direction = direction;
    s->char_size = char_size;
    link_all(&s->line_list, lines,
             [&](const std::vector<Ch> &chars) { return make_line(chars, direction, char_size); });
    UpdataSubblockInformation(s);
    return s;
}

// n characters of w x h along a horizontal line from x = left, each gap after the
// one before: the next one's left minus this one's right (so 1 for boxes that
// touch, as the metrics count a gap).
std::vector<Ch> row(int n, int w, int h, int gap, int32_t type, int left = 10, int top = 10) {
    std::vector<Ch> v;
    for (int i = 0; i < n; ++i, left += w - 1 + gap) v.push_back({{left, top, left + w - 1, top + h - 1}, type});
    return v;
}

// The same characters written down a vertical line: x and y exchanged.
std::vector<Ch> transposed(std::vector<Ch> v) {
    for (Ch &c : v) c.box = {c.box.top, c.box.left, c.box.bottom, c.box.right};
    return v;
}

std::vector<Ch> operator+(std::vector<Ch> a, const std::vector<Ch> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A layout_parameter filled with a value no function writes, to see what is left alone.
layout_parameter scribbled() {
    layout_parameter p;
    int32_t *f = reinterpret_cast<int32_t *>(&p);
    for (int i = 0; i < 13; ++i) f[i] = -777;
    return p;
}

// ---- the rendered pages -----------------------------------------------------------------

// A page's code set, and the code page of its double-byte code (with iconv's name
// for it where that is not "CP" and the number).
struct Script {
    const char *page;
    int32_t code_set;
    unsigned code_page;
    const char *iconv_name;
};
void PrintTo(const Script &s, std::ostream *os) { *os << s.page; }

const Script sc{"page_sc", CODE_GB, 936, "GB2312"};
const Script ja{"page_ja", CODE_SJIS, 932, nullptr};
const Script ko{"page_ko", CODE_KSC, 949, nullptr};
const Script tc{"card_tc", CODE_BIG5, 950, "BIG5"};

// The class index a recognizer of the page's code set gives the code point: a
// double-byte code through the kernel's own conversion, ASCII as minus its byte.
int32_t class_index(uint32_t cp, const Script &s) {
    if (cp < 0x80) return -static_cast<int32_t>(cp);
    ocrk_test::ReferenceCodec codec(s.code_page, s.iconv_name);
    if (!codec.ok()) {
        ADD_FAILURE() << "no converter for code page " << s.code_page;
        return 0;
    }
    const uint32_t code = codec.double_byte_code(cp);
    if (code == 0) return 0;
    switch (s.code_set) {
    case CODE_BIG5: return BIG5_to_index(code);
    case CODE_GB: return GB_to_index(code);
    case CODE_SJIS: return SJIS_to_index(code);
    default: return KSC_to_index(code);
    }
}

// The full-width letters, which a recognizer marks as double-byte characters
// (kind 1): ideographs, Hangul syllables and kana. Punctuation, digits and Latin
// stay kind 0.
bool full_width_letter(uint32_t cp) {
    return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0x3041 && cp <= 0x30FF);
}
bool kana(uint32_t cp) { return cp >= 0x3041 && cp <= 0x30FF; }

// What the renderer knows of a set of lines: the sizes it drew, gathered over the
// full-width letters (ink width, height and advance of each; the blank and the
// centre distance between two neighbouring ones), and the lines' thickest ink.
struct Drawn {
    std::vector<int> width, height, advance, blank, kanji_width, kanji_height;
    int extent_sum = 0, extent_max = 0, lines = 0;

    void add(const sample_pages::Line &tl) {
        const sample_pages::Char *prev = nullptr;
        int thickest = 0;
        for (const sample_pages::Char &c : tl.chars) {
            if (!c.has_ink) continue;  // a space is no character of the line
            thickest = std::max(thickest, c.ink.height());
            if (full_width_letter(c.code)) {
                width.push_back(c.ink.width());
                height.push_back(c.ink.height());
                advance.push_back(c.cell.width());
                if (!kana(c.code)) {
                    kanji_width.push_back(c.ink.width());
                    kanji_height.push_back(c.ink.height());
                }
                if (prev && full_width_letter(prev->code)) blank.push_back(c.ink.left - prev->ink.right);
            }
            prev = &c;
        }
        extent_sum += thickest;
        extent_max = std::max(extent_max, thickest);
        ++lines;
    }
};

// The middle half of what was drawn, widened by one bin of s pixels: a histogram
// peak, smoothed over five bins and taken at the first of equal maxima, lies
// where the values crowd, which is inside the quartiles give or take a bin.
struct Range {
    int low, high;
};
Range middle_half(std::vector<int> v, int s) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {0, -1};
    return {v[(v.size() - 1) / 4] - s, v[3 * (v.size() - 1) / 4] + s};
}
int median(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

#define EXPECT_IN(value, range) \
    EXPECT_TRUE((value) >= (range).low && (value) <= (range).high) \
        << #value " = " << (value) << ", drawn " << (range).low << ".." << (range).high

struct Rendered {
    sample_pages::Page page;
    bool load(const Script &s) {
        std::string err;
        const bool ok = sample_pages::load(sample_pages::samples_dir(), s.page, page, &err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }

    // The characters of a rendered line with their ink boxes as working boxes;
    // transposed into a vertical line when asked. Every cut-th full-width letter
    // but the last of each group is cut in two at its middle (0: none cut).
    std::vector<Ch> chars(const sample_pages::Line &tl, const Script &s, bool vertical, int cut = 0) const {
        std::vector<Ch> v;
        int letters = 0;
        for (const sample_pages::Char &c : tl.chars) {
            if (!c.has_ink) continue;
            Ch ch{{c.ink.left, c.ink.top, c.ink.right, c.ink.bottom}, 0, class_index(c.code, s)};
            if (full_width_letter(c.code) && ch.code > 0) ch.type = 1;
            if (cut && ch.type == 1 && ++letters % cut != 0) {
                const int mid = (c.ink.left + c.ink.right) / 2;
                Ch right = ch;
                ch.box.right = mid - 1;
                right.box.left = mid + 1;
                v.push_back(ch);
                v.push_back(right);
            } else {
                v.push_back(ch);
            }
        }
        return vertical ? transposed(v) : v;
    }

    // A subblock of the lines set in one font, and what was drawn of them.
    subblock_node *subblock(const Script &s, int font, bool vertical, Drawn *drawn, int cut = 0) const {
        std::vector<std::vector<Ch>> lines;
        for (const sample_pages::Line &tl : page.lines)
            if (tl.font == font) {
                lines.push_back(chars(tl, s, vertical, cut));
                if (drawn) drawn->add(tl);
            }
        return make_subblock(lines, vertical ? V : H, page.fonts[font].pixel_size);
    }
};

// Body text of the three text pages: the lines in font 1.
class RenderedBody : public PoolFixture, public ::testing::WithParamInterface<Script> {};

INSTANTIATE_TEST_SUITE_P(Pages, RenderedBody, ::testing::Values(sc, ja, ko),
                         [](const auto &info) { return std::string(info.param.page); });

// The subblock of body lines measures what the renderer drew; written down
// vertical lines instead, it measures the same with width and height exchanged.
// The records are only read.
TEST_P(RenderedBody, SubblockMeasuresTheDrawnSizes) {
    Rendered r;
    ASSERT_TRUE(r.load(GetParam()));
    const int em = r.page.fonts[1].pixel_size;
    ASSERT_LT(em, 64);  // one bin is one pixel
    Drawn drawn;
    subblock_node *sb = r.subblock(GetParam(), 1, false, &drawn);
    const std::string before = ocrk_test::snapshot(ocrk_test::walk(sb));

    layout_parameter p = scribbled();
    get_parameter_of_subblock(sb, &p, 0);
    EXPECT_EQ(ocrk_test::snapshot(ocrk_test::walk(sb)), before) << "the metrics changed a record";

    EXPECT_IN(p.char_width, middle_half(drawn.width, 1));
    EXPECT_IN(p.char_height, middle_half(drawn.height, 1));
    // Ideographs are drawn inside the em square, filling most of it.
    EXPECT_LE(p.char_width, em);
    EXPECT_LE(p.char_height, em);
    EXPECT_GE(p.char_width * 5, em * 4);
    EXPECT_GE(p.char_height * 5, em * 4);
    // Full-width letters advance by one em in Chinese and Japanese; the Korean
    // font's Hangul are narrower. The pitch is the advance, within a bin.
    const int advance = median(drawn.advance);
    if (GetParam().code_set != CODE_KSC) {
        EXPECT_EQ(advance, em);
    }
    EXPECT_NEAR(p.char_pitch, advance, 1);
    EXPECT_IN(p.char_gap, middle_half(drawn.blank, 1));
    EXPECT_EQ(p.gap_valid, 1);
    EXPECT_EQ(p.line_extent, drawn.extent_sum / drawn.lines);
    EXPECT_EQ(p.size_valid, 1);
    EXPECT_EQ(p.direction, H);
    // no character of kind 2: nothing voted the blanks around one
    EXPECT_EQ(p.left_gap, 0);
    EXPECT_EQ(p.right_gap, 0);

    subblock_node *vsb = r.subblock(GetParam(), 1, true, nullptr);
    layout_parameter q = scribbled();
    get_parameter_of_subblock(vsb, &q, 0);
    // width and height exchanged; their confidences come from votes of their own
    layout_parameter want = p;
    std::swap(want.char_width, want.char_height);
    want.width_conf = q.width_conf;
    want.height_conf = q.height_conf;
    want.direction = V;
    EXPECT_EQ(q, want);

    subblock_free(sb);
    subblock_free(vsb);
}

// Ideographs cut in two at their middle, as a segmenter cuts 明 into 日 and 月:
// the width measures half an ideograph until the second estimate, which mode 0
// and 1 run for a subblock and every mode but 2 for a line, puts the pieces
// back together. Every cut-th letter is left whole.
TEST_P(RenderedBody, CutIdeographsAreMeasuredWholeWhenTheModeAsks) {
    Rendered r;
    ASSERT_TRUE(r.load(GetParam()));
    Drawn drawn;
    subblock_node *whole = r.subblock(GetParam(), 1, false, &drawn);
    layout_parameter uncut{};
    get_average_chinese_size_of_subblock(whole, &uncut, 0);
    const Range half_width{middle_half(drawn.width, 1).low / 2 - 1, middle_half(drawn.width, 1).high / 2 + 1};

    for (int cut : {2, 3}) {
        SCOPED_TRACE("every letter but each " + std::to_string(cut) + "th cut");
        subblock_node *sb = r.subblock(GetParam(), 1, false, nullptr, cut);
        for (int32_t mode : {0, 1, 2, 3, -1}) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            layout_parameter p{};
            get_average_chinese_size_of_subblock(sb, &p, mode);
            EXPECT_EQ(p.char_height, uncut.char_height);
            if (mode == 0 || mode == 1)
                EXPECT_IN(p.char_width, middle_half(drawn.width, 1));
            else
                EXPECT_IN(p.char_width, half_width);
        }
        // The line form on the longest line: every mode but 2 refines.
        const line_node *longest = sb->line_list;
        for (const line_node *l = sb->line_list; l; l = l->next)
            if (l->char_count > longest->char_count) longest = l;
        for (int32_t mode : {0, 2, 3}) {
            layout_parameter p{};
            get_average_chinese_size_of_line(longest, &p, mode);
            if (mode != 2)
                EXPECT_IN(p.char_width, middle_half(drawn.width, 1)) << "line, mode " << mode;
            else
                EXPECT_IN(p.char_width, half_width) << "line, mode 2";
        }
        subblock_free(sb);
    }
    subblock_free(whole);
}

// Each long line alone measures what was drawn on it. Korean is left out of the
// pitch: its words stand apart, and across a word space the centres lie a
// little above the reference size, where a vote weighs most.
TEST_P(RenderedBody, LinesMeasureTheirDrawnSizes) {
    Rendered r;
    ASSERT_TRUE(r.load(GetParam()));
    for (const sample_pages::Line &tl : r.page.lines) {
        if (tl.font != 1 || tl.chars.size() < 20) continue;
        Drawn drawn;
        drawn.add(tl);
        line_node *l = make_line(r.chars(tl, GetParam(), false), H, r.page.fonts[1].pixel_size);
        layout_parameter p = scribbled();
        get_parameter_of_line(l, &p, 0);
        SCOPED_TRACE("line at baseline " + std::to_string(tl.baseline));
        EXPECT_IN(p.char_width, middle_half(drawn.width, 1));
        EXPECT_IN(p.char_height, middle_half(drawn.height, 1));
        if (GetParam().code_set != CODE_KSC) {
            EXPECT_NEAR(p.char_pitch, median(drawn.advance), 1);
            EXPECT_IN(p.char_gap, middle_half(drawn.blank, 1));
        }
        EXPECT_EQ(p.line_extent, drawn.extent_max);
        EXPECT_EQ(p.gap_valid, 1);
        line_free(l);
    }
}

// Titles are set large enough (75 to 87 pixels) that one bin covers two pixels:
// every size comes out even, and still within a bin of what was drawn.
TEST_P(RenderedBody, TitleIsMeasuredInBinsOfTwoPixels) {
    Rendered r;
    ASSERT_TRUE(r.load(GetParam()));
    const int em = r.page.fonts[0].pixel_size;
    ASSERT_GE(em, 64);
    ASSERT_LT(em, 128);
    for (const sample_pages::Line &tl : r.page.lines) {
        if (tl.font != 0) continue;
        Drawn drawn;
        drawn.add(tl);
        line_node *l = make_line(r.chars(tl, GetParam(), false), H, em);
        layout_parameter p{};
        get_average_chinese_size_of_line(l, &p, 0);
        EXPECT_EQ(p.char_width % 2, 0);
        EXPECT_EQ(p.char_height % 2, 0);
        EXPECT_EQ(p.char_pitch % 2, 0);
        EXPECT_IN(p.char_width, middle_half(drawn.width, 2));
        EXPECT_IN(p.char_height, middle_half(drawn.height, 2));
        EXPECT_NEAR(p.char_pitch, median(drawn.advance), 2);
        line_free(l);
    }
}

using Metrics = PoolFixture;

// The business card's company name, a short line of ten ideographs in 38 pixels.
TEST_F(Metrics, ShortRenderedLineOfACard) {
    Rendered r;
    ASSERT_TRUE(r.load(tc));
    const sample_pages::Line *name = nullptr;
    for (const sample_pages::Line &tl : r.page.lines)
        if (tl.font == 3) name = &tl;
    ASSERT_NE(name, nullptr);
    Drawn drawn;
    drawn.add(*name);
    line_node *l = make_line(r.chars(*name, tc, false), H, r.page.fonts[3].pixel_size);
    layout_parameter p{};
    get_parameter_of_line(l, &p, 0);
    EXPECT_IN(p.char_width, middle_half(drawn.width, 1));
    EXPECT_IN(p.char_height, middle_half(drawn.height, 1));
    EXPECT_NEAR(p.char_pitch, r.page.fonts[3].pixel_size, 1);
    EXPECT_IN(p.char_gap, middle_half(drawn.blank, 1));
    line_free(l);
}

// The ideographs of the Japanese body: kana are characters of kind 1 too, but
// their indexes fold back into the kana classes below 281, so that only the
// kanji are measured. Only the low byte of the code set counts.
TEST_F(Metrics, KanjiSizeOfRenderedJapaneseLeavesKanaOut) {
    Rendered r;
    ASSERT_TRUE(r.load(ja));
    Drawn drawn;
    subblock_node *sb = r.subblock(ja, 1, false, &drawn);
    const int32_t w = get_kanji_width_of_subblock(sb, CODE_SJIS);
    const int32_t h = get_kanji_height_of_subblock(sb, CODE_SJIS);
    EXPECT_IN(w, middle_half(drawn.kanji_width, 1));
    EXPECT_IN(h, middle_half(drawn.kanji_height, 1));
    EXPECT_EQ(get_kanji_width_of_subblock(sb, 0x7F00 | CODE_SJIS), w);
    EXPECT_EQ(get_kanji_height_of_subblock(sb, 0x100 | CODE_SJIS), h);
    // The kana alone: nothing under Shift-JIS; under BIG5, which has no kana
    // classes to fold them into, they count.
    const int32_t first_kana = SJIS_to_index(0x829F), last_kana = SJIS_to_index(0x8396);
    for (line_node *l = sb->line_list; l; l = l->next)
        for (char_node *c = l->char_list; c; c = c->next)
            if (c->cand_code[0] < first_kana || c->cand_code[0] > last_kana) c->char_type = 0;
    EXPECT_EQ(get_kanji_width_of_subblock(sb, CODE_SJIS), 0);
    EXPECT_IN(get_kanji_width_of_subblock(sb, CODE_BIG5), middle_half(drawn.width, 1));
    subblock_free(sb);
}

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

// get_parameter_of_subblock and get_parameter_of_line are the size function and
// then the gap function with the same mode.
TEST_F(Metrics, ParameterFunctionsRunBoth) {
    Rendered r;
    ASSERT_TRUE(r.load(sc));
    subblock_node *sb = r.subblock(sc, 1, false, nullptr, 2);
    for (int32_t mode : {0, 2}) {
        layout_parameter both = scribbled(), parts = scribbled();
        get_parameter_of_subblock(sb, &both, mode);
        get_average_chinese_size_of_subblock(sb, &parts, mode);
        get_average_gap_of_subblock(sb, &parts, mode);
        EXPECT_EQ(0, std::memcmp(&both, &parts, sizeof both)) << "subblock, mode " << mode;
        both = scribbled(), parts = scribbled();
        get_parameter_of_line(sb->line_list, &both, mode);
        get_average_chinese_size_of_line(sb->line_list, &parts, mode);
        get_average_gap_of_line(sb->line_list, &parts, mode);
        EXPECT_EQ(0, std::memcmp(&both, &parts, sizeof both)) << "line, mode " << mode;
    }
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
