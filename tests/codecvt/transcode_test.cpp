// BIG5/GB transcoding through the fixed rows of both tables, the string
// conversion between the index and display code sets, and the numeral helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ocrkernel/codecvt.h"

namespace {

// Every test starts and ends with both code parameters at BIG5.
struct Transcode : ::testing::Test {
    // The string conversion and the numeral helpers are told their code sets through
    // SetCodeParameter(display, index), not by arguments, so a setting left behind by one test
    // would change the results of the next.
    void SetUp() override { SetCodeParameter(CODE_BIG5, CODE_BIG5); }
    void TearDown() override { SetCodeParameter(CODE_BIG5, CODE_BIG5); }
};

struct Row {
    uint32_t from;
    uint16_t to;
    // 1 when the code was converted, 0 when the default code was stored instead; BIG5_to_GBs
    // returns only the code, so it cannot tell the two apart by a status.
    int32_t result;  // of the non-s form
    const char *why;
};

TEST_F(Transcode, Big5ToGb) {
    const Row rows[] = {
        {0x0041, 0x0041, 1, "single byte passes"},
        {0x007F, 0x007F, 1, ""},
        {0xA4A4, 0xD6D0, 1, "中"},
        {0xB0EA, 0xB9FA, 1, "國 -> 国"},
        {0xADD3, 0xB8F6, 1, "個 -> 个"},
        {0xA141, 0xA3AC, 1, "， symbol"},
        {0xA5ED, OCRK_GB_DEFAULT_CODE, 0, "伕 has no GB form"},
        {0x0080, OCRK_GB_DEFAULT_CODE, 0, ""},
        {0x8140, OCRK_GB_DEFAULT_CODE, 0, "lead below 0xA1"},
        {0xFA40, OCRK_GB_DEFAULT_CODE, 0, "lead above 0xF9"},
        {0xA43F, OCRK_GB_DEFAULT_CODE, 0, "trail below 0x40"},
        {0xA480, OCRK_GB_DEFAULT_CODE, 0, "trail 0x80"},
        {0xA4A0, OCRK_GB_DEFAULT_CODE, 0, "trail 0xA0"},
        {0xA4FF, OCRK_GB_DEFAULT_CODE, 0, "trail 0xFF"},
        {0x1A4A4, 0xD6D0, 1, "only the low 16 bits count"},
    };
    for (const Row &r : rows) {
        // Refilled for each row with a value no row expects, so a failed conversion that leaves
        // the output alone is caught: the default code must really be stored.
        uint16_t out = 0x1234;
        EXPECT_EQ(BIG5_to_GB(r.from, &out), r.result) << std::hex << r.from << " " << r.why;
        EXPECT_EQ(out, r.to) << std::hex << r.from << " " << r.why;
        EXPECT_EQ(BIG5_to_GBs(r.from), r.to) << std::hex << r.from << " " << r.why;
    }
    // 0xA4A4 converts with result 1 in the table above, so the 0 here comes from the null output
    // alone.
    EXPECT_EQ(BIG5_to_GB(0xA4A4, nullptr), 0);
}

TEST_F(Transcode, Big5TrailSevenFSharesTheSlotOfA1) {
    // The shift binds tighter than the or: lead 0xA4 compares 0xA47F with 0xA4A1. The ASSERT form
    // stops at the first lead that differs.
    for (uint32_t lead = 0xA1; lead <= 0xF9; ++lead)
        ASSERT_EQ(BIG5_to_GBs(lead << 8 | 0x7F), BIG5_to_GBs(lead << 8 | 0xA1)) << std::hex << lead;
    // The loop would also pass if both trails gave the default code under every lead; this shows
    // that at least one such pair holds a real character.
    EXPECT_NE(BIG5_to_GBs(0xA47F), OCRK_GB_DEFAULT_CODE);
}

struct ListRow {
    uint32_t gb;
    int32_t count;
    // All eight entries are compared. A row that lists fewer gets zeros for the rest from
    // aggregate initialisation, which is the expected zero fill: {0xB56F, 0xBE76} stands for two
    // codes and six zeros.
    uint16_t codes[8];
    const char *why;
};

TEST_F(Transcode, GbToBig5) {
    // Marks entries the function must not write. With a count of 1 or 0 only the first entry is
    // stored, so the other seven must still hold this value; with several codes the whole array is
    // written.
    const uint16_t untouched = 0xEEEE;
    const ListRow rows[] = {
        {0xB9FA, 1, {0xB0EA, untouched, untouched, untouched, untouched, untouched, untouched, untouched}, "国 -> 國"},
        {0xB8C9, 4, {0xB746, 0xB0AE, 0xA47A, 0xBA6D}, "干: 幹 乾 干 榦, then zeros"},
        {0xB7A2, 2, {0xB56F, 0xBE76}, "发: 發 髮"},
        {0xBAF3, 2, {0xABE1, 0xA65A}, "后: 後 后"},
        {0x0041, 1, {0x0041, untouched, untouched, untouched, untouched, untouched, untouched, untouched}, ""},
        {0xF8A1, 0, {OCRK_BIG5_DEFAULT_CODE, untouched, untouched, untouched, untouched, untouched, untouched, untouched},
         "lead above 0xF7"},
        {0xD7FA, 0, {OCRK_BIG5_DEFAULT_CODE, untouched, untouched, untouched, untouched, untouched, untouched, untouched},
         "an empty cell"},
        {0xB0A0, 0, {OCRK_BIG5_DEFAULT_CODE, untouched, untouched, untouched, untouched, untouched, untouched, untouched},
         "trail 0xA0"},
    };
    for (const ListRow &r : rows) {
        uint16_t out[8];
        // Done again for each row, or the codes of the row before could pass for output of this
        // one.
        for (uint16_t &o : out) o = untouched;
        EXPECT_EQ(GB_to_BIG5(r.gb, out), r.count) << std::hex << r.gb << " " << r.why;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], r.codes[i]) << std::hex << r.gb << " [" << i << "] " << r.why;
        EXPECT_EQ(GB_to_BIG5s(r.gb), r.codes[0]) << std::hex << r.gb << " " << r.why;
    }
    EXPECT_EQ(GB_to_BIG5(0xB9FA, nullptr), 0);
}

// Every GB cell: at most seven BIG5 codes, zero-filled to eight when there are
// several, and GB_to_BIG5s gives the first.
TEST_F(Transcode, ListsAgreeWithTheDefaultForm) {
    int lists = 0;
    // 87 leads by 94 trails, 8178 cells in all.
    for (uint32_t lead = 0xA1; lead <= 0xF7; ++lead)
        for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
            const uint32_t gb = lead << 8 | trail;
            // Left unset on purpose of the checks below: entry 0 is read for every cell, even when
            // n is 0, because the default code is stored there; entries past the first are read
            // only when n is above 1.
            uint16_t out[8];
            const int32_t n = GB_to_BIG5(gb, out);
            ASSERT_LE(n, 7) << std::hex << gb;
            ASSERT_EQ(GB_to_BIG5s(gb), out[0]) << std::hex << gb;
            for (int i = 0; i < n; ++i) ASSERT_GE(out[i], 0xA140) << std::hex << gb;
            if (n > 1) {
                // Counts the cells with several codes, so that the final check can show the
                // zero-fill test was not passed over for want of such cells.
                ++lists;
                for (int i = n; i < 8; ++i) ASSERT_EQ(out[i], 0) << std::hex << gb;
            }
        }
    EXPECT_GT(lists, 300);
}

// ---- strings ------------------------------------------------------------------------------

std::string convert(const std::string &source, int32_t *count) {
    // The filler makes a missing terminator visible: "A\xB9" left open would read back as
    // "A\xB9U". Source size plus one is enough room, since a pair becomes a pair and a single byte
    // stays one.
    std::string out(source.size() + 1, '\x55');
    *count = convert_string_to_display_code(source.c_str(), out.data());
    // Going through c_str() cuts the result at the first zero byte and drops the filler behind it.
    return std::string(out.c_str());
}

TEST_F(Transcode, StringConversion) {
    // The first two members follow the argument order of SetCodeParameter. count is in bytes
    // without the terminator, so 国A counts 3. Literals such as "\xB9\xFA" "A" are split because
    // the A would otherwise be read as another hex digit of the escape.
    struct Case {
        int32_t display, index;
        std::string source, expected;
        int32_t count;
        const char *why;
    } const cases[] = {
        {CODE_BIG5, CODE_GB, "\xB9\xFA" "A", "\xB0\xEA" "A", 3, "GB 国A -> BIG5 國A"},
        {CODE_GB, CODE_BIG5, "\xA4\xA4\xB0\xEA", "\xD6\xD0\xB9\xFA", 4, "BIG5 中國 -> GB 中国"},
        {CODE_BIG5, CODE_GB, "\xD7\xFA", "\xA1\xB7", 2, "no counterpart: the BIG5 default"},
        {CODE_GB, CODE_BIG5, "x\xA5\xED", "x\xA1\xF2", 3, "伕: the GB default"},
        {CODE_BIG5, CODE_GB, "A\xB9", "A\xB9", 2, "a lead byte before the end is copied"},
        {CODE_BIG5, CODE_GB, "", "", 0, ""},
        {CODE_BIG5, CODE_SJIS, "\xB9\xFA", "", 0, "pair not converted"},
        {CODE_KSC, CODE_BIG5, "AB", "", 0, "pair not converted"},
        {CODE_SJIS, CODE_SJIS, "\x82\xA0z", "\x82\xA0z", 3, "same set: copied"},
        {CODE_UNICODE, CODE_UNICODE, "abc", "abc", 3, ""},
    };
    for (const Case &c : cases) {
        SetCodeParameter(c.display, c.index);
        int32_t count = -1;
        // This must come before the check of count, which convert fills in. For a pair of sets
        // that is not converted, the expected empty string still requires a terminator at the
        // first byte, since the buffer starts full of filler.
        EXPECT_EQ(convert(c.source, &count), c.expected) << c.why;
        EXPECT_EQ(count, c.count) << c.why;
    }
}

TEST_F(Transcode, StringConversionReadsNothingPastTheTerminator) {
    SetCodeParameter(CODE_BIG5, CODE_GB);
    // The source is exactly its bytes and the terminator: the sanitizer build
    // catches any read beyond them.
    const char text[] = "\xB9\xFA\xB9";
    // The four bytes B9 FA B9 00 get a heap block of just that size. The last B9 is a lead byte
    // whose trail would be the terminator, so taking it as a pair would run on past the block.
    std::unique_ptr<char[]> source(new char[sizeof text]);
    std::memcpy(source.get(), text, sizeof text);
    std::unique_ptr<char[]> out(new char[sizeof text]);
    EXPECT_EQ(convert_string_to_display_code(source.get(), out.get()), 3);
    EXPECT_STREQ(out.get(), "\xB0\xEA\xB9");
}

TEST_F(Transcode, StringConversionInPlaceAndNullPointers) {
    SetCodeParameter(CODE_BIG5, CODE_GB);
    char text[] = "\xB9\xFA" "A\xB7\xA2";
    // Source and output may be the same buffer, as the output never gets ahead of the input. 发 has
    // two BIG5 codes, and the string form takes the first, 0xB56F.
    EXPECT_EQ(convert_string_to_display_code(text, text), 5);
    EXPECT_STREQ(text, "\xB0\xEA" "A\xB5\x6F");
    char out[4] = "xyz";
    EXPECT_EQ(convert_string_to_display_code(nullptr, out), 0);
    EXPECT_STREQ(out, "xyz") << "nothing written";
    EXPECT_EQ(convert_string_to_display_code("A", nullptr), 0);
}

// ---- numerals -------------------------------------------------------------------------------

// The codes of 一 二 三 四 五 六 七 八 九 十 in each set (KSC 六 in its second
// reading) and their class indexes.
struct NumeralSet {
    int32_t set;
    // Called through the pointer so that one loop can drive all four sets; it must belong to the
    // same set as codes and indexes, whose entry d is the numeral d + 1.
    int32_t (*to_index)(uint32_t);
    uint16_t codes[10];
    int32_t indexes[10];
};
const NumeralSet numeral_sets[] = {
    {CODE_BIG5, BIG5_to_index,
     {0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445, 0xA451},
     {1, 8, 21, 218, 76, 90, 4, 12, 6, 18}},
    {CODE_GB, GB_to_index,
     {0xD2BB, 0xB6FE, 0xC8FD, 0xCBC4, 0xCEE5, 0xC1F9, 0xC6DF, 0xB0CB, 0xBEC5, 0xCAAE},
     {3223, 658, 2349, 2574, 2889, 1687, 2131, 43, 1353, 2458}},
    {CODE_SJIS, SJIS_to_index,
     {0x88EA, 0x93F1, 0x8E4F, 0x8E6C, 0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3, 0x8F5C},
     {356, 2431, 1330, 1359, 1094, 3221, 1431, 2548, 913, 1531}},
    {CODE_KSC, KSC_to_index,
     {0xECE9, 0xECA3, 0xDFB2, 0xDECC, 0xE7E9, 0xEBBB, 0xF6D2, 0xF8A2, 0xCEFA, 0xE4A8},
     {7123, 7053, 5846, 5778, 6653, 6983, 8040, 8180, 4320, 6306}},
};

TEST_F(Transcode, ChineseNumerals) {
    for (const NumeralSet &s : numeral_sets) {
        // The numeral helpers receive a bare class index, and the same number means different
        // characters in different sets, so the index code set has to be chosen first.
        SetCodeParameter(CODE_BIG5, s.set);
        for (int d = 0; d < 10; ++d) {
            EXPECT_EQ(s.to_index(s.codes[d]), s.indexes[d]) << "set " << s.set << " numeral " << d + 1;
            EXPECT_EQ(be_Chinese_number(s.indexes[d]), 1) << "set " << s.set << " numeral " << d + 1;
            // A digit is answered as minus its character code, like other single-byte characters:
            // 一 gives -'1' = -49 and 九 gives -'9' = -57. 十 comes back as its own index, though it
            // still counts as a numeral.
            const int32_t digit = d < 9 ? -('1' + d) : s.indexes[d];  // 十 has no digit
            EXPECT_EQ(convert_CNumber_to_digit(s.indexes[d]), digit) << "set " << s.set << " numeral " << d + 1;
        }
        // A numeral of another set is nothing here (the BIG5 indexes are small and
        // stand for other characters in the other sets).
        for (const NumeralSet &other : numeral_sets) {
            if (other.set == s.set) continue;
            for (int32_t index : other.indexes) {
                bool ours = false;
                for (int32_t mine : s.indexes) ours = ours || mine == index;
                // The checks below hold only for an index that is no numeral here. Under SJIS,
                // 6658 and 147 also turn into digits, so they could not come back unchanged.
                if (ours || (s.set == CODE_SJIS && (index == 6658 || index == 147))) continue;
                EXPECT_EQ(be_Chinese_number(index), 0) << "set " << s.set << " index " << index;
                EXPECT_EQ(convert_CNumber_to_digit(index), index) << "set " << s.set << " index " << index;
            }
        }
    }
}

TEST_F(Transcode, NumeralSpecialRows) {
    struct Case {
        // digit and numeral are separate answers: 6658 under SJIS has a digit but is no numeral,
        // 18 under BIG5 is a numeral without a digit, and 3223 under GB is both. An index with no
        // digit comes back unchanged.
        int32_t set, index, digit, numeral;
        const char *why;
    } const cases[] = {
        {CODE_BIG5, 19343, -40, 0, "vertical ( under every set"},
        {CODE_GB, 19343, -40, 0, ""},
        {CODE_KSC, 19344, -41, 0, "vertical )"},
        {CODE_ENGLISH, 19344, -41, 0, ""},
        {CODE_SJIS, 6658, -49, 0, "the bar 0x815C reads as 一 but is no numeral"},
        {CODE_SJIS, 147, -56, 0, "the kana class of つ reads as 八"},
        {CODE_BIG5, 6658, 6658, 0, ""},
        {CODE_GB, 3223, -49, 1, ""},
        {CODE_BIG5, 3223, 3223, 0, ""},
        {CODE_BIG5, 18, 18, 1, "十"},
        {CODE_ENGLISH, 1, 1, 0, "no numerals without a double-byte set"},
        {255, 1, 1, 0, ""},
        {CODE_UNICODE, 3223, 3223, 0, ""},
    };
    for (const Case &c : cases) {
        // Only the index set varies between cases; the display set stays at BIG5 throughout.
        SetCodeParameter(CODE_BIG5, c.set);
        EXPECT_EQ(convert_CNumber_to_digit(c.index), c.digit) << "set " << c.set << " " << c.index << " " << c.why;
        EXPECT_EQ(be_Chinese_number(c.index), c.numeral) << "set " << c.set << " " << c.index << " " << c.why;
    }
}

}  // namespace
