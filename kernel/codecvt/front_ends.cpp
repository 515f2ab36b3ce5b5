/* front_ends.cpp - code front ends: display codes to class indexes and back.
 *
 * Exported: Code_to_index_for_train, Code_to_index_for_train_with_offset,
 * Code_to_index, Index_to_code, Index_to_code_with_offset, CodeToIndex, IndexToCode.
 * Internal: unicode_code_page, code_to_unicode, unicode_to_code.
 *
 * The application shows text in the display code set while the recognizer names
 * characters by class indexes of the index code set. The front ends read both
 * parameters at every call. The index side picks the single-character conversion
 * (BIG5, GB, Shift-JIS, KSC, or single bytes only for the English sets); when the
 * two sides are BIG5 and GB in either order the code is transcoded on the way, and
 * when the display side is Unicode the code is a UTF-16 unit, converted one
 * character at a time through the code page of the index set. Code_to_index reads
 * the parameters the other way round (the display set picks the conversion, the
 * index set names the code's side); CodeToIndex and IndexToCode use the index set
 * alone.
 *
 * One simplified character may stand for several traditional ones (干 for 幹, 乾,
 * 干, 榦). The offset forms keep the traditional character's position among the
 * forms of its simplified one, so that a BIG5 text recognized in GB comes back in
 * the same traditional characters. */
#include <cstdint>

#include "codecvt/code_pages.h"
#include "codecvt/code_params.h"
#include "codecvt/front_ends.h"
#include "codecvt/internal.h"
#include "platform/code_page_services.h"

namespace ocrk::detail {
namespace {

namespace platform = ocrk::platform;

/* Code page 0: the system's default ANSI code page. */
constexpr unsigned default_ansi_code_page = 0;

bool single_byte_set(uint8_t set) { return set == CODE_ENGLISH || set == 255; }

/* The class index of a code in a single-byte set: its negated low 16 bits, 0 for a
 * double-byte code. */
int32_t single_byte_index(uint32_t code)
{
    return DBCS(code) ? 0 : -static_cast<int32_t>(code & 0xFFFF);
}

/* The code of a class index in a single-byte set: the negated index for -32 and
 * below (as 16 bits), else 0. */
uint16_t single_byte_code(int32_t index)
{
    return index <= -32 ? static_cast<uint16_t>(-static_cast<int64_t>(index)) : 0;
}

/* The code that the BIG5/GB steps give a code of the other side, when the index
 * side is BIG5 or GB and the code side the other one. */
uint32_t to_index_side(uint8_t index_side, uint8_t code_side, uint32_t code)
{
    if (index_side == CODE_BIG5 && code_side == CODE_GB)
        return GB_to_BIG5s(code);
    if (index_side == CODE_GB && code_side == CODE_BIG5)
        return BIG5_to_GBs(code);
    return code;
}

/* Code to index, the index side selecting the conversion and the code side
 * saying whether the code must be transcoded first; 0 for Shift-JIS and KSC
 * from another side, and for unsupported sets. */
int32_t code_to_index_of(uint8_t index_side, uint8_t code_side, uint32_t code)
{
    switch (index_side) {
    case CODE_BIG5: return BIG5_to_index(to_index_side(index_side, code_side, code));
    case CODE_GB: return GB_to_index(to_index_side(index_side, code_side, code));
    case CODE_SJIS: return code_side == CODE_SJIS ? SJIS_to_index(code) : 0;
    case CODE_KSC: return code_side == CODE_KSC ? KSC_to_index(code) : 0;
    default: return single_byte_set(index_side) ? single_byte_index(code) : 0;
    }
}

/* Index to code in the index set alone; supported says whether the set is one. */
uint16_t index_to_code_of(uint8_t set, int32_t index, bool &supported)
{
    supported = true;
    switch (set) {
    case CODE_BIG5: return Index_to_BIG5(index);
    case CODE_GB: return Index_to_GB(index);
    case CODE_SJIS: return Index_to_SJIS(index);
    case CODE_KSC: return Index_to_KSC(index);
    default:
        supported = single_byte_set(set);
        return supported ? single_byte_code(index) : 0;
    }
}

/* Index to display code: the index set's code, transcoded between BIG5 and GB,
 * then turned into a UTF-16 unit for a Unicode display set. pick chooses among
 * the traditional forms of a GB character shown in BIG5. */
template <class Pick> uint16_t index_to_display(int32_t index, Pick pick)
{
    const uint8_t display = display_code_set(), set = index_code_set();
    bool supported = false;
    uint16_t code = index_to_code_of(set, index, supported);
    if (!supported)
        return 0;
    if (set == CODE_BIG5 && display == CODE_GB)
        code = BIG5_to_GBs(code);
    else if (set == CODE_GB && display == CODE_BIG5)
        code = pick(code);
    if (display == CODE_UNICODE)
        code = code_to_unicode(code, set);
    return code;
}

/* The code on the index side of a display code for training: a UTF-16 unit is
 * first converted into the index set. */
uint32_t display_code_for_train(uint32_t code)
{
    if (display_code_set() == CODE_UNICODE)
        return unicode_to_code(code, index_code_set());
    return code;
}

} // namespace

unsigned unicode_code_page(uint8_t code_set, int (*is_valid)(unsigned))
{
    unsigned cp = 1252;
    switch (code_set) {
    case CODE_BIG5: cp = 950; break;
    case CODE_GB: cp = 936; break;
    case CODE_SJIS: cp = 932; break;
    case CODE_KSC: cp = 949; break;
    default: break;
    }
    return is_valid(cp) ? cp : default_ansi_code_page;
}

uint16_t code_to_unicode(uint32_t code, uint8_t code_set)
{
    code &= 0xFFFF;
    char bytes[2] = {static_cast<char>(code), 0};
    int length = 1;
    if (code >= 0x100) {
        bytes[0] = static_cast<char>(code >> 8);
        bytes[1] = static_cast<char>(code & 0xFF);
        length = 2;
    }
    uint16_t wide[8] = {};
    OCR_MultiByteToWideChar(unicode_code_page(code_set, platform::IsValidCodePage),
                            OCRK_MB_PRECOMPOSED, bytes, length, wide, 8);
    return wide[0];
}

uint16_t unicode_to_code(uint32_t unit, uint8_t code_set)
{
    const unsigned cp = unicode_code_page(code_set, platform::IsValidCodePage);
    const uint16_t wide[8] = {static_cast<uint16_t>(unit & 0xFFFF)};
    char bytes[8] = {};
    int n = OCR_WideCharToMultiByte(cp, OCRK_WC_COMPOSITECHECK, wide, 1, bytes, 8, nullptr,
                                    nullptr);
    /* The code-table files convert only towards Unicode: with one selected for
     * this code page the system converts back, as it does when the file is
     * absent, so that the answer does not hang on an earlier conversion. */
    const code_table_view t = selected_code_table();
    if (n == 0 && t.selected && t.code_page == cp && t.kind == file_table_kind)
        n = platform::WideCharToMultiByte(cp, OCRK_WC_COMPOSITECHECK, wide, 1, bytes, 8,
                                          nullptr, nullptr);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    if (n == 1)
        return b[0];
    if (n == 2)
        return static_cast<uint16_t>(b[0] << 8 | b[1]);
    return 0;
}

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t Code_to_index_for_train(uint32_t code)
{
    code = display_code_for_train(code);
    return code_to_index_of(index_code_set(), display_code_set(), code);
}

OCRK_API int32_t Code_to_index_for_train_with_offset(uint32_t code, int8_t *offset)
{
    if (offset)
        *offset = 0;
    if (index_code_set() != CODE_GB || display_code_set() != CODE_BIG5)
        return Code_to_index_for_train(code);
    const uint16_t big5 = static_cast<uint16_t>(code & 0xFFFF);
    const uint16_t gb = BIG5_to_GBs(big5);
    uint16_t forms[8] = {};
    const int32_t n = GB_to_BIG5(gb, forms);
    for (int32_t i = 0; i < n && offset; ++i) {
        if (forms[i] == big5) {
            *offset = static_cast<int8_t>(i);
            break;
        }
    }
    return GB_to_index(gb);
}

OCRK_API int32_t Code_to_index(uint32_t code)
{
    const uint8_t display = display_code_set();
    if (display == CODE_UNICODE)
        return 0;
    return code_to_index_of(display, index_code_set(), code);
}

OCRK_API uint16_t Index_to_code(int32_t index)
{
    return index_to_display(index, [](uint16_t gb) { return GB_to_BIG5s(gb); });
}

OCRK_API uint16_t Index_to_code_with_offset(int32_t index, int32_t position)
{
    const int8_t at = static_cast<int8_t>(position & 0xFF);
    return index_to_display(index, [at](uint16_t gb) {
        uint16_t forms[8] = {};
        const int32_t n = GB_to_BIG5(gb, forms);
        return at >= 0 && at < n ? forms[at] : forms[0];
    });
}

OCRK_API int32_t CodeToIndex(uint32_t code)
{
    const uint8_t set = index_code_set();
    return code_to_index_of(set, set, code);
}

OCRK_API uint16_t IndexToCode(int32_t index)
{
    bool supported = false;
    return index_to_code_of(index_code_set(), index, supported);
}

} // extern "C"
