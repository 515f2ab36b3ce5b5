// code_strings_fuzz.cpp - arbitrary byte strings through the text conversions
// of the code sets, under every pair of display and index code sets:
// convert_string_to_display_code.
//
// Input: one byte each of display and index code set (mostly one of the known
// sets, else the byte itself), then the text up to its first zero byte.
//
// The conversion writes into a heap block of exactly the source's length plus
// one, and is held against the documented walk: a lead byte of the index set
// (CChHigh) and the byte after it form one character converted by BIG5_to_GBs or
// GB_to_BIG5s, a lead byte before the terminator and every other byte are
// copied; the same sets copy the text, every other pair gives an empty text.
// Converting in place gives the same bytes.
#include <string>

#include "codecvt/internal.h"
#include "fuzz_support.h"
#include "ocrkernel/codecvt.h"

namespace {

uint8_t code_set(uint8_t b) {
    const uint8_t known[] = {CODE_BIG5, CODE_GB, CODE_SJIS, CODE_KSC, CODE_ENGLISH, CODE_UNICODE, 255};
    return b < 0xF0 ? known[b % std::size(known)] : b;
}

// What convert_string_to_display_code answers for src, by the documented walk.
bool expected_display_text(const std::string &src, uint8_t display, uint8_t index, std::string *out) {
    if (display == index) {
        *out = src;
        return true;
    }
    uint16_t (*convert)(uint32_t);
    if (index == CODE_GB && display == CODE_BIG5)
        convert = GB_to_BIG5s;
    else if (index == CODE_BIG5 && display == CODE_GB)
        convert = BIG5_to_GBs;
    else
        return false;
    out->clear();
    const auto *s = reinterpret_cast<const unsigned char *>(src.c_str());
    for (size_t i = 0; s[i];) {
        if (ocrk::detail::is_lead_byte(index, s[i]) && s[i + 1]) {
            const uint16_t c = convert(static_cast<uint32_t>(s[i] << 8 | s[i + 1]));
            *out += static_cast<char>(c >> 8);
            *out += static_cast<char>(c & 0xFF);
            i += 2;
        } else {
            *out += static_cast<char>(s[i++]);
        }
    }
    return true;
}

void check_display_code(const std::string &text, uint8_t display, uint8_t index) {
    fuzz::ExactString src(text);
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    std::memset(out, 0x55, text.size() + 1);
    const int32_t got = convert_string_to_display_code(src.p, out);
    std::string expected;
    if (expected_display_text(text, display, index, &expected)) {
        FUZZ_CHECK(got == static_cast<int32_t>(text.size()));
        FUZZ_CHECK(expected.size() == text.size());
        FUZZ_CHECK(std::memcmp(out, expected.data(), expected.size() + 1) == 0);
    } else {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(out[0] == 0);
    }
    // in place
    const int32_t again = convert_string_to_display_code(src.p, src.p);
    FUZZ_CHECK(again == got);
    if (got) FUZZ_CHECK(std::memcmp(src.p, out, text.size() + 1) == 0);
    std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t display = code_set(in.u8());
    const uint8_t index = code_set(in.u8());
    const std::string text = in.until_zero();

    SetCodeParameter(display, index);
    const fuzz::Live before = fuzz::Live::now();
    check_display_code(text, display, index);
    FUZZ_CHECK(fuzz::Live::now() == before);
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
    return 0;
}
