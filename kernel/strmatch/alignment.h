/* alignment.h - the aligner's pattern byte, mode flag and entry point, shared by
 * the string matcher's files. Not part of the exported interface. */
#ifndef OCRK_STRMATCH_ALIGNMENT_H
#define OCRK_STRMATCH_ALIGNMENT_H

#include <cstdint>

#include "ocrkernel/strmatch.h"

namespace ocrk::detail {

/* The pattern byte that stands for the place of any high (double-byte) byte. */
constexpr unsigned char pattern_high = 0xA4;

/* match_two_string with the pattern mode given rather than taken from the
 * process-wide flag: the same result, checks and state. */
int align_strings(const char *s, const char *t, int16_t *out, bool pattern_mode);

/* The process-wide pattern flag that match_two_string reads (0 normally). */
void set_fle_mode(int16_t mode);
int16_t fle_mode();

} // namespace ocrk::detail

#endif
