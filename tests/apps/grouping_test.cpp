// grouping_test.cpp - the page tool's layout rules on small sets of boxes: two
// rows of text never one line (also at a slant), mixed sizes in one row apart, a
// separator kept between cells, the gap between two columns, bullets, the parts
// of a lone character, columns down the page as lines 'v' (of characters in
// parts too); frames, rules, tables, logos, dashed rules and arrows and specks
// told from characters; characters cut from the rules they touch; the dominant
// size among specks; blocks within the pool; the pieces of a character, and the
// strokes across a column put together by its pitch. Drawn pages go through the
// whole flow: many blocks, characters touching a table, the stroke of a large
// character in a column kept as text beside a rule of its thickness.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "grouping.h"
#include "page_flow.h"

namespace {

using grouping::Box;
using grouping::Line;

// A row of n characters of size s from (x, y), pitch s * 6 / 5, each drifting
// down by slant pixels from the one before.
void row(std::vector<Box> &boxes, int x, int y, int n, int s, int slant = 0) {
    for (int i = 0; i < n; ++i) {
        const int l = x + i * s * 6 / 5, t = y + i * slant;
        boxes.push_back(Box{l, t, l + s - 1, t + s - 1});
    }
}

std::vector<int> all(const std::vector<Box> &boxes) {
    std::vector<int> w(boxes.size());
    for (size_t i = 0; i < w.size(); ++i) w[i] = int(i);
    return w;
}

std::vector<Line> lines_of(const std::vector<Box> &boxes, const std::vector<Box> &seps = {}) {
    return grouping::find_lines(boxes, all(boxes), seps, {});
}

TEST(Lines, TwoRowsAreNeverOneLine) {
    struct Case {
        const char *why;
        int slant;  // pixels a character drifts down from the one before
    } const cases[] = {{"level", 0}, {"2 degrees", 1}, {"5 degrees", 3}};
    for (const Case &c : cases) {
        std::vector<Box> boxes;
        row(boxes, 100, 100, 30, 30, c.slant);  // rows 45 apart, characters 30 high
        row(boxes, 100, 145, 30, 30, c.slant);
        const std::vector<Line> lines = lines_of(boxes);
        ASSERT_EQ(lines.size(), 2u) << c.why;
        for (const Line &l : lines) {
            EXPECT_EQ(l.members.size(), 30u) << c.why;
            EXPECT_EQ(l.direction, 'h');
        }
    }
}

TEST(Lines, LargeNameBesideSmallLinesStaysApart) {
    std::vector<Box> boxes;
    row(boxes, 60, 60, 3, 76);      // the name, 76 high
    row(boxes, 360, 70, 10, 26);    // a small line level with the name's top
    row(boxes, 360, 105, 10, 26);   // and one level with its middle
    const std::vector<Line> lines = lines_of(boxes);
    ASSERT_EQ(lines.size(), 3u);
    for (const Line &l : lines) EXPECT_EQ(l.members.size(), l.box.bottom - l.box.top > 60 ? 3u : 10u);
}

TEST(Lines, PunctuationAndAccentsJoinTheirLine) {
    std::vector<Box> boxes;
    row(boxes, 100, 100, 5, 30);
    boxes.push_back(Box{282, 124, 286, 129});  // a full stop after the last character
    boxes.push_back(Box{112, 92, 116, 96});    // a dot over the first
    const std::vector<Line> lines = lines_of(boxes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.size(), 7u);
}

TEST(Lines, SeparatorKeepsTableCellsApart) {
    std::vector<Box> boxes;
    row(boxes, 100, 100, 2, 30);  // cell one
    row(boxes, 190, 100, 2, 30);  // cell two, close after it
    EXPECT_EQ(lines_of(boxes).size(), 1u);
    const std::vector<Box> grid = {Box{175, 80, 176, 150}};
    EXPECT_EQ(lines_of(boxes, grid).size(), 2u);
}

TEST(Lines, ColumnsDownThePageAreLinesDown) {
    std::vector<Box> boxes;
    for (int col = 0; col < 3; ++col)  // three columns, right to left, 30 wide, 60 apart
        for (int i = 0; i < 8; ++i) {
            const int l = 400 - col * 90, t = 100 + i * 33;
            boxes.push_back(Box{l, t, l + 29, t + 29});
        }
    const std::vector<Line> lines = lines_of(boxes);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].direction, 'v');
        ASSERT_EQ(lines[k].members.size(), 8u);
        EXPECT_EQ(lines[k].box.left, 400 - int(k) * 90) << "read right to left";
        EXPECT_LT(boxes[size_t(lines[k].members[0])].top, boxes[size_t(lines[k].members[7])].top);
    }
    // a paragraph of text across, as tightly set, stays across
    std::vector<Box> across;
    for (int i = 0; i < 8; ++i) row(across, 100, 100 + i * 36, 12, 30);
    for (const Line &l : lines_of(across)) EXPECT_EQ(l.direction, 'h');
    EXPECT_EQ(lines_of(across).size(), 8u);
}

// Characters w wide at a pitch of w + 4 filling each span (left, width) of a
// line on the rows top .. top + h - 1.
void words(std::vector<Box> &boxes, int top, int h, std::initializer_list<std::pair<int, int>> spans, int w) {
    for (const auto &[left, width] : spans)
        for (int x = left; x + w <= left + width; x += w + 4) boxes.push_back(Box{x, top, x + w - 1, top + h - 1});
}

TEST(Lines, AGapBetweenColumnsPartsTheLinesAcrossIt) {
    // two columns of 40-high lines at a pitch of 64: the left one ragged, ending
    // 70 to 130 columns before the right one at 1000 (gaps of 1.75 to 3.25
    // line heights, wider than any gap between its words)
    std::vector<Box> boxes;
    const int ends[] = {930, 870, 900, 880, 925, 860};
    for (int r = 0; r < 6; ++r) {
        words(boxes, 100 + 64 * r, 40, {{100, 300}, {420, ends[r] - 420}}, 26);
        words(boxes, 100 + 64 * r, 40, {{1000, 600}}, 26);
    }
    std::vector<Line> lines = lines_of(boxes);
    EXPECT_EQ(lines.size(), 12u);
    for (const Line &l : lines)
        EXPECT_TRUE(l.box.right < 1000 || l.box.left >= 1000) << l.box.left << ".." << l.box.right;
    // a heading of the right column half a line off the rows of the left one
    boxes.clear();
    for (int r = 0; r < 6; ++r) words(boxes, 100 + 64 * r, 40, {{100, ends[r] - 100}}, 26);
    for (int r : {0, 1, 4, 5}) words(boxes, 100 + 64 * r, 40, {{1000, 600}}, 26);
    words(boxes, 100 + 64 * 2 + 32, 40, {{1000, 200}}, 26);
    lines = lines_of(boxes);
    EXPECT_EQ(lines.size(), 11u);
    for (const Line &l : lines)
        EXPECT_TRUE(l.box.right < 1000 || l.box.left >= 1000) << l.box.left << ".." << l.box.right;
    // labels and their values one wide space apart (a line height and a bit),
    // aligned down the card: one line each
    boxes.clear();
    for (int r = 0; r < 4; ++r) words(boxes, 100 + 50 * r, 30, {{100, 60}, {192, 300}}, 26);
    lines = lines_of(boxes);
    ASSERT_EQ(lines.size(), 4u);
    for (const Line &l : lines) EXPECT_EQ(l.box.left, 100);
}

TEST(Lines, BulletsAndListDashesJoinTheLineTheyStart) {
    // an item of four characters 34 high from column 92, and its mark
    struct Case {
        Box mark;
        const char *why;
    } const cases[] = {
        {Box{60, 112, 67, 119}, "a round bullet 24 columns before the item"},
        {Box{66, 115, 81, 116}, "a list dash 10 columns before the item"},
    };
    for (const Case &c : cases) {
        std::vector<Box> boxes;
        row(boxes, 92, 100, 4, 34);
        boxes.push_back(c.mark);
        const std::vector<Line> lines = lines_of(boxes);
        ASSERT_EQ(lines.size(), 1u) << c.why;
        ASSERT_EQ(lines[0].members.size(), 5u) << c.why;
        EXPECT_EQ(lines[0].members[0], 4) << c.why << ": the mark comes first";
    }
}

TEST(Lines, TheStackedPartsOfACharacterAloneAreOneCharacterOfALine) {
    // two characters 40 high, then far after them a character of two parts,
    // one over the other: a line of its own, whole
    std::vector<Box> boxes;
    row(boxes, 100, 100, 2, 40);
    boxes.push_back(Box{300, 100, 338, 117});
    boxes.push_back(Box{300, 121, 338, 139});
    const std::vector<Line> lines = lines_of(boxes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].members.size(), 2u);
}

TEST(Lines, ColumnsOfCharactersInPartsAreLinesDownAndCellsStayCells) {
    // columns of eight characters 44 high, each of three parts (the radicals
    // of ideographs): a dot 6 wide over a stroke 8 wide, and two columns right
    // of them a part 30 wide; three columns, and two (whose rows across, a pair
    // of characters of close parts, are no tight line)
    for (const int columns : {3, 2}) {
        std::vector<Box> boxes;
        for (int col = 0; col < columns; ++col)
            for (int i = 0; i < 8; ++i) {
                const int l = 600 - col * 80, t = 100 + i * 48;
                boxes.push_back(Box{l + 1, t, l + 6, t + 5});
                boxes.push_back(Box{l, t + 9, l + 7, t + 43});
                boxes.push_back(Box{l + 10, t, l + 39, t + 43});
            }
        const std::vector<Line> lines = lines_of(boxes);
        ASSERT_EQ(lines.size(), size_t(columns));
        for (const Line &l : lines) {
            EXPECT_EQ(l.direction, 'v');
            EXPECT_EQ(l.members.size(), 24u);
        }
    }
    // a narrow column of one-character cells, its rows ruled: eight cells
    std::vector<Box> cells, rules;
    for (int i = 0; i < 8; ++i) {
        cells.push_back(Box{200, 100 + i * 60, 229, 129 + i * 60});
        rules.push_back(grouping::turned(Box{180, 145 + i * 60, 250, 147 + i * 60}));
    }
    EXPECT_EQ(grouping::find_lines(cells, all(cells), {}, {}).size(), 1u) << "unruled, a column";
    const std::vector<Line> ruled = grouping::find_lines(cells, all(cells), {}, rules);
    ASSERT_EQ(ruled.size(), 8u);
    for (const Line &l : ruled) EXPECT_EQ(l.members.size(), 1u);
}

grouping::Component shape(Box b, long pixels, long runs, int bars_down = 0, int bars_across = 0) {
    grouping::Component c;
    c.box = b;
    c.pixels = pixels;
    c.runs = runs;
    for (int i = 0; i < bars_down; ++i) c.vertical_bars.push_back(Box{b.left + i, b.top, b.left + i, b.bottom});
    for (int i = 0; i < bars_across; ++i) c.horizontal_bars.push_back(Box{b.left, b.top + i, b.right, b.top + i});
    return c;
}

grouping::Component with_hole(grouping::Component c, int tallest) {
    c.tallest_hole = tallest;
    return c;
}

TEST(Classify, GraphicsAreToldFromCharacters) {
    // twenty characters 30 high set the page's size
    std::vector<grouping::Component> cpnts;
    for (int i = 0; i < 20; ++i) cpnts.push_back(shape(Box{100 + i * 36, 300, 129 + i * 36, 329}, 300, 60));
    const size_t first = cpnts.size();
    struct Case {
        grouping::Component c;
        grouping::Kind want;
        const char *why;
    } const cases[] = {
        {shape(Box{10, 10, 1009, 589}, 4 * 1600 * 3, 2 * 580, 2, 2), grouping::frame, "a thin box round the card"},
        {shape(Box{50, 400, 1049, 759}, 5000 * 3, 5 * 360, 5, 7), grouping::table, "a grid of 4 x 6 cells"},
        {shape(Box{100, 250, 1000, 252}, 2700, 3), grouping::rule, "a rule across"},
        {shape(Box{1100, 10, 1103, 500}, 1960, 491), grouping::rule, "a rule down"},
        {shape(Box{1200, 600, 1359, 759}, 18000, 300), grouping::logo, "a solid block alone"},
        {shape(Box{100, 900, 189, 989}, 4000, 200), grouping::text, "a large character with a peer"},
        {shape(Box{200, 900, 289, 989}, 4000, 200), grouping::text, "its peer"},
        {shape(Box{1300, 100, 1301, 101}, 4, 2), grouping::text, "a dot: a speck only when alone in a line"},
        {with_hole(shape(Box{290, 900, 373, 983}, 5800, 150), 33), grouping::logo,
         "a solid square with letters cut out, right of the large characters"},
    };
    for (const Case &c : cases) cpnts.push_back(c.c);
    const int size = grouping::dominant_size(cpnts);
    EXPECT_EQ(size, 30);
    const std::vector<grouping::Kind> kinds = grouping::classify(cpnts, size);
    for (size_t i = 0; i < first; ++i) EXPECT_EQ(kinds[i], grouping::text);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_STREQ(grouping::kind_name(kinds[first + k]), grouping::kind_name(cases[k].want))
            << cases[k].why;
}

// The specks of a page of boxes as the flow finds them: the kernel tells the
// tiny ones, the rules the rest. The lines come back.
std::vector<Line> without_specks(const std::vector<Box> &boxes, int size, std::vector<grouping::Kind> &kinds) {
    kinds.assign(boxes.size(), grouping::text);
    std::vector<char> tiny(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        cpnt_node probe{};
        probe.ori_left = boxes[i].left;
        probe.ori_top = boxes[i].top;
        probe.ori_right = boxes[i].right;
        probe.ori_bottom = boxes[i].bottom;
        tiny[i] = BeNoiseSpotComponent(&probe, grouping::speck_side(size)) == 1;
    }
    grouping::drop_specks(boxes, tiny, size, kinds);
    std::vector<int> text;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (kinds[i] == grouping::text) text.push_back(int(i));
    std::vector<Line> lines = grouping::find_lines(boxes, text, {}, {}, tiny);
    grouping::mark_specks(boxes, tiny, lines, kinds);
    return lines;
}

TEST(Specks, TinyComponentsAwayFromTextOrStrayingFromTheirLineAreSpecks) {
    // a row of five characters 30 high (100..273, rows 100..129) and one mark
    struct Case {
        Box mark;
        bool speck;
        const char *why;
    } const cases[] = {
        {Box{600, 400, 602, 402}, true, "a speck far from the text"},
        {Box{277, 124, 281, 129}, false, "a full stop right after the last character"},
        {Box{276, 122, 279, 133}, false, "a comma hanging below the row"},
        {Box{80, 112, 87, 119}, false, "a bullet before the row, in its middle rows"},
        {Box{180, 84, 185, 89}, true, "a speck above the row"},
        {Box{290, 120, 294, 124}, true, "a speck well after the end of the row"},
        {Box{285, 110, 293, 118}, false, "a CJK full stop centred in the cell after the last character"},
        {Box{285, 100, 293, 104}, true, "a mark after the last character in the row's top rows"},
    };
    for (const Case &c : cases) {
        std::vector<Box> boxes;
        row(boxes, 100, 100, 5, 30);
        boxes.push_back(c.mark);
        std::vector<grouping::Kind> kinds;
        const std::vector<Line> lines = without_specks(boxes, 30, kinds);
        ASSERT_EQ(lines.size(), 1u) << c.why;
        EXPECT_EQ(kinds[5] == grouping::speck, c.speck) << c.why;
        EXPECT_EQ(lines[0].members.size(), c.speck ? 5u : 6u) << c.why;
        if (c.speck) {
            EXPECT_EQ(lines[0].box.top, 100) << c.why << ": the line's box is its characters'";
            EXPECT_EQ(lines[0].box.right, 273) << c.why;
        }
    }
}

TEST(Specks, AScanFullOfSpecksKeepsItsSizeAndLines) {
    // four rows of twenty characters 30 high, and specks of 4 to 6 pixels
    // strewn over the page: five tries for every character
    std::vector<grouping::Component> cpnts;
    std::vector<Box> boxes;
    for (int r = 0; r < 4; ++r) row(boxes, 100, 100 + r * 60, 20, 30);
    unsigned seed = 7;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = 20 + int(seed >> 8) % 1000, y = 20 + int(seed >> 18) % 600, s = 4 + int(seed % 3);
        const Box b{x, y, x + s - 1, y + s - 1};
        bool clear = true;  // three blank pixels from every character, as a scanner's
        for (const Box &o : boxes)
            clear = clear &&
                    (b.left > o.right + 3 || b.right < o.left - 3 || b.top > o.bottom + 3 || b.bottom < o.top - 3);
        if (clear) boxes.push_back(b);
    }
    for (const Box &b : boxes) {
        grouping::Component c;
        c.box = b;
        c.pixels = long(grouping::width_of(b)) * grouping::height_of(b);
        cpnts.push_back(c);
    }
    const int size = grouping::dominant_size(cpnts);
    EXPECT_EQ(size, 30);
    std::vector<grouping::Kind> kinds;
    const std::vector<Line> lines = without_specks(boxes, size, kinds);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(lines[k].box.top, 100 + int(k) * 60);
        EXPECT_EQ(lines[k].box.bottom, 129 + int(k) * 60);
    }
}

TEST(Shape, RunsAndStrokesOfAGridFromThePage) {
    // a 3 x 2 grid 40 x 30 drawn one pixel thick, and a character inside a cell
    const int w = 64, h = 40, bpr = 8;
    std::vector<uint8_t> bits(size_t(bpr) * h, 0);
    auto set = [&](int x, int y) { bits[size_t(y) * bpr + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); };
    for (int x = 2; x <= 41; ++x)
        for (int y : {2, 16, 31}) set(x, y);
    for (int y = 2; y <= 31; ++y)
        for (int x : {2, 15, 28, 41}) set(x, y);
    for (int y = 6; y <= 10; ++y) set(8, y);  // a stroke in the first cell
    grouping::Component c;
    c.box = Box{2, 2, 41, 31};
    grouping::measure_shape(grouping::Bits{bits.data(), bpr, w, h}, c);
    EXPECT_EQ(c.vertical_bars.size(), 4u);
    EXPECT_EQ(c.horizontal_bars.size(), 3u);
    EXPECT_EQ(c.runs, 3 + 27 * 4);  // the rows of the strokes across are one run each
}

// A packed page to draw on.
struct Bitmap {
    int w, h, bpr;
    std::vector<uint8_t> bits;
    Bitmap(int width, int height) : w(width), h(height), bpr((width + 7) / 8), bits(size_t(bpr) * size_t(height), 0) {}
    void fill(const Box &b, bool ink = true) {
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x) {
                uint8_t &byte = bits[size_t(y) * size_t(bpr) + size_t(x >> 3)];
                byte = uint8_t(ink ? byte | (0x80 >> (x & 7)) : byte & ~(0x80 >> (x & 7)));
            }
    }
    grouping::Bits page() const { return grouping::Bits{bits.data(), bpr, w, h}; }
};

TEST(Shape, TheHolesOfASolidShapeAndTheCharactersCutFromARule) {
    // a solid square 84 wide with two letters cut out of it, 44 and 36 high
    Bitmap logo(100, 100);
    logo.fill(Box{8, 8, 91, 91});
    logo.fill(Box{24, 28, 31, 71}, false);
    logo.fill(Box{24, 28, 45, 35}, false);
    logo.fill(Box{56, 32, 63, 67}, false);
    grouping::Component c;
    c.box = Box{8, 8, 91, 91};
    c.pixels = 84 * 84 - 8 * 44 - 14 * 8 - 8 * 36;
    grouping::measure_shape(logo.page(), c);
    EXPECT_EQ(c.tallest_hole, 44);
    // a table of two cells, rules 3 wide; a character (a block with a notch)
    // touching the rule left of it, and 1-pixel bumps along the rule's edge
    Bitmap table(240, 120);
    for (const Box &rule : {Box{10, 10, 229, 12}, Box{10, 107, 229, 109}, Box{10, 10, 12, 109}, Box{118, 10, 120, 109},
                            Box{227, 10, 229, 109}})
        table.fill(rule);
    table.fill(Box{121, 40, 150, 69});
    table.fill(Box{130, 50, 140, 60}, false);
    for (int x = 30; x < 100; x += 20) table.fill(Box{x, 13, x + 9, 13});
    grouping::Component t;
    t.box = Box{10, 10, 229, 109};
    const std::vector<grouping::Piece> pieces = grouping::cut_from_strokes(table.page(), t, 45, 7);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].box.left, 121);
    EXPECT_EQ(pieces[0].box.top, 40);
    EXPECT_EQ(pieces[0].box.right, 150);
    EXPECT_EQ(pieces[0].box.bottom, 69);
    EXPECT_EQ(pieces[0].pixels, 30 * 30 - 11 * 11);
}

// Boxes as components whose ink fills their boxes.
std::vector<grouping::Component> solid(const std::vector<Box> &boxes) {
    std::vector<grouping::Component> out;
    for (const Box &b : boxes) {
        grouping::Component c;
        c.box = b;
        c.pixels = long(grouping::width_of(b)) * grouping::height_of(b);
        out.push_back(c);
    }
    return out;
}

TEST(Dashes, DashedAndDottedRulesAndArrowsAreGraphics) {
    // a paragraph of characters 28 high sets the size; one more set of boxes
    struct Case {
        std::vector<Box> marks;
        size_t rules;  // rules found, each of all the marks
        const char *why;
    };
    auto strokes = [](int x, int y, int n, int w, int h, int pitch, bool down) {
        std::vector<Box> v;
        for (int i = 0; i < n; ++i)
            v.push_back(down ? Box{x, y + i * pitch, x + w - 1, y + i * pitch + h - 1}
                             : Box{x + i * pitch, y, x + i * pitch + w - 1, y + h - 1});
        return v;
    };
    std::vector<Box> arrow = strokes(100, 600, 6, 20, 4, 32, false);
    arrow.push_back(Box{292, 588, 319, 615});  // the head, a triangle in its box
    std::vector<Box> cut_short = strokes(1500, 100, 10, 4, 28, 44, true);
    cut_short.push_back(Box{1500, 540, 1503, 555});
    std::vector<Box> letters;  // the first letters of six lines, l, one above the other
    for (int i = 0; i < 6; ++i) {
        letters.push_back(Box{100, 800 + i * 40, 104, 827 + i * 40});
        letters.push_back(Box{108, 808 + i * 40, 124, 827 + i * 40});
    }
    const Case cases[] = {
        {strokes(100, 500, 20, 28, 4, 44, false), 1, "a dashed rule across"},
        {strokes(100, 550, 40, 6, 6, 18, false), 1, "a dotted rule"},
        {strokes(1400, 100, 12, 4, 28, 44, true), 1, "a dashed rule down"},
        {arrow, 1, "a dashed arrow with its head"},
        {cut_short, 1, "a dashed rule down whose last dash is cut short"},
        {strokes(400, 700, 6, 4, 4, 9, false), 0, "an ellipsis: too short"},
        {letters, 0, "letters down the start of lines, with letters beside them"},
    };
    for (const Case &c : cases) {
        std::vector<Box> boxes;
        for (int r = 0; r < 3; ++r) row(boxes, 100, 100 + r * 40, 20, 28);
        const size_t first = boxes.size();
        boxes.insert(boxes.end(), c.marks.begin(), c.marks.end());
        std::vector<grouping::Component> cpnts = solid(boxes);
        if (&c == &cases[3]) cpnts.back().pixels = 28 * 28 / 2;
        std::vector<grouping::Kind> kinds(cpnts.size(), grouping::text);
        const std::vector<grouping::Graphic> found = grouping::dashed_rules(cpnts, kinds, 28);
        ASSERT_EQ(found.size(), c.rules) << c.why;
        for (size_t i = 0; i < first; ++i) EXPECT_EQ(kinds[i], grouping::text) << c.why;
        if (c.rules == 0) continue;
        Box all_marks = grouping::empty_box();
        for (const Box &b : c.marks) grouping::extend(all_marks, b);
        EXPECT_EQ(found[0].members.size(), c.marks.size()) << c.why;
        EXPECT_EQ(found[0].box.left, all_marks.left) << c.why;
        EXPECT_EQ(found[0].box.right, all_marks.right) << c.why;
        EXPECT_EQ(found[0].box.bottom, all_marks.bottom) << c.why;
        for (size_t i = first; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], grouping::part) << c.why;
    }
}

TEST(Size, SpecksAndDotsDoNotSetTheDominantSize) {
    // sixty characters 30 high, five times as many dots and specks 4 to 6 wide
    std::vector<Box> boxes;
    for (int r = 0; r < 3; ++r) row(boxes, 100, 100 + r * 50, 20, 30);
    for (int i = 0; i < 300; ++i) boxes.push_back(Box{1000 + (i % 40) * 12, (i / 40) * 12, 1003 + (i % 40) * 12 + i % 3,
                                                      3 + (i / 40) * 12 + i % 3});
    EXPECT_EQ(grouping::dominant_size(solid(boxes)), 30);
}

TEST(Pieces, MarksLowInTheLineStandAloneAndTheStrokesOfAnIdeographJoin) {
    // pieces of one word in a line 30 high (cell 30)
    struct Case {
        std::vector<Box> pieces;
        std::vector<int> want;
        const char *why;
    } const cases[] = {
        {{Box{0, 0, 16, 29}, Box{20, 25, 24, 29}, Box{28, 0, 44, 29}, Box{48, 25, 52, 29}, Box{56, 0, 72, 29}},
         {0, 1, 2, 3, 4}, "3.2.1: the full stops are characters"},
        {{Box{0, 2, 5, 29}, Box{11, 0, 16, 27}, Box{22, 1, 27, 29}}, {0, 0, 0}, "three strokes of one ideograph"},
        {{Box{0, 21, 2, 22}, Box{4, 0, 28, 29}}, {0, 0}, "a sliver of noise at the foot of a character joins it"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(grouping::join_pieces(c.pieces, std::vector<int>(c.pieces.size(), 0), 30), c.want) << c.why;
}

TEST(Pieces, TheStrokesAcrossAColumnJoinByItsPitch) {
    // pieces of a column 24 wide at a pitch of 26, turned (along it is x):
    // characters 24 long, strokes 2 long and 16 to 22 across; a new word after
    // every blank of more than 6
    auto full = [](int at) { return Box{at, 0, at + 23, 23}; };
    auto stroke = [](int at) { return Box{at, 2, at + 1, 21}; };
    struct Case {
        std::vector<Box> pieces;
        std::vector<int> want;
        const char *why;
    } const cases[] = {
        {{full(0), stroke(28), stroke(37), stroke(46), full(52), full(78), full(104)}, {0, 1, 1, 1, 4, 5, 6},
         "三 between two characters, its strokes 7 apart"},
        {{full(0), full(26), stroke(63), stroke(82), stroke(98), full(104), full(130)}, {0, 1, 2, 3, 3, 5, 6},
         "一 then 二: the first stroke of 二 nearer to 一 than to its own second stroke"},
        {{full(0), Box{26, 3, 30, 20}, Box{33, 0, 49, 23}, full(52), full(78), full(104)}, {0, 1, 1, 3, 4, 5},
         "the top of 京 stands apart: it joins the rest of its character"},
        {{full(0), stroke(32), Box{48, 0, 49, 23}, Box{55, 4, 62, 19}, Box{65, 0, 77, 23}, full(80), full(106),
          full(132)},
         {0, 1, 1, 3, 3, 5, 6, 7}, "二 before 号, whose top (口) is a piece of its own"},
    };
    for (const Case &c : cases) {
        std::vector<int> word(c.pieces.size(), 0);
        for (size_t k = 1; k < word.size(); ++k)
            word[k] = word[k - 1] + (c.pieces[k].left - c.pieces[k - 1].right - 1 > 6);
        EXPECT_EQ(grouping::join_pieces(c.pieces, word, 24, true), c.want) << c.why;
    }
    // with fewer than two pairs of characters to give the pitch, the strokes
    // stay as the cuts left them
    const std::vector<Box> few = {full(0), stroke(28), stroke(37), stroke(46)};
    EXPECT_EQ(grouping::join_pieces(few, {0, 1, 2, 3}, 24, true), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Blocks, NoMoreBlocksThanThePoolHolds) {
    // 150 lines on a grid, each far from the others: a block each; and the six
    // cells of a table, a block each, inside it
    std::vector<Line> lines;
    for (int i = 0; i < 150; ++i) {
        Line l;
        l.box = Box{(i % 10) * 300, (i / 10) * 200, (i % 10) * 300 + 150, (i / 10) * 200 + 30};
        l.members = {i};
        lines.push_back(l);
    }
    for (int i = 0; i < 6; ++i) {
        Line l;
        l.box = Box{4000 + (i % 3) * 400, (i / 3) * 200, 4000 + (i % 3) * 400 + 100, (i / 3) * 200 + 30};
        l.members = {150 + i};
        lines.push_back(l);
    }
    std::vector<int> which(lines.size());
    for (size_t i = 0; i < which.size(); ++i) which[i] = int(i);
    const std::vector<grouping::Group> subblocks = grouping::subblocks_of(lines, which);
    std::vector<grouping::Group> across = grouping::blocks_of(subblocks, false), down;
    ASSERT_EQ(across.size(), 156u);
    const std::vector<Box> tables = {Box{3990, -10, 5200, 400}};
    std::vector<grouping::Group> few(across);
    grouping::limit_blocks(few, down, tables, 1000);
    EXPECT_EQ(few.size(), 151u) << "the table's cells are one block";
    grouping::limit_blocks(across, down, tables, 100);
    ASSERT_EQ(across.size(), 100u);
    std::vector<int> held;
    for (const grouping::Group &b : across) {
        EXPECT_TRUE(std::is_sorted(b.members.begin(), b.members.end()));
        held.insert(held.end(), b.members.begin(), b.members.end());
    }
    std::sort(held.begin(), held.end());
    ASSERT_EQ(held.size(), subblocks.size()) << "every subblock in one block";
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i], int(i));
}

// A drawn page through the whole flow; the result.
page_flow::Result run_flow(const Bitmap &drawn, uint8_t codeset = CODE_ENGLISH) {
    page_flow::Page page;
    page.width = drawn.w;
    page.height = drawn.h;
    page.bytes_per_row = drawn.bpr;
    page.bits = drawn.bits;
    page_flow::Options options;
    options.codeset = codeset;
    options.keep_boxes = true;
    page_flow::Result result;
    std::string error;
    EXPECT_EQ(page_flow::run(page, options, result, error), page_flow::ok) << error;
    EXPECT_TRUE(result.pools.all_returned) << result.pools.problem;
    return result;
}

TEST(Flow, APageOfManyBlocksTakesNoMoreThanThePoolHolds) {
    // 180 words far apart on a page, a block each by the rules
    Bitmap drawn(3000, 3000);
    std::vector<Box> boxes;
    for (int w = 0; w < 180; ++w) words(boxes, 40 + (w / 12) * 190, 30, {{40 + (w % 12) * 245, 120}}, 26);
    for (const Box &b : boxes) drawn.fill(b);
    const page_flow::Result result = run_flow(drawn);
    EXPECT_EQ(result.lines, 180);
    EXPECT_EQ(result.blocks, 100);
}

TEST(Flow, ACharacterTouchingATableRuleIsCutFromItIntoARecordOfItsOwn) {
    // a table of 2 x 2 cells 400 x 100, rules 3 wide, three characters 30
    // high in each cell; those of the first cell start right against the rule
    Bitmap drawn(1000, 400);
    for (const Box &rule : {Box{100, 100, 902, 102}, Box{100, 200, 902, 202}, Box{100, 300, 902, 302},
                            Box{100, 100, 102, 302}, Box{500, 100, 502, 302}, Box{900, 100, 902, 302}})
        drawn.fill(rule);
    std::vector<Box> text;
    for (int r = 0; r < 2; ++r) {
        words(text, 135 + r * 100, 30, {{r == 0 ? 103 : 130, 100}}, 30);
        words(text, 135 + r * 100, 30, {{530, 100}}, 30);
    }
    for (const Box &b : text) drawn.fill(b);
    const page_flow::Result result = run_flow(drawn);
    ASSERT_EQ(result.line_figures.size(), 4u);
    for (const page_flow::LineFigures &l : result.line_figures) EXPECT_EQ(l.chars.size(), 3u);
    EXPECT_EQ(result.line_figures[0].box.left, 103);
    EXPECT_EQ(result.line_figures[0].box.right, 200);
    ASSERT_FALSE(result.graphics.empty());
    EXPECT_EQ(result.graphics[0].kind, "table");
}

TEST(Flow, AStrokeOfALargeCharacterInAColumnIsTextAndALongRuleIsARule) {
    // three rows of small characters 24 high set the page's size; a column of
    // four characters 80 high at a pitch of 84, the first of them with its top
    // stroke (74 x 16: three sizes long, two thirds of one thick, a rule's
    // shape) standing apart from the rest of it; under the column, a rule of
    // the same thickness four characters long; and a title of four characters
    // 80 high with a dash of the stroke's size in its middle rows
    Bitmap drawn(1100, 900);
    std::vector<Box> boxes;
    for (int r = 0; r < 3; ++r) words(boxes, 700 + 40 * r, 24, {{60, 560}}, 24);
    const Box top{303, 100, 376, 115};
    boxes.push_back(top);
    boxes.push_back(Box{306, 119, 373, 179});
    for (int i = 1; i < 4; ++i) boxes.push_back(Box{300, 100 + 84 * i, 379, 179 + 84 * i});
    const Box rule{300, 450, 619, 465};
    boxes.push_back(rule);
    for (const int left : {450, 534, 698, 782}) boxes.push_back(Box{left, 560, left + 79, 639});
    const Box dash{618, 592, 691, 607};
    boxes.push_back(dash);
    for (const Box &b : boxes) drawn.fill(b);
    const page_flow::Result result = run_flow(drawn, CODE_SJIS);
    ASSERT_EQ(result.graphics.size(), 1u);
    EXPECT_EQ(result.graphics[0].kind, "rule");
    ASSERT_EQ(result.graphic_boxes.size(), 1u);
    EXPECT_EQ(result.graphic_boxes[0].left, rule.left);
    EXPECT_EQ(result.graphic_boxes[0].top, rule.top);
    const page_flow::LineFigures *column = nullptr, *title = nullptr;
    for (const page_flow::LineFigures &l : result.line_figures) {
        if (l.direction == 'v') column = &l;
        if (l.direction == 'h' && l.box.top == 560) title = &l;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->box.left, 450);
    EXPECT_EQ(title->box.right, 861);
    EXPECT_EQ(title->chars.size(), 5u) << "the dash is a character of the title";
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->box.top, top.top) << "the column starts with the stroke";
    ASSERT_EQ(column->chars.size(), 4u);
    EXPECT_EQ(column->chars[0].top, top.top);
    EXPECT_EQ(column->chars[0].bottom, 179);
}

TEST(Flow, TheStrokesOfNumeralsInAColumnAreOneCharacterEach) {
    // a column 24 wide of characters 24 long at a pitch of 26 (solid squares),
    // with 十二号 drawn as the type draws them: the lower stroke of 二 five
    // rows above the 口 of 号, close enough for the two to pass for parts of
    // one character; and 三 and 一二 further down
    Bitmap drawn(400, 700);
    std::vector<Box> ink;
    auto square = [&](int top) { ink.push_back(Box{184, top, 207, top + 23}); };
    for (int i = 0; i < 4; ++i) square(100 + 26 * i);
    square(204);                              // 十
    ink.push_back(Box{187, 235, 204, 236});  // 二
    ink.push_back(Box{184, 251, 207, 252});
    for (const Box &b : {Box{188, 258, 203, 259}, Box{188, 264, 203, 265}, Box{188, 258, 189, 265},
                         Box{202, 258, 203, 265}})
        ink.push_back(b);                     // the 口 of 号
    ink.push_back(Box{184, 268, 207, 269});  // the rest of it
    ink.push_back(Box{190, 272, 203, 280});
    square(282);
    ink.push_back(Box{186, 310, 205, 311});  // 三
    ink.push_back(Box{188, 319, 203, 320});
    ink.push_back(Box{185, 328, 206, 329});
    square(334);
    ink.push_back(Box{184, 371, 207, 372});  // 一
    ink.push_back(Box{187, 390, 204, 391});  // 二
    ink.push_back(Box{184, 406, 207, 407});
    for (int i = 0; i < 3; ++i) square(412 + 26 * i);
    for (const Box &b : ink) drawn.fill(b);
    const page_flow::Result result = run_flow(drawn, CODE_SJIS);
    ASSERT_EQ(result.line_figures.size(), 1u);
    const page_flow::LineFigures &column = result.line_figures[0];
    EXPECT_EQ(column.direction, 'v');
    std::vector<std::pair<int, int>> cells;
    for (const Box &c : column.chars) cells.push_back({c.top, c.bottom});
    const std::vector<std::pair<int, int>> want = {
        {100, 123}, {126, 149}, {152, 175}, {178, 201}, {204, 227}, {235, 252}, {258, 280}, {282, 305},
        {310, 329}, {334, 357}, {371, 372}, {390, 407}, {412, 435}, {438, 461}, {464, 487}};
    EXPECT_EQ(cells, want);
}

}  // namespace
