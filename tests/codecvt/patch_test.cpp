// The patch classes: every common class of every set, the Japanese classes and
// the four reverse lists with their irregular rows.
#include <gtest/gtest.h>

#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace {

using to_index_fn = int32_t (*)(uint32_t);
// The position in this array doubles as the code-set number passed to IndexPatch, 0 for BIG5 up to
// 3 for KSC. Its order therefore has to match the columns of the tables below, or one set's codes
// would be checked against another set's indexes.
const to_index_fn to_index[4] = {BIG5_to_index, GB_to_index, SJIS_to_index, KSC_to_index};

// Class -k: its code and index in BIG5, GB, SJIS and KSC.
struct CommonRow {
    int32_t patch_class;
    uint16_t code[4];
    // The index follows from the code's place in its set. In GB, with 94 codes to a lead byte,
    // 0xA3A8 lies 2 * 94 + 5 = 193 places after 0xA1A3, so its index is 6766 + 193 = 6959.
    int32_t index[4];
};
// Two classes may share a code within one set. Classes -11 and -17 differ in BIG5 (19365 and
// 19367) but are both 6787 in GB, which is why the reverse lists further down cannot simply mirror
// this table.
const CommonRow common_rows[] = {
    {-1, {0xA143, 0xA1A3, 0x8142, 0xA1A3}, {19315, 6766, 6632, 3}},
    {-2, {0xA142, 0xA1A2, 0x8141, 0xA1A2}, {19314, 6765, 6631, 2}},
    {-3, {0xA141, 0xA3AC, 0x8143, 0xA3AC}, {19313, 6963, 6633, 200}},
    {-4, {0xA146, 0xA3BB, 0x8147, 0xA3BB}, {19318, 6978, 6637, 215}},
    {-5, {0xA147, 0xA3BA, 0x8146, 0xA3BA}, {19319, 6977, 6636, 214}},
    {-6, {0xA1BC, 0xA1F5, 0x81A0, 0xA1E0}, {19402, 6848, 6725, 64}},
    {-7, {0xA440, 0xD2BB, 0x88EA, 0xECE9}, {1, 3223, 356, 7123}},
    {-8, {0xA144, 0xA1A4, 0x8145, 0xA3AE}, {19316, 6767, 6635, 202}},
    {-9, {0xA158, 0xA3AD, 0x815D, 0xA1AA}, {19336, 6964, 6659, 10}},
    {-10, {0xA1B4, 0xA1F1, 0x819C, 0xA1DC}, {19394, 6844, 6721, 60}},
    {-11, {0xA175, 0xA1B8, 0x8175, 0xA1B8}, {19365, 6787, 6683, 24}},
    {-12, {0xA176, 0xA1B9, 0x8176, 0xA1B9}, {19366, 6788, 6684, 25}},
    {-13, {0xA179, 0xA1BA, 0x8177, 0xA1BA}, {19369, 6789, 6685, 26}},
    {-14, {0xA17A, 0xA1BB, 0x8178, 0xA1BB}, {19370, 6790, 6686, 27}},
    {-15, {0xA14C, 0xA1A7, 0x8164, 0xA1A5}, {19324, 6770, 6666, 5}},
    {-16, {0xA14B, 0xA1AD, 0x8163, 0xA1A6}, {19323, 6776, 6665, 6}},
    {-17, {0xA177, 0xA1B8, 0x8175, 0xA1B8}, {19367, 6787, 6683, 24}},
    {-18, {0xA178, 0xA1B9, 0x8176, 0xA1B9}, {19368, 6788, 6684, 25}},
    {-19, {0xA17B, 0xA1BA, 0x8177, 0xA1BA}, {19371, 6789, 6685, 26}},
    {-20, {0xA17C, 0xA1BB, 0x8178, 0xA1BB}, {19372, 6790, 6686, 27}},
    {-21, {0xA15F, 0xA3A8, 0x8169, 0xA3A8}, {19343, 6959, 6671, 196}},
    {-22, {0xA160, 0xA3A9, 0x816A, 0xA3A9}, {19344, 6960, 6672, 197}},
    {-23, {0xA155, 0xA3FC, 0x8162, 0xA3FC}, {19333, 7043, 6664, 280}},
    {-24, {0xA14F, 0xA3AE, 0x8144, 0xA3AE}, {19327, 6965, 6634, 202}},
    {-25, {0xA258, 0xA1E3, 0x818B, 0xA2AA}, {19493, 6830, 6704, 104}},
    {-26, {0xA16D, 0xA1B6, 0x8173, 0xA1EC}, {19357, 6785, 6681, 76}},
    {-27, {0xA16E, 0xA1B7, 0x8174, 0xA1ED}, {19358, 6786, 6682, 77}},
    {-28, {0xA1BB, 0xA1F4, 0x819F, 0xA1DF}, {19401, 6847, 6724, 63}},
    {-29, {0xA1BD, 0xA1F6, 0x81A1, 0xA1E1}, {19403, 6849, 6726, 65}},
    {-30, {0xA1B6, 0xA1F8, 0x81A3, 0xA1E3}, {19396, 6851, 6728, 67}},
    {-31, {0xA1BF, 0xA1F8, 0x81A5, 0xA1E5}, {19405, 6851, 6730, 69}},
};

TEST(IndexPatch, CommonClassesOfEverySet) {
    for (const CommonRow &r : common_rows) {
        for (int set = 0; set < 4; ++set) {
            EXPECT_EQ(IndexPatch(set, r.patch_class), r.index[set]) << "set " << set << " class " << r.patch_class;
            // Ties the two halves of a row together: the index expected of the patch must also be
            // what the set's own conversion gives for the code, so a mistyped code or index shows
            // up here.
            EXPECT_EQ(to_index[set](r.code[set]), r.index[set]) << "set " << set << " class " << r.patch_class;
        }
        // The index-to-code conversions patch first; KSC's does not.
        EXPECT_EQ(Index_to_BIG5(r.patch_class), r.code[0]);
        EXPECT_EQ(Index_to_GB(r.patch_class), r.code[1]);
        EXPECT_EQ(Index_to_SJIS(r.patch_class), r.code[2]);
        // Index_to_KSC takes a negative index as a negated single byte, so class -3 comes out as 3
        // and not as 0xA3AC. A caller that wants the KSC symbol has to go through IndexPatch
        // first, which turns -3 into 200.
        EXPECT_EQ(Index_to_KSC(r.patch_class), -r.patch_class);
    }
}

// Probes the edges of the patched ranges: -32 lies just past the last common class, 50 and 89
// bound the gap between the two groups of Japanese symbols, and 281 follows the last kana class.
// Positive classes are patched for SJIS alone among the sets tried, so 112 stays 112 in BIG5 but
// becomes 6912 in SJIS.
TEST(IndexPatch, OtherIndexesAndSetsAreLeftAlone) {
    struct Case {
        int32_t set, index, result;
    } const cases[] = {
        {CODE_ENGLISH, -3, -3}, {255, -3, -3}, {CODE_UNICODE, -1, -1},
        {0x10001, -3, 6963},   // only the low 16 bits name the set
        {0x10004, -3, -3},
        {CODE_BIG5, 0, 0},     {CODE_BIG5, -32, -32}, {CODE_BIG5, 112, 112},
        {CODE_GB, 1, 1},       {CODE_KSC, 280, 280},
        {CODE_SJIS, 0, 0},     {CODE_SJIS, -32, -32}, {CODE_SJIS, 50, 50}, {CODE_SJIS, 89, 89},
        {CODE_SJIS, 111, 111}, {CODE_SJIS, 281, 281},
        {CODE_SJIS, 112, 6912}, {CODE_SJIS, 280, 7091},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IndexPatch(c.set, c.index), c.result) << "set " << c.set << " index " << c.index;
}

TEST(IndexPatch, JapaneseClasses) {
    struct Case {
        int32_t first;
        // Consecutive classes starting at first. Unfilled places are zero and end the run, while a
        // full row of ten is stopped by the loop's bound; that is why the run from 90 is split
        // into rows at 100 and 110.
        uint16_t codes[10];
    } const symbols[] = {
        {1, {0x8141, 0x8146, 0x8147, 0x8148, 0x8149}},
        {6, {0x8156, 0x8157, 0x8158, 0x815E, 0x815F, 0x8160}},
        {12, {0x8169, 0x816A, 0x816B, 0x816C, 0x816D, 0x816E}},
        {18, {0x8173, 0x8174, 0x8175, 0x8176, 0x8179, 0x817A}},
        {24, {0x817B, 0x817E, 0x8180, 0x8181, 0x8182, 0x8183, 0x8184, 0x8185, 0x8186, 0x8187}},
        {34, {0x818F, 0x8190, 0x8191, 0x8192, 0x8193, 0x8194, 0x8195, 0x8196, 0x8197, 0x8198}},
        {44, {0x81A6, 0x81A7, 0x81A8, 0x81A9, 0x81AA, 0x81AB}},
        {90, {0x819C, 0x819F, 0x81A1, 0x81A3, 0x81A5, 0x8179, 0x817A, 0x8179, 0x817A, 0x8160}},
        {100, {0x8160, 0x8169, 0x816A, 0x8175, 0x8176, 0x8175, 0x8176, 0x8157, 0x8158, 0x818F}},
        {110, {0x81A7}},
    };
    int seen = 0;
    for (const Case &c : symbols)
        for (int i = 0; i < 10 && c.codes[i]; ++i, ++seen) {
            EXPECT_EQ(Index_to_SJIS(c.first + i), c.codes[i]) << "class " << c.first + i;
            EXPECT_EQ(IndexPatch(CODE_SJIS, c.first + i), SJIS_to_index(c.codes[i]));
        }
    // Classes 1 to 49 and 90 to 110. The count catches a row that was cut short, which the loop
    // would otherwise pass over in silence.
    EXPECT_EQ(seen, 49 + 21);

    // The kana: hiragana 0x829F.., katakana 0x8340.. skipping the trail 0x7F.
    for (int32_t k = 112; k <= 280; ++k) {
        // Three stretches: 112 to 194 give 0x829F to 0x82F1, 195 to 257 give 0x8340 to 0x837E, and
        // 258 to 280 give 0x8380 to 0x8396. Without the third, class 258 would come out as 0x837F.
        const uint16_t code = k <= 194 ? 0x829F + (k - 112) : k <= 257 ? 0x8340 + (k - 195) : 0x8380 + (k - 258);
        EXPECT_EQ(Index_to_SJIS(k), code) << "class " << k;
    }
}

// Result, then the index that folds to it in BIG5, GB, SJIS and KSC (0: none).
struct ReverseRow {
    // Not necessarily a common class: -40 and -41 are the negated bytes of the parentheses, and
    // the positive results are Japanese classes of SJIS.
    int32_t result;
    int32_t index[4];
};
// Where several classes share an index, one result is listed. SJIS 6687 is the index of 0x8179,
// the code of classes 22, 95 and 97, and it folds to 97.
const ReverseRow reverse_rows[] = {
    {-1, {19315, 6766, 6632, 3}},
    {-2, {19314, 6765, 6631, 2}},
    {-3, {19313, 6963, 6633, 200}},
    {-4, {19318, 6978, 6637, 215}},
    {-5, {19319, 6977, 6636, 214}},
    {-6, {19402, 6848, 0, 64}},
    {-8, {19316, 0, 6635, 202}},
    {-9, {19336, 6964, 6659, 10}},
    {-10, {19394, 6844, 6721, 60}},
    {-11, {19365, 6787, 6683, 24}},
    {-12, {19366, 6788, 6684, 25}},
    {-13, {19369, 6789, 6685, 26}},
    {-14, {19370, 6790, 6686, 27}},
    {-15, {19324, 6770, 6666, 5}},
    {-16, {19323, 6776, 6665, 6}},
    {-17, {19367, 0, 0, 0}},
    {-18, {19368, 0, 0, 0}},
    {-19, {19371, 0, 0, 0}},
    {-20, {19372, 0, 0, 0}},
    {-21, {0, 6959, 0, 196}},
    {-22, {0, 6960, 0, 197}},
    {-23, {19333, 7043, 6664, 280}},
    {-24, {19327, 6965, 6634, 0}},
    {-25, {19493, 6830, 6641, 104}},
    {-26, {19357, 6785, 6681, 76}},
    {-27, {19358, 6786, 6682, 77}},
    {-28, {19401, 6847, 6724, 63}},
    {-29, {19403, 6849, 6726, 65}},
    {-30, {19396, 6851, 6728, 67}},
    {-31, {19405, 0, 6730, 69}},
    {-40, {19343, 0, 0, 0}},
    {-41, {19344, 0, 0, 0}},
    {97, {0, 0, 6687, 0}},
    {98, {0, 0, 6688, 0}},
    {100, {0, 0, 6662, 0}},
    {101, {0, 0, 6671, 0}},
    {102, {0, 0, 6672, 0}},
    {107, {0, 0, 6653, 0}},
    {108, {0, 0, 6654, 0}},
    {109, {0, 0, 6708, 0}},
    {110, {0, 0, 6732, 0}},
};

TEST(IndexReversePatch, ReverseListsOfEverySet) {
    for (const ReverseRow &r : reverse_rows)
        for (int set = 0; set < 4; ++set) {
            // A zero cell is skipped, not tested as index 0; it says nothing about what the set
            // does with that class.
            if (r.index[set]) {
                EXPECT_EQ(IndexReversePatch(set, r.index[set]), r.result)
                    << "set " << set << " index " << r.index[set];
            }
        }
}

// Kana fold by a different distance in each script: hiragana 6912 to 112 is 6800 less, katakana
// 7091 to 280 is 6811 less, because the index also counts the 11 codes between 0x82F1 and 0x8340.
TEST(IndexReversePatch, IrregularRows) {
    struct Case {
        int32_t set, index, result;
        const char *why;
    } const cases[] = {
        {CODE_BIG5, 19343, -40, "vertical parenthesis folds to the byte ("},
        {CODE_BIG5, 1, 1, "一 (class -7) is never folded back"},
        {CODE_GB, 3223, 3223, "一"},
        {CODE_GB, 6965, -24, ""},
        {CODE_GB, 6767, 6767, "・, the GB code of -8, has no pair"},
        {CODE_KSC, 202, -8, "202 serves -8 and -24, folds to -8"},
        {CODE_SJIS, 6725, 6725, "□ is not folded"},
        {CODE_SJIS, 6704, 6704, "° is not folded"},
        {CODE_SJIS, 6641, -25, "0x814B folds to -25"},
        {CODE_SJIS, 6671, 101, "full-width ( folds to a Japanese class"},
        {CODE_SJIS, 6638, 6638, "0x8148, a Japanese symbol without a pair"},
        {CODE_SJIS, 6912, 112, "first hiragana"},
        {CODE_SJIS, 6950, 150, "0x82C5"},
        {CODE_SJIS, 7091, 280, "last katakana"},
        {CODE_SJIS, 112, 112, "a kana class is its own fold"},
        {CODE_SJIS, 50, 50, ""},
        {CODE_BIG5, 6912, 6912, "kana folding is for SJIS only"},
        {0x10000, 19343, -40, "only the low 16 bits name the set"},
        {CODE_ENGLISH, 19343, 19343, ""},
        {255, 6912, 6912, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IndexReversePatch(c.set, c.index), c.result) << "set " << c.set << " index " << c.index << " " << c.why;

    // Folding an already folded index must change nothing, so the kana range check has to leave
    // negative values alone.
    for (int32_t k = -31; k <= -1; ++k)
        EXPECT_EQ(IndexReversePatch(CODE_SJIS, k), k) << "a patch class is no kana";
}

// The round trip returns the starting class only where no other class shares its index. BIG5 keeps
// -17 apart at 19367, while GB takes it to 6787, which folds to -11.
TEST(IndexReversePatch, FoldsWhatIndexPatchUnfolds) {
    EXPECT_EQ(IndexReversePatch(CODE_BIG5, IndexPatch(CODE_BIG5, -17)), -17);
    for (int set : {CODE_GB, CODE_SJIS, CODE_KSC})
        EXPECT_EQ(IndexReversePatch(set, IndexPatch(set, -17)), -11) << "set " << set;
    // Both -30 and -31 unfold to 6851 in GB, and the fold settles on -30.
    EXPECT_EQ(IndexReversePatch(CODE_GB, IndexPatch(CODE_GB, -31)), -30);
    EXPECT_EQ(IndexReversePatch(CODE_KSC, IndexPatch(CODE_KSC, -24)), -8);
}

}  // namespace
