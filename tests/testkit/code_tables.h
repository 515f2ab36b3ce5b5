// code_tables.h - what the code-page tests share: the committed code-table files,
// the independent peer of the conversions (reference_codec.h), and a fixture that
// starts every test with no code table selected and checks that no mapping
// outlived it.
#ifndef OCRK_TESTS_CODECVT_CODE_TABLES_H
#define OCRK_TESTS_CODECVT_CODE_TABLES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reference_codec.h"
#include "corral_testing.h"
#include "ocrkernel/codecvt.h"
#include "temp_files.h"

namespace ocrk_test {

// The source tree: the environment variable OCRK_SOURCE_DIR, else the compile
// definition of the same name.
inline std::string source_dir() {
    if (const char *env = std::getenv("OCRK_SOURCE_DIR"); env && *env) return env;
    return OCRK_SOURCE_DIR;
}

// The folder of the committed code-table files, with its trailing separator.
inline std::string codetable_dir() { return source_dir() + "/data/codetables/"; }

struct TableFile {
    const char *name;
    unsigned code_page;
    uint8_t index_set;  // the code set whose lead bytes the file's codes use
};

inline const TableFile table_files[] = {
    {"big5.bin", 950, CODE_BIG5},
    {"gb.bin", 936, CODE_GB},
    {"sjis.bin", 932, CODE_SJIS},
    {"ksc.bin", 949, CODE_KSC},
};

inline void PrintTo(const TableFile &f, std::ostream *os) { *os << f.name; }

struct Record {
    uint16_t code, unit;
};

// The records of a table in the file format, up to its terminating record.
inline std::vector<Record> read_records(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        auto le = [&](std::size_t at) {
            return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                         static_cast<unsigned char>(bytes[at + 1]) << 8);
        };
        if (le(i) == 0xFFFF) break;
        out.push_back({le(i), le(i + 2)});
    }
    return out;
}

// The bytes of records in the file format, followed by nothing: the caller adds a
// terminator where the test wants one.
inline std::string record_bytes(const std::vector<Record> &records) {
    std::string out;
    for (const Record &r : records)
        for (uint16_t v : {r.code, r.unit}) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>(v >> 8);
        }
    return out;
}

// The bytes of a code: one below 0x100, else lead byte first.
inline std::string code_bytes(uint16_t code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Any conversion for a code page without a table releases the selected table.
inline void release_code_table_selection() {
    uint16_t w[2];
    OCR_MultiByteToWideChar(20127, 0, "A", 1, w, 2);
}

// Every test starts with the default code parameters, no folder and no table
// selected, and ends with no mapping left.
struct CodeTables : TempFiles {
    void SetUp() override {
        TempFiles::SetUp();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        close_code_converter();
        release_code_table_selection();
        ASSERT_EQ(corral_live_mappings(), 0);
    }
    void TearDown() override {
        release_code_table_selection();
        close_code_converter();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        EXPECT_EQ(corral_live_mappings(), 0) << "a code table stayed mapped";
        TempFiles::TearDown();
    }
    // The test's own folder as the code-table folder.
    void use_own_folder() const { ASSERT_EQ(set_code_converte_path((dir + "/").c_str()), 1); }
    void use_committed_tables() const { ASSERT_EQ(set_code_converte_path(codetable_dir().c_str()), 1); }
};

}  // namespace ocrk_test

#endif
