/* internal.h - what other subsystems of the kernel may call of the layout code.
 * Not part of the exported interface. */
#ifndef OCRK_LAYOUT_INTERNAL_H
#define OCRK_LAYOUT_INTERNAL_H

#include "ocrkernel/layout.h"

namespace ocrk::detail {

/* The empty rectangle, the start of every running union of boxes: a union that
 * starts here and takes no box keeps these values. Note -32767, not -32768. */
constexpr int32_t empty_rect_low = 32767;   /* left and top */
constexpr int32_t empty_rect_high = -32767; /* right and bottom */

/* reset_rect() - put r into the empty state: left = top = 32767,
 * right = bottom = -32767. Returns 1; a null r is ignored (still 1). */
int reset_rect(ocr_rect *r);

} // namespace ocrk::detail

#endif
