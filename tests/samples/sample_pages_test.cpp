// sample_pages_test.cpp - the rendered sample pages agree with their ground
// truth: every character box is tight on its ink, all ink lies in exactly one
// character box, the characters of a line are separated by blank columns, lines
// do not meet, and the page keeps a clear border. Other suites rely on this when
// they compare the kernel's boxes, cuts and metrics with the ground truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "sample_pages.h"

namespace {

using sample_pages::Box;
using sample_pages::Page;

// One page to load and the size it must have. The size is stated here rather than taken from the
// page, so a page rendered at the wrong size cannot vouch for itself.
struct Sample {
    std::string dir, name;
    int width, height;  // 0: a strip, as tall as its text
};

// test names and failure messages show the page, not the bytes of the case
void PrintTo(const Sample &s, std::ostream *os) { *os << s.name; }

// The parameters of the suite. card_tc must be 1050 by 600, while the other committed pages fix
// only the width, their height of 0 switching that check off. The generated page joins only when
// the build names a folder for it.
std::vector<Sample> samples() {
    std::vector<Sample> out;
    for (const auto &name : sample_pages::committed_names())
        out.push_back({sample_pages::samples_dir(), name, name == "card_tc" ? 1050 : 2480,
                       name == "card_tc" ? 600 : 0});
    if (!sample_pages::generated_dir().empty())
        out.push_back({sample_pages::generated_dir(), sample_pages::generated_name, 2480, 3508});
    return out;
}

// Inked pixels in a box, all four edges included: left equal to right still counts one column, and
// right below left counts nothing. The pixels are read without a bounds check here.
int count_ink(const Page &p, const Box &b) {
    int n = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) n += p.ink(x, y);
    return n;
}

// Loads the page afresh for each test. A failed ASSERT in SetUp makes gtest pass over the test
// body, so the bodies can take a loaded page with at least one line for granted.
class SamplePage : public ::testing::TestWithParam<Sample> {
  protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(sample_pages::load(GetParam().dir, GetParam().name, page, &err)) << err;
        ASSERT_FALSE(page.lines.empty());
    }
    Page page;
};

// Rows are stored as whole bytes: 1050 pixels take 132 bytes, which leaves 6 padding bits to look
// at, while 2480 pixels fill 310 bytes exactly.
TEST_P(SamplePage, ImageAndHeaderAgree) {
    const Sample &s = GetParam();
    // The reader accepts a page record whose name differs from the file's, as the well-formed case
    // below shows, so the name is compared here.
    EXPECT_EQ(page.name, s.name);
    EXPECT_EQ(page.dpi, 300);
    EXPECT_EQ(page.width, s.width);
    if (s.height) {
        EXPECT_EQ(page.height, s.height);
    }
    EXPECT_GE(page.gap, 1);
    // padding bits at the end of a row are pixels to the kernel: they must be clear
    for (int y = 0; y < page.height; ++y)
        for (int x = page.width; x < 8 * page.bytes_per_row; ++x)
            ASSERT_FALSE(page.ink(x, y)) << "padding bit set in row " << y;
}

TEST_P(SamplePage, BorderIsClear) {
    // Grows from the default box, which has to be empty for the first inked pixel to set all four
    // edges.
    Box all;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.ink(x, y)) {
                all.left = std::min(all.left, x), all.right = std::max(all.right, x);
                all.top = std::min(all.top, y), all.bottom = std::max(all.bottom, y);
            }
    // A page without ink has no border to measure and fails here.
    ASSERT_FALSE(all.empty());
    EXPECT_GE(all.left, 1);
    EXPECT_GE(all.top, 1);
    // Coordinates are inclusive, so the last column is width - 1: on a page 1050 wide, ink may
    // reach column 1048 and column 1049 stays blank.
    EXPECT_LE(all.right, page.width - 2);
    EXPECT_LE(all.bottom, page.height - 2);
}

TEST_P(SamplePage, CharacterBoxesAreTight) {
    const Box frame{0, 0, page.width - 1, page.height - 1};
    for (size_t l = 0; l < page.lines.size(); ++l)
        for (size_t c = 0; c < page.lines[l].chars.size(); ++c) {
            const auto &ch = page.lines[l].chars[c];
            // A character without ink has no edges to test.
            if (!ch.has_ink) continue;
            const Box &b = ch.ink;
            SCOPED_TRACE("line " + std::to_string(l) + " char " + std::to_string(c));
            ASSERT_FALSE(b.empty());
            // Fatal, because the counts below read pixels at these coordinates.
            ASSERT_TRUE(frame.contains(b));
            // Each edge is counted as a strip one pixel thick. A box one pixel too wide has a
            // blank strip on that side and counts 0; ink left outside a box that is too small is
            // found by the next test.
            EXPECT_GT(count_ink(page, {b.left, b.top, b.left, b.bottom}), 0) << "left edge";
            EXPECT_GT(count_ink(page, {b.right, b.top, b.right, b.bottom}), 0) << "right edge";
            EXPECT_GT(count_ink(page, {b.left, b.top, b.right, b.top}), 0) << "top edge";
            EXPECT_GT(count_ink(page, {b.left, b.bottom, b.right, b.bottom}), 0) << "bottom edge";
        }
}

// Boxes that share no pixel count each inked pixel at most once, so equal sums prove that no ink
// lies outside them. If boxes could overlap, a pixel counted twice could hide one that was missed.
TEST_P(SamplePage, AllInkLiesInExactlyOneCharacterBox) {
    std::vector<uint8_t> claimed(size_t(page.width) * page.height, 0);
    long inside = 0, total = 0;
    for (size_t l = 0; l < page.lines.size(); ++l) {
        const auto &line = page.lines[l];
        Box ink_union;
        for (const auto &ch : line.chars) {
            EXPECT_TRUE(line.cell.contains(ch.cell)) << "line " << l;
            if (!ch.has_ink) continue;
            ASSERT_TRUE(line.cell.contains(ch.ink)) << "line " << l << " U+" << std::hex << ch.code;
            ink_union = {std::min(ink_union.left, ch.ink.left), std::min(ink_union.top, ch.ink.top),
                         std::max(ink_union.right, ch.ink.right),
                         std::max(ink_union.bottom, ch.ink.bottom)};
            for (int y = ch.ink.top; y <= ch.ink.bottom; ++y)
                for (int x = ch.ink.left; x <= ch.ink.right; ++x) {
                    uint8_t &m = claimed[size_t(y) * page.width + x];
                    ASSERT_EQ(m, 0) << "two character boxes share pixel " << x << "," << y;
                    m = 1;
                    inside += page.ink(x, y);
                }
        }
        // The line's ink box must be exactly the union of its characters' boxes: columns 2 to 3
        // and 6 to 9 give 2 to 9.
        EXPECT_EQ(line.ink.left, ink_union.left) << "line " << l;
        EXPECT_EQ(line.ink.top, ink_union.top) << "line " << l;
        EXPECT_EQ(line.ink.right, ink_union.right) << "line " << l;
        EXPECT_EQ(line.ink.bottom, ink_union.bottom) << "line " << l;
    }
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) total += page.ink(x, y);
    EXPECT_EQ(inside, total) << "ink outside every character box";
}

TEST_P(SamplePage, CharactersOfALineAreSeparatedByBlankColumns) {
    for (size_t l = 0; l < page.lines.size(); ++l) {
        const auto &line = page.lines[l];
        // Kept apart from prev_cell because a character without ink still has a cell: cells are
        // compared with the direct neighbour, ink with the last character that had some.
        const Box *prev_ink = nullptr;
        const Box *prev_cell = nullptr;
        for (size_t c = 0; c < line.chars.size(); ++c) {
            const auto &ch = line.chars[c];
            SCOPED_TRACE("line " + std::to_string(l) + " char " + std::to_string(c));
            // cells follow each other along the line and span its height
            EXPECT_EQ(ch.cell.top, line.cell.top);
            EXPECT_EQ(ch.cell.bottom, line.cell.bottom);
            EXPECT_LE(ch.cell.top, line.baseline);
            EXPECT_GE(ch.cell.bottom, line.baseline);
            if (prev_cell) {
                EXPECT_GT(ch.cell.left, prev_cell->right);
            }
            prev_cell = &ch.cell;
            if (!ch.has_ink) continue;
            if (prev_ink) {
                // With a gap of 1 and ink ending at column 10, the next ink starts at column 12 or
                // later, which leaves column 11 blank.
                ASSERT_GT(ch.ink.left, prev_ink->right + page.gap);
                // the columns between are blank over the whole line: a cut fits there
                Box between{prev_ink->right + 1, line.cell.top, ch.ink.left - 1, line.cell.bottom};
                EXPECT_EQ(count_ink(page, between), 0);
            }
            prev_ink = &ch.ink;
        }
    }
}

// Lines must be listed from top to bottom, since each is compared only with the one before it.
TEST_P(SamplePage, LinesDoNotMeet) {
    for (size_t l = 1; l < page.lines.size(); ++l)
        EXPECT_GT(page.lines[l].cell.top, page.lines[l - 1].cell.bottom) << "line " << l;
    for (const auto &line : page.lines) {
        const auto &font = page.fonts[line.font];
        // a line's cell is about one and a half ems tall in these fonts
        EXPECT_GT(line.cell.height(), font.pixel_size);
        EXPECT_LT(line.cell.height(), 2 * font.pixel_size);
    }
}

// The page name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, SamplePage, ::testing::ValuesIn(samples()),
                         [](const auto &info) { return info.param.name; });

// samples() leaves the generated page out silently; this test makes its absence show up as a skip.
TEST(SamplePages, A4PageWasRendered) {
    if (sample_pages::generated_dir().empty())
        GTEST_SKIP() << "the build found no python3 with PIL, so a4_mixed was not rendered";
    Page page;
    std::string err;
    EXPECT_TRUE(sample_pages::load(sample_pages::generated_dir(), sample_pages::generated_name,
                                   page, &err))
        << err;
}

// The reader refuses what it cannot read whole rather than handing back part of it.
TEST(SamplePages, ReaderRejectsDamagedFiles) {
    // Ten pixels take 2 bytes a row, so two rows make 4 raster bytes. They are all blank although
    // the text declares an ink box: the reader does not compare the two.
    const std::string good_pbm = std::string("P4\n# a comment\n10 2\n") + std::string(4, '\0');
    const std::string good_txt =
        "page t 10 2 300 2\nfonts 1\nfont 0 f.ttf 0 8 F\nlines 1 1\n"
        "line 0 1 0 0 9 1 2 0 3 1 1 | x\nc U+0078 2 0 3 1 0 0 9 1 x\nend\n";
    // Each refused case departs from the good pair in one respect, so that nothing else explains
    // the refusal. Cutting 4 bytes from the text, for example, removes just "end" and its line
    // feed.
    struct Case {
        const char *why;
        std::string pbm, txt;
        bool ok;
    } const cases[] = {
        {"well formed", good_pbm, good_txt, true},
        {"plain PBM", "P1\n10 2\n" + std::string(40, '0'), good_txt, false},
        {"raster short by a byte", good_pbm.substr(0, good_pbm.size() - 1), good_txt, false},
        {"a byte after the raster", good_pbm + "x", good_txt, false},
        {"size differs from the image", good_pbm,
         "page t 11 2 300 2" + good_txt.substr(good_txt.find('\n')), false},
        {"line declares two characters", good_pbm,
         "page t 10 2 300 2\nfonts 1\nfont 0 f.ttf 0 8 F\nlines 1 1\n"
         "line 0 1 0 0 9 1 2 0 3 1 2 | x\nc U+0078 2 0 3 1 0 0 9 1 x\nend\n",
         false},
        {"no end record", good_pbm, good_txt.substr(0, good_txt.size() - 4), false},
        {"character without a cell", good_pbm,
         "page t 10 2 300 2\nfonts 1\nfont 0 f.ttf 0 8 F\nlines 1 1\n"
         "line 0 1 0 0 9 1 2 0 3 1 1 | x\nc U+0078 2 0 3 1 - - - -\nend\n",
         false},
    };
    const std::string dir = ::testing::TempDir();
    for (const auto &c : cases) {
        for (const auto &[ext, body] : {std::pair{".pbm", c.pbm}, std::pair{".txt", c.txt}}) {
            // Binary mode keeps line feeds and raster bytes as they are, and "w" empties what the
            // previous case left under the same name.
            std::FILE *f = std::fopen((dir + "/damaged" + ext).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            // Written by size, since the raster holds zero bytes.
            std::fwrite(body.data(), 1, body.size(), f);
            std::fclose(f);
        }
        Page page;
        std::string err;
        EXPECT_EQ(sample_pages::load(dir, "damaged", page, &err), c.ok) << c.why << ": " << err;
        if (c.ok) {
            EXPECT_EQ(page.bytes_per_row, 2);
            ASSERT_EQ(page.lines.size(), 1u);
            EXPECT_EQ(page.lines[0].chars[0].code, 0x78u);
            // The ink box stands before the cell in a character record, so its right edge is 3;
            // reading the cell instead would give 9.
            EXPECT_EQ(page.lines[0].chars[0].ink.right, 3);
        }
    }
}

}  // namespace
