// utf8_text.h - UTF-8 as the page tool's reader and outputs need it: the
// sequences of a text, a code point written out, and a text as a JSON string.
#ifndef OCRK_APPS_UTF8_TEXT_H
#define OCRK_APPS_UTF8_TEXT_H

#include <string>
#include <vector>

namespace utf8_text {

// The length of the well-formed UTF-8 sequence at s[i]; 0 when the byte there
// does not start one (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a code above U+10FFFF).
size_t sequence_length(const std::string &s, size_t i);

// The code point of the sequence at s[i]; 0 when none starts there. *length
// (when given) gets the sequence's length (0 for none).
char32_t code_point(const std::string &s, size_t i, size_t *length = nullptr);

// Every code point of s; false when s is not all UTF-8 (out then holds those
// before the first byte that is not).
bool code_points(const std::string &s, std::vector<char32_t> &out);

// A code point as UTF-8 (nothing for one above U+10FFFF).
std::string encode(char32_t cp);

// s as a JSON string, always UTF-8: a byte that is not part of a UTF-8
// sequence becomes U+FFFD, and *replaced (when given) says whether one did.
// Quotes, backslashes and control characters are escaped.
std::string json_string(const std::string &s, bool *replaced = nullptr);

}  // namespace utf8_text

#endif
