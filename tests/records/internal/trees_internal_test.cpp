// Copies and releases against the pools' free counts: a release gives back
// exactly the records of its subtree, and a copy that cannot take a record gives
// back every record it took, whichever take fails, whether the pool is exhausted
// (ten banks, none free) or a bank cannot be opened; its source is untouched.
#include <array>
#include <vector>

#include "pool_fixture.h"
#include "free_counts.h"
#include "records/pools.h"
#include "tree_fixture.h"

using namespace ocrk::detail;
using namespace ocrk_test;

namespace {

// The pools' free counts after removing the records of a walk.
Counts minus(Counts c, const Walk &w) {
    for (int k = 0; k < K_KINDS; ++k) c[k] -= count(w, static_cast<Kind>(k));
    return c;
}

// Opens one bank of every pool before a page is built, so that building and
// copying the page opens none and free counts move by records alone.
void open_one_bank_each() {
    for (const PoolCase &p : pool_cases) ASSERT_EQ(p.init(), 1) << p.pool;
}

TEST(PoolOrder, FixtureTableFollowsThePoolKinds) {
    const char *names[POOL_KINDS] = {"block", "subblock", "line", "char", "cpnt",
                                     "word", "record", "sblk_record", "rtf_record"};
    for (int k = 0; k < POOL_KINDS; ++k) EXPECT_STREQ(pool_cases[k].pool, names[k]);
    for (int k = 0; k < K_KINDS; ++k) EXPECT_STREQ(kind_names[k], names[k]);
}

using Releases = PoolFixture;

TEST_F(Releases, BlockFreeGivesBackTheWholePage) {
    open_one_bank_each();
    const Counts empty = free_counts();
    block_node *page = PageBuilder(2).page();
    const Walk w = walk(page);
    EXPECT_EQ(free_counts(), minus(minus(empty, w), walk(page->next)));
    free_page(page);
    EXPECT_EQ(free_counts(), empty);
}

TEST_F(Releases, EachReleaseGivesBackItsSubtreeAlone) {
    open_one_bank_each();
    struct Case {
        const char *what;
        Walk (*walk)(block_node *);
        void (*unlink_and_free)(block_node *);
    } const cases[] = {
        {"subblock_free", [](block_node *p) { return walk(p->subblock_list); },
         [](block_node *p) {
             subblock_node *s = p->subblock_list;
             p->subblock_list = s->next;
             EXPECT_EQ(subblock_free(s), 1);
         }},
        {"line_free", [](block_node *p) { return walk(p->subblock_list->line_list); },
         [](block_node *p) {
             line_node *l = p->subblock_list->line_list;
             line_node *rest = l->next;
             EXPECT_EQ(line_free(l), 1);  // not unlinked first: the rest of the list stays
             p->subblock_list->line_list = rest;
         }},
        {"char_free", [](block_node *p) { return walk(p->subblock_list->line_list->char_list); },
         [](block_node *p) {
             char_node *c = p->subblock_list->line_list->char_list;
             p->subblock_list->line_list->char_list = c->next;
             EXPECT_EQ(char_free(c), 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        block_node *page = PageBuilder(4).page();
        const Walk part = c.walk(page);
        ASSERT_GT(count(part, K_CPNT), 0);
        const Counts before = free_counts();
        c.unlink_and_free(page);
        Counts expected = before;
        for (int k = 0; k < K_KINDS; ++k) expected[k] += count(part, static_cast<Kind>(k));
        EXPECT_EQ(free_counts(), expected);
        free_page(page);
    }
}

TEST_F(Releases, BlockListEndsWhereBlockNextEnds) {
    open_one_bank_each();
    const Counts empty = free_counts();
    // a -> b through block_next; b's next leads on to c, a component of a character.
    cpnt_node *a = cpnt_alloc(), *b = cpnt_alloc(), *c = cpnt_alloc();
    a->block_next = a->next = b;
    b->next = c;
    c->pixel_count = 1234;
    char_node *holder = char_alloc();
    holder->cpnt_list = c;
    block_node *blk = block_alloc();
    blk->cpnt_lists[2] = a;
    EXPECT_EQ(block_free(blk), 1);
    Counts expected = empty;
    expected[POOL_CPNT] -= 1;  // c stays with its character
    expected[POOL_CHAR] -= 1;
    EXPECT_EQ(free_counts(), expected);
    EXPECT_EQ(c->pixel_count, 1234u);
    char_free(holder);
    EXPECT_EQ(free_counts(), empty);
}

// ---- the failure sweep -------------------------------------------------------


struct Sweep : PoolFixture,
               ::testing::WithParamInterface<std::tuple<CopyCase, Kind, Mode>> {};

std::string sweep_name(const ::testing::TestParamInfo<std::tuple<CopyCase, Kind, Mode>> &info) {
    return std::string(std::get<0>(info.param).name) + "_" + kind_names[std::get<1>(info.param)] +
           (std::get<2>(info.param) == EXHAUSTED ? "_exhausted" : "_no_bank");
}

// For every n from 0 to the number of records of kind K the copy needs, the
// pool of K is left with exactly n records and no way to get more: n less than
// needed makes take n+1 fail. The copy must then answer null, print that one
// pool's messages for that one failure, give every record back and leave its
// source as it was; with n enough, it succeeds and prints nothing.
TEST_P(Sweep, EveryFailingTakeGivesEverythingBack) {
    const CopyCase &c = std::get<0>(GetParam());
    const Kind kind = std::get<1>(GetParam());
    const Mode mode = std::get<2>(GetParam());
    const PoolCase &pool = pool_cases[kind];
    const auto k = static_cast<pool_kind>(kind);

    open_one_bank_each();
    block_node *page = PageBuilder(6).page();
    const void *src = c.pick(page);
    const Walk src_walk = c.walk(src);
    const std::string before_src = snapshot(src_walk);
    const int needed = count(src_walk, kind);
    for (int j = 0; j < K_KINDS; ++j)
        ASSERT_GE(pool_free_count(static_cast<pool_kind>(j)), count(src_walk, static_cast<Kind>(j)))
            << "only the pool under test may run short";

    // Hold records of K until none is free and no more can come.
    std::vector<void *> held;
    ASSERT_NO_FATAL_FAILURE(run_pool_dry(pool, k, mode, held));
    console();
    const std::string failure_msgs =
        (mode == NO_BANK ? std::string(pool.open_msg) : std::string()) + pool.empty_msg + pool.alloc_msg;

    for (int n = 0; n <= needed; ++n) {
        SCOPED_TRACE("records left: " + std::to_string(n) + " of " + std::to_string(needed));
        if (n > 0) {
            pool.free(held.back());
            held.pop_back();
        }
        ASSERT_EQ(pool_free_count(k), n);
        const Counts before = free_counts();
        void *copy = c.copy(src);
        if (n < needed) {
            EXPECT_EQ(copy, nullptr);
            EXPECT_EQ(console(), failure_msgs);
            EXPECT_EQ(free_counts(), before) << "a record was lost or given twice";
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(console(), "");
            const Walk copy_walk = c.walk(copy);
            EXPECT_EQ(shape(copy_walk), shape(src_walk));
            EXPECT_EQ(free_counts(), minus(before, copy_walk));
            c.release(copy);
            EXPECT_EQ(free_counts(), before);
        }
        EXPECT_EQ(snapshot(src_walk), before_src) << "the source was written";
    }
    corral_fault_disarm_all();
    for (void *r : held) pool.free(r);
    free_page(page);
}

INSTANTIATE_TEST_SUITE_P(AllTakes, Sweep,
                         ::testing::Combine(::testing::ValuesIn(copy_cases),
                                            ::testing::Values(K_BLOCK, K_SUBBLOCK, K_LINE, K_CHAR, K_CPNT,
                                                              K_WORD),
                                            ::testing::Values(EXHAUSTED, NO_BANK)),
                         sweep_name);

}  // namespace
