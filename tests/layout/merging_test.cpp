// Subblock merging through the public interface: the box union, which
// subblocks take part and how their characters are counted, the line chain, the
// attributes and fields of the two new records.
#include <cstring>
#include <string>
#include <vector>

#include "ocrkernel/layout.h"
#include "pool_fixture.h"

using ocrk_test::PoolFixture;

// Stands at global scope, where ocr_rect itself lives, so that argument-dependent lookup finds it
// from inside gtest's templates; in the unnamed namespace below it would not be found there. The
// same holds for the printing operator.
static bool operator==(const ocr_rect &a, const ocr_rect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream &operator<<(std::ostream &os, const ocr_rect &r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

constexpr int32_t H = OCRK_DIR_HORIZONTAL, V = OCRK_DIR_VERTICAL;
// The box the merge starts from. Right and bottom start at 0 and not far below it, so boxes wholly
// left of and above the origin end with right 0 and bottom 0: {-9, -9, -5, -5} gives {-9, -9, 0,
// 0}.
constexpr ocr_rect start_box{32767, 32767, 0, 0};

// Left and top take the smaller value, right and bottom the larger, each apart from the others. In
// the overlapping case: min(10, 20) = 10, min(50, 40) = 40, max(30, 40) = 40, max(60, 55) = 60.
TEST(FindRectangleBoundary, WidensEachBoundOnItsOwn) {
    struct Case {
        const char *why;
        ocr_rect dst, src, expected;
    } const cases[] = {
        {"src inside: unchanged", {0, 0, 100, 100}, {10, 10, 20, 20}, {0, 0, 100, 100}},
        {"src around: becomes src", {10, 10, 20, 20}, {0, 0, 100, 100}, {0, 0, 100, 100}},
        {"overlapping", {10, 50, 30, 60}, {20, 40, 40, 55}, {10, 40, 40, 60}},
        {"from the merge's start box", start_box, {5, 6, 7, 8}, {5, 6, 7, 8}},
        {"the start box keeps a lower right and bottom", start_box, {-9, -9, -5, -5}, {-9, -9, 0, 0}},
        {"negative coordinates", {-10, -10, -5, -5}, {-20, 0, -15, 5}, {-20, -10, -5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ocr_rect d = c.dst;
        find_rectangle_boundary(&d, &c.src);
        EXPECT_EQ(d, c.expected);
    }
    ocr_rect d{1, 2, 3, 4};
    const ocr_rect s{0, 0, 9, 9};
    find_rectangle_boundary(nullptr, &s);
    find_rectangle_boundary(&d, nullptr);
    EXPECT_EQ(d, (ocr_rect{1, 2, 3, 4}));
    find_rectangle_boundary(&d, &d);
    EXPECT_EQ(d, (ocr_rect{1, 2, 3, 4}));
}

// ---- pages described by tables ------------------------------------------------

struct LineShape {
    int32_t direction;
    int32_t chars;  // char_count as the caller stored it
};
struct SubblockShape {
    int32_t direction;
    std::vector<LineShape> lines;
    ocr_rect coord;
    int attr0;  // byte 0 of the attribute area as stored; 0 leaves it clear
};
struct BlockShape {
    bool take_all;  // attribute 7
    std::vector<SubblockShape> subs;
};

// Builds the page; every line's aux1 is its number in page order, so that the
// chain can be read back after the merge.
block_node *build(const std::vector<BlockShape> &shape) {
    block_node *page = nullptr, **bt = &page;
    int32_t line_no = 0;
    for (const BlockShape &bs : shape) {
        block_node *b = block_alloc();
        EXPECT_NE(b, OCRK_BAD_PTR);
        if (bs.take_all) set_attribute(7, b->attr, 1);
        subblock_node **st = &b->subblock_list;
        for (const SubblockShape &ss : bs.subs) {
            subblock_node *s = subblock_alloc();
            EXPECT_NE(s, OCRK_BAD_PTR);
            s->direction = ss.direction;
            s->coord = ss.coord;
            // Shifted by 1000 so that the working and original boxes cannot be mistaken for each
            // other after the merge.
            s->ori_coord = {ss.coord.left + 1000, ss.coord.top + 1000, ss.coord.right + 1000,
                            ss.coord.bottom + 1000};
            // Written as a raw byte and not through set_attribute, so that a case can store a
            // value outside the attribute's range, such as 200.
            s->attr[0] = static_cast<uint8_t>(ss.attr0);
            line_node **lt = &s->line_list;
            for (const LineShape &ls : ss.lines) {
                line_node *l = line_alloc();
                EXPECT_NE(l, OCRK_BAD_PTR);
                l->direction = ls.direction;
                l->char_count = ls.chars;
                // The bytes are copied in here and out again in chain_of, so the declared type of
                // aux1 does not matter, only that it holds four bytes.
                std::memcpy(&l->aux1, &line_no, sizeof line_no);
                ++line_no;
                *lt = l;
                lt = &l->next;
            }
            *st = s;
            st = &s->next;
        }
        *bt = b;
        bt = &b->next;
    }
    return page;
}

// Follows next without a limit, so it is only for lists known to end; lists_of is the bounded
// form.
std::vector<int32_t> chain_of(const subblock_node *s) {
    std::vector<int32_t> v;
    for (const line_node *l = s->line_list; l; l = l->next) {
        int32_t no;
        std::memcpy(&no, &l->aux1, sizeof no);
        v.push_back(no);
    }
    return v;
}

using Merging = PoolFixture;

struct MergeCase {
    const char *why;
    std::vector<BlockShape> page;
    int32_t direction;             // of the new subblock
    std::vector<int32_t> chain;    // line numbers in page order
    ocr_rect coord;
    int32_t sub_attr0, blk_attr0;  // attribute 0 read back (-1: not valid)
};

// With attribute 7 set, every subblock takes part and its lines count under the subblock's
// direction. With it clear, subblocks of direction 0 stay out and each line counts under its own
// direction. Horizontal needs the larger count: in the first case 5 + 3 = 8 against 10 gives
// vertical, although every line is horizontal.
TEST_F(Merging, TakesPartCountsAndChainsAsAttribute7Says) {
    const ocr_rect a{10, 10, 50, 20}, b{5, 30, 40, 90}, c{60, 0, 70, 200};
    // The ORs that are not stored are 3 | 120 = 123 and 1 | -56 = -55; the subblock then still
    // reads 3 and 1, while the block reads -1. Boxes, unlike attribute 0, come only from subblocks
    // that take part: c is left out of the fourth case, so its right 70 and bottom 200 do not
    // show.
    const MergeCase cases[] = {
        {"take all: counted by the subblock's direction, 5 + 3 horizontal < 10 vertical",
         {{true, {{H, {{H, 5}, {H, 3}}, a, 1}, {V, {{H, 10}}, b, 2}}}},
         V, {0, 1, 2}, {5, 10, 50, 90}, 3, 3},
        {"a tie is vertical",
         {{true, {{H, {{H, 4}}, a, 1}, {V, {{V, 4}}, b, 1}}}},
         V, {0, 1}, {5, 10, 50, 90}, 1, 1},
        {"take all: a subblock of direction 0 takes part and counts as vertical",
         {{true, {{0, {{H, 6}}, a, 1}, {H, {{V, 5}}, b, 1}}}},
         V, {0, 1}, {5, 10, 50, 90}, 1, 1},
        {"not take all: direction 0 stays out; lines count by their own direction, 9 > 2 + 3",
         {{false, {{0, {{H, 50}}, c, 1}, {H, {{V, 9}, {H, 2}}, a, 1}, {V, {{H, 3}}, b, 1}}}},
         V, {1, 2, 3}, {5, 10, 50, 90}, 1, 1},
        {"several blocks keep the page order, each by its own attribute 7",
         {{false, {{V, {{V, 1}}, a, 1}}}, {true, {{0, {{H, 2}}, b, 1}}}, {false, {{0, {{H, 99}}, c, 1}}},
          {false, {{H, {{H, 3}, {H, 4}}, b, 1}}}},
         H, {0, 1, 3, 4}, {5, 10, 50, 90}, 1, 1},
        {"none takes part: no lines, the start box, vertical",
         {{false, {{0, {{H, 5}}, a, 1}}}, {false, {}}},
         V, {}, start_box, 1, 1},
        {"attribute 0 is ORed over every subblock, those left out included",
         {{false, {{H, {{H, 1}}, a, 1}, {0, {}, b, 2}, {V, {}, c, 4}}}},
         H, {0}, {10, 0, 70, 200}, 7, 7},
        {"an OR out of range is not stored: the block keeps 0, the subblock its own OR",
         {{false, {{H, {{H, 1}}, a, 3}, {0, {}, b, 120}}}},
         H, {0}, a, 3, -1},
        {"a stored 200 reads as -56 and spoils both ORs: the subblock keeps what it had before",
         {{false, {{H, {{H, 1}}, a, 1}, {H, {}, b, 200}}}},
         H, {0}, {5, 10, 50, 90}, 1, -1},
        {"all zero: attribute 0 stays clear",
         {{true, {{H, {{H, 1}}, a, 0}}}},
         H, {0}, a, -1, -1},
    };
    for (const MergeCase &mc : cases) {
        SCOPED_TRACE(mc.why);
        block_node *page = build(mc.page);
        // Takes the address of the pointer because the merge replaces the page: afterwards page
        // names the new block.
        ASSERT_EQ(merge_subblocks(&page), 1);
        EXPECT_EQ(console(), "");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->next, nullptr);
        subblock_node *s = page->subblock_list;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->next, nullptr);
        EXPECT_EQ(s->direction, mc.direction);
        EXPECT_EQ(chain_of(s), mc.chain);
        EXPECT_EQ(s->coord, mc.coord);
        EXPECT_EQ(page->coord, mc.coord);
        // Original boxes are expected 1000 higher, as built, except when no subblock took part:
        // then both boxes keep the start box unshifted.
        const ocr_rect ori = mc.chain.empty() && mc.coord == start_box
                                 ? start_box
                                 : ocr_rect{mc.coord.left + 1000, mc.coord.top + 1000,
                                            mc.coord.right + 1000, mc.coord.bottom + 1000};
        EXPECT_EQ(s->ori_coord, ori);
        EXPECT_EQ(page->ori_coord, ori);
        const int32_t dir_attr = mc.direction == H ? 1 : 2;
        for (const uint8_t *attr : {static_cast<const uint8_t *>(s->attr),
                                    static_cast<const uint8_t *>(page->attr)}) {
            EXPECT_EQ(get_attribute(5, attr, nullptr), dir_attr);
            EXPECT_EQ(get_attribute(6, attr, nullptr), 1);
        }
        EXPECT_EQ(get_attribute(0, s->attr, nullptr), mc.sub_attr0);
        EXPECT_EQ(get_attribute(0, page->attr, nullptr), mc.blk_attr0);
        block_free(page);
    }
}

// Every field of the two new records is what the merge put there, or zero.
TEST_F(Merging, NewRecordsHoldOnlyWhatTheMergeGives) {
    block_node *page = build({{true, {{H, {{H, 3}}, {1, 2, 3, 4}, 5}}}, {true, {{V, {{V, 2}}, {0, 5, 2, 9}, 0}}}});
    // The two blocks get different parameter bytes, so the result shows whose area is carried: the
    // first block's.
    for (int i = 0; i < 128; ++i) page->param_area[i] = static_cast<uint8_t>(i * 3 + 1);
    for (int i = 0; i < 128; ++i) page->next->param_area[i] = 0xEE;
    page->attr[12] = 0x5A;  // bytes of no attribute are not carried
    page->subblock_list->attr[12] = 0x5A;
    page->subblock_list->char_size = 40;  // subblock fields are not carried either
    page->subblock_list->line_count = 9;
    cpnt_node *lists[7];
    for (int i = 0; i < 7; ++i) {
        lists[i] = cpnt_alloc();
        ASSERT_NE(lists[i], OCRK_BAD_PTR);
        lists[i]->pixel_count = 100u + i;
        page->cpnt_lists[i] = lists[i];
    }
    page->next->cpnt_lists[0] = cpnt_alloc();
    word_node *w = word_alloc();
    ASSERT_NE(w, OCRK_BAD_PTR);
    page->word_list = w;
    // Kept from before the merge, since the old subblocks can no longer be reached through page
    // afterwards.
    line_node *first = page->subblock_list->line_list, *second = page->next->subblock_list->line_list;

    ASSERT_EQ(merge_subblocks(&page), 1);
    subblock_node *s = page->subblock_list;

    subblock_node es;
    // Cleared with memset because memcmp below compares every byte, any padding included; a byte
    // left unset could make the comparison fail by chance.
    std::memset(&es, 0, sizeof es);
    es.line_list = first;
    // 3 horizontal characters against 2 vertical ones give H; the box below is the union of {1, 2,
    // 3, 4} and {0, 5, 2, 9}.
    es.direction = H;
    es.coord = {0, 2, 3, 9};
    es.ori_coord = {1000, 1002, 1003, 1009};
    for (int i = 0; i < 128; ++i) es.param_area[i] = static_cast<uint8_t>(i * 3 + 1);
    set_attribute(0, es.attr, 5);
    set_attribute(5, es.attr, 1);
    set_attribute(6, es.attr, 1);
    EXPECT_EQ(std::memcmp(s, &es, sizeof es), 0);

    block_node eb;
    std::memset(&eb, 0, sizeof eb);
    eb.subblock_list = s;
    // Only the first five of the first block's seven lists are carried. Entries 5 and 6 and the
    // word list stay zero in the expected record, and the second block's component list appears
    // nowhere.
    for (int i = 0; i < 5; ++i) eb.cpnt_lists[i] = lists[i];
    eb.coord = es.coord;
    eb.ori_coord = es.ori_coord;
    std::memcpy(eb.param_area, es.param_area, sizeof eb.param_area);
    std::memcpy(eb.attr, es.attr, sizeof eb.attr);
    EXPECT_EQ(std::memcmp(page, &eb, sizeof eb), 0);

    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page->cpnt_lists[i]->pixel_count, 100u + i);
    block_free(page);
}

// The line numbers of every subblock's list, block by block, each walk cut a
// little past the longest list of the page so that a loop cannot hang the test.
std::vector<std::vector<int32_t>> lists_of(const block_node *page) {
    std::vector<std::vector<int32_t>> v;
    for (const block_node *b = page; b; b = b->next)
        for (const subblock_node *s = b->subblock_list; s && v.size() < 8; s = s->next) {
            v.emplace_back();
            for (const line_node *l = s->line_list; l && v.back().size() < 8; l = l->next) {
                int32_t no;
                std::memcpy(&no, &l->aux1, sizeof no);
                v.back().push_back(no);
            }
        }
    return v;
}

// A line on two subblocks' lists at once: the merge would chain the lists into a
// loop. It answers -1 and leaves the page as it was; once the caller unlinks the
// line, the same page merges.
TEST_F(Merging, LinesOnTwoSubblocksAreRefused) {
    // Block 0: subblock A (lines 0 1 2), subblock B (line 3); block 1: subblock C
    // (line 4). Every subblock takes part.
    const std::vector<BlockShape> shape = {{true, {{H, {{H, 1}, {H, 1}, {H, 1}}, {0, 0, 9, 9}, 1},
                                                 {V, {{V, 1}}, {0, 0, 9, 9}, 1}}},
                                         {true, {{H, {{H, 1}}, {0, 0, 9, 9}, 1}}}};
    // link gives the address of a link and not its value, so that the test can read it, overwrite
    // it and put it back.
    struct Case {
        const char *why;
        // a link of the page to rewrite, and what it is to hold
        line_node **(*link)(block_node *);
        line_node *(*value)(block_node *);
    };
    // Static, so that the lambdas in the table can use them without a capture; a lambda with a
    // capture would not convert to a plain function pointer.
    static const auto A = [](block_node *p) { return p->subblock_list; };
    static const auto B = [](block_node *p) { return p->subblock_list->next; };
    static const auto C = [](block_node *p) { return p->next->subblock_list; };
    const Case cases[] = {
        {"line 2 also moved behind line 3", [](block_node *p) { return &B(p)->line_list->next; },
         [](block_node *p) { return A(p)->line_list->next->next; }},
        {"B's list starting inside A's", [](block_node *p) { return &B(p)->line_list; },
         [](block_node *p) { return A(p)->line_list->next; }},
        {"a subblock of the next block taking A's lines", [](block_node *p) { return &C(p)->line_list->next; },
         [](block_node *p) { return A(p)->line_list; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        block_node *page = build(shape);
        line_node **link = c.link(page);
        line_node *const was = *link;
        *link = c.value(page);
        // Read after the link is rewritten, so the comparison is with the page as it was handed to
        // the merge.
        const auto before = lists_of(page);
        block_node *const head = page;
        EXPECT_EQ(merge_subblocks(&page), -1);
        EXPECT_EQ(page, head);
        EXPECT_EQ(console(), "");
        EXPECT_EQ(lists_of(page), before) << "the page was changed";
        // A's last line is where the first join would be made, so a null here shows that no link
        // was written before the refusal.
        EXPECT_EQ(A(page)->line_list->next->next->next, nullptr) << "A's last line ends its list";
        *link = was;
        EXPECT_EQ(merge_subblocks(&page), 1);
        EXPECT_EQ(lists_of(page), (std::vector<std::vector<int32_t>>{{0, 1, 2, 3, 4}}));
        block_free(page);
    }
}

// A null argument and an empty page both count as success, and no block is made for the empty
// page.
TEST_F(Merging, NothingToDoAnswersOne) {
    EXPECT_EQ(merge_subblocks(nullptr), 1);
    block_node *page = nullptr;
    EXPECT_EQ(merge_subblocks(&page), 1);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(console(), "");
}

// A single block that already holds a single subblock is still rebuilt.
TEST_F(Merging, AMergedPageMergesAgainIntoTheSameShape) {
    // Attribute 7 is clear, so lines count by their own direction: 9 + 1 = 10 vertical against 2
    // horizontal. The first merge gives a vertical subblock with attribute 0 at 6 | 1 = 7.
    block_node *page = build({{false, {{H, {{H, 2}, {V, 9}}, {1, 1, 8, 8}, 6}}}, {false, {{V, {{V, 1}}, {4, 4, 20, 20}, 1}}}});
    ASSERT_EQ(merge_subblocks(&page), 1);
    const std::vector<int32_t> chain = chain_of(page->subblock_list);
    const int32_t direction = page->subblock_list->direction;
    // Copied out because the second merge replaces the subblock; the explicit length keeps zero
    // bytes in the string.
    std::string attr(reinterpret_cast<const char *>(page->subblock_list->attr), OCRK_ATTR_BYTES);
    // the merged block has no attribute 7 and its subblock is 'h' or 'v', so it takes part
    ASSERT_EQ(merge_subblocks(&page), 1);
    EXPECT_EQ(chain_of(page->subblock_list), chain);
    EXPECT_EQ(page->subblock_list->direction, direction);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(page->subblock_list->attr), OCRK_ATTR_BYTES), attr);
    EXPECT_EQ(page->subblock_list->coord, (ocr_rect{1, 1, 20, 20}));
    block_free(page);
}

}  // namespace
