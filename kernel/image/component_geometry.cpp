/* component_geometry.cpp - what the boxes of components tell: two shape tests on
 * a component, and the boxes of words, subblocks and blocks from their
 * components.
 *
 * Exported: BeNoiseSpotComponent, BeOutlineComponent,
 * update_geometric_information_by_component_list.
 * Internal: extend_rect.
 *
 * Both shape tests read a component's input-image box. A noise spot is no wider
 * and no higher than a given size. An outline is large against the text's
 * character height yet holds little ink for its box, and its ink crosses the box
 * in few runs for its height, or else is wide against the gap between
 * characters; the ratios are integer percentages, truncated.
 *
 * The box update runs from the bottom: a word's two boxes become the running
 * unions of its components' boxes, a subblock's the unions of the words that
 * were updated, a block's the unions of the subblocks that were updated. Every
 * union starts from the empty rectangle; a record with nothing updated below it
 * keeps the boxes it had.
 */
#include <cstdint>

#include "ocrkernel/image.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

namespace ocrk::detail {
namespace {

/* Widens dst to take in src (strict comparisons). 0 when either is null, else 1. */
int extend_rect(ocr_rect *dst, const ocr_rect *src)
{
    if (!dst || !src)
        return 0;
    if (src->left < dst->left) dst->left = src->left;
    if (src->top < dst->top) dst->top = src->top;
    if (src->right > dst->right) dst->right = src->right;
    if (src->bottom > dst->bottom) dst->bottom = src->bottom;
    return 1;
}

/* The two boxes of a word or component, held as left, right, top, bottom. */
template <class R> ocr_rect working_box(const R &r)
{
    return ocr_rect{r.coord_left, r.coord_top, r.coord_right, r.coord_bottom};
}
template <class R> ocr_rect image_box(const R &r)
{
    return ocr_rect{r.ori_left, r.ori_top, r.ori_right, r.ori_bottom};
}

/* Two running unions: working and input-image boxes. */
struct union_pair {
    ocr_rect coord, ori;
    union_pair() { reset_rect(&coord); reset_rect(&ori); }
    void take(const ocr_rect &c, const ocr_rect &o)
    {
        extend_rect(&coord, &c);
        extend_rect(&ori, &o);
    }
};

/* Gives a word the unions of its components' boxes; false, changing nothing,
 * for a word without components. */
bool update_word(word_node &w)
{
    if (!w.cpnt_list)
        return false;
    union_pair u;
    for (const cpnt_node *c = w.cpnt_list; c; c = c->next)
        u.take(working_box(*c), image_box(*c));
    w.coord_left = u.coord.left;
    w.coord_right = u.coord.right;
    w.coord_top = u.coord.top;
    w.coord_bottom = u.coord.bottom;
    w.ori_left = u.ori.left;
    w.ori_right = u.ori.right;
    w.ori_top = u.ori.top;
    w.ori_bottom = u.ori.bottom;
    return true;
}

bool update_subblock(subblock_node &s)
{
    union_pair u;
    bool any = false;
    for (word_node *w = s.word_list; w; w = w->next)
        if (update_word(*w)) {
            u.take(working_box(*w), image_box(*w));
            any = true;
        }
    if (any) {
        s.coord = u.coord;
        s.ori_coord = u.ori;
    }
    return any;
}

/* Attribute 6 values of the blocks the update leaves alone. */
bool skipped_block(const block_node &b)
{
    const int32_t kind = get_attribute(6, b.attr, nullptr);
    return kind == 3 || kind == 8 || kind == 12;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int BeNoiseSpotComponent(const cpnt_node *cpnt, int size)
{
    if (!cpnt)
        return 0;
    return extent(cpnt->ori_left, cpnt->ori_right) <= size &&
           extent(cpnt->ori_top, cpnt->ori_bottom) <= size;
}

OCRK_API int BeOutlineComponent(const cpnt_node *cpnt, const layout_parameter *param)
{
    if (!cpnt || !param)
        return 0;
    const int64_t w = extent(cpnt->ori_left, cpnt->ori_right);
    const int64_t h = extent(cpnt->ori_top, cpnt->ori_bottom);
    if (w <= 0 || h <= 0)
        return 0;
    if ((w > h ? w : h) < param->char_height / 2)
        return 0;
    const int64_t runs = int64_t{cpnt->run_count} * 100 / h;
    const uint64_t fill = uint64_t{cpnt->pixel_count} * 100 / static_cast<uint64_t>(w * h);
    if (fill >= 20)
        return 0;
    if (runs < (fill < 15 ? 250 : 200))
        return 1;
    return w * 100 / runs > int64_t{param->char_gap} * 3 / 2;
}

OCRK_API int update_geometric_information_by_component_list(block_node *blocks)
{
    for (block_node *b = blocks; b; b = b->next) {
        if (skipped_block(*b))
            continue;
        union_pair u;
        bool any = false;
        for (subblock_node *s = b->subblock_list; s; s = s->next)
            if (update_subblock(*s)) {
                u.take(s->coord, s->ori_coord);
                any = true;
            }
        if (any) {
            b->coord = u.coord;
            b->ori_coord = u.ori;
        }
    }
    return 1;
}

} // extern "C"
