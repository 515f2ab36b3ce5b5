/* boundaries.cpp - moving the cut between two neighbouring characters.
 *
 * Exported: UpdateBoundaryBetweenCharacters.
 * Internal: shrink_cpnt_to_ink, update_char_box_from_cpnts.
 *
 * The components of both characters are dealt out again by the new cut: the
 * first character's in their order, then the second's, each pushed onto the
 * front of its side's new list. A component that straddles the cut is split into
 * two records, the cut column (or row) belonging to both, and each piece is
 * shrunk to the ink it holds in the page image. Shrinking scans whole rows of the
 * piece's byte columns, masking the partial bytes at both ends: the first and
 * last rows with ink give the new top and bottom, and the ink of the rows between
 * them, ORed into one row, gives the left and right edges by two byte tables (the
 * blank pixels before the first and after the last set bit of a byte). Both
 * characters' boxes are then rebuilt from their components.
 *
 * A split is all or nothing: when the second record, a row of the image or the
 * one-row buffer cannot be had, the component is put back as it was and stays
 * whole with the first character, so no record is ever lost or doubled. The scan
 * is clipped to the image (pixels outside it hold no ink), so a box reaching
 * beyond the image never reads outside its rows; an image whose bytes_per_row
 * passes the rows its bank holds is refused before anything is dealt. Rows come
 * through the image code's shared fetch. */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "corral/corral.h"
#include "image/internal.h"
#include "layout/boundaries.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

namespace ocrk::detail {
namespace {

/* The low 32 bits of a value, as the records hold it. */
int32_t low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

/* For every byte (the most significant bit is the leftmost pixel): the zero bits
 * above its highest set bit, and below its lowest set bit; 8 for 0. */
struct blank_bit_tables {
    uint8_t above[256];
    uint8_t below[256];
};

constexpr blank_bit_tables make_blank_bit_tables()
{
    blank_bit_tables t{};
    for (int b = 0; b < 256; ++b) {
        int above = 0, below = 0;
        while (above < 8 && !(b & (0x80 >> above)))
            ++above;
        while (below < 8 && !(b & (1 << below)))
            ++below;
        t.above[b] = static_cast<uint8_t>(above);
        t.below[b] = static_cast<uint8_t>(below);
    }
    return t;
}

constexpr blank_bit_tables blank_bits = make_blank_bit_tables();
static_assert(blank_bits.above[0] == 8 && blank_bits.above[0x80] == 0 && blank_bits.above[0x01] == 7);
static_assert(blank_bits.below[0] == 8 && blank_bits.below[0x01] == 0 && blank_bits.below[0x80] == 7);

/* The pixels x0..x1 of a row, as byte columns b0..b1 with the partial bytes at
 * both ends masked (both masks on one byte when b0 == b1). */
struct column_span {
    int32_t b0, b1;
    uint8_t left_mask, right_mask;

    column_span(int32_t x0, int32_t x1)
        : b0(x0 >> 3), b1(x1 >> 3),
          left_mask(static_cast<uint8_t>(0xFF >> (x0 & 7))),
          right_mask(static_cast<uint8_t>(0xFF << (7 - (x1 & 7)))) {}

    int32_t bytes() const { return b1 - b0 + 1; }

    bool has_ink(const uint8_t *row) const
    {
        if (b0 == b1)
            return (row[b0] & left_mask & right_mask) != 0;
        if (row[b0] & left_mask || row[b1] & right_mask)
            return true;
        for (int32_t b = b0 + 1; b < b1; ++b)
            if (row[b])
                return true;
        return false;
    }
};

/* The ink box found by a scan, and whether the scan could be done at all. */
struct ink_scan {
    bool ok = true;
    bool ink = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/* The ink within columns x0..x1 and rows y0..y1, all inside the image. The scan
 * for the top row fetches without a hint; every later fetch passes the row the
 * fetch before it answered. */
ink_scan scan_ink(const bank_image &img, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    ink_scan s;
    const column_span span(x0, x1);
    const void *hint = nullptr;

    int32_t top = y0;
    for (; top <= y1; ++top) {
        const uint8_t *row = fetch_image_row(img.handle, top);
        if (!row) {
            s.ok = false;
            return s;
        }
        if (span.has_ink(row)) {
            hint = row;
            break;
        }
    }
    if (top > y1)
        return s; /* no ink */

    int32_t bottom = y1;
    for (; bottom > top; --bottom) {
        const uint8_t *row = fetch_image_row(img.handle, bottom, hint);
        hint = row;
        if (!row) {
            s.ok = false;
            return s;
        }
        if (span.has_ink(row))
            break;
    }

    const int32_t n = span.bytes();
    auto *buffer = static_cast<uint8_t *>(OCR_malloc(static_cast<size_t>(n)));
    if (!buffer) {
        s.ok = false;
        return s;
    }
    std::memset(buffer, 0, static_cast<size_t>(n));
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t *row = fetch_image_row(img.handle, y, hint);
        hint = row;
        if (!row) {
            OCR_free(buffer);
            s.ok = false;
            return s;
        }
        for (int32_t b = 0; b < n; ++b)
            buffer[b] |= row[span.b0 + b];
    }
    buffer[0] &= span.left_mask;
    buffer[n - 1] &= span.right_mask;

    int32_t lead = 0;
    for (int32_t b = 0; b < n; ++b) {
        lead += blank_bits.above[buffer[b]];
        if (buffer[b])
            break;
    }
    int32_t trail = 0;
    for (int32_t b = n - 1; b >= 0; --b) {
        trail += blank_bits.below[buffer[b]];
        if (buffer[b])
            break;
    }
    OCR_free(buffer);

    s.ink = true;
    s.left = low32(8 * int64_t{span.b0} + lead);
    s.right = low32(8 * int64_t{span.b1} + 7 - trail);
    s.top = top;
    s.bottom = bottom;
    return s;
}

/* The fields a cut moves: the input-image and working low and high edges across
 * the cut (left and right for a column cut, top and bottom for a row cut). */
struct cut_axis {
    int32_t cpnt_node::*low;
    int32_t cpnt_node::*high;
    int32_t cpnt_node::*coord_low;
    int32_t cpnt_node::*coord_high;
};

constexpr cut_axis column_cut{&cpnt_node::ori_left, &cpnt_node::ori_right, &cpnt_node::coord_left,
                              &cpnt_node::coord_right};
constexpr cut_axis row_cut{&cpnt_node::ori_top, &cpnt_node::ori_bottom, &cpnt_node::coord_top,
                           &cpnt_node::coord_bottom};

bool usable(const bank_image *img)
{
    return img && img->handle > 0 && img->rows > 0 && rows_inside_bank(*img);
}

void push(cpnt_node *&list, cpnt_node *c)
{
    c->next = list;
    list = c;
}

/* Splits q at the cut: q keeps the low side, the new record *piece the high
 * side, and both are shrunk to their ink. False, with q as it was and no record
 * taken, when the record, a row or the buffer cannot be had. */
bool split(const bank_image *img, cpnt_node *q, int32_t cut, const cut_axis &axis, cpnt_node **piece)
{
    cpnt_node *p = cpnt_alloc();
    if (is_bad_ptr(p))
        return false;
    const cpnt_node whole = *q;
    *p = *q;
    p->block_next = nullptr; /* the copy belongs to no block list */
    q->*axis.high = cut;
    q->*axis.coord_high = cut;
    p->*axis.low = cut;
    p->*axis.coord_low = cut;
    if (shrink_cpnt_to_ink(img, q) && shrink_cpnt_to_ink(img, p)) {
        *piece = p;
        return true;
    }
    *q = whole;
    cpnt_free(p);
    return false;
}

} // namespace

int shrink_cpnt_to_ink(const bank_image *img, cpnt_node *q)
{
    if (!img || !q)
        return 1;
    const int32_t x0 = q->ori_left, x1 = q->ori_right, y0 = q->ori_top, y1 = q->ori_bottom;
    if (x0 > x1)
        return 1;
    /* Only the part of the box inside the image can hold ink. */
    const int64_t columns = int64_t{img->bytes_per_row} * 8;
    const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x1, columns - 1);
    const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y1, int64_t{img->rows} - 1);
    ink_scan s;
    if (cx0 <= cx1 && cy0 <= cy1) {
        s = scan_ink(*img, static_cast<int32_t>(cx0), static_cast<int32_t>(cx1),
                     static_cast<int32_t>(cy0), static_cast<int32_t>(cy1));
        if (!s.ok)
            return 0;
    }
    if (s.ink) {
        q->ori_left = s.left;
        q->ori_right = s.right;
        q->ori_top = s.top;
        q->ori_bottom = s.bottom;
    } else {
        /* What the scans give on a blank box: every byte column counted blank
         * from both sides, the top past the bottom. */
        q->ori_left = low32(8 * (int64_t{x1 >> 3} + 1));
        q->ori_right = low32(8 * int64_t{x0 >> 3} - 1);
        q->ori_top = low32(int64_t{y1} + 1);
    }
    return 1;
}

int update_char_box_from_cpnts(char_node *c)
{
    if (!c)
        return 1;
    reset_rect(&c->ori_coord);
    reset_rect(&c->coord);
    for (const cpnt_node *q = c->cpnt_list; q; q = q->next) {
        c->ori_coord.left = std::min(c->ori_coord.left, q->ori_left);
        c->ori_coord.right = std::max(c->ori_coord.right, q->ori_right);
        c->ori_coord.top = std::min(c->ori_coord.top, q->ori_top);
        c->ori_coord.bottom = std::max(c->ori_coord.bottom, q->ori_bottom);
        c->coord.left = std::min(c->coord.left, q->coord_left);
        c->coord.right = std::max(c->coord.right, q->coord_right);
        c->coord.top = std::min(c->coord.top, q->coord_top);
        c->coord.bottom = std::max(c->coord.bottom, q->coord_bottom);
    }
    c->width = low32(int64_t{c->ori_coord.right} - c->ori_coord.left + 1);
    c->height = low32(int64_t{c->ori_coord.bottom} - c->ori_coord.top + 1);
    return 1;
}

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int UpdateBoundaryBetweenCharacters(const bank_image *img, char_node *first, char_node *second,
                                             int cut, int direction)
{
    if (!usable(img) || !first || !second || first == second || !first->cpnt_list)
        return 1;
    const cut_axis *axis = direction == OCRK_DIR_HORIZONTAL ? &column_cut
                           : direction == OCRK_DIR_VERTICAL ? &row_cut
                                                            : nullptr;
    if (!axis)
        return 1;

    cpnt_node *const dealt[2] = {first->cpnt_list, second->cpnt_list};
    cpnt_node *to_first = nullptr, *to_second = nullptr;
    for (cpnt_node *q : dealt) {
        while (q) {
            cpnt_node *const next = q->next;
            cpnt_node *piece = nullptr;
            if (q->*axis->high <= cut) {
                push(to_first, q);
            } else if (q->*axis->low >= cut) {
                push(to_second, q);
            } else if (split(img, q, cut, *axis, &piece)) {
                push(to_first, q);
                push(to_second, piece);
            } else {
                push(to_first, q);
            }
            q = next;
        }
    }
    first->cpnt_list = to_first;
    second->cpnt_list = to_second;
    update_char_box_from_cpnts(first);
    update_char_box_from_cpnts(second);
    return 1;
}

} // extern "C"
