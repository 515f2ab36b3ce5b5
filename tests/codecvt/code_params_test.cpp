// The code parameters and the byte tests that follow the index code set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ocrkernel/codecvt.h"

namespace {

// The code parameters and the table folder outlive a test, so each test starts from Big5 for both
// parameters and puts them back afterwards, whatever it set in between.
struct CodeParams : ::testing::Test {
    void SetUp() override { SetCodeParameter(CODE_BIG5, CODE_BIG5); }
    void TearDown() override {
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        // Closing leaves the code parameters as they are, which is why they are restored by a call
        // of their own.
        close_code_converter();
    }
};

// A plain TEST rather than the fixture, whose SetUp would write Big5 just before the values are
// read. The 0xEE fill shows that both outputs are really written.
TEST(CodeParamsAtStart, BothAreBig5) {
    uint8_t display = 0xEE, index = 0xEE;
    EXPECT_EQ(GetCodeParameter(&display, &index), 1);
    EXPECT_EQ(display, CODE_BIG5);
    EXPECT_EQ(index, CODE_BIG5);
}

// The expected values are written as numbers, so renumbering a CODE_ constant fails here as well.
TEST_F(CodeParams, SetAndGet) {
    struct Case {
        int32_t display, index;
        uint8_t got_display, got_index;
    } const cases[] = {
        {CODE_UNICODE, CODE_GB, 5, 1},
        {CODE_ENGLISH, 255, 4, 255},
        {0x102, -1, 2, 255},  // the low 8 bits of each
        {77, 200, 77, 200},   // unsupported values are kept too
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetCodeParameter(c.display, c.index), 1);
        uint8_t display = 0, index = 0;
        EXPECT_EQ(GetCodeParameter(&display, &index), 1);
        EXPECT_EQ(display, c.got_display);
        EXPECT_EQ(index, c.got_index);
    }
    // The two values differ, so a getter that mixed them up would show. Either output may be null:
    // the other one is still delivered, and the call answers 1.
    SetCodeParameter(CODE_KSC, CODE_SJIS);
    uint8_t one = 0xEE;
    EXPECT_EQ(GetCodeParameter(nullptr, &one), 1);
    EXPECT_EQ(one, CODE_SJIS);
    EXPECT_EQ(GetCodeParameter(&one, nullptr), 1);
    EXPECT_EQ(one, CODE_KSC);
    EXPECT_EQ(GetCodeParameter(nullptr, nullptr), 1);
}

TEST_F(CodeParams, ByteTestsFollowTheIndexSet) {
    struct Case {
        int32_t index_set;
        int32_t byte, high, printable;
    } const bytes[] = {
        {CODE_BIG5, 0x80, 0, 1},  {CODE_BIG5, 0x81, 1, 1}, {CODE_BIG5, 0xA1, 1, 1},
        {CODE_BIG5, 0xFF, 1, 1},  {CODE_BIG5, 0x41, 0, 1}, {CODE_BIG5, 0x1F, 0, 0},
        {CODE_BIG5, 0x20, 0, 1},  {CODE_BIG5, 0x7F, 0, 1}, {CODE_BIG5, 0x00, 0, 0},
        {CODE_BIG5, -95, 1, 1},   // a signed char 0xA1: the low 8 bits
        {CODE_BIG5, 0x1A1, 1, 1}, {CODE_BIG5, 0x120, 0, 1}, {CODE_BIG5, 0x11F, 0, 0},
        {CODE_SJIS, 0x81, 1, 1},  {CODE_SJIS, 0x9F, 1, 1}, {CODE_SJIS, 0xA0, 0, 1},
        {CODE_SJIS, 0xA1, 0, 1},  // a half-width katakana
        {CODE_SJIS, 0xDF, 0, 1},  {CODE_SJIS, 0xE0, 1, 1}, {CODE_SJIS, 0xFF, 1, 1},
        {CODE_SJIS, 0x80, 0, 1},
        {CODE_GB, 0xA1, 1, 1},    {CODE_KSC, 0x81, 1, 1}, {CODE_ENGLISH, 0xA1, 1, 1},
    };
    for (const Case &c : bytes) {
        // Only the index set varies while the display set stays Big5, so a difference between rows
        // of the same byte comes from the index set alone.
        SetCodeParameter(CODE_BIG5, c.index_set);
        EXPECT_EQ(CChHigh(c.byte), c.high) << "set " << c.index_set << " byte " << std::hex << c.byte;
        EXPECT_EQ(PRINTABLECHAR(c.byte), c.printable) << "byte " << std::hex << c.byte;
    }

    // Only the low 16 bits of the code count: 0x18000 is judged as 0x8000 and gives 1, 0x10041 as
    // 0x0041 and gives 0. Shift-JIS has a gap from 0xA000 to 0xDFFF, where its single-byte
    // katakana lie.
    struct CodeCase {
        int32_t index_set;
        uint32_t code;
        int32_t dbcs;
    } const codes[] = {
        {CODE_BIG5, 0x8000, 1},  {CODE_BIG5, 0x7FFF, 0}, {CODE_BIG5, 0x80FF, 1},
        {CODE_BIG5, 0xFFFF, 1},  {CODE_BIG5, 0x0041, 0}, {CODE_BIG5, 0x18000, 1},
        {CODE_BIG5, 0x10041, 0}, {CODE_SJIS, 0x8000, 1}, {CODE_SJIS, 0x9FFF, 1},
        {CODE_SJIS, 0xA000, 0},  {CODE_SJIS, 0xDFFF, 0}, {CODE_SJIS, 0xE000, 1},
        {CODE_SJIS, 0xFFFF, 1},  {CODE_ENGLISH, 0xA4A4, 1}, {255, 0x7FFF, 0},
    };
    for (const CodeCase &c : codes) {
        SetCodeParameter(CODE_BIG5, c.index_set);
        EXPECT_EQ(DBCS(c.code), c.dbcs) << "set " << c.index_set << " code " << std::hex << c.code;
    }
}

// The lead-byte test and the double-byte test differ only at 0x80: every other
// lead byte starts a double-byte code, under Shift-JIS as under the other sets.
TEST_F(CodeParams, LeadBytesStartDoubleByteCodes) {
    for (int32_t set : {CODE_BIG5, CODE_SJIS}) {
        SetCodeParameter(CODE_BIG5, set);
        for (uint32_t b = 0; b < 0x100; ++b) {
            if (b == 0x80) continue;
            // For 0xA1 the code is 0xA141: both tests give 1 under Big5 and 0 under Shift-JIS.
            ASSERT_EQ(CChHigh(b), DBCS(b << 8 | 0x41)) << "set " << set << " byte " << std::hex << b;
        }
        EXPECT_EQ(CChHigh(0x80), 0);
        EXPECT_EQ(DBCS(0x8041), 1);
    }
}

TEST_F(CodeParams, CodeTableFolder) {
    EXPECT_EQ(init_code_converter(), 1);
    EXPECT_EQ(set_code_converte_path(nullptr), 0);
    EXPECT_EQ(set_code_converte_path(""), 0);
    EXPECT_EQ(set_code_converte_path("tables/"), 1);
    // The longest folder accepted, so the added slash below goes one character over the limit. The
    // test creates none of these folders: the answer 1 tells that the text was taken, not that the
    // folder exists.
    const std::string longest(OCRK_CODE_FOLDER_MAX, 'd');
    EXPECT_EQ(set_code_converte_path(longest.c_str()), 1);
    EXPECT_EQ(set_code_converte_path((longest + "/").c_str()), 0) << "260 characters are refused";
    EXPECT_EQ(close_code_converter(), 1);
    // Closing again with nothing left to close still answers 1, so TearDown may close after a test
    // that already did.
    EXPECT_EQ(close_code_converter(), 1);
    uint8_t display = 0xEE, index = 0xEE;
    // Neither value is the fixture's Big5, so a close that reset the parameters would be noticed.
    SetCodeParameter(CODE_GB, CODE_KSC);
    close_code_converter();
    GetCodeParameter(&display, &index);
    EXPECT_EQ(display, CODE_GB) << "closing keeps the parameters";
    EXPECT_EQ(index, CODE_KSC);
}

// A text without a terminator within 260 bytes is refused after reading exactly
// those bytes: the sanitizer build catches a read past the buffer.
TEST_F(CodeParams, OverlongFolderIsReadNoFurtherThanItsLimit) {
    // The buffer has exactly one byte more than the longest folder and no zero in it. A
    // std::string would not do here, as it keeps a zero after its last character.
    const size_t n = OCRK_CODE_FOLDER_MAX + 1;
    std::unique_ptr<char[]> unterminated(new char[n]);
    std::memset(unterminated.get(), 'x', n);
    EXPECT_EQ(set_code_converte_path(unterminated.get()), 0);
}

}  // namespace
