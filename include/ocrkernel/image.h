/* image.h - image analysis: connected components, profiles, region extraction, histograms, rotation, bank transfer.
 *
 * Page images. A page is handed over as a bank_image: the handle of a libcorral
 * memory bank whose elements are the image rows, one bit per pixel, eight pixels
 * per byte, the most significant bit leftmost (pixel x of a row is bit
 * 0x80 >> (x % 8) of byte x / 8), a set bit = ink. The image is
 * 8 * bytes_per_row pixels wide: the padding bits at the end of a row are pixels
 * like any other. Rows are fetched one at a time with mem_get_bank.
 *
 * Connected components. Ink pixels are connected through their eight neighbours
 * (two pixels that touch only at a corner belong together). The extraction
 * never unpacks the page: it labels the runs of ink of the packed rows, read
 * once from top to bottom, leaves the outermost rows and columns out, so that
 * ink there never belongs to a component, and finds what a scan of the page
 * row by row, left to right, would find. Each component is met at
 * its first pixel in that order and taken whole by a breadth-first search that
 * clears every pixel it takes; the components come out in the order they were
 * met. Coordinates are pixels: x the column, y the row, all boxes inclusive.
 */
#ifndef OCRKERNEL_IMAGE_H
#define OCRKERNEL_IMAGE_H

#include "ocrk_base.h"
#include "record_types.h"
#include "bank_image.h"

OCRK_BEGIN_DECLS

/* One pixel position. */
typedef struct ocr_point {
    int32_t x; /* column */
    int32_t y; /* row */
} ocr_point;

/* An unpacked image: one row pointer per row, each row one byte per pixel;
 * 0 is background, any other value a pixel still to be taken. Allocate it with
 * AllocMatrix(rows, columns, 1) and release it with FreeMatrix. */
typedef uint8_t **pixel_matrix;

/* GetComponentsByConnectedNeighborExt() - the connected components of a page.
 * The page is read as packed rows, its outermost rows and columns left out (ink
 * there belongs to no component); the region (left, top, right, bottom,
 * inclusive; NULL for the whole page) is taken as a scan row by row, left to
 * right, would take it, and every component met there is followed
 * over the whole page, also outside the region, so a component that starts in the
 * region is reported whole, with a box that may reach outside it, and one wholly
 * outside is not reported. A region reaching beyond the page is cut to the page
 * (an empty or inverted region scans nothing).
 * A component is kept when it has more pixels than min_pixels (strictly): it
 * becomes a cpnt_node from the component pool with both its working box
 * (coord_left .. coord_bottom) and its input-image box (ori_left .. ori_bottom)
 * set to its bounding box and pixel_count set to its number of pixels; every
 * other field is 0. The kept components are linked through next in the order
 * they were met, the last next NULL. The caller owns the list and gives every
 * record back with cpnt_free.
 * Returns 1 and writes the list's head to *out (NULL when no component was
 * kept). Returns 0 and writes nothing when image or out is NULL or the handle is
 * not greater than 0. Returns 0 and writes NULL to *out, with everything the call
 * took released (components already made go back to the pool), when the rows or
 * the bytes per row are not positive or too large, the bytes per row are more
 * than a row of the bank holds (mem_bank_record_size; then before anything is
 * taken or read), a row cannot be fetched, the working memory cannot be had, or
 * the component pool cannot give a record (cpnt_alloc has then
 * printed "cpnt free list is empty\n" and "cpnt_node_alloc err\n").
 * Memory: the labels of the runs of ink (growing by doubling) and two rows of
 * runs, never the page unpacked. */
OCRK_API int OCRK_CALL GetComponentsByConnectedNeighborExt(const bank_image *image, const ocr_rect *region,
                                                 int min_pixels, cpnt_node **out);

/* FindAllNeighbor() - take the component of the pixel at row y, column x.
 * Breadth-first, first in first out: the seed is cleared to 0 and stored as point
 * 0 whatever its value; then each stored point, in order, looks at its eight
 * neighbours in the order (x-1, y-1), (x, y-1), (x+1, y-1), (x-1, y), (x+1, y),
 * (x-1, y+1), (x, y+1), (x+1, y+1), and each one that is not 0 is cleared and
 * stored at the next index. Neighbours are read without bounds checks: every
 * pixel the search can reach must have its eight neighbours inside the matrix
 * (keep a frame of zeros round it).
 * A point is stored only while the buffer has room: once capacity points are
 * stored, pixels still reached from them are cleared but not stored, and their
 * own neighbours are not followed, so a component larger than the buffer is taken
 * only in part. *count receives the number of points stored (at most capacity;
 * a capacity below 1 stores none but still clears the seed).
 * Returns 1; 0 when matrix, points or count is NULL (nothing touched). */
OCRK_API int OCRK_CALL FindAllNeighbor(pixel_matrix matrix, int y, int x, ocr_point *points, int capacity,
                             int *count);

/* FindSpecificNeighbor() - FindAllNeighbor restricted by a mask and appending to
 * a buffer. A neighbour is taken when its byte AND the low 8 bits of mask is not
 * 0; a taken pixel is still cleared whole to 0, and the seed is taken whatever its
 * value. The seed is stored at *index (a negative index counts as 0), the search
 * runs over the new points only, and on return *index is the first free index
 * after the last point stored (the start index when none could be stored), so
 * several components can be gathered one after another in one buffer. Points are
 * stored only below capacity, as in FindAllNeighbor, and the same frame is needed.
 * Returns 1; 0 when matrix, points or index is NULL (nothing touched). */
OCRK_API int OCRK_CALL FindSpecificNeighbor(pixel_matrix matrix, int y, int x, ocr_point *points, int capacity,
                                  int mask, int *index);

/* GetRegionSizeByPointBuffer() - the bounding box of the first count points.
 * The smallest x and y start at 32767 and the largest at -32767 (not -32768),
 * the empty rectangle, and each point replaces any of the four that it passes,
 * strictly; one that no point passes keeps its start. A single point at
 * x = -32768 so gives smallest x -32768, largest x -32767 and width 2, and one
 * at x = 40000 smallest x 32767.
 * *width = largest x - smallest x + 1, *height = largest y - smallest y + 1
 * (computed modulo 2^32), and when rect is not NULL it receives
 * left = smallest x, top = smallest y, right = largest x, bottom = largest y.
 * With no points (count 0 or below) the box is the empty rectangle 32767, 32767,
 * -32767, -32767 and both sizes are -65533.
 * Returns 1; 0 when points, width or height is NULL (nothing written). */
OCRK_API int OCRK_CALL GetRegionSizeByPointBuffer(const ocr_point *points, int count, int *width, int *height,
                                        ocr_rect *rect);

/* BeNoiseSpotComponent() - whether a component is a noise spot: its input-image
 * box (ori_right - ori_left + 1 wide, ori_bottom - ori_top + 1 high) is no wider
 * and no higher than size.
 * Returns 1 for a noise spot, else 0 (also for a NULL component). */
OCRK_API int OCRK_CALL BeNoiseSpotComponent(const cpnt_node *cpnt, int size);

/* BeOutlineComponent() - whether a component is the outline of a character
 * (a thin ring of ink, such as a box drawn round text), judged from its
 * input-image box (w wide, h high), pixel_count, run_count (filled by the
 * caller) and the char_height and char_gap of the layout_parameter measured for
 * the subblock or line around it. Divisions truncate toward zero:
 *   0 when w or h is not positive, or the larger of w and h is below
 *     char_height / 2;
 *   fill f = pixel_count * 100 / (w * h), as unsigned numbers; 0 when f >= 20;
 *   run ratio r = run_count * 100 / h; 1 when r is below 250 (f < 15) or
 *     200 (f >= 15);
 *   else 1 when w * 100 / r > char_gap * 3 / 2, otherwise 0.
 * The products are formed without 32-bit overflow.
 * Returns 1 or 0; 0 when either pointer is NULL. */
OCRK_API int OCRK_CALL BeOutlineComponent(const cpnt_node *cpnt, const layout_parameter *param);

/* update_geometric_information_by_component_list() - give words, subblocks and
 * blocks the boxes of the components below them. Walks the block list through
 * next, each block's subblock_list, each subblock's word_list (not word_list2)
 * and each word's cpnt_list:
 *   a block whose attribute 6 is 3, 8 or 12 is skipped whole;
 *   a word with components gets, for its working box and its input-image box
 *     apart, the smallest left and top and the largest right and bottom of its
 *     components' boxes; a word without components keeps its boxes;
 *   a subblock with at least one such word gets the unions of those words'
 *     boxes (coord from the working boxes, ori_coord from the input-image ones);
 *     otherwise it keeps its boxes;
 *   a block with at least one such subblock gets the unions of those
 *     subblocks' boxes; otherwise it keeps its boxes.
 * Unions start from the empty rectangle 32767, 32767, -32767, -32767.
 * Returns 1, also for a NULL list. */
OCRK_API int OCRK_CALL update_geometric_information_by_component_list(block_node *blocks);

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
 * beyond bytes_per_row, bytes_per_row more than a row of the bank holds
 * (mem_bank_record_size; whatever the region, before any row is read), a row
 * the bank cannot give, positions along the measured axis beyond 32767 (right
 * for 'v', bottom otherwise), or when the copy cannot be allocated. Returns 0 with count 0 when a work array or the cut arrays cannot
 * be had (pos and kind stay the caller's blocks). */
OCRK_API int OCRK_CALL binimg_profile(const bank_image *image, const ocr_rect *region, int direction,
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
OCRK_API int OCRK_CALL img_profile(const uint8_t *buffer, int bytes_per_row, const ocr_rect *region,
                         int direction, profile_cuts *cuts, int threshold, int invert);

/* ---- Region extraction, scaling and edge smoothing ----------------------
 *
 * A region of a page image is cut out byte-aligned, unpacked to one byte per
 * pixel, enlarged with smoothed edges and packed again. Every source pixel maps
 * to a block of destination pixels; outer corners of ink are cut and inner
 * corners of background are filled with right-angled triangles whose size
 * depends on the scale and on the pixel's 5 x 5 neighbourhood. The two
 * outermost rows and columns of the source are never scaled, so their blocks
 * stay blank. Unpacked images hold one byte per pixel, rows of exactly width
 * bytes: 0 is background and any other value ink (the functions write 0 and 1).
 */

/* ExtractAndScalingInterestedAreaForBinaryImage() - cut a region out of a page
 * image bank and enlarge it with smoothed edges.
 *
 * handle   the page image's bank (rows of packed pixels, as in bank_image)
 * region   page pixels, bounds inclusive; widened to whole bytes: the cut covers
 *          page columns 8 * (left / 8) to 8 * (right / 8) + 7 (divisions
 *          truncating toward zero), rows top to bottom
 * scale    enlargement factor (a single-precision float)
 * image    out: the packed result, one bit per pixel, most significant bit
 *          leftmost, set bit = ink; the caller gives it back with
 *          FreeExtractedImageBuffer
 * width    out: W = int(w * scale), w = the cut's width in pixels
 * height   out: H = int(h * scale), h = bottom - top + 1
 * bytes_per_row  out: the result's stride, 8 * (W / 8) + 1 bytes; only the
 *          first (W + 7) / 8 bytes of a row carry pixels, the rest are 0
 * left_x   out: int((left % 8) * scale), where the region's left edge falls in
 *          the result (C remainder, negative for a negative left)
 *
 * The products w * scale, h * scale and (left % 8) * scale are single-precision
 * and truncated toward zero. A region row that the bank does not give (outside
 * its rows, or a failed fetch), bytes left of page column 0 and bytes past the
 * end of the bank's rows (its record size, mem_bank_record_size) are blank: no
 * byte outside a row is read. With a negative handle, or one that names no bank,
 * nothing is read and the result is blank.
 * Below a scale of 1 a block holds pixels only where int(x * s + s - 1) reaches
 * int(x * s), so the result is a sparse subsample; all drawing stays inside the
 * result.
 *
 * Returns 1 on success. Returns 0, writing no output, when handle is 0, region
 * or an out pointer is NULL, scale is not greater than 0 (or not a number),
 * right < left or bottom < top, W or H or any of the four buffers (h x n packed,
 * H x stride result, h x w and H x W unpacked) would pass 2^31 - 1, or memory
 * cannot be had; nothing is then left allocated. */
OCRK_API int OCRK_CALL ExtractAndScalingInterestedAreaForBinaryImage(int handle, const ocr_rect *region,
                                                           float scale, uint8_t **image,
                                                           int *width, int *height,
                                                           int *bytes_per_row, int *left_x);

/* FreeExtractedImageBuffer() - give back an image made by
 * ExtractAndScalingInterestedAreaForBinaryImage (OCR_free). NULL is ignored.
 * Returns 1 in every case. */
OCRK_API int OCRK_CALL FreeExtractedImageBuffer(uint8_t *image);

/* SmoothEdge() - enlarge an unpacked image into another with smoothed edges.
 *
 * Per axis the scale is s = destination size / source size (single precision),
 * s1 = that quotient - 1 and m = (s - 1) / 2; the corner sizes are a = m - 1
 * when int(s) is odd, else m, and b = a - 1 when a == m and s > 2, else a. For
 * the quotients 1.5, 2, 3, 4 and 5, int(a), int(b) and int(s1 - 1) are 0,0,0;
 * 0,0,0; 0,0,1; 1,0,2; 1,1,3. Source pixel (x, y) with 2 <= x < src_width - 2
 * and 2 <= y < src_height - 2, visited column by column, covers the block
 * int(x * sx) .. int(x * sx + sx1) by int(y * sy) .. int(y * sy + sy1). An ink
 * pixel fills its block, then cuts each outer corner (both neighbours along the
 * edges and the diagonal one blank) with a triangle; a blank pixel fills each
 * inner corner (both neighbours along the edges ink) whose surroundings match
 * one of seven patterns. Later pixels draw over earlier ones.
 *
 * dst must be zeroed by the caller: only the blocks of visited pixels are
 * drawn. Reads stay inside src_width x src_height and writes inside
 * dst_width x dst_height for any sizes. Sources smaller than 5 x 5, a
 * destination without pixels, or a NULL image do nothing. Not re-entrant: the
 * scaling state is process-wide while a call runs. */
OCRK_API void OCRK_CALL SmoothEdge(const uint8_t *src, int src_width, int src_height, uint8_t *dst,
                         int dst_width, int dst_height);

/* ---- Histograms, rotation and bank transfer --------------------------------- */

/* A compact two-value histogram summary. The type says how it may be read:
 * bit 0 (1) straight, first = value1 and second = value2; bit 1 (2) crossed,
 * first = value2 and second = value1. GetTypeOfHistogram gives types 1, 2, 3. */
typedef struct histogram_info {
    uint8_t type;     /* reading bits: 1 straight, 2 crossed, 3 both */
    uint8_t reserved; /* the caller's; not read */
    uint8_t value1;   /* first value */
    uint8_t value2;   /* second value */
} histogram_info;

/* GetTypeOfHistogram() - classify two counts: 1 when second > 3 * first,
 * otherwise 2 when first > 3 * second, otherwise 3 (strict comparisons, taken
 * without 32-bit overflow). GetTypeOfHistogram(10, 30) is 3, (10, 31) is 1,
 * (31, 10) is 2. */
OCRK_API uint8_t OCRK_CALL GetTypeOfHistogram(int first, int second);

/* GetDifferencesBetweenHistogramInfo() - the smallest differences between the
 * readings of two summaries. Both outputs start at 32767. When one type is
 * exactly 1 and the other exactly 2 they stay there. Otherwise, over every pair
 * of readings the two types allow, first_diff takes the smallest
 * |first of a - first of b| and second_diff, separately, the smallest
 * |second of a - second of b|; a type with neither bit allows no reading.
 * Returns 1; 0, writing nothing, when any pointer is NULL. */
OCRK_API int OCRK_CALL GetDifferencesBetweenHistogramInfo(const histogram_info *a, const histogram_info *b,
                                                int *first_diff, int *second_diff);

/* get_sin_cos_parameter() - the rotation parameters of an angle in radians.
 * Negates *angle in place (a second call on the same variable gives the
 * original angle's parameters back), then with t the negated angle:
 * co = cos t, si = sin t, ca = cos |t|, sa = sin |t| (double precision, stored
 * as float) and d = sa * sa - ca * ca from the stored floats; d is 0 at
 * t = +-pi/4 (as floats).
 * Returns 0 in every case; when any pointer is NULL nothing is read or written. */
OCRK_API int OCRK_CALL get_sin_cos_parameter(float *angle, float *co, float *si, float *ca, float *sa,
                                   float *d);

/* rotate_single_component() - the working box of a component from its
 * original-image box, with parameters from get_sin_cos_parameter.
 * With cx = (ori_left + ori_right) / 2, cy = (ori_top + ori_bottom) / 2
 * (integer, truncating), W and H the box's width and height:
 * hw = |int((H * sa - W * ca) / d) / 2| and hh = |int((W * sa - H * ca) / d) / 2|,
 * the half sizes of the box before rotation; nx = int(cx * co - cy * si),
 * ny = int(cy * co + cx * si); coord_left, coord_right = nx -+ hw and
 * coord_top, coord_bottom = ny -+ hh. The original-image box is not changed.
 * At d == 0 (an angle of +-pi/4, where the box gives no size back) the box
 * keeps its own size: hw = int(W) / 2 and hh = int(H) / 2, as at angle 0.
 * Values beyond 32 bits saturate instead of wrapping (a NaN size counts as 0).
 * An angle of 0 keeps the box: 95, 105, 40, 60 stays 95, 105, 40, 60.
 * Returns 0 in every case; when any pointer is NULL nothing is written. */
OCRK_API int OCRK_CALL rotate_single_component(cpnt_node *component, const float *co, const float *si,
                                     const float *ca, const float *sa, const float *d);

/* TransferImageBufferToBank() - make an image held in one buffer readable as a
 * special bank of libcorral, without copying it.
 *
 * buffer         rows of bytes_per_row bytes, one after another; the caller
 *                keeps it alive while the bank is used
 * bank_number    the special bank (0 .. CORRAL_SPECIAL_BANKS - 1)
 * bytes_per_row, rows   only their low 16 bits count, as unsigned values
 * handle         out: the bank's handle, for mem_get_bank
 *
 * A segment holds 32764 / bytes_per_row rows (never more than 32764 bytes);
 * there are rows / (rows per segment) + 1 segments, segment i starting at
 * buffer + i * (rows per segment) * bytes_per_row. mem_get_bank(handle, r, ...)
 * then answers buffer + r * bytes_per_row for 0 <= r < rows. The bank's
 * earlier segment table, if any, is released with OCR_free; mem_free_bank on
 * the handle releases the new one. 100 bytes by 1000 rows gives 327 rows per
 * segment and 4 segments of 32700 bytes.
 *
 * Returns 1. Returns 0, writing nothing and leaving the bank as it was, when
 * buffer or handle is NULL, either 16-bit size is 0, bytes_per_row is above
 * 32764 (a segment would hold no row), bank_number names no special bank, or
 * the segment table cannot be allocated. */
OCRK_API int OCRK_CALL TransferImageBufferToBank(void *buffer, int bank_number, int bytes_per_row, int rows,
                                       int *handle);

OCRK_END_DECLS

#endif /* OCRKERNEL_IMAGE_H */
