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
#include "bank_image.h"

OCRK_BEGIN_DECLS

/* UpdateLineInformation() - bring a line's geometry up to date from its characters.
 * Every character gets width = coord.right - coord.left + 1 and
 * height = coord.bottom - coord.top + 1 (32-bit, wrapping on absurd boxes). The
 * line gets char_count = the number of characters on char_list, coord = the union
 * of the placed coord boxes and ori_coord = the union of the placed ori_coord
 * boxes (each box judged on its own: right > 0 and bottom > 0). No characters:
 * char_count 0 and both boxes 0, 0, 0, 0. Characters but none placed: the box
 * stays 32767, 32767, -32767, -32767.
 * Returns 1, or 0 for a NULL line. */
OCRK_API int OCRK_CALL UpdateLineInformation(line_node *line);

/* UpdataSubblockInformation() - update every line of a subblock's line_list
 * (as UpdateLineInformation), then the subblock: line_count = the number of
 * lines, coord and ori_coord = the unions of the lines' boxes. Every line takes
 * part, also an empty one with its 0, 0, 0, 0 box (a subblock with one empty line
 * and one line at 100, 50, 300, 80 gets 0, 0, 300, 80). No lines: line_count 0
 * and both boxes 0, 0, 0, 0. line_list2 is not looked at.
 * Returns 1, or 0 for a NULL subblock. */
OCRK_API int OCRK_CALL UpdataSubblockInformation(subblock_node *subblock);

/* DuplicateLineInformation() - copy the descriptive fields of src to dst: attr,
 * direction, aux1, char_size, aux2, aux3, aux4, fid, aux6, aux7, aux8. Nothing
 * that depends on the characters or the line's place is touched: ori_coord,
 * coord, char_list, next, char_count, score, aux5, fid4dbs, fid4vex5, no_break,
 * aux9, rel_size and cpnt_list of dst stay as they were. src == dst is allowed
 * and changes nothing.
 * Returns 1, or 0 when either is NULL. */
OCRK_API int OCRK_CALL DuplicateLineInformation(line_node *src, line_node *dst);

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
OCRK_API int OCRK_CALL SeparateTwoLine(line_node *line, char_node *ch);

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
OCRK_API void OCRK_CALL get_average_chinese_size_of_subblock(const subblock_node *subblock,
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
OCRK_API void OCRK_CALL get_average_gap_of_subblock(const subblock_node *subblock, layout_parameter *param,
                                          int32_t mode);

/* get_parameter_of_subblock() - get_average_chinese_size_of_subblock, then
 * get_average_gap_of_subblock, with the same mode: every field of param. */
OCRK_API void OCRK_CALL get_parameter_of_subblock(const subblock_node *subblock, layout_parameter *param,
                                        int32_t mode);

/* get_average_chinese_size_of_line() - the typical character size of one line
 * (the lines after it are not looked at), against the line's char_size and
 * direction: as get_average_chinese_size_of_subblock, except that the second
 * estimate runs for every mode but 2, and when the size along the line is below
 * 3/4 (not 2/3) of the other extent; line_extent is the line's largest extent
 * across the writing direction. */
OCRK_API void OCRK_CALL get_average_chinese_size_of_line(const line_node *line, layout_parameter *param,
                                               int32_t mode);

/* get_average_gap_of_line() - the typical blanks of one line: as
 * get_average_gap_of_subblock, except that there is no full-size test: every
 * character of kind 2 votes the blanks in front of and behind it, every other
 * votes its positive blank to the next for char_gap; and gap_valid is always 1.
 * mode is not used. */
OCRK_API void OCRK_CALL get_average_gap_of_line(const line_node *line, layout_parameter *param, int32_t mode);

/* get_parameter_of_line() - get_average_chinese_size_of_line, then
 * get_average_gap_of_line, with the same mode: every field of param. */
OCRK_API void OCRK_CALL get_parameter_of_line(const line_node *line, layout_parameter *param, int32_t mode);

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
OCRK_API int32_t OCRK_CALL get_kanji_width_of_subblock(const subblock_node *subblock, int32_t code_set);

/* get_kanji_height_of_subblock() - as get_kanji_width_of_subblock, for the
 * heights of the ideographs.
 * Returns the height, or 0 when the subblock has no ideograph. */
OCRK_API int32_t OCRK_CALL get_kanji_height_of_subblock(const subblock_node *subblock, int32_t code_set);

/* ---- Character boundaries --------------------------------------------------
 *
 * Moving the cut between two neighbouring characters of a line. The page image
 * is the bank image of ocrkernel/bank_image.h; only a pointer to it passes
 * here. Pixels are addressed by the components'
 * input-image boxes (ori_left .. ori_bottom); pixels outside the image hold no
 * ink. */

/* UpdateBoundaryBetweenCharacters() - deal the components of two neighbouring
 * characters out again by a new cut.
 *
 * \param[in]     img        the page image; usable when its handle, bytes_per_row
 *                           and rows are all > 0 and bytes_per_row is no more
 *                           than a row of its bank holds (mem_bank_record_size):
 *                           no pixel is read past the bank's rows
 * \param[in,out] first      the left (direction 'h') or upper ('v') character
 * \param[in,out] second     the right or lower character
 * \param[in]     cut        the new cut: a column ('h') or row ('v') of the input
 *                           image
 * \param[in]     direction  OCRK_DIR_HORIZONTAL (104) or OCRK_DIR_VERTICAL (118)
 *
 * The components of first, in their order, then those of second, are dealt one
 * by one. For 'h': a component with ori_right <= cut goes to first; else one with
 * ori_left >= cut goes to second; else it straddles the cut and is split: a copy
 * from the component pool (every field copied but block_next, which is NULL: the
 * copy belongs to no block list) becomes the right piece with
 * ori_left = coord_left = cut, the original the left piece with
 * ori_right = coord_right = cut (the cut column belongs to both), and each piece's
 * input-image box is shrunk to the ink it holds in img (its working box is not
 * touched). 'v' is the same with rows: ori_bottom, ori_top, coord_bottom and
 * coord_top. Each component is put at the front of its character's new list, so
 * each list holds its components in the reverse of the dealing order.
 * Then both characters get ori_coord and coord = the unions of their components'
 * boxes, width = ori_coord.right - ori_coord.left + 1 and
 * height = ori_coord.bottom - ori_coord.top + 1 (from the input-image box). A
 * character left without components gets 32767, 32767, -32767, -32767 for both
 * boxes and width = height = -65533.
 *
 * Shrinking: rows from the top down and from the bottom up until one has ink in
 * the piece's columns, then columns from both sides over the ink of those rows.
 * A piece without any ink comes out inverted: ori_top = old bottom + 1,
 * ori_bottom = old bottom, ori_left = 8 * (old right / 8 + 1),
 * ori_right = 8 * (old left / 8) - 1 (byte columns, rounding down); it stays in
 * its character's list. A piece whose columns are inverted is left as it is.
 *
 * Nothing is lost on a failure: when no component record can be had (the pool
 * prints "cpnt free list is empty\n" and "cpnt_node_alloc err\n"), or a row or
 * the one-row buffer cannot be had, the straddling component stays whole and
 * unchanged and goes to first; the call goes on with the others.
 *
 * Returns 1, always. Nothing changes (the boxes neither) when img, first or
 * second is NULL or img is not usable, when first has no components (also when
 * second has some), when first and second are the same character, or when
 * direction is neither 104 nor 118. */
OCRK_API int OCRK_CALL UpdateBoundaryBetweenCharacters(const struct bank_image *img, char_node *first,
                                             char_node *second, int cut, int direction);

/* ---- Layout predicates -----------------------------------------------------
 *
 * Small questions about characters, lines and rectangles. They read their
 * records and never change them (RecordRelativeSizeOfField writes rel_size).
 * Unless a function says otherwise, the answer is 1 for yes and 0 for no, and a
 * NULL record gives 0. A character's width and height are its stored width and
 * height fields (as UpdateLineInformation leaves them), except where a function
 * says it recomputes them from coord. Coordinates are subtracted, multiplied and
 * compared in 64 bits, so extreme boxes cannot overflow; a gap or distance
 * stored through an out-pointer keeps the low 32 bits of its value. */

/* BeBothLongBarsInHorLine() - whether c1 and c2 are both tall narrow strokes of
 * a horizontal line: min(c1->height, c2->height) >= (size * 9) / 10, and each is
 * more than twice as tall as wide: height * 100 / width > 200, a width <= 0
 * counting as the ratio 100 (so never). Returns 1 or 0; 0 when either is NULL.
 * (size 30: 27 high and 13 wide passes, 14 wide does not.) */
OCRK_API int OCRK_CALL BeBothLongBarsInHorLine(const char_node *c1, const char_node *c2, int size);

/* BeBothLongBarsInVerLine() - the same across a vertical line: width against
 * size, and the ratio width * 100 / height (a height <= 0 counts as 100). */
OCRK_API int OCRK_CALL BeBothLongBarsInVerLine(const char_node *c1, const char_node *c2, int size);

/* BeShortBarInHorLine() - whether bar is a short stroke between two taller
 * characters of a horizontal line: bar->height <
 * (max(before->height, after->height) * 80) / 100.
 * Returns 1 or 0; 0 when any of the three is NULL. */
OCRK_API int OCRK_CALL BeShortBarInHorLine(const char_node *before, const char_node *bar,
                                 const char_node *after);

/* BeShortBarInVerLine() - the same across a vertical line, with widths; here a
 * NULL character counts as width 0 instead of giving 0: three NULLs give 0
 * (0 < 0 fails), a NULL bar between two 10 wide neighbours gives 1 (0 < 8). */
OCRK_API int OCRK_CALL BeShortBarInVerLine(const char_node *before, const char_node *bar,
                                 const char_node *after);

/* BeIsolatedBarInHorLine() - whether bar stands apart from both neighbours of a
 * horizontal line.
 *
 * A neighbour n is near when its gap to bar is at most its limit. Gaps: before
 * bar, bar->coord.left - before->coord.right; after it,
 * after->coord.left - bar->coord.right. Limits: size / k before, and size / k
 * after ((2 * size) / k when wide is nonzero: wide widens only that side), with k
 * from the neighbour's confirm_idx: 4 from 32, 3 from 24, 2 from 16, else 1. A
 * missing (NULL) neighbour is never near.
 *
 * Out-pointers (each may be NULL, then not written): near_before and near_after
 * get 1 or 0; gap_before and gap_after get the gaps, and are not written when
 * their neighbour is missing. Returns 1 when neither neighbour is near, else 0;
 * 0 for a NULL bar, and then nothing is written. */
OCRK_API int OCRK_CALL BeIsolatedBarInHorLine(const char_node *before, const char_node *bar,
                                    const char_node *after, int size, int wide,
                                    int *near_before, int *near_after, int *gap_before,
                                    int *gap_after);

/* BeIsolatedBarInVerLine() - the same down a vertical line, with the gaps
 * bar->coord.top - before->coord.bottom and after->coord.top - bar->coord.bottom. */
OCRK_API int OCRK_CALL BeIsolatedBarInVerLine(const char_node *before, const char_node *bar,
                                    const char_node *after, int size, int wide,
                                    int *near_before, int *near_after, int *gap_before,
                                    int *gap_after);

/* MustRerecognize() - whether the recognizer has to look at a character again:
 * 1 for every double-byte character (char_type 1), except, when code_set read as
 * a signed byte (its low 8 bits) is 2 (CODE_SJIS), one whose cand_code[0] folds
 * under IndexReversePatch(2, ...) to a kana class, 112 to 280.
 * Returns 1 or 0; 0 for NULL and for any other char_type. */
OCRK_API int OCRK_CALL MustRerecognize(const char_node *c, int code_set);

/* BeSurroundedByCircle() - whether a character is a circled figure of the
 * Shift-JIS index set: code_set is exactly 2 and cand_code[0] lies in 7758..7778
 * or 7826..7830. Returns 1 or 0; 0 for NULL and for every other code set. */
OCRK_API int OCRK_CALL BeSurroundedByCircle(const char_node *c, int code_set);

/* BePureEnglish() - whether a subblock is marked pure English: attribute 0 of
 * its attr area reads 1 to 7. Returns 1 or 0; 0 for NULL. */
OCRK_API int OCRK_CALL BePureEnglish(const subblock_node *subblock);

/* GetNumberOfCharactersPerLine() - the number of characters on a line's
 * char_list, counted (the stored char_count is not read). Returns the count; 0
 * for NULL. */
OCRK_API int OCRK_CALL GetNumberOfCharactersPerLine(const line_node *line);

/* BeEnglishLine() - whether every character of a line is a single-byte
 * character from the space up to code 128: cand_code[0] in -128 .. -32.
 * Returns 1 or 0; 0 for NULL and for a line without characters. */
OCRK_API int OCRK_CALL BeEnglishLine(const line_node *line);

/* Relation types of BeExistRelationship. */
#define OCRK_REL_LEFT    1  /* b lies left of a, rows overlapping; out = a.left - b.right */
#define OCRK_REL_RIGHT   2  /* b lies right of a, rows overlapping; out = b.left - a.right */
#define OCRK_REL_BELOW   4  /* b lies below a, columns overlapping; out = b.top - a.bottom */
#define OCRK_REL_ABOVE   8  /* b lies above a, columns overlapping; out = a.top - b.bottom */
#define OCRK_REL_COVER  16  /* the overlap covers 9/10 of the smaller; out = 0 */
#define OCRK_REL_MEET   32  /* rows and columns overlap; out = overlap area percent */
#define OCRK_REL_EQUAL  64  /* all four edges equal; out = 0 */

/* BeExistRelationship() - whether rectangle b stands in a relation to a.
 *
 * Rows overlap when max(a.top, b.top) <= min(a.bottom, b.bottom), columns when
 * max(a.left, b.left) <= min(a.right, b.right): touching counts. Extents here
 * have no plus one: ow = min(rights) - max(lefts), oh = min(bottoms) - max(tops),
 * area = (right - left) * (bottom - top).
 *   1, 2, 4, 8: as the OCRK_REL_ macros say, touching included (a.left >= b.right
 *      for 1, a.right <= b.left for 2, a.bottom <= b.top for 4, a.top >= b.bottom
 *      for 8); out = the distance given there.
 *   16: ow > 0, oh > 0 and ow * oh >= (min(area a, area b) * 9) / 10; out = 0.
 *   64: all four edges equal; out = 0.
 *   32 and every other value: rows and columns overlap; out =
 *      (ow * oh * 100) / (uw * uh) with the enclosing box uw = max(rights) -
 *      min(lefts), uh = max(bottoms) - min(tops); out = 0 when that box has no
 *      area (then the overlap has none either).
 * out may be NULL; otherwise it is set to 32767 first and keeps that value when
 * the relation does not hold. Returns 1 when it holds, else 0; 0 when a or b is
 * NULL, and then out is not written. */
OCRK_API int OCRK_CALL BeExistRelationship(const ocr_rect *a, const ocr_rect *b, int type, int *out);

/* RectangleOverlap() - whether two rectangles share an area: max(lefts) <
 * min(rights) and max(tops) < min(bottoms), strictly, so rectangles that only
 * touch do not overlap. Returns 1 or 0; 0 when either is NULL. */
OCRK_API int OCRK_CALL RectangleOverlap(const ocr_rect *a, const ocr_rect *b);

/* InsideRectangle() - whether inner lies within outer, edges allowed to
 * coincide. Returns 1 or 0; 0 when either is NULL. */
OCRK_API int OCRK_CALL InsideRectangle(const ocr_rect *inner, const ocr_rect *outer);

/* RecordRelativeSizeOfField() - sort every line of a page into a size class
 * against the page's dominant character size, and store it in rel_size.
 *
 * The page is the block list from first_block (through next, subblock_list,
 * line_list and char_list; line_list2 is not walked). The dominant size comes
 * from the characters of the field lines (fid 3, 4, 6, 7 or 8): each votes with
 * e = max(w, h) of its coord box (w = right - left + 1, h = bottom - top + 1)
 * into bin e / 2 of 200 bins (outside 0..199 it does not vote). For i = 1..197,
 * s(i) = count(i - 1) / 2 + count(i) + count(i + 1) / 2; the first i with the
 * largest s(i) wins, and the page has the dominant size z = 2 * i when that s(i)
 * exceeds a fifth of the votes in bins 1..197. Every line then gets, from its
 * char_size d: 5 when d > 4z, 4 when d > 3z / 2, 3 when d > 2z / 3, 2 when
 * d > z / 4, else 1; 0 when the page has no dominant size (for example when it
 * has no field lines). Returns 1, also for NULL (nothing written). */
OCRK_API int OCRK_CALL RecordRelativeSizeOfField(block_node *first_block);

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
OCRK_API void OCRK_CALL find_rectangle_boundary(ocr_rect *dst, const ocr_rect *src);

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
 * A page where two subblocks that take part hold the same line (a line moved to
 * another subblock but still on its old list, or one subblock's line_list
 * starting inside another's) is refused before anything is taken or moved, and
 * nothing is printed: chaining the two lists would close a loop.
 * Returns 1 on success, also when list or *list is NULL (nothing to do); -1 when
 * the new subblock cannot be had (then "subblock_alloc() error\n" is printed after
 * the subblock pool's own messages) or the new block cannot be had (then only the
 * block pool's messages are printed, "block free list is empty\n" and
 * "block_node_alloc err\n" for a full pool), and for a page refused as above. */
OCRK_API int OCRK_CALL merge_subblocks(block_node **list);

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
OCRK_API int OCRK_CALL find_max_tabline_space_num(line_node *line, int32_t size, int32_t vertical, int32_t origin);

OCRK_END_DECLS

#endif /* OCRKERNEL_LAYOUT_H */
