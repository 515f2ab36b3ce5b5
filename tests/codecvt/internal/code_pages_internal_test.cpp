// Code-page internals: what a selection counts in each table, the row lookup and
// the long conversions against the plain binary search, the reverse lookup,
// damaged files read only up to their end (the end of the table's heap block,
// which AddressSanitizer guards), and the code page of each code set for the
// Unicode steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "code_tables.h"
#include "codecvt/code_pages.h"
#include "codecvt/code_params.h"
#include "codecvt/front_ends.h"
#include "corral_testing.h"

namespace {

using namespace ocrk_test;
using namespace ocrk::detail;

struct CodePagesInternal : CodeTables {
    // Selects code page 950 with the given bytes as "big5.bin".
    bool select_big5_file(const std::string &bytes) {
        release_code_table();
        write("big5.bin", bytes);
        return select_code_table(950);
    }
};

std::string terminator() { return record_bytes({{0xFFFF, 0}}); }

// Records of ascending codes from first, one unit each.
std::vector<Record> rising(uint16_t first, int count, int step = 1) {
    std::vector<Record> r;
    for (int i = 0; i < count; ++i)
        r.push_back({static_cast<uint16_t>(first + i * step), static_cast<uint16_t>(0x3000 + i)});
    return r;
}

TEST_F(CodePagesInternal, EntriesOfEachTable) {
    struct Builtin { unsigned cp; int entries; } const builtins[] = {
        {1250, 251}, {1251, 255}, {1252, 251}, {1253, 239}};
    for (const Builtin &b : builtins) {
        ASSERT_TRUE(select_code_table(b.cp));
        const code_table_view v = selected_code_table();
        EXPECT_EQ(v.kind, builtin_table_kind);
        EXPECT_EQ(v.entries, b.entries) << b.cp;
        EXPECT_TRUE(v.terminated);
    }
    use_committed_tables();
    for (const TableFile &f : table_files) {
        ASSERT_TRUE(select_code_table(f.code_page)) << f.name;
        const code_table_view v = selected_code_table();
        EXPECT_EQ(v.kind, file_table_kind);
        EXPECT_EQ(v.entries, static_cast<int32_t>(read_records(codetable_dir() + f.name).size())) << f.name;
        EXPECT_TRUE(v.terminated);
    }
    EXPECT_FALSE(select_code_table(437));
    EXPECT_FALSE(selected_code_table().selected);

    use_own_folder();
    std::string many;
    for (int i = 0; i < 70000; ++i) many += record_bytes({{static_cast<uint16_t>(i % 0xFFFF), 1}});
    struct File { const char *why; std::string bytes; bool selected; int32_t entries; bool terminated; } const files[] = {
        {"terminator in the middle", record_bytes(rising(0x41, 3)) + terminator() + record_bytes(rising(0x50, 2)),
         true, 3, true},
        {"terminator first", terminator() + record_bytes(rising(0x41, 3)), true, 0, true},
        {"no terminator", record_bytes(rising(0x41, 5)), true, 5, false},
        {"cut in a record", record_bytes(rising(0x41, 5)) + "\x01\x02\x03", true, 5, false},
        {"one record", record_bytes(rising(0x41, 1)), true, 1, false},
        {"three bytes", "\x41\x00\x41", false, 0, false},
        {"more than 65536 records, none the terminator", many, true, 65536, false},
    };
    for (const File &f : files) {
        EXPECT_EQ(select_big5_file(f.bytes), f.selected) << f.why;
        const code_table_view v = selected_code_table();
        EXPECT_EQ(v.entries, f.entries) << f.why;
        EXPECT_EQ(v.terminated, f.terminated) << f.why;
    }
}

// The row lookup answers what the binary search over all records answers, for
// every code, on the library's tables and on tables it cannot speed up.
TEST_F(CodePagesInternal, LookupMatchesThePlainSearch) {
    auto all_codes_agree = [](const char *what) {
        for (uint32_t c = 0; c <= 0xFFFF; ++c) {
            const uint16_t code = static_cast<uint16_t>(c);
            ASSERT_EQ(code_table_lookup(code), code_table_lookup_by_search(code)) << what << " " << std::hex << c;
        }
    };
    for (unsigned cp : {1250u, 1251u, 1252u, 1253u}) {
        ASSERT_TRUE(select_code_table(cp));
        all_codes_agree("built-in");
    }
    use_committed_tables();
    for (const TableFile &f : table_files) {
        ASSERT_TRUE(select_code_table(f.code_page));
        all_codes_agree(f.name);
    }
    use_own_folder();
    std::vector<Record> gaps = rising(0x8140, 40, 3);
    const std::vector<Record> more = rising(0xA140, 200, 2);
    gaps.insert(gaps.end(), more.begin(), more.end());
    struct File { const char *why; std::string bytes; } const files[] = {
        {"rows with gaps", record_bytes(gaps) + terminator()},
        {"rising without a terminator", record_bytes(gaps)},
        {"unsorted", record_bytes({{0xA4A4, 1}, {0x41, 2}, {0xB000, 3}, {0x8140, 4}, {0x42, 5}}) + terminator()},
        {"a code twice", record_bytes({{0x41, 1}, {0x42, 2}, {0x42, 3}, {0x43, 4}}) + terminator()},
        {"only the terminator", terminator()},
        {"4 KB of zeros", std::string(4096, '\0')},
    };
    for (const File &f : files) {
        ASSERT_TRUE(select_big5_file(f.bytes)) << f.why;
        all_codes_agree(f.why);
    }
    // a code found where the plain search finds it, the terminator included
    ASSERT_TRUE(select_big5_file(record_bytes(gaps) + record_bytes({{0xFFFF, 0x1234}})));
    EXPECT_EQ(code_table_lookup(0x8140 + 3), 0x3001);
    EXPECT_EQ(code_table_lookup(0x8140 + 4), 0);
    EXPECT_EQ(code_table_lookup(0xA140 + 2 * 199), 0x3000 + 199) << "in the next row";
    EXPECT_EQ(code_table_lookup(0xFFFF), 0x1234);
    release_code_table();
    EXPECT_EQ(code_table_lookup(0x41), 0) << "nothing selected";
}

// What OCR_MultiByteToWideChar writes through the selected file table into a
// buffer of cap + 2 units filled with 0xEEEE, and its answer as the last unit.
std::vector<uint16_t> to_wide(const std::string &mb, int32_t len, int32_t cap) {
    std::vector<uint16_t> out(static_cast<std::size_t>(cap) + 2, 0xEEEE);
    out.back() = static_cast<uint16_t>(OCR_MultiByteToWideChar(950, 0, mb.c_str(), len, out.data(), cap));
    return out;
}

// The same, as the conversion is described, each code found by the plain search.
std::vector<uint16_t> to_wide_by_search(const std::string &mb, int32_t len, int32_t cap, uint8_t index_set) {
    std::vector<uint16_t> out(static_cast<std::size_t>(cap) + 2, 0xEEEE);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(mb.c_str());
    std::size_t left = len < 0 ? SIZE_MAX : static_cast<std::size_t>(len);
    int32_t n = 0;
    while (left > 0 && n < cap) {
        if (in[0] == 0) {
            out[n] = 0;
            break;
        }
        const bool pair = left >= 2 && in[1] != 0 && is_lead_byte(index_set, in[0]);
        out[n++] = code_table_lookup_by_search(pair ? static_cast<uint16_t>(in[0] << 8 | in[1]) : in[0]);
        in += pair ? 2 : 1;
        left -= pair ? 2 : 1;
    }
    out.back() = static_cast<uint16_t>(n);
    return out;
}

// Random bytes, zeros and lead bytes among them.
std::string random_text(uint32_t &seed, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        s += static_cast<char>(r % 97 == 0 ? 0 : r & 0xFF);
    }
    return s;
}

// Long conversions (which go through a direct index of the codes when the table
// rises strictly and the block can be had) write what the plain search gives, for
// every two-byte code and every single byte, and for random texts of every length
// and capacity near the ends; a failed allocation changes nothing and keeps no
// block.
TEST_F(CodePagesInternal, LongConversionMatchesThePlainSearch) {
    std::string every_code;
    for (uint32_t c = 0x100; c <= 0xFFFF; ++c)
        if ((c & 0xFF) != 0) every_code += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    for (uint32_t c = 1; c <= 0xFF; ++c) every_code += {static_cast<char>(c), 'A'};
    auto agree = [&](const char *what, uint8_t index_set) {
        SCOPED_TRACE(what);
        SetCodeParameter(CODE_BIG5, index_set);
        const int32_t all = static_cast<int32_t>(every_code.size());
        ASSERT_EQ(to_wide(every_code, all, all), to_wide_by_search(every_code, all, all, index_set));
        uint32_t seed = 17;
        for (int k = 0; k < 300; ++k) {
            const std::string text = random_text(seed, 17 + seed % 400);
            const int32_t n = static_cast<int32_t>(text.size());
            const int32_t len = k % 5 == 0 ? -1 : n - static_cast<int32_t>(seed >> 3) % 3;
            const int32_t cap = k % 3 == 0 ? n : n / 2 + static_cast<int32_t>(seed >> 5) % 3;
            ASSERT_EQ(to_wide(text, len, cap), to_wide_by_search(text, len, cap, index_set))
                << "text " << k << ", length " << len << ", capacity " << cap;
        }
    };
    use_own_folder();
    for (const TableFile &f : table_files) {
        // each file as the table of 950, under its own lead-byte rule and the other
        ASSERT_TRUE(select_big5_file(read_bytes(codetable_dir() + f.name))) << f.name;
        agree(f.name, f.index_set);
        agree(f.name, f.index_set == CODE_SJIS ? CODE_BIG5 : CODE_SJIS);
        const long heap = corral_live_heap_blocks();
        release_code_table();
        EXPECT_EQ(corral_live_heap_blocks(), heap - 2) << "the release frees the index and the file's copy";
    }
    std::vector<Record> gaps = rising(0x8140, 40, 3);
    const std::vector<Record> more = rising(0xA140, 200, 2);
    gaps.insert(gaps.end(), more.begin(), more.end());
    struct File { const char *why; std::string bytes; } const files[] = {
        {"the terminator with a unit", record_bytes(gaps) + record_bytes({{0xFFFF, 0x1234}})},
        {"rising without a terminator", record_bytes(gaps)},
        {"unsorted", record_bytes({{0xA4A4, 1}, {0x41, 2}, {0xB000, 3}, {0x8140, 4}, {0x42, 5}}) + terminator()},
        {"a code twice", record_bytes({{0x41, 1}, {0x42, 2}, {0x42, 3}, {0x43, 4}}) + terminator()},
    };
    for (const File &f : files) {
        ASSERT_TRUE(select_big5_file(f.bytes)) << f.why;
        agree(f.why, CODE_BIG5);
    }

    ASSERT_TRUE(select_big5_file(read_bytes(codetable_dir() + "big5.bin")));
    const long heap = corral_live_heap_blocks();
    corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
    agree("no index to be had", CODE_BIG5);
    corral_fault_disarm_all();
    EXPECT_EQ(corral_live_heap_blocks(), heap);
    agree("the index made at the next call", CODE_BIG5);
    EXPECT_EQ(corral_live_heap_blocks(), heap + 1);
    release_code_table();
    EXPECT_EQ(corral_live_heap_blocks(), heap - 1) << "the index and the file's copy freed";
}

TEST_F(CodePagesInternal, ReverseLookupTakesTheFirstRecord) {
    ASSERT_TRUE(select_code_table(1252));
    EXPECT_EQ(code_table_reverse_lookup(0x20AC), 0x80);
    EXPECT_EQ(code_table_reverse_lookup(0x4E2D), 0);
    use_own_folder();
    ASSERT_TRUE(select_big5_file(record_bytes({{0x41, 7}, {0x42, 8}, {0x43, 7}, {0xFFFF, 9}})));
    EXPECT_EQ(code_table_reverse_lookup(7), 0x41);
    EXPECT_EQ(code_table_reverse_lookup(9), 0) << "the terminator's unit is no character";
    release_code_table();
    EXPECT_EQ(code_table_reverse_lookup(7), 0) << "nothing selected";
}

// Damaged files: the table is a heap block of exactly the bytes read, past whose
// end AddressSanitizer stops any read.
TEST_F(CodePagesInternal, DamagedFileIsReadOnlyToItsEnd) {
    use_own_folder();
    std::vector<Record> unsorted = rising(0x8140, 1023);
    std::swap(unsorted[10], unsorted[900]);
    struct File { const char *why; std::string bytes; int32_t entries; } const files[] = {
        {"whole records, no terminator", record_bytes(rising(0x8140, 1023)), 1023},
        {"cut in the last record", record_bytes(rising(0x8140, 1023)) + "\x12\x34", 1023},
        {"unsorted, no terminator", record_bytes(unsorted), 1023},
    };
    for (const File &f : files) {
        SCOPED_TRACE(f.why);
        ASSERT_TRUE(select_big5_file(f.bytes));
        const code_table_view v = selected_code_table();
        EXPECT_EQ(v.entries, f.entries);
        EXPECT_FALSE(v.terminated);
        ASSERT_EQ(v.size, f.bytes.size());
        for (uint32_t c = 0; c <= 0xFFFF; ++c) {
            code_table_lookup(static_cast<uint16_t>(c));
            code_table_lookup_by_search(static_cast<uint16_t>(c));
        }
        code_table_reverse_lookup(0xFFFF);
        std::string text;
        for (int i = 0; i < 3000; ++i) text += {static_cast<char>(0x81 + i % 0x7F), static_cast<char>(0x40 + i % 0xBF)};
        std::vector<uint16_t> out(text.size());
        EXPECT_EQ(OCR_MultiByteToWideChar(950, 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                          static_cast<int32_t>(out.size())),
                  3000);
    }
}

int refuse_all(unsigned) { return 0; }
int accept_all(unsigned) { return 1; }

TEST_F(CodePagesInternal, CodePageOfEachCodeSet) {
    struct Case { uint8_t set; unsigned cp; } const cases[] = {
        {CODE_BIG5, 950}, {CODE_GB, 936}, {CODE_SJIS, 932}, {CODE_KSC, 949},
        {CODE_ENGLISH, 1252}, {CODE_UNICODE, 1252}, {255, 1252}, {77, 1252},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(unicode_code_page(c.set, accept_all), c.cp) << int(c.set);
        EXPECT_EQ(unicode_code_page(c.set, refuse_all), 0u) << "the default ANSI code page instead";
    }
}

// The Unicode steps give the same answers whether or not a code-table file is
// selected for the code page.
TEST_F(CodePagesInternal, UnicodeStepsWithAndWithoutTheFile) {
    struct Case { uint8_t set; uint16_t code, unit; } const cases[] = {
        {CODE_BIG5, 0xA4A4, 0x4E2D}, {CODE_GB, 0xD6D0, 0x4E2D}, {CODE_SJIS, 0x82A0, 0x3042},
        {CODE_KSC, 0xB0A1, 0xAC00}, {CODE_BIG5, 'A', 'A'}, {CODE_ENGLISH, 0x80, 0x20AC},
        {CODE_GB, 0, 0},
    };
    for (bool with_file : {false, true}) {
        if (with_file) use_committed_tables(); else use_own_folder();
        for (const Case &c : cases) {
            SetCodeParameter(CODE_UNICODE, c.set);
            EXPECT_EQ(code_to_unicode(c.code, c.set), c.unit) << std::hex << c.code;
            EXPECT_EQ(unicode_to_code(c.unit, c.set), c.code) << std::hex << c.unit;
            if (c.set <= CODE_KSC && c.code > 0xFF) {
                EXPECT_EQ(selected_code_table().selected, with_file);
            }
        }
        release_code_table();
    }
    SetCodeParameter(CODE_UNICODE, CODE_BIG5);
    EXPECT_EQ(unicode_to_code(0x0E01, CODE_BIG5), '?') << "the system's default character";
}

}  // namespace
