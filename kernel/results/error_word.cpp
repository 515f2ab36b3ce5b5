/* error_word.cpp - the callers' error word.
 *
 * Exported: set_OCR_error, get_OCR_error.
 *
 * One 16-bit code that the engine's modules set and read; the library itself
 * never sets it. */
#include <cstdint>

#include "ocrkernel/results.h"

namespace ocrk::detail {
namespace {

struct error_word_state {
    int16_t value; /* the callers' error code, 0 at load */
};

error_word_state error_word = {0};

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int16_t set_OCR_error(int32_t code)
{
    error_word.value = static_cast<int16_t>(static_cast<uint16_t>(code & 0xFFFF));
    return error_word.value;
}

OCRK_API int16_t get_OCR_error(void)
{
    return error_word.value;
}

} // extern "C"
