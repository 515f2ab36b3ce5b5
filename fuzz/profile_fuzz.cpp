// profile_fuzz.cpp - OCR_GetProfileString on arbitrary file contents, sections,
// keys, defaults and sizes.
//
// Input: section, key and default, each ended by a zero byte; one byte of size;
// the rest is the file. The value read is held against a plain reading of the
// same bytes by the documented rules (pieces of at most 127 characters, a zero
// byte ending a piece's text, blanks skipped and trimmed, ASCII case ignored),
// out is a heap block of exactly size + 1 bytes, and nothing is left open or
// allocated.
#include <string>

#include "fuzz_support.h"
#include "ocrkernel/settings.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string trimmed(std::string s) {
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
}

// The value of the key in the section by the documented rules, or nothing.
bool reference(const std::string &file, const std::string &section, const std::string &key,
               std::string *value) {
    bool in_section = false;
    for (size_t at = 0; at < file.size();) {
        // one piece as a 128-byte line buffer reads it
        size_t n = 0;
        while (at + n < file.size() && n < 127) {
            ++n;
            if (file[at + n - 1] == '\n') break;
        }
        std::string piece = file.substr(at, n);
        at += n;
        piece = piece.substr(0, piece.find('\0'));
        size_t p = 0;
        while (p < piece.size() && blank(piece[p])) ++p;
        const std::string text = piece.substr(p);
        if (!text.empty() && text[0] == '[') {
            const size_t close = text.find(']', 1);
            in_section = close != std::string::npos && same(text.substr(1, close - 1), section);
            continue;
        }
        if (!in_section) continue;
        const size_t eq = text.find('=');
        if (!same(trimmed(text.substr(0, eq)), key)) continue;
        std::string v = eq == std::string::npos ? std::string() : text.substr(eq + 1);
        size_t s = 0;
        while (s < v.size() && (v[s] == ' ' || v[s] == '\t')) ++s;
        *value = trimmed(v.substr(s));
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const std::string section = in.until_zero();
    const std::string key = in.until_zero();
    const std::string dflt = in.until_zero();
    const int out_size = in.u8();
    const std::string file = in.rest();
    const std::string path = fuzz::temp_path("settings.ini");
    fuzz::write_file(path, file);

    const fuzz::Live before = fuzz::Live::now();
    const int fds_before = fuzz::open_files();

    fuzz::ExactString def(dflt);
    const size_t out_bytes = static_cast<size_t>(out_size) + 1;
    char *buf = static_cast<char *>(std::malloc(out_bytes));
    std::memset(buf, 0x55, out_bytes);
    const int got = OCR_GetProfileString(section.c_str(), key.c_str(), def.p, buf, out_size, path.c_str());

    std::string value;
    const bool found = reference(file, section, key, &value);
    const std::string expected_value = value.substr(0, static_cast<size_t>(out_size));
    const std::string expected_default = dflt.substr(0, static_cast<size_t>(out_size));
    FUZZ_CHECK(std::memchr(buf, 0, out_bytes) != nullptr);
    const std::string result(buf);
    if (found) {
        FUZZ_CHECK(got == static_cast<int>(expected_value.size()));
        FUZZ_CHECK(result == expected_value);
    } else {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(result == expected_default);
    }
    std::free(buf);

    // a file that cannot be opened gives the default
    char missing[260];
    FUZZ_CHECK(OCR_GetProfileString(section.c_str(), key.c_str(), def.p, missing, 255,
                                    fuzz::temp_path("absent.ini").c_str()) == 0);
    FUZZ_CHECK(std::string(missing) == dflt.substr(0, 255));

    const int fds_after = fuzz::open_files();
    FUZZ_CHECK(fds_after == fds_before);
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
