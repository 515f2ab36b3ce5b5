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

/* ---- Line and subblock metrics ------------------------------------------------------
 *
 * The typical size, pitch and gap of the characters of a subblock or a line,
 * measured from the characters' working boxes (coord) into a layout_parameter
 * that the caller owns. Each value is the peak of a 200-bin histogram of votes,
 * smoothed over five bins (1, 2, 2, 2, 1); of equal maxima the first wins, so a
 * value voted alone comes out one less than itself. Its confidence is 1 when
 * more than 75 per cent of the smoothed vote lies within two bins of the peak,
 * 0 when more than 50 per cent does, else -1. Votes are weighted by how close
 * they lie to the reference size char_size of the subblock or line: a value a
 * little above it weighs most.
 *
 * Sizes and pitches are voted in bins of s pixels, s = char_size / 64 + 1 (1 up
 * to 63, 2 from 64 to 127, ...), and multiplied by s again; gaps are voted in
 * pixels. A value outside the 200 bins does not vote: characters of 200 * s
 * pixels or more, blanks of 200 pixels or more, and negative values. Text is
 * horizontal when direction is 104 ('h'); any other direction is measured as
 * vertical text. Extents are recomputed from coord, except where a doc block
 * names the stored width and height (kept by UpdateLineInformation).
 *
 * Having nothing to vote is no error: an empty histogram gives 0 and confidence
 * -1, so a subblock or line without characters measures 0 throughout with the
 * three confidences -1. The subblock or line and param must not be NULL: these
 * functions do not check them. Nothing is allocated or printed.
 */

/* get_average_chinese_size_of_subblock() - the typical character size of a
 * subblock: char_width, char_height and char_pitch with width_conf, height_conf
 * and pitch_conf; direction, line_extent, and size_valid = 1. Other fields are
 * left alone.
 *
 * A character votes its width and height when it counts as full-size: char_type
 * 1 or 11, or a box that reaches char_size in width or height and whose height
 * is more than 57 and less than 175 per cent of its width. Its votes count three
 * times when confirm_idx is 32 and cand_code[0] is positive. Two full-size
 * neighbours in a line vote the distance of their centres as pitch, twice as
 * much when both are of kind 1. In horizontal text a character that is not
 * full-size but half as wide as high (width/height between 33 and 66 per cent)
 * votes its width, twice its width (the full-width character two of them make)
 * and, as pitch, the extent from the previous character's left to its own right,
 * never three times.
 *
 * mode 0 or 1 adds a second estimate for text whose characters are often cut in
 * two pieces: when the width (vertical text: the height) comes out below 2/3 of
 * the other extent and some character's stored width (height) is above 6/5 of
 * it, the extent along the line is measured again, in pixels, from the pieces
 * wider than the mean of the two extents and from pairs of narrower neighbours
 * taken together; a second estimate without votes keeps the first. Other modes
 * skip it.
 *
 * A pitch below the size along the line, with a negative confidence lower than
 * the size's, is replaced by that size. line_extent is the average over the
 * lines of each line's largest extent across the writing direction (a line
 * without characters counts 0; no lines give 0); the lines are counted on
 * line_list, not taken from line_count. */
OCRK_API void get_average_chinese_size_of_subblock(const subblock_node *subblock,
                                                   layout_parameter *param, int32_t mode);

/* get_average_gap_of_subblock() - the typical blanks of a subblock: char_gap,
 * left_gap, right_gap, direction and gap_valid. Other fields are left alone;
 * mode is not used.
 *
 * A blank is the next character's left minus this one's right (vertical text:
 * top minus bottom), so touching boxes have a blank of 1. char_gap is the peak
 * of the blanks between two full-size neighbours (full-size as for
 * get_average_chinese_size_of_subblock, against char_size); gap_valid = 1. When
 * that peak is weak (smoothed maximum 3 or less: no two such blanks within two
 * pixels of each other), char_gap is the peak of the blanks between all
 * neighbours instead, in vertical text each weighted by the two characters'
 * areas from their stored width and height, and gap_valid = 0; when that peak
 * is weak too, the first one stays. left_gap and right_gap are the peaks of the
 * blanks in front of and behind the characters of kind 2 (char_type 2) that are
 * not full-size; behind them, blanks of char_gap or less count half (rounded
 * down). */
OCRK_API void get_average_gap_of_subblock(const subblock_node *subblock, layout_parameter *param,
                                          int32_t mode);

/* get_parameter_of_subblock() - get_average_chinese_size_of_subblock, then
 * get_average_gap_of_subblock, with the same mode: every field of param. */
OCRK_API void get_parameter_of_subblock(const subblock_node *subblock, layout_parameter *param,
                                        int32_t mode);

/* get_average_chinese_size_of_line() - the typical character size of one line
 * (the lines after it are not looked at), against the line's char_size and
 * direction: as get_average_chinese_size_of_subblock, except that the second
 * estimate runs for every mode but 2, and when the size along the line is below
 * 3/4 (not 2/3) of the other extent; line_extent is the line's largest extent
 * across the writing direction. */
OCRK_API void get_average_chinese_size_of_line(const line_node *line, layout_parameter *param,
                                               int32_t mode);

/* get_average_gap_of_line() - the typical blanks of one line: as
 * get_average_gap_of_subblock, except that there is no full-size test: every
 * character of kind 2 votes the blanks in front of and behind it, every other
 * votes its positive blank to the next for char_gap; and gap_valid is always 1.
 * mode is not used. */
OCRK_API void get_average_gap_of_line(const line_node *line, layout_parameter *param, int32_t mode);

/* get_parameter_of_line() - get_average_chinese_size_of_line, then
 * get_average_gap_of_line, with the same mode: every field of param. */
OCRK_API void get_parameter_of_line(const line_node *line, layout_parameter *param, int32_t mode);

/* get_kanji_width_of_subblock() - the typical width of the ideographs of a
 * subblock, in pixels: the peak of their widths, voted in bins of s pixels as
 * above (without weights by size) and multiplied by s. An ideograph is a
 * character of kind 1 whose cand_code[0], folded back by IndexReversePatch,
 * is at least 281 for CODE_SJIS (the level-1 kanji on; kana fold below),
 * at least 1411 for CODE_KSC (the Hangul syllables on), and at least 1 for any
 * other code set (punctuation folds negative). Only the low byte of code_set is
 * used, read as a signed 8-bit value. A character whose attribute 9 is 1 votes
 * once, any other twice.
 * Returns the width, or 0 when the subblock has no ideograph. */
OCRK_API int32_t get_kanji_width_of_subblock(const subblock_node *subblock, int32_t code_set);

/* get_kanji_height_of_subblock() - as get_kanji_width_of_subblock, for the
 * heights of the ideographs.
 * Returns the height, or 0 when the subblock has no ideograph. */
OCRK_API int32_t get_kanji_height_of_subblock(const subblock_node *subblock, int32_t code_set);

OCRK_END_DECLS

#endif /* OCRKERNEL_LAYOUT_H */
