// vcard.cpp - the fields of a card as one vCard 4.0 (fields.h, page_fields::vcard).
//
// The properties in a fixed order: BEGIN, VERSION, FN, N, ORG, TITLE, TEL (work,
// then cell, then fax), EMAIL, URL, ADR, END. N is family name first: a Latin
// name's last word is its family name; a CJK or Korean name of two to four
// characters has one character of family name (two for a four-character name
// that opens with a two-character family name such as 歐陽 or 남궁), a name with
// a blank inside the blank's split. ADR carries the whole address in its street
// component. Text values are escaped (\\ \, \; \n) and every line longer than 75
// octets is folded before a character that would cross the limit, the next line
// opening with one blank; every line ends in CR LF.
#include "fields.h"

#include <algorithm>

#include "utf8_text.h"

namespace page_fields {

namespace {

// The code points of a UTF-8 text, each as its own bytes.
std::vector<std::string> characters(const std::string &s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        len = std::min(len, s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

bool is_blank_char(const std::string &c) { return c == " " || c == "\t" || c == "\xE3\x80\x80"; }

// A character that writes a CJK or Korean name: an ideograph, kana or hangul.
bool is_cjk_char(const std::string &c) {
    if (c.size() < 3) return false;
    const auto b0 = static_cast<unsigned char>(c[0]);
    if (c.size() == 4) return b0 == 0xF0;  // the ideographs beyond the first plane
    const char32_t cp = utf8_text::code_point(c, 0);
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF);
}

std::string trimmed(const std::string &s) {
    std::vector<std::string> cs = characters(s);
    size_t b = 0, e = cs.size();
    while (b < e && is_blank_char(cs[b])) ++b;
    while (e > b && is_blank_char(cs[e - 1])) --e;
    std::string out;
    for (size_t i = b; i < e; ++i) out += cs[i];
    return out;
}

// The two-character family names of four-character names.
const char *const double_family_names[] = {
    "歐陽", "欧阳", "司馬", "司马", "諸葛", "诸葛", "上官", "司徒", "夏侯", "皇甫", "令狐", "東方", "东方",
    "長孫", "长孙", "公孫", "公孙", "慕容", "端木", "尉遲", "尉迟", "南宮", "南宫", "西門", "西门",
    "남궁", "황보", "제갈", "선우", "독고", "사공", "서문",
};

// Family name and given names of a name.
void split_name(const std::string &name, std::string &family, std::string &given) {
    family.clear();
    given.clear();
    const std::vector<std::string> cs = characters(name);
    if (cs.empty()) return;
    bool cjk = false;
    for (const std::string &c : cs) cjk = cjk || is_cjk_char(c);
    // the words of the name
    std::vector<std::string> words;
    std::string word;
    for (const std::string &c : cs) {
        if (is_blank_char(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) return;
    if (cjk && words.size() >= 2) {
        // 高橋 澄人: written family name first
        family = words[0];
        for (size_t i = 1; i < words.size(); ++i) given += (i > 1 ? " " : "") + words[i];
        return;
    }
    if (cjk) {
        const std::vector<std::string> w = characters(words[0]);
        if (w.size() < 2 || w.size() > 4) {
            family = words[0];
            return;
        }
        size_t n = 1;
        if (w.size() == 4)
            for (const char *d : double_family_names)
                if (w[0] + w[1] == d) n = 2;
        for (size_t i = 0; i < w.size(); ++i) (i < n ? family : given) += w[i];
        return;
    }
    family = words.back();
    for (size_t i = 0; i + 1 < words.size(); ++i) given += (i ? " " : "") + words[i];
}

// A text value with "\" "," ";" and line breaks escaped.
std::string escaped(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\r':
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

// A URI value: line breaks become blanks; nothing else is escaped in a URI.
std::string uri(const std::string &s) {
    std::string out = s;
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// One content line, folded at 75 octets without cutting a character, ended by CR LF.
void put(std::string &out, const std::string &line) {
    const std::vector<std::string> cs = characters(line);
    size_t used = 0;
    for (const std::string &c : cs) {
        if (used + c.size() > 75) {
            out += "\r\n ";
            used = 1;
        }
        out += c;
        used += c.size();
    }
    out += "\r\n";
}

}  // namespace

std::string vcard(const Fields &fields) {
    std::string out;
    put(out, "BEGIN:VCARD");
    put(out, "VERSION:4.0");
    const std::string name = trimmed(fields.name);
    const std::string company = trimmed(fields.company);
    put(out, "FN:" + escaped(!name.empty() ? name : company));
    if (!name.empty()) {
        std::string family, given;
        split_name(name, family, given);
        put(out, "N:" + escaped(family) + ";" + escaped(given) + ";;;");
    }
    if (!company.empty()) put(out, "ORG:" + escaped(company));
    if (!trimmed(fields.title).empty()) put(out, "TITLE:" + escaped(trimmed(fields.title)));
    for (const std::string &t : fields.phone) put(out, "TEL;TYPE=work:" + escaped(trimmed(t)));
    for (const std::string &t : fields.mobile) put(out, "TEL;TYPE=cell:" + escaped(trimmed(t)));
    for (const std::string &t : fields.fax) put(out, "TEL;TYPE=fax:" + escaped(trimmed(t)));
    for (const std::string &e : fields.email) put(out, "EMAIL:" + escaped(trimmed(e)));
    for (const std::string &u : fields.url) put(out, "URL:" + uri(trimmed(u)));
    if (!trimmed(fields.address).empty()) put(out, "ADR:;;" + escaped(trimmed(fields.address)) + ";;;;");
    put(out, "END:VCARD");
    return out;
}

std::string json(const Fields &f) {
    std::string o;
    const auto one = [&](const char *name, const std::string &v) {
        if (!v.empty()) o += std::string(o.empty() ? "" : ", ") + "\"" + name + "\": " + utf8_text::json_string(v);
    };
    const auto list = [&](const char *name, const std::vector<std::string> &v) {
        if (v.empty()) return;
        o += std::string(o.empty() ? "" : ", ") + "\"" + name + "\": [";
        for (size_t k = 0; k < v.size(); ++k) o += (k ? ", " : "") + utf8_text::json_string(v[k]);
        o += "]";
    };
    one("name", f.name);
    one("title", f.title);
    one("company", f.company);
    one("address", f.address);
    list("phone", f.phone);
    list("mobile", f.mobile);
    list("fax", f.fax);
    list("email", f.email);
    list("url", f.url);
    return "{" + o + "}";
}

}  // namespace page_fields
