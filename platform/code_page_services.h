/* code_page_services.h - the code-page services the kernel takes from the platform.
 * Not part of the exported interface.
 *
 * On Windows these are the system's own functions. Elsewhere the kernel carries
 * its own, over iconv, following the documented Windows contracts for what the
 * kernel uses:
 *
 *   MultiByteToWideChar(code_page, flags, mb, mb_len, wide, wide_cap)
 *     mb_len -1: mb is zero-terminated and the terminator is converted and
 *     counted. wide_cap 0: nothing is written and the number of UTF-16 units
 *     needed is returned. Returns the units written, or 0 on failure: null or
 *     empty input (mb_len 0), a code page that cannot be served, an output too
 *     small for the whole result (then the output holds a prefix), or, with
 *     MB_ERR_INVALID_CHARS, an invalid sequence. Without that flag an invalid
 *     or incomplete sequence becomes U+FFFD and conversion goes on at the next
 *     byte; nothing past mb_len bytes is read, also where iconv rejects a
 *     character only after taking its bytes. MB_PRECOMPOSED, MB_COMPOSITE and
 *     MB_USEGLYPHCHARS are accepted and change nothing (no composition is
 *     done); for UTF-8 only 0 and MB_ERR_INVALID_CHARS are accepted.
 *
 *   WideCharToMultiByte(code_page, flags, wide, wide_len, mb, mb_cap,
 *                       default_char, used_default)
 *     wide_len -1: zero-terminated, terminator converted and counted.
 *     mb_cap 0: the number of bytes needed. A unit the code page cannot hold,
 *     and a lone surrogate, become the default character: the first one or two
 *     bytes of default_char, or "?" when default_char is null or empty; then
 *     *used_default is set to 1 (it is set to 0 first). No best-fit mapping
 *     is made, and nothing past wide_len units is read. For UTF-8 default_char
 *     and used_default must be null, a lone surrogate becomes U+FFFD, and
 *     WC_ERR_INVALID_CHARS makes it a failure.
 *     WC_COMPOSITECHECK, WC_DEFAULTCHAR, WC_DISCARDNS, WC_SEPCHARS and
 *     WC_NO_BEST_FIT_CHARS are accepted and change nothing. Returns the bytes
 *     written, or 0 on failure as above.
 *
 *   IsValidCodePage(code_page): 1 when conversions for the code page can be
 *     served, else 0.
 *
 * Code pages: 0 (and 3, the thread's) is the default ANSI code page, 1252
 * unless the environment variable OCRK_ANSI_CODE_PAGE names another; 1 is 437,
 * 2 is 10000; 932, 936, 949, 950 are the Windows double-byte code pages;
 * 1250-1258 the Windows single-byte ones; 20127 is US-ASCII; 28591-28606 are
 * ISO 8859-1 to -16; 65001 is UTF-8; any other number n is served when iconv
 * knows "CPn", "WINDOWS-n" or "IBMn".
 *
 * UTF-16 units are uint16_t throughout. lstrcpyA and lstrlenA are the plain
 * string copy and length; both take null (lstrcpyA answers null, lstrlenA 0). */
#ifndef OCRK_PLATFORM_CODE_PAGE_SERVICES_H
#define OCRK_PLATFORM_CODE_PAGE_SERVICES_H

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
namespace ocrk::platform {
inline int MultiByteToWideChar(unsigned cp, uint32_t flags, const char *mb, int mb_len,
                               uint16_t *wide, int wide_cap)
{
    return ::MultiByteToWideChar(cp, flags, mb, mb_len, reinterpret_cast<LPWSTR>(wide), wide_cap);
}
inline int WideCharToMultiByte(unsigned cp, uint32_t flags, const uint16_t *wide, int wide_len,
                               char *mb, int mb_cap, const char *default_char, int *used_default)
{
    return ::WideCharToMultiByte(cp, flags, reinterpret_cast<LPCWSTR>(wide), wide_len, mb, mb_cap,
                                 default_char, used_default);
}
inline int IsValidCodePage(unsigned cp) { return ::IsValidCodePage(cp); }
inline char *lstrcpyA(char *dst, const char *src) { return ::lstrcpyA(dst, src); }
inline int lstrlenA(const char *s) { return ::lstrlenA(s); }
} // namespace ocrk::platform
#else
namespace ocrk::platform {

enum : uint32_t {
    MB_PRECOMPOSED = 0x1,
    MB_COMPOSITE = 0x2,
    MB_USEGLYPHCHARS = 0x4,
    MB_ERR_INVALID_CHARS = 0x8,
    WC_DISCARDNS = 0x10,
    WC_SEPCHARS = 0x20,
    WC_DEFAULTCHAR = 0x40,
    WC_ERR_INVALID_CHARS = 0x80,
    WC_COMPOSITECHECK = 0x200,
    WC_NO_BEST_FIT_CHARS = 0x400,
};

enum : unsigned { CP_ACP = 0, CP_OEMCP = 1, CP_MACCP = 2, CP_THREAD_ACP = 3, CP_UTF8 = 65001 };

int MultiByteToWideChar(unsigned code_page, uint32_t flags, const char *mb, int mb_len,
                        uint16_t *wide, int wide_cap);
int WideCharToMultiByte(unsigned code_page, uint32_t flags, const uint16_t *wide, int wide_len,
                        char *mb, int mb_cap, const char *default_char, int *used_default);
int IsValidCodePage(unsigned code_page);
char *lstrcpyA(char *dst, const char *src);
int lstrlenA(const char *s);

} // namespace ocrk::platform
#endif

#endif
