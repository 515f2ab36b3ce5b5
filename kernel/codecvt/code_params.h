/* code_params.h - the process-wide code parameters as the character-code code reads
 * them at the moment of each call, and the lead-byte rule of the string walkers.
 * Not part of the exported interface. */
#ifndef OCRK_CODECVT_CODE_PARAMS_H
#define OCRK_CODECVT_CODE_PARAMS_H

#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {

/* The display code set (the application's text; CODE_UNICODE means UTF-16 units),
 * as last set by SetCodeParameter; it starts at CODE_BIG5. The index code set is
 * index_code_set (codecvt/internal.h). */
uint8_t display_code_set();

/* The code-table folder as last stored by set_code_converte_path: a zero-terminated
 * text of at most OCRK_CODE_FOLDER_MAX characters, empty at start and after
 * close_code_converter; never null. A table file's path is this text followed
 * directly by the file name. */
const char *code_table_folder();

/* Whether a byte is the lead byte of a double-byte character under an index code
 * set: 0x81..0x9F and 0xE0..0xFF under Shift-JIS, 0x81..0xFF otherwise. CChHigh
 * is this rule under the current index code set; string walkers read the set
 * once and apply it to every byte. */
inline bool is_lead_byte(uint8_t index_set, uint32_t byte)
{
    const uint32_t b = byte & 0xFF;
    if (index_set == CODE_SJIS)
        return (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
    return b >= 0x81;
}

} // namespace ocrk::detail

#endif
