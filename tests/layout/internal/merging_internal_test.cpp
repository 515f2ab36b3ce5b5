// Subblock merging on a page built from the rendered business card, against the
// pools' free counts: a merge keeps exactly the lines of the subblocks that take
// part (with their characters and components) and the first block's first five
// component lists, and gives back everything else; a merge whose new subblock
// or new block cannot be had leaves the page byte for byte as it was and loses
// no record.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ocrkernel/layout.h"
#include "pool_fixture.h"
#include "free_counts.h"
#include "records/pools.h"
#include "sample_pages.h"
#include "tree_fixture.h"

using namespace ocrk::detail;
using namespace ocrk_test;

namespace {

constexpr int32_t H = OCRK_DIR_HORIZONTAL, V = OCRK_DIR_VERTICAL;

// The input image lies this far from the working coordinates, so that the two
// boxes of a record cannot be mixed up.
constexpr int ori_shift = 2000;

ocr_rect rect(const sample_pages::Box &b, int shift = 0) {
    return {b.left + shift, b.top + shift, b.right + shift, b.bottom + shift};
}

cpnt_node *components(int n) {
    cpnt_node *head = nullptr, *last = nullptr;
    for (int i = 0; i < n; ++i) {
        cpnt_node *c = cpnt_alloc();
        EXPECT_NE(c, OCRK_BAD_PTR);
        c->pixel_count = 1u + i;
        if (last)
            last->next = last->block_next = c;
        else
            head = c;
        last = c;
    }
    return head;
}

// A line of the card: one character per inked character of the ground truth
// (spaces have no ink and no character), each with one component on its ink box.
line_node *card_line(const sample_pages::Line &truth, int32_t direction) {
    line_node *l = line_alloc();
    EXPECT_NE(l, OCRK_BAD_PTR);
    l->direction = direction;
    char_node **tail = &l->char_list;
    for (const sample_pages::Char &tc : truth.chars) {
        if (!tc.has_ink) continue;
        char_node *c = char_alloc();
        EXPECT_NE(c, OCRK_BAD_PTR);
        c->coord = rect(tc.ink);
        c->ori_coord = rect(tc.ink, ori_shift);
        c->cand_count = 1;
        c->cand_code[0] = tc.code < 0x80 ? -static_cast<int32_t>(tc.code) : 1;
        cpnt_node *k = components(1);
        k->coord_left = tc.ink.left;
        k->coord_right = tc.ink.right;
        k->coord_top = tc.ink.top;
        k->coord_bottom = tc.ink.bottom;
        c->cpnt_list = k;
        *tail = c;
        tail = &c->next;
    }
    UpdateLineInformation(l);
    return l;
}

struct SubPlan {
    int32_t direction;
    std::vector<std::pair<int, int32_t>> lines;  // card line number, line direction
};
struct BlockPlan {
    bool take_all;
    std::vector<SubPlan> subs;
};

// The card's eight lines in three blocks: the name block takes every subblock
// (its company name is set as a vertical subblock), the second block holds the
// title in a subblock without a direction, which stays out, and an address line
// marked vertical; the third holds the telephone and mail lines in a vertical
// subblock.
const std::vector<BlockPlan> card_plan = {
    {true, {{H, {{0, H}, {1, H}}}, {V, {{3, V}}}}},
    {false, {{0, {{2, H}}}, {H, {{4, H}, {5, V}}}}},
    {false, {{V, {{6, H}, {7, H}}}}},
};
// What the plan gives: the lines that take part, in page order, and how their
// characters count.
const std::vector<int> chain_lines = {0, 1, 3, 4, 5, 6, 7};
const std::vector<int> vertical_lines = {3, 5};

struct CardPage {
    sample_pages::Page truth;
    block_node *page = nullptr;
    std::vector<line_node *> lines;  // by card line number

    void build() {
        std::string err;
        ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", truth, &err)) << err;
        ASSERT_EQ(truth.lines.size(), 8u);
        lines.assign(truth.lines.size(), nullptr);
        block_node **bt = &page;
        uint8_t seed = 1;
        for (const BlockPlan &bp : card_plan) {
            block_node *b = block_alloc();
            ASSERT_NE(b, OCRK_BAD_PTR);
            if (bp.take_all) set_attribute(7, b->attr, 1);
            for (uint8_t &x : b->param_area) x = seed++;
            for (int i = 0; i < 7; ++i) b->cpnt_lists[i] = components(i % 3 + 1);
            b->word_list = word_alloc();
            b->word_list->cpnt_list = components(2);
            subblock_node **st = &b->subblock_list;
            for (const SubPlan &sp : bp.subs) {
                subblock_node *s = subblock_alloc();
                ASSERT_NE(s, OCRK_BAD_PTR);
                s->direction = sp.direction;
                set_attribute(0, s->attr, 1 << (seed % 6));
                ++seed;
                s->cpnt_list = components(1);
                line_node **lt = &s->line_list;
                for (auto [no, dir] : sp.lines) {
                    lines[no] = card_line(truth.lines[no], dir);
                    *lt = lines[no];
                    lt = &lines[no]->next;
                }
                UpdataSubblockInformation(s);
                *st = s;
                st = &s->next;
            }
            *bt = b;
            bt = &b->next;
        }
    }
};

// Every record of every block of the page.
Walk walk_page(const block_node *page) {
    Walk w;
    for (; page; page = page->next) {
        Walk b = walk(page);
        w.insert(w.end(), b.begin(), b.end());
    }
    return w;
}

// Each record of the page once, with its bytes and in walk order: the page
// before a failed call must equal the page after it.
std::string page_snapshot(const block_node *head) {
    std::string s(reinterpret_cast<const char *>(&head), sizeof head);
    return s + snapshot(walk_page(head));
}

void open_one_bank_each() {
    for (const PoolCase &p : pool_cases) ASSERT_EQ(p.init(), 1) << p.pool;
}

using CardMerge = PoolFixture;

TEST_F(CardMerge, KeepsTheLinesThatTakePartAndGivesBackTheRest) {
    open_one_bank_each();
    const Counts empty = free_counts();
    CardPage card;
    ASSERT_NO_FATAL_FAILURE(card.build());
    block_node *page = card.page;
    cpnt_node *moved[5];
    for (int i = 0; i < 5; ++i) moved[i] = page->cpnt_lists[i];

    // what the ground truth says the merge must give
    ocr_rect box{32767, 32767, 0, 0};
    int32_t horizontal = 0, vertical = 0;
    for (int no : chain_lines) {
        const sample_pages::Line &tl = card.truth.lines[no];
        box.left = std::min(box.left, tl.ink.left);
        box.top = std::min(box.top, tl.ink.top);
        box.right = std::max(box.right, tl.ink.right);
        box.bottom = std::max(box.bottom, tl.ink.bottom);
        int inked = 0;
        for (const auto &c : tl.chars) inked += c.has_ink;
        EXPECT_EQ(card.lines[no]->char_count, inked);
        bool is_v = std::find(vertical_lines.begin(), vertical_lines.end(), no) != vertical_lines.end();
        (is_v ? vertical : horizontal) += inked;
    }
    ASSERT_GT(horizontal, vertical);
    // the title, which stays out, reaches further right than every line that takes part
    ASSERT_GT(card.truth.lines[2].ink.right, box.right);

    ASSERT_EQ(merge_subblocks(&page), 1);
    EXPECT_EQ(console(), "");

    ASSERT_EQ(page->next, nullptr);
    subblock_node *s = page->subblock_list;
    ASSERT_EQ(s->next, nullptr);
    std::vector<line_node *> expected_chain, chain;
    for (int no : chain_lines) expected_chain.push_back(card.lines[no]);
    for (line_node *l = s->line_list; l; l = l->next) chain.push_back(l);
    EXPECT_EQ(chain, expected_chain);
    EXPECT_EQ(s->direction, H);
    EXPECT_EQ(get_attribute(5, page->attr, nullptr), 1);
    EXPECT_EQ(s->coord.left, box.left);
    EXPECT_EQ(s->coord.top, box.top);
    EXPECT_EQ(s->coord.right, box.right);
    EXPECT_EQ(s->coord.bottom, box.bottom);
    EXPECT_EQ(page->ori_coord.left, box.left + ori_shift);
    EXPECT_EQ(page->ori_coord.bottom, box.bottom + ori_shift);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page->cpnt_lists[i], moved[i]);
    EXPECT_EQ(page->cpnt_lists[5], nullptr);
    EXPECT_EQ(page->cpnt_lists[6], nullptr);
    EXPECT_EQ(page->word_list, nullptr);
    EXPECT_EQ(s->cpnt_list, nullptr);

    // what is left is exactly what the new block holds
    const Walk kept = walk(page);
    EXPECT_EQ(count(kept, K_BLOCK), 1);
    EXPECT_EQ(count(kept, K_SUBBLOCK), 1);
    EXPECT_EQ(count(kept, K_LINE), static_cast<int>(chain_lines.size()));
    EXPECT_EQ(count(kept, K_CHAR), horizontal + vertical);
    EXPECT_EQ(count(kept, K_CPNT), horizontal + vertical + 1 + 2 + 3 + 1 + 2);
    Counts expected = empty;
    for (int k = 0; k < K_KINDS; ++k) expected[k] -= count(kept, static_cast<Kind>(k));
    EXPECT_EQ(free_counts(), expected);

    // the lines are whole: re-measuring the subblock gives the same union
    UpdataSubblockInformation(s);
    EXPECT_EQ(s->line_count, static_cast<int32_t>(chain_lines.size()));
    EXPECT_EQ(s->coord.right, box.right);

    block_free(page);
    EXPECT_EQ(free_counts(), empty);
}

// ---- the two takes that can fail -------------------------------------------------


struct FailingTake : PoolFixture, ::testing::WithParamInterface<std::tuple<Kind, Mode>> {};

std::string failing_take_name(const ::testing::TestParamInfo<std::tuple<Kind, Mode>> &info) {
    return std::string(kind_names[std::get<0>(info.param)]) +
           (std::get<1>(info.param) == EXHAUSTED ? "_exhausted" : "_no_bank");
}

// The pool of the new subblock or of the new block is left with no record and
// no way to get one. The merge must answer -1, print the pool's messages (and
// its own for the subblock), leave every record of the page as it was and give
// back the subblock it may have taken; once a record is there again, the same
// page merges.
TEST_P(FailingTake, LeavesThePageAsItWas) {
    const Kind kind = std::get<0>(GetParam());
    const Mode mode = std::get<1>(GetParam());
    const PoolCase &pool = pool_cases[kind];
    const auto k = static_cast<pool_kind>(kind);

    open_one_bank_each();
    CardPage card;
    ASSERT_NO_FATAL_FAILURE(card.build());
    block_node *page = card.page;

    std::vector<void *> held;
    ASSERT_NO_FATAL_FAILURE(run_pool_dry(pool, k, mode, held));
    ASSERT_EQ(pool_free_count(k), 0);
    console();

    const std::string before = page_snapshot(page);
    const Counts counts = free_counts();
    block_node *const head = page;
    EXPECT_EQ(merge_subblocks(&page), -1);
    std::string msgs = (mode == NO_BANK ? std::string(pool.open_msg) : std::string()) + pool.empty_msg +
                       pool.alloc_msg;
    if (kind == K_SUBBLOCK) msgs += "subblock_alloc() error\n";
    EXPECT_EQ(console(), msgs);
    EXPECT_EQ(page, head);
    EXPECT_EQ(page_snapshot(page), before) << "the page was changed";
    EXPECT_EQ(free_counts(), counts) << "a record was lost or given twice";

    corral_fault_disarm_all();
    pool.free(held.back());
    held.pop_back();
    ASSERT_EQ(merge_subblocks(&page), 1);
    EXPECT_EQ(console(), "");
    std::vector<line_node *> chain;
    for (line_node *l = page->subblock_list->line_list; l; l = l->next) chain.push_back(l);
    EXPECT_EQ(chain.size(), chain_lines.size());
    block_free(page);
    for (void *r : held) pool.free(r);
}

INSTANTIATE_TEST_SUITE_P(BothTakes, FailingTake,
                         ::testing::Combine(::testing::Values(K_SUBBLOCK, K_BLOCK),
                                            ::testing::Values(EXHAUSTED, NO_BANK)),
                         failing_take_name);

}  // namespace
