// OCR_GetProfileString on real settings files: the file syntax, case, cuts to
// the buffer size, repeated sections, and bad files (missing, empty, binary,
// unterminated, over-long lines, zero bytes, a folder, a FIFO, a device), each
// read into a buffer of exactly size + 1 bytes so that any write past it is
// caught.
#include <cstring>
#include <memory>
#include <string>

#include "ocrkernel/settings.h"
#include "temp_files.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using ocrk_test::TempFiles;

namespace {

// What one call gave. The number alone can't tell a default from an empty value, since both come
// with 0, so the tests compare the text as well: "Bare" gives "" and 0, while a missing key gives
// "default" and 0.
struct Lookup {
    int result;
    std::string out;
};

// Reads into a fresh heap buffer of exactly size + 1 bytes.
Lookup lookup(const char *section, const char *key, const char *def, int size, const std::string &file) {
    // size must be 0 or more here; a negative size is tried by calling the function directly, as
    // this buffer would then have no room even for the terminator.
    std::unique_ptr<char[]> out(new char[size + 1]);
    // The filler holds no zero byte, so a terminator found afterwards can only have been written
    // by the call.
    std::memset(out.get(), '?', size + 1);
    int r = OCR_GetProfileString(section, key, def, out.get(), size, file.c_str());
    EXPECT_NE(std::memchr(out.get(), '\0', size + 1), nullptr) << "out is not terminated";
    return {r, std::string(out.get())};
}

// The lookup rows depend on the order of these lines. Paths is opened three times in different
// case, "[ Paths ]" counts as a section of its own, and "[Unclosed" closes the reopened Paths, so
// Hidden belongs to no section that can be named. The two lines ending in \r\n sit among plain \n
// lines to show that the carriage return is dropped with the other trailing blanks.
const char settings[] =
    "Folder = before any header\n"
    "[Paths]\n"
    "   Folder =  C:\\data   \n"
    "folder = second\n"
    ";Comment = semi\n"
    "#hash=x\n"
    "Bare\n"
    "Empty =\n"
    "\tTabs\t=\t value with  inner  spaces \t\r\n"
    "Windows = crlf\r\n"
    "[ Paths ]\n"
    "Spaced = yes\n"
    "[Other]\n"
    "Folder = other\n"
    "[paths]\n"
    "Late = yes\n"
    "[Unclosed\n"
    "Hidden = no\n"
    "[PATHS]\n"
    "Again = reopened\n";

// One lookup in the settings above, always with the default "default". result is the length of the
// value after the cut to size, and stays 0 when the default is used, however much of it is copied.
struct Case {
    const char *why;
    const char *section, *key;
    int size;
    const char *out;
    int result;
};

using ProfileStrings = TempFiles;

TEST_F(ProfileStrings, ReadsTheFileSyntax) {
    const std::string file = write("settings.ini", settings);
    // A cut shows in both fields: "C:\data" has 7 characters, so size 3 gives "C:\" and 3. A
    // default is cut the same way but not counted: "default" at size 4 gives "defa" and 0.
    const Case cases[] = {
        {"blanks around the equals sign and at the end", "paths", "FOLDER", 127, "C:\\data", 7},
        {"the value is cut to size", "paths", "FOLDER", 3, "C:\\", 3},
        {"size 0 leaves out empty", "Paths", "Folder", 0, "", 0},
        {"the first of two equal keys wins", "Paths", "folder", 127, "C:\\data", 7},
        {"no comment syntax: ';'", "Paths", ";comment", 127, "semi", 4},
        {"no comment syntax: '#'", "Paths", "#HASH", 127, "x", 1},
        {"a key without '=' has an empty value", "Paths", "Bare", 127, "", 0},
        {"an empty value", "Paths", "Empty", 127, "", 0},
        {"tabs and a carriage return around the value", "Paths", "tabs", 127,
         "value with  inner  spaces", 25},
        {"a CRLF line", "Paths", "Windows", 127, "crlf", 4},
        {"spaces inside the brackets are part of the name", "Paths", "Spaced", 127, "default", 0},
        {"... and match a name spelled with them", " paths ", "Spaced", 127, "yes", 3},
        {"another section", "Other", "Folder", 127, "other", 5},
        {"a section that appears again", "PaThS", "Late", 127, "yes", 3},
        {"a header without ']' names no section", "Unclosed", "Hidden", 127, "default", 0},
        {"... not even with its line break", "Unclosed\n", "Hidden", 127, "default", 0},
        {"... and ends the section before it", "Paths", "Hidden", 127, "default", 0},
        {"a header starts the region anew", "Paths", "Again", 127, "reopened", 8},
        {"a line before the first header is never found", "", "Folder", 127, "default", 0},
        {"a missing key", "Paths", "Nothing", 127, "default", 0},
        {"a missing section", "Nowhere", "Folder", 127, "default", 0},
        {"a default longer than size is cut", "Paths", "Nothing", 4, "defa", 0},
        {"a value longer than a big buffer", "Paths", "Again", 1000, "reopened", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Lookup got = lookup(c.section, c.key, "default", c.size, file);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.out, c.out);
    }
}

TEST_F(ProfileStrings, MissingFileOrArgumentsGiveTheDefault) {
    EXPECT_EQ(lookup("Paths", "Folder", "fallback", 32, path("absent.ini")).out, "fallback");
    EXPECT_EQ(lookup("Paths", "Folder", "fallback", 32, path("absent.ini")).result, 0);
    const std::string file = write("s.ini", "[S]\nk = v\n");
    EXPECT_EQ(lookup(nullptr, "k", "d", 8, file).out, "d");
    EXPECT_EQ(lookup("S", nullptr, "d", 8, file).out, "d");
    EXPECT_EQ(lookup("S", "k", nullptr, 8, file).out, "v") << "a null default counts as empty";
    EXPECT_EQ(lookup("S", "nope", nullptr, 8, file).out, "");

    // Called directly from here on, because lookup can pass neither a null file, a null buffer nor
    // a negative size. The array is again size + 1 bytes.
    char out[4] = "abc";
    EXPECT_EQ(OCR_GetProfileString("S", "k", "d", out, 3, nullptr), 0);
    EXPECT_STREQ(out, "d");
    EXPECT_EQ(OCR_GetProfileString("S", "k", "d", nullptr, 3, file.c_str()), 0);
    // The null file call above left "d" in the buffer, so it is filled anew; otherwise an
    // untouched buffer could not be told from a rewritten one.
    std::strcpy(out, "abc");
    EXPECT_EQ(OCR_GetProfileString("S", "k", "d", out, -1, file.c_str()), 0);
    EXPECT_STREQ(out, "abc") << "a negative size writes nothing";
}

// With one buffer as both default and output, the default must not be wiped before it is known
// whether the key exists. The first call must keep "kept"; the second must replace it with the
// value found.
TEST_F(ProfileStrings, TheDefaultMayBeTheOutputBuffer) {
    const std::string file = write("s.ini", "[S]\nk = v\n");
    char buf[16] = "kept";
    EXPECT_EQ(OCR_GetProfileString("S", "other", buf, buf, 15, file.c_str()), 0);
    EXPECT_STREQ(buf, "kept");
    EXPECT_EQ(OCR_GetProfileString("S", "k", buf, buf, 15, file.c_str()), 1);
    EXPECT_STREQ(buf, "v");
}

struct BadFile {
    const char *why;
    std::string bytes;
    // When false, only the general bounds on length and default are checked, as for the random
    // bytes.
    bool known;       // whether out and result are pinned
    std::string out;  // expected for section "S", key "k", default "d", size 200
    int result;
};

TEST_F(ProfileStrings, BadFilesAreReadSafely) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The bytes come
    // from bits 16 to 23, because the lowest bits of such a generator repeat after a short cycle.
    std::string binary;
    unsigned seed = 12345;
    for (int i = 0; i < 8192; ++i) {
        seed = seed * 1103515245u + 12345u;
        binary += static_cast<char>(seed >> 16);
    }
    const std::string x127(127, 'x'), x10000(10000, 'x');
    // Long lines are read in pieces of 127 characters. After 127 x's, "k = tail" starts a new
    // piece and counts as a key; "k = " takes 4 of a piece, leaving 123 of the 300 v's. Rows with
    // a zero byte give their length explicitly, since a string built from the bare literal would
    // end at that byte.
    const BadFile cases[] = {
        {"an empty file", "", true, "d", 0},
        {"only line breaks", "\n\r\n\n", true, "d", 0},
        {"a lone bracket", "[", true, "d", 0},
        {"a last line without a line break", "[S]\nk = v", true, "v", 1},
        {"a line of 10,000 characters", "[S]\n" + x10000 + "\nk = v\n", true, "v", 1},
        {"the rest of a long line is a line of its own", "[S]\n" + x127 + "k = tail\n", true, "tail", 4},
        {"a value is cut at the piece's end", "[S]\nk = " + std::string(300, 'v') + "\n", true,
         std::string(123, 'v'), 123},
        {"a zero byte ends a value", std::string("[S]\nk = ab\0cd\n", 14), true, "ab", 2},
        {"a zero byte inside a header", std::string("[S\0]\nk = v\n", 11), true, "d", 0},
        {"a zero byte starting a line", std::string("[S]\n\0k = w\nk = v\n", 17), true, "v", 1},
        {"random bytes", binary, false, "", 0},
        {"random bytes in a section", "[S]\n" + binary, false, "", 0},
    };
    for (const BadFile &c : cases) {
        SCOPED_TRACE(c.why);
        const std::string file = write("bad.ini", c.bytes);
        // Sizes 0, 1 and 5 try the cut at small buffers. Only 200 is compared with the pinned
        // values, because it exceeds the longest of them, 123, and so cuts none.
        for (int size : {0, 1, 5, 200}) {
            Lookup got = lookup("S", "k", "d", size, file);
            // A positive result must equal the text's length. Otherwise the text is an empty value
            // or the default cut to size, which is "" at size 0 and "d" from size 1 up.
            if (got.result > 0)
                EXPECT_EQ(got.out.size(), static_cast<size_t>(got.result)) << size;
            else
                EXPECT_TRUE(got.out.empty() || got.out == std::string("d").substr(0, size)) << size;
            EXPECT_LE(got.result, size);
            if (c.known && size == 200) {
                EXPECT_EQ(got.out, c.out);
                EXPECT_EQ(got.result, c.result);
            }
        }
    }
    // A folder opens on some systems but reads nothing.
    EXPECT_EQ(lookup("S", "k", "d", 8, dir).out, "d");
}

// Only a regular file is read, reached through a symbolic link as well: a FIFO,
// a device or a folder gives the default at once, never a wait for a writer or an
// endless read.
TEST_F(ProfileStrings, OnlyARegularFileIsRead) {
    const std::string file = write("s.ini", "[S]\nk = v\n"), link = path("link.ini");
    // Where no symbolic link can be made, these two checks are left out and the rest still runs.
    if (ocrk_test::make_symlink(file, link)) {
        EXPECT_EQ(lookup("S", "k", "d", 8, link).out, "v");
        EXPECT_EQ(lookup("S", "k", "d", 8, link).result, 1);
    }
#if defined(_WIN32)
    EXPECT_EQ(lookup("S", "k", "d", 8, "NUL").out, "d");
#else
    const std::string fifo = path("fifo");
    // This has to stop the test on failure: a missing file gives the default too, so the loop
    // would pass without ever meeting a FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &name : {fifo, std::string("/dev/zero"), dir}) {
        SCOPED_TRACE(name);
        // A child process makes the call, so one that waits or reads without end fails the test
        // instead of hanging it. The child's buffer is not seen here, so the comparison is made
        // inside and only 0 or 1 comes back.
        const int status = ocrk_test::in_child(
            [&] {
                char out[9];
                const int r = OCR_GetProfileString("S", "k", "d", out, 8, name.c_str());
                return r == 0 && std::strcmp(out, "d") == 0 ? 0 : 1;
            },
            20);
        EXPECT_EQ(status, 0) << "1: not the default; -1: the call did not return";
    }
#endif
}

}  // namespace
