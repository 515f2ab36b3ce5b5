/* metrics.h - the histogram steps of the size and gap measures, shared by the
 * metrics code and its tests. Not part of the exported interface. */
#ifndef OCRK_LAYOUT_METRICS_H
#define OCRK_LAYOUT_METRICS_H

#include <cstdint>

#include "ocrkernel/layout.h"

namespace ocrk::detail {

/* Every histogram of the metrics has this many bins (0 to 199); a value outside
 * them is not voted. */
constexpr int metric_bins = 200;

/* find_histogram_peak() - the peak of h after smoothing with the weights
 * 1, 2, 2, 2, 1 (the histogram mirrored about its end bins), the first of equal
 * maxima winning; stored through peak (0 when no smoothed value exceeds -32767).
 * The confidence stored through conf is 1 when more than 75 per cent of the
 * smoothed total lies within two bins of the peak (edge bins counted again for
 * the bins past the edge), 0 when more than 50 per cent does, else -1 (also for
 * an empty histogram). The sums are formed in 64 bits.
 * Returns 1, or -2 when the peak is weak: the smoothed maximum is 3 or less. */
int find_histogram_peak(const int32_t (&h)[metric_bins], int32_t *peak, int32_t *conf);

/* size_weight() - the vote of a value v against a reference size ref, from 1 to 4,
 * largest just above the reference: v < ref/2 gives 1, < ref-3 gives 2,
 * < ref+3 gives 3, < 3*ref/2 gives 4, < 2*ref gives 2, anything larger 1. */
int32_t size_weight(int32_t v, int32_t ref);

/* is_square_char() - 1 when the character counts as full-size against the
 * reference size m (pixels): char_type 1 or 11 always; otherwise its working box
 * must reach m in width or height and its height be more than 57 and less than
 * 175 per cent of its width. 0 for NULL. */
int is_square_char(const char_node *c, int32_t m);

} // namespace ocrk::detail

#endif
