/* components.cpp - connected components of a page image.
 *
 * Exported: GetComponentsByConnectedNeighborExt, FindAllNeighbor,
 * FindSpecificNeighbor, GetRegionSizeByPointBuffer.
 * Internal: take_point and neighbour_search (the breadth-first search of the two
 * exported searches); find_runs, label_set and label_row (the labelling of the
 * extraction).
 *
 * The neighbour searches work on an unpacked matrix whose pixels they clear as
 * they take them; clearing is the only mark of a visited pixel. A search starts
 * at its seed and takes, first in first out, the eight neighbours of every
 * stored point in a fixed order, storing each taken pixel while the point buffer
 * has room. Neighbours are read without bounds checks: the matrix carries a
 * frame of zeros, so a search never steps off it.
 *
 * The extraction never unpacks the page. It reads the packed rows once, top to
 * bottom, and finds each row's runs of ink with bit scans over 64 pixels at a
 * time, blank words costing one test. A run takes the label of every run of
 * the row above that it touches (columns overlapping or one apart: eight-
 * connected), joining their labels in a union-find, or a new label when it
 * touches none; only two rows of runs are kept. Each root holds its
 * component's box, pixel count and the scan position of its first pixel inside
 * the scan range, so the pixels of a component are those the neighbour search
 * takes from that pixel. The outermost rows are skipped and runs are cut to
 * the inner columns, as the cleared frame of the matrix form does. The roots
 * met inside the range are listed in the order of their first pixels, which is
 * the order in which the scan of the range would meet them. The labels grow by
 * doubling; the working memory is the labels and two rows of runs, not the
 * page.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "corral/corral.h"
#include "image/internal.h"
#include "image/page_rows.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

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

/* One run of ink in a row: columns left .. right, and the label it was given. */
struct span {
    int32_t left, right;
    uint32_t label;
};

/* A label of the extraction and, while it is a root, what its component holds
 * so far: the box, the pixel count and, in first, the place in scan order of
 * its first pixel inside the scan range (y * columns + x; -1 for none yet). */
struct label_info {
    uint32_t parent;
    int32_t left, top, right, bottom;
    uint64_t pixels;
    int64_t first;
};

/* The 64 pixels of a packed row from byte i on, leftmost in the top bit; bytes
 * past the row's end read as blank. */
inline uint64_t load_pixels(const uint8_t *row, int32_t i, int32_t bytes)
{
    uint8_t b[8] = {};
    std::memcpy(b, row + i, static_cast<size_t>(bytes - i < 8 ? bytes - i : 8));
    uint64_t w = 0;
    for (int k = 0; k < 8; ++k)
        w = w << 8 | b[k];
    return w;
}

inline int leading_zeros(uint64_t w)
{
#if defined(__GNUC__)
    return __builtin_clzll(w);
#else
    int n = 0;
    while (!(w >> 63)) w <<= 1, ++n;
    return n;
#endif
}

/* The runs of a packed row of bytes bytes (columns pixels), cut to columns 1 ..
 * columns - 2 so that the outermost columns are never ink, into out; answers
 * their number. Blank words cost one test, and each run two bit scans. */
size_t find_runs(const uint8_t *row, int32_t bytes, int32_t columns, span *out)
{
    size_t n = 0;
    auto emit = [&](int32_t a, int32_t b) {
        if (a < 1) a = 1;
        if (b > columns - 2) b = columns - 2;
        if (a <= b) out[n++] = span{a, b, 0};
    };
    bool open = false;
    int32_t start = 0;
    for (int32_t i = 0; i < bytes; i += 8) {
        uint64_t w;
        if (i + 8 <= bytes) {
            std::memcpy(&w, row + i, 8);
            if (!w && !open)
                continue;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            w = __builtin_bswap64(w);
#elif !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
            w = load_pixels(row, i, bytes);
#endif
        } else {
            w = load_pixels(row, i, bytes);
        }
        const int32_t base = 8 * i;
        if (open) {
            if (!~w)
                continue;
            const int e = leading_zeros(~w);
            emit(start, base + e - 1);
            open = false;
            w &= ~0ull >> e;
        }
        while (w) {
            const int s = leading_zeros(w);
            const uint64_t gaps = ~w & (~0ull >> s);
            if (!gaps) {
                start = base + s;
                open = true;
                break;
            }
            const int e = leading_zeros(gaps);
            emit(base + s, base + e - 1);
            w &= ~0ull >> e;
        }
    }
    if (open)
        emit(start, columns - 1);
    return n;
}

/* The labels of one extraction, in a block taken through OCR_malloc that grows
 * by doubling. */
class label_set {
  public:
    ~label_set() { OCR_free(labels_); }
    label_info *data() { return labels_; }
    uint32_t count() const { return count_; }

    /* A new root holding the run left .. right of row y; false when it cannot be
     * had. */
    bool add(uint32_t &label, int32_t y, int32_t left, int32_t right)
    {
        if (count_ == capacity_ && !grow())
            return false;
        label = count_++;
        labels_[label] = label_info{label, left, y, right, y, 0, -1};
        return true;
    }

    uint32_t find(uint32_t label)
    {
        while (labels_[label].parent != label) {
            const uint32_t up = labels_[labels_[label].parent].parent;
            labels_[label].parent = up;
            label = up;
        }
        return label;
    }

    /* Joins the components of roots a and b under the older of the two, which
     * takes what the other held; answers the root. */
    uint32_t join(uint32_t a, uint32_t b)
    {
        if (a == b)
            return a;
        if (b < a) {
            const uint32_t t = a;
            a = b;
            b = t;
        }
        label_info &to = labels_[a];
        const label_info &from = labels_[b];
        if (from.left < to.left) to.left = from.left;
        if (from.top < to.top) to.top = from.top;
        if (from.right > to.right) to.right = from.right;
        if (from.bottom > to.bottom) to.bottom = from.bottom;
        to.pixels += from.pixels;
        if (from.first >= 0 && (to.first < 0 || from.first < to.first))
            to.first = from.first;
        labels_[b].parent = a;
        return a;
    }

  private:
    bool grow()
    {
        const size_t most = SIZE_MAX / sizeof(label_info) < 0x7FFFFFFFu ? SIZE_MAX / sizeof(label_info)
                                                                          : 0x7FFFFFFFu;
        if (capacity_ >= most)
            return false;
        size_t next = capacity_ ? 2 * static_cast<size_t>(capacity_) : 1024;
        if (next > most)
            next = most;
        void *p = OCR_realloc(labels_, next * sizeof(label_info));
        if (!p)
            return false;
        labels_ = static_cast<label_info *>(p);
        capacity_ = static_cast<uint32_t>(next);
        return true;
    }

    label_info *labels_ = nullptr;
    uint32_t count_ = 0, capacity_ = 0;
};

/* Labels the runs of row y (runs of them in cur) against the runs of the row
 * above (above of them in prev): a run joins every run above that it touches,
 * eight-connected (columns overlapping or one apart), and starts a new label
 * when it touches none. Each run's pixels, box and, inside the range, first
 * pixel go to its root. False when a label cannot be had. */
bool label_row(label_set &set, const span *prev, size_t above, span *cur, size_t runs, int32_t y,
               const ocr_rect &range, int32_t columns)
{
    const bool in_rows = y >= range.top && y <= range.bottom;
    size_t j = 0;
    for (size_t i = 0; i < runs; ++i) {
        span &r = cur[i];
        while (j < above && prev[j].right < r.left - 1)
            ++j;
        uint32_t root = UINT32_MAX;
        for (size_t k = j; k < above && prev[k].left <= r.right + 1; ++k) {
            const uint32_t other = set.find(prev[k].label);
            root = root == UINT32_MAX ? other : set.join(root, other);
        }
        if (root == UINT32_MAX && !set.add(root, y, r.left, r.right))
            return false;
        label_info &c = set.data()[root];
        if (r.left < c.left) c.left = r.left;
        if (r.right > c.right) c.right = r.right;
        if (y > c.bottom) c.bottom = y;
        c.pixels += static_cast<uint64_t>(r.right - r.left + 1);
        const int32_t from = r.left > range.left ? r.left : range.left;
        const int32_t to = r.right < range.right ? r.right : range.right;
        if (in_rows && from <= to) {
            const int64_t at = static_cast<int64_t>(y) * columns + from;
            if (c.first < 0 || at < c.first)
                c.first = at;
        }
        r.label = root;
    }
    return true;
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
    ocr_rect range;
    scan_range(region, columns, rows, range);

    /* two rows of runs: a row has at most one run in two pixels */
    const size_t per_row = static_cast<size_t>(columns) / 2 + 1;
    if (per_row > SIZE_MAX / (2 * sizeof(span)))
        return 0;
    span *runs = static_cast<span *>(OCR_malloc(2 * per_row * sizeof(span)));
    if (!runs)
        return 0;
    span *prev = runs, *cur = runs + per_row;
    size_t above = 0;
    label_set set;
    int result = 1;
    for (int32_t y = 0; y < rows && result; ++y) {
        const uint8_t *row = fetch_image_row(image.handle, y);
        if (!row) {
            result = 0;
            break;
        }
        if (y == 0 || y == rows - 1) {
            above = 0; /* the outermost rows are never ink */
            continue;
        }
        const size_t n = find_runs(row, image.bytes_per_row, columns, cur);
        if (!label_row(set, prev, above, cur, n, y, range, columns))
            result = 0;
        span *t = prev;
        prev = cur;
        cur = t;
        above = n;
    }
    OCR_free(runs);
    if (!result)
        return 0;

    /* the roots met inside the range and big enough, moved to the front in
     * label order, then put in the order of their first pixels (label order is
     * the order of the first pixels on the whole page, so without a region they
     * already are) */
    label_info *labels = set.data();
    size_t kept = 0;
    for (uint32_t i = 0; i < set.count(); ++i) {
        const label_info &c = labels[i];
        if (c.parent == i && c.first >= 0 &&
            static_cast<int64_t>(c.pixels) > static_cast<int64_t>(min_pixels))
            labels[kept++] = c;
    }
    auto earlier = [](const label_info &a, const label_info &b) { return a.first < b.first; };
    if (!std::is_sorted(labels, labels + kept, earlier))
        std::sort(labels, labels + kept, earlier);

    cpnt_node *head = nullptr, *tail = nullptr;
    for (size_t i = 0; i < kept; ++i) {
        const label_info &box = labels[i];
        cpnt_node *c = cpnt_alloc();
        if (is_bad_ptr(c) || !c) {
            release_list(head);
            return 0;
        }
        c->coord_left = c->ori_left = box.left;
        c->coord_right = c->ori_right = box.right;
        c->coord_top = c->ori_top = box.top;
        c->coord_bottom = c->ori_bottom = box.bottom;
        c->pixel_count = static_cast<uint32_t>(box.pixels);
        (tail ? tail->next : head) = c;
        tail = c;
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
    /* The running box starts as the empty rectangle (largest x and y -32767, not
     * -32768) and every point is tested against it, with strict comparisons: a
     * point at x = -32768 alone is boxed -32768 .. -32767 (width 2), and one at
     * x = 40000 alone 32767 .. 40000. */
    ocr_rect box{empty_rect_low, empty_rect_low, empty_rect_high, empty_rect_high};
    for (int i = 0; i < count; ++i) {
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
