/* code_page_services_iconv.cpp - the Windows code-page services over iconv, for non-Windows builds.
 *
 *   MultiByteToWideChar, WideCharToMultiByte, IsValidCodePage, lstrcpyA, lstrlenA
 *
 * A code page number is resolved to an iconv name once; the conversion
 * descriptors, one per code page and direction, are opened on first use and kept
 * for the life of the process (reset before every call). Conversion runs iconv
 * over the whole input into a small stack buffer, handing each filled piece to a
 * sink that counts what is produced and copies it while the caller's output has
 * room; an invalid sequence is replaced (or fails the call) and iconv resumes
 * after it. The contracts are in code_page_services.h. */
#if !defined(_WIN32)
#include "code_page_services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

namespace ocrk::platform {
namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char *utf16_name = "UTF-16BE";
#else
constexpr const char *utf16_name = "UTF-16LE";
#endif

constexpr unsigned default_ansi_code_page = 1252;
constexpr uint16_t replacement_unit = 0xFFFD;

const iconv_t no_cd = reinterpret_cast<iconv_t>(-1);

/* One code page's descriptors, or the note that iconv cannot serve it. */
struct converter {
    unsigned code_page;
    bool resolved;        /* name looked up (valid or not) */
    bool valid;
    char name[24];
    iconv_t to_wide;      /* code page -> UTF-16 */
    iconv_t from_wide;    /* UTF-16 -> code page */
};

constexpr int max_converters = 32;

struct converter_cache {
    converter slot[max_converters];
    int used;
    int next_evict;
} converters;

unsigned effective_code_page(unsigned cp)
{
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: {
        const char *env = std::getenv("OCRK_ANSI_CODE_PAGE");
        if (env && *env) {
            char *end = nullptr;
            unsigned long v = std::strtoul(env, &end, 10);
            if (end && *end == '\0' && v > 3 && v < 65536)
                return static_cast<unsigned>(v);
        }
        return default_ansi_code_page;
    }
    case CP_OEMCP: return 437;
    case CP_MACCP: return 10000;
    default: return cp;
    }
}

bool iconv_knows(const char *name)
{
    iconv_t cd = iconv_open(utf16_name, name);
    if (cd == no_cd)
        return false;
    iconv_close(cd);
    return true;
}

bool resolve_name(unsigned cp, char *name, std::size_t size)
{
    switch (cp) {
    case 20127: std::snprintf(name, size, "ASCII"); return iconv_knows(name);
    case 65001: std::snprintf(name, size, "UTF-8"); return iconv_knows(name);
    case 10000: std::snprintf(name, size, "MACINTOSH"); return iconv_knows(name);
    default: break;
    }
    if (cp >= 28591 && cp <= 28606) {
        std::snprintf(name, size, "ISO-8859-%u", cp - 28590);
        return iconv_knows(name);
    }
    /* The UTF-16 and UTF-32 code pages are not multibyte code pages. */
    if (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65000)
        return false;
    const char *forms[] = {"CP%u", "WINDOWS-%u", "IBM%u"};
    for (const char *form : forms) {
        std::snprintf(name, size, form, cp);
        if (iconv_knows(name))
            return true;
    }
    return false;
}

converter *find_converter(unsigned code_page)
{
    unsigned cp = effective_code_page(code_page);
    for (int i = 0; i < converters.used; ++i)
        if (converters.slot[i].code_page == cp)
            return &converters.slot[i];
    int at;
    if (converters.used < max_converters) {
        at = converters.used++;
    } else {
        at = converters.next_evict;
        converters.next_evict = (converters.next_evict + 1) % max_converters;
        converter &old = converters.slot[at];
        if (old.to_wide != no_cd)
            iconv_close(old.to_wide);
        if (old.from_wide != no_cd)
            iconv_close(old.from_wide);
    }
    converter &c = converters.slot[at];
    c.code_page = cp;
    c.resolved = true;
    c.to_wide = c.from_wide = no_cd;
    c.valid = resolve_name(cp, c.name, sizeof c.name);
    return &c;
}

iconv_t descriptor(converter *c, bool to_wide)
{
    if (!c || !c->valid)
        return no_cd;
    iconv_t &cd = to_wide ? c->to_wide : c->from_wide;
    if (cd == no_cd)
        cd = to_wide ? iconv_open(utf16_name, c->name) : iconv_open(c->name, utf16_name);
    if (cd != no_cd)
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  /* initial shift state */
    return cd;
}

/* Collects output: counts every element and copies while the caller has room. */
template <class T> struct sink {
    T *out;
    int capacity;  /* 0: only count */
    long count = 0;
    bool overflow = false;

    void put(const T *items, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (capacity > 0) {
                if (count >= capacity) {
                    overflow = true;
                    return;
                }
                out[count] = items[i];
            }
            ++count;
        }
    }
    int result() const
    {
        if (overflow || count > 0x7fffffffL)
            return 0;
        return static_cast<int>(count);
    }
};

bool is_high_surrogate(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

/* Runs iconv over the input; on an invalid or incomplete sequence calls
 * on_bad(position) which answers how many input bytes to skip (0 = fail). Some
 * converters reject a character only after taking its bytes (glibc's CP949 does
 * so for 0xA2E8), so the position may be past the bad bytes, even at the end of
 * the input: a skip never goes past what is left. */
template <class Out, class OnBad>
bool run(iconv_t cd, const char *in, std::size_t in_bytes, sink<Out> &s, OnBad on_bad)
{
    char buffer[1024];
    char *src = const_cast<char *>(in);
    std::size_t left = in_bytes;
    for (;;) {
        char *dst = buffer;
        std::size_t room = sizeof buffer;
        std::size_t r = left ? iconv(cd, &src, &left, &dst, &room)
                             : iconv(cd, nullptr, nullptr, &dst, &room);
        int err = (r == static_cast<std::size_t>(-1)) ? errno : 0;
        s.put(reinterpret_cast<const Out *>(buffer), (sizeof buffer - room) / sizeof(Out));
        if (s.overflow)
            return false;
        if (err == E2BIG)
            continue;
        if (err == EILSEQ || err == EINVAL) {
            std::size_t skip = on_bad(static_cast<std::size_t>(src - in), s);
            if (skip == 0 || s.overflow)
                return false;
            if (skip > left)
                skip = left;
            src += skip;
            left -= skip;
            continue;
        }
        if (err != 0)
            return false;
        if (left == 0 && r != static_cast<std::size_t>(-1))
            return true;
    }
}

} // namespace

int MultiByteToWideChar(unsigned code_page, uint32_t flags, const char *mb, int mb_len,
                        uint16_t *wide, int wide_cap)
{
    if (!mb || mb_len == 0 || mb_len < -1 || wide_cap < 0 || (wide_cap > 0 && !wide))
        return 0;
    converter *c = find_converter(code_page);
    if (c && c->code_page == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS))
        return 0;
    iconv_t cd = descriptor(c, true);
    if (cd == no_cd)
        return 0;
    std::size_t n = mb_len == -1 ? std::strlen(mb) + 1 : static_cast<std::size_t>(mb_len);
    sink<uint16_t> s{wide, wide_cap};
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    bool ok = run(cd, mb, n, s, [&](std::size_t, sink<uint16_t> &out) -> std::size_t {
        if (strict)
            return 0;
        out.put(&replacement_unit, 1);
        return 1;
    });
    return ok ? s.result() : 0;
}

int WideCharToMultiByte(unsigned code_page, uint32_t flags, const uint16_t *wide, int wide_len,
                        char *mb, int mb_cap, const char *default_char, int *used_default)
{
    if (used_default)
        *used_default = 0;
    if (!wide || wide_len == 0 || wide_len < -1 || mb_cap < 0 || (mb_cap > 0 && !mb))
        return 0;
    converter *c = find_converter(code_page);
    bool utf8 = c && c->code_page == CP_UTF8;
    if (utf8 && (default_char || used_default))
        return 0;
    iconv_t cd = descriptor(c, false);
    if (cd == no_cd)
        return 0;
    std::size_t units = 0;
    if (wide_len == -1) {
        while (wide[units])
            ++units;
        ++units;
    } else {
        units = static_cast<std::size_t>(wide_len);
    }
    char fallback[2] = {'?', 0};
    std::size_t fallback_len = 1;
    if (default_char && default_char[0]) {
        fallback[0] = default_char[0];
        fallback_len = 1;
        if (default_char[1]) {
            fallback[1] = default_char[1];
            fallback_len = 2;
        }
    }
    bool strict = utf8 && (flags & WC_ERR_INVALID_CHARS);
    sink<char> s{mb, mb_cap};
    const char *bytes = reinterpret_cast<const char *>(wide);
    bool ok = run(cd, bytes, units * 2, s, [&](std::size_t at, sink<char> &out) -> std::size_t {
        std::size_t unit = at / 2;
        bool pair = unit + 1 < units && is_high_surrogate(wide[unit]) && is_low_surrogate(wide[unit + 1]);
        if (utf8) {
            if (strict)
                return 0;
            static const char fffd[3] = {'\xEF', '\xBF', '\xBD'};
            out.put(fffd, 3);
        } else {
            out.put(fallback, fallback_len);
            if (used_default)
                *used_default = 1;
        }
        return pair ? 4 : 2;
    });
    return ok ? s.result() : 0;
}

int IsValidCodePage(unsigned code_page)
{
    converter *c = find_converter(code_page);
    return c && c->valid ? 1 : 0;
}

char *lstrcpyA(char *dst, const char *src)
{
    if (!dst || !src)
        return nullptr;
    return std::strcpy(dst, src);
}

int lstrlenA(const char *s)
{
    if (!s)
        return 0;
    std::size_t n = std::strlen(s);
    return n > 0x7fffffffu ? 0x7fffffff : static_cast<int>(n);
}

} // namespace ocrk::platform
#endif
