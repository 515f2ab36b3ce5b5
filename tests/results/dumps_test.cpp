// The block-list dump through the public interface: a page built from the
// rendered business card, compared byte for byte with the golden files of
// tests/data/results/ (OCRK_WRITE_GOLDEN=1 rewrites them), the dump's appending
// and its answer when a write or the close fails (a full device, a file-size
// limit); the error word, the timer and the page trace.
//
// The dump is a text stream: on Windows its line feeds are CR LF on disk, and it
// is read back with each CR LF as a line feed.
#include <gtest/gtest.h>

#include "dump_pages.h"
#include "golden.h"

namespace {

using namespace dump_pages;

std::string golden_path(const std::string &name) {
    return sample_pages::source_dir() + "/tests/data/results/" + name;
}

// Compares a dump with its golden file byte for byte (line ends included).
void expect_golden(const std::string &name, const std::string &actual) {
    EXPECT_TRUE(ocrk_golden_check(name.c_str(), actual.data(), actual.size(), golden_path(name).c_str(), 0))
        << "the dump was:\n" << actual;
}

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
