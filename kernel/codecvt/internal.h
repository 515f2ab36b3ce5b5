/* internal.h - what other subsystems of the kernel may call of the character-code
 * code beyond the exported functions of ocrkernel/codecvt.h: the index code set
 * (the layout code and the string walkers), the fixed bounds of the class index
 * (the result assembly).
 * Not part of the exported interface. */
#ifndef OCRK_CODECVT_INTERNAL_H
#define OCRK_CODECVT_INTERNAL_H

#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {

/* The index code set (the recognizer's class index; CODE_ENGLISH and 255 mean
 * single bytes only), as last set by SetCodeParameter; it starts at CODE_BIG5. */
uint8_t index_code_set();

/* The last index of Class I (the characters most often met) of each set. */
constexpr int32_t big5_class_i_last = 5401;
constexpr int32_t gb_class_i_last = 3755;
constexpr int32_t sjis_class_i_last = 3245;
constexpr int32_t ksc_class_i_last = 8742;

/* The indexes of the Hong Kong table that hold characters: what the result
 * assembly treats as Hong Kong characters. */
constexpr int32_t hongkong_assigned_first = 13096;
constexpr int32_t hongkong_assigned_last = 13879;

} // namespace ocrk::detail

#endif
