/* layout.h - layout analysis: metrics, line geometry, merging, blanks, character boundaries, predicates.
 *
 * Line geometry. Boxes and counts are not kept up to date by the records
 * themselves: the update functions below recompute them from the bottom. A
 * character's box counts as placed when its right and bottom are both positive;
 * only placed boxes widen a line's boxes. A line or subblock with nothing in it
 * gets 0, 0, 0, 0 for both boxes; a line whose characters are all unplaced keeps
 * the empty rectangle 32767, 32767, -32767, -32767 although it counts them.
 * Lists are walked through next up to the first NULL; none of these functions
 * prints, except the line pool's own messages when SeparateTwoLine cannot take
 * a new line.
 */
#ifndef OCRKERNEL_LAYOUT_H
#define OCRKERNEL_LAYOUT_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

/* The measured values of a subblock or a line, filled by the metric functions;
 * the caller owns the record. */
typedef struct layout_parameter {
    int32_t char_width;   /* typical character width, pixels */
    int32_t char_height;  /* typical character height, pixels */
    int32_t char_pitch;   /* typical distance between neighbouring character centres */
    int32_t width_conf;   /* confidence of char_width: 1, 0 or -1 */
    int32_t height_conf;  /* confidence of char_height: 1, 0 or -1 */
    int32_t pitch_conf;   /* confidence of char_pitch: 1, 0 or -1 */
    int32_t char_gap;     /* typical empty space between neighbouring characters */
    int32_t left_gap;     /* typical space in front of a character of kind 2 */
    int32_t right_gap;    /* typical space behind a character of kind 2 */
    int32_t direction;    /* copy of the subblock's or line's direction */
    int32_t line_extent;  /* line extent across the writing direction */
    int32_t size_valid;   /* 1 once a size function has run */
    int32_t gap_valid;    /* 1: char_gap from full-size pairs; 0: from all neighbours */
} layout_parameter;

/* UpdateLineInformation() - bring a line's geometry up to date from its characters.
 * Every character gets width = coord.right - coord.left + 1 and
 * height = coord.bottom - coord.top + 1 (32-bit, wrapping on absurd boxes). The
 * line gets char_count = the number of characters on char_list, coord = the union
 * of the placed coord boxes and ori_coord = the union of the placed ori_coord
 * boxes (each box judged on its own: right > 0 and bottom > 0). No characters:
 * char_count 0 and both boxes 0, 0, 0, 0. Characters but none placed: the box
 * stays 32767, 32767, -32767, -32767.
 * Returns 1, or 0 for a NULL line. */
OCRK_API int UpdateLineInformation(line_node *line);

/* UpdataSubblockInformation() - update every line of a subblock's line_list
 * (as UpdateLineInformation), then the subblock: line_count = the number of
 * lines, coord and ori_coord = the unions of the lines' boxes. Every line takes
 * part, also an empty one with its 0, 0, 0, 0 box (a subblock with one empty line
 * and one line at 100, 50, 300, 80 gets 0, 0, 300, 80). No lines: line_count 0
 * and both boxes 0, 0, 0, 0. line_list2 is not looked at.
 * Returns 1, or 0 for a NULL subblock. */
OCRK_API int UpdataSubblockInformation(subblock_node *subblock);

/* DuplicateLineInformation() - copy the descriptive fields of src to dst: attr,
 * direction, aux1, char_size, aux2, aux3, aux4, fid, aux6, aux7, aux8. Nothing
 * that depends on the characters or the line's place is touched: ori_coord,
 * coord, char_list, next, char_count, score, aux5, fid4dbs, fid4vex5, no_break,
 * aux9, rel_size and cpnt_list of dst stay as they were. src == dst is allowed
 * and changes nothing.
 * Returns 1, or 0 when either is NULL. */
OCRK_API int DuplicateLineInformation(line_node *src, line_node *dst);

/* SeparateTwoLine() - split a line in front of ch. A new line from the line pool
 * takes ch and every character after it; it follows line in the list
 * (new->next = line->next, line->next = new) and carries line's descriptive
 * fields (as DuplicateLineInformation); its other fields are zero. Both lines are
 * then updated (as UpdateLineInformation). The subblock holding the line is not
 * updated: run UpdataSubblockInformation on it.
 * Returns 1 when the line was split; 0, changing nothing, when line or ch is
 * NULL, ch is the line's first character or not on the line at all, or no line
 * record can be had (the line stays whole; line_alloc has printed its messages,
 * "line free list is empty\n" and "line_node_alloc err\n" for a full pool). */
OCRK_API int SeparateTwoLine(line_node *line, char_node *ch);

/* ---- Subblock merging -----------------------------------------------------------
 *
 * merge_subblocks collapses a page (a list of blocks) into one block holding one
 * subblock that carries the lines of the old subblocks, in the old order. Which
 * subblocks take part is decided block by block by the block's attribute 7:
 *   1      every subblock of the block takes part; each of its lines counts its
 *          char_count as horizontal when the subblock's direction is 'h', else as
 *          vertical;
 *   else   only subblocks whose direction is 'h' or 'v' take part; each of their
 *          lines counts as vertical when the line's own direction is 'v', else as
 *          horizontal.
 * The new subblock is horizontal ('h', attribute 5 = 1) when more characters
 * count as horizontal than as vertical, else vertical ('v', attribute 5 = 2; a
 * tie is vertical). Its boxes are the unions of the boxes of the subblocks that
 * take part, started at 32767, 32767, 0, 0 (so a page where none takes part gives
 * exactly that box). The counts are summed without overflow.
 * Attributes: the new subblock's area starts with attribute 0 = the OR over the
 * subblocks that take part and attribute 6 = 1. Then both new records get
 * attribute 6 = 1, attribute 5 = 1 or 2 as above, and attribute 0 = the OR over
 * every subblock of the page, taking part or not. Each OR takes the value stored
 * as attribute 0, read as a signed byte, whether valid or not. Every store goes
 * through set_attribute, so an OR out of range (0, negative, or 120 and more) is
 * not stored and the earlier value stays: the subblock then keeps the OR of
 * those taking part (if that one is in range), the block keeps 0.
 */

/* find_rectangle_boundary() - widen dst to enclose src: dst's left and top become
 * the smaller, its right and bottom the larger of the two. Nothing is checked
 * beyond that: an empty src (right < left) still moves each bound on its own.
 * Does nothing when either pointer is NULL; dst and src may be the same box. */
OCRK_API void find_rectangle_boundary(ocr_rect *dst, const ocr_rect *src);

/* merge_subblocks() - merge the page whose first block *list holds into a single
 * block with a single subblock (rules above).
 * The new subblock: line_list = the lines of every subblock that takes part,
 * chained in block, subblock and line order (each old subblock's last line now
 * leads to the next one's first line); direction 'h' or 'v'; coord and ori_coord
 * the unions; param_area a copy of the first block's; attr holding attributes 0,
 * 5 and 6 and nothing else; every other field zero. line_count and the boxes are
 * not recounted from the lines: run UpdataSubblockInformation for that.
 * The new block: subblock_list = the new subblock; cpnt_lists[0] to [4] the first
 * five component lists of the old first block, moved as they are
 * (cpnt_lists[5] and [6] are NULL); coord, ori_coord and param_area as the new
 * subblock's; attributes 0, 5 and 6 as the new subblock's; every other field zero.
 * Everything else of the old page is released with block_free: every old block
 * with its words, its other component lists, the emptied subblocks and the
 * subblocks that did not take part, with their lines. Pointers to old blocks and
 * subblocks are invalid afterwards; lines, their characters and the moved
 * component lists stay valid.
 * Both new records are taken before anything is moved or released, so a failure
 * leaves the page exactly as it was: *list unchanged, every record untouched,
 * every record taken for the merge given back.
 * Returns 1 on success, also when list or *list is NULL (nothing to do); -1 when
 * the new subblock cannot be had (then "subblock_alloc() error\n" is printed after
 * the subblock pool's own messages) or the new block cannot be had (then only the
 * block pool's messages are printed, "block free list is empty\n" and
 * "block_node_alloc err\n" for a full pool). */
OCRK_API int merge_subblocks(block_node **list);

/* ---- Tab lines and spaces -----------------------------------------------------------
 *
 * find_max_tabline_space_num brings the empty space of a tabular line back as
 * blank characters (NewBlankChar: cand_count 1, cand_code[0] -32, char_type 9, no
 * components): between two characters far apart, one blank per blank width of
 * the gap, and at the front of the line, one per blank width of the indentation.
 * All arithmetic truncates toward zero:
 *   base          = char_size when char_size > 2 * size, else size
 *   full          = 3 * base / 2          three_quarter = 3 * base / 4
 *   threshold T   = full; three_quarter for horizontal text with base = size when
 *                   the index code set is CODE_KSC
 *   unit          = 4 * three_quarter / 5 behind a single-byte character
 *                   (cand_code[0] <= -32), else 5 * full / 8; halved for
 *                   horizontal text; for horizontal text under CODE_KSC, times 1.3
 *                   (in floating point, truncated) where blanks are inserted
 *   lead          = 5 * full / 8, halved for horizontal text
 * For each pair of neighbours p, n of the line as it was before the call (a blank
 * inserted by the call is never taken as p), horizontal text:
 *   gap  = n.coord.left - p.coord.right, but 0 when p is a blank (char_type 9) or
 *          n has no components (cpnt_list NULL)
 *   step = n.coord.left - p.coord.left
 * (vertical text: the same with top for left and bottom for right). When
 * step > T, blanks go between p and n while gap > unit, each taking unit off the
 * gap. At the front: d = line.ori_coord.left (top for vertical text, read before
 * any insertion) - origin; blanks go in front of the first character while
 * d >= lead, each taking lead off d. Since inserted blanks have no components, a
 * second call inserts nothing between characters (the leading blanks are worked
 * out from ori_coord again). Sums and differences are taken without overflow.
 */

/* find_max_tabline_space_num() - insert blanks into the gaps and the indentation
 * of a line (rules above).
 * line      the line to fill; its char_count and boxes are not updated (run
 *           UpdateLineInformation when they are needed)
 * size      the caller's character size, pixels
 * vertical  0 for horizontal text, any other value for vertical text
 * origin    where the text column starts: its left edge for horizontal text, its
 *           top edge for vertical text (input-image pixels)
 * Nothing happens when line is NULL, line->char_size <= 0 or size <= 0. A blank
 * width (unit or lead) of 0, which very small sizes give, inserts nothing at that
 * place. When no blank can be had, the insertion stops at that place (the
 * character pool prints "char free list is empty\n"); the blanks already inserted
 * stay, and each later place still tries once (printing the message again while
 * the pool stays empty).
 * Returns 1 always. */
OCRK_API int find_max_tabline_space_num(line_node *line, int32_t size, int32_t vertical, int32_t origin);

OCRK_END_DECLS

#endif /* OCRKERNEL_LAYOUT_H */
