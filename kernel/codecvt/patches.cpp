/* patches.cpp - patch classes.
 *
 * Exported: IndexPatch, IndexReversePatch.
 *
 * A patch class names a character by a small index of its own instead of its index
 * in a code set: the common classes -1..-31 (punctuation and symbols of all four
 * double-byte sets) and, for Shift-JIS only, the Japanese classes 1..280 (symbols,
 * hiragana, katakana). IndexPatch looks up the code of a class in the set's row of
 * the patch tables and converts that code to its class index; IndexReversePatch
 * searches the set's reverse list of (index, class) pairs, and for Shift-JIS
 * recognises the kana by their codes. The reverse lists are the recognizer's own
 * and are kept as they are: they fold some characters to other classes than the
 * ones they come from, and leave some unfolded. */
#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {
namespace {

constexpr int common_classes = 31;

/* The code of the common class -k at [set][k - 1]. */
constexpr uint16_t common_patch_codes[4][common_classes] = {
    /* BIG5 */
    {0xA143, 0xA142, 0xA141, 0xA146, 0xA147, 0xA1BC, 0xA440, 0xA144, 0xA158, 0xA1B4,
     0xA175, 0xA176, 0xA179, 0xA17A, 0xA14C, 0xA14B, 0xA177, 0xA178, 0xA17B, 0xA17C,
     0xA15F, 0xA160, 0xA155, 0xA14F, 0xA258, 0xA16D, 0xA16E, 0xA1BB, 0xA1BD, 0xA1B6,
     0xA1BF},
    /* GB */
    {0xA1A3, 0xA1A2, 0xA3AC, 0xA3BB, 0xA3BA, 0xA1F5, 0xD2BB, 0xA1A4, 0xA3AD, 0xA1F1,
     0xA1B8, 0xA1B9, 0xA1BA, 0xA1BB, 0xA1A7, 0xA1AD, 0xA1B8, 0xA1B9, 0xA1BA, 0xA1BB,
     0xA3A8, 0xA3A9, 0xA3FC, 0xA3AE, 0xA1E3, 0xA1B6, 0xA1B7, 0xA1F4, 0xA1F6, 0xA1F8,
     0xA1F8},
    /* SJIS */
    {0x8142, 0x8141, 0x8143, 0x8147, 0x8146, 0x81A0, 0x88EA, 0x8145, 0x815D, 0x819C,
     0x8175, 0x8176, 0x8177, 0x8178, 0x8164, 0x8163, 0x8175, 0x8176, 0x8177, 0x8178,
     0x8169, 0x816A, 0x8162, 0x8144, 0x818B, 0x8173, 0x8174, 0x819F, 0x81A1, 0x81A3,
     0x81A5},
    /* KSC */
    {0xA1A3, 0xA1A2, 0xA3AC, 0xA3BB, 0xA3BA, 0xA1E0, 0xECE9, 0xA3AE, 0xA1AA, 0xA1DC,
     0xA1B8, 0xA1B9, 0xA1BA, 0xA1BB, 0xA1A5, 0xA1A6, 0xA1B8, 0xA1B9, 0xA1BA, 0xA1BB,
     0xA3A8, 0xA3A9, 0xA3FC, 0xA3AE, 0xA2AA, 0xA1EC, 0xA1ED, 0xA1DF, 0xA1E1, 0xA1E3,
     0xA1E5},
};

/* The Japanese classes 1..49 stand for 0x81 * 256 + the k-th byte. */
constexpr uint8_t japanese_symbol_trails[49] = {
    0x41, 0x46, 0x47, 0x48, 0x49,                               /* 1..5 */
    0x56, 0x57, 0x58, 0x5E, 0x5F, 0x60,                         /* 6..11 */
    0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E,                         /* 12..17 */
    0x73, 0x74, 0x75, 0x76, 0x79, 0x7A,                         /* 18..23 */
    0x7B, 0x7E, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, /* 24..33 */
    0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, /* 34..43 */
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,                         /* 44..49 */
};

/* The Japanese classes 90..110. */
constexpr uint16_t japanese_fixed_codes[21] = {
    0x819C, 0x819F, 0x81A1, 0x81A3, 0x81A5,         /* 90..94 */
    0x8179, 0x817A, 0x8179, 0x817A, 0x8160, 0x8160, /* 95..100 */
    0x8169, 0x816A, 0x8175, 0x8176, 0x8175, 0x8176, /* 101..106 */
    0x8157, 0x8158, 0x818F, 0x81A7,                 /* 107..110 */
};

/* The code of a Japanese class, 0 for an index that is none. */
uint16_t japanese_patch_code(int32_t k)
{
    if (k >= 1 && k <= 49)
        return static_cast<uint16_t>(0x8100 | japanese_symbol_trails[k - 1]);
    if (k >= 90 && k <= 110)
        return japanese_fixed_codes[k - 90];
    if (k >= 112 && k <= 194)
        return static_cast<uint16_t>(0x8200 + k + 0x2F);   /* hiragana 0x829F..0x82F1 */
    if (k >= 195 && k <= 257)
        return static_cast<uint16_t>(0x8300 + k - 0x83);   /* katakana 0x8340..0x837E */
    if (k >= 258 && k <= 280)
        return static_cast<uint16_t>(0x8300 + k - 0x82);   /* katakana 0x8380..0x8396 */
    return 0;
}

struct reverse_pair {
    int32_t index;
    int32_t patch_class;
};

constexpr reverse_pair big5_reverse[] = {
    {19315, -1}, {19314, -2}, {19313, -3}, {19318, -4}, {19319, -5}, {19402, -6},
    {19316, -8}, {19336, -9}, {19394, -10}, {19365, -11}, {19366, -12}, {19369, -13},
    {19370, -14}, {19324, -15}, {19323, -16}, {19367, -17}, {19368, -18}, {19371, -19},
    {19372, -20}, {19333, -23}, {19327, -24}, {19493, -25}, {19357, -26}, {19358, -27},
    {19401, -28}, {19403, -29}, {19396, -30}, {19405, -31}, {19343, -40}, {19344, -41},
};
constexpr reverse_pair gb_reverse[] = {
    {6766, -1}, {6765, -2}, {6963, -3}, {6978, -4}, {6977, -5}, {6848, -6},
    {6964, -9}, {6844, -10}, {6787, -11}, {6788, -12}, {6789, -13}, {6790, -14},
    {6770, -15}, {6776, -16}, {6959, -21}, {6960, -22}, {7043, -23}, {6965, -24},
    {6830, -25}, {6785, -26}, {6786, -27}, {6847, -28}, {6849, -29}, {6851, -30},
};
constexpr reverse_pair sjis_reverse[] = {
    {6632, -1}, {6631, -2}, {6633, -3}, {6637, -4}, {6636, -5}, {6635, -8},
    {6659, -9}, {6721, -10}, {6683, -11}, {6684, -12}, {6685, -13}, {6686, -14},
    {6666, -15}, {6665, -16}, {6664, -23}, {6634, -24}, {6641, -25}, {6681, -26},
    {6682, -27}, {6724, -28}, {6726, -29}, {6728, -30}, {6730, -31},
    {6687, 97}, {6688, 98}, {6662, 100}, {6671, 101}, {6672, 102}, {6653, 107},
    {6654, 108}, {6708, 109}, {6732, 110},
};
constexpr reverse_pair ksc_reverse[] = {
    {3, -1}, {2, -2}, {200, -3}, {215, -4}, {214, -5}, {64, -6}, {202, -8},
    {10, -9}, {60, -10}, {24, -11}, {25, -12}, {26, -13}, {27, -14}, {5, -15},
    {6, -16}, {196, -21}, {197, -22}, {280, -23}, {104, -25}, {76, -26}, {77, -27},
    {63, -28}, {65, -29}, {67, -30}, {69, -31},
};

struct reverse_list {
    const reverse_pair *pairs;
    int count;
};

template <int N> constexpr reverse_list list_of(const reverse_pair (&pairs)[N])
{
    return {pairs, N};
}

constexpr reverse_list reverse_lists[4] = {
    list_of(big5_reverse), list_of(gb_reverse), list_of(sjis_reverse), list_of(ksc_reverse),
};

using code_to_index_fn = int32_t (*)(uint32_t);
constexpr code_to_index_fn code_to_index_of_set[4] = {
    BIG5_to_index, GB_to_index, SJIS_to_index, KSC_to_index,
};

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t IndexPatch(int32_t code_set, int32_t index)
{
    const uint32_t set = static_cast<uint32_t>(code_set) & 0xFFFF;
    if (set > CODE_KSC)
        return index;
    if (index >= -common_classes && index <= -1)
        return code_to_index_of_set[set](common_patch_codes[set][-index - 1]);
    if (set == CODE_SJIS)
        if (const uint16_t code = japanese_patch_code(index))
            return SJIS_to_index(code);
    return index;
}

OCRK_API int32_t IndexReversePatch(int32_t code_set, int32_t index)
{
    const uint32_t set = static_cast<uint32_t>(code_set) & 0xFFFF;
    if (set > CODE_KSC)
        return index;
    const reverse_list &list = reverse_lists[set];
    for (int i = 0; i < list.count; ++i)
        if (list.pairs[i].index == index)
            return list.pairs[i].patch_class;
    if (set == CODE_SJIS) {
        const int32_t code = Index_to_SJIS(index);
        if (code >= 0x829F && code <= 0x82F1)
            return code - 0x822F;
        if (code >= 0x8340 && code <= 0x837E)
            return code - 0x827D;
        if (code >= 0x8380 && code <= 0x8396)
            return code - 0x827E;
    }
    return index;
}

} // extern "C"
