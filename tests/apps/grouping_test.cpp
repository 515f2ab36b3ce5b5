// grouping_test.cpp - the page tool's layout rules on small sets of boxes: two
// rows of text never one line (also at a slant), mixed sizes in one row apart, a
// separator kept between cells, a column down the page as a line 'v'; frames,
// rules, tables, logos and specks told from characters.
#include <gtest/gtest.h>

#include <vector>

#include "grouping.h"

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

grouping::Component shape(Box b, long pixels, long runs, int bars_down = 0, int bars_across = 0) {
    grouping::Component c;
    c.box = b;
    c.pixels = pixels;
    c.runs = runs;
    for (int i = 0; i < bars_down; ++i) c.vertical_bars.push_back(Box{b.left + i, b.top, b.left + i, b.bottom});
    for (int i = 0; i < bars_across; ++i) c.horizontal_bars.push_back(Box{b.left, b.top + i, b.right, b.top + i});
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

TEST(Classify, SpecksAloneAreTakenOutOfTheLines) {
    std::vector<Box> boxes;
    row(boxes, 100, 100, 5, 30);
    boxes.push_back(Box{600, 400, 602, 402});  // a speck far from the text
    boxes.push_back(Box{277, 124, 281, 129});  // a full stop: stays
    std::vector<Line> lines = lines_of(boxes);
    std::vector<grouping::Kind> kinds(boxes.size(), grouping::text);
    std::vector<char> tiny(boxes.size(), 0);
    for (size_t i = 0; i < boxes.size(); ++i) tiny[i] = boxes[i].right - boxes[i].left < 6 && boxes[i].bottom - boxes[i].top < 6;
    grouping::mark_specks(boxes, tiny, lines, kinds);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.size(), 6u);
    EXPECT_EQ(kinds[5], grouping::speck);
    EXPECT_EQ(kinds[6], grouping::text);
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

}  // namespace
