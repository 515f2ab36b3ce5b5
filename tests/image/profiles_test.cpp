// Image profiles and cuts through the public interface: method 1 on built
// profiles (runs, gaps, ties, page coordinates in both directions, regions held
// in one byte, inverted ink, long profiles), methods 2 and 3 on rendered text
// lines checked against the renderer's character boxes, the refusals, and every
// failing allocation or row fetch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/image.h"
#include "pool_fixture.h"
#include "sample_pages.h"

namespace {

constexpr int V = OCRK_DIR_VERTICAL;
constexpr int H = OCRK_DIR_HORIZONTAL;

// The record's layout is part of the interface: count, then the two arrays.
static_assert(offsetof(profile_cuts, count) == 0, "count first");
static_assert(offsetof(profile_cuts, pos) == sizeof(void *), "pos after count, aligned");
static_assert(offsetof(profile_cuts, kind) == 2 * sizeof(void *), "kind after pos");
static_assert(sizeof(profile_cuts) == 3 * sizeof(void *), "no tail");

// A result record that gives its arrays back.
struct Cuts {
    profile_cuts c{};
    Cuts() = default;
    Cuts(const Cuts &) = delete;
    Cuts &operator=(const Cuts &) = delete;
    ~Cuts() {
        OCR_free(c.pos);
        OCR_free(c.kind);
    }
    std::vector<int> pos() const { return std::vector<int>(c.pos, c.pos + c.count); }
    // A record left with n stale cuts by an earlier call.
    void stale(int n) {
        c.pos = static_cast<int16_t *>(OCR_realloc(c.pos, 2 * n));
        c.kind = static_cast<int16_t *>(OCR_realloc(c.kind, 2 * n));
        for (int i = 0; i < n; ++i) c.pos[i] = c.kind[i] = static_cast<int16_t>(100 + i);
        c.count = static_cast<int16_t>(n);
    }
};

// A packed bitmap, rows of bytes_per_row bytes, MSB leftmost, 1 = ink.
struct Bits {
    int bytes_per_row, rows;
    std::vector<uint8_t> bytes;
    Bits(int bpr, int h) : bytes_per_row(bpr), rows(h), bytes(size_t(bpr) * h, 0) {}
    void set(int x, int y) { bytes[size_t(y) * bytes_per_row + x / 8] |= uint8_t(0x80 >> (x % 8)); }
    const uint8_t *row(int y) const { return bytes.data() + size_t(y) * bytes_per_row; }
    // Ink making the profile counts[] at positions start, start + 1, ... along
    // the direction: column start + j gets counts[j] pixels from row base down
    // ('v'); row start + j gets counts[j] pixels from column base on ('h').
    void draw(int direction, const std::vector<int> &counts, int start, int base) {
        for (size_t j = 0; j < counts.size(); ++j)
            for (int k = 0; k < counts[j]; ++k)
                direction == V ? set(start + int(j), base + k) : set(base + k, start + int(j));
    }
};

// A bank holding an image, one record per row.
struct Bank {
    bank_image img{-1, 0, 0};
    Bank(int bytes_per_row, int rows, const uint8_t *(*row)(const void *, int), const void *src) {
        img.handle = mem_create_bank("PROFILE_PAGE", bytes_per_row, rows);
        img.bytes_per_row = bytes_per_row;
        img.rows = rows;
        if (img.handle < 0) return;
        for (int y = 0; y < rows; ++y)
            std::memcpy(mem_get_bank(img.handle, y, nullptr, 1), row(src, y), size_t(bytes_per_row));
    }
    explicit Bank(const Bits &b)
        : Bank(b.bytes_per_row, b.rows,
               [](const void *s, int y) { return static_cast<const Bits *>(s)->row(y); }, &b) {}
    explicit Bank(const sample_pages::Page &p)
        : Bank(p.bytes_per_row, p.height,
               [](const void *s, int y) { return static_cast<const sample_pages::Page *>(s)->row(y); },
               &p) {}
    Bank(const Bank &) = delete;
    Bank &operator=(const Bank &) = delete;
    ~Bank() {
        if (img.handle >= 0) mem_free_bank(img.handle);
    }
};

// Every test starts with no fault armed and ends with no heap block or bank left.
using Profiles = ocrk_test::PoolFixture;

// ---- method 1 ---------------------------------------------------------------

const std::vector<int> example = {0, 5, 10, 5, 0, 0, 8, 8, 0};

TEST_F(Profiles, Method1ExampleInBothDirections) {
    // Normaliser 10, normalised 0 50 100 50 0 0 80 80 0; runs 1..3 and 6..7;
    // the gap 4..6 has its first smallest value at 4.
    for (int dir : {V, H}) {
        SCOPED_TRACE(dir == V ? "v" : "h");
        Bits b(2, 16);
        b.draw(dir, example, 0, 0);
        const ocr_rect r = dir == V ? ocr_rect{0, 0, 8, 15} : ocr_rect{0, 0, 15, 8};
        Cuts c;
        ASSERT_EQ(img_profile(b.bytes.data(), b.bytes_per_row, &r, dir, &c.c, 40, 0), 1);
        EXPECT_EQ(c.pos(), std::vector<int>{4});
    }
}

TEST_F(Profiles, Method1GivesPageCoordinates) {
    // Columns: left = 13 starts the copy at page column 8, so the cut at copy
    // column 9 is page column 17. Rows: the cut 4 rows into a region at top 40
    // is page row 44.
    Bits b(6, 64);
    b.draw(V, example, 13, 2);
    b.draw(H, example, 40, 3);
    const struct {
        int dir;
        ocr_rect region;
        int page_cut;
    } cases[] = {
        {V, {13, 0, 25, 20}, 17},
        {H, {3, 40, 20, 48}, 44},
    };
    Bank bank(b);
    for (const auto &k : cases) {
        Cuts c;
        ASSERT_EQ(binimg_profile(&bank.img, &k.region, k.dir, 1, &c.c, 40), 1);
        EXPECT_EQ(c.pos(), std::vector<int>{k.page_cut}) << (k.dir == V ? "v" : "h");
    }
}

// 0, ten 10s, 1, ten 10s, 0, nine 10s, 15, 0.
std::vector<int> spiked() {
    std::vector<int> v(34, 10);
    v[0] = v[22] = v[33] = 0;
    v[11] = 1;
    v[32] = 15;
    return v;
}

TEST_F(Profiles, Method1RunsAndGaps) {
    const struct {
        const char *why;
        std::vector<int> counts;
        int threshold;
        std::vector<int> cuts;
    } cases[] = {
        {"the example", example, 40, {4}},
        {"a run still high at the end is not closed", {9, 0, 9, 0, 9}, 40, {1}},
        {"ties in a gap go to the first", {9, 0, 0, 9, 0}, 40, {1}},
        {"the cut is the lowest point of the gap", {9, 3, 1, 2, 9, 0}, 40, {2}},
        {"every other position high: as many runs as the profile holds",
         {9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0}, 40, {1, 3, 5, 7, 9}},
        {"one closed run gives no cut", {0, 9, 9, 0, 0}, 40, {}},
        {"threshold 0: everything high, no run closes", example, 0, {}},
        {"a threshold above every value", example, 101, {}},
        {"no ink at all", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 40, {}},
        // 15 is under 5 % of the ink: the level stops at 11, where 95 % of the
        // ink lies, so the tens stay above the threshold (normalised 90, not 66)
        {"a spike does not flatten the profile", spiked(), 70, {11, 22}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        const int n = int(k.counts.size());
        Bits b(n / 8 + 1, 20);
        b.draw(V, k.counts, 0, 0);
        const ocr_rect r{0, 0, n - 1, 19};
        Cuts c;
        c.stale(3);  // whatever the record held before is replaced
        ASSERT_EQ(img_profile(b.bytes.data(), b.bytes_per_row, &r, V, &c.c, k.threshold, 0), 1);
        EXPECT_EQ(c.pos(), k.cuts);
    }
}

TEST_F(Profiles, Method1CountsOnlyTheRegionsPixels) {
    // Row counts 0 2 4 2 0 0 3 3 0 inside columns 2..5 of one byte (normalised
    // 0 50 100 50 0 0 75 75 0: one cut at 4). What lies beside the region in the
    // same byte must not count: set pixels in columns 6 and 7 on the gap rows,
    // or, with inverted ink, the clear columns 0, 1, 6 and 7 of every row.
    Bits ink(1, 9);
    ink.draw(H, {0, 2, 4, 2, 0, 0, 3, 3, 0}, 0, 2);
    Bits beside = ink, inverted = ink;
    for (int y : {4, 5}) beside.set(6, y), beside.set(7, y);
    for (uint8_t &row : inverted.bytes) row = uint8_t(~row & 0x3C);
    const ocr_rect r{2, 0, 5, 8};
    for (const auto &[bits, invert] : {std::pair{&beside, 0}, std::pair{&inverted, 1}}) {
        Cuts c;
        ASSERT_EQ(img_profile(bits->bytes.data(), 1, &r, H, &c.c, 30, invert), 1);
        EXPECT_EQ(c.pos(), std::vector<int>{4}) << "invert " << invert;
    }
}

TEST_F(Profiles, Method1OnLongProfilesAndTallCounts) {
    // Rows beyond 8189 need sizes wider than 16 bits: two bands of ink far down
    // a 10000-row buffer give one cut at the first blank row after the first.
    Bits rows(1, 10000);
    for (int y = 8500; y < 8600; ++y) rows.bytes[y] = 0xFF;
    for (int y = 9100; y < 9200; ++y) rows.bytes[y] = 0xFF;
    const ocr_rect down{0, 0, 7, 9999};
    Cuts c;
    ASSERT_EQ(img_profile(rows.bytes.data(), 1, &down, H, &c.c, 40, 0), 1);
    EXPECT_EQ(c.pos(), std::vector<int>{8600});

    // Columns 70000 pixels tall: counts and the level pass 16 bits.
    Bits tall(2, 70000);
    for (int y = 0; y < 70000; ++y) tall.bytes[size_t(y) * 2] = 0xE7;  // columns 0-2 and 5-7
    const ocr_rect across{0, 0, 15, 69999};
    ASSERT_EQ(img_profile(tall.bytes.data(), 2, &across, V, &c.c, 40, 0), 1);
    EXPECT_EQ(c.pos(), std::vector<int>{3});
}

// ---- methods 2 and 3 on rendered text ------------------------------------------

struct LineCase {
    const char *page;
    int line;
};

class RenderedLines : public Profiles, public ::testing::WithParamInterface<LineCase> {
protected:
    static const sample_pages::Page &page(const std::string &name) {
        static std::vector<sample_pages::Page> pages;
        for (const auto &p : pages)
            if (p.name == name) return p;
        pages.emplace_back();
        std::string err;
        EXPECT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, pages.back(), &err)) << err;
        return pages.back();
    }
    // Whether column x holds ink between rows top and bottom.
    static bool column_has_ink(const sample_pages::Page &p, int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            if (p.ink(x, y)) return true;
        return false;
    }
    static std::vector<const sample_pages::Char *> inked(const sample_pages::Line &l) {
        std::vector<const sample_pages::Char *> v;
        for (const auto &ch : l.chars)
            if (ch.has_ink) v.push_back(&ch);
        return v;
    }
};

std::string line_name(const ::testing::TestParamInfo<LineCase> &i) {
    return std::string(i.param.page) + "_line" + std::to_string(i.param.line);
}

const LineCase line_cases[] = {{"page_en", 1}, {"page_en", 2}, {"card_tc", 1}, {"page_sc", 1},
                               {"page_ja", 1}, {"page_ko", 1}};

TEST_P(RenderedLines, Method2CutsEveryInnerGap) {
    const sample_pages::Page &p = page(GetParam().page);
    ASSERT_GT(int(p.lines.size()), GetParam().line);
    const sample_pages::Line &l = p.lines[GetParam().line];
    Bank bank(p);
    const ocr_rect r{l.ink.left, l.ink.top, l.ink.right, l.ink.bottom};
    Cuts c;
    ASSERT_EQ(binimg_profile(&bank.img, &r, V, 2, &c.c, l.ink.height()), 1);
    ASSERT_GT(c.c.count, 0);
    for (int i = 0; i < c.c.count; ++i) {
        const int x = c.c.pos[i], kind = c.c.kind[i];
        EXPECT_TRUE(x >= r.left && x <= r.right) << x;
        if (i) {
            EXPECT_GT(x, c.c.pos[i - 1]);
        }
        EXPECT_TRUE(kind == OCRK_CUT_BLANK || kind == OCRK_CUT_STRONG || kind == OCRK_CUT_WEAK) << kind;
        if (kind == OCRK_CUT_BLANK) {
            EXPECT_FALSE(column_has_ink(p, x, r.top, r.bottom)) << x;
        }
    }
    // Between two characters there are at least two blank columns; every gap
    // but the line's first and last (in the low-ink margins) gets a cut.
    const auto chars = inked(l);
    for (size_t k = 2; k + 1 < chars.size(); ++k) {
        const int from = chars[k - 1]->ink.right, to = chars[k]->ink.left;
        bool cut = false;
        for (int i = 0; i < c.c.count; ++i) cut |= c.c.pos[i] > from && c.c.pos[i] < to;
        EXPECT_TRUE(cut) << "no cut between columns " << from << " and " << to;
    }
    // In Latin text no blank column lies inside a letter's box.
    if (std::string(GetParam().page) != "page_en") return;
    for (int i = 0; i < c.c.count; ++i) {
        if (c.c.kind[i] != OCRK_CUT_BLANK) continue;
        for (const auto *ch : chars)
            EXPECT_FALSE(c.c.pos[i] >= ch->ink.left && c.c.pos[i] <= ch->ink.right) << c.c.pos[i];
    }
}

TEST_P(RenderedLines, Method3CutsAPairOfCharactersAtABlankColumn) {
    const sample_pages::Page &p = page(GetParam().page);
    ASSERT_GT(int(p.lines.size()), GetParam().line);
    const sample_pages::Line &l = p.lines[GetParam().line];
    Bank bank(p);
    const auto chars = inked(l);
    const bool latin = std::string(GetParam().page) == "page_en";
    for (size_t k = 1; k < chars.size(); ++k) {
        const sample_pages::Char &a = *chars[k - 1], &b = *chars[k];
        const ocr_rect r{a.ink.left, l.ink.top, b.ink.right, l.ink.bottom};
        Cuts c;
        ASSERT_EQ(binimg_profile(&bank.img, &r, V, 3, &c.c, l.ink.height()), 1);
        ASSERT_EQ(c.c.count, 1) << "pair at " << a.ink.left;
        const int x = c.c.pos[0];
        EXPECT_EQ(c.c.kind[0], OCRK_CUT_BLANK) << x;
        EXPECT_FALSE(column_has_ink(p, x, r.top, r.bottom)) << x;
        // Latin letters hold no blank column, so the cut is in the gap.
        if (latin) {
            EXPECT_TRUE(x > a.ink.right && x < b.ink.left) << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RenderedLines, ::testing::ValuesIn(line_cases), line_name);

TEST_F(Profiles, MethodsOnRowsOfAColumnOfCharacters) {
    // 'h' cuts between rows: three framed boxes with a middle bar, rows 4..15,
    // 22..33 and 40..51, stacked with blank rows between them. A box's outermost
    // rows have no ink both above and below them, so they count as empty: the
    // gaps the methods see are rows 15..22 and 33..40.
    Bits b(4, 60);
    for (int top : {4, 22, 40})
        for (int y = top; y < top + 12; ++y)
            for (int x = 6; x < 26; ++x)
                if (y == top || y == top + 11 || x == 6 || x == 25 || x == 15) b.set(x, y);
    Bank bank(b);
    const ocr_rect r{6, 4, 25, 51};
    auto gap_of = [](int y) { return y >= 15 && y <= 22 ? 1 : y >= 33 && y <= 40 ? 2 : 0; };

    Cuts two;
    ASSERT_EQ(binimg_profile(&bank.img, &r, H, 2, &two.c, 20), 1);
    bool cut[3] = {};
    for (int i = 0; i < two.c.count; ++i) {
        EXPECT_NE(gap_of(two.c.pos[i]), 0) << two.c.pos[i];
        EXPECT_EQ(two.c.kind[i], OCRK_CUT_BLANK) << two.c.pos[i];
        cut[gap_of(two.c.pos[i])] = true;
    }
    EXPECT_TRUE(cut[1] && cut[2]);

    Cuts three;
    ASSERT_EQ(binimg_profile(&bank.img, &r, H, 3, &three.c, 20), 1);
    ASSERT_EQ(three.c.count, 1);
    EXPECT_NE(gap_of(three.c.pos[0]), 0) << three.c.pos[0];
    EXPECT_EQ(three.c.kind[0], OCRK_CUT_BLANK);
}

TEST_F(Profiles, BlankAndOneRowRegions) {
    Bits b(4, 8);
    for (int x = 0; x < 32; x += 3) b.set(x, 5);
    Bank bank(b);
    const ocr_rect blank{2, 0, 28, 3}, one_row{2, 5, 28, 5};
    const struct {
        const char *why;
        ocr_rect region;
        int dir, method;
    } none[] = {
        {"blank, method 1", blank, V, 1},
        {"blank rows, method 1", blank, H, 1},
        {"blank rows, method 2", blank, H, 2},
        {"one row, method 1", one_row, H, 1},
        {"one row, method 2", one_row, H, 2},
        {"one row, method 3", one_row, H, 3},
        {"method 0", {2, 0, 28, 7}, V, 0},
        {"method 4", {2, 0, 28, 7}, V, 4},
    };
    for (const auto &k : none) {
        Cuts c;
        c.stale(2);
        EXPECT_EQ(binimg_profile(&bank.img, &k.region, k.dir, k.method, &c.c, 10), 1) << k.why;
        EXPECT_EQ(c.c.count, 0) << k.why;
    }
    // Blank columns are open everywhere: the score methods may cut anywhere,
    // and every such cut is blank.
    for (int method : {2, 3}) {
        Cuts c;
        EXPECT_EQ(binimg_profile(&bank.img, &blank, V, method, &c.c, 10), 1);
        EXPECT_GT(c.c.count, 0);
        for (int i = 0; i < c.c.count; ++i) EXPECT_EQ(c.c.kind[i], OCRK_CUT_BLANK);
    }
}

// ---- refusals --------------------------------------------------------------------

TEST_F(Profiles, Refusals) {
    Bits b(4, 10);
    b.draw(V, example, 10, 0);
    Bank bank(b);
    const struct {
        const char *why;
        ocr_rect region;
        int dir, result;
    } cases[] = {
        {"9 pixels wide", {10, 0, 18, 7}, V, 0},
        {"10 pixels wide", {10, 0, 19, 7}, V, 1},
        {"9 pixels wide, rows", {10, 0, 18, 7}, H, 0},
        {"right edge beyond the row", {10, 0, 32, 7}, V, 0},
        {"right edge in the last byte", {10, 0, 31, 7}, V, 1},
        {"negative left", {-3, 0, 20, 7}, V, 0},
        {"right before left", {20, 0, -20, 7}, V, 0},
        {"negative top", {10, -1, 20, 7}, V, 0},
        {"top below bottom", {10, 5, 20, 4}, V, 0},
        {"bottom beyond the image", {10, 0, 20, 10}, V, 0},
        {"a huge region", {0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, V, 0},
        {"rows without end", {10, 0, 20, 0x7FFFFFFF}, V, 0},
    };
    for (const auto &k : cases)
        for (int method : {1, 2, 3}) {
            Cuts c;
            c.stale(2);
            EXPECT_EQ(binimg_profile(&bank.img, &k.region, k.dir, method, &c.c, 10), k.result)
                << k.why << ", method " << method;
            if (k.result == 0) {
                EXPECT_EQ(c.c.count, 2) << k.why << ": the record is untouched";
            }
        }
    // rows claimed longer than the bank's: refused, also for a region inside them
    bank_image wider = bank.img;
    wider.bytes_per_row += 1;
    for (const ocr_rect &r : {ocr_rect{10, 0, 20, 7}, ocr_rect{10, 0, 39, 9}})
        for (int method : {1, 2, 3}) {
            Cuts c;
            c.stale(2);
            EXPECT_EQ(binimg_profile(&wider, &r, V, method, &c.c, 10), 0) << r.right << ", method " << method;
            EXPECT_EQ(c.c.count, 2) << "the record is untouched";
        }
    Cuts c;
    const ocr_rect ok{10, 0, 20, 7};
    EXPECT_EQ(binimg_profile(nullptr, &ok, V, 1, &c.c, 10), 0);
    EXPECT_EQ(binimg_profile(&bank.img, nullptr, V, 1, &c.c, 10), 0);
    EXPECT_EQ(binimg_profile(&bank.img, &ok, V, 1, nullptr, 10), 0);
    const bank_image gone{-1, 4, 10};
    EXPECT_EQ(binimg_profile(&gone, &ok, V, 1, &c.c, 10), 0);
}

TEST_F(Profiles, PositionsMustFitSixteenBits) {
    // A row of 4100 bytes is 32800 pixels wide: columns past 32767 cannot be
    // given back, rows of the same region can.
    Bits b(4100, 12);
    b.draw(V, example, 32700, 0);
    Bank bank(b);
    const ocr_rect beyond{32700, 0, 32790, 11}, within{32700, 0, 32767, 11};
    Cuts c;
    EXPECT_EQ(binimg_profile(&bank.img, &beyond, V, 1, &c.c, 40), 0);
    EXPECT_EQ(binimg_profile(&bank.img, &within, V, 1, &c.c, 40), 1);
    EXPECT_EQ(c.pos(), std::vector<int>{32704});
    EXPECT_EQ(binimg_profile(&bank.img, &beyond, H, 1, &c.c, 40), 1);
    EXPECT_EQ(img_profile(b.bytes.data(), 4100, &beyond, V, &c.c, 40, 0), 0);
    const ocr_rect deep{0, 0, 7, 32768};
    EXPECT_EQ(img_profile(b.bytes.data(), 4100, &deep, H, &c.c, 40, 0), 0);
}

TEST_F(Profiles, ImgProfileRefusals) {
    Bits b(2, 4);
    Cuts c;
    c.stale(1);
    const ocr_rect cases[] = {{0, 0, 16, 3}, {-1, 0, 5, 3}, {0, -1, 5, 3}, {5, 0, 4, 3}, {0, 3, 5, 2}};
    for (const ocr_rect &r : cases)
        for (int dir : {V, H}) {
            EXPECT_EQ(img_profile(b.bytes.data(), 2, &r, dir, &c.c, 40, 0), 0)
                << r.left << " " << r.top << " " << r.right << " " << r.bottom;
            EXPECT_EQ(c.c.count, 1);
        }
    const ocr_rect ok{0, 0, 15, 3};
    EXPECT_EQ(img_profile(b.bytes.data(), 0, &ok, V, &c.c, 40, 0), 0);
    EXPECT_EQ(img_profile(nullptr, 2, &ok, V, &c.c, 40, 0), 0);
    EXPECT_EQ(img_profile(b.bytes.data(), 2, nullptr, V, &c.c, 40, 0), 0);
    EXPECT_EQ(img_profile(b.bytes.data(), 2, &ok, V, nullptr, 40, 0), 0);
    EXPECT_EQ(img_profile(b.bytes.data(), 2, &ok, V, &c.c, 40, 0), 1);
}

// ---- failures ----------------------------------------------------------------------

// Fails the n-th heap call (or row fetch) for n = 1, 2, ... until a run no
// longer reaches the fault: every failure answers 0, leaves a record whose
// arrays can still be freed, and leaks nothing.
TEST_F(Profiles, EveryFailingAllocationOrFetchAnswersZero) {
    sample_pages::Page p;
    std::string err;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "page_en", p, &err)) << err;
    const sample_pages::Line &l = p.lines[1];
    Bank bank(p);
    const ocr_rect line{l.ink.left, l.ink.top, l.ink.left + 400, l.ink.bottom};
    for (int kind : {CORRAL_FAULT_HEAP, CORRAL_FAULT_BANK_GET})
        for (int dir : {V, H})
            for (int method : {1, 2, 3})
                for (bool stale : {false, true}) {
                    int failures = 0;
                    for (long n = 1;; ++n) {
                        Cuts c;
                        if (stale) c.stale(2);
                        corral_fault_arm(kind, n, 0);
                        const int rc = binimg_profile(&bank.img, &line, dir, method, &c.c, 40);
                        const bool reached = corral_fault_calls(kind) >= n;
                        corral_fault_disarm_all();
                        if (!reached) {
                            EXPECT_EQ(rc, 1);
                            break;
                        }
                        ++failures;
                        EXPECT_EQ(rc, 0) << "fault " << kind << " at call " << n << ", method " << method;
                        EXPECT_TRUE(c.c.count == 0 || c.c.count == (stale ? 2 : 0));
                    }
                    EXPECT_GT(failures, 0);
                }
}

TEST_F(Profiles, ImgProfileFailingAllocations) {
    Bits b(2, 12);
    b.draw(V, example, 0, 0);
    const ocr_rect r{0, 0, 8, 11};
    for (long n = 1;; ++n) {
        Cuts c;
        c.stale(2);
        corral_fault_arm(CORRAL_FAULT_HEAP, n, 0);
        const int rc = img_profile(b.bytes.data(), 2, &r, V, &c.c, 40, 0);
        const bool reached = corral_fault_calls(CORRAL_FAULT_HEAP) >= n;
        corral_fault_disarm_all();
        if (!reached) {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(c.pos(), std::vector<int>{4});
            EXPECT_EQ(n, 6) << "the counts, the two run arrays and the two cut arrays";
            break;
        }
        EXPECT_EQ(rc, 0) << n;
        EXPECT_EQ(c.c.count, 0) << n;
    }
}

}  // namespace
