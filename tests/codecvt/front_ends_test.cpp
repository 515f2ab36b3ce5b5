// The code front ends: which parameter names which side for each function, the
// BIG5/GB steps, the traditional form kept through a simplified index, and
// Unicode display text with and without the code-table files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_tables.h"

namespace {

using namespace ocrk_test;

enum Fn { Train, ToIndex, ToCode, CodeIdx, IdxCode };
const char *const fn_names[] = {"Code_to_index_for_train", "Code_to_index", "Index_to_code", "CodeToIndex",
                                "IndexToCode"};

int64_t call(Fn fn, int64_t in) {
    switch (fn) {
    case Train: return Code_to_index_for_train(static_cast<uint32_t>(in));
    case ToIndex: return Code_to_index(static_cast<uint32_t>(in));
    case ToCode: return Index_to_code(static_cast<int32_t>(in));
    case CodeIdx: return CodeToIndex(static_cast<uint32_t>(in));
    case IdxCode: return IndexToCode(static_cast<int32_t>(in));
    }
    return -1;
}

using FrontEnds = CodeTables;

TEST_F(FrontEnds, RolesOfTheParameters) {
    const int32_t big5_guo = BIG5_to_index(0xB0EA), gb_guo = GB_to_index(0xB9FA);  // 國, 国
    struct Case {
        int display, index;
        Fn fn;
        int64_t in, out;
        const char *why;
    } const cases[] = {
        // training: the index set picks the conversion, the code is of the display set
        {0, 0, Train, 0xA4A4, 67, "BIG5 to BIG5"},
        {1, 0, Train, 0xB9FA, big5_guo, "a GB code to its first traditional form"},
        {0, 1, Train, 0xB0EA, gb_guo, "a BIG5 code to its simplified form"},
        {1, 1, Train, 0xD6D0, 3620, "GB to GB"},
        {2, 2, Train, 0x889F, 281, "Shift-JIS to Shift-JIS"},
        {1, 2, Train, 0x889F, 0, "nothing converts into Shift-JIS"},
        {5, 2, Train, 0x4E9C, 0, "Unicode neither"},
        {3, 3, Train, 0xB0A1, 1411, "KSC to KSC"},
        {0, 3, Train, 0xB0A1, 0, "nothing converts into KSC"},
        {0, 4, Train, 0x41, -65, "single bytes"},
        {0, 4, Train, 0xA4A4, 0, "no double-byte code in a single-byte set"},
        {0, 255, Train, 0x41, -65, "255 is the English set"},
        {0, 7, Train, 0x41, 0, "an unsupported index set"},
        {5, 0, Train, 0x4E2D, 67, "a UTF-16 unit through code page 950"},
        {5, 1, Train, 0x4E2D, 3620, "through 936"},
        {5, 3, Train, 0xAC00, 0, "nor into KSC"},
        {5, 4, Train, 0x20AC, -0x80, "through 1252"},
        // Code_to_index: the display set picks the conversion, the code is of the index set
        {1, 0, ToIndex, 0xB0EA, gb_guo, "a BIG5 code to a GB index"},
        {0, 1, ToIndex, 0xB9FA, big5_guo, "a GB code to a BIG5 index"},
        {0, 0, ToIndex, 0xA4A4, 67, "BIG5 to BIG5"},
        {2, 2, ToIndex, 0x889F, 281, "Shift-JIS to Shift-JIS"},
        {2, 1, ToIndex, 0x889F, 0, "into Shift-JIS from another set"},
        {3, 3, ToIndex, 0xB0A1, 1411, "KSC to KSC"},
        {3, 0, ToIndex, 0xB0A1, 0, "into KSC from another set"},
        {4, 0, ToIndex, 0x41, -65, "single bytes"},
        {255, 0, ToIndex, 0xA4A4, 0, "no double-byte code"},
        {5, 1, ToIndex, 0x4E2D, 0, "a Unicode display set gives 0"},
        {9, 0, ToIndex, 0x41, 0, "an unsupported display set"},
        // Index_to_code: the index set picks the conversion, the code is of the display set
        {0, 0, ToCode, 67, 0xA4A4, "BIG5 to BIG5"},
        {1, 0, ToCode, big5_guo, 0xB9FA, "a BIG5 index shown in GB"},
        {0, 1, ToCode, gb_guo, 0xB0EA, "a GB index shown in BIG5"},
        {1, 1, ToCode, 3620, 0xD6D0, "GB to GB"},
        {1, 2, ToCode, 281, 0x889F, "Shift-JIS is never transcoded"},
        {0, 3, ToCode, 1411, 0xB0A1, "KSC neither"},
        {0, 4, ToCode, -65, 0x41, "single bytes"},
        {0, 4, ToCode, -31, 0, "a patch class has no single byte"},
        {0, 4, ToCode, 5, 0, "no double-byte index in a single-byte set"},
        {0, 7, ToCode, 67, 0, "an unsupported index set"},
        {0, 0, ToCode, 0, 0x20, "no character: the space"},
        {5, 0, ToCode, 67, 0x4E2D, "a UTF-16 unit through 950"},
        {5, 2, ToCode, 281, 0x4E9C, "through 932"},
        {5, 3, ToCode, 1411, 0xAC00, "through 949"},
        {5, 4, ToCode, -0x80, 0x20AC, "through 1252"},
        {5, 0, ToCode, 0, 0x20, "the space, as a unit"},
        {5, 7, ToCode, 67, 0, "an unsupported index set converts nothing"},
        // CodeToIndex and IndexToCode: the index set alone
        {1, 0, CodeIdx, 0xA4A4, 67, "no transcoding"},
        {5, 1, CodeIdx, 0xD6D0, 3620, "no Unicode"},
        {0, 2, CodeIdx, 0x889F, 281, "Shift-JIS"},
        {0, 4, CodeIdx, 0x41, -65, "single bytes"},
        {0, 9, CodeIdx, 0x41, 0, "an unsupported set"},
        {1, 0, IdxCode, 67, 0xA4A4, "no transcoding"},
        {5, 3, IdxCode, 1411, 0xB0A1, "no Unicode"},
        {0, 255, IdxCode, -65, 0x41, "single bytes"},
        {0, 255, IdxCode, -31, 0, "nothing for a patch class"},
        {0, 9, IdxCode, 67, 0, "an unsupported set"},
    };
    for (const Case &c : cases) {
        SetCodeParameter(c.display, c.index);
        EXPECT_EQ(call(c.fn, c.in), c.out)
            << fn_names[c.fn] << " display " << c.display << " index " << c.index << ": " << c.why;
        // The offset forms answer as the plain ones outside GB index with BIG5 display.
        if (c.display == 0 && c.index == 1) continue;
        if (c.fn == Train) {
            int8_t offset = 9;
            EXPECT_EQ(Code_to_index_for_train_with_offset(static_cast<uint32_t>(c.in), &offset), c.out) << c.why;
            EXPECT_EQ(offset, 0) << c.why;
        } else if (c.fn == ToCode) {
            EXPECT_EQ(Index_to_code_with_offset(static_cast<int32_t>(c.in), 2), c.out) << c.why;
        }
    }
}

// 干 stands for 幹, 乾, 干 and 榦: the position of the traditional form goes through
// the GB index and brings the same form back.
TEST_F(FrontEnds, OffsetKeepsTheTraditionalForm) {
    SetCodeParameter(CODE_BIG5, CODE_GB);
    const int32_t gan = GB_to_index(0xB8C9);
    const uint16_t forms[] = {0xB746, 0xB0AE, 0xA47A, 0xBA6D};
    for (int8_t k = 0; k < 4; ++k) {
        int8_t offset = -5;
        EXPECT_EQ(Code_to_index_for_train_with_offset(forms[k], &offset), gan);
        EXPECT_EQ(offset, k);
        EXPECT_EQ(Index_to_code_with_offset(gan, offset), forms[k]);
        EXPECT_EQ(Code_to_index_for_train(forms[k]), gan);
    }
    struct Case { int32_t position; uint16_t code; const char *why; } const positions[] = {
        {-1, 0xB746, "negative: the first form"},
        {4, 0xB746, "beyond the forms"},
        {7, 0xB746, "beyond the forms, within the eight"},
        {0x103, 0xBA6D, "the low 8 bits"},
        {0xFF, 0xB746, "the low 8 bits are -1"},
    };
    for (const Case &c : positions) EXPECT_EQ(Index_to_code_with_offset(gan, c.position), c.code) << c.why;
    EXPECT_EQ(Index_to_code(gan), 0xB746) << "the plain form takes the first";

    // a code that is not among its simplified form's forms keeps 0
    int8_t offset = 3;
    EXPECT_EQ(Code_to_index_for_train_with_offset(0xC6A1, &offset), GB_to_index(OCRK_GB_DEFAULT_CODE));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(Index_to_code_with_offset(GB_to_index(0xB9FA), 0), 0xB0EA) << "one form";
    EXPECT_EQ(Index_to_code_with_offset(-65, 1), 0x41) << "a single byte";
    EXPECT_EQ(Code_to_index_for_train_with_offset(forms[2], nullptr), gan) << "the position may be left out";
}

// Unicode display text: each character's class index gives its unit, and for
// BIG5, GB and the English set the unit gives the index back, whether the
// code-table file of the code page is there or not. Nothing converts into
// Shift-JIS or KSC.
TEST_F(FrontEnds, UnicodeDisplayText) {
    struct Case { uint8_t index_set; unsigned code_page; std::u16string text; } const cases[] = {
        {CODE_BIG5, 950, u"名片：中華電信股份有限公司 (02) 2345-6789"},
        {CODE_GB, 936, u"青岚镇图书馆，二一年春。"},
        {CODE_SJIS, 932, u"東京都千代田区　ソフトウェア開発部"},
        {CODE_KSC, 949, u"한국어 명함 서울특별시"},
        {CODE_ENGLISH, 1252, u"Caf\u00e9 \u20ac5"},
    };
    for (bool with_files : {false, true}) {
        if (with_files) use_committed_tables(); else use_own_folder();
        for (const Case &c : cases) {
            ReferenceCodec encode(c.code_page);
            for (char16_t ch : c.text) {
                SCOPED_TRACE(testing::Message() << "set " << int(c.index_set) << " unit " << std::hex << int(ch));
                const auto bytes = encode.bytes({static_cast<uint16_t>(ch)});
                ASSERT_TRUE(bytes && !bytes->empty() && bytes->size() <= 2);
                const uint16_t code = static_cast<uint16_t>(
                    bytes->size() == 1 ? static_cast<unsigned char>((*bytes)[0])
                                       : static_cast<unsigned char>((*bytes)[0]) << 8 |
                                             static_cast<unsigned char>((*bytes)[1]));
                SetCodeParameter(c.index_set, c.index_set);
                const int32_t index = CodeToIndex(code);
                ASSERT_NE(index, 0);
                SetCodeParameter(CODE_UNICODE, c.index_set);
                EXPECT_EQ(Index_to_code(index), ch);
                const bool into = c.index_set != CODE_SJIS && c.index_set != CODE_KSC;
                EXPECT_EQ(Code_to_index_for_train(ch), into ? index : 0);
                EXPECT_EQ(Code_to_index(ch), 0) << "Code_to_index has no Unicode side";
            }
        }
        release_code_table_selection();
    }
    SetCodeParameter(CODE_UNICODE, CODE_BIG5);
    EXPECT_EQ(Code_to_index_for_train(0x4E2D), 67);
    EXPECT_EQ(Code_to_index_for_train(0x0E01), BIG5_to_index('?')) << "a unit BIG5 lacks: the system's '?'";
}

}  // namespace
