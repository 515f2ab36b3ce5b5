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
 * unpacks the page into a pixel_matrix (one byte per pixel), clears a one-pixel
 * frame round it, so that ink on the outermost rows and columns never belongs to
 * a component, and scans it row by row, left to right. Each component is met at
 * its first pixel in that order and taken whole by a breadth-first search that
 * clears every pixel it takes; the components come out in the order they were
 * met. Coordinates are pixels: x the column, y the row, all boxes inclusive.
 */
#ifndef OCRKERNEL_IMAGE_H
#define OCRKERNEL_IMAGE_H

#include "ocrk_base.h"
#include "record_types.h"
#include "bank_image.h"
#include "layout.h"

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
 * The whole page is unpacked into a matrix with a cleared one-pixel frame; the
 * region (left, top, right, bottom, inclusive; NULL for the whole page) is
 * scanned row by row, left to right, and every component met there is followed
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
 * the bytes per row are not positive or too large, a row cannot be fetched, the
 * matrix or the point buffer cannot be had, or the component pool cannot give a
 * record (cpnt_alloc has then printed "cpnt free list is empty\n" and
 * "cpnt_node_alloc err\n").
 * Memory: the matrix (rows x 8 * bytes_per_row bytes) and a point buffer sized
 * for a component as large as the page (8 bytes a pixel), of which only the part
 * a component's search reaches is ever written. */
OCRK_API int GetComponentsByConnectedNeighborExt(const bank_image *image, const ocr_rect *region,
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
OCRK_API int FindAllNeighbor(pixel_matrix matrix, int y, int x, ocr_point *points, int capacity,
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
OCRK_API int FindSpecificNeighbor(pixel_matrix matrix, int y, int x, ocr_point *points, int capacity,
                                  int mask, int *index);

/* GetRegionSizeByPointBuffer() - the bounding box of the first count points.
 * *width = largest x - smallest x + 1, *height = largest y - smallest y + 1, and
 * when rect is not NULL it receives left = smallest x, top = smallest y,
 * right = largest x, bottom = largest y. With no points (count 0 or below) the box
 * is the empty rectangle 32767, 32767, -32767, -32767 and both sizes are -65533.
 * Returns 1; 0 when points, width or height is NULL (nothing written). */
OCRK_API int GetRegionSizeByPointBuffer(const ocr_point *points, int count, int *width, int *height,
                                        ocr_rect *rect);

/* BeNoiseSpotComponent() - whether a component is a noise spot: its input-image
 * box (ori_right - ori_left + 1 wide, ori_bottom - ori_top + 1 high) is no wider
 * and no higher than size.
 * Returns 1 for a noise spot, else 0 (also for a NULL component). */
OCRK_API int BeNoiseSpotComponent(const cpnt_node *cpnt, int size);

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
OCRK_API int BeOutlineComponent(const cpnt_node *cpnt, const layout_parameter *param);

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
OCRK_API int update_geometric_information_by_component_list(block_node *blocks);

OCRK_END_DECLS

#endif /* OCRKERNEL_IMAGE_H */
