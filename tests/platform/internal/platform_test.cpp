// The platform's code-page services: the Windows contracts the kernel relies on
// (zero-terminated input, size queries, short outputs, flags, the default
// character) and the code pages it must serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page_services.h"

// The flags and code page names: the system's on Windows, the platform layer's
// elsewhere. The functions are named with their namespace, which on Windows tells
// them from the system's declarations of the same names.
using namespace ocrk::platform;
namespace pf = ocrk::platform;

namespace {

std::vector<uint16_t> to_wide(unsigned cp, const std::string &mb, uint32_t flags = 0, int len = -2) {
    int n = len == -2 ? static_cast<int>(mb.size()) : len;
    int need = pf::MultiByteToWideChar(cp, flags, mb.c_str(), n, nullptr, 0);
    std::vector<uint16_t> out(need > 0 ? need : 0);
    if (need > 0) {
        EXPECT_EQ(pf::MultiByteToWideChar(cp, flags, mb.c_str(), n, out.data(), need), need);
    }
    return out;
}

std::string to_mb(unsigned cp, const std::vector<uint16_t> &w, const char *dflt = nullptr,
                  int *used = nullptr, uint32_t flags = 0) {
    int n = static_cast<int>(w.size());
    int need = pf::WideCharToMultiByte(cp, flags, w.data(), n, nullptr, 0, dflt, used);
    std::string out(need > 0 ? need : 0, '\0');
    if (need > 0) {
        EXPECT_EQ(pf::WideCharToMultiByte(cp, flags, w.data(), n, &out[0], need, dflt, used), need);
    }
    return out;
}

using U = std::vector<uint16_t>;

TEST(Platform, MultiByteToWideCharOfEachCodePage) {
    struct Case { unsigned cp; std::string in; U out; const char *why; } const cases[] = {
        {950, "\xA4\xA4\xA4\xE5", {0x4E2D, 0x6587}, "BIG5"},
        {936, "\xD6\xD0", {0x4E2D}, "GB"},
        {932, "\x82\xA0" "A", {0x3042, 'A'}, "Shift-JIS kana and ASCII"},
        {949, "\xB0\xA1", {0xAC00}, "KSC Hangul"},
        {1250, "\x8A", {0x0160}, "Central European"},
        {1251, "\xC0", {0x0410}, "Cyrillic"},
        {1252, "\x80", {0x20AC}, "the euro sign"},
        {1253, "\xC1", {0x0391}, "Greek"},
        {1258, "\xD2", {0x0309}, "Vietnamese"},
        {20127, "Az", {'A', 'z'}, "US-ASCII"},
        {28591, "\xE9", {0x00E9}, "ISO 8859-1"},
        {65001, "\xE4\xB8\xAD\xF0\x9F\x98\x80", {0x4E2D, 0xD83D, 0xDE00}, "UTF-8 with a pair"},
#if defined(_WIN32)
        // The system follows its tables where the platform layer gives U+FFFD: an
        // unassigned byte of 1253 is a private-use character, an incomplete
        // sequence the code page's default character. (Code page 0 is the
        // system's own, tested below.)
        {1253, "\xD2", {0xF8FA}, "an undefined byte becomes a private-use character"},
        {950, "\xA4", {'?'}, "a lone lead byte becomes the default character"},
        {932, "\x82", {0x30FB}, "which for 932 is the katakana middle dot"},
        {932, "\x85\x40", {0x30FB}, "an undefined two-byte code is one default character"},
#else
        {0, "\x80", {0x20AC}, "the default ANSI code page is 1252"},
        {1253, "\xD2", {0xFFFD}, "an undefined byte becomes U+FFFD"},
        {950, "\xA4", {0xFFFD}, "a lone lead byte becomes U+FFFD"},
        {932, "\x85\x40", {0xFFFD, '@'}, "an undefined two-byte code: U+FFFD, then the next byte"},
#endif
    };
    for (const Case &c : cases) EXPECT_EQ(to_wide(c.cp, c.in), c.out) << c.why;
}

TEST(Platform, MultiByteToWideCharContract) {
    uint16_t out[8];
    // -1: the terminator is converted and counted
    EXPECT_EQ(pf::MultiByteToWideChar(950, MB_PRECOMPOSED, "\xA4\xA4", -1, out, 8), 2);
    EXPECT_EQ(out[0], 0x4E2D);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, "", -1, out, 8), 1);
    // capacity 0 asks for the size; too small an output fails
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, "abcd", 4, nullptr, 0), 4);
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, "abcd", 4, out, 3), 0);
    // bad arguments
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, nullptr, 4, out, 8), 0);
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, "abcd", 0, out, 8), 0);
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, "abcd", 4, nullptr, 8), 0);
    EXPECT_EQ(pf::MultiByteToWideChar(54321, 0, "abcd", 4, out, 8), 0);
    // strict mode refuses invalid sequences
    EXPECT_EQ(pf::MultiByteToWideChar(1253, MB_ERR_INVALID_CHARS, "\xD2", 1, out, 8), 0);
    EXPECT_EQ(pf::MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, "\xC3", 1, out, 8), 0);
    EXPECT_EQ(pf::MultiByteToWideChar(65001, 0, "\xC3" "a", 2, out, 8), 2);
    EXPECT_EQ(out[0], 0xFFFD);
    EXPECT_EQ(out[1], 'a');
}

#if defined(_WIN32)
// On Windows code page 0 is the system's ANSI code page, which the environment
// does not change: every byte converts as through GetACP()'s page.
TEST(Platform, DefaultAnsiCodePageIsTheSystems) {
    const unsigned acp = GetACP();
    for (int b = 1; b < 0x100; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(to_wide(0, byte), to_wide(acp, byte)) << "code page " << acp << " byte " << b;
    }
    EXPECT_EQ(to_mb(0, {0x20AC, 'a'}), to_mb(acp, {0x20AC, 'a'}));
}
#else
TEST(Platform, DefaultAnsiCodePageCanBeConfigured) {
    setenv("OCRK_ANSI_CODE_PAGE", "1251", 1);
    EXPECT_EQ(to_wide(0, "\xC0"), U({0x0410}));
    setenv("OCRK_ANSI_CODE_PAGE", "nonsense", 1);
    EXPECT_EQ(to_wide(0, "\xC0"), U({0x00C0}));
    unsetenv("OCRK_ANSI_CODE_PAGE");
}
#endif

TEST(Platform, WideCharToMultiByteContract) {
    int used = -1;
    EXPECT_EQ(to_mb(1252, {0x20AC}, nullptr, &used), "\x80");
    EXPECT_EQ(used, 0);
    EXPECT_EQ(to_mb(1252, {'a', 0x4E2D, 'b'}, nullptr, &used), "a?b");
    EXPECT_EQ(used, 1);
    EXPECT_EQ(to_mb(1252, {0x4E2D}, "*", &used), "*");
    EXPECT_EQ(to_mb(950, {0x4E2D, 0x6587}), "\xA4\xA4\xA4\xE5");
#if defined(_WIN32)
    EXPECT_EQ(to_mb(950, {0xD840, 0xDC00}, nullptr, &used), "??") << "the system: each unit of an unmappable pair";
#else
    EXPECT_EQ(to_mb(950, {0xD840, 0xDC00}, nullptr, &used), "?") << "an unmappable pair is one character";
#endif
    EXPECT_EQ(to_mb(1252, {0xDC00}, nullptr, &used), "?") << "a lone surrogate";
    EXPECT_EQ(to_mb(65001, {0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_mb(65001, {'x', 0xD800, 'y'}), "x\xEF\xBF\xBDy");
    EXPECT_EQ(to_mb(1252, {'o', 'k'}, nullptr, nullptr, WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS), "ok");

    const uint16_t text[] = {'a', 'b', 0};
    char out[8];
    EXPECT_EQ(pf::WideCharToMultiByte(1252, 0, text, -1, out, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(pf::WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(pf::WideCharToMultiByte(1252, 0, text, -1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(pf::WideCharToMultiByte(1252, 0, nullptr, 2, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(pf::WideCharToMultiByte(1252, 0, text, 0, out, 8, nullptr, nullptr), 0);
    const uint16_t lone[] = {0xD800};
    EXPECT_EQ(pf::WideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, lone, 1, out, 8, nullptr, nullptr), 0);
}

// Arguments the services refuse and the kernel never passes: a length
// below -1, other flags than MB_ERR_INVALID_CHARS for UTF-8, a default character
// or its flag for UTF-8.
TEST(Platform, RefusedArguments) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows (Wine): the system takes any negative length for a zero-terminated input and "
                    "accepts these for UTF-8";
#endif
    uint16_t wide[8];
    EXPECT_EQ(pf::MultiByteToWideChar(1252, 0, "abcd", -2, wide, 8), 0);
    EXPECT_EQ(pf::MultiByteToWideChar(65001, MB_PRECOMPOSED, "a", 1, wide, 8), 0);
    const uint16_t text[] = {'a', 'b', 0};
    char out[8];
    int used = -1;
    EXPECT_EQ(pf::WideCharToMultiByte(1252, 0, text, -2, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(pf::WideCharToMultiByte(65001, 0, text, 2, out, 8, "?", nullptr), 0);
    EXPECT_EQ(pf::WideCharToMultiByte(65001, 0, text, 2, out, 8, nullptr, &used), 0);
}

TEST(Platform, EveryDoubleByteUnitRoundTrips) {
    // Whatever unit a two-byte code gives goes back to a code that gives it again.
    for (unsigned cp : {932u, 936u, 949u, 950u}) {
        int checked = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                char mb[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                uint16_t w[2];
                if (pf::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, mb, 2, w, 2) != 1) continue;
                char back[4];
                int used = 0;
                int n = pf::WideCharToMultiByte(cp, 0, w, 1, back, 4, nullptr, &used);
                ASSERT_GT(n, 0);
                ASSERT_EQ(used, 0) << cp << " " << std::hex << lead << trail;
                uint16_t again[2];
                ASSERT_EQ(pf::MultiByteToWideChar(cp, 0, back, n, again, 2), 1);
                ASSERT_EQ(again[0], w[0]);
                ++checked;
            }
        }
        EXPECT_GT(checked, 7000) << cp;
    }
}

// Every two-byte code of the double-byte code pages to UTF-16 and what it gives
// back again, and every single UTF-16 unit to each code page, each input in a
// heap block of its exact size so that AddressSanitizer sees a read past it. A
// few codes are rejected by iconv only after it has taken their bytes (0xA2E8 of
// 949), which must not carry the conversion past the input. On Windows the
// services are the system's, and the sweep runs all the same.
TEST(Platform, NoConversionReadsPastItsInput) {
    for (unsigned cp : {932u, 936u, 949u, 950u}) {
        SCOPED_TRACE(cp);
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            const std::unique_ptr<char[]> mb(new char[2]{static_cast<char>(code >> 8), static_cast<char>(code)});
            uint16_t w[2];
            const int units = pf::MultiByteToWideChar(cp, 0, mb.get(), 2, w, 2);
            ASSERT_TRUE(units == 1 || units == 2) << std::hex << code;
            const std::unique_ptr<uint16_t[]> wide(new uint16_t[units]);
            std::copy(w, w + units, wide.get());
            char back[8];
            ASSERT_GT(pf::WideCharToMultiByte(cp, 0, wide.get(), units, back, sizeof back, nullptr, nullptr), 0)
                << std::hex << code;

            const std::unique_ptr<uint16_t[]> unit(new uint16_t[1]{static_cast<uint16_t>(code)});
            ASSERT_GT(pf::WideCharToMultiByte(cp, 0, unit.get(), 1, back, sizeof back, nullptr, nullptr), 0)
                << std::hex << code;
        }
    }
#if !defined(_WIN32)
    const std::unique_ptr<char[]> mb(new char[2]{'\xA2', '\xE8'});
    uint16_t w[8];
    ASSERT_EQ(pf::MultiByteToWideChar(949, 0, mb.get(), 2, w, 8), 1);
    EXPECT_EQ(w[0], 0xFFFD) << "the code iconv rejects after taking it is one replacement";
#endif
}

TEST(Platform, ServedCodePages) {
    for (unsigned cp : {932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u,
                        20127u, 28591u, 28592u, 28605u, 65001u, 437u})
        EXPECT_EQ(pf::IsValidCodePage(cp), 1) << cp;
    for (unsigned cp : {54321u, 1200u}) EXPECT_EQ(pf::IsValidCodePage(cp), 0) << cp;
#if defined(_WIN32)
    // The system's answers: 0 and 1 stand for the default code pages and are none
    // themselves; UTF-7 is one of its code pages.
    EXPECT_EQ(pf::IsValidCodePage(0), 0);
    EXPECT_EQ(pf::IsValidCodePage(1), 0);
    EXPECT_EQ(pf::IsValidCodePage(65000), 1);
#else
    EXPECT_EQ(pf::IsValidCodePage(0), 1);
    EXPECT_EQ(pf::IsValidCodePage(1), 1);
    EXPECT_EQ(pf::IsValidCodePage(65000), 0);
#endif
}

TEST(Platform, PlainStrings) {
    char buf[8];
    EXPECT_EQ(pf::lstrcpyA(buf, "abc"), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(pf::lstrcpyA(nullptr, "abc"), nullptr);
    EXPECT_EQ(pf::lstrcpyA(buf, nullptr), nullptr);
    EXPECT_EQ(pf::lstrlenA("abcd"), 4);
    EXPECT_EQ(pf::lstrlenA(""), 0);
    EXPECT_EQ(pf::lstrlenA(nullptr), 0);
}

}  // namespace
