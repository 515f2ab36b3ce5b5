// Deep copies, cascading releases and the blank and tab factories through the
// exported interface. Pool free counts and the take-by-take failure sweep are in
// tests/records/internal/trees_internal_test.cpp.
#include <cstring>
#include <vector>

#include "pool_fixture.h"
#include "tree_fixture.h"

using namespace ocrk_test;

namespace {

// Runs each test body once per CopyCase. A case carries its own functions: pick finds the source
// record inside a page, walk gathers the records under it, copy duplicates it and release gives
// the duplicate back.
struct Copies : PoolFixture, ::testing::WithParamInterface<CopyCase> {};

// GoogleTest puts this name into the test's name, so each case's name must be unique and made of
// letters, digits and underscores.
std::string copy_name(const ::testing::TestParamInfo<CopyCase> &info) { return info.param.name; }

TEST_P(Copies, CopyIsDeepEqualAndSharesNothing) {
    const CopyCase &c = GetParam();
    block_node *page = PageBuilder(1).page();
    const void *src = c.pick(page);
    ASSERT_NE(src, nullptr);
    const Walk src_walk = c.walk(src);
    const std::string before = snapshot(src_walk);

    void *copy = c.copy(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(console(), "");
    const Walk copy_walk = c.walk(copy);
    // Shapes are compared because the links of two separate trees hold different addresses; the
    // source is checked against its own earlier snapshot instead.
    EXPECT_EQ(shape(copy_walk), shape(src_walk)) << "every byte but the links, every list in order";
    EXPECT_FALSE(share_a_record(copy_walk, src_walk));
    EXPECT_TRUE(cpnts_doubly_linked(copy_walk));
    EXPECT_EQ(own_next(c, copy), nullptr) << "a copy is one record, not the rest of its list";
    EXPECT_EQ(snapshot(src_walk), before) << "the source is only read";

    // Releasing the source and scribbling over the records it gave back leaves
    // the copy whole.
    const std::string copy_shape = shape(copy_walk);
    free_page(page);
    // The new page takes its records from the pools that have just received the source's. The copy
    // is then walked again from its root, not through copy_walk, so a link into a reused record
    // would show up as a changed shape.
    block_node *other = PageBuilder(99).page();
    EXPECT_EQ(shape(c.walk(copy)), copy_shape);
    c.release(copy);
    free_page(other);
}

TEST_P(Copies, NullSourceGivesNull) {
    EXPECT_EQ(GetParam().copy(nullptr), nullptr);
    EXPECT_EQ(console(), "");
}

TEST_P(Copies, FailedTakeGivesNullAndSaysWhy) {
    const CopyCase &c = GetParam();
    block_node *page = PageBuilder(1).page();
    std::vector<cpnt_node *> held;
    // The loop ends on a refused take, which prints the pool's messages. The console() call after
    // it discards them, so that the later check sees only what the copy prints.
    for (cpnt_node *k; (k = cpnt_alloc()) != OCRK_BAD_PTR;) held.push_back(k);
    console();
    const Walk src_walk = c.walk(c.pick(page));
    const std::string before = snapshot(src_walk);
    EXPECT_EQ(c.copy(c.pick(page)), nullptr);
    EXPECT_EQ(console(), "cpnt free list is empty\ncpnt_node_alloc err\n") << "the copy stops at the first failure";
    EXPECT_EQ(snapshot(src_walk), before);
    for (cpnt_node *k : held) cpnt_free(k);
    free_page(page);
}

INSTANTIATE_TEST_SUITE_P(AllSix, Copies, ::testing::ValuesIn(copy_cases), copy_name);

using Trees = PoolFixture;

TEST_F(Trees, CopyOfAnEmptyBlockKeepsBoxesAttributesAndParameters) {
    block_node *b = block_alloc();
    block_node *after = block_alloc();
    b->ori_coord = {1, 2, 30, 40};
    b->coord = {-5, -6, 70, 80};
    for (int i = 0; i < OCRK_ATTR_BYTES; ++i) b->attr[i] = static_cast<uint8_t>(0xA0 + i);
    // The product wraps to a byte: index 85 gives 255 and index 86 gives 258, stored as 2.
    for (int i = 0; i < 128; ++i) b->param_area[i] = static_cast<uint8_t>(i * 3);
    std::memset(b->aux1, 0x77, sizeof b->aux1);
    // A real successor is needed here: with next already null, the check that the copy's next is
    // cleared would prove nothing.
    b->next = after;

    block_node *copy = duplicate_block(b);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->subblock_list, nullptr);
    EXPECT_EQ(copy->word_list, nullptr);
    for (const cpnt_node *l : copy->cpnt_lists) EXPECT_EQ(l, nullptr);
    // The expected record differs from the source in next alone, so one comparison of the whole
    // record covers the boxes, attributes, parameters and aux1 together.
    block_node expected = *b;
    expected.next = nullptr;
    EXPECT_EQ(std::memcmp(copy, &expected, sizeof expected), 0);
    block_free(copy);
    block_free(b);
    block_free(after);
}

TEST_F(Trees, BlockListChainedThroughBlockNextAloneIsCopiedWhole) {
    block_node *page = PageBuilder(3).page();
    const cpnt_node *src = page->cpnt_lists[3];
    ASSERT_EQ(src->next, nullptr) << "the builder chains this list through block_next only";
    block_node *copy = duplicate_block(page);
    ASSERT_NE(copy, nullptr);
    int n = 0;
    // Both lists advance through block_next, as the source's next is null from the start. Three
    // rounds with src null at the end show that the two lists have the same length.
    for (const cpnt_node *c = copy->cpnt_lists[3]; c; c = c->block_next, src = src->block_next) {
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(c->pixel_count, src->pixel_count);
        // The copy carries the chain in both links even though the source had only one; on the
        // last component both are null.
        EXPECT_EQ(c->next, c->block_next);
        ++n;
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(src, nullptr);
    block_free(copy);
    free_page(page);
}

TEST_F(Trees, DuplicateCpntListLinksBothWaysAndEndsBoth) {
    cpnt_node *a = cpnt_alloc(), *b = cpnt_alloc();
    a->next = b;
    a->block_next = nullptr;  // followed through next only
    a->pixel_count = 11;
    b->pixel_count = 22;
    cpnt_node *copy = duplicate_cpnt_list(a);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->next, nullptr);
    EXPECT_EQ(copy->block_next, copy->next);
    EXPECT_EQ(copy->pixel_count, 11u);
    EXPECT_EQ(copy->next->pixel_count, 22u);
    EXPECT_EQ(copy->next->next, nullptr);
    EXPECT_EQ(copy->next->block_next, nullptr);
    // The second component goes first, because copy->next has to be read before copy itself
    // returns to the pool.
    cpnt_free(copy->next);
    cpnt_free(copy);
    cpnt_free(b);
    cpnt_free(a);
}

TEST_F(Trees, LineFreeReleasesOneLineAndLeavesTheRestOfItsList) {
    block_node *page = PageBuilder(5).page();
    subblock_node *s = page->subblock_list;
    line_node *first = s->line_list;
    line_node *second = first->next;
    ASSERT_NE(second, nullptr);
    // The walk starts at the second line, so the snapshots cover what must survive and nothing of
    // the line being released.
    Walker rest;
    rest.lines(second);
    const std::string before = snapshot(rest.out);
    EXPECT_EQ(line_free(first), 1);
    EXPECT_EQ(snapshot(rest.out), before);
    // line_free does not unlink, so the list still starts at the released line. Without this step
    // free_page would release that line a second time.
    s->line_list = second;
    // The released line's records are handed out again, and the rest of the list
    // is still intact after they are overwritten.
    block_node *other = PageBuilder(77).page();
    EXPECT_EQ(snapshot(rest.out), before);
    free_page(other);
    free_page(page);
}

// Null counts as nothing to release: the answer is the same 1 as for a real release, and nothing
// is printed.
TEST_F(Trees, ReleasingNullAnswersOne) {
    EXPECT_EQ(block_free(nullptr), 1);
    EXPECT_EQ(subblock_free(nullptr), 1);
    EXPECT_EQ(line_free(nullptr), 1);
    EXPECT_EQ(char_free(nullptr), 1);
    EXPECT_EQ(console(), "");
}

// A copy or release that called itself once per list element would nest 50,000 calls deep here.
TEST_F(Trees, LongListsCopyAndReleaseWithoutDeepening) {
    // 50,000 components and their copy: the pool's whole 100,000 in use at once.
    PageBuilder build;
    cpnt_node *list = build.cpnts(50000);
    cpnt_node *copy = duplicate_cpnt_list(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count(walk_cpnt_list(copy), K_CPNT), 50000);
    EXPECT_EQ(cpnt_alloc(), OCRK_BAD_PTR) << "the pool is exactly full";
    console();
    // cpnt_free gives back one component, so the list is hung from a character, whose release
    // follows next through all 50,000.
    char_node *c = char_alloc();
    c->cpnt_list = list;
    EXPECT_EQ(char_free(c), 1);
    block_node *b = block_alloc();
    b->cpnt_lists[0] = copy;  // the copy hangs from a block as well, through block_next
    EXPECT_EQ(block_free(b), 1);

    // A line of 20,000 characters, copied and released.
    line_node *line = line_alloc();
    // The line and its copy hold 20,000 characters each, which together fill the pool's 40,000.
    line->char_list = build.chars(20000);
    line->cpnt_list = nullptr;
    line->next = nullptr;
    line_node *line_copy = duplicate_line(line);
    ASSERT_NE(line_copy, nullptr);
    EXPECT_EQ(count(walk(line_copy), K_CHAR), 20000);
    EXPECT_EQ(line_free(line_copy), 1);
    EXPECT_EQ(line_free(line), 1);

    // These takes ask for the whole of each pool, so a single component or character not given
    // back would make the last take fail.
    for (int i = 0; i < 100000; ++i) ASSERT_NE(cpnt_alloc(), OCRK_BAD_PTR) << "every component came back";
    for (int i = 0; i < 40000; ++i) ASSERT_NE(char_alloc(), OCRK_BAD_PTR) << "every character came back";
    EXPECT_EQ(console(), "");
}

TEST_F(Trees, BlankAndTabCharacters) {
    char_node *blank = NewBlankChar();
    // The two factories report failure differently, OCRK_BAD_PTR for the blank and null for the
    // tab, so each result is checked against its own failure value.
    ASSERT_NE(static_cast<void *>(blank), OCRK_BAD_PTR);
    char_node *tab = NewTabChar();
    ASSERT_NE(tab, nullptr);
    struct {
        const char_node *c;
        int code, type;
    } const cases[] = {{blank, -32, OCRK_CHAR_BLANK}, {tab, -94, OCRK_CHAR_TAB}};
    for (const auto &k : cases) {
        EXPECT_EQ(k.c->cand_count, 1);
        EXPECT_EQ(k.c->cand_code[0], k.code);
        EXPECT_EQ(k.c->cand_dist[0], 0);
        EXPECT_EQ(k.c->char_type, k.type);
        EXPECT_EQ(k.c->cpnt_list, nullptr);
        EXPECT_EQ(k.c->next, nullptr);
    }
    char_free(blank);
    char_free(tab);
    EXPECT_EQ(console(), "");
}

TEST_F(Trees, BlankAndTabFailDifferentlyWhenNoCharacterCanBeHad) {
    std::vector<char_node *> held;
    // Exactly 40,000 takes empty the pool without a refused one, so no message is waiting when the
    // blank is asked for.
    for (int i = 0; i < 40000; ++i) held.push_back(char_alloc());
    EXPECT_EQ(static_cast<void *>(NewBlankChar()), OCRK_BAD_PTR);
    EXPECT_EQ(console(), "char free list is empty\n");
    EXPECT_EQ(NewTabChar(), nullptr);
    EXPECT_EQ(console(), "char free list is empty\n");
    char_free(held.back());
    EXPECT_EQ(NewTabChar(), held.back()) << "the returned character is the next taken";

    // Closing the pool gives up its banks with the characters still held, so the pointers in held
    // must not be used or freed afterwards.
    close_char();
    // With no bank left, each factory call has to open one. The fault stays in force for both
    // calls, so each prints the open error followed by the empty-list message.
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    EXPECT_EQ(static_cast<void *>(NewBlankChar()), OCRK_BAD_PTR);
    EXPECT_EQ(NewTabChar(), nullptr);
    EXPECT_EQ(console(), "char_node_open() error\nchar free list is empty\n"
                         "char_node_open() error\nchar free list is empty\n");
}

}  // namespace
