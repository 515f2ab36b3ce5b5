/* image.h - image analysis: connected components, profiles, region extraction, histograms, rotation, bank transfer. */
#ifndef OCRKERNEL_IMAGE_H
#define OCRKERNEL_IMAGE_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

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
 * its rows, or a failed fetch) and bytes left of page column 0 are blank; with a
 * negative handle nothing is read and the result is blank. The row length of the
 * bank is not known here: the caller keeps the region's columns inside the rows.
 * Below a scale of 1 a block holds pixels only where int(x * s + s - 1) reaches
 * int(x * s), so the result is a sparse subsample; all drawing stays inside the
 * result.
 *
 * Returns 1 on success. Returns 0, writing no output, when handle is 0, region
 * or an out pointer is NULL, scale is not greater than 0 (or not a number),
 * right < left or bottom < top, W or H or any of the four buffers (h x n packed,
 * H x stride result, h x w and H x W unpacked) would pass 2^31 - 1, or memory
 * cannot be had; nothing is then left allocated. */
OCRK_API int ExtractAndScalingInterestedAreaForBinaryImage(int handle, const ocr_rect *region,
                                                           float scale, uint8_t **image,
                                                           int *width, int *height,
                                                           int *bytes_per_row, int *left_x);

/* FreeExtractedImageBuffer() - give back an image made by
 * ExtractAndScalingInterestedAreaForBinaryImage (OCR_free). NULL is ignored.
 * Returns 1 in every case. */
OCRK_API int FreeExtractedImageBuffer(uint8_t *image);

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
OCRK_API void SmoothEdge(const uint8_t *src, int src_width, int src_height, uint8_t *dst,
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
OCRK_API uint8_t GetTypeOfHistogram(int first, int second);

/* GetDifferencesBetweenHistogramInfo() - the smallest differences between the
 * readings of two summaries. Both outputs start at 32767. When one type is
 * exactly 1 and the other exactly 2 they stay there. Otherwise, over every pair
 * of readings the two types allow, first_diff takes the smallest
 * |first of a - first of b| and second_diff, separately, the smallest
 * |second of a - second of b|; a type with neither bit allows no reading.
 * Returns 1; 0, writing nothing, when any pointer is NULL. */
OCRK_API int GetDifferencesBetweenHistogramInfo(const histogram_info *a, const histogram_info *b,
                                                int *first_diff, int *second_diff);

/* get_sin_cos_parameter() - the rotation parameters of an angle in radians.
 * Negates *angle in place (a second call on the same variable gives the
 * original angle's parameters back), then with t the negated angle:
 * co = cos t, si = sin t, ca = cos |t|, sa = sin |t| (double precision, stored
 * as float) and d = sa * sa - ca * ca from the stored floats; d is 0 at
 * t = +-pi/4 (as floats).
 * Returns 0 in every case; when any pointer is NULL nothing is read or written. */
OCRK_API int get_sin_cos_parameter(float *angle, float *co, float *si, float *ca, float *sa,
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
OCRK_API int rotate_single_component(cpnt_node *component, const float *co, const float *si,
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
OCRK_API int TransferImageBufferToBank(void *buffer, int bank_number, int bytes_per_row, int rows,
                                       int *handle);

OCRK_END_DECLS

#endif /* OCRKERNEL_IMAGE_H */
