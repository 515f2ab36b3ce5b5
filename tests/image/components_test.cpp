// GetComponentsByConnectedNeighborExt on small drawn pages: connectivity, the
// cleared frame, padding bits, regions, the minimum pixel count and the order of
// the list; the arguments it refuses; and every resource it can fail to get,
// after which nothing it took is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bank_pages.h"
#include "pool_fixture.h"

using ocrk_test::BankPage;
using ocrk_test::Comp;
using ocrk_test::extract;
using ocrk_test::reference_components;

namespace {

using Components = ocrk_test::PoolFixture;

TEST_F(Components, BlankPageGivesAnEmptyList) {
    BankPage page(4, 10);
    cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
    EXPECT_EQ(GetComponentsByConnectedNeighborExt(page.image(), nullptr, 0, &head), 1);
    EXPECT_EQ(head, nullptr);
}

struct DrawnCase {
    const char *what;
    int bytes_per_row;
    std::vector<std::string> rows;
    std::vector<Comp> expect;  // whole page, minimum 0
};

const DrawnCase drawn_cases[] = {
    {"corner-touching pixels are one component", 1,
     {"........", ".#......", "..#.....", ".#.#....", "........"},
     {{1, 1, 3, 3, 4}}},
    {"a single pixel", 1, {"........", "....#...", "........"}, {{4, 1, 4, 1, 1}}},
    {"pixels two apart are two components", 1,
     {"........", ".#.#....", "........"}, {{1, 1, 1, 1, 1}, {3, 1, 3, 1, 1}}},
    {"ink on the outermost rows and columns is never taken", 1,
     {"########", "#......#", "#..#...#", "#......#", "########"}, {{3, 2, 3, 2, 1}}},
    {"a stroke along the border is cut there", 1,
     {"..####..", "..####..", "........", "#.......", "##......", "#......."},
     {{2, 1, 5, 1, 4}, {1, 4, 1, 4, 1}}},
    {"set padding bits at the end of a row are ink", 2,
     // 13 meaningful pixels, then three padding bits the caller left set
     {"................", "..........#..###", "..............##", "................"},
     {{10, 1, 10, 1, 1}, {13, 1, 14, 2, 3}}},
    {"components come in the order of their first pixel", 2,
     {"................",
      ".........###....",
      "..#........#....",
      "..#....#...#....",
      "..######...#....",
      "..........##....",
      "................"},
     // the hook on the right is met first, at row 1
     {{9, 1, 11, 5, 8}, {2, 2, 7, 4, 9}}},
    {"a ring holds its hole", 1,
     {"........", ".#####..", ".#...#..", ".#.#.#..", ".#...#..", ".#####..", "........"},
     {{1, 1, 5, 5, 16}, {3, 3, 3, 3, 1}}},
};

TEST_F(Components, DrawnPages) {
    for (const DrawnCase &c : drawn_cases) {
        SCOPED_TRACE(c.what);
        BankPage page(c.bytes_per_row, c.rows);
        ASSERT_TRUE(page.ok());
        EXPECT_EQ(extract(page.image(), nullptr, 0), c.expect);
        EXPECT_EQ(reference_components(page, nullptr, 0), c.expect) << "the plain search agrees";
    }
}

TEST_F(Components, MinimumPixelCountIsStrict) {
    BankPage page(2, {"................", ".#...###........", ".....#..........", "................"});
    const std::vector<Comp> dot = {{1, 1, 1, 1, 1}}, hook = {{5, 1, 7, 2, 4}};
    const std::vector<Comp> both = {dot[0], hook[0]};
    EXPECT_EQ(extract(page.image(), nullptr, -7), both);
    EXPECT_EQ(extract(page.image(), nullptr, 0), both);
    EXPECT_EQ(extract(page.image(), nullptr, 1), hook) << "a single pixel with minimum 1 is dropped";
    EXPECT_EQ(extract(page.image(), nullptr, 3), hook);
    EXPECT_EQ(extract(page.image(), nullptr, 4), std::vector<Comp>{});
}

TEST_F(Components, RegionPicksComponentsByTheirFirstPixel) {
    BankPage page(2, {"................",
                      ".####...........",
                      "....#.....##....",
                      "....#.....##....",
                      "....####........",
                      "................",
                      ".............#..",
                      "................"});
    const Comp snake{1, 1, 7, 4, 10}, square{10, 2, 11, 3, 4}, dot{13, 6, 13, 6, 1};
    struct {
        const char *what;
        ocr_rect region;
        std::vector<Comp> expect;
    } const cases[] = {
        {"a component reaching out of the region is whole", {3, 3, 5, 4}, {snake}},
        {"one wholly outside is not reported", {9, 0, 12, 5}, {square}},
        {"one pixel of the region is enough", {13, 6, 13, 6}, {dot}},
        {"the whole page", {0, 0, 15, 7}, {snake, square, dot}},
        {"an empty region scans nothing", {12, 0, 11, 7}, {}},
        {"a region beyond the page is cut to it", {-100, -5, 1000, 1000}, {snake, square, dot}},
        {"a region wholly off the page finds nothing", {40, 0, 60, 7}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extract(page.image(), &c.region, 0), c.expect);
    }
}

// The run-wise extraction against the pixel-wise search of the same steps, on
// random pages from sparse noise to nearly full, with bars and blocks of ink
// wider than a word of the matrix, and random regions inside them.
TEST_F(Components, AgreesWithThePlainSearchOnRandomPages) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 80; ++round) {
        const int bpr = 1 + int(rng() % 12), rows = 1 + int(rng() % 40), cols = 8 * bpr;
        const int percent = int(rng() % 95);
        BankPage page(bpr, rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (int(rng() % 100) < percent / (round % 3 ? 4 : 1)) page.set(x, y);
        for (int k = round % 3 ? int(rng() % 6) : 0; k > 0; --k) {  // filled rectangles
            const int x0 = int(rng() % cols), y0 = int(rng() % rows);
            const int x1 = std::min(cols - 1, x0 + int(rng() % 30)), y1 = std::min(rows - 1, y0 + int(rng() % 6));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) page.set(x, y);
        }
        ocr_rect region{0, 0, cols - 1, rows - 1};
        if (round % 2) {
            region.left = int(rng() % cols);
            region.right = region.left + int(rng() % (cols - region.left));
            region.top = int(rng() % rows);
            region.bottom = region.top + int(rng() % (rows - region.top));
        }
        const int min_pixels = int(rng() % 4);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(extract(page.image(), &region, min_pixels), reference_components(page, &region, min_pixels));
    }
}

TEST_F(Components, ExtremePatterns) {
    // a checkerboard is one component made of single-pixel runs, the most runs a
    // component can have; a full page is one block inside the frame
    BankPage board(8, 64), full(8, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if ((x + y) % 2) board.set(x, y);
            full.set(x, y);
        }
    EXPECT_EQ(extract(board.image(), nullptr, 0), reference_components(board, nullptr, 0));
    EXPECT_EQ(extract(full.image(), nullptr, 0), (std::vector<Comp>{{1, 1, 62, 62, 62 * 62}}));
}

TEST_F(Components, RefusedArgumentsWriteNothing) {
    BankPage page(1, {"........", "...#....", "........"});
    cpnt_node *const untouched = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
    cpnt_node *head = untouched;
    EXPECT_EQ(GetComponentsByConnectedNeighborExt(nullptr, nullptr, 0, &head), 0);
    EXPECT_EQ(GetComponentsByConnectedNeighborExt(page.image(), nullptr, 0, nullptr), 0);
    for (int handle : {0, -1}) {
        bank_image bad = *page.image();
        bad.handle = handle;
        EXPECT_EQ(GetComponentsByConnectedNeighborExt(&bad, nullptr, 0, &head), 0) << handle;
    }
    EXPECT_EQ(head, untouched);
}

TEST_F(Components, UnusableSizesAnswerNull) {
    BankPage page(1, {"........", "...#....", "........"});
    const bank_image good = *page.image();
    const bank_image cases[] = {
        {good.handle, 0, good.rows},
        {good.handle, -1, good.rows},
        {good.handle, good.bytes_per_row, 0},
        {good.handle, 0x7FFFFFFF, 3},      // wider than a matrix can be
        {good.handle, good.bytes_per_row, good.rows + 1},  // a row the bank does not have
        {good.handle, good.bytes_per_row + 1, good.rows},  // rows longer than the bank's
    };
    for (const bank_image &img : cases) {
        cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
        EXPECT_EQ(GetComponentsByConnectedNeighborExt(&img, nullptr, 0, &head), 0)
            << img.bytes_per_row << " x " << img.rows;
        EXPECT_EQ(head, nullptr);
    }
}

// A page of many components (a grid of dots) for the failure paths.
std::vector<std::string> dots(int n) {
    std::vector<std::string> rows(3, std::string(2 * n + 2, '.'));
    for (int i = 0; i < n; ++i) rows[1][1 + 2 * i] = '#';
    return rows;
}

TEST_F(Components, MatrixOrBufferMissingReleasesEverything) {
    BankPage page(4, dots(12));
    for (long nth : {1L, 2L}) {  // the matrix, then the point buffer
        SCOPED_TRACE(nth == 1 ? "matrix" : "point buffer");
        const long live = corral_live_heap_blocks();
        corral_fault_arm(CORRAL_FAULT_HEAP, nth, 0);
        cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
        EXPECT_EQ(GetComponentsByConnectedNeighborExt(page.image(), nullptr, 0, &head), 0);
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(corral_live_heap_blocks(), live);
        EXPECT_EQ(console(), "");
    }
    corral_fault_disarm_all();
    EXPECT_EQ(extract(page.image(), nullptr, 0).size(), 12u) << "the next call works";
}

TEST_F(Components, RowFetchFailureReleasesEverything) {
    BankPage page(4, dots(12));
    const long live = corral_live_heap_blocks();
    corral_fault_arm(CORRAL_FAULT_BANK_GET, 2, 0);
    cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
    EXPECT_EQ(GetComponentsByConnectedNeighborExt(page.image(), nullptr, 0, &head), 0);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(corral_live_heap_blocks(), live);
}

TEST_F(Components, RowsFetchedAgainOnlyForSpeed) {
    // the scan reads each packed row again to skip blank stretches; a row that
    // cannot be had then is scanned in the matrix instead, with the same result
    BankPage page(4, dots(12));
    const std::vector<Comp> all = extract(page.image(), nullptr, 0);
    ASSERT_EQ(all.size(), 12u);
    corral_fault_arm(CORRAL_FAULT_BANK_GET, page.rows() + 1, 1);
    EXPECT_EQ(extract(page.image(), nullptr, 0), all);
}

// Leaves exactly `spare` records on the component pool's free list (all of its
// first bank but those); answers the records held.
std::vector<cpnt_node *> hold_all_but(int spare, int banks) {
    std::vector<cpnt_node *> held;
    for (int i = 0; i < 10000 * banks - spare; ++i) held.push_back(cpnt_alloc());
    return held;
}

TEST_F(Components, PoolFailureGivesBackTheComponentsMade) {
    struct {
        const char *what;
        int banks;  // banks filled before the call
        bool fail_bank;
        const char *printed;
    } const cases[] = {
        {"a new bank cannot be created", 1, true,
         "cpnt_node_open() error\ncpnt free list is empty\ncpnt_node_alloc err\n"},
        {"the pool is full", 10, false, "cpnt free list is empty\ncpnt_node_alloc err\n"},
    };
    BankPage page(4, dots(12));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<cpnt_node *> held = hold_all_but(5, c.banks);
        const long live = corral_live_heap_blocks();
        if (c.fail_bank) corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
        cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
        EXPECT_EQ(GetComponentsByConnectedNeighborExt(page.image(), nullptr, 0, &head), 0);
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(corral_live_heap_blocks(), live);
        EXPECT_EQ(console(), c.printed);
        // the five records the call took are back: five takes succeed, the sixth fails
        for (int i = 0; i < 5; ++i) {
            held.push_back(cpnt_alloc());
            EXPECT_NE(static_cast<void *>(held.back()), OCRK_BAD_PTR) << i;
        }
        EXPECT_EQ(static_cast<void *>(cpnt_alloc()), OCRK_BAD_PTR);
        console();
        corral_fault_disarm_all();
        close_cpnt();
    }
}

}  // namespace
