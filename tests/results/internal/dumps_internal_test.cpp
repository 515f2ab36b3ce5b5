// The pieces of the block-list dump: both forms of the coordinates (the dump
// itself uses only the labelled one), the candidate cells with and without their
// line feed, what refuses to write, a write that fails, and which line lists the
// field-word test looks at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ocrkernel/codecvt.h"
#include "pool_fixture.h"
#include "portable_files.h"
#include "results/dumps.h"

using namespace ocrk::detail;

namespace {

struct DumpPieces : ocrk_test::PoolFixture {
    std::string name;
    OCR_FILE *f = nullptr;
    void SetUp() override {
        PoolFixture::SetUp();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') base += '/';
        name = base + "ocrk_pieces_XXXXXX";
        const int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        close(fd);
        f = OCR_fopen(name.c_str(), "w+");
        ASSERT_NE(f, nullptr);
    }
    void TearDown() override {
        if (f) OCR_fclose(f);
        unlink(name.c_str());
        PoolFixture::TearDown();
    }
    // What was written so far, read as the text stream wrote it.
    std::string written() {
        OCR_fclose(f);
        f = nullptr;
        return ocrk_test::read_text(name);
    }
};

TEST_F(DumpPieces, CoordinatesInBothForms) {
    const ocr_rect ori = {1, 2, 300, 40}, box = {5, -6, 30400, 44};
    EXPECT_EQ(dump_coords(f, "Block", &ori, &box, true), 1);
    EXPECT_EQ(dump_coords(f, nullptr, &ori, &box, false), 1);
    EXPECT_EQ(dump_coords(f, "LongerLabel", &ori, &box, false), 1);
    EXPECT_EQ(written(),
              "\n   Block ori_coord: (   1,    2) ( 300,   40)     coord: (   5,   -6) (30400,   44) "
              " ori_coord: (   1,    2) ( 300,   40)  coord: (   5,   -6) (30400,   44) "
              "LongerLabel ori_coord: (   1,    2) ( 300,   40)     coord: (   5,   -6) (30400,   44) ");
}

TEST_F(DumpPieces, NothingIsWrittenForAMissingPiece) {
    const ocr_rect r = {1, 2, 3, 4};
    char_node *c = char_alloc();
    EXPECT_EQ(dump_coords(nullptr, "Char", &r, &r, true), 0);
    EXPECT_EQ(dump_coords(f, "Char", nullptr, &r, true), 0);
    EXPECT_EQ(dump_coords(f, "Char", &r, nullptr, true), 0);
    EXPECT_EQ(dump_candidates(nullptr, c, true), 0);
    EXPECT_EQ(dump_candidates(f, nullptr, true), 0);
    EXPECT_EQ(written(), "");
    char_free(c);
}

TEST_F(DumpPieces, CandidateCells) {
    char_node *c = char_alloc();
    c->cand_count = 3;
    c->cand_code[0] = BIG5_to_index(0xA4A4);  // 中
    c->cand_code[1] = -49;                    // "1"
    c->cand_code[2] = -32;                    // the space
    c->cand_code[3] = -65;                    // past the count: not shown
    EXPECT_EQ(dump_candidates(f, c, true), 1);
    c->cand_count = 0;  // slot 0 is not shown either
    EXPECT_EQ(dump_candidates(f, c, false), 1);
    c->cand_count = 2;
    c->cand_code[1] = 13081;  // an unassigned Hong Kong class has the code 0
    EXPECT_EQ(dump_candidates(f, c, false), 1);
    EXPECT_EQ(written(), "\n\xA4\xA4 1  " + std::string(14, ' ') + std::string(20, ' ') + "\xA4\xA4 ");
    char_free(c);
}

TEST_F(DumpPieces, AWriteThatFailsAnswers0) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no device that refuses writes (NUL takes them all)";
#else
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    OCR_FILE *full = OCR_fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // an OCR_FILE is a standard stream: unbuffered, each write reaches the device
    ASSERT_EQ(setvbuf(reinterpret_cast<FILE *>(full), nullptr, _IONBF, 0), 0);
    const ocr_rect r = {1, 2, 3, 4};
    char_node *c = char_alloc();
    c->cand_count = 1;
    c->cand_code[0] = -65;
    for (bool lf : {true, false}) {
        SCOPED_TRACE(lf);
        EXPECT_EQ(dump_coords(full, "Char", &r, &r, lf), 0);
        EXPECT_EQ(dump_coords(full, nullptr, &r, &r, lf), 0);
        EXPECT_EQ(dump_candidates(full, c, lf), 0);
    }
    OCR_fclose(full);
    char_free(c);
#endif
}

TEST_F(DumpPieces, TheFieldWordTestReadsOnlyTheFirstLineLists) {
    block_node *b = block_alloc();
    b->next = block_alloc();
    subblock_node *s = b->next->subblock_list = subblock_alloc();
    s->line_list = line_alloc();
    s->line_list->next = line_alloc();
    s->line_list2 = line_alloc();
    EXPECT_EQ(has_fid4vex5(nullptr), 0);
    EXPECT_EQ(has_fid4vex5(b), 0);
    s->line_list2->fid4vex5 = 0x01000000;
    EXPECT_EQ(has_fid4vex5(b), 0) << "line_list2 is not looked at";
    s->line_list->next->fid4vex5 = 0x00000001;
    EXPECT_EQ(has_fid4vex5(b), 1) << "the serial byte alone counts";
    block_free(b->next);
    block_free(b);
}

}  // namespace
