// The nine record pools through the exported interface: clearing, order, bank
// naming and growth, limits, and every console message, with corral's faults.
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pool_fixture.h"

using namespace ocrk_test;

namespace {

// The handle of the live bank with this name, or -1.
int find_bank(const std::string &name) {
    // Probes the handles in turn over a fixed span and takes the first match.
    for (int h = 0; h < CORRAL_SPECIAL_BANKS + 4096; ++h) {
        const char *n = corral_bank_name(h);
        // A matching name alone is not enough: element 0 must also be obtainable for the bank to
        // count as live.
        if (n && name == n && mem_get_bank(h, 0, nullptr, 1)) return h;
    }
    return -1;
}

// With the default arguments no index falls in the skipped range, so every byte is checked.
// Otherwise skip_len bytes from skip_at may hold anything.
bool all_zero(const void *p, size_t n, size_t skip_at = SIZE_MAX, size_t skip_len = 0) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0 && !(i >= skip_at && i < skip_at + skip_len)) return false;
    return true;
}

// The shared fixture combined with one row of pool_cases, so each TEST_P below runs once per pool.
struct Pools : PoolFixture, ::testing::WithParamInterface<PoolCase> {};

// Becomes the suffix of the test name. GoogleTest accepts only letters, digits and underscores
// there, and the names must be unique.
std::string pool_name(const ::testing::TestParamInfo<PoolCase> &info) { return info.param.pool; }

// The first take opens bank 0 by itself, with no init call. Its records are threaded so that the
// last index is at the head of the free list, hence per_bank - 1 and then per_bank - 2.
TEST_P(Pools, FreshBankHandsOutFromTheHighestIndexDown) {
    const PoolCase &p = GetParam();
    char *a = static_cast<char *>(p.alloc());
    char *b = static_cast<char *>(p.alloc());
    ASSERT_NE(a, OCRK_BAD_PTR);
    ASSERT_NE(b, OCRK_BAD_PTR);
    int h = find_bank(bank_name(p, 0));
    ASSERT_GE(h, 0);
    EXPECT_EQ(a, mem_get_bank(h, p.per_bank - 1, nullptr, 1));
    EXPECT_EQ(b, mem_get_bank(h, p.per_bank - 2, nullptr, 1));
    EXPECT_EQ(console(), "");
}

// All zero, except a character's char_type, which is -1.
void expect_cleared(const PoolCase &p, void *r) {
    if (std::string(p.pool) == "char") {
        auto *c = static_cast<char_node *>(r);
        EXPECT_EQ(c->char_type, -1);
        // The four bytes of char_type are left out because -1 is not zero; they have just been
        // checked by value.
        EXPECT_TRUE(all_zero(c, sizeof *c, offsetof(char_node, char_type), 4));
    } else {
        EXPECT_TRUE(all_zero(r, p.record_size));
    }
}

TEST_P(Pools, RecordsComeOutClearedAndFreedOnesComeBackFirst) {
    const PoolCase &p = GetParam();
    void *r = p.alloc();
    ASSERT_NE(r, OCRK_BAD_PTR);
    expect_cleared(p, r);
    // Dirties the record so that the second expect_cleared proves it was cleared again rather than
    // still clean from the first time.
    std::memset(r, 0x5A, p.record_size);
    // The fill has turned the record's list pointers into garbage, which a release that follows
    // them would walk into. Pools without such a release have no unhook.
    if (p.unhook) p.unhook(r);  // a cascading release must find no list to follow
    EXPECT_EQ(p.free(r), 1);
    void *again = p.alloc();
    EXPECT_EQ(again, r) << "last in, first out";
    expect_cleared(p, again);
    // Releasing null is accepted and answers 1.
    EXPECT_EQ(p.free(nullptr), 1);
}

// A pool grows by itself up to ten banks, and the take after that fails. The set comparison shows
// that no record was handed out twice on the way.
TEST_P(Pools, TenBanksThenTheExhaustionMessages) {
    const PoolCase &p = GetParam();
    int capacity = 10 * p.per_bank;
    std::vector<void *> taken;
    taken.reserve(capacity);
    for (int i = 0; i < capacity; ++i) {
        void *r = p.alloc();
        ASSERT_NE(r, OCRK_BAD_PTR) << i;
        taken.push_back(r);
    }
    EXPECT_EQ(console(), "") << "growing to ten banks is silent";
    for (int n = 0; n < 10; ++n) EXPECT_GE(find_bank(bank_name(p, n)), 0) << n;
    EXPECT_EQ(std::set<void *>(taken.begin(), taken.end()).size(), taken.size());

    EXPECT_EQ(p.alloc(), OCRK_BAD_PTR);
    // Reading the console also empties it, so each check sees only what was printed since the one
    // before. The empty pool reports first, then the failed take.
    EXPECT_EQ(console(), std::string(p.empty_msg) + p.alloc_msg);
    EXPECT_EQ(p.init(), -1);
    EXPECT_EQ(console(), p.init_msg) << "a full pool prints no open message";

    // Exhaustion is not a lasting state: one release makes that same record available again, with
    // no message.
    void *back = taken[capacity / 2];
    EXPECT_EQ(p.free(back), 1);
    EXPECT_EQ(p.alloc(), back);
    EXPECT_EQ(console(), "");
}

// Each init opens another bank even though the free list is still full, unlike a take, which opens
// one only when no record is left.
TEST_P(Pools, InitOpensOneBankEachUpToTen) {
    const PoolCase &p = GetParam();
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(p.init(), 1) << n;
        EXPECT_GE(find_bank(bank_name(p, n)), 0) << n;
    }
    EXPECT_EQ(corral_live_banks(), 10);
    EXPECT_EQ(console(), "");
    EXPECT_EQ(p.init(), -1);
    EXPECT_EQ(console(), p.init_msg);
    // One close gives back all ten banks.
    EXPECT_EQ(p.close(), 1);
    EXPECT_EQ(corral_live_banks(), 0);
}

// A refused bank leads to three messages on a take, for open, empty and alloc, but to two on an
// init, for open and init.
TEST_P(Pools, BankCreationFailure) {
    const PoolCase &p = GetParam();
    // With a last argument of 0 the fault strikes once. It is armed again for the init below and
    // needs no disarming before the final take.
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 0);
    EXPECT_EQ(p.alloc(), OCRK_BAD_PTR);
    EXPECT_EQ(console(), std::string(p.open_msg) + p.empty_msg + p.alloc_msg);
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 0);
    EXPECT_EQ(p.init(), -1);
    EXPECT_EQ(console(), std::string(p.open_msg) + p.init_msg);
    EXPECT_EQ(corral_live_banks(), 0);
    // nothing changed: the next take opens bank 0
    EXPECT_NE(p.alloc(), OCRK_BAD_PTR);
    EXPECT_GE(find_bank(bank_name(p, 0)), 0);
    EXPECT_EQ(console(), "");
}

TEST_P(Pools, AddressFetchFailingPartWay) {
    const PoolCase &p = GetParam();
    // The third address of the first bank cannot be had: two records are threaded.
    corral_fault_arm(CORRAL_FAULT_BANK_GET, 3, 0);
    EXPECT_EQ(p.alloc(), OCRK_BAD_PTR);
    EXPECT_EQ(console(), std::string(p.fetch_msg) + p.empty_msg + p.alloc_msg);
    // find_bank and the checks below fetch addresses themselves, so the fault must be gone before
    // they run.
    corral_fault_disarm_all();
    void *a = p.alloc();
    void *b = p.alloc();
    ASSERT_NE(a, OCRK_BAD_PTR);
    ASSERT_NE(b, OCRK_BAD_PTR);
    EXPECT_EQ(console(), "") << "the threaded records are taken first";
    int partial = find_bank(bank_name(p, 0));
    ASSERT_GE(partial, 0);
    // Indexes 0 and 1 were threaded before the failure, and the later one is at the head, so 1
    // comes out first.
    EXPECT_EQ(a, mem_get_bank(partial, 1, nullptr, 1));
    EXPECT_EQ(b, mem_get_bank(partial, 0, nullptr, 1));
    // The partial bank did not count: the next bank is numbered 0 again.
    void *c = p.alloc();
    ASSERT_NE(c, OCRK_BAD_PTR);
    // Two banks are now live although the pool counted only one of them.
    EXPECT_EQ(corral_live_banks(), 2);
    // Closing frees the partial bank too (the fixture checks no bank is left).
}

// What a pool prints when a record is released twice in a row.
std::string twice_msg(const PoolCase &p) {
    // Spelled out row by row because the message is not always the pool's name: sblk_record prints
    // as sblk record.
    const std::pair<std::string, const char *> msgs[] = {
        {"block", "block freed twice\n"},       {"subblock", "subblock freed twice\n"},
        {"line", "line freed twice\n"},         {"char", "char freed twice\n"},
        {"cpnt", "cpnt freed twice\n"},         {"word", "word freed twice\n"},
        {"record", "record freed twice\n"},     {"sblk_record", "sblk record freed twice\n"},
        {"rtf_record", "rtf record freed twice\n"},
    };
    for (const auto &m : msgs)
        if (m.first == p.pool) return m.second;
    // A pool added without a row here fails with a clear message instead of comparing against an
    // empty string.
    ADD_FAILURE() << "no message for " << p.pool;
    return "";
}

// The second release answers 1 like the first, so only the console tells them apart. Threading the
// record twice would link it to itself, and the pool would then hand out the same record on each
// take.
TEST_P(Pools, SecondReleaseInARowIsRefused) {
    const PoolCase &p = GetParam();
    void *a = p.alloc();
    ASSERT_NE(a, OCRK_BAD_PTR);
    EXPECT_EQ(p.free(a), 1);
    EXPECT_EQ(console(), "");
    EXPECT_EQ(p.free(a), 1);
    EXPECT_EQ(console(), twice_msg(p));
    // The record comes out once, then the rest of the free list as it was.
    EXPECT_EQ(p.alloc(), a);
    void *next = p.alloc();
    int h = find_bank(bank_name(p, 0));
    ASSERT_GE(h, 0);
    // The record after the repeated one must be the next index down, which shows that the rest of
    // the list was not lost.
    EXPECT_EQ(next, mem_get_bank(h, p.per_bank - 2, nullptr, 1));
    EXPECT_EQ(console(), "");
}

INSTANTIATE_TEST_SUITE_P(AllNine, Pools, ::testing::ValuesIn(pool_cases), pool_name);

using PoolRules = PoolFixture;

// A character bank holds 4000 records. The name CHAR_LIST1 must not exist while the first bank
// still suffices, and the take that opens it gets the new bank's last index, 3999.
TEST_F(PoolRules, The4001stCharacterOpensCharList1Silently) {
    ASSERT_EQ(init_char(), 1);
    for (int i = 0; i < 4000; ++i) ASSERT_NE(char_alloc(), OCRK_BAD_PTR);
    EXPECT_LT(find_bank("CHAR_LIST1"), 0);
    char_node *c = char_alloc();
    ASSERT_NE(c, OCRK_BAD_PTR);
    int h = find_bank("CHAR_LIST1");
    ASSERT_GE(h, 0);
    EXPECT_EQ(c, mem_get_bank(h, 3999, nullptr, 1));
    EXPECT_EQ(console(), "");
}

TEST_F(PoolRules, InitWithFreeRecordsPutsTheNewBankAhead) {
    cpnt_node *first = cpnt_alloc();  // opens CPNT_LIST0
    ASSERT_NE(first, OCRK_BAD_PTR);
    ASSERT_EQ(init_cpnt(), 1);        // CPNT_LIST1, threaded ahead of bank 0's rest
    int h1 = find_bank("CPNT_LIST1");
    ASSERT_GE(h1, 0);
    // Bank 0 still has 9999 free records at this point, yet the take is served from the new bank.
    EXPECT_EQ(cpnt_alloc(), mem_get_bank(h1, 9999, nullptr, 1));
}

TEST_F(PoolRules, CpntFreeClearsBlockNext) {
    cpnt_node *a = cpnt_alloc();
    cpnt_node *b = cpnt_alloc();
    a->block_next = b;
    a->next = b;
    EXPECT_EQ(cpnt_free(a), 1);
    // The record can still be read after its release because its bank stays open.
    EXPECT_EQ(a->block_next, nullptr) << "cleared as the record goes back";
    EXPECT_EQ(cpnt_free(nullptr), 1);
}

TEST_F(PoolRules, CloseThenAllocStartsAgainFromBankZero) {
    // One more than a bank of 10000 holds, so a second bank is open when the pool is closed.
    for (int i = 0; i < 10001; ++i) ASSERT_NE(cpnt_alloc(), OCRK_BAD_PTR);
    EXPECT_EQ(corral_live_banks(), 2);
    // Closing gives back the banks even though every record taken is still out; pointers to those
    // records are invalid from here on.
    EXPECT_EQ(close_cpnt(), 1);
    EXPECT_EQ(corral_live_banks(), 0);
    cpnt_node *c = cpnt_alloc();
    ASSERT_NE(c, OCRK_BAD_PTR);
    // The numbering starts over as well: the new bank is 0 again, not 2.
    int h = find_bank("CPNT_LIST0");
    ASSERT_GE(h, 0);
    EXPECT_EQ(c, mem_get_bank(h, 9999, nullptr, 1));
    EXPECT_EQ(corral_live_banks(), 1);
}

// The reset brings each pool back to a single bank, whatever it had before: the three block banks
// become one, and the pools never used get one too.
TEST_F(PoolRules, ResetClosesAndReopensEveryPoolInOrder) {
    for (int i = 0; i < 25; ++i) ASSERT_NE(block_alloc(), OCRK_BAD_PTR);  // three block banks
    EXPECT_EQ(corral_live_banks(), 3);
    EXPECT_EQ(ResetMemoryManagementSystem(), 1);
    EXPECT_EQ(corral_live_banks(), 9) << "one bank per pool";
    EXPECT_EQ(console(), "");
    for (const PoolCase &p : pool_cases) EXPECT_GE(find_bank(bank_name(p, 0)), 0) << p.pool;

    // With no bank to be had, every pool reports in the reset's order and the
    // reset still answers 1.
    close_all_pools();
    // With a last argument of 1 the fault goes on striking, so all nine pools fail, not just the
    // first.
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    EXPECT_EQ(ResetMemoryManagementSystem(), 1);
    std::string expected;
    // The messages are joined in the order of pool_cases, so that table must list the pools in the
    // order the reset visits them.
    for (const PoolCase &p : pool_cases) expected += std::string(p.open_msg) + p.init_msg;
    EXPECT_EQ(console(), expected);
    EXPECT_EQ(corral_live_banks(), 0);
}

// Called with no bank open, it must neither print anything nor open one.
TEST_F(PoolRules, ReportUnfreedMemoryBufferDoesNothing) {
    report_unfreed_memory_buffer();
    EXPECT_EQ(console(), "");
    EXPECT_EQ(corral_live_banks(), 0);
}

}  // namespace
