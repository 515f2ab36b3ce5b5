/* result_file.cpp - the plain-text result of a page.
 *
 * Exported: WriteRecogntionResult.
 *
 * The plain-text result gathers the first candidate of every character, a line
 * feed behind every line that does not run on, into a fixed buffer, and writes it
 * to a file in the result folder named after the page image. The image name
 * comes from the caller, so only its base name is used, and only when it cannot
 * name another folder; the file is opened without following a symbolic link or
 * writing through a hard link. */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ocrkernel/records.h"
#include "ocrkernel/results.h"
#include "results/dumps.h"

namespace ocrk::detail {
namespace {

/* A zero-terminated text of at most max bytes that refuses, whole, what does not
 * fit. */
template <size_t Max>
struct bounded_text {
    char bytes[Max + 1] = {0};
    size_t length = 0;
    bool append(const char *p, size_t n)
    {
        if (n > Max - length)
            return false;
        std::memcpy(bytes + length, p, n);
        length += n;
        bytes[length] = '\0';
        return true;
    }
    bool append(const char *s) { return append(s, std::strlen(s)); }
    bool ends_with(char ch) const { return length > 0 && bytes[length - 1] == ch; }
};

using result_name = bounded_text<OCRK_RESULT_NAME_MAX>;

bool host_separator(char ch)
{
#if defined(_WIN32)
    return ch == '/' || ch == '\\' || ch == ':';
#else
    return ch == '/';
#endif
}

#if !defined(_WIN32)
const char *environment(const char *name)
{
#if defined(__GLIBC__)
    /* Nothing in a set-user-ID program's environment may pick its folders. */
    const char *v = secure_getenv(name);
#else
    const char *v = std::getenv(name);
#endif
    return v && v[0] ? v : nullptr;
}

/* The folder, closed by a "/". */
bool append_folder(result_name &name, const char *folder, const char *below)
{
    if (!name.append(folder) || (!name.ends_with('/') && !name.append("/")))
        return false;
    return name.append(below);
}
#endif

enum class folder_result { ok, none, too_long };

/* Puts the result folder, closed by its separator, into name. */
folder_result result_folder(result_name &name)
{
#if defined(_WIN32)
    return name.append("c:\\temp\\ocrdbg\\") ? folder_result::ok : folder_result::too_long;
#else
    bool fits;
    if (const char *dir = environment(OCRK_RESULT_DIR_ENV)) {
        fits = append_folder(name, dir, "");
    } else if (const char *cache = environment("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        fits = append_folder(name, cache, "ocrdbg/");
    } else if (const char *home = environment("HOME"); home && home[0] == '/') {
        fits = append_folder(name, home, ".cache/ocrdbg/");
    } else {
        return folder_result::none;
    }
    return fits ? folder_result::ok : folder_result::too_long;
#endif
}

/* The base name of an image name: the text between its last backslash and its
 * last dot. False when there is none, or when it holds a separator of this
 * system. Any other base stays inside the result folder, because ".txt" follows
 * it: an empty one, "." and ".." give ".txt", "..txt" and "...txt". */
bool base_name(const char *image, size_t length, const char *&base, size_t &base_length)
{
    const char *backslash = nullptr, *dot = nullptr;
    for (const char *p = image; p < image + length; ++p) {
        if (*p == '\\')
            backslash = p;
        else if (*p == '.')
            dot = p;
    }
    if (!backslash || !dot || dot < backslash)
        return false;
    base = backslash + 1;
    base_length = static_cast<size_t>(dot - base);
    for (size_t i = 0; i < base_length; ++i)
        if (host_separator(base[i]))
            return false;
    return true;
}

/* The first candidates of the page, a line feed behind each line whose no_break
 * is 0, up to the first piece that does not fit whole. */
void gather_text(const block_node *page, bounded_text<OCRK_RESULT_TEXT_MAX> &text)
{
    for_each_line(page, [&](const line_node &l) {
        for (const char_node *c = l.char_list; c; c = c->next) {
            unsigned char bytes[2];
            const int n = code_bytes(c->cand_code[0], bytes);
            char piece[2];
            size_t kept = 0;
            for (int i = 0; i < n; ++i)
                if (bytes[i])
                    piece[kept++] = static_cast<char>(bytes[i]);
            if (!text.append(piece, kept))
                return false;
        }
        return l.no_break != 0 || text.append("\n", 1);
    });
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int WriteRecogntionResult(const char *image_name, const block_node *page)
{
    if (!image_name)
        return 0;
    const size_t length = strnlen(image_name, OCRK_RESULT_NAME_MAX + 1);
    const char *base;
    size_t base_length;
    if (length > OCRK_RESULT_NAME_MAX || !base_name(image_name, length, base, base_length))
        return 0;
    result_name name;
    switch (result_folder(name)) {
    case folder_result::too_long: return 0;
    case folder_result::none: return 1;
    case folder_result::ok: break;
    }
    if (!name.append(base, base_length) || !name.append(".txt"))
        return 0;
    bounded_text<OCRK_RESULT_TEXT_MAX> text;
    gather_text(page, text);
    if (OCR_FILE *f = OCR_fopen_nofollow(name.bytes, "w+")) {
        OCR_fprintf(f, "%s", text.bytes);
        OCR_fclose(f);
    }
    return 1;
}

} // extern "C"
