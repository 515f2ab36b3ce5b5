// Code-page conversion: the built-in single-byte tables and the code-table files
// against the reference converter, the selection of one table at a time as
// corral's heap shows it, the conversions through a table, and table files
// that are damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "code_tables.h"

namespace {

using namespace ocrk_test;
using U = std::vector<uint16_t>;

// What the multibyte conversion writes, as many units as it answers (plus the zero
// unit it writes after them, when asked for).
struct Wide {
    int32_t result;
    U units;
    bool operator==(const Wide &o) const { return result == o.result && units == o.units; }
};

void PrintTo(const Wide &w, std::ostream *os) {
    *os << "result " << w.result << ", units";
    for (uint16_t u : w.units) *os << " " << std::hex << u << std::dec;
}

Wide to_wide(unsigned cp, const std::string &mb, int32_t len, int32_t cap = 16, int extra = 0) {
    U out(cap > 0 ? cap : 1, 0xEEEE);
    const int32_t r = OCR_MultiByteToWideChar(cp, 0, mb.data(), len, out.data(), cap);
    const int32_t n = r < 0 ? 0 : r + extra;
    return {r, U(out.begin(), out.begin() + std::min<std::size_t>(n, out.size()))};
}

Wide to_wide(unsigned cp, const std::string &mb) { return to_wide(cp, mb, static_cast<int32_t>(mb.size())); }

// Whether a conversion for 950 goes through a table file: those convert nothing
// back from Unicode, the system does.
bool big5_through_file() {
    const uint16_t a = 'A';
    char out[4] = {};
    return OCR_WideCharToMultiByte(950, 0, &a, 1, out, 4, nullptr, nullptr) == 0;
}

// A file's table is a heap block of the selection's own, read when the code page
// is selected and freed when it is released: corral's heap counts show both.
struct CodePages : CodeTables {
    // The heap blocks taken since the test began and still held: while a file's
    // table is selected, its copy, and once a long conversion has made it, the
    // direct index of its codes.
    long blocks_held() const { return corral_live_heap_blocks() - heap_before; }
    // The heap blocks asked for since corral's faults were last armed or
    // disarmed; every read of a table file asks for one.
    static long heap_takes() { return corral_fault_calls(CORRAL_FAULT_HEAP); }
};

// Every byte of 1250..1253 gives the reference's unit, the undefined ones 0, and
// every defined unit goes back to its byte. A C1 control that the reference gives
// for a byte is no character of the code page: the Windows system passes the
// unassigned bytes of 1250..1253 through so (0x81 of 1252 as U+0081), the tables
// leave them undefined, as iconv does.
TEST_F(CodePages, SingleByteTablesMatchTheReference) {
    struct Case { unsigned cp; int defined; } const cases[] = {
        {1250, 251}, {1251, 255}, {1252, 251}, {1253, 239},
    };
    for (const Case &c : cases) {
        ReferenceCodec peer(c.cp);
        ASSERT_TRUE(peer.ok()) << c.cp;
        int defined = 0;
        for (int b = 0; b < 0x100; ++b) {
            const std::string byte(1, static_cast<char>(b));
            auto want = peer.units(byte);
            if (want && want->size() == 1 && (*want)[0] >= 0x80 && (*want)[0] <= 0x9F) want.reset();
            const uint16_t unit = want && want->size() == 1 ? (*want)[0] : 0;
            defined += want.has_value();
            const Wide got = to_wide(c.cp, byte, 1, 16, 1);
            ASSERT_EQ(got.result, b == 0 ? 0 : 1) << c.cp << " byte " << b;
            ASSERT_EQ(got.units[0], unit) << c.cp << " byte " << b;
            if (!want || b == 0) continue;
            char back[2] = {1, 1};
            ASSERT_EQ(OCR_WideCharToMultiByte(c.cp, 0, &unit, 1, back, 2, nullptr, nullptr), 1);
            ASSERT_EQ(static_cast<unsigned char>(back[0]), b) << c.cp << " unit " << unit;
        }
        EXPECT_EQ(defined, c.defined) << c.cp;
    }
    EXPECT_EQ(blocks_held(), 0) << "built-in tables read no file";
}

TEST_F(CodePages, SingleByteCases) {
    struct Case { unsigned cp; uint16_t unit; unsigned char byte; const char *why; } const back[] = {
        {1252, 0x20AC, 0x80, "the euro sign"},
        {1252, 0x4E2D, 0x00, "a unit the code page lacks"},
        {1250, 0x0160, 0x8A, "S with caron"},
        {1251, 0x0410, 0xC0, "Cyrillic A"},
        {1253, 0x03A9, 0xD9, "Greek Omega"},
    };
    for (const Case &c : back) {
        char out[2] = {'x', 'x'};
        EXPECT_EQ(OCR_WideCharToMultiByte(c.cp, 0, &c.unit, 1, out, 2, nullptr, nullptr), 1) << c.why;
        EXPECT_EQ(static_cast<unsigned char>(out[0]), c.byte) << c.why;
    }
    EXPECT_EQ(to_wide(1253, "\xD2").units, U({0})) << "undefined in Greek";
    EXPECT_EQ(to_wide(1252, "A\x80z").units, U({'A', 0x20AC, 'z'}));
}

// The committed files against the reference, and with no file the system path:
// every code of a file gives the reference's unit either way.
class TableFiles : public CodePages, public ::testing::WithParamInterface<TableFile> {};

TEST_P(TableFiles, EveryCodeMatchesTheReference) {
    const TableFile &f = GetParam();
    const std::vector<Record> records = read_records(codetable_dir() + f.name);
    ASSERT_GT(records.size(), 9000u) << f.name;
    ReferenceCodec peer(f.code_page);
    ASSERT_TRUE(peer.ok()) << f.code_page;
    SetCodeParameter(CODE_BIG5, f.index_set);  // lead bytes as the code page has them

    for (bool with_file : {true, false}) {
        if (with_file) use_committed_tables(); else use_own_folder();
        const long takes = heap_takes();
        for (const Record &r : records) {
            const std::string bytes = code_bytes(r.code);
            uint16_t w[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
            const int32_t n = OCR_MultiByteToWideChar(f.code_page, 0, bytes.data(),
                                                      static_cast<int32_t>(bytes.size()), w, 4);
            ASSERT_EQ(n, r.code == 0 && with_file ? 0 : 1) << f.name << " " << std::hex << r.code;
            ASSERT_EQ(w[0], peer.unit(r.code)) << f.name << " " << std::hex << r.code;
            ASSERT_EQ(w[0], r.unit) << f.name << " " << std::hex << r.code;
        }
        EXPECT_EQ(heap_takes() - takes, with_file ? 1 : 0) << "the file is read once";
        release_code_table_selection();
    }

    // All the codes in one text, which the long conversion walks by rows rather
    // than by search, and a lone lead byte at its end.
    use_committed_tables();
    std::string text;
    U want;
    for (const Record &r : records) {
        if (r.code == 0) continue;
        text += code_bytes(r.code);
        want.push_back(r.unit);
    }
    text += '\x81';
    want.push_back(0);
    U got(want.size() + 1, 0xEEEE);
    ASSERT_EQ(OCR_MultiByteToWideChar(f.code_page, 0, text.data(), static_cast<int32_t>(text.size()), got.data(),
                                      static_cast<int32_t>(got.size())),
              static_cast<int32_t>(want.size()));
    got.pop_back();
    EXPECT_EQ(got, want);

    // What the reference gives and the file lacks: private-use characters (the area
    // after the frequent hanzi of BIG5, the user-defined areas), and the single byte
    // 0x80: of 936 the euro sign, of 950 a control character, and on Windows, whose
    // code pages pass it through, of 932 and 949 as well.
    std::vector<uint16_t> lacking;
    std::size_t next = 0;
    for (uint32_t code = 0; code < 0xFFFF; ++code) {
        if (code >= 0x100 && code < 0x8100) continue;
        while (next < records.size() && records[next].code < code) ++next;
        if (next < records.size() && records[next].code == code) continue;
        const auto u = peer.units(code_bytes(static_cast<uint16_t>(code)));
        if (!u || u->size() != 1) continue;
        const uint16_t unit = (*u)[0];
        if (unit >= 0xE000 && unit <= 0xF8FF) continue;
        lacking.push_back(static_cast<uint16_t>(code));
    }
    const U none, euro_byte = {0x80};
#if defined(_WIN32)
    EXPECT_EQ(lacking, euro_byte) << f.name;
#else
    EXPECT_EQ(lacking, f.code_page == 936 || f.code_page == 950 ? euro_byte : none) << f.name;
#endif
}

INSTANTIATE_TEST_SUITE_P(, TableFiles, ::testing::ValuesIn(table_files),
                         [](const auto &info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// One table at a time: the next code page's selection releases the first one
// before it reads its file, and a code page without a table releases it and
// converts alone.
TEST_F(CodePages, SelectionReleasesBeforeTheNextTable) {
    use_committed_tables();
    const long takes = heap_takes();
    EXPECT_EQ(to_wide(932, "\x82\xA0").units, U({0x3042}));
    EXPECT_EQ(blocks_held(), 1);
    EXPECT_EQ(to_wide(932, "\x82\xA2").units, U({0x3044}));
    EXPECT_EQ(heap_takes() - takes, 1) << "the selected table is used as it is";

    EXPECT_EQ(to_wide(936, "\xD6\xD0").units, U({0x4E2D}));
    EXPECT_EQ(heap_takes() - takes, 2);
    EXPECT_EQ(blocks_held(), 1) << "the table of 932 is freed";

    // 437 has no table: "gb.bin" goes, and the system converts (0x80 is C cedilla).
    EXPECT_EQ(to_wide(437, "\x80"), (Wide{1, {0x00C7}}));
    EXPECT_EQ(blocks_held(), 0);

    // The release comes first: when the next table cannot be had, nothing stays
    // held, and that call is the system's.
    EXPECT_EQ(to_wide(932, "\x82\xA0").units, U({0x3042}));
    corral_fault_arm(CORRAL_FAULT_HEAP, 1, 0);
    EXPECT_EQ(to_wide(936, "\x80").units, U({0x20AC})) << "the system's euro sign";
    EXPECT_EQ(blocks_held(), 0);
    EXPECT_EQ(to_wide(936, "\x80").units, U({0})) << "the next call reads the file again";
    EXPECT_EQ(blocks_held(), 1);
}

TEST_F(CodePages, CodePageZeroNeverUsesATable) {
    use_committed_tables();
    EXPECT_EQ(to_wide(950, "\xA4\xA4").units, U({0x4E2D}));
    const long takes = heap_takes();
    ReferenceCodec ansi(default_ansi_code_page());
    const uint16_t euro = ansi.unit(0x80);
    if (ansi.code_page() == 1252) {
        EXPECT_EQ(euro, 0x20AC);
    }
    EXPECT_EQ(to_wide(0, "\x80"), (Wide{1, {euro}})) << "the default ANSI code page " << ansi.code_page();
    EXPECT_EQ(blocks_held(), 0) << "the call released the table of 950";
    const uint16_t han = 0x4E2D;
    char out[4] = {};
    const auto want = ansi.bytes({han});
    EXPECT_EQ(OCR_WideCharToMultiByte(0, 0, &han, 1, out, 4, nullptr, nullptr),
              want ? static_cast<int32_t>(want->size()) : 1);
    EXPECT_EQ(std::string(out), want ? *want : "?") << "without the character, the system's default character";
    EXPECT_EQ(heap_takes(), takes) << "no table file is read";
}

TEST_F(CodePages, FileTablesConvertOnlyTowardsUnicode) {
    const uint16_t wide[] = {0x4E2D, 0};
    char out[8] = {'x', 'x', 'x', 0};
    use_own_folder();
    EXPECT_EQ(OCR_WideCharToMultiByte(950, 0, wide, 1, out, 8, nullptr, nullptr), 2) << "the system";
    EXPECT_EQ(std::string(out, 2), "\xA4\xA4");

    std::filesystem::copy_file(codetable_dir() + "big5.bin", path("big5.bin"));
    std::strcpy(out, "xyz");
    EXPECT_EQ(OCR_WideCharToMultiByte(950, 0, wide, 1, out, 8, nullptr, nullptr), 0);
    EXPECT_STREQ(out, "xyz") << "nothing is written";
    EXPECT_EQ(OCR_WideCharToMultiByte(950, 0, nullptr, 1, out, 8, nullptr, nullptr), -1);
    // the file leaves the area after the frequent hanzi empty, the system gives it
    // private-use characters
    EXPECT_EQ(to_wide(950, "\xC6\xA1").units, U({0}));
    std::filesystem::remove(path("big5.bin"));
    release_code_table_selection();
    EXPECT_EQ(to_wide(950, "\xC6\xA1").units, U({0xF6B1})) << "a missing file: the system";
}

TEST_F(CodePages, MissingFileIsTriedAgainAtTheNextCall) {
    use_own_folder();
    EXPECT_FALSE(big5_through_file());
    EXPECT_FALSE(big5_through_file());
    std::filesystem::copy_file(codetable_dir() + "big5.bin", path("big5.bin"));
    EXPECT_TRUE(big5_through_file());
    EXPECT_EQ(blocks_held(), 1);
    // close_code_converter empties the folder but keeps the selected table
    close_code_converter();
    EXPECT_TRUE(big5_through_file());
}

// The folder and the file name together hold at most 259 characters; a longer
// path is refused rather than cut into another file's name.
TEST_F(CodePages, OverlongPathIsRefused) {
    std::string folder = dir + "/";
    while (folder.size() < 253) folder += std::string(std::min<std::size_t>(253 - folder.size(), 60), 'd') + "/";
    folder.resize(253);
    folder.back() = '/';
    std::filesystem::create_directories(folder);
    for (const char *name : {"gb.bin", "big5.bin"})
        std::filesystem::copy_file(codetable_dir() + name, folder + name);
    ASSERT_EQ(set_code_converte_path(folder.c_str()), 1);

    const long takes = heap_takes();
    EXPECT_EQ(to_wide(936, "\x80").units, U({0})) << "259 characters: the file";
    EXPECT_EQ(heap_takes() - takes, 1);
    EXPECT_FALSE(big5_through_file()) << "261 characters: the system";
    EXPECT_EQ(heap_takes() - takes, 1);
}

TEST_F(CodePages, ConversionThroughATable) {
    use_committed_tables();
    struct Case {
        uint8_t index_set;
        std::string in;
        int32_t len, cap;
        Wide want;  // the result and the units written up to it (and one more for a zero)
        int extra;
        const char *why;
    } const cases[] = {
        {CODE_BIG5, "\xA4\xA4" "A\xA4\xE5", 5, 16, {3, {0x4E2D, 'A', 0x6587}}, 0, "bytes, not characters, are counted"},
        {CODE_BIG5, std::string("\xA4\xA4\0\xA4\xE5", 5), 5, 16, {1, {0x4E2D, 0}}, 1, "a zero byte ends it"},
        {CODE_BIG5, "\xA4\xA4\xA4\xE5", -1, 16, {2, {0x4E2D, 0x6587, 0}}, 1, "negative: up to the zero"},
        {CODE_BIG5, "\xA4\xA4\xA4", 3, 16, {2, {0x4E2D, 0}}, 0, "a lone lead byte at the end alone"},
        {CODE_BIG5, "A\xA4", -1, 16, {2, {'A', 0, 0}}, 1, "a lead byte before the zero alone"},
        {CODE_BIG5, "\xA4\xA4\xA4\xE5", 4, 1, {1, {0x4E2D}}, 0, "no more units than the capacity"},
        {CODE_BIG5, "\xA4\xA4", 2, 0, {0, {}}, 0, "capacity 0: nothing"},
        {CODE_BIG5, "\xA4\xA4", 0, 16, {0, {}}, 0, "length 0: nothing"},
        {CODE_BIG5, "\x80" "A", 2, 16, {2, {0, 'A'}}, 0, "a code without a record gives 0"},
        {CODE_SJIS, "\xA4\xA4", 2, 16, {2, {0, 0}}, 0, "the lead bytes follow the index set"},
        {CODE_BIG5, "\xFF\xFF", 2, 16, {1, {0}}, 0, "the terminating record is searched too"},
    };
    for (const Case &c : cases) {
        SetCodeParameter(CODE_BIG5, c.index_set);
        EXPECT_EQ(to_wide(950, c.in, c.len, c.cap, c.extra), c.want) << c.why;
    }
    uint16_t w[4];
    EXPECT_EQ(OCR_MultiByteToWideChar(950, 0, nullptr, 2, w, 4), -1);
    EXPECT_EQ(OCR_MultiByteToWideChar(950, 0, "A", 1, nullptr, 4), -1);

    // Back from Unicode through a built-in table: bounded by both lengths.
    const uint16_t text[] = {'a', 0x20AC, 'b', 0};
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(OCR_WideCharToMultiByte(1252, 0, text, -1, out, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(out, "a\x80" "b");
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(OCR_WideCharToMultiByte(1252, 0, text, 2, out, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(out, 3), "a\x80x") << "no zero is written after the input's length";
    EXPECT_EQ(OCR_WideCharToMultiByte(1252, 0, text, -1, out, 1, nullptr, nullptr), 1);
    EXPECT_EQ(OCR_WideCharToMultiByte(1252, 0, text, -1, out, 0, nullptr, nullptr), 0);
    EXPECT_EQ(OCR_WideCharToMultiByte(1252, 0, text, -1, nullptr, 8, nullptr, nullptr), -1);
}

TEST_F(CodePages, TerminatorInTheMiddleEndsTheTable) {
    use_own_folder();
    write("big5.bin", record_bytes({{'A', 'A'}, {0xFFFF, 0}, {'B', 'B'}, {0xA4A4, 0x4E2D}}));
    EXPECT_EQ(to_wide(950, "ABC"), (Wide{3, {'A', 0, 0}}));
    EXPECT_TRUE(big5_through_file());
}

// Damaged files never lead the conversion past their end: each is either refused
// (the system converts) or used up to its last whole record.
TEST_F(CodePages, DamagedFiles) {
    std::string sorted_many;
    for (uint32_t c = 0; c < 70000; ++c)
        sorted_many += record_bytes({{static_cast<uint16_t>(0x8140 + c % 0x7E00), static_cast<uint16_t>(c)}});
    struct Case {
        const char *why;
        std::string bytes;
        bool used;
        uint16_t a_unit;  // what "A" converts to through the file
    } const cases[] = {
        {"empty", "", false, 'A'},
        {"shorter than a record", "\x41\x00\x41", false, 'A'},
        {"cut in the middle of a record", record_bytes({{'A', 'a'}}) + "\x42\x00", true, 'a'},
        {"no terminator", record_bytes({{'0', '0'}, {'A', 'z'}}), true, 'z'},
        {"unsorted: the search misses", record_bytes({{'M', 'm'}, {'Z', 'z'}, {'A', 'a'}, {0xFFFF, 0}}), true, 0},
        {"4 KB of zeros", std::string(4096, '\0'), true, 0},
        {"more than 65536 records, none the terminator", sorted_many, true, 0},
    };
    use_own_folder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        release_code_table_selection();
        write("big5.bin", c.bytes);
        EXPECT_EQ(to_wide(950, "A").units, U({c.a_unit}));
        EXPECT_EQ(big5_through_file(), c.used);
        EXPECT_EQ(blocks_held(), c.used ? 1 : 0);
        // every code of the file's range, through whatever the file holds
        std::string all;
        for (int lead = 0x81; lead <= 0xFF; ++lead)
            for (int trail = 0x01; trail <= 0xFF; ++trail) all += {static_cast<char>(lead), static_cast<char>(trail)};
        std::vector<uint16_t> out(all.size());
        const int32_t n = OCR_MultiByteToWideChar(950, 0, all.data(), static_cast<int32_t>(all.size()),
                                                  out.data(), static_cast<int32_t>(out.size()));
        if (c.used)
            EXPECT_EQ(n, static_cast<int32_t>(all.size() / 2)) << "one unit per two-byte code";
        else
            EXPECT_GT(n, 0) << "the system's conversion";
    }
}

}  // namespace
