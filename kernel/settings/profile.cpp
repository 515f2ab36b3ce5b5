/* profile.cpp - reading one value from a sectioned settings file.
 *
 * Exported: OCR_GetProfileString.
 *
 * Only a regular file is read (a link to one is followed): a FIFO, a device or
 * a folder is refused at its open, before it can hold the call or feed it
 * without end. The file is read through corral's text stream in pieces of at
 * most 127 characters; a longer line goes on as a line of its own. Each piece
 * loses its leading spaces, tabs, carriage returns and line feeds. A piece that
 * then starts with "[" is a section header and says whether the lines after it
 * are in the wanted section; inside it, every other piece is a key line
 * "key = value". The first key line whose key is the wanted one ends the search.
 * Section names and keys compare without regard to the case of ASCII letters;
 * there is no comment syntax. A zero byte ends the text of its piece. */
#include <cstddef>
#include <cstring>

#include "corral/corral.h"
#include "ocrkernel/settings.h"

namespace {

constexpr int piece_bytes = 128; /* 127 characters and the terminator */

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/* Whether the len characters at text spell name (a terminated string), ignoring
 * the case of ASCII letters. */
bool same_name(const char *text, size_t len, const char *name)
{
    for (size_t i = 0; i < len; ++i, ++name)
        if (*name == '\0' || ascii_lower(text[i]) != ascii_lower(*name))
            return false;
    return *name == '\0';
}

/* The end of text after dropping trailing blanks, never before start. */
const char *trim_end(const char *start, const char *end)
{
    while (end > start && is_blank(end[-1]))
        --end;
    return end;
}

/* Copies at most size of the len characters at text into out and ends it with a
 * zero byte. Returns the number of characters copied. */
int copy_cut(char *out, const char *text, size_t len, int size)
{
    size_t n = len < static_cast<size_t>(size) ? len : static_cast<size_t>(size);
    std::memmove(out, text, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

/* The length of text, looking at no more than limit characters. */
size_t bounded_length(const char *text, int limit)
{
    size_t n = 0;
    while (n < static_cast<size_t>(limit) && text[n] != '\0')
        ++n;
    return n;
}

} // namespace

extern "C" {

OCRK_API int OCR_GetProfileString(const char *section, const char *key, const char *default_text,
                                  char *out, int size, const char *file_name)
{
    if (!out || size < 0)
        return 0;
    if (!default_text)
        default_text = "";
    copy_cut(out, default_text, bounded_length(default_text, size), size);
    if (!section || !key || !file_name)
        return 0;
    OCR_FILE *file = OCR_fopen_regular(file_name, "rt");
    if (!file)
        return 0;

    char piece[piece_bytes];
    bool in_section = false;
    int copied = 0;
    while (OCR_fgets(piece, piece_bytes, file)) {
        const char *p = piece;
        while (is_blank(*p))
            ++p;
        if (*p == '[') {
            /* Without its closing bracket a header names no section. */
            const char *close = std::strchr(p + 1, ']');
            in_section = close && same_name(p + 1, static_cast<size_t>(close - (p + 1)), section);
            continue;
        }
        if (!in_section)
            continue;
        const char *line_end = p + std::strlen(p);
        const char *eq = std::strchr(p, '=');
        const char *key_end = trim_end(p, eq ? eq : line_end);
        if (!same_name(p, static_cast<size_t>(key_end - p), key))
            continue;
        const char *value = eq ? eq + 1 : line_end;
        while (*value == ' ' || *value == '\t')
            ++value;
        const char *value_end = trim_end(value, line_end);
        copied = copy_cut(out, value, static_cast<size_t>(value_end - value), size);
        break;
    }
    OCR_fclose(file);
    return copied;
}

} // extern "C"
