/* components.cpp - connected components of a page image.
 *
 * Exported: GetComponentsByConnectedNeighborExt, FindAllNeighbor,
 * FindSpecificNeighbor, GetRegionSizeByPointBuffer.
 * Internal: take_point and neighbour_search (the breadth-first search of the two
 * exported searches), take_component (the search of the extraction).
 *
 * The neighbour searches work on an unpacked matrix whose pixels they clear as
 * they take them; clearing is the only mark of a visited pixel. A search starts
 * at its seed and takes, first in first out, the eight neighbours of every
 * stored point in a fixed order, storing each taken pixel while the point buffer
 * has room. Neighbours are read without bounds checks: the matrix carries a
 * frame of zeros, so a search never steps off it.
 *
 * The extraction unpacks the whole page, clears the frame and scans the region
 * row by row. Each pixel still set there is the first pixel of a component not
 * yet taken. It takes that component a run at a time instead of a pixel at a
 * time: a horizontal run of ink is cleared whole and queued as one entry in the
 * point buffer, and the rows above and below are scanned over the run's columns
 * plus one on either side for the runs that touch it. The pixels taken are the
 * same eight-connected component that FindAllNeighbor takes from the same seed,
 * so boxes, pixel counts and the order of the list are those of the pixel search,
 * at a cost per run rather than per neighbour. The buffer, sized for a component
 * as large as the page, always has room for the runs (a run needs two points and
 * at most one pixel in two starts a run), and only the entries a component
 * reaches are ever written.
 */
#include <cstring>

#include "corral.h"
#include "image/internal.h"
#include "layout/internal.h"
#include "ocrkernel/records.h"

namespace ocrk::detail {
namespace {

/* Takes the pixel at (x, y): clears it, and stores it at next while next is below
 * the capacity. */
inline void take_point(pixel_matrix m, ptrdiff_t x, ptrdiff_t y, ocr_point *points, size_t capacity,
                       size_t &next)
{
    m[y][x] = 0;
    if (next < capacity)
        points[next++] = ocr_point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

/* The breadth-first search from the seed (x, y), storing from index start on;
 * answers the first free index after the last point stored. Only stored points
 * are read back. */
template <class Takes>
size_t neighbour_search(pixel_matrix m, int32_t y, int32_t x, ocr_point *points, size_t capacity,
                        size_t start, Takes takes)
{
    static constexpr int8_t dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int8_t dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    size_t next = start;
    take_point(m, x, y, points, capacity, next);
    for (size_t i = start; i < next; ++i) {
        const ptrdiff_t px = points[i].x, py = points[i].y;
        for (int k = 0; k < 8; ++k) {
            const ptrdiff_t nx = px + dx[k], ny = py + dy[k];
            if (takes(m[ny][nx]))
                take_point(m, nx, ny, points, capacity, next);
        }
    }
    return next;
}

size_t capacity_of(int capacity)
{
    return capacity > 0 ? static_cast<size_t>(capacity) : 0;
}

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

void release_list(cpnt_node *head)
{
    while (head) {
        cpnt_node *next = head->next;
        cpnt_free(head);
        head = next;
    }
}

/* The scan range: the region cut to the page, or the whole page. */
void scan_range(const ocr_rect *region, int32_t columns, int32_t rows, ocr_rect &range)
{
    range = ocr_rect{0, 0, columns - 1, rows - 1};
    if (!region)
        return;
    if (region->left > range.left) range.left = region->left;
    if (region->top > range.top) range.top = region->top;
    if (region->right < range.right) range.right = region->right;
    if (region->bottom < range.bottom) range.bottom = region->bottom;
}

/* Steps 2 to 7 of the extraction, after the arguments passed: answers 1 with the
 * list in *out, or 0 with *out NULL and everything released. */
int extract_components(const bank_image &image, const ocr_rect *region, int min_pixels,
                       cpnt_node **out)
{
    *out = nullptr;
    int32_t columns, rows;
    if (!page_extent(image, columns, rows))
        return 0;
    pixel_matrix m = unpack_page(image, columns, rows);
    if (!m)
        return 0;
    clear_frame(m, columns, rows);

    const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    void *buffer = nullptr;
    if (pixels <= SIZE_MAX / sizeof(ocr_point))
        buffer = OCR_malloc(pixels * sizeof(ocr_point));
    if (!buffer) {
        FreeMatrix(reinterpret_cast<void **>(m));
        return 0;
    }
    run *queue = static_cast<run *>(buffer);

    ocr_rect range;
    scan_range(region, columns, rows, range);
    cpnt_node *head = nullptr, *tail = nullptr;
    int result = 1;
    for (int32_t y = range.top; y <= range.bottom && result; ++y) {
        const uint8_t *packed = fetch_image_row(image.handle, y);
        const uint8_t *row = m[y];
        /* the packed row only speeds the scan up: without it the matrix is read */
        auto next = [&](int32_t from) {
            return packed ? next_seed(packed, row, from, range.right)
                          : next_set(row, from, range.right, columns);
        };
        for (int32_t x = next(range.left); x <= range.right; x = next(x + 1)) {
            const component_box box = take_component(m, columns, y, x, queue);
            if (static_cast<int64_t>(box.pixels) <= static_cast<int64_t>(min_pixels))
                continue;
            cpnt_node *c = cpnt_alloc();
            if (c == OCRK_BAD_PTR || !c) {
                result = 0;
                break;
            }
            c->coord_left = c->ori_left = box.left;
            c->coord_right = c->ori_right = box.right;
            c->coord_top = c->ori_top = box.top;
            c->coord_bottom = c->ori_bottom = box.bottom;
            c->pixel_count = static_cast<uint32_t>(box.pixels);
            (tail ? tail->next : head) = c;
            tail = c;
        }
    }

    OCR_free(buffer);
    FreeMatrix(reinterpret_cast<void **>(m));
    if (!result) {
        release_list(head);
        return 0;
    }
    *out = head;
    return 1;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int GetComponentsByConnectedNeighborExt(const bank_image *image, const ocr_rect *region,
                                                 int min_pixels, cpnt_node **out)
{
    if (!image || !out || image->handle <= 0)
        return 0;
    return extract_components(*image, region, min_pixels, out);
}

OCRK_API int FindAllNeighbor(pixel_matrix matrix, int y, int x, ocr_point *points, int capacity,
                             int *count)
{
    if (!matrix || !points || !count)
        return 0;
    const size_t stored = neighbour_search(matrix, y, x, points, capacity_of(capacity), 0,
                                           [](uint8_t v) { return v != 0; });
    *count = static_cast<int>(stored);
    return 1;
}

OCRK_API int FindSpecificNeighbor(pixel_matrix matrix, int y, int x, ocr_point *points, int capacity,
                                  int mask, int *index)
{
    if (!matrix || !points || !index)
        return 0;
    const uint8_t bits = static_cast<uint8_t>(mask);
    const size_t start = *index > 0 ? static_cast<size_t>(*index) : 0;
    const size_t next = neighbour_search(matrix, y, x, points, capacity_of(capacity), start,
                                         [bits](uint8_t v) { return (v & bits) != 0; });
    *index = static_cast<int>(next);
    return 1;
}

OCRK_API int GetRegionSizeByPointBuffer(const ocr_point *points, int count, int *width, int *height,
                                        ocr_rect *rect)
{
    if (!points || !width || !height)
        return 0;
    ocr_rect box{empty_rect_low, empty_rect_low, empty_rect_high, empty_rect_high};
    if (count > 0)
        box = ocr_rect{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        const ocr_point &p = points[i];
        if (p.x < box.left) box.left = p.x;
        if (p.y < box.top) box.top = p.y;
        if (p.x > box.right) box.right = p.x;
        if (p.y > box.bottom) box.bottom = p.y;
    }
    *width = static_cast<int32_t>(static_cast<uint32_t>(box.right) - static_cast<uint32_t>(box.left) + 1u);
    *height = static_cast<int32_t>(static_cast<uint32_t>(box.bottom) - static_cast<uint32_t>(box.top) + 1u);
    if (rect)
        *rect = box;
    return 1;
}

} // extern "C"
