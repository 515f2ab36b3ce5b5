// transfer_test.cpp - a caller's image buffer read through a special bank:
// segment sizes, rows read back through mem_get_bank, replacing an earlier
// transfer, refusals and a failed table allocation that leave the bank as it
// was, and extraction from a transferred page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/image.h"
#include "bank_pages.h"
#include "pool_fixture.h"
#include "sample_pages.h"
#include "scaling_pages.h"

namespace {

// Every test gives its special banks back, which frees their segment tables.
class Transfer : public ocrk_test::PoolFixture {
  protected:
    void TearDown() override {
        for (int n = 0; n < CORRAL_SPECIAL_BANKS; ++n)
            mem_free_bank(mem_bank_info(mem_get_special_bank(n))->handle);
        PoolFixture::TearDown();
    }
    static bank_info &info(int n) { return *mem_bank_info(mem_get_special_bank(n)); }
    // the fields a transfer sets, for comparing before and after
    static std::vector<intptr_t> fields(int n) {
        const bank_info &i = info(n);
        return {i.handle, i.record_size, i.record_count, reinterpret_cast<intptr_t>(i.segment_table),
                i.records_per_segment, i.segment_count, i.segment_bytes};
    }
};

TEST_F(Transfer, SegmentsHoldWholeRowsOfAtMost32764Bytes) {
    struct Case {
        int bytes_per_row, rows;  // as passed
        int row_bytes, row_count; // their low 16 bits
        int per_segment, segments;
    } const cases[] = {
        {100, 1000, 100, 1000, 327, 4},
        {32764, 3, 32764, 3, 1, 4},        // one row to a segment
        {1, 65535, 1, 65535, 32764, 3},
        {7, 4680, 7, 4680, 4680, 2},       // rows fill the segments exactly: one spare
        {0x10064, 0x203E8, 100, 1000, 327, 4},  // only the low 16 bits count
        {1, 1, 1, 1, 32764, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes_per_row << " x " << c.rows);
        std::vector<uint8_t> buffer(size_t(c.row_bytes) * c.row_count);
        int handle = -99;
        ASSERT_EQ(TransferImageBufferToBank(buffer.data(), 2, c.bytes_per_row, c.rows, &handle), 1);
        const bank_info &i = info(2);
        EXPECT_EQ(handle, i.handle);
        EXPECT_EQ(i.record_size, c.row_bytes);
        EXPECT_EQ(i.record_count, c.row_count);
        EXPECT_EQ(i.records_per_segment, c.per_segment);
        EXPECT_EQ(i.segment_count, c.segments);
        EXPECT_EQ(i.segment_bytes, c.per_segment * c.row_bytes);
        for (int s = 0; s < c.segments; ++s)
            ASSERT_EQ(i.segment_table[s], buffer.data() + size_t(s) * c.per_segment * c.row_bytes);
        for (int r = 0; r < c.row_count; ++r)
            ASSERT_EQ(mem_get_bank(handle, r, nullptr, 1), buffer.data() + size_t(r) * c.row_bytes) << r;
        EXPECT_EQ(mem_get_bank(handle, c.row_count, nullptr, 1), nullptr);
        mem_free_bank(handle);
    }
}

TEST_F(Transfer, ASecondTransferReplacesTheFirst) {
    std::vector<uint8_t> first(100 * 1000), second(50 * 10);
    int handle = -1;
    ASSERT_EQ(TransferImageBufferToBank(first.data(), 5, 100, 1000, &handle), 1);
    const long heap = corral_live_heap_blocks();
    ASSERT_EQ(TransferImageBufferToBank(second.data(), 5, 50, 10, &handle), 1);
    EXPECT_EQ(corral_live_heap_blocks(), heap) << "the first table is released";
    EXPECT_EQ(mem_get_bank(handle, 9, nullptr, 1), second.data() + 450);
    EXPECT_EQ(mem_get_bank(handle, 10, nullptr, 1), nullptr);
}

// Refusals and a failed table allocation: 0, the handle not written, the bank
// still serving the earlier transfer.
TEST_F(Transfer, FailuresLeaveTheBankAsItWas) {
    std::vector<uint8_t> page(100 * 1000), other(40000 * 2);
    int handle = -1;
    ASSERT_EQ(TransferImageBufferToBank(page.data(), 4, 100, 1000, &handle), 1);
    const auto before = fields(4);
    struct Case {
        const char *why;
        void *buffer;
        int bank, bytes_per_row, rows;
        bool heap_fault;
    } const cases[] = {
        {"null buffer", nullptr, 4, 100, 10, false},
        {"no bytes per row", other.data(), 4, 0, 10, false},
        {"bytes per row 0 in the low 16 bits", other.data(), 4, 0x10000, 10, false},
        {"no rows", other.data(), 4, 100, 0x30000, false},
        {"a row longer than a segment", other.data(), 4, 32765, 2, false},
        {"the longest 16-bit row", other.data(), 4, 65535, 1, false},
        {"bank below the range", other.data(), -1, 100, 10, false},
        {"bank above the range", other.data(), CORRAL_SPECIAL_BANKS, 100, 10, false},
        {"segment table not had", other.data(), 4, 100, 10, true},
    };
    for (const Case &c : cases) {
        const long heap = corral_live_heap_blocks();
        if (c.heap_fault) corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
        int h = -99;
        EXPECT_EQ(TransferImageBufferToBank(c.buffer, c.bank, c.bytes_per_row, c.rows, &h), 0) << c.why;
        corral_fault_disarm_all();
        EXPECT_EQ(h, -99) << c.why;
        EXPECT_EQ(fields(4), before) << c.why;
        EXPECT_EQ(corral_live_heap_blocks(), heap) << c.why;
        EXPECT_EQ(mem_get_bank(handle, 999, nullptr, 1), page.data() + 99900) << c.why;
    }
    EXPECT_EQ(TransferImageBufferToBank(other.data(), 4, 100, 10, nullptr), 0);
    EXPECT_EQ(fields(4), before);
}

// A page handed over in one buffer reads as the same page in a bank of rows:
// the same extracted regions and the same components. Special bank 0 stands for
// an image like any other.
TEST_F(Transfer, TransferredPageReadsLikeABankOfRows) {
    sample_pages::Page page;
    std::string err;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", page, &err)) << err;
    ocrk_test::PageBank rows(page);
    ASSERT_GT(rows.handle, 0);
    int handle = -1;
    ASSERT_EQ(TransferImageBufferToBank(page.bits.data(), 0, page.bytes_per_row, page.height, &handle), 1);
    ASSERT_GT(handle, 0);
    for (const auto &line : page.lines) {
        const ocr_rect r{line.ink.left, line.ink.top, line.ink.right, line.ink.bottom};
        uint8_t *a = nullptr, *b = nullptr;
        int aw, ah, as, ax, bw, bh, bs, bx;
        ASSERT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(rows.handle, &r, 2, &a, &aw, &ah, &as, &ax), 1);
        ASSERT_EQ(ExtractAndScalingInterestedAreaForBinaryImage(handle, &r, 2, &b, &bw, &bh, &bs, &bx), 1);
        ASSERT_TRUE(aw == bw && ah == bh && as == bs && ax == bx);
        EXPECT_EQ(std::memcmp(a, b, size_t(ah) * as), 0) << "line at row " << line.ink.top;
        FreeExtractedImageBuffer(a);
        FreeExtractedImageBuffer(b);
    }
    const bank_image from_rows{rows.handle, page.bytes_per_row, page.height};
    const bank_image transferred{handle, page.bytes_per_row, page.height};
    const auto expected = ocrk_test::extract(&from_rows, nullptr, 0);
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(ocrk_test::extract(&transferred, nullptr, 0), expected);
}

}  // namespace
