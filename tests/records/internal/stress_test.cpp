// The stress test: 100 synthetic pages in a row, as the engine runs them. Each
// page is a full tree taken from the pools (blocks holding subblocks, lines,
// words, characters and components, up to nearly half of every pool's limit), is
// copied block by block, merged into one block, released with its copies, and
// the memory management system is reset. Every tenth page also drives one pool
// to its limit: the take past the limit must print that pool's messages and fail,
// a copy or merge that needs the pool must fail cleanly, and once the records are
// given back the same call must succeed. After every step the live counts are
// checked: every record held by the page or free, no bank beyond the pools'
// own, no heap block.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/ocrkernel.h"
#include "pool_fixture.h"
#include "records/pools.h"
#include "tree_fixture.h"

using namespace ocrk::detail;
using namespace ocrk_test;

namespace {

constexpr int pages = 100;
constexpr int max_banks = 10;

int capacity(int k) { return max_banks * pool_cases[k].per_bank; }

int count_list(const block_node *b) {
    int n = 0;
    for (; b; b = b->next) ++n;
    return n;
}

template <class T> T *taken(T *r) {
    EXPECT_NE(static_cast<void *>(r), OCRK_BAD_PTR) << "a pool ran out while building a page";
    return r;
}

// A page of random size, every record taken from the pools.
struct PageMaker {
    std::mt19937 rng;
    long lines_taking_part = 0; // lines of the subblocks that a merge gathers
    explicit PageMaker(unsigned seed) : rng(seed) {}

    int upto(int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n + 1)); }

    cpnt_node *cpnts(int n, bool block_list) {
        cpnt_node *head = nullptr, *last = nullptr;
        for (int i = 0; i < n; ++i) {
            cpnt_node *c = taken(cpnt_alloc());
            c->ori_left = c->coord_left = upto(2000);
            c->ori_right = c->coord_right = c->ori_left + upto(40);
            c->pixel_count = static_cast<uint32_t>(upto(500));
            if (last) {
                last->next = c;
                if (block_list) last->block_next = c;
            } else {
                head = c;
            }
            last = c;
        }
        return head;
    }

    // Every kind of record is there, and no pool is filled to half its limit, so
    // that a copy of the whole page always fits beside it: at most 8 blocks, 96
    // subblocks, 4496 lines, 18496 characters, 8800 words and about 46000
    // components.
    block_node *page() {
        const int blocks = 1 + upto(7);
        const int subblocks = 1 + upto(11);
        const int groups = blocks * subblocks;
        const int lines = 1 + upto(4400 / groups);
        const int chars = 1 + upto(std::min(30, 14000 / (groups * lines)));
        const int cpnts_per_char = upto(std::min(3, 36000 / (groups * lines * chars)));
        const int words = 1 + upto(8800 / groups - 1);
        lines_taking_part = 0;
        block_node *head = nullptr, **tail = &head;
        for (int b = 0; b < blocks; ++b) {
            block_node *blk = taken(block_alloc());
            const bool all = upto(1) == 1;
            set_attribute(7, blk->attr, all ? 1 : 0);
            subblock_node **stail = &blk->subblock_list;
            for (int s = 0; s < subblocks; ++s) {
                subblock_node *sub = taken(subblock_alloc());
                const int dir = upto(4);
                sub->direction = dir == 0 ? 0 : dir % 2 ? OCRK_DIR_HORIZONTAL : OCRK_DIR_VERTICAL;
                sub->coord = sub->ori_coord = {upto(100), upto(100), 100 + upto(2000), 100 + upto(3000)};
                set_attribute(0, sub->attr, 1 + upto(7));
                line_node **ltail = &sub->line_list;
                for (int l = 0; l < lines; ++l) {
                    line_node *line = taken(line_alloc());
                    line->direction = sub->direction;
                    char_node **ctail = &line->char_list;
                    for (int c = 0; c < chars; ++c) {
                        char_node *ch = taken(char_alloc());
                        ch->cand_count = 1;
                        ch->cand_code[0] = upto(5000);
                        ch->cpnt_list = cpnts(cpnts_per_char, false);
                        *ctail = ch;
                        ctail = &ch->next;
                    }
                    line->char_count = chars;
                    *ltail = line;
                    ltail = &line->next;
                }
                if (all || sub->direction != 0) lines_taking_part += lines;
                word_node **wtail = &sub->word_list;
                for (int w = 0; w < words; ++w) {
                    word_node *word = taken(word_alloc());
                    word->cpnt_list = cpnts(upto(1), false);
                    *wtail = word;
                    wtail = &word->next;
                }
                sub->cpnt_list = cpnts(1 + upto(2), false);
                *stail = sub;
                stail = &sub->next;
            }
            for (cpnt_node *&list : blk->cpnt_lists) list = cpnts(upto(12), true);
            *tail = blk;
            tail = &blk->next;
        }
        return head;
    }
};

struct Stress : PoolFixture {
    // Every record of the node pools held by one of the walks or free; the
    // caller-data pools all free; corral's banks exactly the pools' own.
    void expect_live_counts(const std::vector<const Walk *> &held, const char *step) {
        SCOPED_TRACE(step);
        int banks = 0;
        for (int k = 0; k < POOL_KINDS; ++k) {
            const auto pk = static_cast<pool_kind>(k);
            int in_use = 0;
            if (k < K_KINDS)
                for (const Walk *w : held) in_use += count(*w, static_cast<Kind>(k));
            EXPECT_EQ(in_use + pool_free_count(pk), pool_bank_count(pk) * pool_cases[k].per_bank)
                << pool_cases[k].pool << " records lost or leaked";
            banks += pool_bank_count(pk);
        }
        EXPECT_EQ(corral_live_banks(), banks) << "a bank outlived its pool";
        EXPECT_EQ(corral_live_heap_blocks(), heap_before) << "a heap block leaked";
        EXPECT_EQ(corral_live_mappings(), 0);
    }

    // Takes records of pool k until the pool refuses: exactly at its limit, with
    // its empty and alloc messages and no other.
    std::vector<void *> fill_to_limit(int k) {
        const PoolCase &p = pool_cases[k];
        const auto pk = static_cast<pool_kind>(k);
        const int in_use = pool_bank_count(pk) * p.per_bank - pool_free_count(pk); // the page's
        std::vector<void *> records;
        console();
        for (void *r; (r = p.alloc()) != OCRK_BAD_PTR;) records.push_back(r);
        EXPECT_EQ(static_cast<int>(records.size()) + in_use, capacity(k)) << p.pool << " refused before its limit";
        EXPECT_EQ(pool_bank_count(pk), max_banks);
        EXPECT_EQ(console(), std::string(p.empty_msg) + p.alloc_msg) << p.pool;
        EXPECT_EQ(p.alloc(), OCRK_BAD_PTR) << "a full pool stays full";
        EXPECT_EQ(console(), std::string(p.empty_msg) + p.alloc_msg);
        return records;
    }

    void give_back(int k, std::vector<void *> &records) {
        for (void *r : records) pool_cases[k].free(r);
        records.clear();
    }
};

TEST_F(Stress, HundredPagesInARowLoseAndLeakNothing) {
    ResetMemoryManagementSystem();
    for (int n = 0; n < pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        PageMaker maker(static_cast<unsigned>(1000 + n));
        block_node *page = maker.page();
        Walk page_walk = walk_page(page);
        expect_live_counts({&page_walk}, "built");
        ASSERT_FALSE(HasFailure());

        // Every tenth page drives one pool to its limit while the page is held.
        const bool at_limit = n % 10 == 9;
        const int limit_pool = (n / 10) % POOL_KINDS;
        std::vector<void *> filler;
        if (at_limit) {
            const std::string page_before = snapshot(page_walk);
            filler = fill_to_limit(limit_pool);
            if (limit_pool < K_KINDS) {
                // a copy needs a record of that pool: it fails whole, printing once
                const PoolCase &p = pool_cases[limit_pool];
                EXPECT_EQ(duplicate_block(page), nullptr);
                EXPECT_EQ(console(), std::string(p.empty_msg) + p.alloc_msg);
                if (limit_pool == K_BLOCK || limit_pool == K_SUBBLOCK) {
                    block_node *before = page;
                    EXPECT_EQ(merge_subblocks(&page), -1);
                    EXPECT_EQ(page, before);
                    EXPECT_EQ(console(), std::string(p.empty_msg) + p.alloc_msg +
                                             (limit_pool == K_SUBBLOCK ? "subblock_alloc() error\n" : ""));
                }
                Walk filler_walk;
                for (void *r : filler) filler_walk.push_back({static_cast<Kind>(limit_pool), r});
                EXPECT_EQ(snapshot(walk_page(page)), page_before) << "a failed call changed the page";
                expect_live_counts({&page_walk, &filler_walk}, "at the limit");
            }
            give_back(limit_pool, filler);
        }

        // copy every block, then merge the page into one block
        block_node *copies = nullptr, **tail = &copies;
        for (const block_node *b = page; b; b = b->next) {
            block_node *copy = duplicate_block(b);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(shape(walk(copy)), shape(walk(b)));
            *tail = copy;
            tail = &copy->next;
        }
        Walk copies_walk = walk_page(copies);
        expect_live_counts({&page_walk, &copies_walk}, "copied");

        ASSERT_EQ(merge_subblocks(&page), 1);
        EXPECT_EQ(count_list(page), 1);
        ASSERT_NE(page->subblock_list, nullptr);
        EXPECT_EQ(page->subblock_list->next, nullptr);
        long chained = 0;
        for (const line_node *l = page->subblock_list->line_list; l; l = l->next) ++chained;
        EXPECT_EQ(chained, maker.lines_taking_part);
        page_walk = walk_page(page);
        expect_live_counts({&page_walk, &copies_walk}, "merged");

        free_page(page);
        free_page(copies);
        expect_live_counts({}, "released");
        EXPECT_EQ(console(), "") << "an ordinary page printed";

        ResetMemoryManagementSystem();
        for (int k = 0; k < POOL_KINDS; ++k) {
            EXPECT_EQ(pool_bank_count(static_cast<pool_kind>(k)), 1);
            EXPECT_EQ(pool_free_count(static_cast<pool_kind>(k)), pool_cases[k].per_bank);
        }
        expect_live_counts({}, "reset");
        if (HasFailure()) break;
    }
}

}  // namespace
