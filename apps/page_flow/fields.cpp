// fields.cpp - the field rules of the page tool (fields.h): the kinds table, the
// word lists, what each line and character of a card is, the corrections of label
// words and values, and the fields collected from the lines.
//
// A line is read as segments. A segment starts at the line's start or at a label
// word (電話, TEL, E-mail, ...) that opens a value at the line's start, after a
// blank or a separator, or where the script changes; its kind is its label's, or,
// without a label, what its shape says: a mail or web address, a number (a mobile
// number by its digits), a postcode, company words, title words, address words.
// Of the lines still without a kind, the short line of the largest size is the
// name, a romanised line beside a CJK name is a name line too, and on a card
// without a title word the line under the name is the title. The reader may put
// blanks between any two characters: numbers, labels and addresses are read
// through them.
//
// Corrections go through the kernel's matchers, on the bytes of the page's code
// set: a label word against the words of its length in the lists with
// match_wordlist, numbers, postcodes and mail and web addresses against patterns
// made from their own shape with match_FLE ("n" where a digit or a digit
// look-alike stands among digits, "a" where a letter or a letter look-alike stands
// among small letters, every other character fixed). A correction is taken only
// when it keeps the number of characters, leaves every fixed character and every
// digit that was already there as it was, and puts a character of the place's
// kind at each place it changes: the reader writes the characters back into its
// records one for one. The place names of an address (the places files) go
// through match_wordlist too: a stretch one misread character off a county,
// city, district or prefecture, where no other name is as near. Two slips the
// patterns cannot mend are mended by the rules themselves: the closing bracket
// of an area code read as a digit ("(040 2251"), and kana or round letters among
// CJK numerals ("五ハーニ" for 五八一二).
//
// The matchers read a byte with the high bit set as the lead byte of a double-byte
// character, so every character goes into them as its code in the code set, from
// the code set's map (code_map.h), the one the reader takes its class indexes
// from; a single high byte of code page 1252 would be read as a lead byte, so it
// goes in as a stand-in that matches nothing.
#include "fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

#include "code_map.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/results.h"
#include "ocrkernel/strmatch.h"
#include "utf8_text.h"

namespace page_fields {

namespace {

// ---- the kinds --------------------------------------------------------------------

// In the order of Kind. The field types give each kind a field class of its own
// (class 1 name .. 10 other).
const std::vector<KindInfo> kind_table = {
    {Kind::other, "other", 0, 5},       {Kind::name, "name", 1, 0},
    {Kind::title, "title", 2, 1},       {Kind::company, "company", 5, 2},
    {Kind::address, "address", 3, 4},   {Kind::phone, "phone", 4, 14},
    {Kind::mobile, "mobile", 6, 17},    {Kind::fax, "fax", 7, 6},
    {Kind::email, "email", 8, 7},       {Kind::url, "url", 9, 50},
};

bool kind_of_name(const std::string &name, Kind &kind) {
    for (const KindInfo &k : kind_table)
        if (name == k.name && k.kind != Kind::other) {
            kind = k.kind;
            return true;
        }
    return false;
}

bool is_number_kind(Kind k) { return k == Kind::phone || k == Kind::mobile || k == Kind::fax; }

// Words of these kinds are looked for inside a line; words of the others are labels.
bool is_inner_word_kind(Kind k) { return k == Kind::company || k == Kind::title; }

// ---- characters ---------------------------------------------------------------------

constexpr char32_t no_char = 0xFFFD;

// The first code point of a UTF-8 string; no_char for an empty or broken one.
char32_t decode(const std::string &s) {
    size_t n = 0;
    const char32_t cp = utf8_text::code_point(s, 0, &n);
    return n ? cp : no_char;
}

using utf8_text::encode;

// Every code point of a UTF-8 string; false when it is not UTF-8.
bool decode_all(const std::string &s, std::vector<char32_t> &out) { return utf8_text::code_points(s, out); }

// Full-width forms as their ASCII characters, the ideographic and no-break spaces
// and the tab as a blank; every other character as itself.
char32_t fold(char32_t cp) {
    if (cp >= 0xFF01 && cp <= 0xFF5E) return cp - 0xFEE0;
    if (cp == 0x3000 || cp == 0x00A0 || cp == '\t') return ' ';
    return cp;
}

bool is_blank(char32_t f) { return f == ' '; }
bool is_digit(char32_t f) { return f >= '0' && f <= '9'; }
bool is_upper(char32_t f) { return f >= 'A' && f <= 'Z'; }
bool is_lower(char32_t f) { return f >= 'a' && f <= 'z'; }
bool is_ascii_letter(char32_t f) { return is_upper(f) || is_lower(f); }
char32_t lower(char32_t f) { return is_upper(f) ? f + 32 : f; }
char32_t upper(char32_t f) { return is_lower(f) ? f - 32 : f; }

bool is_latin_letter(char32_t f) {
    return is_ascii_letter(f) || (f >= 0xC0 && f <= 0x24F && f != 0xD7 && f != 0xF7);
}

bool is_hangul(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

// Ideographs, kana and hangul: the characters that make CJK words.
bool is_cjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FFFF) || (c >= 0x3040 && c <= 0x30FF && c != 0x30FB) || c == 0x3005 ||
           c == 0x3007 || is_hangul(c);
}

// The digit a CJK numeral stands for, -1 for another character.
int cjk_numeral(char32_t c) {
    static const char32_t numerals[] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                        0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
    for (int i = 0; i < 10; ++i)
        if (c == numerals[i]) return i;
    return -1;
}

// The digit a recogniser's slip puts a letter or mark in place of, 0 for none.
// These are the look-alikes that may stand among the digits of a number.
char32_t digit_look_alike(char32_t f) {
    switch (f) {
    case 'O': case 'o': case 'D': case 'Q': return '0';
    case 'l': case 'I': case '|': case 'i': case '!': case ']': return '1';
    case 'S': case 's': case '$': return '5';
    case 'Z': case 'z': return '2';
    case 'B': return '8';
    case 'G': case 'b': return '6';
    case 'g': case 'q': return '9';
    default: return 0;
    }
}

// What a character is written in, as label words are told apart from their
// values: 1 Latin letters, 2 CJK, 3 digits, 0 anything else.
int script_of(char32_t f) {
    if (is_latin_letter(f)) return 1;
    if (is_cjk(f) && cjk_numeral(f) < 0) return 2;
    if (is_digit(f) || cjk_numeral(f) >= 0) return 3;
    return 0;
}

// The CJK numeral a reader's slip puts a kana, bar or round letter in place of
// (五ハーニ for 五八一二), 0 for none.
char32_t numeral_look_alike(char32_t c) {
    switch (c) {
    case 0x30CF: case 0xFF8A: case 0x4EBA: return 0x516B;              // ハ ﾊ 人: 八
    case 0x30FC: case 0xFF70: case 0x2014: case 0x2015: return 0x4E00;  // ー ｰ ―: 一
    case 0x30CB: return 0x4E8C;                                        // ニ: 二
    case 0x30DF: return 0x4E09;                                        // ミ: 三
    case 'O': case 'o': case '0': case 0x25CB: case 0x25EF: case 0x30ED: case 0x53E3:
        return 0x3007;                                                 // O ○ ◯ ロ 口: 〇
    default: return 0;
    }
}

// Characters that stand between the digits of a telephone number (braces and
// square brackets for the round ones a reader misread).
bool is_number_mark(char32_t f) {
    return f == '-' || f == '(' || f == ')' || f == '{' || f == '[' || f == '}' || f == '+' || f == '.' ||
           f == '/' || f == 0x30FB ||
           f == 0x2010 || f == 0x2011 || f == 0x2012 || f == 0x2013 || f == 0x2014 || f == 0x2212 ||
           f == 0xFF65 || f == 0x00B7;
}

// Marks that separate two values on one line ("02-1234-5678 / 0912-345-678").
bool is_value_separator(char32_t f) {
    return f == '/' || f == '|' || f == ',' || f == ';' || f == 0x3001 || f == 0xFF0C || f == 0xFF1B;
}

// What may stand between a label and its value.
bool is_label_mark(char32_t f) {
    return f == ':' || f == '.' || f == ';' || f == 0xFF1A || f == 0xFF0E || f == 0xFF1B || f == 0x3002;
}

// ---- code-set bytes -----------------------------------------------------------------

// The byte that stands for a character the matchers must not compare with
// anything: a character without a code in the set, or an unsafe one.
constexpr char stand_in = '\x1A';
// What a pattern place that got no character holds.
constexpr char fill_byte = '\x1F';

bool single_byte_set(int set) {
    return set != CODE_BIG5 && set != CODE_GB && set != CODE_SJIS && set != CODE_KSC;
}

// The codes of the characters in one code set, from its map.
class Transcoder {
public:
    explicit Transcoder(int set) : set_(set), map_(code_map::of(set)) {}
    int set() const { return set_; }

    // The code of a character: the byte itself below 0x80, else the double-byte
    // code (lead byte * 256 + trail byte) or the single byte of the 1252 set; 0
    // when the set has none.
    uint16_t code(char32_t cp) const {
        if (cp < 0x80) return static_cast<uint16_t>(cp);
        if (cp > 0xFFFF) return 0;
        return map_.code(cp);
    }

    // The bytes a character goes into the matchers as: its code, or stand_in for
    // a character without a double-byte code or an ASCII one (a single high byte
    // of the 1252 set would be read as a lead byte).
    std::string bytes(char32_t cp) const {
        const uint16_t c = code(cp);
        if (c == 0) return std::string(1, stand_in);
        if (c < 0x80) return std::string(1, char(c));
        if (c < 0x100) return std::string(1, stand_in);
        return std::string{char(c >> 8), char(c & 0xFF)};
    }

private:
    int set_;
    const code_map::CodeMap &map_;
};

// ---- the words, prepared for one code set ----------------------------------------

// A word key: folded, Latin letters small.
std::u32string key_of(const std::vector<char32_t> &cps) {
    std::u32string k;
    for (char32_t c : cps) k += lower(fold(c));
    return k;
}

// A Latin word as it is compared whole: small letters, without the "(" before it
// and the ". , ; : )" after it.
std::u32string latin_key(std::u32string k) {
    while (!k.empty() && (k.back() == '.' || k.back() == ',' || k.back() == ';' || k.back() == ':' ||
                          k.back() == ')'))
        k.pop_back();
    while (!k.empty() && k.front() == '(') k.erase(k.begin());
    return k;
}

bool is_latin_word(const std::u32string &k) {
    bool letter = false;
    for (char32_t c : k) {
        if (is_latin_letter(c)) letter = true;
        else if (c != '.' && c != ',' && c != '-' && c != '\'') return false;
    }
    return letter;
}

struct Label {
    Kind kind;
    std::vector<char32_t> cps;  // as listed
    std::u32string key;
    bool latin;                 // Latin letters and marks only
};

// The labels with the code-set bytes of their keys, grouped by length for
// match_wordlist, and the company and title words.
struct PreparedWords {
    std::vector<Label> labels;
    std::multimap<std::u32string, size_t> by_key;  // exact look-up
    struct Group {
        std::string list;                 // the distinct keys of one length, each ended by a zero
        std::vector<std::u32string> keys;  // in list order
        std::vector<std::string> bytes;    // each key's bytes in the code set
    };
    std::map<size_t, Group> groups;  // by number of characters
    size_t longest_cjk = 0;           // characters of the longest label that is not Latin
    struct InnerWord {
        Kind kind;
        std::u32string key;
        bool latin;
    };
    std::vector<InnerWord> inner;
    // the place names the set can write, by number of characters
    struct Place {
        std::u32string key;
        std::string bytes;
        bool top;
        size_t parent;  // characters of the place it lies in before it
    };
    std::map<size_t, std::vector<Place>> places;
    std::map<std::u32string, bool> place_keys;  // every place name: whether it starts with a top one
    size_t longest_place = 0;
};

PreparedWords prepare(const WordLists &lists, Transcoder &tc) {
    PreparedWords p;
    for (const WordLists::Word &w : lists.words()) {
        std::vector<char32_t> cps;
        if (!decode_all(w.text, cps) || cps.empty()) continue;
        const std::u32string key = key_of(cps);
        if (is_inner_word_kind(w.kind)) {
            const bool latin = is_latin_word(key);
            p.inner.push_back({w.kind, latin ? latin_key(key) : key, latin});
            continue;
        }
        const bool latin = is_latin_word(key);
        if (!latin) p.longest_cjk = std::max(p.longest_cjk, cps.size());
        p.by_key.emplace(key, p.labels.size());
        p.labels.push_back({w.kind, cps, key, latin});
    }
    for (const WordLists::Place &w : lists.places()) {
        std::vector<char32_t> cps;
        if (!decode_all(w.text, cps) || cps.size() < 3) continue;
        const std::u32string key(cps.begin(), cps.end());
        std::string bytes;
        for (char32_t c : key) bytes += tc.bytes(c);
        if (bytes.find(stand_in) != std::string::npos || bytes.size() > OCRK_MATCH_MAX_LEN) continue;
        auto seen = p.place_keys.find(key);
        if (seen != p.place_keys.end()) {
            seen->second = seen->second || w.top;
            continue;
        }
        p.place_keys.emplace(key, w.top);
        p.places[key.size()].push_back({key, bytes, w.top, w.parent});
        p.longest_place = std::max(p.longest_place, key.size());
    }
    for (auto &[len, group] : p.places)
        for (PreparedWords::Place &pl : group) pl.top = p.place_keys[pl.key];
    // The fuzzy groups: keys of two characters or more that the set can write.
    for (const Label &l : p.labels) {
        if (l.key.size() < 2) continue;
        std::string bytes;
        for (char32_t c : l.key) bytes += tc.bytes(c);
        if (bytes.find(stand_in) != std::string::npos || bytes.size() > OCRK_MATCH_MAX_LEN) continue;
        PreparedWords::Group &g = p.groups[l.key.size()];
        if (std::find(g.keys.begin(), g.keys.end(), l.key) != g.keys.end()) continue;
        if (g.keys.size() >= 30000 || g.list.size() + bytes.size() + 1 > 60000) continue;
        g.keys.push_back(l.key);
        g.bytes.push_back(bytes);
        g.list += bytes;
        g.list += '\0';
    }
    return p;
}

// ---- one line as the rules see it ----------------------------------------------------

struct Glyph {
    char32_t cp;  // as recognised
    char32_t f;   // folded
};

struct Segment {
    size_t begin = 0;        // first glyph (of the label, when there is one)
    size_t value_begin = 0;  // first glyph of the value
    size_t end = 0;          // one past the last glyph
    std::vector<Kind> kinds;  // what the value counts for, the segment's kind first
    bool labelled = false;
};

struct LineState {
    std::vector<Glyph> g;
    std::vector<Segment> segments;
    Kind kind = Kind::other;
};

void set_glyph(Line &line, LineState &st, size_t i, char32_t cp) {
    st.g[i].cp = cp;
    st.g[i].f = fold(cp);
    line.chars[i] = encode(cp);
}

// The character to write in place of glyph i: c, in full width when the glyph
// was written so.
char32_t in_width_of(const Glyph &old, char32_t c) {
    if (old.cp != old.f && old.cp >= 0xFF01 && old.cp <= 0xFF5E && c > 0x20 && c < 0x7F) return c + 0xFEE0;
    return c;
}

// ---- shapes ----------------------------------------------------------------------------

// The glyphs [b, e) with the blanks and value separators at both ends left out.
void trim(const std::vector<Glyph> &g, size_t &b, size_t &e) {
    while (b < e && (is_blank(g[b].f) || is_value_separator(g[b].f))) ++b;
    while (e > b && (is_blank(g[e - 1].f) || is_value_separator(g[e - 1].f))) --e;
}

// The places of [b, e) that are digits of a number: the digits, and the
// look-alikes of a run of digits and look-alikes that stands between marks or
// blanks and holds at least as many digits as look-alikes, or any digit and at
// most two look-alikes in a value of six digits or more. out[i] is the digit a
// place stands for (0 for none).
std::vector<char32_t> digit_places(const std::vector<Glyph> &g, size_t b, size_t e) {
    std::vector<char32_t> out(g.size(), 0);
    int digits_in_value = 0;
    for (size_t i = b; i < e; ++i) digits_in_value += is_digit(g[i].f);
    for (size_t i = b; i < e;) {
        if (!is_digit(g[i].f) && !digit_look_alike(g[i].f)) {
            ++i;
            continue;
        }
        size_t j = i;
        int digits = 0, alikes = 0;
        while (j < e && (is_digit(g[j].f) || digit_look_alike(g[j].f))) {
            is_digit(g[j].f) ? ++digits : ++alikes;
            ++j;
        }
        auto bordered = [&](size_t k) {
            return k < b || k >= e || is_blank(g[k].f) || is_number_mark(g[k].f) ||
                   is_value_separator(g[k].f);
        };
        const bool apart = bordered(i - 1) && bordered(j);
        // a look-alike standing alone among the digits of a long number ("TEL O 4 5-2 2 3")
        const bool lone = digits == 0 && alikes <= 2 && digits_in_value >= 6;
        if (apart && ((digits > 0 && (alikes <= digits || digits_in_value >= 6)) || lone)) {
            for (size_t k = i; k < j; ++k) out[k] = is_digit(g[k].f) ? g[k].f : digit_look_alike(g[k].f);
        } else if (digits > 0) {
            for (size_t k = i; k < j; ++k)
                if (is_digit(g[k].f)) out[k] = g[k].f;
        }
        i = j;
    }
    return out;
}

// Whether glyph i of [b, e) is a look-alike of a CJK numeral in a number of CJK
// numerals (four or more), beside a numeral or another look-alike, blanks aside.
bool beside_numeral(const std::vector<Glyph> &g, size_t b, size_t e, size_t i) {
    if (!numeral_look_alike(g[i].f)) return false;
    int numerals = 0;
    for (size_t k = b; k < e; ++k) numerals += cjk_numeral(g[k].f) >= 0;
    if (numerals < 4) return false;
    auto numeral_like = [&](size_t k) { return cjk_numeral(g[k].f) >= 0 || numeral_look_alike(g[k].f) != 0; };
    size_t before = i, after = i + 1;
    while (before > b && is_blank(g[before - 1].f)) --before;
    while (after < e && is_blank(g[after].f)) ++after;
    return (before > b && numeral_like(before - 1)) || (after < e && numeral_like(after));
}

// Where a number that starts at b ends (at most e): digits, look-alikes among
// them, CJK numerals, the marks of a number and blanks (a reader may put blanks
// between any two characters); digits gets the number of digits (look-alikes and
// numerals included). After eight digits, a group of digits after blanks that
// opens with 0, + or ( starts another number ("(02) 2960-1234 0921-555-888"),
// and so does, on a card of a set that national_start knows (set), one of a
// label read as digits before such a group ("051-745-2290  8. 051-745-2291").
size_t national_start(const std::vector<Glyph> &g, size_t b, size_t e, int set);
size_t number_end(const std::vector<Glyph> &g, size_t b, size_t e, int &digits, int set = -1) {
    const std::vector<char32_t> places = digit_places(g, b, e);
    auto digit_at = [&](size_t i) {
        return places[i] != 0 || cjk_numeral(g[i].f) >= 0 || beside_numeral(g, b, e, i);
    };
    digits = 0;
    size_t i = b, last = b;
    while (i < e) {
        const char32_t f = g[i].f;
        if (digit_at(i)) {
            ++digits;
            last = ++i;
            continue;
        }
        if (is_blank(f)) {
            size_t j = i;
            while (j < e && is_blank(g[j].f)) ++j;
            if (j >= e) break;
            if (digits >= 8) {
                int group = 0;
                for (size_t k = j; k < e && !is_blank(g[k].f) && (digit_at(k) || is_number_mark(g[k].f)); ++k)
                    group += digit_at(k);
                const char32_t first = g[j].f;
                if ((first == '0' && group >= 3) || ((first == '+' || first == '(') && group >= 2)) break;
                if (set >= 0 && national_start(g, j, e, set) != j) break;
            }
            i = j;
            continue;
        }
        if (!is_number_mark(f) || (f == '/' && digits > 0)) break;
        ++i;
    }
    return last;
}

// Whether [b, e) is an extension after a number: "ext. 12", "x12", "#12", "分機 12".
bool is_extension(const std::vector<Glyph> &g, size_t b, size_t e) {
    static const std::u32string words[] = {U"ext", U"x", U"#", U"分機", U"分机", U"內線", U"内線", U"内线"};
    while (b < e && is_blank(g[b].f)) ++b;
    std::u32string t;
    size_t i = b;
    while (i < e && !is_digit(g[i].f) && !is_blank(g[i].f) && g[i].f != '.' && g[i].f != ':')
        t += lower(g[i++].f);
    if (std::find(std::begin(words), std::end(words), t) == std::end(words)) return false;
    while (i < e && (is_blank(g[i].f) || g[i].f == '.' || g[i].f == ':')) ++i;
    if (i >= e) return false;
    for (; i < e; ++i)
        if (!is_digit(g[i].f)) return false;
    return true;
}

// Whether a number at b opens as the numbers of Taiwan, Japan and Korea do,
// with the 0 of the area code (or a bracket before it, or a "+"): a CJK zero,
// a 0 or a look-alike of one.
bool opens_with_zero(const std::vector<Glyph> &g, size_t b) {
    const char32_t f = g[b].f;
    return f == '0' || f == '+' || f == '(' || f == '{' || f == '[' || digit_look_alike(f) == '0' ||
           cjk_numeral(f) == 0;
}

// Where the first number of [b, e) starts: on a BIG5, Shift-JIS or KSC card, a
// group of digits that does not open with a zero, before one that does and
// makes a number of six digits or more, is none of it (a label the
// recogniser read as digits: "11013116  010-9152-3348", "10.  051-745-2290");
// anywhere else at b.
size_t national_start(const std::vector<Glyph> &g, size_t b, size_t e, int set) {
    if (set != CODE_BIG5 && set != CODE_SJIS && set != CODE_KSC) return b;
    if (b >= e || opens_with_zero(g, b) || !(is_digit(g[b].f) || digit_look_alike(g[b].f))) return b;
    size_t j = b;
    while (j < e && !is_blank(g[j].f) && (is_digit(g[j].f) || digit_look_alike(g[j].f))) ++j;
    while (j < e && (is_blank(g[j].f) || is_number_mark(g[j].f) || is_label_mark(g[j].f)) && g[j].f != '(' &&
           g[j].f != '+')
        ++j;
    if (j >= e || !opens_with_zero(g, j)) return b;
    int digits = 0;
    number_end(g, j, e, digits);
    return digits >= 6 ? j : b;
}

// The numbers of [b, e) when it holds nothing else: numbers of six digits or
// more one after another, apart by value separators or blanks, the last one
// followed by nothing but an extension or at most two other characters; empty
// when [b, e) is something else.
std::vector<std::pair<size_t, size_t>> numbers_in(const std::vector<Glyph> &g, size_t b, size_t e, int set) {
    std::vector<std::pair<size_t, size_t>> out;
    trim(g, b, e);
    for (size_t i = b; i < e;) {
        size_t s = i;
        while (s < e && (is_blank(g[s].f) || is_value_separator(g[s].f))) ++s;
        if (s >= e) break;
        s = national_start(g, s, e, set);
        int digits = 0;
        const size_t end = number_end(g, s, e, digits, set);
        if (digits < 6) {
            size_t rest = 0;
            for (size_t k = i; k < e; ++k) rest += !is_blank(g[k].f);
            if (out.empty() || (rest > 2 && !is_extension(g, i, e))) out.clear();
            return out;
        }
        out.emplace_back(s, end);
        i = end;
    }
    return out;
}

// The digits of a number, look-alikes and CJK numerals as digits.
std::string digits_of(const std::vector<Glyph> &g, size_t b, size_t e) {
    const std::vector<char32_t> places = digit_places(g, b, e);
    std::string d;
    for (size_t i = b; i < e; ++i) {
        if (places[i]) d += char(places[i]);
        else if (cjk_numeral(g[i].f) >= 0) d += char('0' + cjk_numeral(g[i].f));
    }
    return d;
}

bool starts_with(const std::string &s, const char *p) { return s.compare(0, std::strlen(p), p) == 0; }

// Whether the digits of a number are a mobile number: 09xx-xxx-xxx (Taiwan),
// 1[3-9]x xxxx xxxx (China), 0[789]0-xxxx-xxxx (Japan), 010-xxxx-xxxx (Korea),
// 07xxx xxxxxx on an English card (Britain), and the same after their country
// codes. Where two countries' numbers look
// alike, the code set tells: 010 and eight digits is a Beijing number on a GB
// card, 070 is no mobile number on a KSC card, 01[16-9] and seven or eight digits
// is one on a KSC card only.
bool is_mobile_number(std::string d, bool international, int set) {
    const size_t n = d.size();
    auto all = [&](size_t from) { return d.find_first_not_of("0123456789", from) == std::string::npos; };
    if (!all(0)) return false;
    if (international || starts_with(d, "00")) {
        if (starts_with(d, "00")) d.erase(0, 2);
        if (starts_with(d, "886")) {
            d.erase(0, 3);
            if (starts_with(d, "0")) d.erase(0, 1);
            return d.size() == 9 && d[0] == '9';
        }
        if (starts_with(d, "86")) {
            d.erase(0, 2);
            return d.size() == 11 && d[0] == '1' && d[1] >= '3';
        }
        if (starts_with(d, "81")) {
            d.erase(0, 2);
            if (starts_with(d, "0")) d.erase(0, 1);
            return d.size() == 10 && (d[0] == '7' || d[0] == '8' || d[0] == '9') && d[1] == '0';
        }
        if (starts_with(d, "82")) {
            d.erase(0, 2);
            if (starts_with(d, "0")) d.erase(0, 1);
            return d.size() == 10 && starts_with(d, "10");
        }
        if (starts_with(d, "44")) {
            d.erase(0, 2);
            if (starts_with(d, "0")) d.erase(0, 1);
            return d.size() == 10 && d[0] == '7';
        }
        return false;
    }
    if (n == 10 && starts_with(d, "09")) return true;
    if (n == 11 && d[0] == '1' && d[1] >= '3') return true;
    if (n == 11 && d[0] == '0' && (d[1] == '7' || d[1] == '8' || d[1] == '9') && d[2] == '0')
        return !(set == CODE_KSC && d[1] == '7');
    if (n == 11 && starts_with(d, "010")) return set != CODE_GB;
    if (set == CODE_KSC && (n == 10 || n == 11) && d[0] == '0' && d[1] == '1' &&
        (d[2] == '1' || d[2] >= '6'))
        return true;
    if (set == CODE_ENGLISH && n == 11 && starts_with(d, "07")) return true;  // a British mobile
    return false;
}

Kind number_kind(const std::vector<Glyph> &g, size_t b, size_t e, int set) {
    trim(g, b, e);
    bool international = false;
    for (size_t i = b; i < e; ++i) {
        if (g[i].f == '+') international = true;
        if (!is_blank(g[i].f) && g[i].f != '+' && g[i].f != '(') break;
    }
    return is_mobile_number(digits_of(g, b, e), international, set) ? Kind::mobile : Kind::phone;
}

// The glyphs of [b, e) split at blanks: pairs of first and one-past-last glyph.
std::vector<std::pair<size_t, size_t>> tokens(const std::vector<Glyph> &g, size_t b, size_t e) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = b; i < e;) {
        while (i < e && is_blank(g[i].f)) ++i;
        size_t j = i;
        while (j < e && !is_blank(g[j].f)) ++j;
        if (j > i) out.emplace_back(i, j);
        i = j;
    }
    return out;
}

// Whether [b, e) is a mail address: a local part of letters, digits and . _ % + -,
// an "@", and a domain of letters, digits, "-" and at least one ".", whose last
// part is letters (two or more) and maybe a 0 or 1 a reader put for an o or l
// (a "." or "," after it aside).
bool is_mail_token(const std::vector<Glyph> &g, size_t b, size_t e) {
    while (e > b && (g[e - 1].f == '.' || g[e - 1].f == ',' || g[e - 1].f == ';')) --e;
    // a "," between two letters is a "." the reader misread
    auto dot = [&](size_t i) {
        return g[i].f == '.' ||
               (g[i].f == ',' && i > b && i + 1 < e && is_lower(g[i - 1].f) && is_lower(g[i + 1].f));
    };
    size_t at = b;
    while (at < e && g[at].f != '@') ++at;
    if (at == b || at + 1 >= e) return false;
    for (size_t i = b; i < at; ++i) {
        const char32_t f = g[i].f;
        if (!is_ascii_letter(f) && !is_digit(f) && !dot(i) && f != '_' && f != '%' && f != '+' && f != '-')
            return false;
    }
    size_t last_dot = 0;
    for (size_t i = at + 1; i < e; ++i) {
        const char32_t f = g[i].f;
        if (dot(i)) last_dot = i;
        else if (!is_ascii_letter(f) && !is_digit(f) && f != '-') return false;
    }
    if (last_dot == 0 || last_dot == at + 1) return false;
    int letters = 0;
    for (size_t i = last_dot + 1; i < e; ++i) {
        if (is_ascii_letter(g[i].f)) ++letters;
        else if (g[i].f != '0' && g[i].f != '1') return false;  // "examp1e": a slip, corrected later
    }
    return letters >= 2;
}

// Whether [b, e) opens with "www.", "http://" or "https://".
bool starts_web(const std::vector<Glyph> &g, size_t b, size_t e) {
    std::u32string t;
    for (size_t i = b; i < e && i < b + 8; ++i) t += lower(g[i].f);
    return t.rfind(U"www.", 0) == 0 || t.rfind(U"http://", 0) == 0 || t.rfind(U"https://", 0) == 0;
}

bool is_web_token(const std::vector<Glyph> &g, size_t b, size_t e) {
    if (starts_web(g, b, e)) return true;
    std::u32string t;
    for (size_t i = b; i < e; ++i) t += lower(g[i].f);
    if (t.find(U'@') != std::u32string::npos) return false;
    // a bare domain: letters, digits, "-" and ".", ending in a common top-level domain
    static const std::u32string ends[] = {U".com", U".net", U".org", U".com.tw", U".com.cn", U".co.jp",
                                          U".co.kr", U".tw", U".cn", U".jp", U".kr", U".hk", U".io"};
    const size_t path = t.find(U'/');
    const std::u32string host = t.substr(0, path);
    for (char32_t c : host)
        if (!is_ascii_letter(c) && !is_digit(c) && c != '-' && c != '.') return false;
    for (const std::u32string &end : ends)
        if (host.size() > end.size() + 1 && host.compare(host.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

// Whether [b, t) ends with a piece of the address at t that the reader cut off
// with blanks ("chinghan. chou@..."): a token ending in ".", "_" or "-".
bool address_before_token(const std::vector<Glyph> &g, size_t b, size_t t) {
    size_t e = t;
    while (e > b && is_blank(g[e - 1].f)) --e;
    if (e <= b) return false;
    const char32_t f = g[e - 1].f;
    return f == '.' || f == '_' || f == '-';
}

// ---- words inside a line --------------------------------------------------------------

bool holds_inner_word(const PreparedWords &pw, Kind kind, const std::vector<Glyph> &g, size_t b, size_t e) {
    std::u32string folded;
    for (size_t i = b; i < e; ++i) folded += lower(g[i].f);
    std::vector<std::u32string> latin_tokens;
    for (auto [tb, te] : tokens(g, b, e)) {
        std::u32string t;
        for (size_t i = tb; i < te; ++i) t += lower(g[i].f);
        latin_tokens.push_back(latin_key(t));
        // "Co.,Ltd." written without a blank
        for (size_t cut = t.find(U','); cut != std::u32string::npos; cut = t.find(U',', cut + 1)) {
            latin_tokens.push_back(latin_key(t.substr(0, cut)));
            latin_tokens.push_back(latin_key(t.substr(cut + 1)));
        }
    }
    for (const PreparedWords::InnerWord &w : pw.inner) {
        if (w.kind != kind || w.key.empty()) continue;
        if (w.latin) {
            if (std::find(latin_tokens.begin(), latin_tokens.end(), w.key) != latin_tokens.end()) return true;
        } else if (folded.find(w.key) != std::u32string::npos) {
            return true;
        }
    }
    return false;
}

// Whether a Latin address ends in a British postcode ("TA6 3QR", "LS9 8DQ") or a
// state and ZIP code ("WA 98101", "CA 94105-1234"), blanks left aside.
bool ends_in_postcode(const std::vector<Glyph> &g, size_t b, size_t e) {
    std::string t;
    for (size_t i = b; i < e; ++i)
        if (!is_blank(g[i].f)) t += g[i].f < 0x80 ? char(g[i].f) : '?';
    auto letters = [&](size_t from, size_t n) {
        for (size_t k = from; k < from + n; ++k)
            if (!is_upper(char32_t(t[k]))) return false;
        return true;
    };
    auto digits = [&](size_t from, size_t n) {
        for (size_t k = from; k < from + n; ++k)
            if (!is_digit(char32_t(t[k]))) return false;
        return true;
    };
    const size_t n = t.size();
    if (n >= 7 && letters(n - 7, 2) && digits(n - 5, 5)) return true;
    if (n >= 12 && letters(n - 12, 2) && digits(n - 10, 5) && t[n - 5] == '-' && digits(n - 4, 4))
        return true;
    // outward code: one or two letters, a digit, maybe a letter or digit; inward: a digit, two letters
    if (n < 6 || !digits(n - 3, 1) || !letters(n - 2, 2)) return false;
    for (size_t out = 2; out <= 4 && out + 3 <= n; ++out) {
        const size_t s = n - 3 - out;
        if (s > 0 && (is_upper(char32_t(t[s - 1])) || is_digit(char32_t(t[s - 1])))) continue;
        for (size_t l = 1; l <= 2 && l < out; ++l) {
            if (!letters(s, l) || !digits(s + l, 1)) continue;
            if (out == l + 1) return true;
            const char32_t third = char32_t(t[s + l + 1]);
            if (out == l + 2 && (is_upper(third) || is_digit(third))) return true;
        }
    }
    return false;
}

// Address words. An ideograph or hangul word counts where it ends a word (hangul:
// before a blank, a digit or the line's end; a road's 로 and 길 only before a
// number, a floor's, room's or lot's 층, 호 and 번지 only after one); a line is an
// address line with two of them, one and a digit, a postcode mark, or a Latin
// street word and a digit.
bool is_address(const std::vector<Glyph> &g, size_t b, size_t e) {
    static const std::u32string strong[] = {U"丁目", U"番地", U"〒", U"특별시", U"광역시"};
    static const std::u32string weak = U"市區区路街號号樓楼県縣县都府省鎮镇鄉乡巷弄段層层室町";
    static const std::u32string hangul[] = {U"시", U"구", U"동", U"로", U"길", U"층",
                                            U"군", U"읍", U"면", U"호", U"번지"};
    static const std::u32string latin[] = {U"street", U"st", U"road", U"rd", U"avenue", U"ave",
                                           U"suite", U"floor", U"fl", U"blvd", U"boulevard", U"lane",
                                           U"ln", U"building", U"bldg", U"no", U"unit", U"yard",
                                           U"park", U"way", U"court",
                                           U"plaza", U"tower", U"drive", U"square"};
    std::u32string t;
    for (size_t i = b; i < e; ++i) t += g[i].f;
    bool digit = false;
    for (size_t i = b; i < e; ++i) digit = digit || is_digit(g[i].f) || cjk_numeral(g[i].f) >= 0;
    for (const std::u32string &s : strong)
        if (t.find(s) != std::u32string::npos) return true;
    int marks = 0;
    for (size_t i = b; i < e; ++i) {
        const char32_t c = g[i].f;
        if (weak.find(c) != std::u32string::npos) {
            ++marks;
            continue;
        }
        if (!is_hangul(c)) continue;
        for (const std::u32string &h : hangul) {
            if (i + h.size() > e || t.compare(i - b, h.size(), h) != 0) continue;
            const size_t after = i + h.size();
            if (!(after == e || is_blank(g[after].f) || is_digit(g[after].f) || g[after].f == ',')) continue;
            // a road (로, 길) is numbered after it, a floor, a room or a lot (층, 호,
            // 번지) before it: without the number they are the particle 으로, 길
            // (a way) and the like of any Korean sentence
            const bool road = h == U"로" || h == U"길";
            const bool numbered = h == U"층" || h == U"호" || h == U"번지";
            if (road) {
                size_t n = after;
                while (n < e && is_blank(g[n].f)) ++n;
                if (n >= e || !is_digit(g[n].f)) continue;
            } else if (numbered) {
                size_t n = i;
                while (n > b && is_blank(g[n - 1].f)) --n;
                if (n == b || !is_digit(g[n - 1].f)) continue;
            }
            ++marks;
        }
    }
    if (marks >= 2 || (marks >= 1 && digit)) return true;
    if (!digit) return false;
    if (ends_in_postcode(g, b, e)) return true;
    for (auto [tb, te] : tokens(g, b, e)) {
        std::u32string w;
        for (size_t i = tb; i < te; ++i) w += lower(g[i].f);
        w = latin_key(w);
        for (const std::u32string &l : latin)
            if (w == l) return true;
    }
    return false;
}

// ---- names -----------------------------------------------------------------------------

struct Shape {
    int cjk = 0;            // CJK characters
    int latin_words = 0;    // words of Latin letters
    bool capitalised = true;  // every Latin word (and every part of a hyphenated one) opens with a capital
    bool other = false;     // digits, "@" or any other mark
    bool digits = false;    // digits or "@"
};

Shape shape_of(const std::vector<Glyph> &g, size_t b, size_t e) {
    Shape s;
    bool single_capital = false;  // the token before was one capital letter
    for (auto [tb, te] : tokens(g, b, e)) {
        // a word the reader cut after its first letter ("X iaolan") is one word
        const bool rest_of_word = single_capital && is_lower(g[tb].f);
        single_capital = te == tb + 1 && is_upper(g[tb].f);
        bool latin = false, part_start = !rest_of_word;
        if (rest_of_word) --s.latin_words;
        for (size_t i = tb; i < te; ++i) {
            const char32_t f = g[i].f;
            if (is_cjk(f)) {
                ++s.cjk;
            } else if (is_latin_letter(f)) {
                if (part_start && !is_upper(f) && !(f >= 0xC0 && f <= 0xDE)) s.capitalised = false;
                latin = true;
                part_start = false;
                continue;
            } else if (f == '-' || f == '.' || f == '\'' || f == 0x30FB || f == 0xB7) {
                part_start = true;
                continue;
            } else {
                s.other = true;
                s.digits = s.digits || is_digit(f) || f == '@';
            }
            part_start = true;
        }
        s.latin_words += latin;
    }
    return s;
}

bool is_short_name(const Shape &s) {
    if (s.other) return false;
    if (s.cjk > 0) return s.cjk <= 5 && s.latin_words <= 4 && (s.latin_words == 0 || s.capitalised);
    return s.latin_words >= 2 && s.latin_words <= 4 && s.capitalised;
}

bool is_romanised_name(const Shape &s) {
    return !s.other && s.cjk == 0 && s.latin_words >= 2 && s.latin_words <= 4 && s.capitalised;
}

// ---- labels ------------------------------------------------------------------------------

struct LabelHit {
    size_t begin = 0, end = 0;     // the label's glyphs
    size_t value_begin = 0;        // after the marks and blanks that follow it
    Kind kind = Kind::other;
    bool exact = false;            // as listed (case and width aside)
    bool whole = false;            // the label is a whole word of the line
    bool latin = false;
    std::vector<char32_t> fixed;   // the label's corrected characters (empty: none)
};

// Whether the value at v (up to e) has the shape of a value of the kind.
bool value_fits(Kind kind, const std::vector<Glyph> &g, size_t v, size_t e) {
    size_t b = v;
    trim(g, b, e);
    if (b >= e) return false;
    switch (kind) {
    case Kind::phone: case Kind::mobile: case Kind::fax: {
        const char32_t f = g[b].f;
        if (!is_digit(f) && !digit_look_alike(f) && f != '+' && f != '(' && f != '{' && f != '[' &&
            cjk_numeral(f) < 0)
            return false;
        int digits = 0;
        number_end(g, b, e, digits);
        return digits >= 6;
    }
    case Kind::email: case Kind::url: {
        // without the blanks a reader may put inside an address
        std::vector<Glyph> squeezed;
        for (size_t i = b; i < e; ++i)
            if (!is_blank(g[i].f)) squeezed.push_back(g[i]);
        return kind == Kind::email ? is_mail_token(squeezed, 0, squeezed.size())
                                   : starts_web(squeezed, 0, squeezed.size()) ||
                                         is_web_token(g, b, tokens(g, b, e).front().second);
    }
    case Kind::address: return is_address(g, b, e) || is_digit(g[b].f);
    case Kind::name: return is_short_name(shape_of(g, b, e));
    default: return true;
    }
}

// The characters a label's word puts in place of glyphs, keeping their case and
// width: a small or capital letter as the glyphs around it are written.
std::vector<char32_t> corrected_label(const std::vector<Glyph> &g, size_t b, const Label &word) {
    bool all_caps = true, any_letter = false;
    for (size_t i = 0; i < word.cps.size(); ++i) {
        const char32_t f = g[b + i].f;
        if (is_ascii_letter(f)) {
            any_letter = true;
            all_caps = all_caps && is_upper(f);
        }
    }
    std::vector<char32_t> out;
    bool changed = false;
    for (size_t i = 0; i < word.cps.size(); ++i) {
        const Glyph &old = g[b + i];
        char32_t c = fold(word.cps[i]);
        if (lower(old.f) == lower(c)) {
            out.push_back(old.cp);  // case differences are no slips
            continue;
        }
        if (is_ascii_letter(c) && any_letter) c = all_caps ? upper(c) : c;
        out.push_back(is_ascii_letter(c) || is_digit(c) ? in_width_of(old, c) : word.cps[i]);
        changed = true;
    }
    if (!changed) out.clear();
    return out;
}

class LabelReader {
public:
    LabelReader(const PreparedWords &pw, Transcoder &tc) : pw_(pw), tc_(tc) {}

    // The labels that may start at glyph p, the likeliest first (the value's
    // shape is not looked at): the word as written, then a word written against
    // its value, then a word the reader wrote with blanks inside.
    std::vector<LabelHit> read_all(const std::vector<Glyph> &g, size_t p) {
        std::vector<LabelHit> out;
        const size_t n = g.size();
        if (p >= n) return out;
        LabelHit hit;
        auto keep = [&](bool found) {
            if (found) out.push_back(hit);
        };
        const char32_t first = g[p].f;
        if (is_latin_letter(first)) {
            size_t e = p;
            while (e < n) {
                if (is_latin_letter(g[e].f)) {
                    ++e;
                } else if ((g[e].f == '-' || g[e].f == '.') && e + 1 < n && is_latin_letter(g[e + 1].f) &&
                           e > p) {
                    ++e;
                } else {
                    break;
                }
            }
            match(g, p, e, true, out);
            keep(read_spaced_latin(g, p, hit));
        } else if (is_cjk(first)) {
            size_t e = p;
            while (e < n && is_cjk(g[e].f)) ++e;
            match(g, p, e, true, out);
            for (size_t len = std::min(e - p - 1, pw_.longest_cjk); len >= 1; --len)
                keep(match_exact(g, p, p + len, false, hit));
            for (size_t len = std::min(e - p - 1, pw_.longest_cjk); len >= 2; --len) {
                const size_t before = out.size();
                match(g, p, p + len, false, out);
                if (out.size() > before) break;
            }
            keep(read_spaced(g, p, hit));
        } else if (!is_digit(first) && !is_blank(first) && !is_number_mark(first) && first != '@') {
            keep(match_exact(g, p, p + 1, true, hit));  // a sign such as ☎ or ℡
        }
        return out;
    }

    // The likeliest label that starts at glyph p.
    bool read(const std::vector<Glyph> &g, size_t p, LabelHit &hit) {
        std::vector<LabelHit> all = read_all(g, p);
        if (all.empty()) return false;
        hit = all.front();
        return true;
    }

private:
    // A CJK label the reader wrote with blanks between its characters ("携  帯"),
    // as listed.
    bool read_spaced(const std::vector<Glyph> &g, size_t p, LabelHit &hit) {
        std::vector<size_t> at;
        for (size_t i = p; i < g.size() && at.size() < pw_.longest_cjk; ++i) {
            if (is_blank(g[i].f)) continue;
            if (!is_cjk(g[i].f)) break;
            at.push_back(i);
        }
        for (size_t len = at.size(); len >= 2; --len) {
            if (at[len - 1] - p + 1 == len) break;  // no blank inside: read as a run before
            std::u32string key;
            for (size_t k = 0; k < len; ++k) key += g[at[k]].f;
            auto found = pw_.by_key.find(key);
            if (found == pw_.by_key.end()) continue;
            size_t next = at[len - 1] + 1;
            while (next < g.size() && is_blank(g[next].f)) ++next;
            const bool whole = next >= g.size() || !is_cjk(g[next].f);
            finish(g, p, at[len - 1] + 1, pw_.labels[found->second], true, whole, hit);
            return true;
        }
        return false;
    }

    // A Latin label the reader wrote with blanks inside ("M obi le", "F  AX"), as
    // listed, with no letter after it.
    bool read_spaced_latin(const std::vector<Glyph> &g, size_t p, LabelHit &hit) {
        std::vector<size_t> at;
        for (size_t i = p; i < g.size() && at.size() < 12; ++i) {
            if (is_blank(g[i].f)) continue;
            if (!is_latin_letter(g[i].f) && g[i].f != '-' && g[i].f != '.') break;
            at.push_back(i);
        }
        for (size_t len = at.size(); len >= 2; --len) {
            if (at[len - 1] - p + 1 == len) break;  // no blank inside
            size_t next = at[len - 1] + 1;
            while (next < g.size() && is_blank(g[next].f)) ++next;
            if (next < g.size() && is_latin_letter(g[next].f)) continue;
            std::u32string key;
            for (size_t k = 0; k < len; ++k) key += lower(g[at[k]].f);
            while (!key.empty() && key.back() == '.') key.pop_back();
            auto found = pw_.by_key.find(key);
            if (found == pw_.by_key.end() || !pw_.labels[found->second].latin) continue;
            finish(g, p, at[len - 1] + 1, pw_.labels[found->second], true, true, hit);
            return true;
        }
        return false;
    }

    bool match_exact(const std::vector<Glyph> &g, size_t b, size_t e, bool whole, LabelHit &hit) {
        std::u32string key;
        for (size_t i = b; i < e; ++i) key += lower(g[i].f);
        auto range = pw_.by_key.equal_range(key);
        if (range.first == range.second) return false;
        // of the listed spellings, the one written as the glyphs are (TEL before Tel for "TEL")
        const Label *best = nullptr;
        for (auto it = range.first; it != range.second; ++it) {
            const Label &l = pw_.labels[it->second];
            if (l.cps.size() == 1 && l.cps[0] != g[b].cp && fold(l.cps[0]) != g[b].f) continue;
            if (!best || agreement(g, b, l) > agreement(g, b, *best)) best = &l;
        }
        if (!best) return false;
        finish(g, b, e, *best, true, whole, hit);
        return true;
    }

    // The label word [b, e) is: the listed word it is, or else the words of its
    // length that match_wordlist maps it onto best and that differ from it in at
    // most one character (two in words of six or more; none in Latin words of two)
    // other than by case or as look-alikes, the best first. When the kernel's best
    // word differs too much, or fails the value later, the next best is asked for
    // among the words left (three at most).
    void match(const std::vector<Glyph> &g, size_t b, size_t e, bool whole, std::vector<LabelHit> &out) {
        LabelHit hit;
        if (e <= b) return;
        if (match_exact(g, b, e, whole, hit)) {
            out.push_back(hit);
            return;
        }
        const size_t len = e - b;
        auto group = pw_.groups.find(len);
        if (len < 2 || group == pw_.groups.end()) return;
        std::string s;
        for (size_t i = b; i < e; ++i) s += tc_.bytes(lower(g[i].f));
        if (s.size() > OCRK_MATCH_MAX_LEN) return;
        const PreparedWords::Group &gr = group->second;
        std::vector<size_t> left(gr.keys.size());
        for (size_t k = 0; k < left.size(); ++k) left[k] = k;
        for (int round = 0; round < 3 && !left.empty(); ++round) {
            std::string list;
            for (size_t k : left) list += gr.bytes[k] + '\0';
            std::array<char, 2 * OCRK_MATCH_MAX_LEN + 2> buf{};
            std::memcpy(buf.data(), s.data(), s.size());
            std::array<int16_t, OCRK_MATCH_MAX_LEN> map{};
            const int best =
                match_wordlist(buf.data(), list.data(), static_cast<int16_t>(left.size()), map.data());
            if (best < 0) return;
            const std::u32string &key = gr.keys[left[size_t(best)]];
            left.erase(left.begin() + best);
            int differ = 0;
            for (size_t i = 0; i < len; ++i) {
                const char32_t a = lower(g[b + i].f), w = key[i];
                if (a == w) continue;
                if (is_ascii_letter(w) && digit_look_alike(a) && digit_look_alike(a) == digit_look_alike(w))
                    continue;
                ++differ;
            }
            const bool latin = is_latin_word(key);
            const int allowed = len >= 6 ? 2 : (latin && len < 3) ? 0 : 1;
            if (differ > allowed) continue;
            // the spelling of the word to write
            auto range = pw_.by_key.equal_range(key);
            const Label *word = nullptr;
            for (auto it = range.first; it != range.second; ++it)
                if (!word || agreement(g, b, pw_.labels[it->second]) > agreement(g, b, *word))
                    word = &pw_.labels[it->second];
            if (!word) continue;
            finish(g, b, e, *word, false, whole, hit);
            hit.fixed = corrected_label(g, b, *word);
            out.push_back(hit);
        }
    }

    static int agreement(const std::vector<Glyph> &g, size_t b, const Label &l) {
        int a = 0;
        for (size_t i = 0; i < l.cps.size() && b + i < g.size(); ++i) a += fold(l.cps[i]) == g[b + i].f;
        return a;
    }

    static void finish(const std::vector<Glyph> &g, size_t b, size_t e, const Label &l, bool exact,
                       bool whole, LabelHit &hit) {
        hit = LabelHit{};
        hit.begin = b;
        hit.end = e;
        hit.kind = l.kind;
        hit.exact = exact;
        hit.whole = whole;
        hit.latin = l.latin;
        size_t v = e;
        while (v < g.size() && (is_blank(g[v].f) || is_label_mark(g[v].f))) ++v;
        hit.value_begin = v;
    }

    const PreparedWords &pw_;
    Transcoder &tc_;
};

// Whether a label stands without a look at its value: a word of two CJK
// characters or more, as listed, standing apart. Every other label (Latin, one
// character, misread, or written against its value) needs a value of its kind.
bool stands_alone(const LabelHit &h) { return h.exact && h.whole && !h.latin && h.end - h.begin >= 2; }

// ---- the segments of a line ---------------------------------------------------------

Kind shape_kind(const PreparedWords &pw, const std::vector<Glyph> &g, size_t b, size_t e, int set) {
    trim(g, b, e);
    if (b >= e) return Kind::other;
    // mail and web addresses, also where the reader put blanks inside them
    std::vector<Glyph> squeezed;
    for (size_t i = b; i < e; ++i)
        if (!is_blank(g[i].f)) squeezed.push_back(g[i]);
    const auto toks = tokens(g, b, e);
    for (auto [tb, te] : toks)
        if (is_mail_token(g, tb, te)) return Kind::email;
    if (is_mail_token(squeezed, 0, squeezed.size())) return Kind::email;
    for (auto [tb, te] : toks)
        if (is_web_token(g, tb, te) && (toks.size() <= 2 || starts_web(g, tb, te))) return Kind::url;
    if (starts_web(squeezed, 0, squeezed.size())) return Kind::url;
    const auto numbers = numbers_in(g, b, e, set);
    if (!numbers.empty() && digits_of(g, numbers[0].first, numbers[0].second).size() >= 7)
        return number_kind(g, numbers[0].first, numbers[0].second, set);
    for (size_t i = b; i < e; ++i)
        if (g[i].f == 0x3012) return Kind::address;
    if (holds_inner_word(pw, Kind::company, g, b, e)) return Kind::company;
    if (holds_inner_word(pw, Kind::title, g, b, e)) return Kind::title;
    if (is_address(g, b, e)) return Kind::address;
    return Kind::other;
}

// Splits the value of a number segment that holds several numbers ("02-1234-5678
// / 0912-345-678"): each number of six digits or more becomes a segment of its
// own, the label's kind kept for every one of a labelled segment.
void split_numbers(const std::vector<Glyph> &g, std::vector<Segment> &segs, int set) {
    std::vector<Segment> out;
    for (const Segment &s : segs) {
        if (!is_number_kind(s.kinds[0])) {
            out.push_back(s);
            continue;
        }
        const auto numbers = numbers_in(g, s.value_begin, s.end, set);
        if (numbers.size() < 2) {
            out.push_back(s);
            // the value starts at the number (past a label read as digits)
            if (numbers.size() == 1 && !s.labelled) out.back().value_begin = numbers[0].first;
            continue;
        }
        // each number a value, what stands between two (a separator, a label
        // read as digits) before the second
        for (size_t k = 0; k < numbers.size(); ++k) {
            Segment n = s;
            n.begin = k == 0 ? s.begin : numbers[k - 1].second;
            n.value_begin = numbers[k].first;
            n.end = k + 1 < numbers.size() ? numbers[k].second : s.end;
            if (!s.labelled) n.kinds = {number_kind(g, numbers[k].first, numbers[k].second, set)};
            out.push_back(n);
        }
    }
    segs = std::move(out);
}

// Reads the labels of a line (correcting the misread ones) and cuts it into segments.
void segment_line(Line &line, LineState &st, LabelReader &reader, const PreparedWords &pw, int set) {
    const std::vector<Glyph> &g = st.g;
    const size_t n = g.size();
    struct Found {
        LabelHit first;
        std::vector<Kind> kinds;
        std::vector<LabelHit> chain;
        size_t value_begin;
    };
    std::vector<Found> found;
    size_t start = 0;
    while (start < n && is_blank(g[start].f)) ++start;
    for (size_t p = start; p < n; ++p) {
        // labels open words: after a blank or a separator, or where the script
        // changes ("5108傳真", "5108FAX")
        if (p > start && !is_blank(g[p - 1].f) && !is_value_separator(g[p - 1].f) &&
            script_of(g[p - 1].f) == script_of(g[p].f))
            continue;
        if (is_blank(g[p].f)) continue;
        // the first reading of a label here whose value has the shape of its kind
        bool taken = false;
        for (const LabelHit &hit : reader.read_all(g, p)) {
            // Korean is written with word spaces: a Hangul label is a word of
            // its own, not the start of a longer one (장소가 is no 주소)
            if (!hit.whole && is_hangul(g[hit.begin].f)) continue;
            // labels joined by "/" or "&" ("Tel/Fax") share the value after the last
            Found f{hit, {hit.kind}, {hit}, hit.value_begin};
            for (;;) {
                size_t q = f.value_begin;
                while (q < n && is_blank(g[q].f)) ++q;
                if (q >= n || (g[q].f != '/' && g[q].f != '&' && g[q].f != 0x30FB)) break;
                ++q;
                while (q < n && is_blank(g[q].f)) ++q;
                LabelHit next;
                if (!reader.read(g, q, next) || next.kind == f.kinds.back()) break;
                f.chain.push_back(next);
                f.kinds.push_back(next.kind);
                f.value_begin = next.value_begin;
            }
            // a number label before a general one ("Mobile Phone:", "Fax Tel"): the first names it
            if (is_number_kind(hit.kind) && f.chain.size() == 1 &&
                !value_fits(hit.kind, g, f.value_begin, n)) {
                LabelHit next;
                if (reader.read(g, f.value_begin, next) && next.kind == Kind::phone &&
                    value_fits(hit.kind, g, next.value_begin, n))
                    f.value_begin = next.value_begin;
            }
            bool fits = false;
            for (Kind k : f.kinds) fits = fits || value_fits(k, g, f.value_begin, n);
            // a label inside a line always needs a value of its kind after it
            const bool alone = p == start && f.chain.size() == 1 && stands_alone(f.first);
            if (!fits && !alone) continue;
            for (const LabelHit &h : f.chain)
                for (size_t i = 0; i < h.fixed.size(); ++i) set_glyph(line, st, h.begin + i, h.fixed[i]);
            found.push_back(f);
            taken = true;
            break;
        }
        if (taken) p = std::max(p, found.back().value_begin > 0 ? found.back().value_begin - 1 : 0);
    }
    // label kinds for the value of each found label, to its next label
    std::vector<Segment> segs;
    if (found.empty() || found[0].first.begin > start) {
        // without a label: a mail or web address after another one ("a@b.example
        // www.b.example") is a value of its own
        const size_t end = found.empty() ? n : found[0].first.begin;
        size_t from = start;
        for (auto [tb, te] : tokens(g, start, end)) {
            if (tb == from || !(is_mail_token(g, tb, te) || is_web_token(g, tb, te))) continue;
            std::vector<Glyph> before;  // what comes before it, without blanks
            for (size_t i = from; i < tb; ++i)
                if (!is_blank(g[i].f)) before.push_back(g[i]);
            if (!is_mail_token(before, 0, before.size()) && !is_web_token(before, 0, before.size())) continue;
            Segment s;
            s.begin = s.value_begin = from;
            s.end = tb;
            s.kinds = {shape_kind(pw, g, from, tb, set)};
            segs.push_back(s);
            from = tb;
        }
        Segment s;
        s.begin = s.value_begin = from;
        s.end = end;
        s.kinds = {shape_kind(pw, g, from, end, set)};
        segs.push_back(s);
        // a number after a word the reader could not read and a colon ("FRR : 0918-526-307")
        for (Segment &a : segs) {
            if (a.kinds[0] != Kind::other) continue;
            size_t colon = a.begin, marks = 0;
            while (colon < a.end && g[colon].f != ':' && !is_digit(g[colon].f) && marks <= 5)
                marks += !is_blank(g[colon++].f);
            if (colon >= a.end || g[colon].f != ':' || marks == 0 || marks > 5) continue;
            const auto numbers = numbers_in(g, colon + 1, a.end, set);
            if (numbers.empty() || digits_of(g, numbers[0].first, numbers[0].second).size() < 7) continue;
            a.value_begin = colon + 1;
            a.kinds = {number_kind(g, numbers[0].first, numbers[0].second, set)};
        }
        // a mail or web address after marks the reader made of specks: the value
        // starts at the address
        for (Segment &a : segs) {
            if (a.kinds[0] != Kind::email && a.kinds[0] != Kind::url) continue;
            for (auto [tb, te] : tokens(g, a.begin, a.end)) {
                if (a.kinds[0] == Kind::email ? is_mail_token(g, tb, te) : is_web_token(g, tb, te)) {
                    if (tb > a.begin && !address_before_token(g, a.begin, tb)) a.value_begin = tb;
                    break;
                }
            }
        }
    }
    for (size_t k = 0; k < found.size(); ++k) {
        Segment s;
        s.begin = found[k].first.begin;
        s.value_begin = found[k].value_begin;
        s.end = k + 1 < found.size() ? found[k + 1].first.begin : n;
        s.kinds = found[k].kinds;
        s.labelled = true;
        segs.push_back(s);
    }
    split_numbers(g, segs, set);
    st.segments = std::move(segs);
    // the kind of the first field (a stray mark before a label is none)
    st.kind = Kind::other;
    for (const Segment &s : st.segments)
        if (s.kinds[0] != Kind::other) {
            st.kind = s.kinds[0];
            break;
        }
}

// ---- corrections of values --------------------------------------------------------------

// A value put through match_FLE: place[i] is 'n' or 'a' for a glyph the pattern
// lets change into a character of that kind, '.' for a "," that the pattern's
// fixed "." stands against, 0 for a fixed glyph. The result is
// taken only when every fixed glyph and every digit of an 'n' place and small
// letter of an 'a' place kept its bytes and every place holds a character of its
// kind; then the changed glyphs are written. A 'B' that the kernel's table of
// digits does not turn is an 8.
void correct_with_pattern(Line &line, LineState &st, Transcoder &tc, size_t b, size_t e,
                          const std::vector<char> &place) {
    bool any = false;
    for (size_t i = b; i < e; ++i) {
        const char32_t f = st.g[i].f;
        const bool right = place[i] == 'n' ? is_digit(f) : place[i] == 'a' ? is_lower(f) : f == '.';
        if (place[i] && !right) any = true;
    }
    if (!any) return;
    std::string s, p;
    std::vector<size_t> at(e - b + 1);
    for (size_t i = b; i < e; ++i) {
        at[i - b] = s.size();
        const char32_t f = st.g[i].f;
        if (place[i]) {
            s += char(f);
            p += place[i];
            continue;
        }
        std::string bytes = f == 'A' || f == 'a' || f == 'n' ? std::string(1, stand_in) : tc.bytes(f);
        // a fixed character whose bytes the pattern would read as places
        for (char c : bytes)
            if (c == 'A' || c == 'a' || c == 'n' || static_cast<unsigned char>(c) == 0xA4)
                bytes = std::string(bytes.size(), stand_in);
        s += bytes;
        p += bytes;
    }
    at[e - b] = s.size();
    if (s.size() > OCRK_MATCH_MAX_LEN) return;
    std::array<char, OCRK_MATCH_MAX_LEN + 2> buf{};
    std::memcpy(buf.data(), s.data(), s.size());
    match_FLE(buf.data(), p.c_str(), fill_byte);
    std::vector<char32_t> result(e - b, 0);
    for (size_t i = b; i < e; ++i) {
        const size_t o = at[i - b], len = at[i - b + 1] - o;
        const char32_t f = st.g[i].f;
        if (!place[i]) {
            if (std::memcmp(buf.data() + o, s.data() + o, len) != 0) return;
            continue;
        }
        char32_t r = static_cast<unsigned char>(buf[o]);
        if (place[i] == 'n') {
            if (r == static_cast<unsigned char>(fill_byte) && f == 'B') r = '8';
            if (!is_digit(r) || (is_digit(f) && r != f)) return;
        } else if (place[i] == '.') {
            if (r != '.') return;
        } else {
            if (!is_lower(r) || (is_lower(f) && r != f)) return;
        }
        result[i - b] = r;
    }
    for (size_t i = b; i < e; ++i)
        if (place[i] && result[i - b] != st.g[i].f)
            set_glyph(line, st, i, in_width_of(st.g[i], result[i - b]));
}

// The brackets of an area code that a reader misread: "{02)" or "(02]" for
// "(02)", and "(020 2736-5108" or "(0101 6255-3189", where the closing bracket
// came out as a digit or a bar. An opening bracket, a group of two to four digits
// that opens with 0, and before the blank after it (and more digits) a look-alike
// of ")" where no closing bracket stands: that character is the ")".
void correct_brackets(Line &line, LineState &st, size_t b, size_t e) {
    const std::vector<Glyph> &g = st.g;
    auto closing = [](char32_t f) { return f == ')' || f == ']' || f == '}'; };
    for (size_t i = b; i < e; ++i) {
        const char32_t f = g[i].f;
        if (f != '(' && f != '{' && f != '[') continue;
        size_t j = i + 1;  // the group: to a closing bracket or a blank
        while (j < e && !is_blank(g[j].f) && !closing(g[j].f)) ++j;
        if (j < e && closing(g[j].f)) {
            // both brackets there: "{02)", "(02]"
            bool digits = j > i + 1 && g[i + 1].f == '0';
            for (size_t k = i + 1; k < j; ++k) digits = digits && is_digit(g[k].f);
            if (!digits) continue;
            if (f != '(') set_glyph(line, st, i, in_width_of(g[i], '('));
            if (g[j].f != ')') set_glyph(line, st, j, in_width_of(g[j], ')'));
            continue;
        }
        // no closing bracket: two to four digits, then its look-alike, then more digits
        const size_t last = j - 1;
        if (last < i + 3 || last > i + 5 || g[i + 1].f != '0') continue;
        bool digits = true;
        for (size_t k = i + 1; k < last; ++k) digits = digits && is_digit(g[k].f);
        const char32_t slip = g[last].f;
        const bool looks_closing = slip == '0' || slip == '1' || slip == 'l' || slip == 'I' || slip == '|' ||
                                   slip == 'J' || slip == ']' || slip == '}';
        size_t after = j;
        while (after < e && is_blank(g[after].f)) ++after;
        if (!digits || !looks_closing || after >= e || !is_digit(g[after].f)) continue;
        if (f != '(') set_glyph(line, st, i, in_width_of(g[i], '('));
        set_glyph(line, st, last, in_width_of(g[last], ')'));
    }
}

// A number written in CJK numerals (〇三・五八一二・四四七〇): the kana, bars and
// round letters a reader puts in place of numerals beside numerals become the
// numerals, where the code set can write them.
void correct_numerals(Line &line, LineState &st, Transcoder &tc, size_t b, size_t e) {
    const std::vector<Glyph> &g = st.g;
    int numerals = 0, digits = 0;
    for (size_t i = b; i < e; ++i) {
        numerals += cjk_numeral(g[i].f) >= 0;
        digits += is_digit(g[i].f);
    }
    if (numerals < 4 || digits > numerals) return;
    std::vector<char32_t> fixed(e - b, 0);
    auto numeral_like = [&](size_t k) { return cjk_numeral(g[k].f) >= 0 || numeral_look_alike(g[k].f) != 0; };
    for (size_t i = b; i < e; ++i) {
        const char32_t c = numeral_look_alike(g[i].f);
        if (!c || tc.code(c) == 0) continue;
        size_t before = i, after = i + 1;
        while (before > b && is_blank(g[before - 1].f)) --before;
        while (after < e && is_blank(g[after].f)) ++after;
        if ((before > b && numeral_like(before - 1)) || (after < e && numeral_like(after))) fixed[i - b] = c;
    }
    for (size_t i = b; i < e; ++i)
        if (fixed[i - b]) set_glyph(line, st, i, fixed[i - b]);
}

// A number: its brackets, then every digit place of the value through a pattern,
// or its CJK numerals.
void correct_number(Line &line, LineState &st, Transcoder &tc, size_t b, size_t e) {
    correct_brackets(line, st, b, e);
    correct_numerals(line, st, tc, b, e);
    const std::vector<char32_t> digits = digit_places(st.g, b, e);
    std::vector<char> place(st.g.size(), 0);
    for (size_t i = b; i < e; ++i)
        if (digits[i]) place[i] = 'n';
    correct_with_pattern(line, st, tc, b, e, place);
}

// A postcode of an address: the digits after 〒 (nnn-nnnn), or a number of three to
// six digits that opens the address.
void correct_postcode(Line &line, LineState &st, Transcoder &tc, size_t b, size_t e) {
    const std::vector<Glyph> &g = st.g;
    size_t p = b;
    while (p < e && is_blank(g[p].f)) ++p;
    if (p < e && g[p].f == 0x3012) {
        ++p;
        while (p < e && is_blank(g[p].f)) ++p;
    }
    size_t q = p;
    while (q < e && (is_digit(g[q].f) || digit_look_alike(g[q].f) || g[q].f == '-')) ++q;
    if (q - p < 3 || q - p > 8 || (q < e && is_latin_letter(g[q].f))) return;
    int digits = 0;
    for (size_t i = p; i < q; ++i) digits += is_digit(g[i].f);
    if (digits < 2 || 2 * digits < int(q - p) - 1) return;
    std::vector<char> place(g.size(), 0);
    for (size_t i = p; i < q; ++i)
        if (g[i].f != '-') place[i] = 'n';
    correct_with_pattern(line, st, tc, p, q, place);
}

// A mail or web address written in small letters: an "I" or "|" beside a small
// letter is an l, a "1" or "0" between two small letters an l or an o, as long as
// the address holds no other capital or digit; a "," between two small letters is
// a ".".
void correct_address_token(Line &line, LineState &st, Transcoder &tc, size_t b, size_t e) {
    const std::vector<Glyph> &g = st.g;
    std::vector<char> place(g.size(), 0);
    std::vector<size_t> suspects;
    int lowers = 0, other_caps = 0, other_digits = 0;
    bool commas = false;
    for (size_t i = b; i < e; ++i) {
        const char32_t f = g[i].f;
        const bool lower_before = i > b && is_lower(g[i - 1].f);
        const bool lower_after = i + 1 < e && is_lower(g[i + 1].f);
        if (is_lower(f)) {
            ++lowers;
            place[i] = 'a';
        } else if ((f == 'I' || f == '|') && (lower_before || lower_after)) {
            suspects.push_back(i);
        } else if ((f == '1' || f == '0') && lower_before && lower_after) {
            suspects.push_back(i);
        } else if (f == ',' && lower_before && lower_after) {
            place[i] = '.';  // "qingmu,example"
            commas = true;
        } else if (is_upper(f)) {
            ++other_caps;
        } else if (is_digit(f)) {
            ++other_digits;
        }
    }
    if ((suspects.empty() && !commas) || lowers < 2) return;
    if (other_caps > 0 || other_digits > 0) suspects.clear();
    for (size_t i : suspects) place[i] = 'a';
    correct_with_pattern(line, st, tc, b, e, place);
}

// The characters of an address that name its parts (a road, a lane, a number, a
// floor, a district): a place name differing from the address only there is
// another part, not the place misread (大安路 is a road, not 大安區).
bool is_address_part(char32_t c) {
    static const std::u32string parts =
        U"市區区路街號号樓楼県縣县都道府省州鎮镇鄉乡村巷弄段層层室町丁目番地郡島岛"
        U"시도구군읍면동리로길층호가";
    return parts.find(c) != std::u32string::npos;
}

// The characters that end the name of a road or a lane.
bool is_road(char32_t c) {
    static const std::u32string roads = U"路街道巷弄段通로길";
    return roads.find(c) != std::u32string::npos;
}

// What a stretch of an address is among the place names of its length: the
// name it is, or the one name it differs from in one character (in one of each
// part of a name written after the place it lies in: 核州市西浙区 is 杭州市西湖区,
// 天津市河西新区 no 天津市滨海新区), the unit at the end of a lone name of fewer
// than five characters as written, the kernel's match_wordlist agreeing, where
// no other name differs as little. A differing character that names a part of
// an address itself is no slip.
enum class PlaceMatch { none, exact, corrected };
PlaceMatch match_place(const PreparedWords &pw, Transcoder &tc, const std::u32string &stretch,
                       std::u32string &name) {
    const auto group = pw.places.find(stretch.size());
    if (group == pw.places.end()) return PlaceMatch::none;
    if (pw.place_keys.count(stretch)) {
        name = stretch;
        return PlaceMatch::exact;
    }
    const size_t n = stretch.size();
    std::vector<const PreparedWords::Place *> close;
    size_t least = 3;
    for (const PreparedWords::Place &pl : group->second) {
        // each part (the place it lies in, the place) one character off at most
        size_t differ = 0;
        bool fits = true;
        for (size_t from : {size_t(0), pl.parent}) {
            const size_t to = from == 0 && pl.parent ? pl.parent : n;
            size_t part_differ = 0;
            for (size_t i = from; i < to; ++i)
                if (pl.key[i] != stretch[i]) {
                    ++part_differ;
                    // a part of an address itself is no slip; the unit of a lone
                    // short name is its anchor
                    fits = fits && !is_address_part(stretch[i]) &&
                           (i + 1 < to || pl.parent || to - from >= 5);
                }
            fits = fits && part_differ <= 1;
            differ += part_differ;
            if (!pl.parent) break;
        }
        if (!fits) continue;
        if (differ < least) {
            least = differ;
            close.clear();
        }
        if (differ == least) close.push_back(&pl);
    }
    if (close.size() != 1) return PlaceMatch::none;  // none, or no one best
    // the kernel's matcher over the names that come near
    std::string s;
    for (char32_t c : stretch) s += tc.bytes(c);
    if (s.find(stand_in) != std::string::npos || s.size() > OCRK_MATCH_MAX_LEN) return PlaceMatch::none;
    std::string list;
    std::vector<const PreparedWords::Place *> asked;
    for (const PreparedWords::Place &pl : group->second) {
        size_t differ = 0;
        for (size_t i = 0; i < n; ++i) differ += pl.key[i] != stretch[i];
        if (differ > least + 1) continue;
        list += pl.bytes + '\0';
        asked.push_back(&pl);
    }
    std::array<char, 2 * OCRK_MATCH_MAX_LEN + 2> buf{};
    std::memcpy(buf.data(), s.data(), s.size());
    std::array<int16_t, OCRK_MATCH_MAX_LEN> map{};
    const int best = match_wordlist(buf.data(), list.data(), static_cast<int16_t>(asked.size()), map.data());
    if (best < 0 || asked[size_t(best)] != close[0]) return PlaceMatch::none;
    name = close[0]->key;
    return PlaceMatch::corrected;
}

// The place names of an address value [b, e): in each run of CJK characters
// (blanks inside left aside), from its start, the longest stretch of three
// characters or more that is a place name or one misread (match_place) is taken
// and corrected, and the search goes on after it. A lone character before a
// division that lies in no other at the very start of the value (人台中市) is a
// speck or a piece of a logo read as a character: it becomes a blank.
void correct_places(Line &line, LineState &st, Transcoder &tc, const PreparedWords &pw, size_t b, size_t e) {
    if (pw.places.empty()) return;
    const std::vector<Glyph> &g = st.g;
    size_t first = b;
    while (first < e && is_blank(g[first].f)) ++first;
    for (size_t i = first; i < e;) {
        std::vector<size_t> run;  // the glyphs of a run of CJK characters
        while (i < e && (is_blank(g[i].f) || is_cjk(g[i].f))) {
            if (!is_blank(g[i].f)) run.push_back(i);
            ++i;
        }
        if (run.empty()) {
            ++i;
            continue;
        }
        auto found_at = [&](size_t k, std::u32string &name, size_t &len) {
            for (len = std::min(run.size() - k, pw.longest_place); len >= 3; --len) {
                std::u32string stretch;
                for (size_t j = k; j < k + len; ++j) stretch += g[run[j]].f;
                const PlaceMatch m = match_place(pw, tc, stretch, name);
                if (m != PlaceMatch::none) return true;
            }
            return false;
        };
        for (size_t k = 0; k < run.size();) {
            std::u32string name;
            size_t len = 0;
            bool found = found_at(k, name, len);
            // a name whose unit came out as another character, before a road's
            // (成功二路 is a road, not 成功鎮 and 路) or before that unit itself
            // (河西新区 is a district of its own, not 河西区 and 区)
            if (found && name.back() != g[run[k + len - 1]].f && k + len < run.size() &&
                (is_road(g[run[k + len]].f) || g[run[k + len]].f == name.back()))
                found = false;
            if (!found) {
                if (k == 0 && run[0] == first && run.size() > 3 && !is_address_part(g[run[0]].f)) {
                    std::u32string next;
                    size_t next_len = 0;
                    if (found_at(1, next, next_len) && pw.place_keys.at(next)) {
                        set_glyph(line, st, run[0], ' ');
                        for (size_t j = 0; j < next_len; ++j)
                            if (g[run[1 + j]].f != next[j]) set_glyph(line, st, run[1 + j], next[j]);
                        k = 1 + next_len;
                        continue;
                    }
                }
                ++k;
                continue;
            }
            for (size_t j = 0; j < len; ++j)
                if (g[run[k + j]].f != name[j]) set_glyph(line, st, run[k + j], name[j]);
            k += len;
        }
    }
}

void correct_values(Line &line, LineState &st, Transcoder &tc, const PreparedWords &pw) {
    for (const Segment &s : st.segments) {
        const Kind k = s.kinds[0];
        if (is_number_kind(k)) {
            correct_number(line, st, tc, s.value_begin, s.end);
        } else if (k == Kind::address) {
            correct_postcode(line, st, tc, s.value_begin, s.end);
            correct_places(line, st, tc, pw, s.value_begin, s.end);
        } else if (k == Kind::email || k == Kind::url) {
            for (auto [tb, te] : tokens(st.g, s.value_begin, s.end))
                if (k == Kind::email ? is_mail_token(st.g, tb, te) : is_web_token(st.g, tb, te))
                    correct_address_token(line, st, tc, tb, te);
        }
    }
}

// ---- the name lines ---------------------------------------------------------------------

// The blank space across the writing direction between two lines' boxes.
int gap_between(const Line &a, const Line &b) {
    if (a.direction == 'v')
        return std::max(a.box.left, b.box.left) - std::min(a.box.right, b.box.right) - 1;
    return std::max(a.box.top, b.box.top) - std::min(a.box.bottom, b.box.bottom) - 1;
}

int extent_across(const Line &l) {
    return l.direction == 'v' ? l.box.right - l.box.left + 1 : l.box.bottom - l.box.top + 1;
}

// The columns (rows, down the page) two lines share.
int overlap_along(const Line &a, const Line &b) {
    if (a.direction == 'v') return std::min(a.box.bottom, b.box.bottom) - std::max(a.box.top, b.box.top) + 1;
    return std::min(a.box.right, b.box.right) - std::max(a.box.left, b.box.left) + 1;
}

void find_names(std::vector<Line> &lines, std::vector<LineState> &states) {
    for (const LineState &st : states)
        if (st.kind == Kind::name) return;  // a labelled name ("姓名 ...")
    std::vector<int> sizes;
    for (const Line &l : lines) sizes.push_back(l.char_size);
    std::vector<int> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted.empty() ? 0 : sorted[(sorted.size() - 1) / 2];
    int best = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (states[i].kind != Kind::other) continue;
        if (!is_short_name(shape_of(states[i].g, 0, states[i].g.size()))) continue;
        if (lines[i].char_size < median) continue;
        if (best < 0 || lines[i].size_class > lines[size_t(best)].size_class ||
            (lines[i].size_class == lines[size_t(best)].size_class &&
             lines[i].char_size > lines[size_t(best)].char_size))
            best = int(i);
    }
    if (best < 0) return;
    // the whole line one field of kind k
    auto make_whole = [&](size_t i, Kind k) {
        LineState &st = states[i];
        Segment s;
        s.begin = s.value_begin = 0;
        s.end = st.g.size();
        s.kinds = {k};
        st.segments = {s};
        st.kind = k;
    };
    auto make_name = [&](size_t i) { make_whole(i, Kind::name); };
    const size_t at = size_t(best);
    make_name(at);
    size_t last_name = at;
    // a romanised name just over or under a CJK one, across the same columns
    // (rows, down the page)
    if (shape_of(states[at].g, 0, states[at].g.size()).cjk > 0) {
        for (size_t j : {at + 1, at - 1}) {
            if (j >= lines.size() || states[j].kind != Kind::other) continue;
            if (!is_romanised_name(shape_of(states[j].g, 0, states[j].g.size()))) continue;
            if (lines[j].direction != lines[at].direction) continue;
            if (overlap_along(lines[at], lines[j]) <= 0) continue;
            const int gap = gap_between(lines[at], lines[j]);
            if (gap > std::max(extent_across(lines[at]), extent_across(lines[j]))) continue;
            make_name(j);
            last_name = std::max(last_name, j);
            break;
        }
    }
    // without a title word on the card, the line right after the name, when it
    // is nothing else and holds no digit, is the title
    for (const LineState &st : states)
        if (st.kind == Kind::title) return;
    const size_t t = last_name + 1;
    if (t >= lines.size() || states[t].kind != Kind::other) return;
    if (lines[t].direction != lines[at].direction) return;
    const Shape shape = shape_of(states[t].g, 0, states[t].g.size());
    if (shape.digits || shape.cjk + shape.latin_words == 0) return;
    if (shape.latin_words == 0 && shape.cjk <= 3 && !shape.other) return;  // rather a second name
    const int extent = std::max(extent_across(lines[last_name]), extent_across(lines[t]));
    if (gap_between(lines[last_name], lines[t]) > 2 * extent) return;
    make_whole(t, Kind::title);
}

// ---- fields -------------------------------------------------------------------------------

std::string text_of(const Line &line, size_t b, size_t e) {
    std::string t;
    for (size_t i = b; i < e; ++i) t += line.chars[i];
    return t;
}

void collect(const std::vector<Line> &lines, const std::vector<LineState> &states, Fields &fields) {
    fields = Fields{};
    for (size_t li = 0; li < lines.size(); ++li) {
        const LineState &st = states[li];
        for (const Segment &s : st.segments) {
            size_t b = s.value_begin, e = s.end;
            trim(st.g, b, e);
            if (b >= e) continue;
            const std::string value = text_of(lines[li], b, e);
            // a mail or web address without the blanks a reader put inside it
            std::string address;
            for (size_t i = b; i < e; ++i)
                if (!is_blank(st.g[i].f)) address += lines[li].chars[i];
            for (Kind k : s.kinds) {
                switch (k) {
                case Kind::name: if (fields.name.empty()) fields.name = value; break;
                case Kind::title: if (fields.title.empty()) fields.title = value; break;
                case Kind::company: if (fields.company.empty()) fields.company = value; break;
                case Kind::address: if (fields.address.empty()) fields.address = value; break;
                case Kind::phone: fields.phone.push_back(value); break;
                case Kind::mobile: fields.mobile.push_back(value); break;
                case Kind::fax: fields.fax.push_back(value); break;
                case Kind::email: fields.email.push_back(address); break;
                case Kind::url: fields.url.push_back(address); break;
                case Kind::other: break;
                }
            }
        }
    }
}

// Opens a list file of the folder for reading; false, with error set, when it
// cannot.
bool open_list(const std::string &path, std::ifstream &in, std::string &error) {
    in.open(path, std::ios::binary);
    if (!in) error = "cannot open " + path;
    return bool(in);
}

// The places files of a folder: one place a line, its spellings apart by
// blanks, a division of the place above it one tab further in.
bool load_places(const std::string &dir, std::vector<WordLists::Place> &places, std::string &error) {
    static const char *const files[] = {"places_zh_hant.txt", "places_zh_hans.txt", "places_ja.txt",
                                        "places_ko.txt"};
    for (const char *name : files) {
        const std::string path = dir + name;
        std::ifstream in;
        if (!open_list(path, in, error)) return false;
        std::vector<std::vector<std::string>> above;  // the spellings of the places above, by depth
        std::string text;
        int lineno = 0;
        while (std::getline(in, text)) {
            ++lineno;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            auto bad = [&](const std::string &why) {
                error = path + ":" + std::to_string(lineno) + ": " + why;
                return false;
            };
            if (lineno == 1 && starts_with(text, "\xEF\xBB\xBF")) return bad("a byte-order mark");
            if (text.empty() || text[0] == '#') continue;
            size_t depth = 0;
            while (depth < text.size() && text[depth] == '\t') ++depth;
            if (depth > above.size()) return bad("a division of no place (a tab too many)");
            std::vector<char32_t> cps;
            if (!decode_all(text, cps)) return bad("not UTF-8");
            std::vector<std::string> spellings;
            std::string word;
            for (size_t i = depth; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == ' ') {
                    if (!word.empty()) spellings.push_back(word);
                    word.clear();
                } else if (text[i] == '\t') {
                    return bad("a tab inside the line");
                } else {
                    word += text[i];
                }
            }
            if (spellings.empty()) return bad("no place");
            above.resize(depth);
            for (const std::string &w : spellings) {
                places.push_back({w, depth == 0, 0});
                if (depth > 0)
                    for (const std::string &parent : above.back()) {
                        std::vector<char32_t> before;
                        decode_all(parent, before);
                        places.push_back({parent + w, depth == 1, before.size()});
                    }
            }
            above.push_back(spellings);
        }
    }
    return true;
}

}  // namespace

const KindInfo &info(Kind k) {
    const auto i = static_cast<size_t>(k);
    return i < kind_table.size() ? kind_table[i] : kind_table[0];
}

const std::vector<KindInfo> &kinds() { return kind_table; }

bool WordLists::load(const std::string &folder, std::string &error) {
    static const char *const files[] = {"zh_hant.txt", "zh_hans.txt", "ja.txt", "ko.txt", "en.txt"};
    std::vector<Word> words;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    for (const char *name : files) {
        const std::string path = dir + name;
        std::ifstream in;
        if (!open_list(path, in, error)) return false;
        std::string text;
        int lineno = 0;
        while (std::getline(in, text)) {
            ++lineno;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (lineno == 1 && starts_with(text, "\xEF\xBB\xBF")) {
                error = path + ":1: a byte-order mark";
                return false;
            }
            if (text.empty() || text[0] == '#') continue;
            auto bad = [&](const std::string &why) {
                error = path + ":" + std::to_string(lineno) + ": " + why;
                return false;
            };
            const size_t tab = text.find('\t');
            if (tab == std::string::npos) return bad("no tab between kind and word");
            Kind kind;
            if (!kind_of_name(text.substr(0, tab), kind))
                return bad("unknown kind \"" + text.substr(0, tab) + "\"");
            const std::string word = text.substr(tab + 1);
            std::vector<char32_t> cps;
            if (word.empty()) return bad("no word");
            if (word.find('\t') != std::string::npos) return bad("a second tab");
            if (!decode_all(word, cps)) return bad("not UTF-8");
            if (is_blank(fold(cps.front())) || is_blank(fold(cps.back())))
                return bad("blank at an end of the word");
            words.push_back({kind, word});
        }
    }
    std::vector<Place> places;
    if (!load_places(dir, places, error)) return false;
    words_ = std::move(words);
    places_ = std::move(places);
    error.clear();
    return true;
}

void read_fields(std::vector<Line> &lines, int codeset, const WordLists &lists, Fields &fields) {
    code_map::CodeParameterScope keep;
    Transcoder tc(codeset);
    const PreparedWords pw = prepare(lists, tc);
    LabelReader reader(pw, tc);
    const int set = single_byte_set(codeset) ? CODE_ENGLISH : codeset;
    std::vector<LineState> states(lines.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        Line &line = lines[li];
        LineState &st = states[li];
        for (const std::string &c : line.chars) {
            const char32_t cp = decode(c);
            st.g.push_back({cp, fold(cp)});
        }
        segment_line(line, st, reader, pw, set);
    }
    find_names(lines, states);
    for (size_t li = 0; li < lines.size(); ++li) correct_values(lines[li], states[li], tc, pw);
    for (size_t li = 0; li < lines.size(); ++li) {
        Line &line = lines[li];
        const LineState &st = states[li];
        line.kind = st.kind;
        line.char_kinds.assign(line.chars.size(), Kind::other);
        for (const Segment &s : st.segments)
            for (size_t i = s.begin; i < s.end && i < line.chars.size(); ++i) line.char_kinds[i] = s.kinds[0];
    }
    collect(lines, states, fields);
}

}  // namespace page_fields
