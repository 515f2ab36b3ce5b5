// recognizer_test.cpp - the pictures of lines and the recognisers that read
// them (apps/page_flow): a line's picture keeps the box's own pixels (grey or
// bits) in a margin of paper and scales a thick line down by area mapping; the
// fake answers its known characters in reading order, fails where told, reads
// nothing where it knows nothing. Where the build has Tesseract, with the
// installed language data: the Traditional Chinese card read line by line (its
// bold name included), from its bits and from the grey page of it shaded; the
// vertical card's columns through the vertical models; a column of English
// turned a quarter, its symbols where its letters are; the name, title and
// company of the cards the build renders; a missing language named with its
// package; and nothing of Tesseract's on standard output or standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "line_image.h"
#include "recognizer.h"
#include "sample_pages.h"
#include "utf8_text.h"

#if OCRK_HAVE_TESSERACT
#include <fcntl.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include "page_prepare.h"
#endif

namespace {

using page_flow::Box;
using page_flow::Choice;
using page_flow::KnownChar;
using page_flow::LineImage;
using page_flow::Page;
using page_flow::Symbol;

// A blank page of w x h bits.
Page blank_page(int w, int h, int dpi = 0) {
    Page p;
    p.width = w;
    p.height = h;
    p.dpi = dpi;
    p.bytes_per_row = (w + 7) / 8;
    p.bits.assign(size_t(p.bytes_per_row) * size_t(h), 0);
    return p;
}

void ink(Page &p, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.bits[size_t(y) * size_t(p.bytes_per_row) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
}

bool inked(const Page &p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height && (p.row(y)[x >> 3] & (0x80 >> (x & 7)));
}

uint8_t at(const LineImage &l, int x, int y) { return l.pixels[size_t(y) * size_t(l.width) + size_t(x)]; }

bool inside(const Box &outer, int x, int y) {
    return x >= outer.left && x <= outer.right && y >= outer.top && y <= outer.bottom;
}


// ---- line pictures ----------------------------------------------------------------

// Lines of at most 34 are not scaled, nor columns of at most 48 with their
// margin: the picture is the box grown by the margin (a line's 35 % of its
// thickness rounded up, a column's quarter of its width rounded down, at least
// 4), the box's pixels as the page has them (ink 0, paper 255), everything else
// paper, also the ink of a neighbour inside the margin and the part of the
// field beyond the page.
TEST(LineImage, BoxPixelsInAMarginOfPaper) {
    struct Case {
        const char *why;
        Box box;
        char direction;
        int dpi, want_dpi;
        int margin;
    } const cases[] = {
        {"a line 30 high", {30, 40, 229, 69}, 'h', 0, 300, 11},
        {"a thin line: the least margin", {30, 40, 229, 47}, 'h', 200, 200, 4},
        {"a line 34 high, not scaled", {30, 40, 229, 73}, 'h', 0, 300, 12},
        {"a column 32 wide: 48 with its margin, not scaled", {100, 10, 131, 150}, 'v', 600, 600, 8},
        {"a column 23 wide", {100, 10, 122, 150}, 'v', 0, 300, 5},
        {"a line 20 high: 7 exactly", {30, 40, 229, 59}, 'h', 0, 300, 7},
        {"a line at the page's corner", {0, 0, 80, 29}, 'h', 0, 300, 11},
    };
    for (const Case &c : cases) {
        Page page = blank_page(300, 200, c.dpi);
        // a pattern of ink everywhere: every third column and every fifth row
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (x % 3 == 0 || y % 5 == 0) ink(page, x, y, x, y);
        const LineImage l = page_flow::cut_line_image(page, c.box, c.direction);
        EXPECT_EQ(l.direction, c.direction) << c.why;
        EXPECT_EQ(l.dpi, c.want_dpi) << c.why;
        EXPECT_EQ(l.scale, 1.0) << c.why;
        EXPECT_EQ(l.left, c.box.left - c.margin) << c.why;
        EXPECT_EQ(l.top, c.box.top - c.margin) << c.why;
        EXPECT_EQ(l.width, c.box.right - c.box.left + 1 + 2 * c.margin) << c.why;
        EXPECT_EQ(l.height, c.box.bottom - c.box.top + 1 + 2 * c.margin) << c.why;
        ASSERT_EQ(l.pixels.size(), size_t(l.width) * size_t(l.height)) << c.why;
        int wrong = 0;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                const int px = l.left + x, py = l.top + y;
                const uint8_t want = inside(c.box, px, py) && inked(page, px, py) ? 0 : 255;
                wrong += at(l, x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << c.why;
        const Box whole = l.to_page(Box{0, 0, l.width - 1, l.height - 1});
        EXPECT_EQ(whole.left, l.left) << c.why;
        EXPECT_EQ(whole.bottom, l.top + l.height - 1) << c.why;
    }
}

// A page with grey gives its grey inside the box (the bits are not looked at),
// paper outside it.
TEST(LineImage, GreyPageGivesItsGrey) {
    Page page = blank_page(120, 60);
    ink(page, 0, 0, 119, 59);  // bits all ink: they must not show
    page.grey.resize(size_t(page.width) * size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) page.grey[size_t(y) * 120 + size_t(x)] = uint8_t((x * 2 + y) % 200);
    const Box box{20, 20, 99, 39};
    const LineImage l = page_flow::cut_line_image(page, box, 'h');
    int wrong = 0;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const int px = l.left + x, py = l.top + y;
            const uint8_t want = inside(box, px, py) ? page.grey[size_t(py) * 120 + size_t(px)] : 255;
            wrong += at(l, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
}

// A line thicker than 34 comes down to 34, its margin (35 % of its thickness on
// the page) round it, a column wider than 48 with its margin (a quarter of its
// width) to 48 with it, every picture pixel the mean of what it covers: the ink
// keeps its share of the area, a solid block stays black inside and its edges
// land where the scale puts them.
TEST(LineImage, ThickLineScaledDownByArea) {
    struct Case {
        const char *why;
        Box box;
        char direction;
    } const cases[] = {
        {"a line 100 high", {50, 40, 449, 139}, 'h'},
        {"a line 57 high", {50, 40, 449, 96}, 'h'},
        {"a line 35 high, just over", {50, 40, 449, 74}, 'h'},
        {"a column 90 wide", {100, 30, 189, 479}, 'v'},
        {"a column 33 wide, just over", {100, 30, 132, 479}, 'v'},
    };
    for (const Case &c : cases) {
        Page page = blank_page(600, 520);
        const int bw = c.box.right - c.box.left + 1, bh = c.box.bottom - c.box.top + 1;
        // a solid block in the middle of the box, and a comb of thin strokes
        const Box block{c.box.left + bw / 4, c.box.top + bh / 4, c.box.left + bw / 2, c.box.top + bh / 2};
        ink(page, block.left, block.top, block.right, block.bottom);
        for (int x = c.box.left + bw * 3 / 5; x < c.box.right - 2; x += 3) ink(page, x, c.box.top + 2, x, c.box.bottom - 2);
        long page_ink = 0;
        for (int y = c.box.top; y <= c.box.bottom; ++y)
            for (int x = c.box.left; x <= c.box.right; ++x) page_ink += inked(page, x, y);
        const LineImage l = page_flow::cut_line_image(page, c.box, c.direction);
        const int thickness = c.direction == 'v' ? bw : bh;
        const int margin = c.direction == 'v' ? thickness / 4 : int(std::ceil(thickness * 0.35 - 1e-9));
        const double scale = c.direction == 'v' ? 48.0 / (thickness + 2 * margin) : 34.0 / thickness;
        const int field_w = bw + 2 * margin, field_h = bh + 2 * margin;
        EXPECT_NEAR(l.scale, scale, 1e-9) << c.why;
        EXPECT_EQ(l.left, c.box.left - margin) << c.why;
        EXPECT_EQ(l.top, c.box.top - margin) << c.why;
        EXPECT_EQ(l.width, int(std::ceil(field_w * scale - 1e-9))) << c.why;
        EXPECT_EQ(l.height, int(std::ceil(field_h * scale - 1e-9))) << c.why;
        ASSERT_EQ(l.pixels.size(), size_t(l.width) * size_t(l.height)) << c.why;
        double picture_ink = 0;
        for (uint8_t v : l.pixels) picture_ink += (255 - v) / 255.0;
        EXPECT_NEAR(picture_ink / (l.scale * l.scale), double(page_ink), page_ink * 0.02) << c.why;
        // the block: black well inside it, paper well outside the box
        const Box b = l.to_page(Box{0, 0, 0, 0});
        EXPECT_EQ(b.left, l.left) << c.why;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                const double px = l.left + (x + 0.5) / l.scale, py = l.top + (y + 0.5) / l.scale, r = 1 / l.scale;
                if (px - r > block.left && px + r < block.right && py - r > block.top && py + r < block.bottom) {
                    EXPECT_EQ(at(l, x, y), 0) << c.why << " at " << x << "," << y;
                }
                if (px + r < c.box.left || px - r > c.box.right + 1 || py + r < c.box.top || py - r > c.box.bottom + 1) {
                    EXPECT_EQ(at(l, x, y), 255) << c.why << " at " << x << "," << y;
                }
            }
    }
}

// ---- the fake -----------------------------------------------------------------------

KnownChar known(int l, int t, int r, int b, const char *text, bool word_start = false) {
    return KnownChar{Box{l, t, r, b}, {Choice{text, 0.9f}, Choice{"x", 0.1f}}, word_start};
}

std::string text_of(const std::vector<Symbol> &symbols) {
    std::string s;
    for (const Symbol &y : symbols) s += y.choices.front().text;
    return s;
}

TEST(FakeRecognizer, AnswersItsCharactersInReadingOrder) {
    // two lines across (y 10..40 and 60..90) and a column (x 300..330), given
    // out of order
    std::vector<KnownChar> chars = {
        known(100, 10, 129, 40, "C"), known(20, 10, 49, 40, "A", true), known(60, 12, 89, 40, "B"),
        known(20, 60, 49, 90, "D", true), known(300, 200, 330, 230, "G"), known(300, 120, 330, 150, "F"),
        known(300, 160, 330, 190, "-"),
    };
    chars[5].choices = {Choice{"F", 0.8f}, Choice{"E", 0.5f}};
    const auto fake = page_flow::make_fake(chars);
    EXPECT_EQ(fake->describe(), "fake");
    Page page = blank_page(400, 300);
    std::vector<Symbol> symbols;
    std::string error;

    LineImage across = page_flow::cut_line_image(page, Box{20, 10, 129, 40}, 'h');
    ASSERT_TRUE(fake->read_line(across, symbols, error)) << error;
    EXPECT_EQ(text_of(symbols), "ABC");  // not D: its centre lies below the picture
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_TRUE(symbols[0].word_start);
    EXPECT_FALSE(symbols[1].word_start);
    for (size_t i = 0; i < symbols.size(); ++i) {
        const Box back = across.to_page(symbols[i].box);
        const Box want = (i == 0 ? chars[1] : i == 1 ? chars[2] : chars[0]).box;
        EXPECT_EQ(back.left, want.left);
        EXPECT_EQ(back.right, want.right);
        EXPECT_EQ(back.top, want.top);
    }

    // a column read top to bottom, its picture scaled (the column 90 wide)
    LineImage down = page_flow::cut_line_image(page, Box{270, 110, 359, 240}, 'v');
    ASSERT_LT(down.scale, 1.0);
    ASSERT_TRUE(fake->read_line(down, symbols, error)) << error;
    EXPECT_EQ(text_of(symbols), "F-G");
    ASSERT_EQ(symbols.size(), 3u);
    ASSERT_EQ(symbols[0].choices.size(), 2u);
    EXPECT_EQ(symbols[0].choices[1].text, "E");
    for (const Symbol &s : symbols) {
        EXPECT_GE(s.box.left, 0);
        EXPECT_LT(s.box.right, down.width);
        EXPECT_LT(s.box.bottom, down.height);
    }
    EXPECT_LT(symbols[0].box.top, symbols[1].box.top);
}

TEST(FakeRecognizer, FailsWhereToldAndReadsNothingWhereItKnowsNothing) {
    const auto fake = page_flow::make_fake({known(20, 10, 49, 40, "A"), known(60, 10, 89, 40, "")});
    Page page = blank_page(400, 300);
    std::vector<Symbol> symbols = {Symbol{}};
    std::string error;
    EXPECT_FALSE(fake->read_line(page_flow::cut_line_image(page, Box{20, 10, 89, 40}, 'h'), symbols, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(symbols.empty());
    error.clear();
    EXPECT_TRUE(fake->read_line(page_flow::cut_line_image(page, Box{20, 10, 52, 40}, 'h'), symbols, error));
    EXPECT_EQ(text_of(symbols), "A");
    symbols = {Symbol{}};
    EXPECT_TRUE(fake->read_line(page_flow::cut_line_image(page, Box{200, 200, 260, 230}, 'h'), symbols, error));
    EXPECT_TRUE(symbols.empty());
    EXPECT_TRUE(error.empty());
}

TEST(Recognizer, DefaultLanguagesOfTheCodeSets) {
    EXPECT_EQ(page_flow::default_languages(CODE_BIG5), "chi_tra+eng");
    EXPECT_EQ(page_flow::default_languages(CODE_GB), "chi_sim+eng");
    EXPECT_EQ(page_flow::default_languages(CODE_SJIS), "jpn+eng");
    EXPECT_EQ(page_flow::default_languages(CODE_KSC), "kor+eng");
    EXPECT_EQ(page_flow::default_languages(CODE_ENGLISH), "eng");
}

#if OCRK_HAVE_TESSERACT

// ---- Tesseract ---------------------------------------------------------------------

// The area two boxes share over the area of their union.
double overlap(const Box &a, const Box &b) {
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    if (w <= 0 || h <= 0) return 0;
    const double area_a = double(a.right - a.left + 1) * (a.bottom - a.top + 1);
    const double area_b = double(b.right - b.left + 1) * (b.bottom - b.top + 1);
    return w * h / (area_a + area_b - w * h);
}

std::string without_blanks(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ') continue;
        if (s.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

Page page_of(const sample_pages::Page &sample) {
    Page p;
    p.width = sample.width;
    p.height = sample.height;
    p.bytes_per_row = sample.bytes_per_row;
    p.dpi = sample.dpi;
    p.bits = sample.bits;
    return p;
}

struct TruthLine {
    Box box{};
    char direction = 'h';
    std::string text;  // as printed, blanks taken out
};

// The lines of a sample in dir: the committed pages' truth through
// sample_pages.h, else the layout truth of the pages made like real ones and of
// the cards ("line DIRECTION BOX N | TEXT").
std::vector<TruthLine> truth_lines(const std::string &dir, const std::string &name) {
    std::vector<TruthLine> out;
    sample_pages::Page sample;
    if (sample_pages::load(dir, name, sample)) {
        for (const sample_pages::Line &l : sample.lines) {
            TruthLine t;
            t.box = Box{l.ink.left, l.ink.top, l.ink.right, l.ink.bottom};
            for (const sample_pages::Char &c : l.chars) t.text += utf8_text::encode(c.code);
            t.text = without_blanks(t.text);
            out.push_back(t);
        }
        return out;
    }
    std::ifstream in(dir + "/" + name + ".txt");
    std::string s;
    while (std::getline(in, s)) {
        std::istringstream ls(s);
        std::string key, direction;
        TruthLine t;
        if (!(ls >> key) || key != "line" || !(ls >> direction >> t.box.left >> t.box.top >> t.box.right >> t.box.bottom))
            continue;
        t.direction = direction[0];
        t.text = without_blanks(s.substr(s.find(" | ") + 3));
        out.push_back(t);
    }
    return out;
}

// An image made ready as the page tool makes it (page_prepare.h): its bits and,
// for a grey or colour image, its grey page. An empty page when the image
// cannot be had.
Page prepared_page(PIX *image) {
    Page page;
    PIX *bin = image ? page_prepare::prepare(image, page_prepare::Options{}, page) : nullptr;
    if (!bin) return Page{};
    pixSetPadBits(bin, 0);
    page.width = pixGetWidth(bin);
    page.height = pixGetHeight(bin);
    page.dpi = pixGetXRes(bin);
    page.bytes_per_row = (page.width + 7) / 8;
    page.bits.resize(size_t(page.bytes_per_row) * size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.bytes_per_row; ++x)
            page.bits[size_t(y) * size_t(page.bytes_per_row) + size_t(x)] =
                uint8_t(GET_DATA_BYTE(pixGetData(bin) + size_t(y) * size_t(pixGetWpl(bin)), x));
    pixDestroy(&bin);
    return page;
}

// The name, title and company of a card's NAME.fields ("name": "...", one a
// line), blanks taken out.
std::vector<std::string> name_title_company(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string s;
    while (std::getline(in, s))
        for (const char *key : {"\"name\": \"", "\"title\": \"", "\"company\": \""}) {
            const size_t at = s.find(key), end = s.rfind('"');
            const size_t from = at + std::string(key).size();
            if (at != std::string::npos && end > from) out.push_back(without_blanks(s.substr(from, end - from)));
        }
    return out;
}

std::unique_ptr<page_flow::Recognizer> tesseract_for(const std::string &languages) {
    std::string error;
    auto r = page_flow::make_tesseract(languages, "", error);
    EXPECT_NE(r, nullptr) << error;
    return r;
}

// What one line gave: its text without blanks, and each symbol checked: boxes
// inside the picture whose centres come back inside the line's box, the choices
// best first, none twice, confidences 0..1.
std::string read_and_check(page_flow::Recognizer &r, const LineImage &picture, const Box &line_box,
                           std::vector<Symbol> &symbols) {
    std::string error;
    EXPECT_TRUE(r.read_line(picture, symbols, error)) << error;
    std::string text;
    const Box slack{line_box.left - 3, line_box.top - 3, line_box.right + 3, line_box.bottom + 3};
    for (const Symbol &s : symbols) {
        if (s.choices.empty()) {
            ADD_FAILURE() << "a symbol without choices";
            continue;
        }
        text += s.choices.front().text;
        EXPECT_TRUE(s.box.left >= 0 && s.box.top >= 0 && s.box.left <= s.box.right && s.box.top <= s.box.bottom &&
                    s.box.right < picture.width && s.box.bottom < picture.height);
        const Box b = picture.to_page(s.box);
        EXPECT_TRUE(inside(slack, (b.left + b.right) / 2, (b.top + b.bottom) / 2))
            << s.choices.front().text << " at " << b.left << "," << b.top << " " << b.right << "," << b.bottom;
        for (size_t i = 0; i < s.choices.size(); ++i) {
            EXPECT_GE(s.choices[i].confidence, 0.0f);
            EXPECT_LE(s.choices[i].confidence, 1.0f);
            if (i > 0) {
                EXPECT_LE(s.choices[i].confidence, s.choices[i - 1].confidence);
            }
            for (size_t j = 0; j < i; ++j) {
                EXPECT_NE(s.choices[i].text, s.choices[j].text);
            }
        }
    }
    if (!symbols.empty()) {
        EXPECT_TRUE(symbols.front().word_start);
    }
    return without_blanks(text);
}

bool is_ascii(const std::string &s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The committed card line by line, its bits: every line as printed, the 76 px
// bold name too (a picture scaled down), English and numbers beside the
// Chinese.
TEST(Tesseract, ReadsTheTraditionalChineseCard) {
    sample_pages::Page sample;
    std::string why;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", sample, &why)) << why;
    const Page page = page_of(sample);
    const std::vector<TruthLine> lines = truth_lines(sample_pages::samples_dir(), "card_tc");
    ASSERT_EQ(lines.size(), 8u);
    const auto r = tesseract_for(page_flow::default_languages(CODE_BIG5));
    ASSERT_NE(r, nullptr);
    const std::string described = r->describe();
    EXPECT_EQ(described.rfind("tesseract ", 0), 0u) << described;
    EXPECT_EQ(described.substr(described.size() - 12), " chi_tra+eng") << described;
    int right = 0;
    std::string misread;
    for (const TruthLine &t : lines) {
        // a line of ASCII is Latin to the reader's eye (its cells are narrow)
        LineImage picture = page_flow::cut_line_image(page, t.box, 'h');
        picture.latin = is_ascii(t.text);
        std::vector<Symbol> symbols;
        const std::string got = read_and_check(*r, picture, t.box, symbols);
        right += got == t.text;
        if (t.text == "周景翰") {
            EXPECT_LT(picture.scale, 1.0);
            EXPECT_EQ(got, t.text);
        }
        if (got != t.text) misread += "\n  " + got + " for " + t.text;
    }
    EXPECT_GE(right, 7) << misread;
}

// A column of the vertical card through the vertical models: the company, the
// title and the name as printed, top to bottom.
TEST(Tesseract, ReadsColumnsWithTheVerticalModels) {
    sample_pages::Page sample;
    std::string why;
    ASSERT_TRUE(sample_pages::load_pbm(sample_pages::samples_dir() + "/card_ja_v.pbm", sample, &why)) << why;
    sample.dpi = 300;
    const Page page = page_of(sample);
    const std::vector<TruthLine> lines = truth_lines(sample_pages::samples_dir(), "card_ja_v");
    ASSERT_GE(lines.size(), 3u);
    const auto r = tesseract_for(page_flow::default_languages(CODE_SJIS));
    ASSERT_NE(r, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        const TruthLine &t = lines[i];
        ASSERT_EQ(t.direction, 'v');
        const LineImage picture = page_flow::cut_line_image(page, t.box, 'v');
        std::vector<Symbol> symbols;
        EXPECT_EQ(read_and_check(*r, picture, t.box, symbols), t.text);
        for (size_t k = 1; k < symbols.size(); ++k) {
            EXPECT_GT(symbols[k].box.top, symbols[k - 1].box.top);
        }
    }
}

// Without vertical models (English) a column is turned a quarter and read across:
// a line of the English page turned clockwise into a column comes back as
// printed, its symbols top to bottom inside the column.
TEST(Tesseract, ReadsAColumnTurnedAQuarterWithoutVerticalModels) {
    sample_pages::Page sample;
    std::string why;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "page_en", sample, &why)) << why;
    const sample_pages::Line &line = sample.lines.at(1);
    std::string text;
    for (const sample_pages::Char &c : line.chars) text += utf8_text::encode(c.code);
    // the line's box turned clockwise: (x, y) goes to (h - 1 - y, x) of a page
    // as wide as the line's box is high
    const int bw = line.ink.width(), bh = line.ink.height();
    Page column = blank_page(bh + 40, bw + 40, 300);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            if (sample.ink(line.ink.left + x, line.ink.top + y)) ink(column, 20 + bh - 1 - y, 20 + x, 20 + bh - 1 - y, 20 + x);
    const Box box{20, 20, 20 + bh - 1, 20 + bw - 1};
    const auto r = tesseract_for("eng");
    ASSERT_NE(r, nullptr);
    const LineImage picture = page_flow::cut_line_image(column, box, 'v');
    std::vector<Symbol> symbols;
    EXPECT_EQ(read_and_check(*r, picture, box, symbols), without_blanks(text));
    // each symbol where its character lies in the column, mostly: across the
    // column (a letter's height in the line, found from its ink) within two
    // pixels, along it (found from the LSTM's steps) half the union
    std::vector<Box> want;
    for (const sample_pages::Char &c : line.chars)
        if (c.has_ink)
            want.push_back(Box{20 + bh - 1 - (c.ink.bottom - line.ink.top), 20 + (c.ink.left - line.ink.left),
                               20 + bh - 1 - (c.ink.top - line.ink.top), 20 + (c.ink.right - line.ink.left)});
    ASSERT_EQ(symbols.size(), want.size());
    int along = 0, across = 0;
    for (size_t k = 0; k < symbols.size(); ++k) {
        const Box b = picture.to_page(symbols[k].box);
        along += overlap(b, want[k]) >= 0.5;
        across += std::abs(b.left - want[k].left) <= 2 && std::abs(b.right - want[k].right) <= 2;
    }
    EXPECT_GE(along, int(want.size()) * 3 / 4);
    EXPECT_GE(across, int(want.size()) * 9 / 10);
}

// Cards the build renders (tests/samples), where it does: on the photographed
// vertical card (its grey page) and on the Simplified Chinese card, the name,
// title and company as printed: among them the title column in light grey ink
// and the bold name "陈思远", which Tesseract's line mode reads as nothing and
// its raw line mode reads.
TEST(Tesseract, ReadsTheNamesTitlesAndCompaniesOfRenderedCards) {
    const std::string dir = sample_pages::generated_dir();
    struct Case {
        const char *name, *image;
        int codeset;
    } const cases[] = {
        {"card_ja_v_photo", "card_ja_v_photo.jpg", CODE_SJIS},
        {"card_sc", "card_sc.pbm", CODE_GB},
    };
    int cards = 0;
    setMsgSeverity(L_SEVERITY_NONE);
    for (const Case &c : cases) {
        PIX *image = dir.empty() ? nullptr : pixRead((dir + "/" + c.image).c_str());
        if (!image) continue;
        ++cards;
        const Page page = prepared_page(image);
        pixDestroy(&image);
        ASSERT_FALSE(page.bits.empty()) << c.name;
        const std::vector<std::string> fields = name_title_company(dir + "/" + c.name + ".fields");
        ASSERT_EQ(fields.size(), 3u) << c.name;
        const auto r = tesseract_for(page_flow::default_languages(c.codeset));
        ASSERT_NE(r, nullptr);
        int found = 0;
        for (const TruthLine &t : truth_lines(dir, c.name)) {
            if (std::find(fields.begin(), fields.end(), t.text) == fields.end()) continue;
            ++found;
            std::vector<Symbol> symbols;
            EXPECT_EQ(read_and_check(*r, page_flow::cut_line_image(page, t.box, t.direction), t.box, symbols), t.text)
                << c.name;
        }
        EXPECT_EQ(found, 3) << c.name;
    }
    if (cards == 0) GTEST_SKIP() << "the build rendered no sample cards";
}

// Lines one engine reads as another script, each with the engine that first
// reads it (latin: the cells looked Latin): the Korean model reads Latin lines in
// a serif face as digits and signs it is sure of ("Mobile" as "]1013116"), or as
// Hangul it is unsure of beside them ("ARCHITECTS" as "스보 ()11108(7156"), where
// the Latin engine's dictionary words are right (the made-up name before them
// is no dictionary word: what reads it is left open here); the Latin model reads
// the six Chinese characters of a title as four wide letters ("GARE"), which the
// CJK engine reads.
TEST(Tesseract, ReadsWhatTheOtherScriptsEngineMisreads) {
    const std::string dir = sample_pages::generated_dir();
    struct Case {
        const char *name, *image;
        int codeset;
        const char *text;   // as printed, blanks taken out
        const char *holds;  // what the reading must hold: the text, or a part
        bool latin;
    } const cases[] = {
        {"card_ko_serif", "card_ko_serif.pbm", CODE_KSC, "Mobile010-9152-3348", "Mobile010-9152-3348", false},
        {"card_ko_serif", "card_ko_serif.pbm", CODE_KSC, "SOLMARUARCHITECTS", "ARCHITECTS", false},
        {"card_logo_photo", "card_logo_photo.jpg", CODE_BIG5, "產品設計經理ProductDesignManager",
         "產品設計經理ProductDesignManager", true},
    };
    int lines = 0;
    setMsgSeverity(L_SEVERITY_NONE);
    for (const Case &c : cases) {
        PIX *image = dir.empty() ? nullptr : pixRead((dir + "/" + c.image).c_str());
        if (!image) continue;
        const Page page = prepared_page(image);
        pixDestroy(&image);
        ASSERT_FALSE(page.bits.empty()) << c.name;
        const auto r = tesseract_for(page_flow::default_languages(c.codeset));
        ASSERT_NE(r, nullptr);
        for (const TruthLine &t : truth_lines(dir, c.name)) {
            if (t.text != c.text) continue;
            ++lines;
            LineImage picture = page_flow::cut_line_image(page, t.box, 'h');
            picture.latin = c.latin;
            std::vector<Symbol> symbols;
            const std::string read = read_and_check(*r, picture, t.box, symbols);
            if (std::string(c.holds) == c.text) {
                EXPECT_EQ(read, t.text) << c.name;
            } else {
                EXPECT_NE(read.find(c.holds), std::string::npos) << c.name << ": " << read;
            }
        }
    }
    if (lines == 0) GTEST_SKIP() << "the build rendered no sample cards";
    EXPECT_EQ(lines, 3);
}

// A language without data: no recogniser, the language named, the package that
// brings it; also where a folder of data is given that lacks it.
TEST(Tesseract, MissingLanguageNamedWithItsPackage) {
    struct Case {
        const char *languages;
        const char *datapath;
        const char *named;
        const char *package;
    } const cases[] = {
        {"zzz", "", "zzz", "tesseract-ocr-zzz"},
        {"chi_tra+zzz_yy", "", "zzz_yy", "tesseract-ocr-zzz-yy"},
        {"eng", "/nonexistent-tessdata", "eng", "tesseract-ocr-eng"},
    };
    for (const Case &c : cases) {
        std::string error, package = "left over";
        EXPECT_EQ(page_flow::make_tesseract(c.languages, c.datapath, error, &package), nullptr) << c.languages;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(package, c.package) << c.languages;
    }
    std::string error;
    EXPECT_EQ(page_flow::make_tesseract("", "", error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Standard output carries the tool's JSON: nothing of Tesseract's reaches it (or
// standard error), starting with a missing language, then a normal reading.
TEST(Tesseract, SaysNothingOnStandardOutputOrError) {
    const std::string path = ::testing::TempDir() + "recognizer_test_out_" + std::to_string(::getpid());
    std::fflush(stdout);
    std::fflush(stderr);
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    const int out = ::dup(1), err = ::dup(2);
    ::dup2(file, 1);
    ::dup2(file, 2);
    {
        std::string error;
        const auto missing = page_flow::make_tesseract("zzz+eng", "", error);
        const auto r = page_flow::make_tesseract("eng", "", error);
        Page page = blank_page(200, 60, 0);  // no dpi: Tesseract is told 300
        ink(page, 20, 20, 60, 40);
        std::vector<Symbol> symbols;
        if (r) {
            r->read_line(page_flow::cut_line_image(page, Box{10, 10, 190, 50}, 'h'), symbols, error);
            r->read_line(page_flow::cut_line_image(page, Box{100, 10, 190, 50}, 'h'), symbols, error);  // empty
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    ::close(file);
    std::ifstream in(path, std::ios::binary);
    std::stringstream said;
    said << in.rdbuf();
    std::remove(path.c_str());
    EXPECT_EQ(said.str(), "");
}

// The grey page of a shaded card (page_prepare.h): the bits are its threshold,
// and Tesseract reads the lines from the grey as well as from clean bits.
TEST(Tesseract, ReadsTheGreyPageOfAShadedCard) {
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *card = pixRead((sample_pages::samples_dir() + "/card_tc.pbm").c_str());
    ASSERT_NE(card, nullptr);
    // grey, its paper darkened towards the left to 40 in a hundred of white
    PIX *grey = pixConvert1To8(nullptr, card, 255, 0);
    const int w = pixGetWidth(grey), h = pixGetHeight(grey), wpl = pixGetWpl(grey);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            l_uint32 *row = pixGetData(grey) + size_t(y) * size_t(wpl);
            SET_DATA_BYTE(row, x, GET_DATA_BYTE(row, x) * (40 + 60 * x / w) / 100);
        }
    const Page page = prepared_page(grey);
    pixDestroy(&grey);
    const Page binary = prepared_page(card);
    EXPECT_FALSE(binary.bits.empty());
    EXPECT_TRUE(binary.grey.empty());
    pixDestroy(&card);

    ASSERT_EQ(page.grey.size(), size_t(page.width) * size_t(page.height));
    EXPECT_EQ(page.binarization, "adaptive");
    // ink where the grey is darker than the level, the paper white
    long disagree = 0, white = 0, paper = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint8_t v = page.grey[size_t(y) * size_t(page.width) + size_t(x)];
            disagree += inked(page, x, y) != (v <= 190);
            if (!inked(page, x, y)) {
                ++paper;
                white += v >= 250;
            }
        }
    EXPECT_EQ(disagree, 0);
    EXPECT_GT(white, paper * 9 / 10);

    const auto r = tesseract_for(page_flow::default_languages(CODE_BIG5));
    ASSERT_NE(r, nullptr);
    int right = 0;
    const std::vector<TruthLine> lines = truth_lines(sample_pages::samples_dir(), "card_tc");
    for (const TruthLine &t : lines) {
        std::vector<Symbol> symbols;
        LineImage picture = page_flow::cut_line_image(page, t.box, 'h');
        picture.latin = is_ascii(t.text);
        const std::string got = read_and_check(*r, picture, t.box, symbols);
        right += got == t.text;
        if (t.text == "周景翰") {
            EXPECT_EQ(got, t.text);
        }
    }
    EXPECT_GE(right, 7);
}

// A line of light ink on a dark ground (a picture the page gave over as it
// is) reads as the same line dark on light does: Tesseract's reading of an
// unsure line as white on black stays on for such a picture, and is off again
// for the next, plain one.
TEST(Tesseract, ReadsALineOfLightInkOnDark) {
    sample_pages::Page sample;
    std::string why;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", sample, &why)) << why;
    const Page page = page_of(sample);
    const auto r = tesseract_for(page_flow::default_languages(CODE_BIG5));
    ASSERT_NE(r, nullptr);
    for (const TruthLine &t : truth_lines(sample_pages::samples_dir(), "card_tc")) {
        if (t.text != "曜川資訊股份有限公司" && t.text != "台北市大安區晴光路三段118號6樓") continue;
        const LineImage plain = page_flow::cut_line_image(page, t.box, 'h');
        LineImage reversed = plain;
        for (uint8_t &p : reversed.pixels) p = uint8_t(255 - p);
        std::vector<Symbol> symbols;
        EXPECT_EQ(read_and_check(*r, reversed, t.box, symbols), t.text);
        EXPECT_EQ(read_and_check(*r, plain, t.box, symbols), t.text);
    }
}

// The symbols' alternatives come where the engine is unsure: on the Korean
// page, whose long lines have a word or two it is unsure of (so that only
// their stretch is read again with alternatives), most symbols below 0.8 have
// alternatives, and each line reads as it does without them.
TEST(Tesseract, GivesAlternativesWhereUnsure) {
    sample_pages::Page sample;
    std::string why;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "page_ko", sample, &why)) << why;
    const Page page = page_of(sample);
    const auto r = tesseract_for(page_flow::default_languages(CODE_KSC));
    ASSERT_NE(r, nullptr);
    int unsure = 0, with_alternatives = 0, right = 0, lines = 0;
    for (const TruthLine &t : truth_lines(sample_pages::samples_dir(), "page_ko")) {
        std::vector<Symbol> symbols;
        right += read_and_check(*r, page_flow::cut_line_image(page, t.box, 'h'), t.box, symbols) == t.text;
        ++lines;
        for (const Symbol &s : symbols) {
            if (s.choices.front().confidence >= 0.8f) continue;
            ++unsure;
            with_alternatives += s.choices.size() > 1;
        }
    }
    EXPECT_GE(unsure, 3);  // the page holds a few (four today)
    EXPECT_GE(with_alternatives * 2, unsure) << with_alternatives << " of " << unsure;
    EXPECT_GE(right * 2, lines);
}

#endif

}  // namespace
