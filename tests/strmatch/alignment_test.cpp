// match_two_string through the exported interface: fixed maps with the reason
// for each, the length limits read without over-reading, and argument errors.
// The exhaustive comparison with the reference lives in the internal suite.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ocrkernel/strmatch.h"

namespace {

std::vector<int16_t> map_of(const std::string &s, const std::string &t) {
    std::vector<int16_t> out(s.size() + 1, 999);
    EXPECT_EQ(match_two_string(s.c_str(), t.c_str(), out.data()), 0) << s << " onto " << t;
    EXPECT_EQ(out[s.size()], 999) << "an entry past strlen(s) was written";
    out.resize(s.size());
    return out;
}

TEST(MatchTwoString, Maps) {
    struct Case {
        const char *s, *t;
        std::vector<int16_t> map;
        const char *why;
    } const cases[] = {
        {"ab", "ab", {0, 1}, "equal strings map byte to byte"},
        {"0l", "Ol", {0, 1}, "0 and O are alike at cost 0"},
        {"abc", "", {-1, -1, -1}, "nothing to map onto"},
        {"", "abc", {}, "nothing to map"},
        {"abcd", "xbyd", {-1, 1, -1, 3}, "an unmatched byte shares a neighbour's position"},
        {"ab", "ba", {1, -1}, "positions never decrease within a chunk"},
        {"aab", "ab", {0, -1, 1}, "a byte repeating the previous position gets -1"},
        {"\xB1\x61\xC3\xE5", "\xB1\x61\xC3\xE5", {0, 1, 2, 3}, "double-byte characters"},
        {"ab\xB1", "ab\xB1", {0, 1, -1}, "a lone lead byte at the end is never aligned"},
        {"01lx1a", "OlO01lc", {0, 1, 4, -1, 5, -1},
         "the second 1 (a later chunk) takes the fresh l at 5 over the taken 1 at 4"},
        {"l1O0x", "Obxlaa", {-1, 3, -1, -1, -1},
         "x at 2 crosses 1 at 3, both 2 from their places: the later byte, x, goes"},
    };
    for (const Case &c : cases) EXPECT_EQ(map_of(c.s, c.t), c.map) << c.why;
}

TEST(MatchTwoString, AcceptsUpTo128BytesAndRefusesLonger) {
    const std::string full(128, 'a');
    std::vector<int16_t> out(129, 999);
    ASSERT_EQ(match_two_string(full.c_str(), full.c_str(), out.data()), 0);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(out[i], i) << i;  // byte 127 included

    // 129 bytes with no terminator in reach: refused without reading further
    // (the sanitizer build catches a read past the buffer).
    std::unique_ptr<char[]> unended(new char[129]);
    std::memset(unended.get(), 'a', 129);
    std::fill(out.begin(), out.end(), 999);
    EXPECT_EQ(match_two_string(unended.get(), "abc", out.data()), -1);
    EXPECT_EQ(match_two_string("abc", unended.get(), out.data()), -1);
    EXPECT_EQ(out[0], 999) << "a refused call writes nothing";
}

TEST(MatchTwoString, NullArgumentsAreRefused) {
    int16_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(match_two_string(nullptr, "a", out), -1);
    EXPECT_EQ(match_two_string("a", nullptr, out), -1);
    EXPECT_EQ(match_two_string("a", "a", nullptr), -1);
    EXPECT_EQ(out[0], 9);
}

TEST(MatchTwoString, CallsDoNotLeakStateIntoEachOther) {
    // The used positions and the map of one call must not colour the next.
    std::vector<int16_t> first = map_of("01lx1a", "OlO01lc");
    map_of(std::string(128, 'x'), std::string(128, 'x'));
    EXPECT_EQ(map_of("01lx1a", "OlO01lc"), first);
}

}  // namespace
