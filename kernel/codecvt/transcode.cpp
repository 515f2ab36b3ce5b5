/* transcode.cpp - BIG5/GB transcoding and Chinese numerals.
 *
 * Exported: BIG5_to_GB, BIG5_to_GBs, GB_to_BIG5, GB_to_BIG5s,
 * convert_string_to_display_code, convert_CNumber_to_digit, be_Chinese_number.
 *
 * Two constant tables carry the traditional/simplified correspondence.
 * big5_to_gb_table has one slot per BIG5 code of the leads 0xA1..0xF9, numbered
 * like the BIG5 linear count (157 trails per lead), holding the GB code of the
 * simplified form or 0. gb_to_big5_table has one main entry per GB cell: 0 when the
 * character has no traditional form, the BIG5 code when it has one (every BIG5
 * code is 0xA100 or above), else the position, within the same array, of a
 * zero-terminated list of its forms (at most seven, the default first) in the pool
 * that follows the 8178 main entries. A character without a counterpart becomes
 * the double circle of the other set.
 *
 * The numeral helpers compare a class index of the index code set with the indexes
 * of the numerals 一..九 (and 十) of that set. */
#include <cstddef>
#include <cstdint>

#include "codecvt/code_params.h"
#include "codecvt/internal.h"

namespace ocrk::detail {
namespace {

constexpr uint16_t big5_to_gb_table[14000] = {
#include "codecvt/tables/big5_to_gb_table.inc"
};

constexpr uint16_t gb_to_big5_table[] = {
#include "codecvt/tables/gb_to_big5_table.inc"
};
constexpr size_t gb_cells = 8178;
constexpr size_t gb_to_big5_size = sizeof gb_to_big5_table / sizeof gb_to_big5_table[0];
static_assert(gb_to_big5_size > gb_cells && gb_to_big5_size < 0xA100,
              "list positions must stay below the BIG5 codes");

constexpr int max_alternatives = 8;

/* Every list position points into the pool at the start of a zero-terminated list
 * of two to seven BIG5 codes. */
constexpr bool lists_are_well_formed()
{
    for (size_t i = 0; i < gb_cells; ++i) {
        const size_t p = gb_to_big5_table[i];
        if (p == 0 || p >= 0xA100)
            continue;
        if (p < gb_cells || p >= gb_to_big5_size || (p > gb_cells && gb_to_big5_table[p - 1] != 0))
            return false;
        size_t n = 0;
        while (p + n < gb_to_big5_size && gb_to_big5_table[p + n] != 0)
            ++n;
        if (n < 2 || n >= max_alternatives || p + n >= gb_to_big5_size)
            return false;
    }
    return true;
}
static_assert(lists_are_well_formed(), "a malformed list in gb_to_big5_table");

/* The slot of a BIG5 code in big5_to_gb_table, -1 for a rejected code. The trail
 * 0x7F shares the slot of 0xA1. */
int big5_gb_slot(uint32_t code)
{
    const int lead = static_cast<int>(code >> 8), trail = static_cast<int>(code & 0xFF);
    if (lead < 0xA1 || lead > 0xF9 || trail < 0x40 || trail > 0xFE || (trail >= 0x80 && trail <= 0xA0))
        return -1;
    const int t = trail <= 0x7F ? trail - 0x40 : trail - 0x62;
    return (lead - 0xA1) * 157 + t;
}

/* The GB code of a BIG5 code at or above 0x80, 0 when there is none. */
uint16_t simplified_of(uint32_t code)
{
    const int slot = big5_gb_slot(code);
    return slot < 0 ? 0 : big5_to_gb_table[slot];
}

/* The main entry of a GB code at or above 0x80, 0 for a rejected code. */
uint16_t traditional_entry(uint32_t code)
{
    const uint32_t lead = code >> 8, trail = code & 0xFF;
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
        return 0;
    return gb_to_big5_table[(lead - 0xA1) * 94 + (trail - 0xA1)];
}

/* ---- numerals ---------------------------------------------------------------------- */

constexpr int numeral_sets = 4;

/* The indexes of 一 二 三 四 五 六 七 八 九 十 in each code set. */
constexpr int32_t numeral_index[numeral_sets][10] = {
    {1, 8, 21, 218, 76, 90, 4, 12, 6, 18},                               /* BIG5 */
    {3223, 658, 2349, 2574, 2889, 1687, 2131, 43, 1353, 2458},           /* GB */
    {356, 2431, 1330, 1359, 1094, 3221, 1431, 2548, 913, 1531},          /* SJIS */
    {7123, 7053, 5846, 5778, 6653, 6983, 8040, 8180, 4320, 6306},        /* KSC (六: 0xEBBB) */
};

/* The digit a numeral stands for, 1..9, or 0: the numerals 一..九, and under SJIS
 * the bar 0x815C (6658) read as 一 and the kana class of つ (147) read as 八. */
int digit_of(uint8_t set, int32_t index)
{
    if (set >= numeral_sets)
        return 0;
    for (int d = 0; d < 9; ++d)
        if (numeral_index[set][d] == index)
            return d + 1;
    if (set == CODE_SJIS) {
        if (index == 6658)
            return 1;
        if (index == 147)
            return 8;
    }
    return 0;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t BIG5_to_GB(uint32_t code, uint16_t *out)
{
    if (out == nullptr)
        return 0;
    *out = OCRK_GB_DEFAULT_CODE;
    code &= 0xFFFF;
    if (code < 0x80) {
        *out = static_cast<uint16_t>(code);
        return 1;
    }
    const uint16_t gb = simplified_of(code);
    if (gb == 0)
        return 0;
    *out = gb;
    return 1;
}

OCRK_API uint16_t BIG5_to_GBs(uint32_t code)
{
    uint16_t gb;
    BIG5_to_GB(code, &gb);
    return gb;
}

OCRK_API int32_t GB_to_BIG5(uint32_t code, uint16_t *out)
{
    if (out == nullptr)
        return 0;
    out[0] = OCRK_BIG5_DEFAULT_CODE;
    code &= 0xFFFF;
    if (code < 0x80) {
        out[0] = static_cast<uint16_t>(code);
        return 1;
    }
    const uint16_t entry = traditional_entry(code);
    if (entry == 0)
        return 0;
    if (entry >= 0xA100) {
        out[0] = entry;
        return 1;
    }
    int n = 0;
    for (size_t p = entry; n < max_alternatives && p < gb_to_big5_size && gb_to_big5_table[p]; ++p)
        out[n++] = gb_to_big5_table[p];
    for (int i = n; i < max_alternatives; ++i)
        out[i] = 0;
    return n;
}

OCRK_API uint16_t GB_to_BIG5s(uint32_t code)
{
    code &= 0xFFFF;
    if (code < 0x80)
        return static_cast<uint16_t>(code);
    const uint16_t entry = traditional_entry(code);
    if (entry == 0)
        return OCRK_BIG5_DEFAULT_CODE;
    return entry >= 0xA100 ? entry : gb_to_big5_table[entry];
}

OCRK_API int32_t convert_string_to_display_code(const char *source, char *out)
{
    if (source == nullptr || out == nullptr)
        return 0;
    const uint8_t display = display_code_set(), index = index_code_set();
    uint16_t (*convert)(uint32_t) = nullptr;
    if (index == CODE_GB && display == CODE_BIG5)
        convert = GB_to_BIG5s;
    else if (index == CODE_BIG5 && display == CODE_GB)
        convert = BIG5_to_GBs;
    else if (index != display) {
        out[0] = '\0';
        return 0;
    }
    const auto *src = reinterpret_cast<const unsigned char *>(source);
    int32_t k = 0;
    /* Converting in place is safe: each step reads its bytes before writing them back. */
    while (src[k] != 0) {
        if (convert && CChHigh(src[k]) && src[k + 1] != 0) {
            const uint16_t code = convert(static_cast<uint32_t>(src[k]) << 8 | src[k + 1]);
            out[k] = static_cast<char>(code >> 8);
            out[k + 1] = static_cast<char>(code & 0xFF);
            k += 2;
        } else {
            out[k] = static_cast<char>(src[k]);
            ++k;
        }
    }
    out[k] = '\0';
    return k;
}

OCRK_API int32_t convert_CNumber_to_digit(int32_t index)
{
    if (index == 19343)
        return -'(';
    if (index == 19344)
        return -')';
    const int digit = digit_of(index_code_set(), index);
    return digit ? -('0' + digit) : index;
}

OCRK_API int32_t be_Chinese_number(int32_t index)
{
    const uint8_t set = index_code_set();
    if (set >= numeral_sets)
        return 0;
    for (int32_t numeral : numeral_index[set])
        if (numeral == index)
            return 1;
    return 0;
}

} // extern "C"
