// ocrpage_cli_test.cpp - the page tool's interface, run as a program: the forms
// of its options, --version and the man page in step with --help; many IMAGEs in
// one process and in workers (the same JSON Lines and dump whatever the number
// of workers, the highest exit status, the progress line); input that must be
// refused at once (FIFOs, devices, headers that promise more than the file
// holds, sizes beyond 32 bits, cut PNG and TIFF files) and the smallest PBM that
// must not be; output files that are replaced whole or not at all; JSON that is
// UTF-8 whatever the file names and that follows apps/ocrpage/ocrpage.schema.json; a
// page beyond the pools read in bands split where no line is cut; the scan with
// specks despeckled; the kernel's result file put in place whole, never a stale
// one taken for it, and a page read in bands giving every band's result; the
// code-table folder found beside an installed tool.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ocrpage_run.h"
#include "sample_pages.h"

namespace {

using namespace ocrpage_run;

std::string sample(const char *name) { return sample_pages::samples_dir() + "/" + name + ".pbm"; }

void write_file(const std::string &path, const std::string &bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // tool can read the file as soon as the call returns. Binary mode keeps NUL and newline bytes
    // as given. An open that fails goes unreported here.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The output without the times of the steps, which change from run to run.
std::string without_times(const std::string &out) {
    // The pattern relies on the object holding no inner braces and on another field following it,
    // since the comma and space after it are removed too: a line with "times_ms": {"read": 3},
    // "page": 1 keeps just "page": 1.
    static const std::regex times("\"times_ms\": \\{[^}]*\\}, ");
    return std::regex_replace(out, times, "");
}

// The text of the string field key (no escapes expected), or "?" without one.
std::string json_text(const std::string &json, const std::string &key) {
    // The match is textual, so it depends on one space after the colon, and the first field of
    // that name wins.
    const std::string k = "\"" + key + "\": \"";
    const size_t at = json.find(k);
    if (at == std::string::npos) return "?";
    // The value runs up to the next quote, which is why an escaped quote would cut it short.
    // Without a closing quote the count becomes huge and substr stops at the end of the text.
    return json.substr(at + k.size(), json.find('"', at + k.size()) - at - k.size());
}

std::string real(const std::string &path) {
    // With a null buffer realpath allocates the result, which is freed below. A path that does not
    // exist gives null and so an empty string.
    char *r = realpath(path.c_str(), nullptr);
    std::string s = r ? r : "";
    std::free(r);
    return s;
}

// A fresh empty folder.
std::string folder(const std::string &name) {
    const std::string d = scratch(name);
    // What an earlier, interrupted run left behind is deleted first, because the tests count the
    // entries of such folders.
    std::system(("rm -rf " + quoted(d)).c_str());
    mkdir(d.c_str(), 0755);
    return d;
}

// The names come in the order readdir gives, which is not sorted, so callers look at the count or
// at each name by itself. A folder that cannot be opened also gives an empty list.
std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The sample images in other formats, made with Leptonica.
class Files : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setMsgSeverity(L_SEVERITY_NONE);
        PIX *card = pixRead(sample("card_tc").c_str());
        PIX *en = pixRead(sample("page_en").c_str());
        ASSERT_TRUE(card && en);
        pixWrite(scratch("card.png").c_str(), card, IFF_PNG);
        pixWrite(scratch("card.tif").c_str(), card, IFF_TIFF_G4);
        pixWriteTiff(scratch("two.tif").c_str(), card, IFF_TIFF_G4, "w");
        pixWriteTiff(scratch("two.tif").c_str(), en, IFF_TIFF_G4, "a");
        PIX *grey = pixConvert1To8(nullptr, card, 255, 0);
        pixWrite(scratch("card.jpg").c_str(), grey, IFF_JFIF_JPEG);
        pixWrite(scratch("card.bmp").c_str(), card, IFF_BMP);
        if (FILE *f = std::fopen(scratch("card.pam").c_str(), "wb")) {
            pixWriteStreamPam(f, grey);
            std::fclose(f);
        }
        pixDestroy(&grey);
        pixDestroy(&card);
        pixDestroy(&en);
    }
    static void TearDownTestSuite() {
        for (const char *f : {"card.png", "card.tif", "two.tif", "card.jpg", "card.bmp", "card.pam"})
            std::remove(scratch(f).c_str());
    }
};

// ---- options -------------------------------------------------------------------------

TEST(Options, EveryFormOfAnOptionMeansTheSame) {
    const std::string card = sample("card_tc");
    // The reference run: each spelling below must give this output once the times are taken out.
    const Outcome want = run_tool({"--json", "--codeset", "gb", "--min-pixels", "3", card});
    ASSERT_EQ(want.status, 0) << want.err;
    EXPECT_NE(want.out.find("\"codeset\": \"gb\""), std::string::npos);
    // The forms cover values joined by =, values attached to a short option, options after the
    // IMAGE, and -- before it. The last one also shortens names: --js is long enough to differ
    // from --jobs, and --codes to differ from --code-tables, where --j or --code would fit two
    // options.
    const std::vector<std::vector<std::string>> forms = {
        {"--json", "--codeset=gb", "--min-pixels=3", card},
        {"-c", "gb", "-m", "3", "--json", card},
        {card, "-cgb", "--json", "-m3"},
        {"--js", "--codes=gb", "-m", "3", "--", card},
    };
    for (const std::vector<std::string> &f : forms) {
        const Outcome o = run_tool(f);
        ASSERT_EQ(o.status, 0) << f[0] << " " << f[1] << ": " << o.err;
        EXPECT_EQ(without_times(o.out), without_times(want.out)) << f[0] << " " << f[1];
    }
}

TEST(Options, VersionAndWrongValues) {
    for (const char *v : {"--version", "-V"}) {
        const Outcome o = run_tool({v});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, std::string("ocrpage (ocrkernel) ") + OCRPAGE_VERSION + "\n");
    }
    const std::string card = sample("card_tc");
    struct Case {
        std::vector<std::string> args;
        const char *says;
    } const cases[] = {
        {{"--json=yes", card}, "option --json takes no value"},
        {{"--help=me", card}, "option --help takes no value"},
        {{card, "--dump"}, "--dump needs a value"},
        {{"-x", card}, "unknown option -x"},
        {{"-j", "0", card}, "--jobs needs a count from 1 to 256"},
        {{"--jobs=many", card}, "--jobs needs a count"},
        {{"--binarize", "fuzzy", card}, "unknown binarization fuzzy"},
        {{"--despeckle", "yes", card}, "unknown despeckling yes (auto, on or off)"},
        {{"--code-tables", scratch("nowhere"), card}, "is not a folder"},
    };
    for (const Case &c : cases) {
        const Outcome o = run_tool(c.args);
        EXPECT_EQ(o.status, 1) << c.args[0];
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args[0] << ": " << o.err;
    }
}

// The long options a text names: --word, with roff's \- read as -.
std::set<std::string> long_options(std::string text) {
    // Font changes go first and escaped hyphens second, so that \fB\-\-min\-pixels\fR is reduced
    // to --min-pixels. Text without roff escapes, such as the help, passes through unchanged.
    text = std::regex_replace(text, std::regex("\\\\f[BIRP]"), "");
    text = std::regex_replace(text, std::regex("\\\\-"), "-");
    std::set<std::string> names;
    // A name must start and end with a lower-case letter, so a bare --, a short option or a
    // trailing hyphen is not taken. From --codeset=gb the match is --codeset.
    static const std::regex option("--[a-z][a-z-]*[a-z]");
    // The iterator refers to the characters of text, which is this function's own copy and
    // outlives the loop. The set drops repeated mentions.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator();
         ++it)
        names.insert(it->str());
    return names;
}

TEST(Options, ManPageAndHelpNameTheSameOptions) {
    const Outcome help = run_tool({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::string man = slurp(std::string(OCRK_SOURCE_DIR) + "/apps/ocrpage/ocrpage.1");
    ASSERT_FALSE(man.empty());
    const std::set<std::string> in_help = long_options(help.out), in_man = long_options(man);
    EXPECT_GE(in_help.size(), 14u);
    EXPECT_EQ(in_help, in_man);
}

// ---- many IMAGEs ---------------------------------------------------------------------

TEST_F(Files, WorkersGiveTheOutputAndDumpOfOneProcess) {
    const std::string dump = scratch("batch.dump");
    const std::vector<std::string> images = {sample("card_tc"), scratch("two.tif"), sample("page_en"),
                                             sample("page_ko"), sample("page_ja"), scratch("card.png")};
    std::string want, want_dump;
    for (const char *jobs : {"1", "2", "4"}) {
        // Each round writes the same dump path again, so the dump has to be read before the next
        // round begins.
        std::vector<std::string> args = {"--json", "-j", jobs, "--dump", dump};
        args.insert(args.end(), images.begin(), images.end());
        const Outcome o = run_tool(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // one line per page, in the order of the files and their pages
        std::istringstream lines(o.out);
        // Collects file and page of each line in the order they arrive, as in "a.tif:1 a.tif:2 ",
        // so one comparison checks both the order and the completeness of the output.
        std::string line, order;
        int n = 0;
        while (std::getline(lines, line)) {
            ++n;
            EXPECT_EQ(line.rfind("{\"version\": \"", 0), 0u) << line.substr(0, 80);
            order += json_text(line, "file") + ":" + std::to_string(json_number(line, "page")) + " ";
        }
        // Six images give seven lines because two.tif has two pages.
        EXPECT_EQ(n, 7);
        EXPECT_EQ(order, images[0] + ":1 " + images[1] + ":1 " + images[1] + ":2 " + images[2] +
                             ":1 " + images[3] + ":1 " + images[4] + ":1 " + images[5] + ":1 ");
        // The first round, with one job, sets the reference; the rounds with 2 and 4 jobs are held
        // against it.
        if (want.empty()) {
            want = without_times(o.out);
            want_dump = slurp(dump);
            // Makes sure that the dumps compared later have content, since two empty ones would be
            // equal as well.
            EXPECT_NE(want_dump.find("Block"), std::string::npos);
        } else {
            EXPECT_EQ(without_times(o.out), want) << "-j " << jobs;
            EXPECT_EQ(slurp(dump), want_dump) << "-j " << jobs;
        }
    }
    std::remove(dump.c_str());
}

TEST_F(Files, EveryImageIsTriedAndTheWorstStatusIsTheExitCode) {
    const std::string card = sample("card_tc"), two = scratch("two.tif");
    const std::string gone1 = scratch("gone1.pbm"), gone2 = scratch("gone2.pbm");
    // The first case gives 1 + 2 = 3 objects and status 2 for the missing file. In the second,
    // page 2 exists in two.tif but not in the card, which gives one object and status 1. The third
    // mixes both failures: 2 wins although a failure of status 1 comes after the first missing
    // file.
    struct Case {
        std::vector<std::string> args;
        int status;
        size_t objects;
        std::string err;  // all of stderr
    } const cases[] = {
        {{card, gone1, two}, 2, 3, "ocrpage: cannot open " + gone1 + ": No such file or directory\n"},
        {{"--page", "2", two, card}, 1, 1, "ocrpage: " + card + " has 1 page, not 2\n"},
        {{"--page=2", gone1, card, two, gone2}, 2, 1,
         "ocrpage: cannot open " + gone1 + ": No such file or directory\nocrpage: " + card +
             " has 1 page, not 2\nocrpage: cannot open " + gone2 + ": No such file or directory\n"},
    };
    for (const Case &c : cases)
        for (const char *jobs : {"1", "3"}) {
            std::vector<std::string> args = {"--json", "-j", jobs};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Outcome o = run_tool(args);
            EXPECT_EQ(o.status, c.status) << c.args[0] << " -j " << jobs;
            EXPECT_EQ(page_starts(o.out).size(), c.objects) << c.args[0] << " -j " << jobs;
            // All of stderr is compared, so the messages must come in the order of the IMAGEs with
            // three workers as with one, and nothing else may be printed.
            EXPECT_EQ(o.err, c.err) << "-j " << jobs;
        }
}

TEST_F(Files, ProgressLineCountsThePages) {
    const std::vector<std::string> images = {sample("card_tc"), scratch("two.tif")};
    std::vector<std::string> args = {"--progress", "-j", "2"};
    args.insert(args.end(), images.begin(), images.end());
    const Outcome o = run_tool(args);
    ASSERT_EQ(o.status, 0) << o.err;
    // The count is of pages and not of files: one for the card and two for two.tif. The line has
    // to be the last thing on stderr.
    EXPECT_TRUE(std::regex_search(o.err, std::regex("ocrpage: 3 pages done in [0-9.]+ s, "
                                                    "[0-9.]+ pages/s\n$")))
        << o.err;
    EXPECT_EQ(run_tool(images).err, "") << "no progress line off a terminal without --progress";
}

// ---- input ---------------------------------------------------------------------------

// A little-endian TIFF of one uncompressed one-bit strip of strip bytes, whose
// directory says w x h pixels.
std::string tiff(uint32_t w, uint32_t h, uint32_t strip) {
    // The explicit length is needed because the header contains NUL bytes, at which a plain C
    // string would end.
    std::string t("II*\0\x08\0\0\0", 8);
    // Appends the low n bytes of v, lowest first: put(6, 2) adds 06 00.
    auto put = [&t](uint32_t v, int n) {
        for (int k = 0; k < n; ++k) t += char((v >> (8 * k)) & 0xff);
    };
    // Each row is tag, field type and value, in ascending tag order as TIFF requires. Type 3 is a
    // 16-bit and type 4 a 32-bit number. No tag gives the rows per strip, so the default of a
    // single strip holds.
    const uint32_t entries[6][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 1},
                                    {259, 3, 1}, {273, 4, 8 + 2 + 6 * 12 + 4}, {279, 4, strip}};
    put(6, 2);
    for (const auto &e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(1, 4);
        // The value field is four bytes wide even for a 16-bit number. In little-endian order the
        // number comes first and zeros fill the rest, so one write suits both types.
        put(e[2], 4);
    }
    // A next-directory offset of 0 ends the chain, so the file has one page.
    put(0, 4);
    return t + std::string(strip, '\0');
}

// In the sanitized build no allocation may pass 256 MB; elsewhere the address
// space is 1 GB: a tool that allocated for the header's size would fail so.
#if defined(__SANITIZE_ADDRESS__)
const char *const small_memory = "ASAN_OPTIONS=\"$ASAN_OPTIONS:max_allocation_size_mb=256\" ";
#else
// ulimit -v counts in KiB, so 1048576 is 1 GiB. An image of 100000 x 100000 one-bit pixels takes
// 1.25 billion bytes and would not fit.
const char *const small_memory = "ulimit -v 1048576; ";
#endif

std::string be16(uint32_t v) { return {char(v >> 8), char(v & 0xff)}; }
std::string le32(uint32_t v) {
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}

// A JPEG of a start marker and a frame header (of the given kind) for w x h grey
// pixels, then data bytes.
std::string jpeg(uint32_t w, uint32_t h, size_t data, unsigned char sof = 0xC0) {
    return std::string("\xFF\xD8\xFF", 3) + char(sof) + be16(11) + char(8) + be16(h) + be16(w) +
           std::string("\x01\x01\x11\x00", 4) + std::string(data, '\0');
}

// A BMP with a 40-byte information header for w x h pixels of bits each, no
// compression, then data bytes.
std::string bmp(int32_t w, int32_t h, uint32_t bits, size_t data) {
    std::string head = "BM" + le32(uint32_t(54 + data)) + le32(0) + le32(54) + le32(40) +
                       le32(uint32_t(w)) + le32(uint32_t(h)) + std::string("\x01\0", 2) +
                       char(bits) + std::string(1, '\0') + std::string(24, '\0');
    return head + std::string(data, '\0');
}

// A PAM header for w x h grey pixels (as given), then data bytes.
std::string pam(const std::string &w, const std::string &h, size_t data) {
    return "P7\nWIDTH " + w + "\nHEIGHT " + h + "\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n" +
           std::string(data, '\0');
}

TEST_F(Files, DamagedOrUnsafeInputIsRefusedAtOnce) {
    const std::string png = slurp(scratch("card.png")), g4 = slurp(scratch("card.tif"));
    std::string huge_png = png;  // IHDR's width and height at 16 and 20
    huge_png.replace(16, 8, std::string("\0\x01\x86\xa0\0\x01\x86\xa0", 8));
    struct Case {
        const char *name;
        std::string bytes;
        const char *says;
    } const cases[] = {
        {"big.pbm", "P4\n100000 100000\n" + std::string(1000, '\0'),
         "its header gives 100000 x 100000 pixels, which take at least 1250000000 bytes, but it "
         "holds 1000"},
        {"wide.pbm", "P4\n4294967297 1\n" + std::string(10, '\0'),
         "its header gives a width of 4294967297 (at most 2147483647)"},
        {"flat.pgm", "P5 7 0 255\n" + std::string(10, '\0'), "its header gives a height of 0"},
        {"cut.pbm", "P4 10 ", "its header is cut short"},
        {"big.png", huge_png, "its header gives 100000 x 100000 pixels"},
        {"sig.png", png.substr(0, 6), "it ends inside its signature (truncated)"},
        {"half.png", png.substr(0, png.size() / 2), "it ends before its IEND chunk (truncated)"},
        {"big.tif", tiff(100000, 100000, 100), "its header gives 100000 x 100000 pixels"},
        {"half.tif", g4.substr(0, g4.size() / 2), "its data runs past the end of the file"},
        {"head.tif", g4.substr(0, 6), "its data runs past the end of the file"},
        {"big.jpg", jpeg(60000, 60000, 1000), "its header gives 60000 x 60000 pixels, which take at "
                                              "least 878907 bytes, but it holds 1000"},
        {"flat.jpg", jpeg(100, 0, 1000), "its header gives a height of 0"},
        {"thin.jpg", jpeg(0, 100, 1000, 0xC2), "its header gives a width of 0"},
        {"cut.jpg", jpeg(100, 100, 0).substr(0, 9), "its frame header is cut short"},
        {"big.bmp", bmp(100000, 100000, 1, 100), "its header gives 100000 x 100000 pixels"},
        {"zero.bmp", bmp(0, 10, 1, 100), "its header gives a width of 0"},
        {"tall.bmp", bmp(10, INT32_MIN, 1, 100),
         "its header gives a height of 2147483648 (at most 2147483647)"},
        {"cut.bmp", bmp(10, 10, 1, 0).substr(0, 20), "its header is cut short"},
        {"big.pam", pam("100000", "100000", 10), "its header gives 100000 x 100000 pixels"},
        {"flat.pam", pam("0", "5", 10), "its header gives a width of 0"},
        {"wide.pam", pam("4294967297", "1", 10), "its header gives a width of 4294967297 (at most "
                                                 "2147483647)"},
    };
    for (const Case &c : cases) {
        const std::string path = scratch(c.name);
        write_file(path, c.bytes);
        const Outcome o = run_tool({path}, small_memory);
        EXPECT_EQ(o.status, 2) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(path + " is damaged: " + c.says), std::string::npos)
            << c.name << ": " << o.err;
        std::remove(path.c_str());
    }
    // a whole uncompressed TIFF of that kind is read, and so are whole JPEG, BMP
    // and PAM files
    write_file(scratch("small.tif"), tiff(16, 8, 16));
    EXPECT_EQ(run_tool({scratch("small.tif")}).status, 0);
    std::remove(scratch("small.tif").c_str());
    for (const char *f : {"card.jpg", "card.bmp", "card.pam"}) {
        const Outcome o = run_tool({scratch(f)}, small_memory);
        EXPECT_EQ(o.status, 0) << f << ": " << o.err;
    }
}

TEST(Input, OnlyRegularFilesAreRead) {
    const std::string fifo = scratch("fifo");
    struct Case {
        std::string path;
        const char *says;
    };
    // Reading /dev/zero never reaches an end, and opening a FIFO for reading normally waits for a
    // writer, which this test does not provide. A tool that tried either would hang here instead
    // of failing.
    std::vector<Case> cases = {{"/dev/null", "is not a regular file (a device)"},
                               {"/dev/zero", "is not a regular file (a device)"}};
    if (mkfifo(fifo.c_str(), 0600) == 0)  // where the system makes one
        cases.push_back({fifo, "is not a regular file (a FIFO)"});
    for (const Case &c : cases) {
        const Outcome o = run_tool({c.path});
        EXPECT_EQ(o.status, 2) << c.path;
        EXPECT_NE(o.err.find(c.path + " " + c.says), std::string::npos) << o.err;
    }
    std::remove(fifo.c_str());
}

TEST(Input, TheSmallestPbmAndPgmAreImages) {
    // The lengths are given so that they include the one byte of pixel data after the header: 7 +
    // 1 for P4 and 10 + 1 for P5. In the P1 text the last 1 is the pixel itself.
    for (const std::string &bytes : {std::string("P4\n1 1\n\x80", 8), std::string("P1 1 1 1"),
                                     std::string("P5 1 1 15\n\x01", 11)}) {
        const std::string path = scratch("one.pnm");
        write_file(path, bytes);
        const Outcome o = run_tool({"--json", path});
        EXPECT_EQ(o.status, 0) << bytes << ": " << o.err;
        EXPECT_EQ(json_number(o.out, "width"), 1) << bytes;
        EXPECT_EQ(json_number(o.out, "height"), 1) << bytes;
        std::remove(path.c_str());
    }
}

// ---- output --------------------------------------------------------------------------

TEST(Output, ADumpThatCannotBeWrittenGivesFourAndLeavesNoTemporaryFile) {
    // TMPDIR points the tool at this empty folder, so a temporary file left there shows up in the
    // check below.
    const std::string tmp = folder("tmpdir");
    // Writes to /dev/full fail with "no space left", which gives a write error without filling a
    // disk.
    const Outcome o = run_tool({"--dump", "/dev/full", sample("card_tc")}, "TMPDIR=" + quoted(tmp) + " ");
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("cannot write the dump file /dev/full: No space left on device"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(entries(tmp).empty());
    rmdir(tmp.c_str());
}

TEST(Output, FilesAreReplacedWholeOrNotAtAll) {
    const std::string dir = folder("out");
    const std::string dump = dir + "/pages.dump", overlay = dir + "/card.png", link = dir + "/link";
    write_file(dump, "old dump");
    write_file(overlay, "old picture");
    // An unusual mode, so that the check at the end can tell a kept mode from the one a new file
    // would commonly get.
    chmod(dump.c_str(), 0640);
    // a file-size limit that the summary passes and the dump and the overlay do not
    // (Leptonica's PNG writer leaks a buffer when a write fails)
    const std::string small_files = "trap '' XFSZ; ulimit -f 16; LSAN_OPTIONS=suppressions=" +
                                    quoted(std::string(OCRK_SOURCE_DIR) +
                                           "/tests/apps/leptonica_leaks.supp") +
                                    " ";
    // The dump and the overlay are tried in separate runs, so that each has to meet the limit and
    // report it by itself.
    const Outcome cut_dump = run_tool({"--dump", dump, sample("card_tc")}, small_files);
    EXPECT_EQ(cut_dump.status, 4) << cut_dump.err;
    EXPECT_NE(cut_dump.err.find("cannot write the dump file " + dump), std::string::npos)
        << cut_dump.err;
    const Outcome cut_overlay = run_tool({"--overlay", overlay, sample("card_tc")}, small_files);
    EXPECT_EQ(cut_overlay.status, 4) << cut_overlay.err;
    EXPECT_NE(cut_overlay.err.find("cannot write the overlay picture " + overlay),
              std::string::npos)
        << cut_overlay.err;
    EXPECT_EQ(slurp(dump), "old dump");
    EXPECT_EQ(slurp(overlay), "old picture");
    // Only the two old files may be there; the link is made after this check.
    EXPECT_EQ(entries(dir).size(), 2u) << "a temporary file was left";

    // written whole: the dump through a symbolic link, which stays one
    ASSERT_EQ(symlink("pages.dump", link.c_str()), 0);
    const Outcome whole = run_tool({"--dump", link, "--overlay", overlay, sample("card_tc")});
    EXPECT_EQ(whole.status, 0) << whole.err;
    // rfind from position 0 compares with 0 as a test for a prefix: the new dump must begin with
    // this text, with nothing of the old one before it.
    EXPECT_EQ(slurp(dump).rfind("\n\n   Block ori_coord", 0), 0u) << slurp(dump).substr(0, 60);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. It shows that the link was not
    // replaced by a regular file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dump.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the mode of the file replaced";
    // Byte 0 of a PNG file is not a letter; the three after it spell PNG.
    EXPECT_EQ(slurp(overlay).substr(1, 3), "PNG");
    EXPECT_EQ(entries(dir).size(), 3u);
    std::system(("rm -rf " + quoted(dir)).c_str());
}

TEST(Output, ASignalLeavesNoTemporaryFileAndNoHalfDump) {
    const std::string dir = folder("signal");
    std::vector<std::string> args = {OCRPAGE_PATH, "-j", "2", "--dump", dir + "/pages.dump",
                                     "--overlay", dir + "/page.png"};
    // Sixty pages give the workers enough to do that the signal can arrive before the dump is
    // complete.
    for (int k = 0; k < 60; ++k) args.push_back(sample("page_en"));
    std::vector<char *> argv;
    // The pointers go into the strings of args, so args must be complete by now: another push_back
    // could move the strings and leave the pointers dangling.
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The tool is started directly and not through a shell, so pid is the tool itself: the signal
    // goes to it, and waitpid reports how it ended.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the buffers that the child copied from the test program.
        _exit(127);
    }
    // stopped while the workers are at work: some overlays written, the dump not
    for (int ms = 0; ms < 120000 && !std::ifstream(dir + "/page-3.png"); ms += 5) usleep(5000);
    kill(pid, SIGTERM);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // The tool must end by the signal itself; an ordinary exit, even with a failure status, does
    // not pass.
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
    usleep(100000);  // a worker left running would write on
    // Finished overlays such as page-3.png may stay. The dump would be caught, because pages.dump
    // does not begin with "page-", and so would a temporary file of another name.
    for (const std::string &name : entries(dir))
        EXPECT_EQ(name.rfind("page-", 0), 0u) << name << " left behind";
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// ---- JSON ----------------------------------------------------------------------------

// Checks what the tool wrote with tests/apps/check_json.py: UTF-8, JSON, the schema.
void expect_schema(const std::string &out, const char *mode, const std::string &what) {
    if (!*OCRPAGE_TEST_PYTHON) GTEST_SKIP() << "no python3 to check the JSON with";
    const std::string file = scratch("out.json");
    write_file(file, out);
    const Outcome o = run_program(OCRPAGE_TEST_PYTHON,
                                  {std::string(OCRK_SOURCE_DIR) + "/tests/apps/check_json.py",
                                   std::string(OCRK_SOURCE_DIR) + "/apps/ocrpage/ocrpage.schema.json",
                                   file, mode});
    EXPECT_EQ(o.status, 0) << what << ":\n" << o.err;
    std::remove(file.c_str());
}

// The tool started with args and the environment given (NAME=value) on top of
// the test's, stdout and stderr into files of dir; its pid.
pid_t start_tool(std::vector<std::string> args, const std::vector<std::string> &env,
                 const std::string &dir) {
    args.insert(args.begin(), OCRPAGE_PATH);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string &e : env) putenv(strdup(e.c_str()));
        std::freopen("/dev/null", "r", stdin);
        std::freopen((dir + "/stdout").c_str(), "w", stdout);
        std::freopen((dir + "/stderr").c_str(), "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The processes whose parent is pid.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> found;
    for (const std::string &name : entries("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = slurp("/proc/" + name + "/stat");
        const size_t close = stat.rfind(')');  // the command may hold blanks
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == pid &&
            state != 'Z')
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// Waits (at most two minutes) until ready() holds; false when it never did.
template <class Ready>
bool wait_for(Ready ready) {
    for (int ms = 0; ms < 120000; ms += 5) {
        if (ready()) return true;
        usleep(5000);
    }
    return false;
}

size_t count_starting(const std::string &dir, const std::string &prefix) {
    size_t n = 0;
    for (const std::string &name : entries(dir)) n += name.rfind(prefix, 0) == 0;
    return n;
}

// Far more temporary files than a fixed table would hold, all removed on a
// signal: the first IMAGE's overlay goes to a FIFO that nobody reads, so its
// worker waits there while the other workers read 80 cards, each with a part of
// the dump made for it that waits for the first IMAGE's turn.
TEST(Output, ASignalRemovesEveryTemporaryFileHoweverMany) {
    const std::string dir = folder("many_temps"), tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0755);
    ASSERT_EQ(mkfifo((dir + "/ov-1.png").c_str(), 0644), 0);
    std::vector<std::string> args = {"-j", "4", "--dump", dir + "/pages.dump", "--overlay",
                                     dir + "/ov.png"};
    for (int k = 0; k < 81; ++k) args.push_back(sample("card_tc"));
    const pid_t pid = start_tool(args, {"TMPDIR=" + tmp}, dir);
    ASSERT_GT(pid, 0);
    // every item started: the staged dump and 81 parts, and the first worker's
    // overlay waiting in TMPDIR
    const bool all = wait_for([&] {
        return count_starting(dir, ".pages.dump.") >= 82 && !entries(tmp).empty();
    });
    EXPECT_TRUE(all) << count_starting(dir, ".pages.dump.") << " temporary dump files";
    kill(pid, SIGTERM);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
    usleep(100000);  // a worker left running would write on
    EXPECT_EQ(count_starting(dir, ".pages.dump"), 0u) << "temporary dump files left";
    EXPECT_TRUE(entries(tmp).empty()) << entries(tmp).size() << " temporary files left in TMPDIR";
    for (const std::string &name : entries(dir))
        EXPECT_TRUE(name.rfind("ov-", 0) == 0 || name == "tmp" || name == "stdout" ||
                    name == "stderr")
            << name << " left behind";
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// A worker killed at a chosen point: while it writes the overlay of the second
// IMAGE (into a FIFO nobody reads), after its kernel has appended that page to
// its part of the dump but before it has reported the page done. The page is
// lost and only that page: the dump holds the other IMAGEs' pages, byte for byte
// as a run without that IMAGE writes them, the JSON Lines have an object with
// the lost page's error in its place, the worker's temporary overlay is removed,
// and the exit status says a worker died.
TEST_F(Files, AKilledWorkerLosesItsPageFromTheDumpAndTheJsonAlike) {
    const std::string dir = folder("killed_worker"), tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0755);
    ASSERT_EQ(mkfifo((dir + "/ov-2.png").c_str(), 0644), 0);
    const std::vector<std::string> images = {sample("card_tc"), sample("card_logo"),
                                             sample("page_en"), scratch("card.png")};
    std::vector<std::string> args = {"--json", "-j", "2", "--dump", dir + "/pages.dump",
                                     "--overlay", dir + "/ov.png"};
    args.insert(args.end(), images.begin(), images.end());
    const pid_t pid = start_tool(args, {"TMPDIR=" + tmp}, dir);
    ASSERT_GT(pid, 0);
    // the other worker has read the rest and ended; this one waits at the FIFO
    ASSERT_TRUE(wait_for([&] { return children_of(pid).size() == 1 && !entries(tmp).empty(); }));
    const std::vector<pid_t> workers = children_of(pid);
    ASSERT_EQ(workers.size(), 1u);
    kill(workers[0], SIGKILL);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 3);
    const std::string out = slurp(dir + "/stdout"), err = slurp(dir + "/stderr");
    EXPECT_NE(err.find(images[1] + ": the worker was ended by signal 9"), std::string::npos) << err;
    // one line per page, the lost one with its error
    std::istringstream lines(out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 4u) << out;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(json_text(got[k], "file"), images[k]);
    EXPECT_EQ(json_number(got[1], "page"), 1);
    EXPECT_EQ(json_text(got[1], "error"), "the worker was ended by signal 9");
    EXPECT_EQ(got[0].find("\"error\""), std::string::npos);
    expect_schema(out, "lines", "a lost page");
    // the dump of the same run without the lost IMAGE
    const Outcome want = run_tool({"-j", "1", "--dump", dir + "/want.dump", images[0], images[2],
                                   images[3]});
    ASSERT_EQ(want.status, 0) << want.err;
    EXPECT_EQ(slurp(dir + "/pages.dump"), slurp(dir + "/want.dump"));
    EXPECT_TRUE(entries(tmp).empty()) << "the killed worker's overlay was left in TMPDIR";
    EXPECT_EQ(count_starting(dir, "."), 0u) << "a temporary file was left";
    std::system(("rm -rf " + quoted(dir)).c_str());
}

TEST_F(Files, JsonFollowsTheSchema) {
    const std::string one = scratch("one.pbm");
    // A page of one white pixel, since 0 is white in a PBM. It puts a page without any content
    // through the schema as well.
    write_file(one, std::string("P4\n1 1\n\0", 8));
    const Outcome card = run_tool({"--json", sample("card_tc")});
    const Outcome two = run_tool({"--json", "--overlay", scratch("o.png"), scratch("two.tif")});
    const Outcome lines = run_tool({"--json", "-j", "2", sample("page_en"), scratch("two.tif"), one});
    for (const Outcome *o : {&card, &two, &lines}) ASSERT_EQ(o->status, 0) << o->err;
    // These two checks ensure that the card's output contains lines and graphics, so that the
    // schema check has such entries to look at.
    EXPECT_NE(card.out.find("\"line_list\": ["), std::string::npos);
    EXPECT_NE(card.out.find("\"graphics\": ["), std::string::npos);
    // One page of English, two of two.tif and the single pixel make four objects.
    EXPECT_EQ(page_starts(lines.out).size(), 4u);
    expect_schema(card.out, "document", "one page");
    expect_schema(two.out, "document", "two pages");
    expect_schema(lines.out, "lines", "JSON Lines");
    // With two pages the overlay name o.png becomes o-1.png and o-2.png.
    for (const char *f : {"o-1.png", "o-2.png"}) std::remove(scratch(f).c_str());
    std::remove(one.c_str());
}

TEST(Json, FileNamesThatAreNotUtf8StayUtf8) {
    // a stray byte, an overlong '/', a surrogate, then a real e-acute
    const std::string raw = "a\xff\xc0\xaf\xed\xa0\x80\xc3\xa9.pbm";
    const std::string dir = folder("names"), path = dir + "/" + raw;
    write_file(path, slurp(sample("card_tc")));
    const Outcome o = run_tool({"--json", path});
    ASSERT_EQ(o.status, 0) << o.err;
    // The stray byte, the two overlong bytes and the three of the surrogate are six in all. Each
    // is expected as its own escape, while the two bytes of the e-acute stay as they are.
    std::string bad6;  // one U+FFFD a byte
    for (int k = 0; k < 6; ++k) bad6 += "\\ufffd";
    EXPECT_NE(o.out.find("\"file\": \"" + dir + "/a" + bad6 + "\xc3\xa9.pbm\""), std::string::npos)
        << o.out.substr(0, 300);
    std::string hex;
    // The expected field is the whole path, folder included, as two lower-case digits a byte: 'a'
    // gives 61. The unsigned type matters, since a negative char shifted by 4 would index outside
    // the digits.
    for (unsigned char c : path) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    EXPECT_EQ(json_text(o.out, "file_bytes"), hex);
    expect_schema(o.out, "document", "a name that is not UTF-8");
    // a name that is UTF-8 has no file_bytes
    EXPECT_EQ(run_tool({"--json", sample("card_tc")}).out.find("file_bytes"), std::string::npos);
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// A page of w x h pixels with a dot of 2 x 2 pixels every 3 pixels each way.
std::string dots_pbm(int w, int h) {
    std::string pbm = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    const size_t bytes = size_t((w + 7) / 8);
    std::string row(bytes, '\0'), dots(bytes, '\0');
    for (int x = 1; x + 1 < w; x += 3)
        for (int k : {x, x + 1}) dots[size_t(k >> 3)] = char(dots[size_t(k >> 3)] | (0x80 >> (k & 7)));
    for (int y = 0; y < h; ++y) pbm += (y % 3 == 0 || y + 1 == h) ? row : dots;
    return pbm;
}

// A page of w x h pixels of three-stroke glyphs (three bars of 12 x 2 pixels,
// 5 apart) on a pitch of 16 across and row_pitch down: three components a glyph.
std::string bars_pbm(int w, int h, int row_pitch = 16, int pitch = 16) {
    const size_t bytes = size_t((w + 7) / 8);
    std::string bits(bytes * size_t(h), '\0');
    for (int gy = 8; gy + 20 < h; gy += row_pitch)
        for (int gx = 8; gx + 20 < w; gx += pitch)
            for (int by : {0, 5, 10})
                for (int y = gy + by; y < gy + by + 2; ++y)
                    for (int x = gx; x < gx + 12; ++x)
                        bits[size_t(y) * bytes + size_t(x >> 3)] =
                            char(bits[size_t(y) * bytes + size_t(x >> 3)] | (0x80 >> (x & 7)));
    return "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + bits;
}

TEST(Json, APageBeyondThePoolsIsReadInBandsOrSaysWhichPoolItMet) {
    const std::string dir = folder("specks");
    // 199 x 173 glyphs: more components than the pool holds, fewer in each band
    write_file(dir + "/dots.pbm", bars_pbm(3200, 2800));
    // 4200 dots a row (each a character to the grouping rules): a band of 64
    // rows still holds more than a pool
    write_file(dir + "/dense.pbm", dots_pbm(12600, 600));
    for (const bool lines : {false, true}) {
        const auto args = [&](const char *file) {
            std::vector<std::string> a{"--json", dir + "/" + file};
            if (lines) a.insert(a.begin(), {"-j", "1"});
            return a;
        };
        const Outcome bands = run_tool(args("dots.pbm"));
        EXPECT_EQ(bands.status, 0) << bands.err;
        EXPECT_EQ(bands.out.find("\"error\""), std::string::npos) << bands.out.substr(0, 300);
        // every component of the page, more than the pool holds at once
        const std::string key = "\"components\": ";
        const size_t at = bands.out.find(key);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(std::stol(bands.out.substr(at + key.size(), 12)), 100000L);
        EXPECT_NE(bands.out.find("\"all_returned\": true"), std::string::npos);
        expect_schema(bands.out, lines ? "lines" : "document", "a page read in bands");
        const Outcome o = run_tool(args("dense.pbm"));
        EXPECT_EQ(o.status, 3) << o.err;
        // the kernel's pool message went to stderr, never into the JSON
        EXPECT_NE(o.err.find("free list is empty"), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("free list"), std::string::npos);
        EXPECT_NE(o.out.find("pool holds"), std::string::npos) << o.out;
        expect_schema(o.out, lines ? "lines" : "document", "a page beyond the pools");
    }
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// Rows of glyphs 40 pixels apart, 14 across: each bar is a line of the
// grouping rules (a row of 2 pixels), and the page holds more components than
// the pool. The bands are split in the blank rows between the glyphs, so no
// line is cut in two (splitting at the first emptiest row of a band's middle
// half cut one row of bars, 227 lines of one pixel).
TEST(Json, ABandIsSplitWhereNoLineIsCut) {
    const std::string dir = folder("band_edges");
    write_file(dir + "/rows.pbm", bars_pbm(3200, 6000, 40, 14));
    const Outcome o = run_tool({"--json", "--no-times", dir + "/rows.pbm"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_GT(json_number(o.out, "components"), 100000L);
    // 150 rows of glyphs, three bars each, every line two pixels high
    EXPECT_EQ(json_number(o.out, "lines"), 450);
    static const std::regex box("\"box\": \\[(\\d+), (\\d+), (\\d+), (\\d+)\\], \"direction\"");
    int lines = 0, whole = 0;
    for (auto it = std::sregex_iterator(o.out.begin(), o.out.end(), box); it != std::sregex_iterator(); ++it) {
        ++lines;
        whole += std::stoi((*it)[4]) - std::stoi((*it)[2]) + 1 == 2;
    }
    EXPECT_EQ(lines, 450);
    EXPECT_EQ(whole, lines);
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// ---- despeckling ---------------------------------------------------------------------

// The scan with specks is despeckled by default, and says so; off leaves it.
TEST(Despeckle, AScanFullOfSpecksIsDespeckledAndSaysSo) {
    const std::string scan = sample_pages::generated_dir() + "/scan_specks.pbm";
    if (access(scan.c_str(), R_OK) != 0) GTEST_SKIP() << "the build did not render " << scan;
    const Outcome o = run_tool({"--json", "--no-times", scan});
    const Outcome off = run_tool({"--json", "--no-times", "--despeckle", "off", scan});
    const Outcome text = run_tool({"--despeckle=auto", scan});
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_NE(o.out.find("\"despeckled\": true"), std::string::npos);
    EXPECT_NE(off.out.find("\"despeckled\": false"), std::string::npos);
    EXPECT_LT(json_number(o.out, "components"), json_number(off.out, "components") * 4 / 5);
    EXPECT_EQ(json_number(o.out, "lines"), json_number(off.out, "lines"));
    EXPECT_NE(text.out.find("degrees, despeckled\n"), std::string::npos) << text.out;
    expect_schema(o.out, "document", "a despeckled page");
    // a clean card is not, and its summary does not say it
    EXPECT_EQ(run_tool({sample("card_tc")}).out.find("despeckled"), std::string::npos);
}

// ---- the kernel's result file --------------------------------------------------------

// Whether this build reads (it has the recognizer).
bool reads() {
    static const int status = run_tool({"--read", sample("card_tc")}).status;
    return status == 0;
}

// The result file of card_tc read alone, into a folder of its own.
std::string card_result(const std::string &name) {
    const std::string dir = folder("result_" + name);
    const Outcome o = run_tool({"--result", dir, sample(name.c_str())});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string text = slurp(dir + "/" + name + ".txt");
    std::system(("rm -rf " + quoted(dir)).c_str());
    return text;
}

// The result replaces an old file whole and leaves no other file; a stale
// file never passes for the page's (the kernel writes nothing for a name
// beyond its 259 bytes), and a link at its place is not written through.
TEST(Result, WrittenWholeAndAStaleFileNeverPassesForIt) {
    if (!reads()) GTEST_SKIP() << "this build has no recognizer";
    const std::string dir = folder("result"), want = card_result("card_tc");
    ASSERT_NE(want.find("Ching-Han Chou\n"), std::string::npos) << want;
    write_file(dir + "/card_tc.txt", "stale");
    Outcome o = run_tool({"--result", dir, sample("card_tc")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(slurp(dir + "/card_tc.txt"), want);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"card_tc.txt"});

    // dir/NAME.txt longer than the kernel's 259 bytes: it writes nothing
    const std::string name(size_t(std::max(8L, 260L - long(dir.size()))), 'n');
    std::system(("cp " + quoted(sample("card_tc")) + " " + quoted(dir + "/" + name + ".pbm")).c_str());
    write_file(dir + "/" + name + ".txt", "stale");
    o = run_tool({"--result", dir, dir + "/" + name + ".pbm"});
    EXPECT_EQ(o.status, 4) << o.err;
    EXPECT_NE(o.err.find("cannot write the result file " + dir + "/" + name + ".txt: the kernel wrote nothing"),
              std::string::npos) << o.err;
    EXPECT_EQ(slurp(dir + "/" + name + ".txt"), "stale");

    // a link at the result's place: left as it was, and so is what it names
    write_file(dir + "/aside.txt", "aside");
    std::remove((dir + "/card_tc.txt").c_str());
    ASSERT_EQ(symlink("aside.txt", (dir + "/card_tc.txt").c_str()), 0);
    o = run_tool({"--result", dir, sample("card_tc")});
    EXPECT_EQ(o.status, 4) << o.err;
    EXPECT_NE(o.err.find("it is not a plain file"), std::string::npos) << o.err;
    EXPECT_EQ(slurp(dir + "/aside.txt"), "aside");
    std::set<std::string> left;
    for (const std::string &e : entries(dir)) left.insert(e);
    EXPECT_EQ(left, (std::set<std::string>{"aside.txt", "card_tc.txt", name + ".pbm", name + ".txt"}));
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// card_tc above, card_logo below and rows of dots between them (dotted rules,
// which are not read): more components than the pool holds, so the page is
// read in bands, and its result holds both cards' results, in band order.
TEST(Result, APageReadInBandsHoldsEveryBandsResultInOrder) {
    if (!reads()) GTEST_SKIP() << "this build has no recognizer";
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *top = pixRead(sample("card_tc").c_str());
    PIX *bottom = pixRead(sample("card_logo").c_str());
    ASSERT_TRUE(top && bottom);
    const int w = pixGetWidth(top), h = 9000;
    PIX *page = pixCreate(w, h, 1);
    pixRasterop(page, 0, 0, w, pixGetHeight(top), PIX_SRC, top, 0, 0);
    pixRasterop(page, 0, h - pixGetHeight(bottom), w, pixGetHeight(bottom), PIX_SRC, bottom, 0, 0);
    for (int y = pixGetHeight(top) + 60; y < h - pixGetHeight(bottom) - 60; y += 16)
        for (int x = 60; x < w - 60; x += 4) pixRasterop(page, x, y, 2, 2, PIX_SET, nullptr, 0, 0);
    const std::string dir = folder("result_bands");
    pixWrite((dir + "/cards.pbm").c_str(), page, IFF_PNM);
    pixDestroy(&page);
    pixDestroy(&top);
    pixDestroy(&bottom);
    const Outcome o = run_tool({"--result", dir, dir + "/cards.pbm"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("read in bands of rows"), std::string::npos) << o.out;
    EXPECT_EQ(slurp(dir + "/cards.txt"), card_result("card_tc") + card_result("card_logo"));
    std::set<std::string> left;
    for (const std::string &e : entries(dir)) left.insert(e);
    EXPECT_EQ(left, (std::set<std::string>{"cards.pbm", "cards.txt"}));
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// ---- code tables ---------------------------------------------------------------------

TEST(CodeTables, FoundBesideTheToolInTheSourceTreeOrGiven) {
    const std::string built = json_text(run_tool({"--json", sample("card_tc")}).out, "code_tables");
    EXPECT_EQ(built, real(std::string(OCRK_SOURCE_DIR) + "/data/codetables"));
    // An empty folder is accepted as a code-table folder here, and its path must come back as it
    // was given, whereas the folders found by the tool are compared after resolving links.
    const std::string mine = folder("tables");
    EXPECT_EQ(json_text(run_tool({"--json", "--code-tables", mine, sample("card_tc")}).out,
                        "code_tables"),
              mine);
    // an installed tool: PREFIX/bin/ocrpage with PREFIX/share/ocrkernel/codetables
    const std::string prefix = folder("prefix");
    // Only the program is copied and the table folder stays empty, so the tool has to go by the
    // place of the folder. The source tree's tables still exist during this run, so the result
    // also shows that the folder of the installed tool is preferred.
    std::system(("mkdir -p " + quoted(prefix) + "/bin " + quoted(prefix) +
                 "/share/ocrkernel/codetables && cp " + quoted(OCRPAGE_PATH) + " " +
                 quoted(prefix) + "/bin/")
                    .c_str());
    const Outcome o = run_program(prefix + "/bin/ocrpage", {"--json", sample("card_tc")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(json_text(o.out, "code_tables"), real(prefix + "/share/ocrkernel/codetables"));
    std::system(("rm -rf " + quoted(prefix) + " " + quoted(mine)).c_str());
}

}  // namespace
