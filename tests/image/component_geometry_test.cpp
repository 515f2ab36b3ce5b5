// The shape tests on a component's box (noise spot, outline) and the boxes that
// words, subblocks and blocks take from their components.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ocrkernel/image.h"
#include "pool_fixture.h"

namespace {

// Checks BeNoiseSpotComponent and BeOutlineComponent on single records built on the stack, then
// update_geometric_information_by_component_list on small trees of block, subblock, word and
// component. The records for the shape tests get only an input-image box, with inclusive edges
// (left 10 and width 3 give right 12); their working box stays zero. In the trees only the
// components start with real boxes, while all above them start with stale marker values. A box
// that still holds its marker after the update was therefore left alone, and any other value must
// be the union of the boxes below it.
cpnt_node box_cpnt(int left, int top, int width, int height, uint32_t pixels = 0, int32_t runs = 0) {
    cpnt_node c{};
    c.ori_left = left;
    c.ori_top = top;
    c.ori_right = left + width - 1;
    c.ori_bottom = top + height - 1;
    c.pixel_count = pixels;
    c.run_count = runs;
    return c;
}

// Width and height must each be at most the size: 4x3 and 3x4 both fail against 3, while 2x5
// passes against 5. Size 0 lets not even a single pixel through.
TEST(BeNoiseSpotComponent, NoLargerThanTheSizeEitherWay) {
    struct {
        int width, height, size, expect;
    } const cases[] = {
        {3, 3, 3, 1}, {4, 3, 3, 0}, {3, 4, 3, 0}, {1, 1, 0, 0}, {1, 1, 1, 1}, {2, 5, 5, 1},
    };
    for (const auto &c : cases) {
        const cpnt_node n = box_cpnt(10, 20, c.width, c.height);
        EXPECT_EQ(BeNoiseSpotComponent(&n, c.size), c.expect) << c.width << "x" << c.height << " size " << c.size;
    }
    cpnt_node working_only = box_cpnt(0, 0, 1, 1);
    working_only.coord_right = 500;  // only the input-image box counts
    EXPECT_EQ(BeNoiseSpotComponent(&working_only, 1), 1);
    // A missing component is no noise spot, however large the size.
    EXPECT_EQ(BeNoiseSpotComponent(nullptr, 100), 0);
}

// Fill is the pixel count in percent of the box area, truncated: 1999 * 100 / 10000 = 19 passes
// and 2000 gives 20, which does not. The larger side must reach half of char_height. With too many
// runs for its fill, a box still passes if its area divided by its runs exceeds one and a half
// times char_gap.
TEST(BeOutlineComponent, Cases) {
    // Each row sits at one limit or overflow. 30000000 * 100 fits 32 bits only unsigned; signed it
    // would turn negative and slip under the limit of 20. 65536 * 65536 in 32 bits would be 0, the
    // same as a box with no area, which is refused.
    struct {
        const char *what;
        int width, height;
        uint32_t pixels;
        int32_t runs;
        int32_t char_height, char_gap;
        int expect;
    } const cases[] = {
        {"fill 19, run ratio 150: an outline", 100, 100, 1999, 150, 100, 10, 1},
        {"fill 20: not an outline", 100, 100, 2000, 150, 100, 10, 0},
        {"no width", 0, 100, 10, 1, 100, 10, 0},
        {"no height", 100, 0, 10, 1, 100, 10, 0},
        {"larger side 49 below half of 100", 49, 10, 1, 1, 100, 10, 0},
        {"larger side 50 is enough", 50, 10, 1, 1, 100, 10, 1},
        {"half of 101 truncates to 50", 10, 50, 1, 1, 101, 10, 1},
        {"fill 14 allows a run ratio up to 249", 100, 100, 1499, 249, 100, 10, 1},
        {"fill 15 allows only up to 199", 100, 100, 1500, 200, 100, 1000, 0},
        {"many runs but wide against the gap", 100, 100, 1500, 240, 100, 27, 1},  // 10000/240 = 41 > 40
        {"many runs and not wide enough", 100, 100, 1500, 240, 100, 28, 0},       // 41 > 42 fails
        {"fill is unsigned: 30 million pixels in a 10000 square fill 30", 10000, 10000, 30000000u, 1,
         100, 10, 0},
        {"the largest pixel count fills far over 20", 100, 100, 0xFFFFFFFFu, 1, 100, 10, 0},
        {"an area of 2^32 does not wrap to 0", 65536, 65536, 1000, 1, 100, 10, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const cpnt_node n = box_cpnt(5, 7, c.width, c.height, c.pixels, c.runs);
        layout_parameter p{};
        p.char_height = c.char_height;
        p.char_gap = c.char_gap;
        EXPECT_EQ(BeOutlineComponent(&n, &p), c.expect);
    }
    // The values of the table's first outline, so that the second 0 comes from the missing
    // parameters and not from the shape.
    const cpnt_node n = box_cpnt(0, 0, 100, 100, 1999, 150);
    layout_parameter p{};
    EXPECT_EQ(BeOutlineComponent(nullptr, &p), 0);
    EXPECT_EQ(BeOutlineComponent(&n, nullptr), 0);
}

// ---- boxes from components -------------------------------------------------------

using ComponentBoxes = ocrk_test::PoolFixture;

// The order is left, right, top, bottom, unlike ocr_rect with left, top, right, bottom. The
// expected values below are written in both orders: {10, 30, 2, 15} for a word, {10, 2, 45, 60}
// for a subblock.
struct Box8 {
    int cl, cr, ct, cb, ol, orr, ot, ob;  // working left, right, top, bottom; then input image
};

// Serves words and components, which hold their edges as eight separate fields; subblocks and
// blocks hold two ocr_rect instead and are compared directly.
template <class R> Box8 box8(const R &r) {
    return {r.coord_left, r.coord_right, r.coord_top, r.coord_bottom, r.ori_left, r.ori_right, r.ori_top,
            r.ori_bottom};
}
template <class R> void set_box8(R &r, const Box8 &b) {
    r.coord_left = b.cl, r.coord_right = b.cr, r.coord_top = b.ct, r.coord_bottom = b.cb;
    r.ori_left = b.ol, r.ori_right = b.orr, r.ori_top = b.ot, r.ori_bottom = b.ob;
}
bool same(const Box8 &a, const Box8 &b) {
    return a.cl == b.cl && a.cr == b.cr && a.ct == b.ct && a.cb == b.cb && a.ol == b.ol && a.orr == b.orr &&
           a.ot == b.ot && a.ob == b.ob;
}
bool same(const ocr_rect &a, const ocr_rect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Builds a word with the box own and one component for each entry, in the order given. An empty
// list leaves cpnt_list as word_alloc made it.
word_node *word_of(const std::vector<Box8> &cpnts, const Box8 &own) {
    word_node *w = word_alloc();
    set_box8(*w, own);
    cpnt_node **tail = &w->cpnt_list;
    for (const Box8 &b : cpnts) {
        *tail = cpnt_alloc();
        set_box8(**tail, b);
        // tail is the address of the link to fill next, so the first component needs no special
        // case. The last link stays as cpnt_alloc left it and has to be null for the list to end.
        tail = &(*tail)->next;
    }
    return w;
}

// The two halves differ, so a working box copied over an input-image box would show too. No
// component here has a negative edge, so a marker cannot pass for a computed box.
const Box8 stale{-1, -1, -1, -1, -2, -2, -2, -2};
const ocr_rect stale_rect{-5, -5, -5, -5};

// Links the given words through their own next, so a word can be in one subblock only.
subblock_node *subblock_of(std::vector<word_node *> words) {
    subblock_node *s = subblock_alloc();
    s->coord = s->ori_coord = stale_rect;
    word_node **tail = &s->word_list;
    for (word_node *w : words) *tail = w, tail = &w->next;
    return s;
}

block_node *block_of(std::vector<subblock_node *> subs, int kind) {
    block_node *b = block_alloc();
    b->coord = b->ori_coord = stale_rect;
    // Kind 0 leaves the attribute as block_alloc made it.
    if (kind) set_attribute(6, b->attr, kind);
    subblock_node **tail = &b->subblock_list;
    for (subblock_node *s : subs) *tail = s, tail = &s->next;
    return b;
}

TEST_F(ComponentBoxes, WordsSubblocksAndBlocksTakeTheirComponentsBoxes) {
    // working and input-image boxes differ so that a mix-up shows
    word_node *w1 = word_of({{10, 20, 5, 15, 110, 120, 105, 115}, {15, 30, 2, 9, 115, 130, 102, 109}}, stale);
    word_node *bare = word_of({}, stale);
    word_node *w2 = word_of({{40, 45, 50, 60, 140, 145, 150, 160}}, stale);
    word_node *second_list = word_of({{0, 1, 0, 1, 0, 1, 0, 1}}, stale);
    subblock_node *s1 = subblock_of({w1, bare, w2});
    // Its box starts at 0, so walking this list would pull the left edge of the union from 10 down
    // to 0.
    s1->word_list2 = second_list;
    subblock_node *s_empty = subblock_of({word_of({}, stale)});
    block_node *b = block_of({s1, s_empty}, 0);
    block_node *untouched = block_of({subblock_of({word_of({}, stale)})}, 0);
    // The only word of this second block is empty as well, so there is no component from which it
    // could take a box.
    b->next = untouched;

    ASSERT_EQ(update_geometric_information_by_component_list(b), 1);
    // The union of two components: left min(10, 15), right max(20, 30), top min(5, 2), bottom
    // max(15, 9). The input-image box is worked out apart from it in the same way.
    EXPECT_TRUE(same(box8(*w1), {10, 30, 2, 15, 110, 130, 102, 115}));
    EXPECT_TRUE(same(box8(*w2), {40, 45, 50, 60, 140, 145, 150, 160}));
    EXPECT_TRUE(same(box8(*bare), stale)) << "a word without components keeps its boxes";
    EXPECT_TRUE(same(box8(*second_list), stale)) << "word_list2 is not walked";
    // From w1 and w2: left min(10, 40), top min(2, 50), right max(30, 45), bottom max(15, 60). Had
    // the bare word counted, left and top would be -1.
    EXPECT_TRUE(same(s1->coord, {10, 2, 45, 60})) << "the bare word's stale box takes no part";
    EXPECT_TRUE(same(s1->ori_coord, {110, 102, 145, 160}));
    EXPECT_TRUE(same(s_empty->coord, stale_rect)) << "a subblock without updated words keeps its boxes";
    EXPECT_TRUE(same(b->coord, {10, 2, 45, 60})) << "and takes no part in the block's union";
    EXPECT_TRUE(same(b->ori_coord, {110, 102, 145, 160}));
    EXPECT_TRUE(same(untouched->coord, stale_rect));
    EXPECT_TRUE(same(untouched->ori_coord, stale_rect));

    // Unlinked first, so that each block is released by its own call.
    b->next = nullptr;
    block_free(b);
    block_free(untouched);
    // This word hangs on word_list2 and is still used after block_free(b), so the test counts on
    // block_free leaving that list alone. next is read before the component goes back to the pool.
    for (cpnt_node *c = second_list->cpnt_list; c;) {
        cpnt_node *n = c->next;
        cpnt_free(c);
        c = n;
    }
    word_free(second_list);
}

TEST_F(ComponentBoxes, BlocksOfKinds3_8And12AreSkipped) {
    // Kinds 1 and 7 are the counter-check: the same tree must be updated there, or a function that
    // did nothing would pass.
    for (int kind : {3, 8, 12, 1, 7}) {
        word_node *w = word_of({{1, 2, 3, 4, 5, 6, 7, 8}}, stale);
        subblock_node *s = subblock_of({w});
        block_node *b = block_of({s}, kind);
        // A skipped block is no failure: the answer is 1 for it as well.
        ASSERT_EQ(update_geometric_information_by_component_list(b), 1);
        const bool skipped = kind == 3 || kind == 8 || kind == 12;
        // Compares two truths: the box is still stale exactly when the kind is skipped. One line
        // thus covers both outcomes, here and for the subblock and the block.
        EXPECT_EQ(same(box8(*w), stale), skipped) << kind;
        EXPECT_EQ(same(s->coord, stale_rect), skipped) << kind;
        EXPECT_EQ(same(b->coord, stale_rect), skipped) << kind;
        block_free(b);
    }
    // No block at all counts as done, not as an error.
    EXPECT_EQ(update_geometric_information_by_component_list(nullptr), 1);
}

}  // namespace
