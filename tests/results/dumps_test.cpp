// Diagnostic dumps through the public interface: the block-list dump of a page
// built from the rendered business card, compared byte for byte with the golden
// files of tests/data/results/ (OCRK_WRITE_GOLDEN=1 rewrites them), the dump's
// appending and its answer when a write or the close fails (a full device, a
// file-size limit), the plain-text result with its name rules, folder, cap and
// refusal to follow a planted link or write through a hard link, the error word,
// the timer and the page trace.
//
// The pages are built in BIG5 (the display and the index code set both BIG5), so
// that a candidate's bytes in the dump are its BIG5 code.
//
// The dump and the result file are text streams: on Windows their line feeds are
// CR LF on disk, and they are read back with each CR LF as a line feed. There the
// result folder is the fixed c:\temp\ocrdbg\, which the tests make when it is
// missing and leave as they found it.
#include <gtest/gtest.h>
#include <stdlib.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "golden.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "ocrkernel/results.h"
#include "pool_fixture.h"
#include "portable_files.h"
#include "sample_pages.h"
#include "tree_fixture.h"

using ocrk_test::free_page;
using ocrk_test::PoolFixture;

namespace {

// ---- files ----------------------------------------------------------------------

// A file the library wrote as a text stream.
std::string read_file(const std::string &p) { return ocrk_test::read_text(p); }

void write_file(const std::string &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string golden_path(const std::string &name) {
    return sample_pages::source_dir() + "/tests/data/results/" + name;
}

// Compares a dump with its golden file byte for byte (line ends included).
void expect_golden(const std::string &name, const std::string &actual) {
    EXPECT_TRUE(ocrk_golden_check(name.c_str(), actual.data(), actual.size(), golden_path(name).c_str(), 0))
        << "the dump was:\n" << actual;
}

// ---- BIG5 text of the sample pages --------------------------------------------------

// The BIG5 bytes of a Unicode character, empty when it has none.
std::string big5_of(uint32_t cp) {
#if defined(_WIN32)
    // code page 950, the system's BIG5; the characters of the pages are all in
    // the basic plane
    if (cp > 0xFFFF) return "";
    const wchar_t in = static_cast<wchar_t>(cp);
    char out[8];
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, &in, 1, out, sizeof out, nullptr, &defaulted);
    return n <= 0 || defaulted ? "" : std::string(out, out + n);
#else
    iconv_t cd = iconv_open("BIG5", "UTF-32LE");
    if (cd == (iconv_t)-1) return "";
    unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                           static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
    char out[8];
    char *ip = reinterpret_cast<char *>(in), *op = out;
    size_t il = 4, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return r == (size_t)-1 ? "" : std::string(out, op);
#endif
}

uint16_t code_of(const std::string &big5) {
    return big5.size() == 2 ? uint16_t(uint8_t(big5[0]) << 8 | uint8_t(big5[1])) : uint8_t(big5[0]);
}

// ---- pages --------------------------------------------------------------------------

// The identifiers a line of the test page carries.
struct LineIds {
    uint32_t field_type;  // for the word and the characters' tags
    uint32_t serial;      // low byte of the word; with no_word the word stays 0
    bool no_word;
    int32_t fid, fid4dbs, score;
    bool by_fid;  // attribute 21
};

ocr_rect shifted(const sample_pages::Box &b, int dx, int dy) {
    return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
}

// One line of a sample page as characters: a space is a blank, an ASCII
// character a single-byte candidate widened by its look-alikes, any other
// character its BIG5 index with a neighbour and "?" behind it.
line_node *line_from(const sample_pages::Line &src, const LineIds &ids, bool with_ids) {
    line_node *l = line_alloc();
    l->direction = OCRK_DIR_HORIZONTAL;
    char_node **tail = &l->char_list;
    int j = 0;
    for (const sample_pages::Char &sc : src.chars) {
        char_node *c = char_alloc();
        const sample_pages::Box &box = sc.has_ink ? sc.ink : sc.cell;
        c->ori_coord = shifted(box, 0, 0);
        c->coord = shifted(box, 5, 6);
        if (sc.code == 0x20) {
            OCR_RecordSpaceInformation(c);
            c->char_type = OCRK_CHAR_BLANK;
        } else if (sc.code < 0x80) {
            c->cand_code[0] = -int32_t(sc.code);
            c->cand_dist[0] = 50;
            c->cand_count = 1;
            OCR_AppendOCRONresult(c);
        } else {
            const std::string b = big5_of(sc.code);
            EXPECT_EQ(b.size(), 2u) << std::hex << sc.code;
            const int32_t index = BIG5_to_index(code_of(b));
            c->cand_code[0] = index;
            c->cand_code[1] = index + 1;
            c->cand_code[2] = -63;
            c->cand_dist[0] = 120;
            c->cand_dist[1] = 180;
            c->cand_dist[2] = 400;
            c->cand_count = 3;
            c->char_type = OCRK_CHAR_DOUBLE;
        }
        c->eng_idx = static_cast<int8_t>(j % 7 - 3);
        c->confirm_idx = static_cast<int8_t>(j * 13 % 50);
        c->fid_tag = with_ids ? static_cast<int16_t>(OCR_GetTag4VEX5(ids.field_type)) : 0;
        *tail = c;
        tail = &c->next;
        ++j;
    }
    l->fid = ids.fid;
    l->fid4dbs = ids.fid4dbs;
    l->score = ids.score;
    l->fid4vex5 = with_ids && !ids.no_word ? OCR_GetFid4VEX5(ids.field_type) | ids.serial : 0;
    set_attribute(21, l->attr, ids.by_fid ? 1 : 0);
    UpdateLineInformation(l);
    return l;
}

char_node *nth(line_node *l, int n) {
    char_node *c = l->char_list;
    while (n-- > 0) c = c->next;
    return c;
}

subblock_node *subblock_of(std::vector<line_node *> lines) {
    subblock_node *s = subblock_alloc();
    s->direction = OCRK_DIR_HORIZONTAL;
    line_node **tail = &s->line_list;
    for (line_node *l : lines) {
        *tail = l;
        tail = &l->next;
    }
    UpdataSubblockInformation(s);
    return s;
}

block_node *block_of(std::vector<subblock_node *> subs) {
    block_node *b = block_alloc();
    ocr_rect ori = {32767, 32767, -32767, -32767}, box = ori;
    subblock_node **tail = &b->subblock_list;
    for (subblock_node *s : subs) {
        find_rectangle_boundary(&ori, &s->ori_coord);
        find_rectangle_boundary(&box, &s->coord);
        *tail = s;
        tail = &s->next;
    }
    b->ori_coord = ori;
    b->coord = box;
    return b;
}

const sample_pages::Page &sample(const char *name) {
    static std::vector<std::pair<std::string, sample_pages::Page>> pages;
    for (auto &p : pages)
        if (p.first == name) return p.second;
    sample_pages::Page page;
    std::string err;
    EXPECT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, page, &err)) << err;
    pages.emplace_back(name, page);
    return pages.back().second;
}

// The rendered card as two blocks: the name and title in one subblock, the
// company and its address, phone and mail lines in two more. One line carries no
// field word, the others words of several classes with serial numbers; attribute
// 21 is set on some. A second line list hangs from the last subblock, which the
// dump must leave out.
block_node *card_page(bool with_ids) {
    const sample_pages::Page &card = sample("card_tc");
    EXPECT_EQ(card.lines.size(), 8u);
    const LineIds ids[8] = {
        {0, 1, false, 1, 11, 40, true},     // name
        {0, 0, true, 0, 0, 12, false},      // romanized name: no word
        {21, 3, false, 3, 13, 77, false},   // title
        {28, 4, false, 4, 14, 95, true},    // company
        {28, 5, false, 4, 14, -5, false},   // company, romanized
        {31, 6, false, 6, 16, 40, true},    // address
        {45, 7, false, 7, 17, 100, false},  // phone
        {22, 255, false, 8, 18, 0, true},   // mail
    };
    std::vector<line_node *> lines;
    for (int i = 0; i < 8; ++i) lines.push_back(line_from(card.lines[i], ids[i], with_ids));
    nth(lines[3], 0)->cand_count = 0;             // no candidates: ten blank cells
    nth(lines[5], 1)->cand_code[2] = 13081;       // an unassigned Hong Kong class: code 0 ends the cells
    nth(lines[6], 2)->fid_tag = int16_t(0x8001);  // a negative tag
    nth(lines[4], 1)->cand_count = 12;            // a count past the slots: ten cells
    subblock_node *last = subblock_of({lines[5], lines[6], lines[7]});
    last->line_list2 = duplicate_line(lines[7]);
    block_node *first = block_of({subblock_of({lines[0], lines[1], lines[2]})});
    first->next = block_of({subblock_of({lines[3], lines[4]}), last});
    return first;
}

// The first two lines of the English page, with identifiers but no field word
// anywhere, after an empty block and beside an empty subblock and an empty line.
block_node *plain_page() {
    const sample_pages::Page &en = sample("page_en");
    const LineIds ids = {14, 9, true, 3, 7, 50, true};
    line_node *a = line_from(en.lines[0], ids, false);
    line_node *b = line_from(en.lines[1], {14, 9, true, 5, 0, 60, false}, false);
    for (char_node *c = a->char_list; c; c = c->next) c->fid_tag = 0x0101;
    line_node *empty = line_alloc();
    empty->fid = 9;
    block_node *lead = block_of({});
    lead->next = block_of({subblock_of({a, empty, b}), subblock_of({})});
    return lead;
}


// The BIG5 text of the first lines of the card, as the result file holds it.
std::string card_line_text(int i) {
    std::string t;
    for (const sample_pages::Char &c : sample("card_tc").lines[i].chars)
        t += c.code < 0x80 ? std::string(1, char(c.code)) : big5_of(c.code);
    return t;
}

// Every test starts with closed pools and BIG5 on both sides, and gets a fresh
// folder of its own; no file may stay open.
struct Dumps : PoolFixture {
    std::string dir;
    int fds_before = 0;
    void SetUp() override {
        PoolFixture::SetUp();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        dir = ocrk_test::make_temp_dir(::testing::TempDir(), "ocrk_dumps_");
        ASSERT_FALSE(dir.empty());
        fds_before = ocrk_test::open_descriptors();
    }
    void TearDown() override {
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        EXPECT_EQ(ocrk_test::open_descriptors(), fds_before) << "a file was left open";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        PoolFixture::TearDown();
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    std::string dump(const block_node *page, const std::string &name) {
        EXPECT_EQ(DumpBlockListInformationToFile(page, path(name).c_str()), 1);
        return read_file(path(name));
    }
};

// ---- the block-list dump ------------------------------------------------------------

TEST_F(Dumps, TheCardMatchesItsGoldenFile) {
    block_node *page = card_page(true);
    const std::string text = dump(page, "card.txt");
    expect_golden("dump_card.txt", text);
    // what the golden file must show, independently of it
    EXPECT_EQ(text.rfind("\n\n   Block ori_coord: ", 0), 0u);
    EXPECT_NE(text.find(" Fid: 0   Fid4DBS: 0   Fid4VEX5: 0x00000000  { SN:  0  Score: 12  by Fid_all } "),
              std::string::npos)
        << "the line without a word still shows its identifiers";
    EXPECT_NE(text.find("Fid4VEX5: 0x06030206  { SN:  6  Score:140  by Fid } "), std::string::npos);
    EXPECT_NE(text.find("Fid4VEX5: 0x0d0000ff  { SN:255  Score:100  by Fid } "), std::string::npos);
    EXPECT_NE(text.find("   FidTag: 0xffff8001 "), std::string::npos);
    EXPECT_NE(text.find("\n    Char ori_coord: "), std::string::npos);
    EXPECT_EQ(text.back(), ' ') << "no final line feed";
    // line_list2 is not dumped: the card has 8 lines, 3 subblocks, 2 blocks
    auto count = [&](const std::string &what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("    Line ori_coord"), 8);
    EXPECT_EQ(count("    Sblk ori_coord"), 3);
    EXPECT_EQ(count("   Block ori_coord"), 2);
    EXPECT_EQ(count("    Char ori_coord"), 185);
    free_page(page);
}

TEST_F(Dumps, APageWithoutFieldWordsMatchesItsGoldenFileAndShowsNoIdentifiers) {
    block_node *page = plain_page();
    const std::string text = dump(page, "plain.txt");
    expect_golden("dump_plain.txt", text);
    for (const char *absent : {"Fid", "SN", "Score", "FidTag"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    free_page(page);
}

TEST_F(Dumps, TwoDumpsIntoOneFileFollowEachOther) {
    block_node *card = card_page(true), *plain = plain_page();
    write_file(path("both.txt"), "already here");
    EXPECT_EQ(DumpBlockListInformationToFile(card, path("both.txt").c_str()), 1);
    EXPECT_EQ(DumpBlockListInformationToFile(plain, path("both.txt").c_str()), 1);
    const std::string both = read_file(path("both.txt"));
    const std::string first = dump(card, "card.txt"), second = dump(plain, "plain.txt");
    EXPECT_TRUE(both == "already here" + first + second);
    free_page(card);
    free_page(plain);
}

TEST_F(Dumps, TellingEntriesByteForByte) {
    block_node *b = block_alloc();
    b->ori_coord = {1, 2, 300, 40};
    b->coord = {5, 6, 304, 44};
    subblock_node *s = b->subblock_list = subblock_alloc();
    s->ori_coord = {-1, -22, 3333, 44444};
    line_node *l = s->line_list = line_alloc();
    l->fid4vex5 = 0x06030205;
    l->score = 40;
    l->fid = -2;
    l->fid4dbs = 12345;
    ASSERT_EQ(set_attribute(21, l->attr, 1), 1);
    char_node *c = l->char_list = char_alloc();
    c->cand_count = 2;
    c->cand_code[0] = -65;
    c->cand_code[1] = BIG5_to_index(0xB0A1);
    c->eng_idx = -7;
    c->confirm_idx = 127;
    c->fid_tag = 0x0604;
    const std::string expected = std::string("\n\n   Block ori_coord: (   1,    2) ( 300,   40)     coord: (   5,    6) ( 304,   44) ") +
        "\n\n    Sblk ori_coord: (  -1,  -22) (3333, 44444)     coord: (   0,    0) (   0,    0) " +
        "\n\n    Line ori_coord: (   0,    0) (   0,    0)     coord: (   0,    0) (   0,    0) " +
        " Fid: -2   Fid4DBS: 12345   Fid4VEX5: 0x06030205 " + " { SN:  5  Score:140  by Fid } " +
        "\n    Char ori_coord: (   0,    0) (   0,    0)     coord: (   0,    0) (   0,    0) " +
        " A\xB0\xA1" + std::string(16, ' ') + " EngIDX: -7   ConfirmIdx:127 " + "   FidTag: 0x0604 ";
    EXPECT_EQ(dump(b, "one.txt"), expected);
    // attribute 21 off: the score as it is and the other note
    set_attribute(21, l->attr, 0);
    const std::string off = dump(b, "off.txt");
    EXPECT_NE(off.find(" { SN:  5  Score: 40  by Fid_all } "), std::string::npos);
    block_free(b);
}

TEST_F(Dumps, CellsAndTextAreInTheDisplayCodeSet) {
    // the recognizer works in GB, the application reads BIG5: 国 shows as 國
    SetCodeParameter(CODE_BIG5, CODE_GB);
    line_node *l = line_alloc();
    char_node *c = l->char_list = char_alloc();
    c->cand_count = 2;
    c->cand_code[0] = GB_to_index(0xB9FA);
    c->cand_code[1] = -65;
    block_node *b = block_of({subblock_of({l})});
    const std::string text = dump(b, "gb.txt");
    EXPECT_NE(text.find("\xB0\xEA A" + std::string(16, ' ') + " EngIDX:"), std::string::npos);
    block_free(b);
}

TEST_F(Dumps, RefusedWithoutPageNameOrFile) {
    block_node *page = plain_page();
    EXPECT_EQ(DumpBlockListInformationToFile(nullptr, path("x.txt").c_str()), 0);
    EXPECT_EQ(DumpBlockListInformationToFile(page, nullptr), 0);
    EXPECT_EQ(DumpBlockListInformationToFile(page, dir.c_str()), 0) << "a folder cannot be opened";
    EXPECT_EQ(DumpBlockListInformationToFile(page, path("no/such/folder.txt").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("x.txt")));
    free_page(page);
}

#if !defined(_WIN32)
// The dump run in a child process whose files may grow to limit bytes: a write
// past that fails (EFBIG, the signal ignored). Answers the dump's result, or -1
// when the child did not get that far.
int dump_within(const block_node *page, const std::string &name, rlim_t limit) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit r = {limit, limit};
        _exit(setrlimit(RLIMIT_FSIZE, &r) == 0 ? DumpBlockListInformationToFile(page, name.c_str()) : 99);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    return WEXITSTATUS(status);
}
#endif

TEST_F(Dumps, AWriteOrTheCloseThatFailsAnswers0) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows offers no full disk or file-size limit to a test (NUL takes every write)";
#else
    // the card fills the stream's buffer many times over; a lone block stays in
    // it until the close
    block_node *card = card_page(true), *lone = block_alloc();
    const std::string card_text = dump(card, "card.txt"), lone_text = dump(lone, "lone.txt");
    ASSERT_GT(card_text.size(), 2u * BUFSIZ);
    ASSERT_LT(lone_text.size(), 200u);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(DumpBlockListInformationToFile(card, "/dev/full"), 0) << "a write fails";
        EXPECT_EQ(DumpBlockListInformationToFile(lone, "/dev/full"), 0) << "the close fails";
    }
    const std::string before = "already here";
    const struct {
        const char *why;
        const block_node *page;
        const std::string &text;
        rlim_t limit;
        int result;
    } cases[] = {
        {"a write fails part way", card, card_text, 1000, 0},
        {"the close fails", lone, lone_text, before.size() + 40, 0},
        {"nothing fits", lone, lone_text, before.size(), 0},
        {"the whole dump fits", card, card_text, before.size() + card_text.size(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        write_file(path("limited.txt"), before);
        EXPECT_EQ(dump_within(c.page, path("limited.txt"), c.limit), c.result);
        // appended as ever: what went out before the failure may stay
        const std::string got = read_file(path("limited.txt"));
        EXPECT_LE(got.size(), c.limit);
        EXPECT_TRUE(got == (before + c.text).substr(0, got.size())) << got;
        EXPECT_GE(got.size(), before.size());
        if (c.result == 1) {
            EXPECT_EQ(got.size(), before.size() + c.text.size());
        }
    }
    free_page(card);
    block_free(lone);
#endif
}

// ---- the plain-text result ------------------------------------------------------------

// Runs WriteRecogntionResult with its result folder ready, and answers what the
// folder then holds. Elsewhere than on Windows the folder is taken from the
// environment variable, set to dir. On Windows it is the fixed c:\temp\ocrdbg\:
// the fixture makes it when it is missing, sees only what the test adds to it,
// and removes that and what it made afterwards; a mutex of that name keeps
// programs that share the drive (the 32-bit and the 64-bit suite) out of each
// other's way.
struct Results : Dumps {
#if defined(_WIN32)
    static constexpr bool fixed_folder = true;
    HANDLE lock = nullptr;
    std::set<std::string> found;       // what the folder held before the test
    std::vector<std::string> made;     // the folders the fixture made, innermost last
#else
    static constexpr bool fixed_folder = false;
    std::vector<std::pair<std::string, std::string>> saved;
#endif
    std::string folder;  // the result folder, without its closing separator

    void SetUp() override {
        Dumps::SetUp();
#if defined(_WIN32)
        lock = CreateMutexA(nullptr, FALSE, "ocrk_test_result_folder");
        ASSERT_NE(lock, nullptr);
        const DWORD waited = WaitForSingleObject(lock, 120000);
        ASSERT_TRUE(waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) << "the result folder stayed busy";
        folder = "c:\\temp\\ocrdbg";
        for (const char *f : {"c:\\temp", "c:\\temp\\ocrdbg"}) {
            std::error_code ec;
            if (std::filesystem::create_directory(f, ec)) made.push_back(f);
            ASSERT_TRUE(std::filesystem::is_directory(f)) << f << ": " << ec.message();
        }
        for (const auto &e : std::filesystem::directory_iterator(folder)) found.insert(e.path().filename().string());
#else
        for (const char *name : {OCRK_RESULT_DIR_ENV, "XDG_CACHE_HOME", "HOME"}) {
            const char *v = std::getenv(name);
            saved.emplace_back(name, v ? v : std::string(1, '\0'));
        }
        ocrk_test::set_env(OCRK_RESULT_DIR_ENV, dir);
        folder = dir;
#endif
    }
    void TearDown() override {
#if defined(_WIN32)
        std::error_code ec;
        if (!folder.empty())
            for (const std::string &f : files()) std::filesystem::remove_all(out(f), ec);
        for (auto it = made.rbegin(); it != made.rend(); ++it) std::filesystem::remove(*it, ec);
        if (lock) {
            ReleaseMutex(lock);
            CloseHandle(lock);
        }
#else
        for (const auto &[name, value] : saved) {
            if (value == std::string(1, '\0'))
                ocrk_test::unset_env(name.c_str());
            else
                ocrk_test::set_env(name.c_str(), value);
        }
#endif
        Dumps::TearDown();
    }
    // The result file of that name.
    std::string out(const std::string &name) const { return folder + (fixed_folder ? "\\" : "/") + name; }
    // What the test added to the result folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (const auto &e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
#if defined(_WIN32)
            if (found.count(name)) continue;
#endif
            v.push_back(name);
        }
        std::sort(v.begin(), v.end());
        return v;
    }
};

line_node *line_of_bytes(const std::string &text, int no_break) {
    line_node *l = line_alloc();
    OCR_AppendStringToLineStructure(text.c_str(), 0, l);
    l->no_break = no_break;
    return l;
}

TEST_F(Results, TheCardLineByLine) {
    block_node *page = card_page(true);
    // lines 0 and 5 run on into the next
    page->subblock_list->line_list->no_break = 1;
    page->next->subblock_list->next->line_list->no_break = 7;
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\card01.jpg", page), 1);
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += card_line_text(i) + (i == 0 || i == 5 ? "" : "\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"card01.txt"}));
    EXPECT_TRUE(read_file(out("card01.txt")) == expected) << read_file(out("card01.txt"));
    // written again: the file is replaced, not appended to
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\card01.jpg", page), 1);
    EXPECT_TRUE(read_file(out("card01.txt")) == expected);
    free_page(page);
}

TEST_F(Results, FourCharactersOnTwoLinesThatRunOn) {
    block_node *b = block_of({subblock_of({line_of_bytes("AB", 1), line_of_bytes("CD", 0)})});
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\abcd.tif", b), 1);
    EXPECT_EQ(read_file(out("abcd.txt")), "ABCD\n");
    EXPECT_EQ(ocrk_test::read_bytes(out("abcd.txt")), ocrk_test::text_on_disk("ABCD\n")) << "a text stream";
    block_free(b);
}

TEST_F(Results, TheBaseNameMayNameNoOtherFolder) {
    block_node *b = block_of({subblock_of({line_of_bytes("X", 0)})});
    const std::string folder259 = "d:\\" + std::string(259 - 3 - 1 - 8, 'f') + "\\";
    const struct {
        const char *why;
        std::string image;
        int result;
        const char *file;  // what the folder holds afterwards, or null
    } cases[] = {
        {"the usual name", "d:\\scans\\card01.jpg", 1, "card01.txt"},
        {"a dot in the base name", "d:\\scans\\card.v2.jpg", 1, "card.v2.txt"},
        {"dots in the folder names", "d:\\a.b\\c.d\\card.jpg", 1, "card.txt"},
        {"a base that merely starts with two dots", "d:\\x\\..card.jpg", 1, "..card.txt"},
        {"a name of 259 bytes", folder259 + "card.jpg", 1, "card.txt"},
        {"no backslash", "card01.jpg", 0, nullptr},
        {"a POSIX path has no backslash", "/home/u/card01.jpg", 0, nullptr},
        {"no dot", "d:\\scans\\card01", 0, nullptr},
        {"the only dot is in a folder name", "d:\\scans.v2\\card01", 0, nullptr},
        // ".txt" behind them keeps these inside the folder
        {"an empty base name", "d:\\scans\\.jpg", 1, ".txt"},
        {"the base name .", "d:\\scans\\..jpg", 1, "..txt"},
        {"the base name ..", "d:\\scans\\...jpg", 1, "...txt"},
        {"a separator in the base name", "d:\\scans\\sub/card.jpg", 0, nullptr},
        {"a way out of the folder", "d:\\scans\\../../etc/card.jpg", 0, nullptr},
        {"a name of 260 bytes, whose first 259 would do", folder259 + "card.jpgx", 0, nullptr},
        // a colon names a drive or a stream of a file on Windows, and is an
        // ordinary character elsewhere
        {"a colon in the base name", "d:\\scans\\c:card.jpg", fixed_folder ? 0 : 1,
         fixed_folder ? nullptr : "c:card.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::error_code ec;
        for (const auto &f : files()) std::filesystem::remove(out(f), ec);
        EXPECT_EQ(WriteRecogntionResult(c.image.c_str(), b), c.result);
        if (c.file) {
            EXPECT_EQ(files(), (std::vector<std::string>{c.file}));
        } else {
            EXPECT_TRUE(files().empty());
        }
    }
    EXPECT_EQ(WriteRecogntionResult(nullptr, b), 0);
    block_free(b);
}

TEST_F(Results, NamesAreNeverCut) {
    block_node *b = block_of({subblock_of({line_of_bytes("X", 0)})});
    // the result name is the folder, its separator, the base and ".txt": at most
    // 259 bytes
    const size_t room = 259 - folder.size() - 1 - 4;
    ASSERT_GT(room, 10u);
    ASSERT_LE(3 + room + 1 + 4, 259u) << "the image name itself would be too long";
    const std::string fits(room, 'n'), too_long(room + 1, 'n');
    EXPECT_EQ(WriteRecogntionResult(("d:\\" + too_long + ".jpg").c_str(), b), 0);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(WriteRecogntionResult(("d:\\" + fits + ".jpg").c_str(), b), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{fits + ".txt"}));
#if !defined(_WIN32)
    // the folder with its "/" already there (the fixed Windows folder always
    // carries its separator, as above)
    ocrk_test::set_env(OCRK_RESULT_DIR_ENV, dir + "/");
    std::filesystem::remove(out(fits + ".txt"));
    EXPECT_EQ(WriteRecogntionResult(("d:\\" + fits + ".jpg").c_str(), b), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{fits + ".txt"}));
#endif
    block_free(b);
}

TEST_F(Results, APlantedLinkIsNotFollowed) {
    block_node *b = block_of({subblock_of({line_of_bytes("X", 0)})});
    const std::string outside = path("outside.txt");
    write_file(outside, "keep");
    if (!ocrk_test::make_symlink(outside, out("card01.txt"))) {
        block_free(b);
        OCRK_NO_SYMLINK_MADE();
    }
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\card01.jpg", b), 1) << "a failed open is not reported";
    EXPECT_EQ(read_file(outside), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(out("card01.txt")));
    block_free(b);
}

TEST_F(Results, AHardLinkIsNotWrittenThrough) {
    block_node *b = block_of({subblock_of({line_of_bytes("X", 0)})});
    const std::string outside = path("outside.txt");
    write_file(outside, "keep");
    std::error_code ec;
    std::filesystem::create_hard_link(outside, out("card01.txt"), ec);
    if (ec) {
        block_free(b);
#if defined(_WIN32)
        GTEST_SKIP() << "no hard link from " << dir << " into " << folder << ": " << ec.message();
#else
        FAIL() << "no hard link made: " << ec.message();
#endif
    }
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\card01.jpg", b), 1) << "a failed open is not reported";
    EXPECT_EQ(read_file(outside), "keep");
    EXPECT_EQ(read_file(out("card01.txt")), "keep");
    EXPECT_TRUE(std::filesystem::equivalent(outside, out("card01.txt")));
    block_free(b);
}

TEST_F(Results, AFifoOrAFolderAtThePlaceIsNotOpened) {
    block_node *b = block_of({subblock_of({line_of_bytes("X", 0)})});
    std::filesystem::create_directory(out("folder.txt"));
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\folder.jpg", b), 1);
    EXPECT_TRUE(std::filesystem::is_directory(out("folder.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(out("folder.txt")));
#if !defined(_WIN32)
    // (Windows has no FIFO to plant in a folder: its pipes have a namespace of
    // their own, and a device name such as nul.txt takes what is written to it
    // without a trace; nofollow_test refuses both.)
    ASSERT_EQ(mkfifo(out("fifo.txt").c_str(), 0600), 0);
    EXPECT_EQ(WriteRecogntionResult("d:\\scans\\fifo.jpg", b), 1);
    EXPECT_EQ(std::filesystem::status(out("fifo.txt")).type(), std::filesystem::file_type::fifo);
#endif
    block_free(b);
}

TEST_F(Results, TheFolderSetting) {
    block_node *b = block_of({subblock_of({line_of_bytes("X", 0)})});
#if defined(_WIN32)
    // the folder is fixed: the variable does not move it
    ocrk_test::set_env(OCRK_RESULT_DIR_ENV, dir);
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\one.jpg", b), 1);
    EXPECT_EQ(read_file(out("one.txt")), "X\n");
    EXPECT_FALSE(std::filesystem::exists(path("one.txt")));
    ocrk_test::unset_env(OCRK_RESULT_DIR_ENV);
    // the folder is never made: without it nothing is written, and that is no failure
    if (made.empty() || made.back() != folder) {
        block_free(b);
        GTEST_SKIP() << folder << " was there before the test and is not taken away to see that";
    }
    std::filesystem::remove(out("one.txt"));
    std::filesystem::remove(folder);
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\two.jpg", b), 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
    made.pop_back();
    folder.clear();
#else
    ocrk_test::unset_env(OCRK_RESULT_DIR_ENV);
    // the cache folder of the user, when it is absolute
    const std::string cache = path("cache"), home = path("home");
    std::filesystem::create_directories(cache + "/ocrdbg");
    std::filesystem::create_directories(home + "/.cache/ocrdbg");
    ocrk_test::set_env("XDG_CACHE_HOME", cache);
    ocrk_test::set_env("HOME", home);
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\one.jpg", b), 1);
    EXPECT_EQ(read_file(cache + "/ocrdbg/one.txt"), "X\n");
    // a relative cache folder does not count: the one under HOME is taken
    ocrk_test::set_env("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\two.jpg", b), 1);
    EXPECT_EQ(read_file(home + "/.cache/ocrdbg/two.txt"), "X\n");
    // the folder is never made: without it nothing is written, and that is no failure
    std::filesystem::remove_all(home + "/.cache");
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\three.jpg", b), 1);
    EXPECT_FALSE(std::filesystem::exists(home + "/.cache"));
    // no folder at all
    ocrk_test::unset_env("XDG_CACHE_HOME");
    ocrk_test::unset_env("HOME");
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\four.jpg", b), 1);
    // an empty variable counts as unset
    ocrk_test::set_env(OCRK_RESULT_DIR_ENV, "");
    ocrk_test::set_env("HOME", home);
    std::filesystem::create_directories(home + "/.cache/ocrdbg");
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\five.jpg", b), 1);
    EXPECT_TRUE(std::filesystem::exists(home + "/.cache/ocrdbg/five.txt"));
#endif
    block_free(b);
}

TEST_F(Results, TheTextStopsAt8191BytesWithoutSplittingACharacter) {
    const struct {
        const char *why;
        std::string text;
        int no_break;
        std::string expected;
    } cases[] = {
        {"longer than the cap", std::string(9000, 'A'), 0, std::string(8191, 'A')},
        {"a line feed that does not fit", std::string(8191, 'A'), 0, std::string(8191, 'A')},
        {"the line feed as the last byte", std::string(8190, 'A'), 0, std::string(8190, 'A') + "\n"},
        {"a double-byte character is not split", std::string(8190, 'A') + "\xA4\xA4", 1,
         std::string(8190, 'A')},
        {"a double-byte character as the last two bytes", std::string(8189, 'A') + "\xA4\xA4", 1,
         std::string(8189, 'A') + "\xA4\xA4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        block_node *b = block_of({subblock_of({line_of_bytes(c.text, c.no_break), line_of_bytes("B", 0)})});
        EXPECT_EQ(WriteRecogntionResult("d:\\s\\cap.jpg", b), 1);
        const std::string got = read_file(out("cap.txt"));
        EXPECT_EQ(got.size(), c.expected.size());
        EXPECT_TRUE(got == c.expected);
        block_free(b);
    }
}

TEST_F(Results, TheTextIsInTheDisplayCodeSet) {
    SetCodeParameter(CODE_BIG5, CODE_GB);
    line_node *l = line_alloc();
    OCR_AppendStringToLineStructure("\xB0\xEA" "A", 0, l);  // 國 read as BIG5, kept as GB's 国
    EXPECT_EQ(l->char_list->cand_code[0], GB_to_index(0xB9FA));
    block_node *b = block_of({subblock_of({l})});
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\gb.jpg", b), 1);
    EXPECT_EQ(read_file(out("gb.txt")), "\xB0\xEA" "A\n");
    block_free(b);
}

TEST_F(Results, ACharacterWithoutACodeLeavesNoZeroByte) {
    // under the English index set a double-byte index has no code (0): it adds
    // nothing, and the text behind it is still written
    SetCodeParameter(CODE_ENGLISH, CODE_ENGLISH);
    line_node *l = line_of_bytes("AB", 0);
    l->char_list->next->cand_code[0] = 100;
    block_node *b = block_of({subblock_of({l, line_of_bytes("CD", 0)})});
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\zero.jpg", b), 1);
    EXPECT_EQ(read_file(out("zero.txt")), "A\nCD\n");
    block_free(b);
    EXPECT_EQ(WriteRecogntionResult("d:\\s\\empty.jpg", nullptr), 1);
    EXPECT_EQ(read_file(out("empty.txt")), "");
}

// ---- the error word, the timer, the trace -----------------------------------------------

TEST(ErrorWord, KeepsTheLow16Bits) {
    EXPECT_EQ(get_OCR_error(), 0) << "0 at load";
    const struct {
        int32_t set;
        int16_t stored;
    } cases[] = {{70000, 4464}, {-1, -1}, {0x18000, -32768}, {0x7FFF, 32767}, {0, 0}, {-70000, -4464}};
    for (const auto &c : cases) {
        EXPECT_EQ(set_OCR_error(c.set), c.stored) << c.set;
        EXPECT_EQ(get_OCR_error(), c.stored) << c.set;
    }
}

TEST_F(Dumps, TimerAndTraceChangeAndPrintNothing) {
    EXPECT_EQ(OCR_Timer(), 1);
    ocrk_test::PageBuilder builder;
    block_node *page = builder.page();
    const std::string before = ocrk_test::snapshot(ocrk_test::walk(page));
    EXPECT_EQ(TracePageInformation(page), 1);
    EXPECT_EQ(TracePageInformation(nullptr), 1);
    EXPECT_EQ(ocrk_test::snapshot(ocrk_test::walk(page)), before);
    EXPECT_EQ(console(), "");
    free_page(page);
}

}  // namespace
