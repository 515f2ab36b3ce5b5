// Replacing a file whole: OCR_fopen_temp makes a new file beside the one to be
// replaced, OCR_rename puts it in that one's place (a file or a link, never what
// a link names, never a folder, FIFO or device), OCR_remove takes it away; and
// the faults that fail a write, a close or a rename.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "corral_testing.h"
#include "portable_files.h"

namespace {

// Runs OCR_fopen_temp, OCR_rename and OCR_remove in a temporary folder made for each test, and
// judges them by what the folder holds afterwards: names, bytes, file types and, off Windows,
// permissions. Faults are global to the process, so they are disarmed on both sides of a test. The
// fixture also counts open descriptors, the count before having to equal the count after, which
// catches a file left open by a refused or failed call as well as by the test itself.
struct Replace : ::testing::Test {
    std::string dir;
    int fds_before = 0;
    void SetUp() override {
        corral_fault_disarm_all();
        dir = ocrk_test::make_temp_dir(::testing::TempDir(), "ocrk_replace_");
        ASSERT_FALSE(dir.empty());
        // Counted last, so that whatever making the folder leaves open is in both counts.
        fds_before = ocrk_test::open_descriptors();
    }
    void TearDown() override {
        // A test that ends early at an ASSERT may leave a fault armed; it must not reach the next
        // test.
        corral_fault_disarm_all();
        EXPECT_EQ(ocrk_test::open_descriptors(), fds_before) << "a file was left open";
        // With an error code remove_all does not throw, so a failed clean-up cannot end the run.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    static void put(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string get(const std::string &p) { return ocrk_test::read_bytes(p); }
    // The bare names as a sorted set: a test compares the whole folder at once, whatever order the
    // iterator gives, and a stray file shows too.
    std::set<std::string> names() const {
        std::set<std::string> s;
        for (const auto &e : std::filesystem::directory_iterator(dir)) s.insert(e.path().filename().string());
        return s;
    }
    // A temporary file made beside the given name and closed; its name.
    static std::string temp_beside(const std::string &beside) {
        // Sized for the whole of beside, more than is needed, since only its folder part goes into
        // the new name.
        std::vector<char> name(beside.size() + CORRAL_TEMP_NAME_EXTRA, '?');
        OCR_FILE *f = OCR_fopen_temp(beside.c_str(), name.data(), name.size());
        // An empty name stands for a failure; a caller that collects names has to count the files
        // as well.
        if (!f) return "";
        OCR_fclose(f);
        return name.data();
    }
};

TEST_F(Replace, ATemporaryFileIsNewEmptyAndBesideItsName) {
    const std::string beside = path("data.bin");
    put(beside, "old");
#if !defined(_WIN32)
    // With this mask a file created with 0666 gets 0666 & ~027 = 0640, the value checked below.
    const mode_t mask = umask(027);
#endif
    std::vector<char> name(beside.size() + CORRAL_TEMP_NAME_EXTRA, '?');
    OCR_FILE *f = OCR_fopen_temp(beside.c_str(), name.data(), name.size());
#if !defined(_WIN32)
    // The mask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test.
    umask(mask);
#endif
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(OCR_fwrite("new", 1, 3, f), 3u);
    EXPECT_EQ(OCR_fclose(f), 0);
    const std::string temp = name.data();
    // the folder's own name, then ".ocrk-", twelve letters and digits, ".tmp"
    ASSERT_EQ(temp.size(), dir.size() + 1 + 6 + 12 + 4);
    // The offset 7 is the "/" and the six characters of ".ocrk-". The size asserted before keeps
    // these substr calls in range.
    EXPECT_EQ(temp.substr(0, dir.size() + 7), dir + "/.ocrk-");
    for (char c : temp.substr(dir.size() + 7, 12)) EXPECT_TRUE(std::isdigit(c) || std::islower(c)) << temp;
    EXPECT_EQ(temp.substr(temp.size() - 4), ".tmp");
    EXPECT_EQ(get(temp), "new");
    EXPECT_EQ(get(beside), "old") << "the file beside is not touched";
#if !defined(_WIN32)
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permissions of a new file";
#endif
    // every call makes a file of its own
    std::set<std::string> made = {temp};
    // insert answers false in second when the name was handed out before.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(made.insert(temp_beside(beside)).second);
    // 21 names made and data.bin give 22 entries. A single failed call would put "" in the set but
    // no file in the folder, and show here.
    EXPECT_EQ(names().size(), made.size() + 1);
}

TEST_F(Replace, ATemporaryFileThatCannotBeMadeLeavesNothing) {
    const std::string beside = path("data.bin");
    char name[512];
    // Filled with a byte that is not zero, so that the strlen at the end can only stop at a
    // terminator the call wrote.
    std::memset(name, '?', sizeof name);
    // the name needs the folder's part of beside, "/" included, and the room promised
    const size_t need = dir.size() + 1 + CORRAL_TEMP_NAME_EXTRA;
    // One byte short is refused; the same call with exactly need succeeds below, which fixes the
    // limit from both sides.
    EXPECT_EQ(OCR_fopen_temp(beside.c_str(), name, need - 1), nullptr) << "a name buffer too small";
    EXPECT_EQ(OCR_fopen_temp(nullptr, name, sizeof name), nullptr);
    EXPECT_EQ(OCR_fopen_temp(beside.c_str(), nullptr, sizeof name), nullptr);
    EXPECT_EQ(OCR_fopen_temp(path("no/such/folder/data.bin").c_str(), name, sizeof name), nullptr);
    // Has to come before the call that succeeds: none of the refused ones may leave a file behind.
    EXPECT_TRUE(names().empty());
    OCR_FILE *f = OCR_fopen_temp(beside.c_str(), name, need);
    ASSERT_NE(f, nullptr);
    OCR_fclose(f);
    // The name fills the buffer up to its terminator: "/", then 6 + 12 + 4 = 22 characters after
    // the folder, so the extra room is 23 with the terminator.
    EXPECT_EQ(std::strlen(name), need - 1);
}

TEST_F(Replace, RenameReplacesAFileOrALinkItself) {
    const std::string from = path("from"), to = path("to"), target = path("target"), link = path("link");
    put(from, "new");
    put(to, "old");
    EXPECT_EQ(OCR_rename(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(get(to), "new");
    // The source name is gone, so the file was moved and not copied.
    EXPECT_EQ(names(), (std::set<std::string>{"to"}));

    put(target, "the target's own");
    if (!ocrk_test::make_symlink(target, link)) {
        OCRK_NO_SYMLINK_MADE();
    }
    // The first rename used up this file, so it is made again.
    put(from, "newer");
    EXPECT_EQ(OCR_rename(from.c_str(), link.c_str()), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(get(link), "newer");
    EXPECT_EQ(get(target), "the target's own");
}

TEST_F(Replace, RenameLeavesAFolderAFifoOrADeviceAlone) {
    const std::string from = path("from"), folder = path("folder");
    put(from, "new");
    std::filesystem::create_directory(folder);
    // Both fail on every system: an existing folder, and a name whose folder does not exist.
    std::vector<std::string> places = {folder, path("missing/to")};
#if !defined(_WIN32)
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // POSIX rename would replace a FIFO by the file, so this refusal has to come from OCR_rename
    // itself.
    places.push_back(fifo);
    if (std::filesystem::exists("/dev/full")) places.push_back("/dev/full");
#endif
    for (const std::string &to : places) {
        SCOPED_TRACE(to);
        EXPECT_EQ(OCR_rename(from.c_str(), to.c_str()), -1);
        // The source has to survive each refusal, also because the next place is tried with the
        // same file.
        EXPECT_EQ(get(from), "new");
    }
    // Nor may the file have been moved into the folder under its own name.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
#if !defined(_WIN32)
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(std::filesystem::status("/dev/full").type(), std::filesystem::file_type::character);
    }
#endif
    EXPECT_EQ(OCR_rename(path("missing").c_str(), path("to").c_str()), -1);
    EXPECT_EQ(OCR_rename(nullptr, path("to").c_str()), -1);
    EXPECT_EQ(OCR_rename(from.c_str(), nullptr), -1);
    EXPECT_EQ(get(from), "new");
}

TEST_F(Replace, RemoveDeletesAFileOrALinkButNoFolder) {
    const std::string file = path("file"), target = path("target"), link = path("link"), folder = path("folder");
    put(file, "x");
    EXPECT_EQ(OCR_remove(file.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(OCR_remove(file.c_str()), -1);
    EXPECT_EQ(OCR_remove(nullptr), -1);
    std::filesystem::create_directory(folder);
    // The folder is empty, and the C library's remove would delete it on POSIX systems; OCR_remove
    // must not.
    EXPECT_EQ(OCR_remove(folder.c_str()), -1);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    put(target, "kept");
    if (ocrk_test::make_symlink(target, link)) {
        EXPECT_EQ(OCR_remove(link.c_str()), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(link));
        EXPECT_EQ(get(target), "kept");
    }
}

TEST_F(Replace, FaultsFailAWriteACloseOrARename) {
    const std::string file = path("file"), other = path("other");
    OCR_FILE *f = OCR_fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Armed with 2, the fault lets one write pass, fails the next and is then spent, so the third
    // succeeds. OCR_fprintf counts as a write like OCR_fwrite.
    corral_fault_arm(CORRAL_FAULT_WRITE, 2, 0);
    EXPECT_EQ(OCR_fwrite("ab", 1, 2, f), 2u);
    EXPECT_EQ(OCR_fwrite("cd", 1, 2, f), 0u) << "the second write fails";
    EXPECT_EQ(OCR_fprintf(f, "%s", "ef"), 2);
    corral_fault_arm(CORRAL_FAULT_WRITE, 1, 0);
    EXPECT_EQ(OCR_fprintf(f, "%s", "gh"), -1);
    // Arming starts the count anew: the three writes before it are not included.
    EXPECT_EQ(corral_fault_calls(CORRAL_FAULT_WRITE), 1);
    corral_fault_arm(CORRAL_FAULT_CLOSE, 1, 0);
    EXPECT_EQ(OCR_fclose(f), -1) << "the file is closed all the same";
    // The failed writes "cd" and "gh" left no bytes, and what the others wrote reached the file
    // although the close answered -1.
    EXPECT_EQ(get(file), "abef");

    corral_fault_arm(CORRAL_FAULT_RENAME, 1, 0);
    EXPECT_EQ(OCR_rename(file.c_str(), other.c_str()), -1);
    EXPECT_EQ(names(), (std::set<std::string>{"file"}));
    // The failed rename moved nothing and spent the fault, so the same call now goes through.
    EXPECT_EQ(OCR_rename(file.c_str(), other.c_str()), 0);
    EXPECT_EQ(names(), (std::set<std::string>{"other"}));
}

}  // namespace
