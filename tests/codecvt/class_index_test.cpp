// The eight single-character conversions between codes and class indexes: the
// fixed rows of each layout, every 16-bit code through code -> index -> code, and
// every index from -300 to past the largest through index -> code.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"

namespace {

// The code field is wider than 16 bits so that a row can pass 0x1A440 and show that the bits above
// the low 16 are ignored. The index is signed because a single byte maps to its negative: 0x0041
// gives -65.
struct CodeCase {
    uint32_t code;
    int32_t index;
    const char *why;
};

// Two code values mean that no character is there: 0x0020 for an index outside the classes or a
// reserved one, and 0x0000 for an unassigned entry of the Hong Kong range.
struct IndexCase {
    int32_t index;
    uint16_t code;
    const char *why;
};

// The fixed rows of one code set's layout, both ways.
struct FixedRows {
    // Also becomes the test's name suffix, so it has to be unique and made of characters that
    // GoogleTest accepts in a name.
    const char *name;
    int32_t (*to_index)(uint32_t);
    uint16_t (*to_code)(int32_t);
    // Kept apart from indexes because the two directions are not always inverse: BIG5 0xC6A1 gives
    // 13880, but 13880 gives 0x0000.
    std::vector<CodeCase> codes;
    std::vector<IndexCase> indexes;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FixedRows; without it a failing parameter would be printed as raw bytes.
void PrintTo(const FixedRows &r, std::ostream *os) { *os << r.name; }

// The numbers follow from the cells per lead byte. In BIG5 a lead has 63 + 94 = 157 trails, so
// 0xC67E is 34 * 157 + 63 = 5401. In GB a row has 94, so 0xD6D0 is 38 * 94 + 47 + 1 = 3620. In KSC
// the second area starts at 8743, so 0x815B is 8743 + 26 = 8769.
const FixedRows fixed_rows[] = {
    {"BIG5", BIG5_to_index, Index_to_BIG5,
     {
        {0xA440, 1, "first frequent hanzi"},
        {0xA4A4, 67, ""},
        {0xC67E, 5401, "last of Class I"},
        {0xC940, 5402, "first less frequent hanzi"},
        {0x8140, 14288, "first code of the set"},
        {0xA3FE, 19782, "largest index"},
        {0xC6A1, 13880, "reserved area, by the layout"},
        {0xA141, 19313, "，"},
        {0xFC46, 13096, "first Hong Kong class"},
        {0x9E52, 13097, ""},
        {0x9FEC, 13879, "last Hong Kong class"},
        {0xA47F, 0, "trail 0x7F"},
        {0xA4A0, 0, "trail 0xA0"},
        {0xA4FF, 0, "trail 0xFF"},
        {0x80A1, 0, "lead 0x80"},
        {0xFF40, 0, "lead 0xFF"},
        {0x0041, -65, "single byte"},
        {0x0000, 0, "no character"},
        {0x1A440, 1, "only the low 16 bits count"},
     },
     {
        {1, 0xA440, ""},
        {5401, 0xC67E, ""},
        {5402, 0xC940, ""},
        {13880, 0x0000, "last Hong Kong entry, unassigned: 0xC6A1 does not come back"},
        {13881, 0xC6A2, ""},
        {14287, 0xC8FE, ""},
        {14288, 0x8140, ""},
        {19782, 0xA3FE, ""},
        {19783, 0x0020, "past the largest"},
        {13081, 0x0000, "unassigned Hong Kong entry"},
        {13096, 0xFC46, ""},
        {18859, 0x9E52, "a Hong Kong code keeps its arithmetic index"},
        {-3, 0xA141, "patch class"},
        {-7, 0xA440, "patch class 一"},
        {-40, 0x0028, "single byte"},
        {-255, 0x00FF, ""},
        {-256, 0x0020, ""},
        {0, 0x0020, ""},
     }},
    {"GB", GB_to_index, Index_to_GB,
     {
        {0xB0A1, 1, ""},
        {0xD6D0, 3620, "中"},
        {0xD7F9, 3755, "last level-1 hanzi"},
        {0xD8A1, 3756, ""},
        {0xF7FE, 6763, ""},
        {0xA1A1, 6764, "first symbol"},
        {0xAFFE, 8173, ""},
        {0xD7FA, 8174, "empty cell of row 55"},
        {0xD7FE, 8178, ""},
        {0xA0A1, 0, "lead 0xA0"},
        {0xF8A1, 0, "lead 0xF8"},
        {0xB0A0, 0, "trail 0xA0"},
        {0xB0FF, 0, "trail 0xFF"},
        {0x0041, -65, ""},
     },
     {
        {1, 0xB0A1, ""},      {3755, 0xD7F9, ""},   {6764, 0xA1A1, ""},
        {8174, 0xD7FA, ""},   {8178, 0xD7FE, ""},   {8179, 0x0020, "past the largest"},
        {-3, 0xA3AC, "patch class: full-width comma"}, {-65, 0x0041, ""},
        {0, 0x0020, ""},      {-256, 0x0020, ""},
     }},
    {"SJIS", SJIS_to_index, Index_to_SJIS,
     {
        {0x889F, 281, "first level-1 kanji"},
        {0x9872, 3245, "last of Class I"},
        {0x9873, 0, "the gap"},
        {0x989E, 0, "the gap"},
        {0x989F, 3246, ""},
        {0x9FFC, 4655, ""},
        {0xE040, 4656, "the lead bytes 0xE0.. keep their place"},
        {0xEA9E, 6629, ""},
        {0x8140, 6630, ""},
        {0x889E, 8039, "largest index"},
        {0x817F, 0, "trail 0x7F"},
        {0x81FD, 0, "trail 0xFD"},
        {0xA040, 0, "half-width area"},
        {0xDF40, 0, ""},
        {0xEA9F, 0, "past 0xEA9E"},
        {0xEB40, 0, ""},
        {0x8100, 0, ""},
     },
     {
        {281, 0x889F, ""},   {6630, 0x8140, ""},  {4656, 0xE040, ""},
        {1, 0x8141, "Japanese class 1"},           {112, 0x829F, "kana class"},
        {280, 0x8396, ""},   {50, 0x0020, "reserved, no patch"},
        {111, 0x0020, ""},   {8040, 0x0020, "past the largest"},
        {-1, 0x8142, "common patch class"},
     }},
    {"KSC", KSC_to_index, Index_to_KSC,
     {
        {0xA1A1, 1, ""},        {0xB0A1, 1411, "first Hangul"},
        {0xFDFE, 8742, ""},     {0x8141, 8743, "first extended code"},
        {0x815B, 8769, "no character, still counted"},
        {0xA0FE, 14822, ""},    {0xA141, 14823, ""},
        {0xA1A0, 14918, "trail 0xA0 lies in the third area"},
        {0xC6A0, 18470, "largest index"},
        {0xC741, 0, ""},        {0xFEA1, 0, ""},
        {0x8140, 0, "trail 0x40"}, {0xFDFF, 0, ""},
     },
     {
        {8742, 0xFDFE, ""}, {8743, 0x8141, ""},   {14823, 0xA141, ""},
        {18470, 0xC6A0, ""}, {18471, 0x0020, ""},
        {-3, 0x0003, "no patching: the byte"},    {0, 0x0020, ""}, {-256, 0x0020, ""},
     }},
};

class ClassIndexRows : public ::testing::TestWithParam<FixedRows> {};

// Uses EXPECT throughout, so one wrong row does not hide the others of the same code set.
TEST_P(ClassIndexRows, CodesAndIndexesBothWays) {
    const FixedRows &r = GetParam();
    for (const CodeCase &c : r.codes)
        EXPECT_EQ(r.to_index(c.code), c.index) << std::hex << c.code << " " << c.why;
    for (const IndexCase &c : r.indexes)
        EXPECT_EQ(r.to_code(c.index), c.code) << c.index << " " << c.why;
}

INSTANTIATE_TEST_SUITE_P(ClassIndex, ClassIndexRows, ::testing::ValuesIn(fixed_rows),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- every code and every index -------------------------------------------------------

struct CodeSet {
    const char *name;
    // Passed to IndexPatch and used as the subscript of the table of cell counts in
    // CodeToIndexAndBack.
    int32_t set;
    int32_t (*to_index)(uint32_t);
    uint16_t (*to_code)(int32_t);
    int32_t last;
    // States the layout apart from the conversions, so a code wrongly accepted or refused by
    // to_index shows up as a disagreement.
    bool (*valid)(uint32_t lead, uint32_t trail);  // a code the layout gives an index
};

// 126 leads with 157 trails each; the trails 0x7F to 0xA0 lie between the two ranges and belong to
// no code.
bool big5_valid(uint32_t lead, uint32_t trail) {
    return lead >= 0x81 && lead <= 0xFE &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}
// Covers the whole rectangle of 87 rows by 94 cells, so the empty cells 0xD7FA to 0xD7FE count as
// valid and have indexes 8174 to 8178.
bool gb_valid(uint32_t lead, uint32_t trail) {
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}
bool sjis_valid(uint32_t lead, uint32_t trail) {
    const uint32_t code = lead << 8 | trail;
    // The upper lead range is bounded by the whole code, because lead 0xEA is used only up to
    // trail 0x9E.
    const bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && code <= 0xEA9E);
    // The gap lies inside lead 0x98, between the last code of Class I (index 3245) and 0x989F
    // (index 3246), which carries on the numbering without a jump.
    const bool gap = code >= 0x9873 && code <= 0x989E;
    return lead_ok && !gap && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}
// Three areas that do not overlap, in index order. Leads 0xA1 to 0xC6 occur in the first and the
// third, and the trail decides: 0xA1A1 is index 1, 0xA1A0 is index 14918.
bool ksc_valid(uint32_t lead, uint32_t trail) {
    return (lead >= 0xA1 && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE) ||
           (lead >= 0x81 && lead <= 0xA0 && trail >= 0x41 && trail <= 0xFE) ||
           (lead >= 0xA1 && lead <= 0xC6 && trail >= 0x41 && trail <= 0xA0);
}

const CodeSet code_sets[] = {
    {"BIG5", CODE_BIG5, BIG5_to_index, Index_to_BIG5, OCRK_BIG5_LAST_INDEX, big5_valid},
    {"GB", CODE_GB, GB_to_index, Index_to_GB, OCRK_GB_LAST_INDEX, gb_valid},
    {"SJIS", CODE_SJIS, SJIS_to_index, Index_to_SJIS, OCRK_SJIS_LAST_INDEX, sjis_valid},
    {"KSC", CODE_KSC, KSC_to_index, Index_to_KSC, OCRK_KSC_LAST_INDEX, ksc_valid},
};

void PrintTo(const CodeSet &s, std::ostream *os) { *os << s.name; }

struct EveryCode : ::testing::TestWithParam<CodeSet> {};

// Both ends are included. The last index, 13880, is also the arithmetic index of 0xC6A1, which is
// why that code needs the exception below.
bool in_hongkong(int32_t index) {
    return index >= OCRK_HONGKONG_FIRST_INDEX && index <= OCRK_HONGKONG_LAST_INDEX;
}

// Each code the layout defines gets an index of its own in 1..last that converts
// back to it. The exceptions: BIG5 codes whose arithmetic index falls on a Hong
// Kong class that holds another code (0xC6A1 among them), and single bytes 1..31,
// which land on the patch classes.
TEST_P(EveryCode, CodeToIndexAndBack) {
    const CodeSet &s = GetParam();
    const bool big5 = s.set == CODE_BIG5;
    std::map<int32_t, uint32_t> owner;  // outside the Hong Kong classes, one code per index
    int defined = 0, not_back = 0;
    // The ASSERTs in this loop end the test at the first bad code, so a broken conversion does not
    // print thousands of failures.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const int32_t index = s.to_index(code);
        ASSERT_EQ(s.to_index(code | 0xABCD0000u), index) << "high bits must not count";
        if (code < 0x100) {
            // Holds for 0 as well, whose index is 0.
            ASSERT_EQ(index, -static_cast<int32_t>(code)) << std::hex << code;
            // Codes 1 to 31 come back only for KSC, which does no patching. Code 0 is checked here
            // for KSC too and comes back as a space, since index 0 means no character.
            if (code >= 32 || s.set == CODE_KSC) {
                ASSERT_EQ(s.to_code(index), code ? code : 0x20) << std::hex << code;
            }
            continue;
        }
        // Refused codes share index 0, so they must be left before the range and ownership checks.
        if (!s.valid(code >> 8, code & 0xFF)) {
            ASSERT_EQ(index, 0) << s.name << " " << std::hex << code;
            continue;
        }
        ++defined;
        ASSERT_GE(index, 1) << std::hex << code;
        ASSERT_LE(index, s.last) << std::hex << code;
        // Two codes may share an index here, so the ownership check is skipped: 0xFA42 has the
        // arithmetic index 5402 + 49 * 157 + 2 = 13097, which is the class of 0x9E52.
        if (big5 && in_hongkong(index)) {
            // A Hong Kong code comes back; a code whose arithmetic index is a
            // Hong Kong class holding another code does not.
            if (s.to_code(index) != code) ++not_back;
            continue;
        }
        // emplace fails when the index already has an owner, which catches two codes folded onto
        // one class even where both lie in range.
        ASSERT_TRUE(owner.emplace(index, code).second)
            << s.name << " index " << index << " given to " << std::hex << owner[index] << " and " << code;
        ASSERT_EQ(s.to_code(index), code) << s.name << " " << std::hex << code;
    }
    // Leads times trails for each layout. For SJIS, 94 are the cells of lead 0xEA up to 0x9E, and
    // 43 are those of the gap: 12 below trail 0x7F and 31 above it. The order must match the
    // values of the CODE_ constants, as s.set is the subscript.
    const int cells[] = {126 * 157, 87 * 94, 31 * 188 + 10 * 188 + 94 - 43, 93 * 94 + 32 * 190 + 38 * 96};
    EXPECT_EQ(defined, cells[s.set]) << s.name;
    if (big5) {
        EXPECT_EQ(BIG5_to_index(0xC6A1), 13880);
        // At least 0xC6A1 is among them, as its index 13880 gives 0x0000.
        EXPECT_GT(not_back, 0);
    }
}

// Every index from -300 to ten past the largest names the code the rules give:
// the space below -255, at 0 and past the largest; the byte from -255 to -32;
// the patch code from -31 to -1 (the byte for KSC); and a code that converts back
// to the same index (to the patched index for SJIS's Japanese classes; to the
// first position for a code that stands twice in the Hong Kong table).
TEST_P(EveryCode, IndexToCode) {
    const CodeSet &s = GetParam();
    for (int32_t index = -300; index <= s.last + 10; ++index) {
        const uint16_t code = s.to_code(index);
        // The order of these branches matters: the indexes without a code go first, so the later
        // ones can rely on a value in -255 to last, other than 0.
        if (index < -255 || index == 0 || index > s.last) {
            ASSERT_EQ(code, 0x20) << s.name << " " << index;
        } else if (index <= -32 || (index < 0 && s.set == CODE_KSC)) {
            ASSERT_EQ(code, -index) << s.name << " " << index;
        } else if (s.set == CODE_BIG5 && in_hongkong(index)) {
            if (code != 0) {
                // A code that stands twice answers its first position, so the index found may be
                // smaller than the one asked for, but not larger.
                ASSERT_LE(BIG5_to_index(code), index) << index;
                ASSERT_EQ(Index_to_BIG5(BIG5_to_index(code)), code) << index;
            }
        } else {
            // The class that the index stands for after patching. For BIG5, -7 gives 0xA440, whose
            // index is 1, so IndexPatch has to give 1.
            const int32_t patched = IndexPatch(s.set, index);
            // No SJIS code has an index of 1 to 280. Those with a patch go on to the checks below;
            // one left unchanged, such as 50, has no code and gives a space.
            if (s.set == CODE_SJIS && index <= 280 && patched == index) {
                ASSERT_EQ(code, 0x20) << "reserved Japanese class " << index;
                continue;
            }
            // Rules out a space, a zero or a single byte before the code is converted back.
            ASSERT_GE(code, 0x8100) << s.name << " " << index;
            const int32_t back = s.to_index(code);
            // For example 18859 gives 0x9E52 by arithmetic, but 0x9E52 converts to its Hong Kong
            // class 13097, which in turn must give 0x9E52.
            if (s.set == CODE_BIG5 && back != patched) {
                // The code of an arithmetic index is a Hong Kong code: it answers its class.
                ASSERT_TRUE(in_hongkong(back)) << index;
                ASSERT_EQ(Index_to_BIG5(back), code) << index;
                continue;
            }
            ASSERT_EQ(back, patched) << s.name << " " << index;
        }
    }
}

std::string set_name(const ::testing::TestParamInfo<CodeSet> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(AllSets, EveryCode, ::testing::ValuesIn(code_sets), set_name);

// ---- the Hong Kong table, as seen through the conversions ---------------------------------------

TEST(ClassIndex, HongKongTableShape) {
    std::vector<uint16_t> table;
    for (int32_t i = OCRK_HONGKONG_FIRST_INDEX; i <= OCRK_HONGKONG_LAST_INDEX; ++i)
        table.push_back(Index_to_BIG5(i));
    // An ASSERT, because the fixed subscripts below, up to 799, would read past the end of a
    // shorter table.
    ASSERT_EQ(table.size(), 800u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(table[i], 0) << i;
    EXPECT_EQ(table[799], 0);
    EXPECT_EQ(table[13096 - 13081], 0xFC46);
    EXPECT_EQ(table[13097 - 13081], 0x9E52);
    EXPECT_EQ(table[13879 - 13081], 0x9FEC);

    // Groups the positions by code. They are added in rising order, so positions[0] is the first
    // place where the code stands; unassigned entries are left out.
    std::map<uint16_t, std::vector<int>> where;
    for (int i = 0; i < 800; ++i)
        if (table[i]) where[table[i]].push_back(i);
    int assigned = 0, twice = 0;
    for (const auto &[code, positions] : where) {
        // Counts entries, not codes: 722 entries with 8 codes standing twice make 714 different
        // codes, and 78 of the 800 entries are unassigned.
        assigned += static_cast<int>(positions.size());
        ASSERT_LE(positions.size(), 2u) << std::hex << code;
        if (positions.size() == 2) {
            ++twice;
            EXPECT_EQ(BIG5_to_index(code), 13081 + positions[0]) << "the first position wins";
        }
        const uint32_t lead = code >> 8;
        EXPECT_TRUE((lead >= 0x89 && lead <= 0xA0) || (lead >= 0xFA && lead <= 0xFE))
            << "outside the user-defined areas: " << std::hex << code;
        EXPECT_EQ(BIG5_to_index(code), 13081 + positions[0]);
    }
    EXPECT_EQ(assigned, 722);
    EXPECT_EQ(twice, 8);
}

}  // namespace
