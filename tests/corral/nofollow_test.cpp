// OCR_fopen_nofollow: the open for a place others may reach. A symbolic link, a
// FIFO or a folder planted at the name is refused without touching what it
// points to; a regular file is emptied only after that check; the modes act as
// OCR_fopen's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "corral_testing.h"

namespace {

struct NoFollow : ::testing::Test {
    std::string dir;
    void SetUp() override {
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') base += '/';
        std::string tmpl = base + "ocrk_nofollow_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    static void put(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string get(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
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

TEST_F(NoFollow, RefusesALinkAFifoAndAFolderLeavingThemAlone) {
    const std::string target = path("target.txt");
    put(target, "keep me");
    const std::string link = path("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = path("dangling.txt");
    ASSERT_EQ(symlink(path("nowhere.txt").c_str(), dangling.c_str()), 0);
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char *mode : {"w+", "w", "a+", "r"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(OCR_fopen_nofollow(link.c_str(), mode), nullptr);
        EXPECT_EQ(OCR_fopen_nofollow(dangling.c_str(), mode), nullptr);
        EXPECT_EQ(OCR_fopen_nofollow(fifo.c_str(), mode), nullptr);
        EXPECT_EQ(OCR_fopen_nofollow(dir.c_str(), mode), nullptr);
    }
    EXPECT_EQ(get(target), "keep me");
    EXPECT_FALSE(std::filesystem::exists(path("nowhere.txt")));
    // plain fopen follows the link: the reason for the separate open
    OCR_FILE *f = OCR_fopen(link.c_str(), "r");
    ASSERT_NE(f, nullptr);
    OCR_fclose(f);
}

TEST_F(NoFollow, RefusesBadArguments) {
    const std::string p = path("x.txt");
    EXPECT_EQ(OCR_fopen_nofollow(nullptr, "w"), nullptr);
    EXPECT_EQ(OCR_fopen_nofollow(p.c_str(), nullptr), nullptr);
    for (const char *mode : {"", "x", "rw", "w++", "wbb", "+w"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(OCR_fopen_nofollow(p.c_str(), mode), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(p));
}

}  // namespace
