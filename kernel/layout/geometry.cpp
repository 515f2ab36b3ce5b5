/* geometry.cpp - line geometry: boxes and counts of lines and subblocks, copying a
 * line's descriptive fields, splitting a line in two.
 *
 * Exported: UpdateLineInformation, UpdataSubblockInformation,
 * DuplicateLineInformation, SeparateTwoLine.
 *
 * Geometry is brought up to date from the bottom. A line walks its characters:
 * every character gets its width and height from its working box, and the line's
 * two boxes are running unions, started from the empty rectangle, of the
 * characters' boxes that count as placed (right and bottom both positive). A
 * subblock walks its lines, updates each, and unions their boxes without that
 * test, so an empty line's 0, 0, 0, 0 box takes part. A line or subblock with
 * nothing in it gets 0, 0, 0, 0 for both boxes. Extents are computed in 32-bit
 * two's complement, wrapping rather than overflowing on absurd boxes. */
#include <cstdint>
#include <cstring>

#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

namespace ocrk::detail {
namespace {

void widen(ocr_rect &u, const ocr_rect &r)
{
    if (r.left < u.left) u.left = r.left;
    if (r.top < u.top) u.top = r.top;
    if (r.right > u.right) u.right = r.right;
    if (r.bottom > u.bottom) u.bottom = r.bottom;
}

bool placed(const ocr_rect &r)
{
    return r.right > 0 && r.bottom > 0;
}

/* Two running unions, for working and input-image boxes. */
struct box_pair {
    ocr_rect coord;
    ocr_rect ori;
    box_pair() { reset_rect(&coord); reset_rect(&ori); }
    /* Stores the unions, or 0, 0, 0, 0 twice when nothing was counted. */
    void store(int count, ocr_rect &coord_out, ocr_rect &ori_out) const
    {
        if (count == 0) {
            coord_out = ori_out = ocr_rect{0, 0, 0, 0};
        } else {
            coord_out = coord;
            ori_out = ori;
        }
    }
};

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int UpdateLineInformation(line_node *line)
{
    if (!line)
        return 0;
    box_pair u;
    int count = 0;
    for (char_node *c = line->char_list; c; c = c->next) {
        ++count;
        c->width = extent(c->coord.left, c->coord.right);
        c->height = extent(c->coord.top, c->coord.bottom);
        if (placed(c->coord))
            widen(u.coord, c->coord);
        if (placed(c->ori_coord))
            widen(u.ori, c->ori_coord);
    }
    line->char_count = count;
    u.store(count, line->coord, line->ori_coord);
    return 1;
}

OCRK_API int UpdataSubblockInformation(subblock_node *subblock)
{
    if (!subblock)
        return 0;
    box_pair u;
    int count = 0;
    for (line_node *l = subblock->line_list; l; l = l->next) {
        ++count;
        UpdateLineInformation(l);
        widen(u.coord, l->coord);
        widen(u.ori, l->ori_coord);
    }
    subblock->line_count = count;
    u.store(count, subblock->coord, subblock->ori_coord);
    return 1;
}

OCRK_API int DuplicateLineInformation(line_node *src, line_node *dst)
{
    if (!src || !dst)
        return 0;
    if (src == dst)
        return 1;
    std::memcpy(dst->attr, src->attr, sizeof dst->attr);
    dst->direction = src->direction;
    dst->aux1 = src->aux1;
    dst->char_size = src->char_size;
    dst->aux2 = src->aux2;
    dst->aux3 = src->aux3;
    dst->aux4 = src->aux4;
    dst->fid = src->fid;
    dst->aux6 = src->aux6;
    dst->aux7 = src->aux7;
    dst->aux8 = src->aux8;
    return 1;
}

OCRK_API int SeparateTwoLine(line_node *line, char_node *ch)
{
    if (!line || !ch || line->char_list == ch)
        return 0;
    char_node *before = line->char_list;
    while (before && before->next != ch)
        before = before->next;
    if (!before)
        return 0;
    /* The new line is taken before the old one is cut, so that a failed
     * allocation leaves the line whole. */
    line_node *fresh = line_alloc();
    if (is_bad_ptr(fresh))
        return 0;
    before->next = nullptr;
    DuplicateLineInformation(line, fresh);
    fresh->char_list = ch;
    fresh->next = line->next;
    line->next = fresh;
    UpdateLineInformation(line);
    UpdateLineInformation(fresh);
    return 1;
}

} // extern "C"
