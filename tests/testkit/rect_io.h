// rect_io.h - boxes in test expectations: ocr_rect compares and prints whole.
// The operators are global, beside ocr_rect, so that GoogleTest finds them.
#ifndef OCRK_TESTS_RECT_IO_H
#define OCRK_TESTS_RECT_IO_H

#include <ostream>

#include "ocrkernel/record_types.h"

inline bool operator==(const ocr_rect &a, const ocr_rect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const ocr_rect &a, const ocr_rect &b) { return !(a == b); }
inline std::ostream &operator<<(std::ostream &os, const ocr_rect &r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

#endif
