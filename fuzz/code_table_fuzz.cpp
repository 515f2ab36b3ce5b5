// code_table_fuzz.cpp - arbitrary bytes as a code-table file (or a built-in
// table) through OCR_MultiByteToWideChar and OCR_WideCharToMultiByte.
//
// Input: one byte choosing the code page (bit 2 clear: the file of 932, 936, 949
// or 950; set: the built-in 1250..1253), one byte of index code set, a 16-bit
// table length and the table's bytes, one byte of output capacity (255: one more
// unit than the text has bytes), then the text.
//
// The text is converted from a heap block of exactly its length (so a read past
// mb_len shows), both by length and, from a terminated copy, up to its zero byte.
// Every unit is held against a plain binary search of the table, walking the
// text by the documented rule of lead bytes; the long conversions take the
// table's fast rows, so this compares them with the search on arbitrary, unsorted
// and unterminated tables. A file table converts nothing back; a built-in table
// gives every byte of the text back up to the first byte it lacks. Afterwards no
// mapping and no heap block is left (the copy of the file is freed).
#include <algorithm>
#include <string>
#include <vector>

#include "codecvt/code_pages.h"
#include "codecvt/code_params.h"
#include "fuzz_support.h"
#include "ocrkernel/codecvt.h"

namespace {

struct TableFile {
    uint32_t code_page;
    const char *name;
};
const TableFile table_files[] = {{932, "sjis.bin"}, {936, "gb.bin"}, {949, "ksc.bin"}, {950, "big5.bin"}};

// The units a conversion through the selected table gives, by the documented
// walk: at most cap characters of the left bytes of text, a zero byte ending it.
struct Expected {
    std::vector<uint16_t> units;
    bool zero = false; // stopped at a zero byte
};

Expected expected_units(const std::string &text, size_t left, size_t cap, bool file_table, uint8_t index_set) {
    Expected e;
    const auto *t = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < left && e.units.size() < cap;) {
        const unsigned char b = t[i];
        if (b == 0) {
            e.zero = true;
            break;
        }
        uint16_t code = b;
        size_t used = 1;
        if (file_table && i + 1 < left && t[i + 1] != 0 && ocrk::detail::is_lead_byte(index_set, b)) {
            code = static_cast<uint16_t>(b << 8 | t[i + 1]);
            used = 2;
        }
        const uint16_t unit = ocrk::detail::code_table_lookup_by_search(code);
        FUZZ_CHECK(ocrk::detail::code_table_lookup(code) == unit);
        e.units.push_back(unit);
        i += used;
    }
    return e;
}

void check_conversion(uint32_t cp, const char *mb, int32_t mb_len, size_t left, const std::string &text,
                      size_t cap, bool file_table, uint8_t index_set) {
    auto *wide = static_cast<uint16_t *>(std::malloc(std::max<size_t>(cap, 1) * sizeof(uint16_t)));
    const int32_t got = OCR_MultiByteToWideChar(cp, 0, mb, mb_len, wide, static_cast<int32_t>(cap));
    const ocrk::detail::code_table_view view = ocrk::detail::selected_code_table();
    FUZZ_CHECK(view.selected && view.code_page == cp);
    const Expected e = expected_units(text, left, cap, file_table, index_set);
    FUZZ_CHECK(got == static_cast<int32_t>(e.units.size()));
    FUZZ_CHECK(std::equal(e.units.begin(), e.units.end(), wide));
    if (e.zero && e.units.size() < cap) FUZZ_CHECK(wide[e.units.size()] == 0);
    std::free(wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.u8();
    const uint8_t sets[] = {CODE_BIG5, CODE_GB, CODE_SJIS, CODE_KSC, CODE_ENGLISH, CODE_UNICODE, 255};
    const uint8_t index_set = sets[in.u8() % std::size(sets)];
    const std::string table = in.bytes(in.u16());
    const uint8_t cap_byte = in.u8();
    const std::string text = in.rest();

    const bool file_table = !(choice & 4);
    const uint32_t cp = file_table ? table_files[choice & 3].code_page : 1250 + (choice & 3);
    ocrk::detail::release_code_table();
    set_code_converte_path((fuzz::temp_dir() + "/").c_str());
    if (file_table) fuzz::write_file(fuzz::temp_path(table_files[choice & 3].name), table);
    SetCodeParameter(CODE_BIG5, index_set);
    const fuzz::Live before = fuzz::Live::now();

    // Only a file of at least one record is used; any other goes to the platform.
    if (file_table && table.size() < 4) {
        uint16_t wide[8];
        const char probe[] = "abc";
        FUZZ_CHECK(OCR_MultiByteToWideChar(cp, 0, probe, 3, wide, 8) == 3);
        FUZZ_CHECK(!ocrk::detail::selected_code_table().selected);
        FUZZ_CHECK(fuzz::Live::now() == before);
        return 0;
    }

    const size_t cap = cap_byte == 255 ? text.size() + 1 : cap_byte;
    // by length, from exactly the text's bytes
    char *exact = static_cast<char *>(std::malloc(std::max<size_t>(text.size(), 1)));
    std::memcpy(exact, text.data(), text.size());
    check_conversion(cp, exact, static_cast<int32_t>(text.size()), text.size(), text, cap, file_table, index_set);
    std::free(exact);
    // up to the zero byte
    fuzz::ExactString terminated(text);
    check_conversion(cp, terminated.p, -1, text.size() + 1, text + '\0', cap, file_table, index_set);

    // and back
    const Expected units = expected_units(text, text.size(), text.size(), file_table, index_set);
    std::vector<uint16_t> wide(units.units.begin(), units.units.end());
    const size_t n = std::find(wide.begin(), wide.end(), 0) - wide.begin();
    wide.push_back(0); // never an empty (null) buffer
    char *mb = static_cast<char *>(std::malloc(n + 1));
    std::memset(mb, 0x55, n + 1);
    const int32_t back = OCR_WideCharToMultiByte(cp, 0, wide.data(), static_cast<int32_t>(n), mb,
                                                 static_cast<int32_t>(n + 1), nullptr, nullptr);
    if (file_table) {
        FUZZ_CHECK(back == 0);
        for (size_t i = 0; i <= n; ++i) FUZZ_CHECK(mb[i] == 0x55);
    } else {
        // the built-in tables hold each unit once: every byte comes back
        FUZZ_CHECK(back == static_cast<int32_t>(n));
        FUZZ_CHECK(std::memcmp(mb, text.data(), n) == 0);
    }
    std::free(mb);

    // released, the copy of the file is freed
    ocrk::detail::release_code_table();
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
