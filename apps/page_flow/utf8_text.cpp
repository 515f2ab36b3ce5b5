// utf8_text.cpp - UTF-8 sequences, code points and JSON strings (see
// utf8_text.h).
#include "utf8_text.h"

#include <cstdio>

namespace utf8_text {

size_t sequence_length(const std::string &s, size_t i) {
    if (i >= s.size()) return 0;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t n;
    unsigned lo = 0x80, hi = 0xbf;  // the bounds of the second byte
    // Lead bytes 0xc0 and 0xc1 could only open overlong forms, so the range starts at 0xc2. The
    // narrowed second byte shuts out overlong forms after 0xe0 and 0xf0, surrogates after 0xed and
    // codes above U+10FFFF after 0xf4.
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) n = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
    else return 0;
    // i is below s.size() here, so the subtraction cannot wrap; the reads of the later bytes rely
    // on this check.
    if (s.size() - i < n) return 0;
    const unsigned c1 = static_cast<unsigned char>(s[i + 1]);
    if (c1 < lo || c1 > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
    return n;
}

char32_t code_point(const std::string &s, size_t i, size_t *length) {
    const size_t n = sequence_length(s, i);
    if (length) *length = n;
    if (!n) return 0;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives its payload bits and each later byte six more: E6 AD 90 goes 0x6, 0x1ad,
    // 0x6b50.
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    return cp;
}

bool code_points(const std::string &s, std::vector<char32_t> &out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        size_t n = 0;
        const char32_t cp = code_point(s, i, &n);
        // The length is tested, not cp, because a NUL byte is a valid sequence whose code point is
        // 0.
        if (!n) return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

std::string encode(char32_t cp) {
    std::string o;
    if (cp < 0x80) {
        o += char(cp);
    } else if (cp < 0x800) {
        o += char(0xc0 | (cp >> 6));
        o += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        o += char(0xe0 | (cp >> 12));
        o += char(0x80 | ((cp >> 6) & 0x3f));
        o += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x110000) {
        // U+10FFFF, the highest code accepted, comes out as F4 8F BF BF.
        o += char(0xf0 | (cp >> 18));
        o += char(0x80 | ((cp >> 12) & 0x3f));
        o += char(0x80 | ((cp >> 6) & 0x3f));
        o += char(0x80 | (cp & 0x3f));
    }
    return o;
}

std::string json_string(const std::string &s, bool *replaced) {
    std::string o = "\"";
    bool bad = false;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = sequence_length(s, i);
        if (!n) {
            o += "\\ufffd";
            bad = true;
            // Stepping one byte lets reading resume at the next valid sequence: E6 AD followed by
            // "a" gives two replacements, then "a".
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            o += esc;
        } else {
            o.append(s, i, n);
        }
        i += n;
    }
    if (replaced) *replaced = bad;
    return o + "\"";
}

}  // namespace utf8_text
