// Field identifiers: the word and the tag of every field type, side by side as
// the engine's field tables give them, and the general row for every type beyond.
#include <gtest/gtest.h>

#include <cstdint>

#include "ocrkernel/results.h"

namespace {

// The type is not stored in the row: a row's position in the table below is its type.
struct Row {
    // Class in the top byte, then subclass, then variant; the lowest byte stays 0.
    uint32_t word;
    // The high byte repeats the word's class in each row below; the low byte can tell apart types
    // that share a word.
    uint16_t tag;
};

// Types 0 to 53, written as class / subclass / variant bytes so that a slip in
// one byte shows.
#define W(c, s, v) ((uint32_t(c) << 24) | (uint32_t(s) << 16) | (uint32_t(v) << 8))
// Order matters, since an inserted or dropped row shifts every type after it. Row 31, W(6, 3, 2),
// gives 0x06030200. A row short still compiles, leaving zeros at the end that the test then
// reports.
const Row rows[54] = {
    {W(1, 0, 0), 0x0101},  {W(2, 0, 0), 0x0201},  {W(3, 0, 0), 0x0302},  {W(3, 0, 0), 0x0303},
    {W(4, 0, 0), 0x0401},  {W(10, 0, 0), 0x0A01}, {W(7, 0, 0), 0x0701},  {W(8, 0, 0), 0x0801},
    {W(4, 0, 0), 0x0405},  {W(4, 0, 0), 0x0404},  {W(4, 0, 0), 0x0403},  {W(4, 0, 0), 0x0402},
    {W(4, 0, 0), 0x0401},  {W(4, 0, 0), 0x0406},  {W(5, 0, 0), 0x0501},  {W(4, 0, 0), 0x0405},
    {W(4, 0, 0), 0x0404},  {W(6, 0, 0), 0x0604},  {W(6, 1, 0), 0x0604},  {W(10, 0, 0), 0x0A01},
    {W(10, 0, 0), 0x0A01}, {W(3, 1, 0), 0x0304},  {W(13, 0, 0), 0x0D01}, {W(3, 2, 0), 0x0305},
    {W(1, 0, 0), 0x0102},  {W(1, 0, 0), 0x0103},  {W(1, 0, 0), 0x0104},  {W(3, 3, 0), 0x0306},
    {W(11, 0, 0), 0x0B01}, {W(12, 4, 0), 0x0C00}, {W(6, 2, 0), 0x0604},  {W(6, 3, 2), 0x0604},
    {W(6, 5, 2), 0x0604},  {W(6, 6, 0), 0x0604},  {W(6, 7, 0), 0x0604},  {W(6, 7, 0), 0x0605},
    {W(6, 9, 2), 0x0604},  {W(6, 0, 1), 0x0604},  {W(6, 0, 0), 0x0604},  {W(6, 1, 1), 0x0604},
    {W(6, 1, 0), 0x0604},  {W(6, 4, 2), 0x0604},  {W(6, 8, 0), 0x0604},  {W(6, 10, 2), 0x0604},
    {W(6, 11, 2), 0x0604}, {W(7, 0, 0), 0x0701},  {W(8, 1, 0), 0x0801},  {W(8, 2, 0), 0x0801},
    {W(8, 3, 0), 0x0801},  {W(8, 4, 0), 0x0801},  {W(9, 0, 0), 0x0901},  {W(10, 0, 0), 0x0A01},
    {W(10, 0, 0), 0x0A01}, {W(1, 0, 0), 0x0101},
};
#undef W

TEST(FieldIds, EveryTypeHasItsWordAndTag) {
    for (uint32_t type = 0; type < 54; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(OCR_GetFid4VEX5(type), rows[type].word);
        EXPECT_EQ(OCR_GetTag4VEX5(type), rows[type].tag);
        // Callers OR the serial number in, as 0x06030200 | 6 gives 0x06030206; a bit already set
        // here would corrupt it.
        EXPECT_EQ(OCR_GetFid4VEX5(type) & 0xFF, 0u) << "the serial-number byte is the caller's";
    }
}

TEST(FieldIds, TellingRows) {
    // Plain numbers that bypass W, so a wrong shift in the macro shows too: 16777216 is 1 << 24,
    // class 1.
    EXPECT_EQ(OCR_GetFid4VEX5(0), 16777216u);
    EXPECT_EQ(OCR_GetFid4VEX5(53), 16777216u);
    EXPECT_EQ(OCR_GetTag4VEX5(53), 0x0101);
    EXPECT_EQ(OCR_GetFid4VEX5(31), 100860416u);
    EXPECT_EQ(OCR_GetFid4VEX5(31), 0x06030200u);
    EXPECT_EQ(OCR_GetTag4VEX5(29), 0x0C00);
    // words shared, tags apart; tags shared, words apart
    EXPECT_EQ(OCR_GetFid4VEX5(8), OCR_GetFid4VEX5(13));
    // 0x0405 against 0x0406.
    EXPECT_NE(OCR_GetTag4VEX5(8), OCR_GetTag4VEX5(13));
    EXPECT_EQ(OCR_GetTag4VEX5(31), OCR_GetTag4VEX5(32));
    EXPECT_NE(OCR_GetFid4VEX5(31), OCR_GetFid4VEX5(32));
}

TEST(FieldIds, TypesBeyondTheTableTakeTheGeneralRow) {
    // 54 is the first type past the table; the values from 0x80000000 up would pass for negative,
    // and so below 54, in a signed comparison.
    for (uint32_t type : {54u, 55u, 1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu /* -1 */}) {
        SCOPED_TRACE(type);
        // 10 << 24, class 10 without subclass or variant.
        EXPECT_EQ(OCR_GetFid4VEX5(type), 167772160u);
        EXPECT_EQ(OCR_GetTag4VEX5(type), 0x0A01);
    }
    // Types inside the table whose rows equal the general one, so the result alone cannot tell a
    // listed type from an unlisted one.
    for (uint32_t same : {5u, 19u, 20u, 51u, 52u}) {
        EXPECT_EQ(OCR_GetFid4VEX5(same), OCR_GetFid4VEX5(54));
        EXPECT_EQ(OCR_GetTag4VEX5(same), OCR_GetTag4VEX5(54));
    }
}

}  // namespace
