// match_FLE, match_wordlist and WordListLen: field patterns and word lists of
// business cards (telephone numbers, postcodes, e-mail words, titles) with the
// usual look-alike damage, the fixed rules, list boundaries read exactly, and
// argument errors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ocrkernel/strmatch.h"

namespace {

std::string fle(const std::string &s, const char *pattern, char fill = '?') {
    std::vector<char> buf(std::max(s.size(), std::strlen(pattern)) + 1, '\0');
    s.copy(buf.data(), s.size());
    EXPECT_EQ(match_FLE(buf.data(), pattern, fill), buf.data());
    return std::string(buf.data());
}

TEST(MatchFLE, ForcesThePatternsShape) {
    struct Case {
        const char *s, *pattern, *result, *why;
    } const cases[] = {
        {"12345", "nnn-nnnn", "123-45??", "the fixed byte is put in; two places stay empty"},
        {"I23", "nnn", "123", "the unmatched I is corrected by the digit table"},
        {"12", "nnnn", "12??", "missing places keep the fill character"},
        {"123456", "nnn", "125", "never longer than the pattern; the 5 takes the last place"},
        {"", "nn-n", "??" "-?", "nothing to place"},
        {"abc", "", "", "an empty pattern gives an empty result"},
        // Telephone numbers and postcodes.
        {"(O2) 2345-67B9", "(nn) nnnn-nnnn", "(02) 2345-67?9", "O corrected; B has no digit"},
        {"O9l2-345-67B", "nnnn-nnn-nnn", "0912-345-67?", "O and l corrected"},
        {"+886 2 2345 6789", "+nnn n nnnn nnnn", "+886 2 2345 6789", "already right"},
        {"1OO-OO13", "nnn-nnnn", "100-0013", "O for 0 throughout"},
        {"l00-00l3", "nnn-nnnn", "100-0013", "l for 1"},
        {"S5-l234", "nn-nnnn", "55-1234", "S for 5"},
        {"5W1A lAA", "AAnA nAA", "SW1A 1AA", "letters and digits in one postcode"},
        // Names: upper and lower case places.
        {"taipei", "Aaaaaa", "Taipei", "a small letter on a capital's place is corrected"},
        {"Ta1pei", "Aaaaaa", "Talpei", "1 on a small letter's place becomes l"},
        // Double-byte characters in 0xA4 0xA4 places.
        {"\xB1\x61\xC3\xE5", "\xA4\xA4\xA4\xA4", "\xB1\x61\xC3\xE5", "two characters"},
        {"\xB1\x61", "\xA4\xA4-n", "\xB1\x61-?", "a character, a fixed byte, an empty place"},
        {"\xB1", "\xA4\xA4", "??", "a lone lead byte fills no pair"},
    };
    for (const Case &c : cases) EXPECT_EQ(fle(c.s, c.pattern), c.result) << c.why;
}

TEST(MatchFLE, WritesThePatternsLengthWithTheFillCharacter) {
    char buf[16] = "12";
    match_FLE(buf, "nnnn", '\0');
    EXPECT_EQ(std::memcmp(buf, "12\0\0\0", 5), 0);
    EXPECT_EQ(fle("7", "nnn", '_'), "7__");
}

TEST(MatchFLE, LeavesTooLongOrMissingStringsAlone) {
    std::string long_s(129, '1');
    std::vector<char> buf(long_s.begin(), long_s.end());
    buf.push_back('\0');
    EXPECT_EQ(match_FLE(buf.data(), "nnn", '?'), buf.data());
    EXPECT_EQ(std::string(buf.data()), long_s);
    EXPECT_EQ(fle("123", std::string(129, 'n').c_str()), "123");
    EXPECT_EQ(match_FLE(nullptr, "nnn", '?'), nullptr);
    char s[8] = "123";
    EXPECT_EQ(match_FLE(s, nullptr, '?'), s);
    EXPECT_STREQ(s, "123");
}

TEST(MatchFLE, PatternModeEndsWithTheCall) {
    EXPECT_EQ(fle("123", "nnn"), "123");
    int16_t out[3];
    ASSERT_EQ(match_two_string("123", "nnn", out), 0);
    // Outside a pattern match "n" is only the letter n: no digit matches it.
    EXPECT_EQ(out[0], -1);
}

// A list as the callers hand it: words one after another, each ended by zero
// bytes, in a buffer that ends right after the last word's terminator.
struct WordList {
    std::unique_ptr<char[]> bytes;
    int16_t count = 0;
    size_t size = 0;
    WordList(std::initializer_list<std::string> words, int zeros = 1) {
        std::string all;
        for (const std::string &w : words) {
            all += w;
            all.append(zeros, '\0');
            ++count;
        }
        size = all.size();
        bytes.reset(new char[size]);
        std::memcpy(bytes.get(), all.data(), size);
    }
};

struct Picked {
    int result;
    std::string s;
    std::vector<int16_t> map;
};

Picked pick(const char *s, const WordList &list, int16_t count) {
    Picked p;
    char buf[256];
    std::strcpy(buf, s);
    std::vector<int16_t> out(128, 555);
    p.result = match_wordlist(buf, list.bytes.get(), count, out.data());
    p.s = buf;
    p.map = out;
    return p;
}

Picked pick(const char *s, const WordList &list) { return pick(s, list, list.count); }

TEST(MatchWordlist, PicksTheBestWord) {
    WordList email({"gmail", "yahoo", "hotmail", "outlook", "msn", "hinet", "com", "net", "org"});
    WordList titles({"Manager", "Director", "Engineer", "President", "Sales"});
    struct Case {
        const char *s;
        const WordList &list;
        int result;
        const char *word;
    } const cases[] = {
        {"gmai1", email, 0, "gmail"},       {"yah00", email, 1, "yahoo"},
        {"h0tmai1", email, 2, "hotmail"},   {"out1ook", email, 3, "outlook"},
        {"rnsn", email, 4, "msn"},          {"hlnet", email, 5, "hinet"},
        {"c0m", email, 6, "com"},           {"0rg", email, 8, "org"},
        {"Manaqer", titles, 0, "Manager"},  {"Dlrector", titles, 1, "Director"},
        {"Englneer", titles, 2, "Engineer"}, {"Presldent", titles, 3, "President"},
        {"5ales", titles, 4, "Sales"},
    };
    for (const Case &c : cases) {
        Picked p = pick(c.s, c.list);
        EXPECT_EQ(p.result, c.result) << c.s;
        EXPECT_EQ(p.s, c.word) << c.s;
    }
}

TEST(MatchWordlist, TiesKeepTheEarlierWordAndOutGetsItsMap) {
    WordList list({"apple", "apply"});
    Picked p = pick("appla", list);  // both score 4 mapped bytes + 1 for the first
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.s, "apple");
    EXPECT_EQ(std::vector<int16_t>(p.map.begin(), p.map.begin() + 5),
              (std::vector<int16_t>{0, 1, 2, 3, -1}));
    for (size_t i = 5; i < p.map.size(); ++i) ASSERT_EQ(p.map[i], -1) << i;
}

TEST(MatchWordlist, ReadsTheListByWordsNotBytes) {
    // Several zero bytes between words, a last word read to its terminator only
    // (the buffer ends there), and a word too long to align that scores 0.
    WordList padded({"kiwi", "apple", "apply"}, 3);
    EXPECT_EQ(pick("appla", padded).result, 1);
    WordList with_long({std::string(200, 'a'), "apple"});
    EXPECT_EQ(pick("appla", with_long).result, 1);
    EXPECT_EQ(pick("appla", with_long, 1).result, -1);
    WordList list({"apple", "appla"});
    EXPECT_EQ(pick("appla", list).result, 1);
    EXPECT_EQ(pick("appla", list, 1).result, 0) << "only the first word is seen";
}

TEST(MatchWordlist, FailuresLeaveStringAndMapAlone) {
    WordList list({"apple", "apply"});
    struct Case {
        const char *s;
        int16_t count;
        const char *why;
    } const cases[] = {
        {"appla", 0, "count 0"},
        {"appla", -3, "negative count"},
        {"", 2, "nothing to map"},
    };
    for (const Case &c : cases) {
        Picked p = pick(c.s, list, c.count);
        EXPECT_EQ(p.result, -1) << c.why;
        EXPECT_EQ(p.s, c.s) << c.why;
        EXPECT_EQ(p.map[0], 555) << c.why;
    }
    Picked too_long = pick(std::string(129, 'a').c_str(), list);
    EXPECT_EQ(too_long.result, -1);
    EXPECT_EQ(too_long.s, std::string(129, 'a'));
    char s[8] = "appla";
    int16_t out[128];
    EXPECT_EQ(match_wordlist(nullptr, list.bytes.get(), 2, out), -1);
    EXPECT_EQ(match_wordlist(s, nullptr, 2, out), -1);
    EXPECT_EQ(match_wordlist(s, list.bytes.get(), 2, nullptr), -1);
    EXPECT_STREQ(s, "appla");
}

TEST(WordListLen, MeasuresToTheEndOfTheLastWord) {
    struct Case {
        std::string bytes;
        int16_t count;
        uint16_t length;
    } const cases[] = {
        {std::string("ab\0cd\0", 6), 2, 5},
        {std::string("ab\0cd\0", 6), 1, 2},
        {std::string("ab\0\0\0cd\0", 8), 2, 7},  // the zero bytes between words count
        {std::string("\0ab\0", 4), 1, 0},        // a list starting with a zero byte
        {std::string("ab\0", 3), 0, 0},
        {std::string("ab\0", 3), -1, 0},
    };
    for (const Case &c : cases) {
        // The buffer ends right after the data: nothing past the count-th word is read.
        std::unique_ptr<char[]> list(new char[c.bytes.size()]);
        std::memcpy(list.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(WordListLen(list.get(), c.count), c.length) << c.count;
    }
    EXPECT_EQ(WordListLen(nullptr, 2), 0);
}

TEST(WordListLen, ALongerListGivesTheLargestLength) {
    std::string word(99, 'w');
    std::string all;
    for (int k = 0; k < 700; ++k) all += word + '\0';
    EXPECT_EQ(WordListLen(all.c_str(), 600), 59999);  // 600 words of 100 bytes, less one
    EXPECT_EQ(WordListLen(all.c_str(), 700), 65535);
}

}  // namespace
