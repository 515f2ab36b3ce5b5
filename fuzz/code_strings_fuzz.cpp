// code_strings_fuzz.cpp - arbitrary byte strings read as text of the code sets,
// under every pair of display and index code sets: convert_string_to_display_code,
// OCR_AppendStringToLineStructure and OCR_InitClassIIFilter.
//
// Input: one byte each of display and index code set (mostly one of the known
// sets, else the byte itself), one byte choosing the function, then its text up
// to its first zero byte; for the append also the number of characters already on
// the line, the field tag and a limit on the character pool (0: none, else the
// pool holds only n - 1 records); for the filter a few class indexes to probe.
//
// Every text is a heap block of exactly its bytes and terminator. The conversion
// writes into a block of exactly the source's length plus one and is held
// against the documented walk: a lead byte of the index set (CChHigh) and the
// byte after it form one character converted by BIG5_to_GBs or GB_to_BIG5s, a
// lead byte before the terminator and every other byte are copied; the same sets
// copy the text, every other pair gives an empty text; converting in place gives
// the same bytes. The append must add one character per code of the same walk,
// each as Code_to_index_for_train_with_offset makes it and otherwise as the pool
// hands it out, as many as the pool can give. The filter must mark exactly the
// indexes of the text's pairs, which the probes show by swapping or not.
#include <set>
#include <string>
#include <vector>

#include "codecvt/code_params.h"
#include "fuzz_support.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/results.h"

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

// The codes of a text as the append reads it.
std::vector<uint32_t> codes_of(const std::string &text, uint8_t index) {
    std::vector<uint32_t> codes;
    const auto *s = reinterpret_cast<const unsigned char *>(text.c_str());
    for (size_t i = 0; s[i];) {
        if (ocrk::detail::is_lead_byte(index, s[i]) && s[i + 1]) {
            codes.push_back(static_cast<uint32_t>(s[i] << 8 | s[i + 1]));
            i += 2;
        } else {
            codes.push_back(s[i++]);
        }
    }
    return codes;
}

void check_append(const std::string &text, uint8_t index, fuzz::Input &in) {
    const int already = in.u8() % 4;
    const int16_t tag = in.i16();
    const int limit = in.u8() % 16;
    line_node *line = line_alloc();
    FUZZ_CHECK(line != OCRK_BAD_PTR);
    std::vector<char_node *> old;
    for (char_node **at = &line->char_list; static_cast<int>(old.size()) < already; at = &(*at)->next) {
        *at = char_alloc();
        FUZZ_CHECK(*at != OCRK_BAD_PTR);
        (*at)->cand_code[0] = static_cast<int32_t>(old.size());
        old.push_back(*at);
    }
    line->char_count = -3;

    std::vector<void *> held;
    if (limit) {
        for (int n = ocrk::detail::pool_free_count(ocrk::detail::POOL_CHAR); n > limit - 1; --n)
            held.push_back(ocrk::detail::char_node_get());
        corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    }
    fuzz::ExactString src(text);
    const int got = OCR_AppendStringToLineStructure(src.p, tag, line);
    corral_fault_disarm_all();
    for (void *r : held) ocrk::detail::char_node_put(static_cast<char_node *>(r));
    corral_console_take();

    const std::vector<uint32_t> codes = codes_of(text, index);
    const size_t made = limit ? std::min<size_t>(codes.size(), static_cast<size_t>(limit - 1)) : codes.size();
    FUZZ_CHECK(got == static_cast<int>(old.size() + made));
    FUZZ_CHECK(line->char_count == got);
    const char_node *c = line->char_list;
    for (char_node *o : old) {
        FUZZ_CHECK(c == o);
        c = c->next;
    }
    for (size_t k = 0; k < made; ++k, c = c->next) {
        FUZZ_CHECK(c);
        char_node want{};
        want.char_type = OCRK_CHAR_UNSET;
        want.cand_count = 1;
        int8_t offset = 0;
        want.cand_code[0] = Code_to_index_for_train_with_offset(codes[k], &offset);
        want.code_offset = offset;
        want.fid_tag = tag;
        want.next = c->next;
        FUZZ_CHECK(std::memcmp(c, &want, sizeof want) == 0);
    }
    FUZZ_CHECK(!c);
    line_free(line);
}

// Whether the filter moves a first candidate of that index behind a common one.
bool filtered(int32_t idx) {
    char_node c{};
    c.char_type = OCRK_CHAR_DOUBLE;
    c.cand_count = 2;
    c.cand_code[0] = idx;
    c.cand_code[1] = -65;
    OCR_RemoveClassIICharacter(&c);
    FUZZ_CHECK(c.cand_code[0] == idx || (c.cand_code[0] == -65 && c.cand_code[1] == idx));
    return c.cand_code[0] != idx;
}

void check_class_ii(const std::string &text, fuzz::Input &in) {
    fuzz::ExactString src(text);
    FUZZ_CHECK(OCR_InitClassIIFilter(src.p) == 1);
    std::set<int32_t> marked;
    const auto *s = reinterpret_cast<const unsigned char *>(src.p);
    for (size_t i = 0; s[i]; i += 2) {
        const int32_t idx = Code_to_index_for_train(static_cast<uint32_t>(s[i] << 8 | s[i + 1]));
        if (idx >= 0 && idx < 15000) marked.insert(idx);
        if (!s[i + 1]) break;
    }
    std::vector<int32_t> probes(marked.begin(), marked.end());
    if (probes.size() > 16) probes.resize(16);
    for (int k = 0; k < 16 && !in.empty(); ++k) probes.push_back(in.i16());
    for (int32_t idx : probes) FUZZ_CHECK(filtered(idx) == (marked.count(idx) > 0));
    OCR_TermClassIIFilter();
    for (int32_t idx : probes) FUZZ_CHECK(!filtered(idx));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::open_pools();
    fuzz::Input in(data, size);
    const uint8_t display = code_set(in.u8());
    const uint8_t index = code_set(in.u8());
    const uint8_t choice = in.u8();
    const std::string text = in.until_zero();

    SetCodeParameter(display, index);
    const fuzz::Live before = fuzz::Live::now();
    switch (choice % 3) {
    case 0: check_display_code(text, display, index); break;
    case 1: check_append(text, index, in); break;
    default: check_class_ii(text, in); break;
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
    return 0;
}
