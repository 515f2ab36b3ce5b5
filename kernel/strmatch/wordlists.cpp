/* wordlists.cpp - word lists and field patterns on top of the byte map.
 *
 * Exported: match_FLE, match_wordlist, WordListLen.
 * Internal: the correction tables fle_upper_correction, fle_lower_correction and
 * fle_digit_correction; word_end, next_word.
 *
 * Both corrections take the byte map of match_two_string. match_wordlist maps
 * the string onto every word of the list and scores a word by the bytes that got
 * a position (the first byte counting twice); the best word replaces the string.
 * match_FLE maps the string onto a field pattern in pattern mode and builds the
 * pattern's shape: characters of the right kind go to the places they were
 * mapped to, unmapped ones are corrected by the table of the place at their own
 * position, the pattern's fixed bytes are copied in and empty places keep the
 * fill character.
 *
 * A word list is a run of words, each ended by one or more zero bytes; only its
 * number of words says where it ends, so nothing past the end of the count-th
 * word is ever read.
 */
#include <cstdint>
#include <cstring>

#include "strmatch/alignment.h"

namespace ocrk::detail {
namespace {

constexpr int max_len = OCRK_MATCH_MAX_LEN;

/* ---- the correction tables ------------------------------------------------- */

struct correction_table {
    unsigned char to[128]; /* per ASCII byte: its correction, 0 for none */
};

struct correction {
    char to;
    const char *from;
};

template <size_t N> constexpr correction_table make_correction(const correction (&list)[N])
{
    correction_table table{};
    for (const correction &c : list)
        for (const char *p = c.from; *p; ++p)
            table.to[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(c.to);
    return table;
}

constexpr correction upper_list[] = {
    {'I', "!()1:;[]ijl{|}"}, {'S', "$5s"}, {'O', "0o"}, {'Z', "2z"}, {'G', "6"}, {'R', "8"},
    {'D', "b"}, {'C', "c"}, {'H', "h"}, {'K', "k"}, {'M', "m"}, {'P', "p"}, {'T', "t"},
    {'U', "u"}, {'V', "v"}, {'W', "w"}, {'X', "x"}, {'Y', "y"},
};
constexpr correction lower_list[] = {
    {'l', "!()1:;I[]{|}"}, {'s', "$5S"}, {'t', "+"}, {'o', "0O"}, {'z', "2Z"}, {'g', "9"},
    {'b', "B"}, {'c', "C"}, {'f', "F"}, {'h', "H"}, {'j', "J"}, {'k', "K"}, {'m', "M"},
    {'p', "P"}, {'u', "U"}, {'v', "V"}, {'w', "W"}, {'x', "X"}, {'y', "Y"},
};
constexpr correction digit_list[] = {
    {'1', "!():;IJ[]fijlt{|}"}, {'7', "?"}, {'0', "CDOQco"}, {'6', "Gb"}, {'5', "$Ss"},
    {'2', "Zz"}, {'9', "gq"},
};

/* Corrections for a place "A", "a" and "n". */
constexpr correction_table fle_upper_correction = make_correction(upper_list);
constexpr correction_table fle_lower_correction = make_correction(lower_list);
constexpr correction_table fle_digit_correction = make_correction(digit_list);

bool is_high(unsigned char c) { return c >= 0x80; }

/* The byte c fits the place p: a digit for "n", an upper-case letter for "A", a
 * lower-case letter for "a". */
bool fits_place(unsigned char p, unsigned char c)
{
    return (p == 'n' && c >= '0' && c <= '9') || (p == 'A' && c >= 'A' && c <= 'Z') ||
           (p == 'a' && c >= 'a' && c <= 'z');
}

/* The correction table of a place, or null for a fixed byte. */
const correction_table *correction_for(unsigned char p)
{
    switch (p) {
    case 'n': return &fle_digit_correction;
    case 'A': return &fle_upper_correction;
    case 'a': return &fle_lower_correction;
    default: return nullptr;
    }
}

bool is_pair_place(const unsigned char *pattern, int j)
{
    return pattern[j] == pattern_high && pattern[j + 1] == pattern_high;
}

/* ---- word lists ------------------------------------------------------------- */

const char *word_end(const char *w) { return w + std::strlen(w); }

/* The start of the word after the one at w. */
const char *next_word(const char *w)
{
    w = word_end(w);
    while (*w == '\0')
        ++w;
    return w;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API char *match_FLE(char *s, const char *pattern, char fill)
{
    if (!s || !pattern)
        return s;
    int16_t map[max_len];
    set_fle_mode(1);
    if (match_two_string(s, pattern, map) == 0) {
        const auto *us = reinterpret_cast<const unsigned char *>(s);
        const auto *up = reinterpret_cast<const unsigned char *>(pattern);
        const int ls = static_cast<int>(std::strlen(s));
        const int lp = static_cast<int>(std::strlen(pattern));
        unsigned char result[max_len + 1];
        std::memset(result, static_cast<unsigned char>(fill), sizeof result);
        for (int i = 0; i < ls; ++i) {
            const unsigned char c = us[i];
            const int m = map[i];
            if (m >= 0) {
                if (fits_place(up[m], c)) {
                    result[m] = c;
                } else if (is_pair_place(up, m) && is_high(c) && i + 1 < ls) {
                    result[m] = c;
                    result[m + 1] = us[i + 1];
                    ++i;
                }
            } else if (i < lp) {
                const correction_table *table = correction_for(up[i]);
                if (table && !is_high(c) && table->to[c] != 0)
                    result[i] = table->to[c];
            }
        }
        for (int j = 0; j < lp; ++j) {
            if (correction_for(up[j]))
                continue;
            if (is_pair_place(up, j)) {
                ++j;
                continue;
            }
            result[j] = up[j];
        }
        result[lp] = '\0';
        std::memcpy(s, result, static_cast<size_t>(lp) + 1);
    }
    set_fle_mode(0);
    return s;
}

OCRK_API int match_wordlist(char *s, const char *list, int16_t count, int16_t *out)
{
    if (!s || !list || !out || count <= 0)
        return -1;
    int best_score = 0;
    int result = -1;
    char best_word[max_len + 1];
    int16_t best_map[max_len];
    int16_t map[max_len];
    const char *w = list;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            w = next_word(w);
        if (match_two_string(s, w, map) != 0)
            continue; /* a word too long scores 0 */
        const int ls = static_cast<int>(std::strlen(s));
        int score = ls > 0 && map[0] != -1 ? 1 : 0;
        for (int i = 0; i < ls; ++i)
            score += map[i] != -1;
        if (score > best_score) {
            best_score = score;
            result = k;
            std::memcpy(best_word, w, static_cast<size_t>(word_end(w) - w) + 1);
            std::memcpy(best_map, map, sizeof map);
            if (score == ls + 1)
                break; /* every byte mapped: no later word can score more */
        }
    }
    if (result >= 0) {
        for (int i = static_cast<int>(std::strlen(s)); i < max_len; ++i)
            best_map[i] = -1;
        std::strcpy(s, best_word);
        std::memcpy(out, best_map, sizeof best_map);
    }
    return result;
}

OCRK_API uint16_t WordListLen(const char *list, int16_t count)
{
    if (!list || count <= 0 || list[0] == '\0')
        return 0;
    const char *w = list;
    for (int k = 1; k < count; ++k)
        w = next_word(w);
    const size_t length = static_cast<size_t>(word_end(w) - list);
    return static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
}

} // extern "C"
