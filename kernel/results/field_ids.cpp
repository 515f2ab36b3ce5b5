/* field_ids.cpp - field identifiers: the field identifier word and the field tag
 * of a field type.
 *
 * Exported: OCR_GetFid4VEX5, OCR_GetTag4VEX5.
 *
 * One constant table holds, for each of the 54 field types, the three upper
 * bytes of the word (class, subclass, variant) beside the tag. The two halves
 * are independent: several types share a word but not a tag (the class 4 types
 * differ only by their tag) and several share a tag but not a word (most of class
 * 6). A type beyond the table takes the row of the general class 10. */
#include <cstdint>

#include "ocrkernel/results.h"

namespace {

struct field_row {
    uint8_t field_class;
    uint8_t subclass;
    uint8_t variant;
    uint16_t tag;
};

constexpr field_row field_rows[] = {
    /*  0 */ {1, 0, 0, 0x0101},  {2, 0, 0, 0x0201},  {3, 0, 0, 0x0302},  {3, 0, 0, 0x0303},
    /*  4 */ {4, 0, 0, 0x0401},  {10, 0, 0, 0x0A01}, {7, 0, 0, 0x0701},  {8, 0, 0, 0x0801},
    /*  8 */ {4, 0, 0, 0x0405},  {4, 0, 0, 0x0404},  {4, 0, 0, 0x0403},  {4, 0, 0, 0x0402},
    /* 12 */ {4, 0, 0, 0x0401},  {4, 0, 0, 0x0406},  {5, 0, 0, 0x0501},  {4, 0, 0, 0x0405},
    /* 16 */ {4, 0, 0, 0x0404},  {6, 0, 0, 0x0604},  {6, 1, 0, 0x0604},  {10, 0, 0, 0x0A01},
    /* 20 */ {10, 0, 0, 0x0A01}, {3, 1, 0, 0x0304},  {13, 0, 0, 0x0D01}, {3, 2, 0, 0x0305},
    /* 24 */ {1, 0, 0, 0x0102},  {1, 0, 0, 0x0103},  {1, 0, 0, 0x0104},  {3, 3, 0, 0x0306},
    /* 28 */ {11, 0, 0, 0x0B01}, {12, 4, 0, 0x0C00}, {6, 2, 0, 0x0604},  {6, 3, 2, 0x0604},
    /* 32 */ {6, 5, 2, 0x0604},  {6, 6, 0, 0x0604},  {6, 7, 0, 0x0604},  {6, 7, 0, 0x0605},
    /* 36 */ {6, 9, 2, 0x0604},  {6, 0, 1, 0x0604},  {6, 0, 0, 0x0604},  {6, 1, 1, 0x0604},
    /* 40 */ {6, 1, 0, 0x0604},  {6, 4, 2, 0x0604},  {6, 8, 0, 0x0604},  {6, 10, 2, 0x0604},
    /* 44 */ {6, 11, 2, 0x0604}, {7, 0, 0, 0x0701},  {8, 1, 0, 0x0801},  {8, 2, 0, 0x0801},
    /* 48 */ {8, 3, 0, 0x0801},  {8, 4, 0, 0x0801},  {9, 0, 0, 0x0901},  {10, 0, 0, 0x0A01},
    /* 52 */ {10, 0, 0, 0x0A01}, {1, 0, 0, 0x0101},
};
constexpr uint32_t field_types = sizeof field_rows / sizeof field_rows[0];
static_assert(field_types == 54, "one row per field type 0 to 53");

/* The row of every type beyond the table: the general class 10. */
constexpr field_row general_row = {10, 0, 0, 0x0A01};

const field_row &row_of(uint32_t type)
{
    return type < field_types ? field_rows[type] : general_row;
}

} // namespace

extern "C" {

OCRK_API uint32_t OCR_GetFid4VEX5(uint32_t type)
{
    const field_row &r = row_of(type);
    return static_cast<uint32_t>(r.field_class) << 24 | static_cast<uint32_t>(r.subclass) << 16 |
           static_cast<uint32_t>(r.variant) << 8;
}

OCRK_API uint16_t OCR_GetTag4VEX5(uint32_t type)
{
    return row_of(type).tag;
}

} // extern "C"
