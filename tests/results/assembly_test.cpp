// Result assembly through the public interface: rectangle overlap, candidate
// arrays before and after each candidate function, text appended to a line
// (double-byte text, a lead byte at the end, a pool that runs dry), and lines
// joined with and without a blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/results.h"
#include "pool_fixture.h"
#include "rect_io.h"

using ocrk_test::PoolFixture;

namespace {

using Slots = std::array<int32_t, 10>;

// Copies all ten slots, including those beyond cand_count, into a std::array. EXPECT_EQ then
// compares and prints the values, where two plain arrays would be compared by address.
Slots codes_of(const char_node &c) {
    Slots s;
    for (int i = 0; i < 10; ++i) s[i] = c.cand_code[i];
    return s;
}
Slots dists_of(const char_node &c) {
    Slots s;
    for (int i = 0; i < 10; ++i) s[i] = c.cand_dist[i];
    return s;
}
// All ten slots are written whatever the count, so each test knows what lies behind the last
// candidate. The count is stored unchecked, because some tests need -3 or 1000.
void set_slots(char_node &c, const Slots &codes, const Slots &dists, int count) {
    for (int i = 0; i < 10; ++i) {
        c.cand_code[i] = codes[i];
        c.cand_dist[i] = dists[i];
    }
    c.cand_count = count;
}

// The distance in slot i is 10 + i, so a distance found elsewhere tells which slot it came from:
// 17 started in slot 7.
const Slots dist_ramp = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// ---- rectangles -----------------------------------------------------------------

TEST(Rectangles, IntersectIsStrict) {
    // The overlap runs from the larger left and top to the smaller right and bottom, and counts
    // only if each start is strictly less than its end. A left of 10 against a right of 10 fails,
    // although the shared column has the number 10 in both; 9 against 10 passes.
    const struct {
        const char *why;
        ocr_rect a, b;
        int result;
        ocr_rect out;
    } cases[] = {
        {"shared edge column", {0, 0, 10, 10}, {10, 0, 20, 10}, 0, {0, 0, 0, 0}},
        {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, 1, {5, 5, 10, 10}},
        {"inside", {0, 0, 100, 100}, {10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        {"one pixel wide overlap", {0, 0, 10, 10}, {10, 0, 11, 10}, 0, {0, 0, 0, 0}},
        {"two columns wide overlap", {0, 0, 10, 10}, {9, 0, 20, 10}, 1, {9, 0, 10, 10}},
        {"shared edge row", {0, 0, 10, 10}, {0, 10, 10, 20}, 0, {0, 0, 0, 0}},
        {"apart", {0, 0, 10, 10}, {50, 50, 60, 60}, 0, {0, 0, 0, 0}},
        {"negative coordinates", {-20, -20, -5, -5}, {-10, -30, 0, -8}, 1, {-10, -20, -5, -8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Starting from sevens shows that a result without overlap is written as zeros and not
        // just left alone.
        ocr_rect out = {7, 7, 7, 7};
        EXPECT_EQ(OCR_IntersectRect(&out, &c.a, &c.b), c.result);
        EXPECT_EQ(out, c.out);
        // the result may be one of the inputs
        ocr_rect a = c.a;
        // The output is also the first input here, so both rectangles must be read in full before
        // the result is stored.
        EXPECT_EQ(OCR_IntersectRect(&a, &a, &c.b), c.result);
        EXPECT_EQ(a, c.out);
    }
}

TEST(Rectangles, NullPointersAreRefusedAndNothingIsWritten) {
    ocr_rect a = {0, 0, 10, 10}, out = {1, 2, 3, 4};
    EXPECT_EQ(OCR_IntersectRect(nullptr, &a, &a), 0);
    EXPECT_EQ(OCR_IntersectRect(&out, nullptr, &a), 0);
    EXPECT_EQ(OCR_IntersectRect(&out, &a, nullptr), 0);
    // Three refused calls leave the output as it was, unlike a pair of valid rectangles that do
    // not meet, which zeroes it.
    EXPECT_EQ(out, (ocr_rect{1, 2, 3, 4}));
    EXPECT_EQ(OCR_CopyRect(&out, &a), 1);
    EXPECT_EQ(out, a);
    EXPECT_EQ(OCR_CopyRect(nullptr, &a), 0);
    EXPECT_EQ(OCR_CopyRect(&out, nullptr), 0);
}

// ---- candidate arrays -----------------------------------------------------------

TEST(Candidates, InsertCandidateMakesRoomAndDropsTheTail) {
    const Slots a = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    // Both ends are inclusive, so last - first + 1 entries go in, from one to three. The entry at
    // first moves to last + 1: with 2..3, 102 goes from slot 2 to slot 4, and 108 and 109 fall off
    // the end.
    const struct {
        int first, last;
        Slots after;
    } cases[] = {
        {2, 3, {100, 101, -1, -2, 102, 103, 104, 105, 106, 107}},
        {2, 5, a},  // four entries: nothing changes
        {0, 0, {-1, 100, 101, 102, 103, 104, 105, 106, 107, 108}},
        {0, 2, {-1, -2, -3, 100, 101, 102, 103, 104, 105, 106}},
        {9, 9, {100, 101, 102, 103, 104, 105, 106, 107, 108, -1}},
        {7, 9, {100, 101, 102, 103, 104, 105, 106, -1, -2, -3}},
        {8, 9, {100, 101, 102, 103, 104, 105, 106, 107, -1, -2}},
        // outside the array or backwards: nothing changes
        {-1, 0, a},
        {8, 10, a},
        {5, 4, a},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        Slots s = a;
        // Three values are always passed, but a shorter range uses only the leading ones: 2..3
        // writes -1 and -2 and ignores -3.
        OCR_InsertCandidate(s.data(), c.first, c.last, -1, -2, -3);
        EXPECT_EQ(s, c.after);
    }
    OCR_InsertCandidate(nullptr, 0, 0, 1, 2, 3);  // no crash
}

using FixedLists = PoolFixture;

TEST_F(FixedLists, OverwriteTheStartAndKeepTheRest) {
    const Slots codes = {500, 501, 502, 503, 504, 505, 506, 507, 508, 509};
    const struct {
        // Each function overwrites only the leading slots of its fixed list. Here count is both
        // the new cand_count and the number of slots that change; the rest keep their 50x codes
        // and ramp distances.
        const char *name;
        char_node *(*fn)(char_node *);
        int count, type;
        Slots codes, dists;
    } cases[] = {
        {"space", OCR_RecordSpaceInformation, 1, 11,
         {-32, 501, 502, 503, 504, 505, 506, 507, 508, 509},
         {10000, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"horizontal rule", OCR_RecordHorLineInformation, 3, 3,
         {-7, -7, -9, 503, 504, 505, 506, 507, 508, 509},
         {2000, 2010, 2030, 13, 14, 15, 16, 17, 18, 19}},
        {"vertical rule", OCR_RecordVerLineInformation, 5, 3,
         {-49, -108, -73, -23, -9, 505, 506, 507, 508, 509},
         {2000, 2010, 2030, 2050, 2070, 15, 16, 17, 18, 19}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char_node *ch = char_alloc();
        set_slots(*ch, codes, dist_ramp, 10);
        // Type 11 is set beforehand so that the space row shows a type kept, while the two rule
        // rows show it replaced by 3.
        ch->char_type = 11;
        // A field the functions have no business with, checked again below.
        ch->width = 42;
        // The argument itself comes back, so a call can stand inside an expression; null comes
        // back as null.
        EXPECT_EQ(c.fn(ch), ch);
        EXPECT_EQ(ch->cand_count, c.count);
        EXPECT_EQ(ch->char_type, c.type) << "the blank keeps its type, a rule becomes 3";
        EXPECT_EQ(codes_of(*ch), c.codes);
        EXPECT_EQ(dists_of(*ch), c.dists);
        EXPECT_EQ(ch->width, 42);
        EXPECT_EQ(c.fn(nullptr), nullptr);
        char_free(ch);
    }
}

TEST_F(FixedLists, RemoveHongKongCharacterClosesTheGaps) {
    // Codes from 13096 to 13879, both included, are removed, and the others close up in their old
    // order. In the interleaved row slots 1, 3, 5, 7 and 9 survive, so slots 0 to 4 end with the
    // distances 11, 13, 15, 17 and 19.
    const struct {
        const char *why;
        std::vector<int32_t> before;
        std::vector<int32_t> after;  // codes kept, in order
    } cases[] = {
        {"two Hong Kong candidates in front", {13100, 13096, 500}, {500}},
        {"bounds of the range", {13095, 13096, 13879, 13880}, {13095, 13880}},
        {"none", {1, -65, 5401}, {1, -65, 5401}},
        {"all", {13096, 13500, 13879}, {}},
        {"interleaved over ten slots",
         {13096, 1, 13097, 2, 13098, 3, 13099, 4, 13100, 5},
         {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        char_node *ch = char_alloc();
        Slots codes{};
        for (size_t i = 0; i < c.before.size(); ++i) codes[i] = c.before[i];
        set_slots(*ch, codes, dist_ramp, int(c.before.size()));
        EXPECT_EQ(OCR_RemoveHongKongCharacter(ch), int(c.after.size()));
        EXPECT_EQ(ch->cand_count, int(c.after.size()));
        // each kept code brings its own distance along
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(ch->cand_code[i], c.after[i]) << i;
            // Finds the slot the code came from by its first match, so a kept code must not occur
            // twice in a row's before list.
            size_t was = 0;
            while (c.before[was] != c.after[i]) ++was;
            EXPECT_EQ(ch->cand_dist[i], dist_ramp[was]) << i;
        }
        char_free(ch);
    }
}

TEST_F(FixedLists, RemoveHongKongCharacterLeavesEmptyAndOddCountsAlone) {
    char_node *ch = char_alloc();
    const Slots codes = {13100, 13100, 13100, 13100, 13100, 13100, 13100, 13100, 13100, 13100};
    // With no candidates the call answers 0 and does not tidy the count: -3 stays -3, and the
    // codes stay although all lie in the range.
    for (int count : {0, -3}) {
        set_slots(*ch, codes, dist_ramp, count);
        EXPECT_EQ(OCR_RemoveHongKongCharacter(ch), 0);
        EXPECT_EQ(ch->cand_count, count);
        EXPECT_EQ(codes_of(*ch), codes);
    }
    // a count beyond the arrays is taken as ten slots
    Slots mixed = codes;
    // Only the last slot survives, which shows that a count of 1000 still reads slot 9 and goes no
    // further. Its distance 19 moves to slot 0 with it.
    mixed[9] = 77;
    set_slots(*ch, mixed, dist_ramp, 1000);
    EXPECT_EQ(OCR_RemoveHongKongCharacter(ch), 1);
    EXPECT_EQ(ch->cand_code[0], 77);
    EXPECT_EQ(ch->cand_dist[0], 19);
    EXPECT_EQ(OCR_RemoveHongKongCharacter(nullptr), 0);
    char_free(ch);
}

// The confusion groups of the assembly's table: the characters that
// select a group, its alternatives, and the count forced afterwards (0: none).
struct Group {
    // Each character of the string selects the group. No character stands in two groups, so the
    // first match is the only one.
    const char *members;
    // Negated character codes in the order they are inserted. They may include the character that
    // selected the group, so it can appear twice afterwards; the last group lists only 1, r, t and
    // f.
    std::vector<int32_t> alternatives;
    int forced;
};
const Group groups[] = {
    {"1I]l", {-108, -49, -73, -93}, 0}, {"2Zz", {-122, -50, -90}, 0},   {"5Ss", {-115, -53, -83}, 0},
    {"6G", {-54, -71}, 0},              {"7?", {-55, -63}, 0},          {"89g", {-103, -57, -56}, 0},
    {"0Oo", {-111, -48, -79}, 0},       {":;", {-58, -59}, 3},          {",.", {-46, -44}, 3},
    {"!fijrt|", {-49, -114, -116, -102}, 0},
};

// Takes the positive character code, while the candidate slots hold it negated. Code 0 finds no
// group, because the inner loop stops at the terminator before comparing it.
const Group *group_of(int code) {
    for (const Group &g : groups)
        for (const char *m = g.members; *m; ++m)
            if (*m == code) return &g;
    return nullptr;
}

TEST_F(FixedLists, AppendOCRONresultOverEveryCode) {
    // Slot 0 is replaced in each round. The other codes are distinct and lie outside the range
    // tried, so a moved slot can be told from an inserted one.
    const Slots before = {0, -200, -201, -202, -203, -204, -205, -206, -207, -208};
    char_node *ch = char_alloc();
    for (int v = 0; v <= 126; ++v) {
        // A negative and an empty count must change nothing. 1 has room to grow, 7 plus four
        // alternatives would be 11 and is cut to 10, and 10 is full already.
        for (int count : {-3, 0, 1, 7, 10}) {
            SCOPED_TRACE("code " + std::to_string(v) + " count " + std::to_string(count));
            Slots codes = before;
            codes[0] = -v;
            set_slots(*ch, codes, dist_ramp, count);
            OCR_AppendOCRONresult(ch);
            Slots expected = codes;
            int expected_count = count;
            // a character without candidates is left alone, whatever slot 0 holds
            if (const Group *g = count > 0 ? group_of(v) : nullptr) {
                const int k = int(g->alternatives.size());
                // Slots after the first move up by k, and the last k codes drop off. With k = 2,
                // slot 3 takes the old slot 1 and slot 9 the old slot 7. Reading from codes, not
                // expected, keeps the result independent of the loop's direction.
                for (int i = 9; i > k; --i) expected[i] = codes[i - k];
                for (int i = 0; i < k; ++i) expected[1 + i] = g->alternatives[i];
                // A forced count wins over the sum, even when it is lower than the count before
                // the call.
                expected_count = g->forced ? g->forced : std::min(count + k, 10);
            }
            EXPECT_EQ(codes_of(*ch), expected);
            EXPECT_EQ(ch->cand_count, expected_count);
            EXPECT_EQ(dists_of(*ch), dist_ramp) << "distances never move";
        }
    }
    char_free(ch);
}

TEST_F(FixedLists, AppendOCRONresultExamplesAndOthersLeftAlone) {
    char_node *ch = char_alloc();
    // "0" with one candidate
    set_slots(*ch, {-48}, dist_ramp, 1);
    OCR_AppendOCRONresult(ch);
    EXPECT_EQ(ch->cand_count, 4);
    // One candidate and three alternatives make four. The original -48 stays in slot 0 and comes
    // again as the second alternative.
    EXPECT_EQ(codes_of(*ch), (Slots{-48, -111, -48, -79, 0, 0, 0, 0, 0, 0}));
    // ":" with nine
    set_slots(*ch, {-58, 1, 2, 3, 4, 5, 6, 7, 8}, dist_ramp, 9);
    OCR_AppendOCRONresult(ch);
    EXPECT_EQ(ch->cand_count, 3);
    // The two alternatives take slots 1 and 2, the old codes 1 to 7 move to slots 3 to 9, and 8
    // falls off. The count drops from nine to the forced 3, though all ten slots hold codes.
    EXPECT_EQ(codes_of(*ch), (Slots{-58, -58, -59, 1, 2, 3, 4, 5, 6, 7}));
    // "A", a double-byte character, code 127 and beyond, the smallest index
    for (int32_t first : {-65, 1, 0, 5401, -127, -200, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(first);
        const Slots codes = {first, 9, 8, 7, 6, 5, 4, 3, 2, 1};
        // INT32_MIN has no positive counterpart in 32 bits, so a lookup that negates the first
        // code has to rule it out beforehand.
        set_slots(*ch, codes, dist_ramp, 2);
        OCR_AppendOCRONresult(ch);
        EXPECT_EQ(codes_of(*ch), codes);
        EXPECT_EQ(ch->cand_count, 2);
    }
    OCR_AppendOCRONresult(nullptr);
    char_free(ch);
}

// ---- text and lines -------------------------------------------------------------

using Lines = PoolFixture;

// Builds a line with one single-candidate character per code. Boxes are ten columns wide with two
// columns between them: 10..19, then 22..31. The line's own count, box and score are not set, so a
// test that finds them right knows the tested call did it. The caller releases the line.
line_node *line_of(const std::vector<int32_t> &firsts) {
    line_node *l = line_alloc();
    // tail holds the address of the link to fill next, so the first character needs no special
    // case and an empty list of codes leaves the line empty.
    char_node **tail = &l->char_list;
    int x = 10;
    for (int32_t code : firsts) {
        char_node *c = char_alloc();
        c->cand_code[0] = code;
        c->cand_count = 1;
        c->coord = c->ori_coord = {x, 20, x + 9, 39};
        x += 12;
        *tail = c;
        tail = &c->next;
    }
    return l;
}

std::vector<int32_t> firsts_of(const line_node *l) {
    std::vector<int32_t> v;
    for (const char_node *c = l->char_list; c; c = c->next) v.push_back(c->cand_code[0]);
    return v;
}

void free_line(line_node *l) { line_free(l); }

TEST_F(Lines, AppendStringAddsCharactersAtTheEnd) {
    // The code setting is global and decides how bytes are paired, so each test that depends on it
    // sets it first.
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
    line_node *l = line_of({1, 2, 3});
    // The result is the length of the whole line, 3 + 2, not the number of characters added.
    EXPECT_EQ(OCR_AppendStringToLineStructure("AB", 0x0401, l), 5);
    EXPECT_EQ(l->char_count, 5);
    EXPECT_EQ(firsts_of(l), (std::vector<int32_t>{1, 2, 3, -65, -66}));
    // The fourth character is the first new one; the loop below checks from there to the end.
    const char_node *a = l->char_list->next->next->next;
    for (const char_node *c = a; c; c = c->next) {
        EXPECT_EQ(c->cand_count, 1);
        EXPECT_EQ(c->fid_tag, 0x0401);
        EXPECT_EQ(c->char_type, -1);
        EXPECT_EQ(c->cand_dist[0], 0);
        EXPECT_EQ(c->coord, (ocr_rect{0, 0, 0, 0}));
    }
    EXPECT_EQ(l->char_list->fid_tag, 0) << "the characters already there keep their tag";
    // an empty text adds nothing but recounts
    l->char_count = 99;
    EXPECT_EQ(OCR_AppendStringToLineStructure("", 1, l), 5);
    EXPECT_EQ(l->char_count, 5);
    free_line(l);
}

TEST_F(Lines, AppendStringReadsDoubleByteCodesByTheLeadByteTest) {
    const struct {
        const char *why;
        int display, index;
        // A single byte b becomes -b and a double-byte code becomes its index. The first row
        // splits its literal before the digit, since a hex escape would otherwise swallow the 1
        // that follows it.
        std::string text;
        std::vector<int32_t> firsts;
    } cases[] = {
        {"BIG5: 中 and a digit", CODE_BIG5, CODE_BIG5, "\xA4\xA4" "1", {BIG5_to_index(0xA4A4), -49}},
        {"GB: 中国", CODE_GB, CODE_GB, "\xD6\xD0\xB9\xFA", {3620, GB_to_index(0xB9FA)}},
        {"a lead byte before the terminator is a byte of its own", CODE_BIG5, CODE_BIG5, "A\xA4",
         {-65, -0xA4}},
        {"Shift-JIS: a half-width katakana byte is no lead byte", CODE_SJIS, CODE_SJIS, "\xB1\x88\x9F",
         {-0xB1, 281}},
        {"English: every byte is a character", CODE_ENGLISH, CODE_ENGLISH, "a b", {-97, -32, -98}},
        {"an empty line takes the text as its list", CODE_BIG5, CODE_BIG5, "x", {-120}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The setting must precede the call: it makes 0xB1 a character by itself under Shift-JIS,
        // while 0x88 0x9F is one pair with index 281.
        SetCodeParameter(c.display, c.index);
        line_node *l = line_alloc();
        EXPECT_EQ(OCR_AppendStringToLineStructure(c.text.c_str(), 7, l), int(c.firsts.size()));
        EXPECT_EQ(firsts_of(l), c.firsts);
        free_line(l);
    }
    // The setting outlives the test, so the BIG5 pair is put back for those that follow.
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
}

TEST_F(Lines, AppendStringKeepsTheOffsetOfATraditionalForm) {
    // 乾 (BIG5 0xB0AE) is the second traditional form of 干 (GB 0xB8C9)
    SetCodeParameter(CODE_BIG5, CODE_GB);
    line_node *l = line_alloc();
    EXPECT_EQ(OCR_AppendStringToLineStructure("\xB0\xAE\xA4\x7A", 0, l), 2);
    ASSERT_NE(l->char_list, nullptr);
    EXPECT_EQ(l->char_list->cand_code[0], GB_to_index(0xB8C9));
    EXPECT_EQ(l->char_list->code_offset, 1);
    EXPECT_EQ(l->char_list->next->cand_code[0], GB_to_index(0xB8C9));
    // Both source characters get the same GB index, so the code alone could not lead back to the
    // right one. code_offset tells them apart, counting the traditional forms from 0.
    EXPECT_EQ(l->char_list->next->code_offset, 2);
    free_line(l);
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
}

TEST_F(Lines, AppendStringWhenThePoolRunsDryKeepsWhatItMade) {
    line_node *l = line_of({1});
    // leave three characters in the first bank and let no further bank open
    std::vector<char_node *> held;
    // A bank holds 4000 characters. The line has one and three are to stay free, so 3996 are
    // taken.
    for (int i = 0; i < 4000 - 1 - 3; ++i) held.push_back(char_alloc());
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    // A, B and C use up the three free characters and D gets none. The answer 4 is the line's
    // length with what was added before the failure.
    EXPECT_EQ(OCR_AppendStringToLineStructure("ABCDE", 2, l), 4);
    EXPECT_EQ(firsts_of(l), (std::vector<int32_t>{1, -65, -66, -67}));
    // The message is searched for and not compared whole, so text about the bank that could not be
    // opened may stand beside it.
    EXPECT_NE(console().find("char free list is empty\n"), std::string::npos);
    corral_fault_disarm_all();
    for (char_node *c : held) char_free(c);
    free_line(l);
}

TEST_F(Lines, NullArgumentsChangeNothing) {
    line_node *l = line_of({1});
    // A refused call gives 0, not the current length, which is 1 here.
    EXPECT_EQ(OCR_AppendStringToLineStructure(nullptr, 0, l), 0);
    EXPECT_EQ(OCR_AppendStringToLineStructure("A", 0, nullptr), 0);
    EXPECT_EQ(OCR_AppendLine(nullptr, l), 0);
    EXPECT_EQ(OCR_AppendLine(l, nullptr), 0);
    EXPECT_EQ(OCR_AppendLine(l, l), 0) << "a line joined to itself would lose its characters";
    EXPECT_EQ(firsts_of(l), (std::vector<int32_t>{1}));
    free_line(l);
}

TEST_F(Lines, AppendLineInsertsABlankWhereALatinCharacterMeetsTheJoin) {
    // A first code of -33 or below counts as Latin. A blank goes in when the last character of dst
    // or the first of src is Latin, and an empty side counts as not Latin. So -32 before -65 gets
    // a blank because of the -65, while -32 before 100 gets none.
    const struct {
        const char *why;
        std::vector<int32_t> dst, src;
        std::vector<int32_t> joined;
    } cases[] = {
        {"Latin then double-byte", {-65}, {100}, {-65, -32, 100}},
        {"double-byte then Latin", {100}, {-66}, {100, -32, -66}},
        {"double-byte on both sides", {100, 101}, {102}, {100, 101, 102}},
        {"an empty source behind a double-byte line", {100}, {}, {100}},
        {"an empty source behind a Latin line", {-65}, {}, {-65, -32}},
        {"an empty destination before a Latin line", {}, {-65}, {-32, -65}},
        {"the space itself needs no blank", {-32}, {-65}, {-32, -32, -65}},
        {"a space against a double-byte character", {-32}, {100}, {-32, 100}},
        {"patch classes are not Latin", {-3}, {-31}, {-3, -31}},
        {"-33 is Latin", {-33}, {100}, {-33, -32, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        line_node *dst = line_of(c.dst), *src = line_of(c.src);
        dst->score = 10;
        src->score = 30;
        EXPECT_EQ(OCR_AppendLine(dst, src), 1);
        EXPECT_EQ(firsts_of(dst), c.joined);
        EXPECT_EQ(dst->char_count, int(c.joined.size()));
        // The characters now belong to dst. The emptied src record stays with the caller, so both
        // lines are released below without giving a character back twice.
        EXPECT_EQ(src->char_list, nullptr);
        EXPECT_EQ(src->char_count, 0);
        EXPECT_EQ(src->coord, (ocr_rect{0, 0, 0, 0})) << "the emptied source is re-measured";
        EXPECT_EQ(dst->score, 30);
        // The distance 10000 marks a blank put in by the join. Spaces that came from the case's
        // own lists are built by line_of, which sets no distance.
        for (const char_node *ch = dst->char_list; ch; ch = ch->next)
            if (ch->cand_code[0] == -32 && ch->cand_dist[0] == 10000) {
                EXPECT_EQ(ch->cand_count, 1);
                EXPECT_EQ(ch->char_type, -1);
            }
        free_line(dst);
        free_line(src);
    }
}

TEST_F(Lines, AppendLineRemeasuresAndKeepsTheLargerScore) {
    line_node *dst = line_of({100, 101});  // boxes 10..19 and 22..31
    line_node *src = line_of({102});       // box 10..19
    // The moved box reaches higher, lower and further right than those of dst. The union takes
    // left 10 and top 5 as the smallest values, right 220 and bottom 60 as the largest.
    src->char_list->coord = src->char_list->ori_coord = {200, 5, 220, 60};
    dst->score = 80;
    // A negative score shows that the larger value is taken and the two are not added: 80 stays
    // 80.
    src->score = -4;
    src->fid = 6;
    ASSERT_EQ(OCR_AppendLine(dst, src), 1);
    EXPECT_EQ(dst->coord, (ocr_rect{10, 5, 220, 60}));
    EXPECT_EQ(dst->ori_coord, (ocr_rect{10, 5, 220, 60}));
    EXPECT_EQ(dst->score, 80);
    EXPECT_EQ(src->fid, 6) << "the source keeps its other fields";
    // line_of sets no width, so a positive one comes from the measuring done by the join.
    for (const char_node *c = dst->char_list; c; c = c->next) EXPECT_GT(c->width, 0);
    free_line(dst);
    free_line(src);
}

// The characters of a list, walked at most a little past its length, so that
// a list closed into a loop shows as too long instead of hanging the test.
std::vector<const char_node *> walk_of(const line_node *l, size_t expected) {
    std::vector<const char_node *> v;
    // The <= lets in one character more than expected. A loop of three therefore yields four
    // entries and compares unequal to the three seen before.
    for (const char_node *c = l->char_list; c && v.size() <= expected; c = c->next) v.push_back(c);
    return v;
}

TEST_F(Lines, AppendLineRefusesListsThatShareCharacters) {
    // Latin characters, so that a join would also take a blank.
    const struct {
        const char *why;
        // Both directions are needed: a check that only looked for the start of src within dst
        // would miss the case where dst begins inside src.
        bool share_from_dst;  // src takes its list from dst, else dst from src
        int skip;             // characters of the owner's list before the shared start
    } cases[] = {
        {"src a copy of dst's record", true, 0},
        {"src's list starting inside dst's", true, 1},
        {"dst's list starting inside src's", false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        line_node *owner = line_of({-65, -66, -67});
        line_node *other = line_alloc();
        const char_node *start = owner->char_list;
        for (int i = 0; i < c.skip; ++i) start = start->next;
        // Copying the whole record makes the two lines share their characters, as a caller's plain
        // struct copy would. The list start is then moved along by skip.
        std::memcpy(other, owner, sizeof *other);
        other->next = nullptr;
        other->char_list = const_cast<char_node *>(start);
        other->score = 50;
        line_node *dst = c.share_from_dst ? owner : other;
        line_node *src = c.share_from_dst ? other : owner;
        // A deliberately wrong count. Measuring the line again would replace it with the real 3,
        // or 1 when dst starts two characters in.
        dst->char_count = 7;
        const int dst_score = dst->score;
        // Both walks are taken before the call, because an appended character or a loop could
        // otherwise not be told from the original list.
        const auto dst_before = walk_of(dst, 3), src_before = walk_of(src, 3);
        EXPECT_EQ(OCR_AppendLine(dst, src), 0);
        EXPECT_EQ(walk_of(dst, dst_before.size()), dst_before) << "no blank, no loop";
        EXPECT_EQ(walk_of(src, src_before.size()), src_before);
        EXPECT_EQ(dst->char_count, 7) << "not re-measured";
        EXPECT_EQ(dst->score, dst_score);
        // The shared characters belong to owner. Without this, releasing both lines would give
        // them back twice.
        other->char_list = nullptr;
        free_line(other);
        free_line(owner);
        EXPECT_EQ(console(), "");
    }
}

TEST_F(Lines, AppendLineWithoutACharacterForTheBlankJoinsAnyway) {
    line_node *dst = line_of({-65}), *src = line_of({-66});
    std::vector<char_node *> held;
    // The two lines hold one character each, so this empties the bank of 4000 and leaves none for
    // the blank.
    for (int i = 0; i < 4000 - 2; ++i) held.push_back(char_alloc());
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    EXPECT_EQ(OCR_AppendLine(dst, src), 1);
    // Two Latin sides would normally get a -32 between them. When none can be had, the join goes
    // ahead and still answers 1, so the return value does not tell that the blank is absent.
    EXPECT_EQ(firsts_of(dst), (std::vector<int32_t>{-65, -66}));
    EXPECT_EQ(dst->char_count, 2);
    // Disarmed before the clean-up so that the fault cannot reach into later tests.
    corral_fault_disarm_all();
    for (char_node *c : held) char_free(c);
    free_line(dst);
    free_line(src);
}

}  // namespace
