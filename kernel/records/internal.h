/* internal.h - what other subsystems of the kernel may call of the records code:
 * the failure check of the _alloc functions and the 32-bit arithmetic over the
 * records' boxes. Not part of the exported interface. */
#ifndef OCRK_RECORDS_INTERNAL_H
#define OCRK_RECORDS_INTERNAL_H

#include <cstdint>

#include "ocrkernel/records.h"

namespace ocrk::detail {

/* is_bad_ptr() - whether p is OCRK_BAD_PTR, the all-ones pointer that the _alloc
 * functions and NewBlankChar answer when no record can be had (NULL is not). */
inline bool is_bad_ptr(const void *p)
{
    return p == OCRK_BAD_PTR;
}

/* Signed 32-bit sums, differences and products that wrap in two's complement
 * instead of overflowing: the layout and image code compute with boxes and sizes
 * that the callers fill, absurd ones included. */
constexpr int32_t wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

/* high - low + 1, the extent of an inclusive range, wrapping in 32 bits. */
constexpr int32_t extent(int32_t low, int32_t high)
{
    return wrap_add(wrap_sub(high, low), 1);
}

/* The empty rectangle, the start of every running union of boxes: a union that
 * starts here and takes no box keeps these values. Note -32767, not -32768. */
constexpr int32_t empty_rect_low = 32767;   /* left and top */
constexpr int32_t empty_rect_high = -32767; /* right and bottom */

/* reset_rect() - put r into the empty state: left = top = 32767,
 * right = bottom = -32767. Returns 1; a null r is ignored (still 1). */
inline int reset_rect(ocr_rect *r)
{
    if (r) {
        r->left = r->top = empty_rect_low;
        r->right = r->bottom = empty_rect_high;
    }
    return 1;
}

} // namespace ocrk::detail

#endif
