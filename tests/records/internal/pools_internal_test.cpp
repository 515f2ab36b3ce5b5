// The pools' own operations and free counts, which the exported interface does
// not show: put refuses null and the record at the free list's head, free counts
// follow takes and returns, and a bank that could only partly be threaded is
// accounted for.
#include "pool_fixture.h"
#include "records/pools.h"

using namespace ocrk::detail;
using ocrk_test::PoolFixture;

namespace {

using PoolInternals = PoolFixture;

TEST_F(PoolInternals, FreeCountsFollowTakesAndReturns) {
    EXPECT_EQ(pool_free_count(POOL_LINE), 0);
    line_node *a = line_node_get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool_bank_count(POOL_LINE), 1);
    EXPECT_EQ(pool_free_count(POOL_LINE), 999);
    EXPECT_EQ(line_node_put(a), 1);
    EXPECT_EQ(pool_free_count(POOL_LINE), 1000);
    EXPECT_EQ(line_node_put(a), -1) << "the head of the free list is not pushed again";
    EXPECT_EQ(console(), "line freed twice\n");
    EXPECT_EQ(pool_free_count(POOL_LINE), 1000);
    EXPECT_EQ(line_node_put(nullptr), -1);
    EXPECT_EQ(pool_free_count(POOL_LINE), 1000);
    EXPECT_GE(line_node_open(), 0) << "open answers the new bank's handle";
    EXPECT_EQ(pool_bank_count(POOL_LINE), 2);
    EXPECT_EQ(pool_free_count(POOL_LINE), 2000);
}

TEST_F(PoolInternals, GetAnswersNullWhenFullAndPutMakesRoom) {
    block_node *kept = nullptr;
    for (int i = 0; i < 100; ++i) kept = block_node_get();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(console(), "");
    EXPECT_EQ(block_node_get(), nullptr);
    EXPECT_EQ(console(), "block free list is empty\n");
    EXPECT_EQ(block_node_put(kept), 1);
    EXPECT_EQ(block_node_get(), kept);
    EXPECT_EQ(pool_free_count(POOL_BLOCK), 0);
}

TEST_F(PoolInternals, PartlyThreadedBankKeepsItsRecords) {
    corral_fault_arm(CORRAL_FAULT_BANK_GET, 101, 0);
    EXPECT_EQ(sblk_record_node_open(), -1);
    EXPECT_EQ(console(), "sblk_record_node_open mem_get_bank() NULL\n");
    EXPECT_EQ(pool_free_count(POOL_SBLK_RECORD), 100);
    EXPECT_EQ(pool_bank_count(POOL_SBLK_RECORD), 0);
    EXPECT_EQ(corral_live_banks(), 1);
    EXPECT_EQ(sblk_record_node_close(), 1);
    EXPECT_EQ(corral_live_banks(), 0);
    EXPECT_EQ(pool_free_count(POOL_SBLK_RECORD), 0);
}

TEST_F(PoolInternals, RepeatedPartialBanksNeverLeak) {
    // More partial banks than a pool remembers: the extra ones are taken back
    // whole, and every bank is still freed by close.
    for (int i = 0; i < 15; ++i) {
        corral_fault_arm(CORRAL_FAULT_BANK_GET, 2, 0);
        EXPECT_EQ(word_node_open(), -1);
    }
    corral_fault_disarm_all();
    EXPECT_EQ(pool_free_count(POOL_WORD), 10);
    EXPECT_EQ(corral_live_banks(), 10);
    EXPECT_EQ(word_node_close(), 1);
    EXPECT_EQ(corral_live_banks(), 0);
}

}  // namespace
