/* internal.h - what other subsystems of the kernel may call of the character-code
 * code. Not part of the exported interface.
 *
 * The single-character conversions (BIG5_to_index .. Index_to_KSC), the patch
 * functions (IndexPatch, IndexReversePatch), the transcoders (BIG5_to_GB ..
 * GB_to_BIG5s), DBCS and CChHigh are the exported functions of ocrkernel/codecvt.h
 * and are called as they are. What is here: the process-wide code parameters, read
 * at the moment of each call by the front ends, the code-page conversion, the
 * string walkers, the layout code and the result assembly; and the fixed bounds
 * of the class index. */
#ifndef OCRK_CODECVT_INTERNAL_H
#define OCRK_CODECVT_INTERNAL_H

#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {

/* ---- code parameters ----------------------------------------------------------- */

/* The display code set (the application's text; CODE_UNICODE means UTF-16 units)
 * and the index code set (the recognizer's class index; CODE_ENGLISH and 255 mean
 * single bytes only), as last set by SetCodeParameter; both start at CODE_BIG5. */
std::uint8_t display_code_set();
std::uint8_t index_code_set();

/* The code-table folder as last stored by set_code_converte_path: a zero-terminated
 * text of at most OCRK_CODE_FOLDER_MAX characters, empty at start and after
 * close_code_converter; never null. A table file's path is this text followed
 * directly by the file name. */
const char *code_table_folder();

/* ---- class index bounds ------------------------------------------------------------ */

/* The last index of Class I (the characters most often met) of each set. */
constexpr std::int32_t big5_class_i_last = 5401;
constexpr std::int32_t gb_class_i_last = 3755;
constexpr std::int32_t sjis_class_i_last = 3245;
constexpr std::int32_t ksc_class_i_last = 8742;

/* The indexes of the Hong Kong table that hold characters: what the result
 * assembly treats as Hong Kong characters. */
constexpr std::int32_t hongkong_assigned_first = 13096;
constexpr std::int32_t hongkong_assigned_last = 13879;

/* ---- references ------------------------------------------------------------------------ */

/* BIG5_to_index by a plain scan of the 800 Hong Kong entries on every call, the
 * first match winning: the reference that the constant-time lookup of
 * BIG5_to_index is tested and measured against. */
std::int32_t big5_to_index_by_scan(std::uint32_t code);

} // namespace ocrk::detail

#endif
