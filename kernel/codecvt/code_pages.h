/* code_pages.h - the code tables of the code-page conversion: their selection and
 * lookups, shared by the code-page conversion and the front ends.
 * Not part of the exported interface. */
#ifndef OCRK_CODECVT_CODE_PAGES_H
#define OCRK_CODECVT_CODE_PAGES_H

#include <cstddef>
#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {

/* The kinds of selected table: built into the library (single-byte code pages) or
 * a code-table file, read into a heap block of the selection's own (double-byte
 * code pages). */
constexpr int builtin_table_kind = 1;
constexpr int file_table_kind = 2;

/* The selected code table as the conversions see it. A table is an array of
 * 4-byte records (code, UTF-16 unit, little-endian) sorted by code; entries is the
 * number of records before the terminating record of code 0xFFFF, or, when the
 * table has none within its length (a file cut short), the number of whole
 * records; terminated says which. size is the bytes of the table: for a file,
 * those read from it, the length of the block that table starts. */
struct code_table_view {
    bool selected;
    uint32_t code_page;
    int kind;
    const unsigned char *table;
    size_t size;
    int32_t entries;
    bool terminated;
};
code_table_view selected_code_table();

/* Selects the table of a code page: at once when it is the selected one; else the
 * selected table is released first, then the file of 932, 936, 949 or 950 is
 * read from the code-table folder, or the built-in table of 1250..1253 taken.
 * False (nothing selected then) for every other code page and for a file that
 * cannot be read (missing, no regular file, shorter than one record) or whose
 * copy cannot be had. */
bool select_code_table(uint32_t code_page);

/* Frees the copy of a selected file (and the direct index of its codes);
 * afterwards nothing is selected. */
void release_code_table();

/* The unit of a code in the selected table (the terminator included), 0 when it
 * has none or nothing is selected. code_table_lookup_by_search is the plain binary
 * search over all the records, the reference of code_table_lookup. */
uint16_t code_table_lookup(uint16_t code);
uint16_t code_table_lookup_by_search(uint16_t code);

/* The code of the first record before the terminator that holds the unit, 0 when
 * none does or nothing is selected. */
uint16_t code_table_reverse_lookup(uint16_t unit);

} // namespace ocrk::detail

#endif
