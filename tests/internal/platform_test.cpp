// The platform's code-page services: the Windows contracts the kernel relies on
// (zero-terminated input, size queries, short outputs, flags, the default
// character) and the code pages it must serve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "code_page_services.h"

using namespace ocrk::platform;

namespace {

// Converts short literals in both directions and compares the exact units or bytes that come back.
// Most value checks go through to_wide and to_mb, which ask for the size, allocate that much,
// convert, and expect the second call to return the same count; a size of 0 gives an empty result.
// The contract tests call the services directly, since they need wrong lengths, short buffers and
// null pointers that the helpers would hide. Calls with code page 0 also depend on the
// OCRK_ANSI_CODE_PAGE environment variable, the one piece of state the tests share.
std::vector<uint16_t> to_wide(unsigned cp, const std::string &mb, uint32_t flags = 0, int len = -2) {
    int n = len == -2 ? static_cast<int>(mb.size()) : len;
    int need = MultiByteToWideChar(cp, flags, mb.c_str(), n, nullptr, 0);
    std::vector<uint16_t> out(need > 0 ? need : 0);
    if (need > 0) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, mb.c_str(), n, out.data(), need), need);
    }
    return out;
}

// Both calls get the same used pointer, so after a successful conversion it holds what the second
// call reported.
std::string to_mb(unsigned cp, const std::vector<uint16_t> &w, const char *dflt = nullptr,
                  int *used = nullptr, uint32_t flags = 0) {
    int n = static_cast<int>(w.size());
    int need = WideCharToMultiByte(cp, flags, w.data(), n, nullptr, 0, dflt, used);
    std::string out(need > 0 ? need : 0, '\0');
    // A capacity of 0 would make the second call another size query, so it is skipped when there
    // is nothing to write.
    if (need > 0) {
        EXPECT_EQ(WideCharToMultiByte(cp, flags, w.data(), n, &out[0], need, dflt, used), need);
    }
    return out;
}

using U = std::vector<uint16_t>;

TEST(Platform, MultiByteToWideCharOfEachCodePage) {
    // Literals such as "\x82\xA0" "A" are split because a hex escape takes in every hex digit
    // after it: \xA0A would be read as one escape.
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
        {0, "\x80", {0x20AC}, "the default ANSI code page is 1252"},
        {1253, "\xD2", {0xFFFD}, "an undefined byte becomes U+FFFD"},
        {950, "\xA4", {0xFFFD}, "a lone lead byte becomes U+FFFD"},
    };
    for (const Case &c : cases) EXPECT_EQ(to_wide(c.cp, c.in), c.out) << c.why;
}

TEST(Platform, MultiByteToWideCharContract) {
    uint16_t out[8];
    // -1: the terminator is converted and counted
    EXPECT_EQ(MultiByteToWideChar(950, MB_PRECOMPOSED, "\xA4\xA4", -1, out, 8), 2);
    EXPECT_EQ(out[0], 0x4E2D);
    EXPECT_EQ(out[1], 0);
    // Only the terminator is converted, so even an empty string counts 1.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "", -1, out, 8), 1);
    // capacity 0 asks for the size; too small an output fails
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", 4, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", 4, out, 3), 0);
    // bad arguments
    EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 4, out, 8), 0);
    // Length 0 is an error, not an empty conversion, and -1 is the only negative length accepted.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", 0, out, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", -2, out, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", 4, nullptr, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(54321, 0, "abcd", 4, out, 8), 0);
    // strict mode refuses invalid sequences; UTF-8 refuses other flags
    EXPECT_EQ(MultiByteToWideChar(1253, MB_ERR_INVALID_CHARS, "\xD2", 1, out, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, "\xC3", 1, out, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(65001, MB_PRECOMPOSED, "a", 1, out, 8), 0);
    // Without the strict flag the cut-off lead byte becomes U+FFFD and the byte after it is kept,
    // giving two units.
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xC3" "a", 2, out, 8), 2);
    EXPECT_EQ(out[0], 0xFFFD);
    EXPECT_EQ(out[1], 'a');
}

TEST(Platform, DefaultAnsiCodePageCanBeConfigured) {
    setenv("OCRK_ANSI_CODE_PAGE", "1251", 1);
    EXPECT_EQ(to_wide(0, "\xC0"), U({0x0410}));
    // A value that names no code page falls back to 1252, where 0xC0 is U+00C0 and not the
    // Cyrillic U+0410.
    setenv("OCRK_ANSI_CODE_PAGE", "nonsense", 1);
    EXPECT_EQ(to_wide(0, "\xC0"), U({0x00C0}));
    // Left set, the variable would change what code page 0 means for tests run later in this
    // process.
    unsetenv("OCRK_ANSI_CODE_PAGE");
}

TEST(Platform, WideCharToMultiByteContract) {
    // Starting at -1 shows that the call itself writes the 0.
    int used = -1;
    EXPECT_EQ(to_mb(1252, {0x20AC}, nullptr, &used), "\x80");
    EXPECT_EQ(used, 0);
    EXPECT_EQ(to_mb(1252, {'a', 0x4E2D, 'b'}, nullptr, &used), "a?b");
    EXPECT_EQ(used, 1);
    EXPECT_EQ(to_mb(1252, {0x4E2D}, "*", &used), "*");
    EXPECT_EQ(to_mb(950, {0x4E2D, 0x6587}), "\xA4\xA4\xA4\xE5");
    EXPECT_EQ(to_mb(950, {0xD840, 0xDC00}, nullptr, &used), "?") << "an unmappable pair is one character";
    EXPECT_EQ(to_mb(1252, {0xDC00}, nullptr, &used), "?") << "a lone surrogate";
    EXPECT_EQ(to_mb(65001, {0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_mb(65001, {'x', 0xD800, 'y'}), "x\xEF\xBF\xBDy");
    EXPECT_EQ(to_mb(1252, {'o', 'k'}, nullptr, nullptr, WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS), "ok");

    // Two letters and the terminator make 3 bytes, so capacity 8 is enough and capacity 2 fails.
    const uint16_t text[] = {'a', 'b', 0};
    char out[8];
    EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, out, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, nullptr, 2, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 0, out, 8, nullptr, nullptr), 0);
    // UTF-8 takes neither a default character nor a used pointer; either one fails the call.
    EXPECT_EQ(WideCharToMultiByte(65001, 0, text, 2, out, 8, "?", nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(65001, 0, text, 2, out, 8, nullptr, &used), 0);
    const uint16_t lone[] = {0xD800};
    EXPECT_EQ(WideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, lone, 1, out, 8, nullptr, nullptr), 0);
}

// Units are compared, not bytes, because several codes may stand for one unit and the way back can
// pick only one of them.
TEST(Platform, EveryDoubleByteUnitRoundTrips) {
    // Whatever unit a two-byte code gives goes back to a code that gives it again.
    for (unsigned cp : {932u, 936u, 949u, 950u}) {
        int checked = 0;
        // The ranges are wider than any one page needs: 126 leads by 191 trails, 24066 pairs for
        // each page.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                char mb[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                uint16_t w[2];
                // Strict mode drops undefined pairs. A result of 2 means the bytes were two
                // single-byte characters, as with the half-width kana of 932, so those are skipped
                // too.
                if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, mb, 2, w, 2) != 1) continue;
                char back[4];
                int used = 0;
                int n = WideCharToMultiByte(cp, 0, w, 1, back, 4, nullptr, &used);
                ASSERT_GT(n, 0);
                // A used flag of 1 would mean the default character stood in for the unit.
                ASSERT_EQ(used, 0) << cp << " " << std::hex << lead << trail;
                uint16_t again[2];
                ASSERT_EQ(MultiByteToWideChar(cp, 0, back, n, again, 2), 1);
                ASSERT_EQ(again[0], w[0]);
                ++checked;
            }
        }
        // Skipped pairs fail nothing, so this floor keeps a page that converts almost nothing from
        // passing.
        EXPECT_GT(checked, 7000) << cp;
    }
}

TEST(Platform, ServedCodePages) {
    for (unsigned cp : {0u, 1u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u,
                        1257u, 1258u, 20127u, 28591u, 28592u, 28605u, 65001u, 437u})
        EXPECT_EQ(IsValidCodePage(cp), 1) << cp;
    for (unsigned cp : {54321u, 1200u, 65000u}) EXPECT_EQ(IsValidCodePage(cp), 0) << cp;
}

TEST(Platform, PlainStrings) {
    char buf[8];
    EXPECT_EQ(lstrcpyA(buf, "abc"), buf);
    EXPECT_STREQ(buf, "abc");
    // A null on either side answers null, and the length of null is 0.
    EXPECT_EQ(lstrcpyA(nullptr, "abc"), nullptr);
    EXPECT_EQ(lstrcpyA(buf, nullptr), nullptr);
    EXPECT_EQ(lstrlenA("abcd"), 4);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

}  // namespace
