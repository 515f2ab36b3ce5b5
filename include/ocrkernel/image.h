/* image.h - image analysis: connected components, profiles, region extraction, histograms, rotation, bank transfer. */
#ifndef OCRKERNEL_IMAGE_H
#define OCRKERNEL_IMAGE_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

/* ---- Image profiles and cuts ---------------------------------------------------
 *
 * A region of a binary image is measured along one axis and cut positions are
 * proposed across that axis: with direction 'v' (OCRK_DIR_VERTICAL) one value per
 * column and column positions, the places where a line of characters splits into
 * characters; with 'h' (or any other value) one value per row and row positions,
 * for a column of characters. Pixels are packed as a bank_image row: one bit per
 * pixel, the most significant bit leftmost, a set bit is ink. Regions are ocr_rect
 * boxes with inclusive bounds.
 *
 * Positions are held in 16 bits: a region whose positions along the measured axis
 * would pass 32767 is refused.
 */

#include "bank_image.h"

/* Cut kinds of methods 2 and 3 (method 1 leaves the kinds unset). */
#define OCRK_CUT_BLANK  32 /* the cut line holds no ink */
#define OCRK_CUT_STRONG 24 /* a strong cut through ink */
#define OCRK_CUT_WEAK   16 /* a weak cut */

/* The cuts found in a region. The caller owns the record and both arrays: the
 * functions resize pos and kind with OCR_realloc, so each must be NULL or a heap
 * block of libcorral, and the caller releases them with OCR_free. When count is
 * 0, pos and kind may be NULL or hold anything. */
typedef struct profile_cuts {
    int16_t count;  /* number of cuts */
    int16_t *pos;   /* cut positions, count of them */
    int16_t *kind;  /* cut kinds, one per position (methods 2 and 3) */
} profile_cuts;

/* binimg_profile() - propose cuts across a region of a page image held in a bank.
 * The region's rows are copied out of the bank (its handle and bytes_per_row are
 * used; rows are fetched with mem_get_bank), cleared outside the region's
 * columns, and measured by one of three methods:
 *   1  the gaps between runs of the ink profile, as img_profile with parameter as
 *      its threshold (percent of the normalised profile); kinds are not set;
 *   2  every strong peak of a cut score built from the ink count, the vertical
 *      support of ink (rows) and the openness of each column or row, with its
 *      kind OCRK_CUT_BLANK, OCRK_CUT_STRONG or OCRK_CUT_WEAK;
 *   3  the single best cut near the middle of the region, weighing the ink count
 *      by the distance from the middle; OCRK_CUT_BLANK or OCRK_CUT_STRONG; never
 *      at the copy's first row or column.
 * For methods 2 and 3 the margins of the region whose ink is low are left out
 * of the search, up to parameter / 5 positions on each side; measured as 'h', a
 * row whose ink pixels all lack ink right above or right below them (within the
 * region) counts as empty, and a cut there is OCRK_CUT_BLANK. A blank region is
 * open everywhere: methods 2 and 3 may cut it anywhere, with OCRK_CUT_BLANK. Any
 * other method gives count 0.
 * Positions come back in page coordinates: page rows for 'h', page columns for
 * 'v'. A region one row high measured as 'h' gives no cuts.
 * Returns 1 when the region was measured (count may be 0). Returns 0, with the
 * record untouched, for a NULL argument, a region 9 pixels wide or narrower
 * (right - left <= 8), a negative left or top, top > bottom, right / 8 at or
 * beyond bytes_per_row, a row the bank cannot give, positions along the measured
 * axis beyond 32767 (right for 'v', bottom otherwise), or when the copy cannot
 * be allocated. Returns 0 with count 0 when a work array or the cut arrays cannot
 * be had (pos and kind stay the caller's blocks). */
OCRK_API int binimg_profile(const bank_image *image, const ocr_rect *region, int direction,
                            int method, profile_cuts *cuts, int parameter);

/* img_profile() - cuts between the runs of the ink profile of a region of a
 * packed buffer (rows of bytes_per_row bytes from buffer; pixel x of row y is bit
 * 0x80 >> (x % 8) of byte buffer[y * bytes_per_row + x / 8]; with invert set a
 * clear bit is ink). Only the region's pixels are counted, one count per column
 * ('v') or row (otherwise). The counts are normalised to percent of a robust
 * level: starting from half the peak, the level moves halfway toward the peak
 * until the counts not above it hold at least 95 % of the ink. Positions whose
 * normalised count is at least threshold form runs; between each two runs one
 * cut is placed at the first smallest normalised count of the gap (from the first
 * low position after one run to the first position of the next, both included).
 * A run still high at the region's end is not closed, so n closed runs give
 * n - 1 cuts. Positions are buffer coordinates (columns for 'v', rows
 * otherwise); kinds are not set. A region without ink, or with fewer than two
 * closed runs, gives count 0 and leaves pos and kind alone.
 * Returns 1 on success. Returns 0, with the record untouched, for a NULL
 * argument, a region with right < left, bottom < top, a negative left or top,
 * right / 8 at or beyond bytes_per_row, or a far end (right for 'v', bottom
 * otherwise) beyond 32767. Returns 0 with count 0 when a work array or the cut
 * arrays cannot be had. Rows top .. bottom must lie inside the buffer. */
OCRK_API int img_profile(const uint8_t *buffer, int bytes_per_row, const ocr_rect *region,
                         int direction, profile_cuts *cuts, int threshold, int invert);

OCRK_END_DECLS

#endif /* OCRKERNEL_IMAGE_H */
