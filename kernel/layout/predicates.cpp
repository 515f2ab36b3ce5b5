/* predicates.cpp - layout predicates: bars, re-recognition, English lines,
 * rectangle relations, and the relative size class of every line of a page.
 *
 * Exported: BeBothLongBarsInHorLine, BeBothLongBarsInVerLine,
 * BeShortBarInHorLine, BeShortBarInVerLine, BeIsolatedBarInHorLine,
 * BeIsolatedBarInVerLine, MustRerecognize, BeSurroundedByCircle, BePureEnglish,
 * GetNumberOfCharactersPerLine, BeEnglishLine, BeExistRelationship,
 * RectangleOverlap, InsideRectangle, RecordRelativeSizeOfField.
 * Internal: is_size_reference_line.
 *
 * The three bar tests are each written once over a bar axis: in a horizontal
 * line a bar is measured by its height against its width, and its neighbours
 * stand left and right of it; in a vertical line the roles of width and height,
 * and of left/right and top/bottom, change places. The axis also carries the one
 * rule in which the two forms differ (a missing character in the short-bar test).
 * The predicates only read their records. Coordinates are widened to 64 bits
 * before they are subtracted or multiplied.
 *
 * The relative size of a page's lines comes from a 200-bin histogram of the
 * character sizes (larger of width and height, halved) of its field lines; the
 * peak of the histogram smoothed with weights 1/2, 1, 1/2 is the page's dominant
 * size when it holds more than a fifth of the votes, and every line's reference
 * size is classed against it. */
#include <algorithm>
#include <cstdint>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"

namespace ocrk::detail {
namespace {

/* The low 32 bits of a value, as an int out-pointer holds it. */
int32_t low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

void put(int *out, int64_t value)
{
    if (out)
        *out = low32(value);
}

/* ---- bars ------------------------------------------------------------------- */

struct bar_axis {
    int32_t char_node::*extent; /* size along the stroke: height in a horizontal line */
    int32_t char_node::*across; /* size across it: width in a horizontal line */
    int32_t ocr_rect::*lead;    /* where a character starts along the line: left */
    int32_t ocr_rect::*trail;   /* where it ends: right */
    bool missing_is_zero;       /* short bar: a NULL character counts as extent 0 */
};

constexpr bar_axis in_hor_line{&char_node::height, &char_node::width, &ocr_rect::left, &ocr_rect::right,
                               false};
constexpr bar_axis in_ver_line{&char_node::width, &char_node::height, &ocr_rect::top, &ocr_rect::bottom,
                               true};

/* extent * 100 / across, or 100 when across is not positive. */
int64_t slenderness(const char_node &c, const bar_axis &axis)
{
    const int64_t across = c.*axis.across;
    return across <= 0 ? 100 : int64_t{c.*axis.extent} * 100 / across;
}

int both_long_bars(const char_node *c1, const char_node *c2, int size, const bar_axis &axis)
{
    if (!c1 || !c2)
        return 0;
    if (std::min(c1->*axis.extent, c2->*axis.extent) < int64_t{size} * 9 / 10)
        return 0;
    return std::min(slenderness(*c1, axis), slenderness(*c2, axis)) > 200;
}

int short_bar(const char_node *before, const char_node *bar, const char_node *after, const bar_axis &axis)
{
    if (!axis.missing_is_zero && (!before || !bar || !after))
        return 0;
    auto extent = [&axis](const char_node *c) -> int64_t { return c ? c->*axis.extent : 0; };
    return extent(bar) < std::max(extent(before), extent(after)) * 80 / 100;
}

/* The share of its size a neighbour allows as a near gap, by how sure its
 * recognition was. */
int64_t confidence_divisor(const char_node &n)
{
    return n.confirm_idx >= 32 ? 4 : n.confirm_idx >= 24 ? 3 : n.confirm_idx >= 16 ? 2 : 1;
}

int isolated_bar(const char_node *before, const char_node *bar, const char_node *after, int size, int wide,
                 int *near_before, int *near_after, int *gap_before, int *gap_after, const bar_axis &axis)
{
    if (!bar)
        return 0;
    bool before_is_near = false, after_is_near = false;
    if (before) {
        const int64_t gap = int64_t{bar->coord.*axis.lead} - before->coord.*axis.trail;
        put(gap_before, gap);
        before_is_near = gap <= size / confidence_divisor(*before);
    }
    if (after) {
        const int64_t gap = int64_t{after->coord.*axis.lead} - bar->coord.*axis.trail;
        put(gap_after, gap);
        const int64_t reach = wide ? 2 * int64_t{size} : int64_t{size};
        after_is_near = gap <= reach / confidence_divisor(*after);
    }
    put(near_before, before_is_near);
    put(near_after, after_is_near);
    return !before_is_near && !after_is_near;
}

/* ---- rectangles ---------------------------------------------------------------- */

/* Extents without the plus one, and the bounds of two rectangles together. */
struct rect_pair {
    int64_t max_left, min_right, max_top, min_bottom; /* the overlap */
    int64_t min_left, max_right, min_top, max_bottom; /* the enclosing box */

    rect_pair(const ocr_rect &a, const ocr_rect &b)
        : max_left(std::max(a.left, b.left)), min_right(std::min(a.right, b.right)),
          max_top(std::max(a.top, b.top)), min_bottom(std::min(a.bottom, b.bottom)),
          min_left(std::min(a.left, b.left)), max_right(std::max(a.right, b.right)),
          min_top(std::min(a.top, b.top)), max_bottom(std::max(a.bottom, b.bottom)) {}

    bool rows_overlap() const { return max_top <= min_bottom; }
    bool columns_overlap() const { return max_left <= min_right; }
    int64_t overlap_width() const { return min_right - max_left; }
    int64_t overlap_height() const { return min_bottom - max_top; }
};

/* Areas of proper rectangles (each side 0 .. 2^32 - 1) as unsigned 64-bit
 * products, which cannot overflow. */
uint64_t area(int64_t w, int64_t h)
{
    return static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
}

/* The overlap covers nine tenths of the smaller rectangle. */
bool covers(const ocr_rect &a, const ocr_rect &b, const rect_pair &p)
{
    const int64_t ow = p.overlap_width(), oh = p.overlap_height();
    if (ow <= 0 || oh <= 0)
        return false;
    /* A positive overlap makes both rectangles proper, so their areas are >= 0. */
    const uint64_t smaller = std::min(area(int64_t{a.right} - a.left, int64_t{a.bottom} - a.top),
                                      area(int64_t{b.right} - b.left, int64_t{b.bottom} - b.top));
    const uint64_t nine_tenths = smaller - (smaller / 10 + (smaller % 10 != 0)); /* (smaller * 9) / 10 */
    return area(ow, oh) >= nine_tenths;
}

/* (10 * part) / whole for part <= whole, by ten additions that never overflow;
 * the remainder goes to *rest. */
uint64_t tenfold_over(uint64_t part, uint64_t whole, uint64_t *rest)
{
    uint64_t q = 0, r = 0;
    for (int i = 0; i < 10; ++i) {
        if (r >= whole - part) {
            r -= whole - part;
            ++q;
        } else {
            r += part;
        }
    }
    *rest = r;
    return q;
}

/* (overlap area * 100) / enclosing area, 0 when the enclosing box has no area.
 * The overlap is never larger than the enclosing box; boxes too large for the
 * product take two exact decimal steps. */
int64_t overlap_percent(const rect_pair &p)
{
    const uint64_t part = area(p.overlap_width(), p.overlap_height());
    const uint64_t whole = area(p.max_right - p.min_left, p.max_bottom - p.min_top);
    if (whole == 0)
        return 0;
    if (whole <= UINT64_MAX / 100)
        return static_cast<int64_t>(part * 100 / whole);
    uint64_t rest;
    const uint64_t tens = tenfold_over(part, whole, &rest);
    return static_cast<int64_t>(10 * tens + tenfold_over(rest, whole, &rest));
}

/* ---- pages -------------------------------------------------------------------- */

template <class F> void for_each_line(block_node *block, F f)
{
    for (; block; block = block->next)
        for (subblock_node *s = block->subblock_list; s; s = s->next)
            for (line_node *l = s->line_list; l; l = l->next)
                f(l);
}

constexpr int size_bins = 200;

/* Lines whose field is measured: the ones that set a page's dominant size. */
bool is_size_reference_line(const line_node *line)
{
    switch (line->fid) {
    case 3: case 4: case 6: case 7: case 8:
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int BeBothLongBarsInHorLine(const char_node *c1, const char_node *c2, int size)
{
    return both_long_bars(c1, c2, size, in_hor_line);
}

OCRK_API int BeBothLongBarsInVerLine(const char_node *c1, const char_node *c2, int size)
{
    return both_long_bars(c1, c2, size, in_ver_line);
}

OCRK_API int BeShortBarInHorLine(const char_node *before, const char_node *bar, const char_node *after)
{
    return short_bar(before, bar, after, in_hor_line);
}

OCRK_API int BeShortBarInVerLine(const char_node *before, const char_node *bar, const char_node *after)
{
    return short_bar(before, bar, after, in_ver_line);
}

OCRK_API int BeIsolatedBarInHorLine(const char_node *before, const char_node *bar, const char_node *after,
                                    int size, int wide, int *near_before, int *near_after, int *gap_before,
                                    int *gap_after)
{
    return isolated_bar(before, bar, after, size, wide, near_before, near_after, gap_before, gap_after,
                        in_hor_line);
}

OCRK_API int BeIsolatedBarInVerLine(const char_node *before, const char_node *bar, const char_node *after,
                                    int size, int wide, int *near_before, int *near_after, int *gap_before,
                                    int *gap_after)
{
    return isolated_bar(before, bar, after, size, wide, near_before, near_after, gap_before, gap_after,
                        in_ver_line);
}

OCRK_API int MustRerecognize(const char_node *c, int code_set)
{
    if (!c || c->char_type != OCRK_CHAR_DOUBLE)
        return 0;
    if (static_cast<int8_t>(code_set & 0xFF) == CODE_SJIS) {
        const int32_t r = IndexReversePatch(CODE_SJIS, c->cand_code[0]);
        if (r >= 112 && r <= 280)
            return 0; /* a kana */
    }
    return 1;
}

OCRK_API int BeSurroundedByCircle(const char_node *c, int code_set)
{
    if (!c || code_set != CODE_SJIS)
        return 0;
    const int32_t k = c->cand_code[0];
    return (k >= 7758 && k <= 7778) || (k >= 7826 && k <= 7830);
}

OCRK_API int BePureEnglish(const subblock_node *subblock)
{
    if (!subblock)
        return 0;
    const int32_t marks = get_attribute(0, subblock->attr, nullptr);
    return marks >= 1 && marks <= 7;
}

OCRK_API int GetNumberOfCharactersPerLine(const line_node *line)
{
    int n = 0;
    if (line)
        for (const char_node *c = line->char_list; c; c = c->next)
            ++n;
    return n;
}

OCRK_API int BeEnglishLine(const line_node *line)
{
    if (!line || !line->char_list)
        return 0;
    for (const char_node *c = line->char_list; c; c = c->next)
        if (c->cand_code[0] < -128 || c->cand_code[0] > -32)
            return 0;
    return 1;
}

OCRK_API int BeExistRelationship(const ocr_rect *a, const ocr_rect *b, int type, int *out)
{
    if (!a || !b)
        return 0;
    if (out)
        *out = 32767;
    const rect_pair p(*a, *b);
    bool holds;
    int64_t value = 0;
    switch (type) {
    case OCRK_REL_LEFT:
        holds = p.rows_overlap() && a->left >= b->right;
        value = int64_t{a->left} - b->right;
        break;
    case OCRK_REL_RIGHT:
        holds = p.rows_overlap() && a->right <= b->left;
        value = int64_t{b->left} - a->right;
        break;
    case OCRK_REL_BELOW:
        holds = p.columns_overlap() && a->bottom <= b->top;
        value = int64_t{b->top} - a->bottom;
        break;
    case OCRK_REL_ABOVE:
        holds = p.columns_overlap() && a->top >= b->bottom;
        value = int64_t{a->top} - b->bottom;
        break;
    case OCRK_REL_COVER:
        holds = covers(*a, *b, p);
        break;
    case OCRK_REL_EQUAL:
        holds = a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
        break;
    default: /* OCRK_REL_MEET and every other value */
        holds = p.rows_overlap() && p.columns_overlap();
        if (holds)
            value = overlap_percent(p);
        break;
    }
    if (holds)
        put(out, value);
    return holds;
}

OCRK_API int RectangleOverlap(const ocr_rect *a, const ocr_rect *b)
{
    if (!a || !b)
        return 0;
    const rect_pair p(*a, *b);
    return p.max_left < p.min_right && p.max_top < p.min_bottom;
}

OCRK_API int InsideRectangle(const ocr_rect *inner, const ocr_rect *outer)
{
    if (!inner || !outer)
        return 0;
    return inner->left >= outer->left && inner->top >= outer->top && inner->right <= outer->right &&
           inner->bottom <= outer->bottom;
}

OCRK_API int RecordRelativeSizeOfField(block_node *first_block)
{
    if (!first_block)
        return 1;
    int32_t votes[size_bins] = {};
    for_each_line(first_block, [&votes](line_node *line) {
        if (!is_size_reference_line(line))
            return;
        for (const char_node *c = line->char_list; c; c = c->next) {
            const int64_t w = int64_t{c->coord.right} - c->coord.left + 1;
            const int64_t h = int64_t{c->coord.bottom} - c->coord.top + 1;
            const int64_t bin = std::max(w, h) / 2;
            if (bin >= 0 && bin < size_bins)
                ++votes[bin];
        }
    });

    int64_t total = 0, peak = -32767;
    int peak_bin = 0;
    for (int i = 1; i <= size_bins - 3; ++i) {
        total += votes[i];
        const int64_t smoothed = votes[i - 1] / 2 + votes[i] + votes[i + 1] / 2;
        if (smoothed > peak) {
            peak = smoothed;
            peak_bin = i;
        }
    }
    const bool dominant = peak > total / 5;
    const int64_t z = 2 * peak_bin;

    for_each_line(first_block, [dominant, z](line_node *line) {
        int16_t size_class = 0;
        if (dominant) {
            const int64_t d = line->char_size;
            size_class = d > 4 * z ? 5 : d > (3 * z) / 2 ? 4 : d > (2 * z) / 3 ? 3 : d > z / 4 ? 2 : 1;
        }
        line->rel_size = size_class;
    });
    return 1;
}

} // extern "C"
