/* class_index.cpp - code sets and the class index.
 *
 * Exported: BIG5_to_index, GB_to_index, SJIS_to_index, KSC_to_index,
 * Index_to_BIG5, Index_to_GB, Index_to_SJIS, Index_to_KSC.
 * Internal: big5_to_index_by_scan (the plain reference).
 *
 * BIG5, GB and Shift-JIS number their codes linearly (n, from 1 at the first code:
 * the lead byte counts whole rows of the set's trail bytes) and cut that count into
 * four ranges, each shifted by a constant so that the characters met most often
 * come first in the class index. One description per set (first lead, trail spans,
 * ranges) serves both directions: a code gives n, which gives the index by its
 * range; an index finds its range, gives back n, and n - 1 splits into lead and
 * trail. A number in no range (the Shift-JIS gap, the rows between its two lead
 * areas) has no index, and an index in no range has no code. KSC stacks three
 * areas of different widths and is computed directly.
 * The index-to-code direction of BIG5, GB and Shift-JIS first turns a patch class
 * into the real index of its character (IndexPatch).
 *
 * BIG5 lays the 800 Hong Kong classes (13081..13880) over its arithmetic layout.
 * The Hong Kong table lists the codes of those classes, a code possibly twice, the
 * first position winning. Rather than scan the table at every call, a table of
 * positions indexed by the BIG5 linear number is built from it at compile time
 * (scanning the entries from the last to the first, so the first position stays),
 * and BIG5_to_index reads one entry of it. Every code of the Hong Kong table is a
 * valid BIG5 code (checked at compile time), so a code that is not one cannot be a
 * Hong Kong class. */
#include <cstdint>

#include "codecvt/class_index.h"
#include "codecvt/internal.h"

namespace ocrk::detail {
namespace {

/* ---- layouts ------------------------------------------------------------------- */

/* The linear numbers n_first..n_last have the indexes n + shift. */
struct index_range {
    int32_t n_first, n_last, shift;
};

struct code_layout {
    uint32_t lead_first;            /* the lead byte of n = 1 */
    uint32_t low_first, low_last;   /* the first span of trail bytes */
    uint32_t high_first, high_last; /* the second span (empty when first > last) */
    int32_t n_last;                 /* the last linear number of the last lead */
    index_range ranges[4];
};

constexpr code_layout big5_layout = {
    0x81, 0x40, 0x7E, 0xA1, 0xFE, 19782,
    {{5496, 10896, -5495},    /* 0xA440..0xC67E: the frequent hanzi */
     {11305, 19782, -5903},   /* 0xC940..0xFEFE: the less frequent and the user-defined area */
     {10897, 11304, 2983},    /* 0xC6A1..0xC8FE: the reserved area */
     {1, 5495, 14287}}};      /* 0x8140..0xA3FE: user-defined area and symbols */

constexpr code_layout gb_layout = {
    0xA1, 0xA1, 0xFE, 1, 0, 8178,
    {{1411, 5165, -1410},     /* 0xB0A1..0xD7F9: level-1 hanzi */
     {5171, 8178, -1415},     /* 0xD8A1..0xF7FE: level-2 hanzi */
     {1, 1410, 6763},         /* 0xA1A1..0xAFFE: rows 1..15, the symbols */
     {5166, 5170, 3008}}};    /* 0xD7FA..0xD7FE: the five empty cells ending row 55 */

constexpr code_layout sjis_layout = {
    0x81, 0x40, 0x7E, 0x80, 0xFC, 19834,
    {{1411, 4375, -1130},     /* 0x889F..0x9872: level-1 kanji */
     {4419, 5828, -1173},     /* 0x989F..0x9FFC: level-2 kanji, first part */
     {17861, 19834, -13205},  /* 0xE040..0xEA9E: level-2 kanji, second part */
     {1, 1410, 6629}}};       /* 0x8140..0x889E: the non-kanji rows */

constexpr uint32_t span_width(uint32_t first, uint32_t last)
{
    return first <= last ? last - first + 1 : 0;
}

/* The linear number of a code, 0 when its bytes are outside the layout. */
constexpr int32_t linear_of(const code_layout &l, uint32_t code)
{
    const uint32_t lead = code >> 8, trail = code & 0xFF;
    const uint32_t low = span_width(l.low_first, l.low_last);
    uint32_t t = 0;
    if (lead < l.lead_first)
        return 0;
    if (trail >= l.low_first && trail <= l.low_last)
        t = trail - l.low_first;
    else if (trail >= l.high_first && trail <= l.high_last)
        t = low + trail - l.high_first;
    else
        return 0;
    const int64_t n =
        int64_t{lead - l.lead_first} * (low + span_width(l.high_first, l.high_last)) + t + 1;
    return n <= l.n_last ? static_cast<int32_t>(n) : 0;
}

/* The index of a linear number, 0 for none. */
constexpr int32_t index_of(const code_layout &l, int32_t n)
{
    for (const index_range &r : l.ranges)
        if (n >= r.n_first && n <= r.n_last)
            return n + r.shift;
    return 0;
}

/* The code of a positive index, 0x0020 when it lies in no range. */
uint16_t code_of(const code_layout &l, int32_t index)
{
    for (const index_range &r : l.ranges) {
        if (index < r.n_first + r.shift || index > r.n_last + r.shift)
            continue;
        const uint32_t m = static_cast<uint32_t>(index - r.shift - 1);
        const uint32_t low = span_width(l.low_first, l.low_last);
        const uint32_t per_lead = low + span_width(l.high_first, l.high_last);
        const uint32_t t = m % per_lead;
        const uint32_t trail = t < low ? l.low_first + t : l.high_first + (t - low);
        return static_cast<uint16_t>((l.lead_first + m / per_lead) << 8 | trail);
    }
    return 0x0020;
}

/* A code below 0x100 is its own negated index; others go through the layout. */
int32_t layout_index(const code_layout &l, uint32_t code)
{
    if (code < 0x100)
        return -static_cast<int32_t>(code);
    return index_of(l, linear_of(l, code));
}

/* The code of an index that names no double-byte character: the byte for
 * -1..-255, the space for 0 and for -256 and below. */
uint16_t single_byte_code(int32_t index)
{
    return index < 0 && index >= -255 ? static_cast<uint16_t>(-index) : 0x0020;
}

/* The code of a patched index. */
uint16_t layout_code(const code_layout &l, int32_t index)
{
    return index > 0 ? code_of(l, index) : single_byte_code(index);
}

/* ---- the Hong Kong classes of BIG5 --------------------------------------------------- */

constexpr uint16_t hongkong_code_table[800] = {
#include "codecvt/tables/hongkong_code_table.inc"
};
constexpr int hongkong_entries = 800;
constexpr int32_t hongkong_first = OCRK_HONGKONG_FIRST_INDEX;

/* Position + 1 in the Hong Kong table of each BIG5 linear number, 0 for none. */
struct hongkong_positions {
    uint16_t of_linear[OCRK_BIG5_LAST_INDEX + 1];
};

constexpr hongkong_positions build_hongkong_positions()
{
    hongkong_positions p{};
    for (int i = hongkong_entries - 1; i >= 0; --i) {
        const uint16_t code = hongkong_code_table[i];
        if (code != 0)
            p.of_linear[linear_of(big5_layout, code)] = static_cast<uint16_t>(i + 1);
    }
    return p;
}

constexpr bool hongkong_codes_are_big5()
{
    for (uint16_t code : hongkong_code_table)
        if (code != 0 && linear_of(big5_layout, code) == 0)
            return false;
    return true;
}
static_assert(hongkong_codes_are_big5(), "a Hong Kong code outside the BIG5 layout");

constexpr hongkong_positions hongkong_index = build_hongkong_positions();

/* ---- KSC ------------------------------------------------------------------------------ */

uint16_t two_bytes(int32_t lead, int32_t trail)
{
    return static_cast<uint16_t>((lead << 8) | trail);
}

} // namespace

int32_t big5_to_index_by_scan(uint32_t code)
{
    code &= 0xFFFF;
    if (code == 0)
        return 0;
    for (int i = 0; i < hongkong_entries; ++i)
        if (hongkong_code_table[i] == code)
            return hongkong_first + i;
    return layout_index(big5_layout, code);
}

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t BIG5_to_index(uint32_t code)
{
    code &= 0xFFFF;
    if (code == 0)
        return 0;
    if (const uint16_t pos = hongkong_index.of_linear[linear_of(big5_layout, code)])
        return hongkong_first + pos - 1;
    return layout_index(big5_layout, code);
}

OCRK_API uint16_t Index_to_BIG5(int32_t index)
{
    if (index >= hongkong_first && index < hongkong_first + hongkong_entries)
        return hongkong_code_table[index - hongkong_first];
    return layout_code(big5_layout, IndexPatch(CODE_BIG5, index));
}

OCRK_API int32_t GB_to_index(uint32_t code)
{
    return layout_index(gb_layout, code & 0xFFFF);
}

OCRK_API uint16_t Index_to_GB(int32_t index)
{
    return layout_code(gb_layout, IndexPatch(CODE_GB, index));
}

OCRK_API int32_t SJIS_to_index(uint32_t code)
{
    return layout_index(sjis_layout, code & 0xFFFF);
}

/* The Japanese classes 1..280 lie in no range: those IndexPatch leaves give 0x0020. */
OCRK_API uint16_t Index_to_SJIS(int32_t index)
{
    return layout_code(sjis_layout, IndexPatch(CODE_SJIS, index));
}

OCRK_API int32_t KSC_to_index(uint32_t code)
{
    code &= 0xFFFF;
    if (code < 0x100)
        return -static_cast<int32_t>(code);
    const int32_t lead = static_cast<int32_t>(code >> 8);
    const int32_t trail = static_cast<int32_t>(code & 0xFF);
    if (lead >= 0xA1 && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE)
        return (lead - 0xA1) * 94 + (trail - 0xA1) + 1;
    if (lead >= 0x81 && lead <= 0xA0 && trail >= 0x41 && trail <= 0xFE)
        return 8742 + (lead - 0x81) * 190 + (trail - 0x41) + 1;
    if (lead >= 0xA1 && lead <= 0xC6 && trail >= 0x41 && trail <= 0xA0)
        return 14822 + (lead - 0xA1) * 96 + (trail - 0x41) + 1;
    return 0;
}

OCRK_API uint16_t Index_to_KSC(int32_t index)
{
    if (index <= 0)
        return single_byte_code(index);
    const int32_t m = index - 1;
    if (m < 8742)
        return two_bytes(0xA1 + m / 94, 0xA1 + m % 94);
    if (m < 14822) {
        const int32_t m2 = index - 8743;
        return two_bytes(0x81 + m2 / 190, 0x41 + m2 % 190);
    }
    if (m < OCRK_KSC_LAST_INDEX) {
        const int32_t m3 = index - 14823;
        return two_bytes(0xA1 + m3 / 96, 0x41 + m3 % 96);
    }
    return 0x0020;
}

} // extern "C"
