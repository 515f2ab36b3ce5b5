// The fast aligner against the exhaustive reference (reference_align.h of the test kit),
// map for map, on random strings built to hit what the alignment distinguishes:
// look-alike ASCII, double-byte characters with high and low trail bytes, lone lead
// bytes at the end, field patterns, positions taken by earlier chunks and empty
// strings. The lengths go from 0 to 128 on both sides, kept to pairs where the
// reference's visit of every assignment ends in reasonable time. Pattern mode is
// not reachable through the exported interface, hence the internal suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "strmatch/alignment.h"
#include "reference_align.h"

namespace {

using ocrk::detail::align_strings;
using ocrk_ref::ReferenceAligner;

const char look_alikes[] = "0Oo1Il|CcPpVvWwXx2Zz5Ss,.7?:;hn89gqfrt6GKk";
const char plain_ascii[] = "abdeijmuyABDEFHJLMNQRTUY34-@()+/ ";
const unsigned char leads[] = {0xA4, 0xB1, 0xC3, 0x88, 0xE5};
const unsigned char trails[] = {0xA4, 0x40, 0x61, 0xE5, 0x7E, 0xB1};
const char fixed_bytes[] = "-()@. /";

// Assignments the reference visits for s of ls bytes against t of lt bytes.
long long visits_for(const std::string &s, int lt) {
    auto choose = [](long long a, int b) {
        long long r = 1;
        for (int k = 1; k <= b; ++k) r = r * (a - b + k) / k;
        return r;
    };
    long long total = 0;
    int base = 0, r = static_cast<int>(s.size());
    while (r > 0) {
        int n = 0;
        if (r < 4) n = r;
        else
            while (n < 4) n += (static_cast<unsigned char>(s[base + n]) & 0x80) ? 2 : 1;
        n = std::min(n, r);
        if (lt > 0) total += choose(lt + n - 1, n);
        base += n;
        r -= n;
    }
    return total;
}

class CaseMaker {
public:
    explicit CaseMaker(uint64_t seed) : rng_(seed) {}

    int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // One character of the kind the recognizer produces.
    void add_char(std::string &out) {
        int k = below(100);
        if (k < 35) out += look_alikes[below(sizeof look_alikes - 1)];
        else if (k < 58) out += plain_ascii[below(sizeof plain_ascii - 1)];
        else if (k < 73) out += static_cast<char>('0' + below(10));
        else {
            out += static_cast<char>(leads[below(sizeof leads)]);
            out += static_cast<char>(trails[below(sizeof trails)]);
        }
    }

    std::string random_string(int length) {
        std::string out;
        while (static_cast<int>(out.size()) < length) add_char(out);
        out.resize(length);  // may cut a double-byte character: a lone lead byte
        return out;
    }

    // A look-alike or a neighbouring character in place of c.
    char damage(char c) {
        const char *p = std::strchr(look_alikes, c);
        if (p && c && chance(70)) {
            int at = static_cast<int>(p - look_alikes);
            int last = static_cast<int>(sizeof look_alikes) - 2;
            return look_alikes[std::min(last, std::max(0, at - 2) + below(5))];
        }
        return plain_ascii[below(sizeof plain_ascii - 1)];
    }

    // t as a damaged copy of part of s: substitutions, deletions, insertions.
    std::string damaged_window(const std::string &s, int length) {
        std::string out;
        int start = s.empty() ? 0 : below(std::max(1, static_cast<int>(s.size()) - length + 1));
        for (int i = start; i < static_cast<int>(s.size()) && static_cast<int>(out.size()) < length;
             ++i) {
            int k = below(100);
            if (k < 10) continue;                       // dropped
            if (k < 18) add_char(out);                  // something inserted
            if (k < 35 && !(s[i] & 0x80)) out += damage(s[i]);
            else out += s[i];
        }
        while (static_cast<int>(out.size()) < length) add_char(out);
        out.resize(length);
        return out;
    }

    // A field pattern shaped after part of s, with fixed bytes put in.
    std::string pattern_for(const std::string &s, int length) {
        std::string out;
        for (size_t i = 0; i < s.size() && static_cast<int>(out.size()) < length; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (chance(12)) out += fixed_bytes[below(sizeof fixed_bytes - 1)];
            if (c >= 0x80) {
                out += '\xA4';
                if (chance(85)) out += '\xA4';
                ++i;
            } else if (c >= '0' && c <= '9') out += chance(85) ? 'n' : static_cast<char>(c);
            else if (c >= 'A' && c <= 'Z') out += chance(85) ? 'A' : 'a';
            else if (c >= 'a' && c <= 'z') out += chance(85) ? 'a' : 'A';
            else out += chance(50) ? static_cast<char>(c) : 'n';
        }
        while (static_cast<int>(out.size()) < length) out += "nAa-\xA4"[below(5)];
        out.resize(length);
        return out;
    }

    struct Case {
        std::string s, t;
        bool pattern;
    };

    // A case whose reference run visits about budget assignments at most.
    Case make(long long budget) {
        Case c;
        c.pattern = chance(35);
        int k = below(100);
        int ls = k < 2 ? 0 : k < 55 ? 1 + below(16) : k < 85 ? 1 + below(48) : 1 + below(128);
        c.s = random_string(ls);
        int max_lt = 0;
        while (max_lt < 128 && visits_for(c.s, max_lt + 1) <= budget) ++max_lt;
        int lt = chance(60) ? std::min(max_lt, std::max(0, ls + below(5) - 2)) : below(max_lt + 1);
        if (chance(3)) lt = 0;
        c.t = c.pattern ? pattern_for(c.s, lt) : chance(70) ? damaged_window(c.s, lt)
                                                             : random_string(lt);
        return c;
    }

private:
    std::mt19937_64 rng_;
};

std::string hex(const std::string &s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') out += static_cast<char>(c);
        else {
            std::snprintf(buf, sizeof buf, "\\%02X", c);
            out += buf;
        }
    }
    return out;
}

// Runs both aligners on the case; returns the assignments the reference visited.
long long expect_same_map(const CaseMaker::Case &c) {
    std::vector<int16_t> fast(130, 7777), slow(130, 7777);
    ReferenceAligner reference(c.pattern);
    int rf = align_strings(c.s.c_str(), c.t.c_str(), fast.data(), c.pattern);
    int rs = reference.align(c.s.c_str(), c.t.c_str(), slow.data());
    EXPECT_EQ(rf, rs);
    EXPECT_EQ(fast, slow) << "s=\"" << hex(c.s) << "\" t=\"" << hex(c.t) << "\" pattern="
                          << c.pattern;
    return reference.visits();
}

constexpr int shards = 16;
constexpr int cases_per_shard = 6500;  // 104,000 in all

class AlignDiff : public ::testing::TestWithParam<int> {};

TEST_P(AlignDiff, FastMapEqualsExhaustiveMap) {
    CaseMaker maker(0x5eed0000u + static_cast<uint64_t>(GetParam()));
    for (int n = 0; n < cases_per_shard && !HasFailure(); ++n) {
        long long budget = maker.chance(90) ? 4000 : 40000;
        expect_same_map(maker.make(budget));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, AlignDiff, ::testing::Range(0, shards));

// Long t against short s, where only a handful of bytes share 128 positions, and
// a few full-size chunks against 32 positions.
TEST(AlignDiffLong, LongPatternsAndWideChunks) {
    CaseMaker maker(0x10a9);
    for (int n = 0; n < 300 && !HasFailure(); ++n) {
        CaseMaker::Case c;
        c.pattern = maker.chance(40);
        int ls = 1 + maker.below(n % 10 == 0 ? 3 : 2);
        c.s = maker.random_string(ls);
        int lt = ls == 3 ? 20 + maker.below(41) : 64 + maker.below(65);
        c.t = c.pattern ? maker.pattern_for(maker.random_string(lt), lt) : maker.random_string(lt);
        expect_same_map(c);
    }
    for (int n = 0; n < 3 && !HasFailure(); ++n) {
        CaseMaker::Case c;
        c.pattern = n == 1;
        c.s = maker.random_string(16);
        c.t = c.pattern ? maker.pattern_for(c.s, 32) : maker.damaged_window(c.s + c.s, 32);
        expect_same_map(c);
    }
}

// The fixed cases of pattern mode: digits take their own "n" places; a
// double-byte character takes the pair with its lead byte, the trail byte, which
// shares the lead's position, gets -1.
TEST(AlignPatternMode, PlacesTakeTheirKind) {
    struct Case {
        const char *s, *t;
        std::vector<int16_t> map;
    } const cases[] = {
        {"123", "nnn", {0, 1, 2}},
        {"\xB1\x61", "\xA4\xA4", {0, -1}},
        {"Ab", "Aa", {0, 1}},
        {"12345", "nnn-nnnn", {0, 1, 2, 4, 5}},
        {"9\xC3", "n\xA4", {0, -1}},  // a lone lead byte at the end is never aligned
    };
    for (const Case &c : cases) {
        std::vector<int16_t> out(c.map.size());
        ASSERT_EQ(align_strings(c.s, c.t, out.data(), true), 0) << c.s;
        EXPECT_EQ(out, c.map) << hex(c.s) << " onto " << hex(c.t);
    }
}

}  // namespace
