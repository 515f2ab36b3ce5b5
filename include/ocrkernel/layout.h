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

OCRK_END_DECLS

#endif /* OCRKERNEL_LAYOUT_H */
