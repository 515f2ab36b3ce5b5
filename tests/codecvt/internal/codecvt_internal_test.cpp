// The character-code internals: the code parameters as the other subsystems read
// them, the constant-time Hong Kong lookup against the plain scan, and the BIG5/GB
// tables' agreement in both directions.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "codecvt/class_index.h"
#include "codecvt/code_params.h"
#include "codecvt/internal.h"

namespace {

using namespace ocrk::detail;

const uint16_t transcode_exceptions[] = {
#include "codecvt/tables/transcode_exceptions.inc"
};

struct CodecvtInternal : ::testing::Test {
    void TearDown() override {
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        close_code_converter();
    }
};

TEST_F(CodecvtInternal, ParametersAsReadByOtherSubsystems) {
    EXPECT_STREQ(code_table_folder(), "") << "empty at start";
    SetCodeParameter(CODE_UNICODE, CODE_GB);
    EXPECT_EQ(display_code_set(), CODE_UNICODE);
    EXPECT_EQ(index_code_set(), CODE_GB);

    EXPECT_EQ(set_code_converte_path("codetables/"), 1);
    EXPECT_STREQ(code_table_folder(), "codetables/");
    EXPECT_EQ(set_code_converte_path(""), 0);
    EXPECT_EQ(set_code_converte_path(nullptr), 0);
    EXPECT_STREQ(code_table_folder(), "codetables/") << "a refused folder keeps the previous one";

    const std::string longest(OCRK_CODE_FOLDER_MAX, 'a');
    EXPECT_EQ(set_code_converte_path(longest.c_str()), 1);
    EXPECT_EQ(code_table_folder(), longest) << "259 characters are kept whole";
    EXPECT_EQ(set_code_converte_path((longest + "b").c_str()), 0);
    EXPECT_EQ(code_table_folder(), longest) << "a longer text is refused, not cut";

    EXPECT_EQ(close_code_converter(), 1);
    EXPECT_STREQ(code_table_folder(), "");
    EXPECT_EQ(display_code_set(), CODE_UNICODE) << "closing keeps the parameters";
}

// The position table gives what the scan of the 800 entries gives, for every code
// and with the high bits set.
TEST(Big5HongKongLookup, MatchesThePlainScan) {
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        ASSERT_EQ(BIG5_to_index(code), big5_to_index_by_scan(code)) << std::hex << code;
        ASSERT_EQ(BIG5_to_index(code | 0x5A0000u), big5_to_index_by_scan(code | 0x5A0000u)) << std::hex << code;
    }
}

// A BIG5 code that transcodes to a GB code is offered back among that code's
// alternatives, or is one of the exceptions the generator lists. (Trail 0x7F is
// excluded: it only shares the slot of 0xA1.)
TEST(Big5GbTables, EveryTranscodedBig5CodeIsOfferedBack) {
    const std::set<uint16_t> exceptions(std::begin(transcode_exceptions), std::end(transcode_exceptions) - 1);
    int transcoded = 0;
    for (uint32_t lead = 0xA1; lead <= 0xF9; ++lead)
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail >= 0x7F && trail <= 0xA0) continue;
            const uint32_t big5 = lead << 8 | trail;
            uint16_t gb = 0;
            if (!BIG5_to_GB(big5, &gb)) continue;
            ++transcoded;
            uint16_t out[8];
            const int32_t n = GB_to_BIG5(gb, out);
            bool offered = false;
            for (int i = 0; i < n; ++i) offered = offered || out[i] == big5;
            EXPECT_TRUE(offered || exceptions.count(static_cast<uint16_t>(big5)))
                << "BIG5 " << std::hex << big5 << " -> GB " << gb << " does not come back";
        }
    EXPECT_GT(transcoded, 7000);
}

// The default form of a GB code turns back into it wherever that form has a GB
// form at all, except where the traditional form is shared (后 is both 後 and 后).
TEST(Big5GbTables, DefaultFormsTurnBack) {
    int back = 0, shared = 0;
    for (uint32_t lead = 0xA1; lead <= 0xF7; ++lead)
        for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
            const uint32_t gb = lead << 8 | trail;
            uint16_t out[8];
            if (GB_to_BIG5(gb, out) == 0) continue;
            uint16_t again = 0;
            if (!BIG5_to_GB(out[0], &again)) continue;
            (again == gb ? back : shared)++;
        }
    EXPECT_GT(back, 6700);
    EXPECT_LT(shared, 50);
}

}  // namespace
