// The Class II filter: the Class I bound of each index code set, the swap of a
// marked first candidate, the off / on / off lifecycle, a set-up text of odd
// length, and the indexes of 15000 and more that lie outside the mark table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/results.h"
#include "pool_fixture.h"

using ocrk_test::PoolFixture;

namespace {

// The two bytes of a double-byte code, as they stand in a set-up text.
std::string bytes_of(uint16_t code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

struct ClassII : PoolFixture {
    char_node *c = nullptr;
    void SetUp() override {
        PoolFixture::SetUp();
        c = char_alloc();
        c->char_type = OCRK_CHAR_DOUBLE;
    }
    void TearDown() override {
        OCR_TermClassIIFilter();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        char_free(c);
        PoolFixture::TearDown();
    }
    void set(const std::vector<int32_t> &codes) {
        for (int i = 0; i < 10; ++i) {
            c->cand_code[i] = i < int(codes.size()) ? codes[i] : 0;
            c->cand_dist[i] = 100 + i;
        }
        c->cand_count = int(codes.size());
    }
    std::vector<int32_t> codes() const { return {c->cand_code, c->cand_code + c->cand_count}; }
};

TEST_F(ClassII, LastCodeOfClassIFollowsTheIndexSet) {
    const struct {
        int index_set;
        int32_t last;
    } cases[] = {{CODE_BIG5, 5401}, {CODE_GB, 3755}, {CODE_SJIS, 3245}, {CODE_KSC, 8742},
                 {CODE_ENGLISH, 2147483647}, {CODE_UNICODE, 2147483647}, {255, 2147483647},
                 {0x103, 8742} /* only the low 8 bits count */};
    for (const auto &k : cases) {
        SetCodeParameter(CODE_BIG5, k.index_set);
        EXPECT_EQ(OCR_GetLastCodeOfClassI(), k.last) << k.index_set;
    }
}

TEST_F(ClassII, AMarkedFirstCandidateSwapsWithTheFirstCommonOne) {
    SetCodeParameter(CODE_GB, CODE_GB);
    ASSERT_EQ(OCR_InitClassIIFilter(bytes_of(Index_to_GB(4000)).c_str()), 1);
    const struct {
        const char *why;
        std::vector<int32_t> before, after;
    } cases[] = {
        {"past a rare candidate to a common one", {4000, 4100, 200}, {200, 4100, 4000}},
        {"a single-byte candidate always qualifies", {4000, -65}, {-65, 4000}},
        {"the bound itself is common", {4000, 3756, 3755, 1}, {3755, 3756, 4000, 1}},
        {"no common candidate", {4000, 4100, 5000}, {4000, 4100, 5000}},
        {"alone", {4000}, {4000}},
        {"an unmarked first candidate", {4100, 1}, {4100, 1}},
        {"a common first candidate is never marked", {1, 2}, {1, 2}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        set(k.before);
        OCR_RemoveClassIICharacter(c);
        EXPECT_EQ(codes(), k.after);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(c->cand_dist[i], 100 + i) << "distances stay";
        EXPECT_EQ(c->cand_count, int(k.before.size()));
    }
    // only double-byte characters are filtered
    for (int type : {-1, 3, 9, 11}) {
        c->char_type = type;
        set({4000, 1});
        OCR_RemoveClassIICharacter(c);
        EXPECT_EQ(codes(), (std::vector<int32_t>{4000, 1})) << type;
    }
    // slots past the count are not looked at, nor past the tenth
    c->char_type = OCRK_CHAR_DOUBLE;
    set({4000, 4100, 4200});
    c->cand_code[3] = 1;
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 4000);
    set({4000, 4100, 4200, 4300, 4400, 4500, 4600, 4700, 4800, 1});
    c->cand_count = 1000;
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 1);
    EXPECT_EQ(c->cand_code[9], 4000);
    OCR_RemoveClassIICharacter(nullptr);
}

TEST_F(ClassII, OffOnOff) {
    SetCodeParameter(CODE_GB, CODE_GB);
    const std::string text = bytes_of(Index_to_GB(4000));
    set({4000, 1});
    OCR_RemoveClassIICharacter(c);  // off at load
    EXPECT_EQ(c->cand_code[0], 4000);

    OCR_InitClassIIFilter(text.c_str());
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 1);

    OCR_TermClassIIFilter();
    set({4000, 1});
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 4000);

    // an empty or null text switches a running filter off and clears its marks
    for (const char *off : {"", static_cast<const char *>(nullptr)}) {
        OCR_InitClassIIFilter(text.c_str());
        EXPECT_EQ(OCR_InitClassIIFilter(off), 1);
        set({4000, 1});
        OCR_RemoveClassIICharacter(c);
        EXPECT_EQ(c->cand_code[0], 4000);
    }

    // a second set-up replaces the first one's marks
    OCR_InitClassIIFilter(text.c_str());
    OCR_InitClassIIFilter(bytes_of(Index_to_GB(4100)).c_str());
    set({4000, 1});
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 4000);
    set({4100, 1});
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 1);
}

TEST_F(ClassII, TheBoundIsTakenAtSetUp) {
    SetCodeParameter(CODE_GB, CODE_GB);
    OCR_InitClassIIFilter(bytes_of(Index_to_GB(4000)).c_str());
    SetCodeParameter(CODE_GB, CODE_KSC);  // KSC's bound would be 8742
    set({4000, 5000, 3000});
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(codes(), (std::vector<int32_t>{3000, 5000, 4000}));

    // with an index set outside the table every candidate is common
    SetCodeParameter(CODE_GB, CODE_GB);
    OCR_InitClassIIFilter(bytes_of(Index_to_GB(4000)).c_str());
    SetCodeParameter(CODE_GB, CODE_ENGLISH);
    OCR_InitClassIIFilter(nullptr);
    EXPECT_EQ(OCR_GetLastCodeOfClassI(), 2147483647);
}

TEST_F(ClassII, ATextOfOddLengthEndsWithAPairAtTheTerminator) {
    SetCodeParameter(CODE_GB, CODE_GB);
    // two codes, then a lone byte: its pair is (byte, terminator), code byte * 256,
    // which has no GB index; nothing past the terminator is read
    std::string text = bytes_of(Index_to_GB(4000)) + bytes_of(Index_to_GB(4100)) + "\xB0";
    std::vector<char> exact(text.begin(), text.end());
    exact.push_back('\0');  // a buffer that ends right at the terminator
    EXPECT_EQ(OCR_InitClassIIFilter(exact.data()), 1);
    for (int32_t marked : {4000, 4100}) {
        set({marked, 1});
        OCR_RemoveClassIICharacter(c);
        EXPECT_EQ(c->cand_code[0], 1) << marked;
    }
}

TEST_F(ClassII, TheSetUpTextIsInTheDisplayCodeSet) {
    // the application names 國 in BIG5; the recognizer's index is GB's 国, rare in GB
    SetCodeParameter(CODE_BIG5, CODE_GB);
    const int32_t guo = GB_to_index(0xB9FA);
    ASSERT_EQ(OCR_InitClassIIFilter("\xB0\xEA"), 1);
    set({guo, 1});
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(codes(), (std::vector<int32_t>{1, guo}));
    set({3620, 1});  // 中, not named
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(codes(), (std::vector<int32_t>{3620, 1}));
}

TEST_F(ClassII, IndexesOf15000AndMoreAreNeitherMarkedNorFiltered) {
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
    const uint16_t code_14999 = Index_to_BIG5(14999), code_15000 = Index_to_BIG5(15000),
                   code_19782 = Index_to_BIG5(19782);
    ASSERT_EQ(BIG5_to_index(code_15000), 15000);
    OCR_InitClassIIFilter((bytes_of(code_14999) + bytes_of(code_15000) + bytes_of(code_19782)).c_str());
    set({14999, 1});
    OCR_RemoveClassIICharacter(c);
    EXPECT_EQ(c->cand_code[0], 1) << "the last index of the table is marked";
    for (int32_t first : {15000, 19782, -65, 0x7FFFFFFF}) {
        set({first, 1});
        OCR_RemoveClassIICharacter(c);
        EXPECT_EQ(c->cand_code[0], first);
    }
}

}  // namespace
