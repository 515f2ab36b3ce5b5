// OCR_fopen_nofollow, the open for a place others may reach: a symbolic link, a
// FIFO, a device or a folder planted at the name is refused without touching
// what it points to, and so is a hard link by a mode that writes; a regular file
// is emptied only after those checks; the modes act as OCR_fopen's. And
// OCR_fopen_regular, the open of a source, which follows a link but refuses the
// rest alike. On Windows a named pipe stands for the FIFO and NUL for the device.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "corral_testing.h"
#include "portable_files.h"

namespace {

struct NoFollow : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = ocrk_test::make_temp_dir(::testing::TempDir(), "ocrk_nofollow_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    static void put(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string get(const std::string &p) { return ocrk_test::read_bytes(p); }
};

TEST_F(NoFollow, WritesAndAppendsLikeFopen) {
    const std::string p = path("out.txt");
    put(p, "old contents");
    OCR_FILE *f = OCR_fopen_nofollow(p.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    OCR_fprintf(f, "%s", "new");
    EXPECT_EQ(OCR_fclose(f), 0);
    EXPECT_EQ(get(p), "new");

    f = OCR_fopen_nofollow(p.c_str(), "a+");
    ASSERT_NE(f, nullptr);
    OCR_fprintf(f, "%d", 42);
    OCR_fclose(f);
    EXPECT_EQ(get(p), "new42");

    f = OCR_fopen_nofollow(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {0};
    EXPECT_EQ(OCR_fread(buf, 1, sizeof buf, f), 5u);
    OCR_fclose(f);

    const std::string fresh = path("fresh.txt");
    f = OCR_fopen_nofollow(fresh.c_str(), "w");
    ASSERT_NE(f, nullptr);
    OCR_fclose(f);
    EXPECT_TRUE(std::filesystem::is_regular_file(fresh));
    EXPECT_EQ(OCR_fopen_nofollow(path("missing.txt").c_str(), "r"), nullptr);
}

const char *const all_modes[] = {"w+", "w", "a+", "r", "wb", "ab", "rb+", "rt", "wt+"};

TEST_F(NoFollow, RefusesALinkLeavingItAndItsTargetAlone) {
    const std::string target = path("target.txt");
    put(target, "keep me");
    const std::string link = path("link.txt"), dangling = path("dangling.txt");
    if (!ocrk_test::make_symlink(target, link)) {
        OCRK_NO_SYMLINK_MADE();
    }
    ASSERT_TRUE(ocrk_test::make_symlink(path("nowhere.txt"), dangling));
    for (const char *mode : all_modes) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(OCR_fopen_nofollow(link.c_str(), mode), nullptr);
        EXPECT_EQ(OCR_fopen_nofollow(dangling.c_str(), mode), nullptr);
    }
    EXPECT_EQ(get(target), "keep me");
    EXPECT_FALSE(std::filesystem::exists(path("nowhere.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // plain fopen follows the link: the reason for the separate open
    OCR_FILE *f = OCR_fopen(link.c_str(), "r");
    ASSERT_NE(f, nullptr);
    OCR_fclose(f);
}

TEST_F(NoFollow, AModeThatWritesRefusesAFileWithAnotherName) {
    const std::string target = path("target.txt"), link = path("link.txt");
    put(target, "keep me");
    std::error_code ec;
    std::filesystem::create_hard_link(target, link, ec);
    if (ec) {
#if defined(_WIN32)
        GTEST_SKIP() << "this Windows system makes no hard link here: " << ec.message();
#else
        FAIL() << "no hard link made: " << ec.message();
#endif
    }
    // (mingw's hard_link_count always answers 1; equivalent compares the files)
    ASSERT_TRUE(std::filesystem::equivalent(target, link));
    for (const char *mode : all_modes) {
        SCOPED_TRACE(mode);
        const bool writes = mode[0] != 'r' || std::string(mode).find('+') != std::string::npos;
        for (const std::string &name : {link, target}) {
            OCR_FILE *f = OCR_fopen_nofollow(name.c_str(), mode);
            EXPECT_EQ(f == nullptr, writes) << name;
            if (f) OCR_fclose(f);
        }
    }
    EXPECT_EQ(get(target), "keep me");
    EXPECT_TRUE(std::filesystem::equivalent(target, link));
    // once the other name is gone the file is written as any other
    std::filesystem::remove(link);
    OCR_FILE *f = OCR_fopen_nofollow(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    OCR_fclose(f);
    EXPECT_EQ(get(target), "");
}

#if defined(_WIN32)
// A named pipe with a server end waiting, as a FIFO planted at the name.
struct Pipe {
    std::string name;
    HANDLE server;
    explicit Pipe(const std::string &n) : name("\\\\.\\pipe\\" + n) {
        server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                  PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
    }
    ~Pipe() {
        if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    }
    bool made() const { return server != INVALID_HANDLE_VALUE; }
    // bytes a client wrote and the server has not read
    DWORD waiting() const {
        DWORD n = 0;
        PeekNamedPipe(server, nullptr, 0, nullptr, &n, nullptr);
        return n;
    }
};
#endif

TEST_F(NoFollow, RefusesAFifoADeviceAndAFolder) {
#if !defined(_WIN32)
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
    for (const char *mode : all_modes) {
        SCOPED_TRACE(mode);
#if defined(_WIN32)
        // a fresh pipe each time: a refused open may still have taken its instance
        Pipe pipe("ocrk_nofollow_" + std::to_string(GetCurrentProcessId()) + "_" + mode);
        ASSERT_TRUE(pipe.made());
        EXPECT_EQ(OCR_fopen_nofollow(pipe.name.c_str(), mode), nullptr);
        EXPECT_EQ(pipe.waiting(), 0u);
        EXPECT_EQ(OCR_fopen_nofollow("NUL", mode), nullptr);
#else
        EXPECT_EQ(OCR_fopen_nofollow(fifo.c_str(), mode), nullptr);
        EXPECT_EQ(OCR_fopen_nofollow("/dev/null", mode), nullptr);
#endif
        EXPECT_EQ(OCR_fopen_nofollow(dir.c_str(), mode), nullptr);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir));
#if !defined(_WIN32)
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
#endif
}

// OCR_fopen_regular reads what a symbolic link names, but refuses what is no
// regular file as OCR_fopen_nofollow does, and opens for reading only.
TEST_F(NoFollow, RegularFollowsALinkAndRefusesAFifoADeviceAndAFolder) {
    const std::string target = path("target.txt"), link = path("link.txt"), fresh = path("fresh.txt");
    put(target, "read me");
    std::vector<std::string> files = {target};
    if (ocrk_test::make_symlink(target, link)) files.push_back(link);
#if !defined(_WIN32)
    ASSERT_EQ(files.size(), 2u) << "no symbolic link made";
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
    for (const char *mode : {"r", "rb", "rt"}) {
        SCOPED_TRACE(mode);
        for (const std::string &name : files) {
            OCR_FILE *f = OCR_fopen_regular(name.c_str(), mode);
            ASSERT_NE(f, nullptr) << name;
            char buf[16] = {0};
            EXPECT_EQ(OCR_fread(buf, 1, sizeof buf, f), 7u);
            EXPECT_STREQ(buf, "read me");
            OCR_fclose(f);
        }
#if defined(_WIN32)
        Pipe pipe("ocrk_regular_" + std::to_string(GetCurrentProcessId()) + "_" + mode);
        ASSERT_TRUE(pipe.made());
        EXPECT_EQ(OCR_fopen_regular(pipe.name.c_str(), mode), nullptr);
        EXPECT_EQ(OCR_fopen_regular("NUL", mode), nullptr);
#else
        EXPECT_EQ(OCR_fopen_regular(fifo.c_str(), mode), nullptr) << "no writer, and no wait for one";
        EXPECT_EQ(OCR_fopen_regular("/dev/zero", mode), nullptr);
#endif
        EXPECT_EQ(OCR_fopen_regular(dir.c_str(), mode), nullptr);
    }
    for (const char *mode : {"w", "a", "r+", "rb+", "", "x", "rbt"})
        EXPECT_EQ(OCR_fopen_regular(fresh.c_str(), mode), nullptr) << mode;
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(OCR_fopen_regular(nullptr, "r"), nullptr);
    EXPECT_EQ(OCR_fopen_regular(target.c_str(), nullptr), nullptr);
    EXPECT_EQ(get(target), "read me");
}

TEST_F(NoFollow, RefusesBadArguments) {
    const std::string p = path("x.txt");
    EXPECT_EQ(OCR_fopen_nofollow(nullptr, "w"), nullptr);
    EXPECT_EQ(OCR_fopen_nofollow(p.c_str(), nullptr), nullptr);
    for (const char *mode : {"", "x", "rw", "w++", "wbb", "+w", "rbt", "wtt", "tr"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(OCR_fopen_nofollow(p.c_str(), mode), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(p));
}

}  // namespace
