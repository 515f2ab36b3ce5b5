/* internal.h - what other subsystems of the kernel may call of the character-code
 * code. Not part of the exported interface.
 *
 * The single-character conversions (BIG5_to_index .. Index_to_KSC), the patch
 * functions (IndexPatch, IndexReversePatch), the transcoders (BIG5_to_GB ..
 * GB_to_BIG5s), DBCS and CChHigh are the exported functions of ocrkernel/codecvt.h
 * and are called as they are. What is here: the process-wide code parameters, read
 * at the moment of each call by the front ends, the code-page conversion, the
 * string walkers, the layout code and the result assembly; the fixed bounds of
 * the class index; the selection of code tables and their lookups; and the
 * Unicode steps of the front ends. */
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

/* Whether a byte is the lead byte of a double-byte character under an index code
 * set: 0x81..0x9F and 0xE0..0xFF under Shift-JIS, 0x81..0xFF otherwise. CChHigh
 * is this rule under the current index code set; string walkers read the set
 * once and apply it to every byte. */
inline bool is_lead_byte(std::uint8_t index_set, std::uint32_t byte)
{
    const std::uint32_t b = byte & 0xFF;
    if (index_set == CODE_SJIS)
        return (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
    return b >= 0x81;
}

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

/* ---- code-page conversion ------------------------------------------------------------ */

/* The kinds of selected table: built into the library (single-byte code pages) or
 * a mapped code-table file (double-byte code pages). */
constexpr int builtin_table_kind = 1;
constexpr int file_table_kind = 2;

/* The selected code table as the conversions see it. A table is an array of
 * 4-byte records (code, UTF-16 unit, little-endian) sorted by code; entries is the
 * number of records before the terminating record of code 0xFFFF, or, when the
 * table has none within its length (a file cut short), the number of whole
 * records; terminated says which. */
struct code_table_view {
    bool selected;
    std::uint32_t code_page;
    int kind;
    const unsigned char *table;
    std::int32_t entries;
    bool terminated;
};
code_table_view selected_code_table();

/* Selects the table of a code page: at once when it is the selected one; else the
 * selected table is released first, then the file of 932, 936, 949 or 950 is
 * loaded from the code-table folder, or the built-in table of 1250..1253 taken.
 * False (nothing selected then) for every other code page and for a file that
 * cannot be loaded. */
bool select_code_table(std::uint32_t code_page);

/* Unmaps a selected file; afterwards nothing is selected. */
void release_code_table();

/* The unit of a code in the selected table (the terminator included), 0 when it
 * has none or nothing is selected. code_table_lookup_by_search is the plain binary
 * search over all the records, the reference of code_table_lookup. */
std::uint16_t code_table_lookup(std::uint16_t code);
std::uint16_t code_table_lookup_by_search(std::uint16_t code);

/* The code of the first record before the terminator that holds the unit, 0 when
 * none does or nothing is selected. */
std::uint16_t code_table_reverse_lookup(std::uint16_t unit);

/* ---- Unicode steps of the front ends ---------------------------------------------------- */

/* The code page of a code set for Unicode (BIG5 950, GB 936, SJIS 932, KSC 949,
 * any other 1252), or 0 (the default ANSI code page) when is_valid refuses it. */
unsigned unicode_code_page(std::uint8_t code_set, int (*is_valid)(unsigned));

/* The UTF-16 unit of a code (low 16 bits) of a code set, through
 * OCR_MultiByteToWideChar; 0 when nothing is converted (the code 0 included). */
std::uint16_t code_to_unicode(std::uint32_t code, std::uint8_t code_set);

/* The code of a UTF-16 unit (low 16 bits) in a code set, through
 * OCR_WideCharToMultiByte: a single byte, or lead byte * 256 + trail byte; 0 when
 * nothing is converted. */
std::uint16_t unicode_to_code(std::uint32_t unit, std::uint8_t code_set);

/* ---- references ------------------------------------------------------------------------ */

/* BIG5_to_index by a plain scan of the 800 Hong Kong entries on every call, the
 * first match winning: the reference that the constant-time lookup of
 * BIG5_to_index is tested and measured against. */
std::int32_t big5_to_index_by_scan(std::uint32_t code);

} // namespace ocrk::detail

#endif
