/* merging.cpp - subblock merging: a page's blocks collapse into one block holding
 * one subblock of all their lines.
 *
 * Exported: merge_subblocks, find_rectangle_boundary.
 *
 * The merge works in two passes over the page. The first changes nothing: it
 * refuses a page where two subblocks that take part (all of a block's when its
 * attribute 7 is 1, else only those marked 'h' or 'v') hold the same line, since
 * chaining them would close a loop; it ORs attribute 0 over every subblock, and
 * over the subblocks that take part it unions the boxes, combines the attribute
 * area and counts the characters of their lines as horizontal or vertical. Then
 * both new records are taken, the subblock first. Only when both are had does
 * the second pass move anything: it
 * chains the lines of the subblocks that take part, in page order, and empties
 * those subblocks' line lists; the first block's first five component lists
 * move to the new block, and every old block is released with all that is left
 * on it. A record that cannot be had therefore leaves the page as it was, and
 * the record already taken goes back.
 *
 * The running boxes start at 32767, 32767, 0, 0 rather than at the empty
 * rectangle, so a page where no subblock takes part keeps that box. */
#include <cstdint>
#include <cstring>

#include "corral/corral.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

namespace ocrk::detail {
namespace {

constexpr uint32_t attr_bits = 0;   /* a bit set, ORed over the page */
constexpr uint32_t attr_dir = 5;    /* 1 horizontal, 2 vertical */
constexpr uint32_t attr_merged = 6; /* set to 1 in a merged record */
constexpr uint32_t attr_take_all = 7;

/* The value stored as attribute type, valid or not (0 when there is none). */
int32_t stored_attribute(uint32_t type, const uint8_t *area)
{
    int32_t v = 0;
    get_attribute(type, area, &v);
    return v;
}

bool takes_all(const block_node *b)
{
    return get_attribute(attr_take_all, b->attr, nullptr) == 1;
}

bool takes_part(bool all, const subblock_node *s)
{
    return all || s->direction == OCRK_DIR_HORIZONTAL || s->direction == OCRK_DIR_VERTICAL;
}

/* Calls f(subblock, all) for every subblock that takes part, in page order. */
template <class F> void for_each_taking_part(block_node *page, F f)
{
    for (block_node *b = page; b; b = b->next) {
        const bool all = takes_all(b);
        for (subblock_node *s = b->subblock_list; s; s = s->next)
            if (takes_part(all, s))
                f(s, all);
    }
}

/* What the first pass gathers. */
struct merge_summary {
    int32_t bits = 0;              /* OR of attribute 0 over every subblock */
    ocr_rect coord{32767, 32767, 0, 0};
    ocr_rect ori{32767, 32767, 0, 0};
    uint8_t attr[OCRK_ATTR_BYTES] = {};
    int64_t horizontal = 0, vertical = 0; /* characters, summed without overflow */

    bool is_horizontal() const { return horizontal > vertical; }
};

/* Attribute 0 of acc becomes the OR of its own and src's; attribute 6 is 1. */
void merge_attr(uint8_t *acc, const uint8_t *src)
{
    set_attribute(attr_bits, acc, stored_attribute(attr_bits, acc) | stored_attribute(attr_bits, src));
    set_attribute(attr_merged, acc, 1);
}

merge_summary summarise(block_node *page)
{
    merge_summary m;
    for (const block_node *b = page; b; b = b->next)
        for (const subblock_node *s = b->subblock_list; s; s = s->next)
            m.bits |= stored_attribute(attr_bits, s->attr);
    for_each_taking_part(page, [&m](subblock_node *s, bool all) {
        find_rectangle_boundary(&m.coord, &s->coord);
        find_rectangle_boundary(&m.ori, &s->ori_coord);
        merge_attr(m.attr, s->attr);
        for (const line_node *l = s->line_list; l; l = l->next) {
            const bool vertical = all ? s->direction != OCRK_DIR_HORIZONTAL
                                      : l->direction == OCRK_DIR_VERTICAL;
            (vertical ? m.vertical : m.horizontal) += l->char_count;
        }
    });
    return m;
}

/* The attributes both new records carry: 6 = 1, 5 = the direction, 0 = the OR. */
void mark_merged(uint8_t *attr, const merge_summary &m)
{
    set_attribute(attr_merged, attr, 1);
    set_attribute(attr_dir, attr, m.is_horizontal() ? 1 : 2);
    set_attribute(attr_bits, attr, m.bits);
}

/* Whether two subblocks that take part hold the same line: their lists then end
 * in the same line, and chaining them would close a loop. Each list's last line
 * is marked in passing by pointing its next at a sentinel, so a list that ends
 * in a marked line is found in one walk; every mark is taken off again before
 * the answer. */
bool lines_shared(block_node *page)
{
    static line_node mark;
    bool shared = false;
    for_each_taking_part(page, [&shared](subblock_node *s, bool) {
        line_node *l = s->line_list;
        if (!l)
            return;
        while (l->next && l->next != &mark)
            l = l->next;
        if (l->next == &mark)
            shared = true;
        else
            l->next = &mark;
    });
    for_each_taking_part(page, [](subblock_node *s, bool) {
        for (line_node *l = s->line_list; l; l = l->next)
            if (l->next == &mark)
                l->next = nullptr;
    });
    return shared;
}

/* Moves the lines of every subblock that takes part onto one chain, in order. */
line_node *chain_lines(block_node *page)
{
    line_node *chain = nullptr, **tail = &chain;
    for_each_taking_part(page, [&tail](subblock_node *s, bool) {
        *tail = s->line_list;
        while (*tail)
            tail = &(*tail)->next;
        s->line_list = nullptr;
    });
    return chain;
}

template <class T> T *taken(T *record)
{
    return is_bad_ptr(record) ? nullptr : record;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API void find_rectangle_boundary(ocr_rect *dst, const ocr_rect *src)
{
    if (!dst || !src)
        return;
    if (src->left < dst->left) dst->left = src->left;
    if (src->top < dst->top) dst->top = src->top;
    if (src->right > dst->right) dst->right = src->right;
    if (src->bottom > dst->bottom) dst->bottom = src->bottom;
}

OCRK_API int merge_subblocks(block_node **list)
{
    if (!list || !*list)
        return 1;
    block_node *page = *list;
    if (lines_shared(page))
        return -1;
    const merge_summary m = summarise(page);

    subblock_node *sub = taken(subblock_alloc());
    if (!sub) {
        OCR_printf("subblock_alloc() error\n");
        return -1;
    }
    block_node *blk = taken(block_alloc());
    if (!blk) {
        subblock_free(sub);
        return -1;
    }

    sub->line_list = chain_lines(page);
    sub->direction = m.is_horizontal() ? OCRK_DIR_HORIZONTAL : OCRK_DIR_VERTICAL;
    sub->coord = m.coord;
    sub->ori_coord = m.ori;
    std::memcpy(sub->param_area, page->param_area, sizeof sub->param_area);
    std::memcpy(sub->attr, m.attr, sizeof sub->attr);
    mark_merged(sub->attr, m);

    blk->subblock_list = sub;
    for (int i = 0; i < 5; ++i) {
        blk->cpnt_lists[i] = page->cpnt_lists[i];
        page->cpnt_lists[i] = nullptr;
    }
    blk->coord = m.coord;
    blk->ori_coord = m.ori;
    std::memcpy(blk->param_area, page->param_area, sizeof blk->param_area);
    mark_merged(blk->attr, m);

    while (page) {
        block_node *following = page->next;
        block_free(page);
        page = following;
    }
    *list = blk;
    return 1;
}

} // extern "C"
