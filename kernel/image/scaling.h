/* scaling.h - what the image code shares of the scaling internals.
 * Not part of the exported interface. */
#ifndef OCRK_IMAGE_SCALING_H
#define OCRK_IMAGE_SCALING_H

#include <cstdint>

#include "ocrkernel/image.h"

namespace ocrk::detail {

/* The scale of one axis of SmoothEdge, all single precision: s = destination
 * size / source size, s1 = that quotient - 1 (rounded once, from the unrounded
 * quotient), m = (s - 1) / 2, and the corner sizes a = m - 1 when int(s) is odd,
 * else m, and b = a - 1 when a == m and s > 2, else a. */
struct scale_axis {
    float s;
    float s1;
    float m;
    float a;
    float b;
};

/* scale_axis_for() - the scale of an axis of dst pixels drawn from src pixels
 * (src > 0). */
scale_axis scale_axis_for(int dst, int src);

/* to_int32() - v truncated toward zero, saturated to the 32-bit range; a NaN
 * gives 0. The float-to-integer step of the scaling and rotation code, defined
 * for every value. */
int32_t to_int32(double v);

/* extract_region() - ExtractAndScalingInterestedAreaForBinaryImage, which is
 * extract_region(..., false). At the scales 2 and 3 it works on the packed rows;
 * plain keeps every scale on the plain way (unpack, SmoothEdge, pack), which
 * gives the same bits and is what the packed way is tested against. */
int extract_region(int handle, const ocr_rect *region, float scale, uint8_t **image, int *width,
                   int *height, int *bytes_per_row, int *left_x, bool plain);

/* packed_row_words() - the 64-bit words of a packed copy's row of n bytes, as
 * scale_packed reads it: whole words, rounded up to whole vector lanes. */
int64_t packed_row_words(int64_t n);

/* scale_packed() - the k x k pixels (k 2 or 3) of every block of source rows
 * 2 .. h - 3 into the zeroed result of rows of stride bytes, from the packed copy
 * (h rows of n bytes, each padded with 0 to 8 * packed_row_words(n) bytes;
 * h >= 5). ring holds five rows of packed_row_words(n) + 2 words, marks ten rows
 * of packed_row_words(n) words. */
void scale_packed(int k, const uint8_t *packed, int64_t n, int64_t h, uint8_t *result,
                  int64_t stride, uint64_t *ring, uint64_t *marks);

} // namespace ocrk::detail

#endif
