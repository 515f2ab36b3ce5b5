/* front_ends.h - the Unicode steps of the front ends.
 * Not part of the exported interface. */
#ifndef OCRK_CODECVT_FRONT_ENDS_H
#define OCRK_CODECVT_FRONT_ENDS_H

#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {

/* The code page of a code set for Unicode (BIG5 950, GB 936, SJIS 932, KSC 949,
 * any other 1252), or 0 (the default ANSI code page) when is_valid refuses it. */
unsigned unicode_code_page(uint8_t code_set, int (*is_valid)(unsigned));

/* The UTF-16 unit of a code (low 16 bits) of a code set, through
 * OCR_MultiByteToWideChar; 0 when nothing is converted (the code 0 included). */
uint16_t code_to_unicode(uint32_t code, uint8_t code_set);

/* The code of a UTF-16 unit (low 16 bits) in a code set, through
 * OCR_WideCharToMultiByte: a single byte, or lead byte * 256 + trail byte; 0 when
 * nothing is converted. */
uint16_t unicode_to_code(uint32_t unit, uint8_t code_set);

} // namespace ocrk::detail

#endif
