// components_reference_test.cpp - the extraction of components labelled on
// packed rows against the extraction it replaced, kept here as the reference:
// the whole page unpacked into a byte matrix, the frame cleared, the range
// scanned row by row and each component taken a run at a time by a queue of
// runs. Both must give the same list, in the same order, with the same boxes
// and pixel counts, on the sample pages, the A4 page and random pages of many
// densities and shapes, with and without regions and minimum sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "corral/corral.h"
#include "bank_pages.h"
#include "image/internal.h"
#include "image/page_rows.h"
#include "pool_fixture.h"
#include "sample_pages.h"

namespace {

using ocrk::detail::fetch_image_row;
using ocrk::detail::page_extent;
using ocrk::detail::unpack_page;
using ocrk_test::BankPage;
using ocrk_test::Comp;

namespace reference {

/* One queued run of the extraction's search: row y, columns left .. right.
 * Two points' worth of the point buffer. */
struct run {
    int32_t y, left, right, unused;
};
static_assert(sizeof(run) == 2 * sizeof(ocr_point), "a run fills two points");

struct component_box {
    int32_t left, top, right, bottom;
    uint64_t pixels;
};

/* The extraction's matrix holds only 0 and 1, so its bytes are read and cleared
 * eight at a time: in a word loaded with load8, byte k is the pixel k places on,
 * and a byte is clear exactly where its low bit is. */
constexpr uint64_t low_bits = 0x0101010101010101ull;

inline uint64_t load8(const uint8_t *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

inline void store8(uint8_t *p, uint64_t w)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, &w, 8);
}

/* Index of the first, and of the last, nonzero byte of a nonzero word. */
inline int first_byte(uint64_t w)
{
#if defined(__GNUC__)
    return __builtin_ctzll(w) >> 3;
#else
    int k = 0;
    while (!(w & 0xFF)) w >>= 8, ++k;
    return k;
#endif
}

inline int last_byte(uint64_t w)
{
#if defined(__GNUC__)
    return 7 - (__builtin_clzll(w) >> 3);
#else
    int k = 7;
    while (!(w >> 56)) w <<= 8, --k;
    return k;
#endif
}

/* The run of set pixels in row through column x (which is set), found by walking
 * out to the first clear pixel on either side, then cleared. The frame stops
 * both walks inside the row. */
inline void take_run(uint8_t *row, int32_t x, int32_t columns, int32_t &left, int32_t &right)
{
    int32_t a = x, b = x;
    for (;;) {
        if (a < 8) {
            while (row[a - 1])
                --a;
            break;
        }
        const uint64_t clear = ~load8(row + a - 8) & low_bits;
        if (clear) {
            a = a - 7 + last_byte(clear);
            break;
        }
        a -= 8;
    }
    for (;;) {
        if (b + 9 > columns) {
            while (row[b + 1])
                ++b;
            break;
        }
        const uint64_t clear = ~load8(row + b + 1) & low_bits;
        if (clear) {
            b += first_byte(clear);
            break;
        }
        b += 8;
    }
    const int32_t n = b - a + 1;
    if (n <= 8 && a + 8 <= columns)
        store8(row + a, n == 8 ? 0 : load8(row + a) & (~0ull << (8 * n)));
    else
        std::memset(row + a, 0, static_cast<size_t>(n));
    left = a;
    right = b;
}

/* The first set pixel of row in columns x .. last (last < columns), or last + 1
 * when there is none. */
inline int32_t next_set(const uint8_t *row, int32_t x, int32_t last, int32_t columns)
{
    while (x <= last) {
        if (x + 8 > columns) {
            while (x <= last && !row[x])
                ++x;
            return x;
        }
        const int32_t span = last - x + 1;
        const uint64_t w = load8(row + x) & (span >= 8 ? ~0ull : ~0ull >> (64 - 8 * span));
        if (w)
            return x + first_byte(w);
        x += 8;
    }
    return last + 1;
}

/* The first set pixel in x .. last of a row whose packed form is packed, or
 * last + 1: blank packed bytes skip eight pixels, blank packed words 64, and
 * the eight matrix bytes of a packed byte with ink are read as one word. The
 * row's width is a whole number of bytes. */
inline int32_t next_seed(const uint8_t *packed, const uint8_t *row, int32_t x, int32_t last)
{
    while (x <= last) {
        const int32_t byte = x >> 3;
        if (!packed[byte]) {
            x = 8 * (byte + 1);
            while (static_cast<int64_t>(x) + 63 <= last && load8(packed + x / 8) == 0)
                x += 64;
            continue;
        }
        const uint64_t w = load8(row + 8 * byte) & (~0ull << (8 * (x & 7)));
        if (w) {
            const int32_t at = 8 * byte + first_byte(w);
            return at <= last ? at : last + 1;
        }
        x = 8 * (byte + 1);
    }
    return last + 1;
}

/* Takes the whole component of the set pixel (x, y), queueing its runs in
 * queue, and answers its bounding box and pixel count. */
component_box take_component(pixel_matrix m, int32_t columns, int32_t y, int32_t x, run *queue)
{
    int32_t a, b;
    take_run(m[y], x, columns, a, b);
    queue[0] = run{y, a, b, 0};
    component_box box{a, y, b, y, static_cast<uint64_t>(b - a + 1)};
    size_t head = 0, tail = 1;
    while (head < tail) {
        const run r = queue[head++];
        for (int32_t ny = r.y - 1; ny <= r.y + 1; ny += 2) {
            uint8_t *row = m[ny];
            const int32_t last = r.right + 1;
            for (int32_t nx = next_set(row, r.left - 1, last, columns); nx <= last;
                 nx = next_set(row, nx, last, columns)) {
                take_run(row, nx, columns, a, b);
                queue[tail++] = run{ny, a, b, 0};
                if (a < box.left) box.left = a;
                if (b > box.right) box.right = b;
                if (ny < box.top) box.top = ny;
                if (ny > box.bottom) box.bottom = ny;
                box.pixels += static_cast<uint64_t>(b - a + 1);
                nx = b + 2; /* b + 1 is clear */
            }
        }
    }
    return box;
}

/* Clears row 0, the last row, and the first and last column of every row. */
void clear_frame(pixel_matrix m, int32_t columns, int32_t rows)
{
    std::memset(m[0], 0, static_cast<size_t>(columns));
    std::memset(m[rows - 1], 0, static_cast<size_t>(columns));
    for (int32_t y = 0; y < rows; ++y) {
        m[y][0] = 0;
        m[y][columns - 1] = 0;
    }
}



// The former extraction, giving the list as values.
std::vector<Comp> extract(const bank_image &image, const ocr_rect *region, int min_pixels)
{
    std::vector<Comp> out;
    int32_t columns, rows;
    EXPECT_TRUE(page_extent(image, columns, rows));
    pixel_matrix m = unpack_page(image, columns, rows);
    EXPECT_NE(m, nullptr);
    if (!m)
        return out;
    clear_frame(m, columns, rows);
    std::vector<run> queue(static_cast<size_t>(rows) * static_cast<size_t>(columns) / 2 + 1);
    ocr_rect range{0, 0, columns - 1, rows - 1};
    if (region) {
        if (region->left > range.left) range.left = region->left;
        if (region->top > range.top) range.top = region->top;
        if (region->right < range.right) range.right = region->right;
        if (region->bottom < range.bottom) range.bottom = region->bottom;
    }
    for (int32_t y = range.top; y <= range.bottom; ++y) {
        const uint8_t *packed = fetch_image_row(image.handle, y);
        const uint8_t *row = m[y];
        auto next = [&](int32_t from) {
            return packed ? next_seed(packed, row, from, range.right)
                          : next_set(row, from, range.right, columns);
        };
        for (int32_t x = next(range.left); x <= range.right; x = next(x + 1)) {
            const component_box box = take_component(m, columns, y, x, queue.data());
            if (static_cast<int64_t>(box.pixels) <= static_cast<int64_t>(min_pixels))
                continue;
            out.push_back({box.left, box.top, box.right, box.bottom, static_cast<uint32_t>(box.pixels)});
        }
    }
    FreeMatrix(reinterpret_cast<void **>(m));
    return out;
}

} // namespace reference

class ComponentsAgainstReference : public ocrk_test::PoolFixture {
  protected:
    void expect_same(const BankPage &page, const ocr_rect *region, int min_pixels, const std::string &what) {
        const std::vector<Comp> ours = ocrk_test::extract(page.image(), region, min_pixels);
        const std::vector<Comp> theirs = reference::extract(*page.image(), region, min_pixels);
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << what << ", component " << i;
    }
    // The whole page, a few regions and minimum sizes.
    void expect_same_everywhere(const BankPage &page, std::mt19937 &rng, const std::string &what) {
        expect_same(page, nullptr, 0, what + ", whole page");
        expect_same(page, nullptr, 3, what + ", more than 3 pixels");
        expect_same(page, nullptr, -1, what + ", minimum -1");
        const int w = page.columns(), h = page.rows();
        for (int k = 0; k < 6; ++k) {
            std::uniform_int_distribution<int> xs(-3, w + 2), ys(-3, h + 2);
            int l = xs(rng), r = xs(rng), t = ys(rng), b = ys(rng);
            if (k < 5 && l > r) std::swap(l, r);  // the last may be turned inside out
            if (k < 5 && t > b) std::swap(t, b);
            const ocr_rect region{l, t, r, b};
            expect_same(page, &region, k % 3, what + ", region " + std::to_string(l) + "," + std::to_string(t) +
                                                  " .. " + std::to_string(r) + "," + std::to_string(b));
        }
    }
};

TEST_F(ComponentsAgainstReference, SamplePagesAndTheA4Page) {
    std::vector<std::pair<std::string, std::string>> pages;
    for (const std::string &name : sample_pages::committed_names()) pages.push_back({sample_pages::samples_dir(), name});
    pages.push_back({sample_pages::generated_dir(), sample_pages::generated_name});
    std::mt19937 rng(7);
    int tried = 0;
    for (const auto &[dir, name] : pages) {
        sample_pages::Page page;
        if (dir.empty() || !std::ifstream(dir + "/" + name + ".pbm")) continue;  // the A4 page needs the renderer
        ASSERT_TRUE(sample_pages::load_pbm(dir + "/" + name + ".pbm", page)) << name;
        BankPage bank(page.bytes_per_row, page.height, page.bits.data());
        ASSERT_TRUE(bank.ok());
        expect_same_everywhere(bank, rng, name);
        ++tried;
    }
    EXPECT_GE(tried, int(sample_pages::committed_names().size()));
}

// Random ink of every density on pages from one byte to several words wide,
// one to a few dozen rows high, padding bits and outermost pixels included.
TEST_F(ComponentsAgainstReference, RandomPages) {
    std::mt19937 rng(12345);
    const int widths[] = {1, 2, 3, 7, 8, 9, 15, 17, 33};  // bytes per row
    const int heights[] = {1, 2, 3, 4, 17, 40};
    const double densities[] = {0.02, 0.15, 0.4, 0.6, 0.85, 1.0};
    for (int bytes : widths)
        for (int rows : heights)
            for (double density : densities) {
                BankPage page(bytes, rows);
                ASSERT_TRUE(page.ok());
                std::bernoulli_distribution ink(density);
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < 8 * bytes; ++x)
                        if (ink(rng)) page.set(x, y);
                expect_same_everywhere(page, rng,
                                       std::to_string(8 * bytes) + " x " + std::to_string(rows) + " at " +
                                           std::to_string(density));
                if (HasFatalFailure()) return;
            }
}

// Shapes that join late: combs and spirals whose arms meet only rows below
// their first pixels, strokes that cross word boundaries, and many labels
// (isolated dots in every other row and column) so that the labels grow.
TEST_F(ComponentsAgainstReference, ShapesThatJoinLate) {
    std::mt19937 rng(99);
    {
        BankPage comb(24, 30);  // teeth hanging from a bar at the bottom
        for (int x = 2; x < 190; x += 3)
            for (int y = 1; y < 28; ++y) comb.set(x, y);
        for (int x = 2; x < 190; ++x) comb.set(x, 28);
        expect_same_everywhere(comb, rng, "comb");
    }
    {
        BankPage diagonal(20, 100);  // touching only at corners, across words
        for (int i = 1; i < 99; ++i) diagonal.set(i + 30, i), diagonal.set(150 - i, i);
        expect_same_everywhere(diagonal, rng, "diagonals");
    }
    {
        BankPage spiral(16, 64);
        int l = 2, t = 2, r = 125, b = 61;
        while (l < r && t < b) {
            for (int x = l; x <= r; ++x) spiral.set(x, b);
            for (int y = t; y <= b; ++y) spiral.set(r, y);
            for (int x = l; x <= r; ++x) spiral.set(x, t);
            for (int y = t + 2; y <= b; ++y) spiral.set(l, y);
            l += 2, t += 2, r -= 2, b -= 4;
        }
        expect_same_everywhere(spiral, rng, "spiral");
    }
    {
        BankPage dots(64, 200);
        for (int y = 1; y < 199; y += 2)
            for (int x = 1; x < 511; x += 2) dots.set(x, y);
        expect_same_everywhere(dots, rng, "dots");
    }
}


// An extraction whose labels must grow many times over (a dot in every other
// row and column) fails whole wherever the heap or a row fetch fails: the call
// answers 0, writes a null list and keeps no block of its own.
TEST_F(ComponentsAgainstReference, FailuresWhileTheLabelsGrow) {
    BankPage dots(64, 200);
    ASSERT_TRUE(dots.ok());
    for (int y = 1; y < 199; y += 2)
        for (int x = 1; x < 511; x += 2) dots.set(x, y);
    const long blocks = corral_live_heap_blocks();
    auto run = [&](int kind, long n) {
        corral_fault_arm(kind, n, 0);
        cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
        const int result = GetComponentsByConnectedNeighborExt(dots.image(), nullptr, 0, &head);
        const bool reached = corral_fault_calls(kind) >= n;
        corral_fault_disarm_all();
        if (reached) {
            EXPECT_EQ(result, 0) << "fault " << kind << " at call " << n;
            EXPECT_EQ(head, nullptr) << "fault " << kind << " at call " << n;
        } else {
            EXPECT_EQ(ocrk_test::take_list(head).size(), size_t(99 * 255));
        }
        close_cpnt();
        EXPECT_EQ(corral_live_heap_blocks(), blocks) << "fault " << kind << " at call " << n;
        return reached;
    };
    long n = 1;
    while (n < 100 && run(CORRAL_FAULT_HEAP, n)) ++n;
    EXPECT_LT(n, 100) << "the heap faults never ran out";
    EXPECT_GT(n, 5) << "the labels did not grow";
    for (long row : {1, 2, 100, 199, 200}) EXPECT_TRUE(run(CORRAL_FAULT_BANK_GET, row));
}

} // namespace
