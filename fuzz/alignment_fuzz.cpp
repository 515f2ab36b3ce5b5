// alignment_fuzz.cpp - arbitrary strings, patterns and word lists through the
// byte map and the corrections built on it: match_two_string, match_FLE,
// match_wordlist and WordListLen.
//
// Input: one byte choosing the function (and, for the map, the pattern mode),
// then its arguments: for the map s and t, for the pattern s, the pattern and the
// fill byte, for the word list s, a count byte and the list (the rest).
//
// Every string is a heap block of exactly its bytes, a word list ends exactly
// at the terminator of its count-th word and a map has exactly strlen(s)
// entries, so any read or write past them shows. The map is held against the
// exhaustive reference aligner when t is short enough for it, and so is the word
// list matcher; a pattern's result must have the pattern's shape.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ocrkernel/strmatch.h"
#include "strmatch/alignment.h"
#include "reference_align.h"

namespace {

// The reference visits every assignment: keep t short.
constexpr size_t reference_t_max = 12;
constexpr size_t reference_s_max = 40;

void check_map(const std::string &s, const std::string &t, bool pattern) {
    fuzz::ExactString es(s), et(t);
    const size_t entries = std::max<size_t>(s.size(), 1);
    auto *out = static_cast<int16_t *>(std::malloc(entries * sizeof(int16_t)));
    std::fill(out, out + entries, int16_t{0x5555});
    ocrk::detail::set_fle_mode(pattern ? 1 : 0);
    const int got = match_two_string(es.p, et.p, out);
    ocrk::detail::set_fle_mode(0);
    if (s.size() > OCRK_MATCH_MAX_LEN || t.size() > OCRK_MATCH_MAX_LEN) {
        FUZZ_CHECK(got == -1);
        for (size_t i = 0; i < entries; ++i) FUZZ_CHECK(out[i] == 0x5555);
    } else {
        FUZZ_CHECK(got == 0);
        for (size_t i = 0; i < s.size(); ++i) FUZZ_CHECK(out[i] >= -1 && out[i] < static_cast<int>(t.size()));
        FUZZ_CHECK(std::memcmp(es.p, s.data(), s.size()) == 0);
        if (t.size() <= reference_t_max && s.size() <= reference_s_max) {
            int16_t ref[OCRK_MATCH_MAX_LEN];
            FUZZ_CHECK(ocrk_ref::ReferenceAligner(pattern).align(s.c_str(), t.c_str(), ref) == 0);
            FUZZ_CHECK(std::equal(out, out + s.size(), ref));
        }
    }
    std::free(out);
}

bool fits(unsigned char place, unsigned char c) {
    return (place == 'n' && c >= '0' && c <= '9') || (place == 'A' && c >= 'A' && c <= 'Z') ||
           (place == 'a' && c >= 'a' && c <= 'z');
}

void check_pattern(const std::string &s, const std::string &pattern, char fill) {
    fuzz::ExactString es(s, pattern.size()), ep(pattern);
    char *const got = match_FLE(es.p, ep.p, fill);
    FUZZ_CHECK(got == es.p);
    FUZZ_CHECK(ocrk::detail::fle_mode() == 0);
    if (s.size() > OCRK_MATCH_MAX_LEN || pattern.size() > OCRK_MATCH_MAX_LEN) {
        FUZZ_CHECK(std::memcmp(es.p, s.c_str(), s.size() + 1) == 0);
        return;
    }
    const auto *r = reinterpret_cast<const unsigned char *>(es.p);
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.c_str());
    FUZZ_CHECK(r[pattern.size()] == 0);
    for (size_t j = 0; j < pattern.size(); ++j) {
        if (p[j] == 0xA4 && p[j + 1] == 0xA4) {
            ++j; // a double-byte place holds any two bytes
        } else if (p[j] == 'n' || p[j] == 'A' || p[j] == 'a') {
            FUZZ_CHECK(r[j] == static_cast<unsigned char>(fill) || fits(p[j], r[j]));
        } else {
            FUZZ_CHECK(r[j] == p[j]);
        }
    }
}

void check_word_list(const std::string &s, int count_byte, std::string list) {
    // where each word starts, as the list is read: a word, then one or more zeros
    list += '\0';
    std::vector<size_t> starts{0};
    for (size_t at = list.find('\0');; at = list.find('\0', at)) {
        while (at < list.size() && list[at] == '\0') ++at;
        if (at >= list.size()) break;
        starts.push_back(at);
    }
    const int16_t count = static_cast<int16_t>(count_byte < 0xF0 ? count_byte % (starts.size() + 1)
                                                                 : count_byte - 0x100);
    // the list ends at the terminator of its count-th word
    const size_t end = count > 0 ? list.find('\0', starts[static_cast<size_t>(count) - 1]) : 0;
    const std::string used = list.substr(0, end);
    fuzz::ExactString elist(used);

    FUZZ_CHECK(WordListLen(elist.p, count) ==
               (count > 0 && used[0] != '\0' ? std::min<size_t>(end, 0xFFFF) : 0));

    size_t room = s.size();
    for (int k = 0; k < count; ++k) room = std::max(room, std::strlen(used.c_str() + starts[static_cast<size_t>(k)]));
    fuzz::ExactString es(s, room);
    auto *out = static_cast<int16_t *>(std::malloc(OCRK_MATCH_MAX_LEN * sizeof(int16_t)));
    std::fill(out, out + OCRK_MATCH_MAX_LEN, int16_t{0x5555});
    const int got = match_wordlist(es.p, elist.p, count, out);
    FUZZ_CHECK(got >= -1 && got < std::max<int>(count, 0));
    if (got < 0) {
        FUZZ_CHECK(std::strcmp(es.p, s.c_str()) == 0);
        for (int i = 0; i < OCRK_MATCH_MAX_LEN; ++i) FUZZ_CHECK(out[i] == 0x5555);
    } else {
        FUZZ_CHECK(std::strcmp(es.p, used.c_str() + starts[static_cast<size_t>(got)]) == 0);
    }

    bool short_words = s.size() <= reference_s_max;
    for (int k = 0; k < count; ++k)
        short_words = short_words && std::strlen(used.c_str() + starts[static_cast<size_t>(k)]) <= reference_t_max;
    if (short_words) {
        std::vector<char> ref_s(room + 1, '\0');
        std::memcpy(ref_s.data(), s.c_str(), s.size());
        int16_t ref_out[OCRK_MATCH_MAX_LEN];
        const int ref = ocrk_ref::reference_match_wordlist(ref_s.data(), elist.p, count, ref_out);
        FUZZ_CHECK(ref == got);
        if (got >= 0) FUZZ_CHECK(std::equal(out, out + s.size(), ref_out));
    }
    std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.u8();
    const fuzz::Live before = fuzz::Live::now();
    switch (choice % 4) {
    case 0:
    case 1: {
        const std::string s = in.until_zero();
        const std::string t = in.until_zero();
        check_map(s, t, choice % 4 == 1);
        break;
    }
    case 2: {
        const std::string s = in.until_zero();
        const std::string pattern = in.until_zero();
        check_pattern(s, pattern, static_cast<char>(in.u8()));
        break;
    }
    default: {
        const std::string s = in.until_zero();
        const int count_byte = in.u8();
        check_word_list(s, count_byte, in.rest());
        break;
    }
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
