// Line and subblock metrics of rendered text through the public interface:
// subblocks and lines built from the ink boxes of the sample pages must measure
// the character size, pitch, gap and line extent that the renderer drew, in
// horizontal text and transposed into vertical text, and ideographs cut in two
// must be measured whole when the mode asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "reference_codec.h"
#include "metric_records.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "pool_fixture.h"
#include "sample_pages.h"
#include "tree_fixture.h"

using ocrk_test::PoolFixture;

namespace {

using namespace metric_records;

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
        EXPECT_EQ(both, parts) << "subblock, mode " << mode;
        both = scribbled(), parts = scribbled();
        get_parameter_of_line(sb->line_list, &both, mode);
        get_average_chinese_size_of_line(sb->line_list, &parts, mode);
        get_average_gap_of_line(sb->line_list, &parts, mode);
        EXPECT_EQ(both, parts) << "line, mode " << mode;
    }
    subblock_free(sb);
}

}  // namespace
