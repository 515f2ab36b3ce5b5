/* boundaries.h - the two steps of moving a cut between characters, for the
 * boundary code and its tests. Not part of the exported interface. */
#ifndef OCRK_LAYOUT_BOUNDARIES_H
#define OCRK_LAYOUT_BOUNDARIES_H

#include "ocrkernel/bank_image.h"
#include "ocrkernel/record_types.h"

namespace ocrk::detail {

/* shrink_cpnt_to_ink() - shrink a component's input-image box (ori_left ..
 * ori_bottom) to the ink it holds in img; the working box is not touched.
 * Rows are scanned from the top down and from the bottom up for one with ink
 * between the box's columns, then the ink of the rows between them is ORed into
 * a one-row buffer whose outermost set bits give the new left and right. Pixels
 * outside the image hold no ink. A box without ink comes out inverted:
 * top = bottom + 1 (bottom kept), left = 8 * (right / 8 + 1),
 * right = 8 * (left / 8) - 1, byte columns rounding down. A box whose columns
 * are inverted (left > right) is left as it is.
 * Returns 1 (also for a NULL img or q); 0, with q unchanged, when a row of the
 * image or the buffer (OCR_malloc) cannot be had. img must be usable (handle,
 * bytes_per_row and rows > 0, bytes_per_row no more than a row of its bank
 * holds). */
int shrink_cpnt_to_ink(const bank_image *img, cpnt_node *q);

/* update_char_box_from_cpnts() - c's ori_coord and coord become the unions of
 * its components' input-image and working boxes, started from the empty
 * rectangle; width and height come from ori_coord (right - left + 1, wrapping
 * in 32 bits). Without components: empty boxes and width = height = -65533.
 * Returns 1, also for NULL. */
int update_char_box_from_cpnts(char_node *c);

} // namespace ocrk::detail

#endif
