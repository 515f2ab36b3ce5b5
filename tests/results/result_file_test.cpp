// The plain-text result through the public interface: WriteRecogntionResult
// with its name rules, folder, cap and refusal to follow a planted link or write
// through a hard link.
//
// The result file is a text stream: on Windows its line feeds are CR LF on disk,
// and it is read back with each CR LF as a line feed. There the result folder is
// the fixed c:\temp\ocrdbg\, which the tests make when it is missing and leave
// as they found it.
#include <gtest/gtest.h>

#include "dump_pages.h"

namespace {

using namespace dump_pages;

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

}  // namespace
