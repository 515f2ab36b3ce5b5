// Moving the cut between two characters on real bank images: components dealt
// by the cut in reverse order, straddling components split and shrunk to their
// ink (touching ink included), both characters' boxes rebuilt, and on every
// failure (a full component pool, a heap block or an image row that cannot be
// had) no component lost or doubled and the pool's free count balanced. Each
// case runs across a horizontal line and, transposed, down a vertical one.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "corral_testing.h"
#include "layout/boundaries.h"
#include "ocrkernel/layout.h"
#include "pool_fixture.h"
#include "records/pools.h"
#include "rect_io.h"
#include "sample_pages.h"

using namespace ocrk::detail;
using ocrk_test::PoolFixture;

namespace {

// Inside out on purpose: any real box takes over each edge once minimums and maximums are taken
// against it. It is also what a character without components must end up with, so its width
// computes as -32767 - 32767 + 1 = -65533.
constexpr ocr_rect empty_box{32767, 32767, -32767, -32767};

// Cases are drawn across a horizontal line; the vertical form swaps x and y of
// the image, the boxes and the expectations.
struct Orientation {
    const char *name;
    // Must agree with transposed: the call cuts along this direction, while the boxes and
    // expectations are turned by the flag.
    int direction;
    bool transposed;
};
const Orientation orientations[] = {{"h", OCRK_DIR_HORIZONTAL, false}, {"v", OCRK_DIR_VERTICAL, true}};

// Swapping the axes twice gives the box back, so the same call turns a drawn box into image
// coordinates and a result back into drawn ones. A box drawn as {5, 0, 20, 3} becomes {0, 5, 3,
// 20} down a vertical line.
ocr_rect turn(const ocr_rect &r, bool transposed) {
    return transposed ? ocr_rect{r.top, r.left, r.bottom, r.right} : r;
}

// A page image in a corral bank, drawn with '#' for ink.
class TestImage {
  public:
    // Every string of the drawing has to be as long as the first, because that one sets the width
    // for all of them. Transposed, a drawing 32 wide and 6 high becomes an image of 6 columns and
    // 32 rows.
    TestImage(const std::vector<std::string> &art, bool transposed, int extra_bytes = 0) {
        const int w = art.empty() ? 0 : static_cast<int>(art[0].size()), h = static_cast<int>(art.size());
        const int cols = transposed ? h : w, rows = transposed ? w : h;
        // Rounded up to whole bytes, so 20 columns take 3 bytes and the row really holds 24
        // pixels. Tests that reach past the drawing depend on this difference.
        img.bytes_per_row = (cols + 7) / 8 + extra_bytes;
        img.rows = rows;
        img.handle = mem_create_bank("PAGE_IMAGE", img.bytes_per_row, rows);
        EXPECT_GT(img.handle, 0);
        for (int y = 0; y < rows; ++y) {
            auto *row = static_cast<uint8_t *>(mem_get_bank(img.handle, y, nullptr, 1));
            // The leftmost pixel is the highest bit of its byte: x = 10 lands in byte 1 with mask
            // 0x80 >> 2 = 0x20. Only ink is written, so the blank pixels depend on the new bank's
            // rows starting out as zero.
            for (int x = 0; x < cols; ++x)
                if ((transposed ? art[x][y] : art[y][x]) == '#') row[x >> 3] |= 0x80 >> (x & 7);
        }
    }
    // Takes over the page's own row length, so rows are copied byte for byte without repacking.
    // The page must therefore already use the bit order that the drawing constructor writes.
    TestImage(const sample_pages::Page &page) {
        img.bytes_per_row = page.bytes_per_row;
        img.rows = page.height;
        img.handle = mem_create_bank("PAGE_IMAGE", img.bytes_per_row, img.rows);
        EXPECT_GT(img.handle, 0);
        for (int y = 0; y < img.rows; ++y)
            std::copy_n(page.row(y), img.bytes_per_row, static_cast<uint8_t *>(mem_get_bank(img.handle, y, nullptr, 1)));
    }
    ~TestImage() { mem_free_bank(img.handle); }
    // The object owns its bank and frees it in the destructor; a copy would free the same handle a
    // second time.
    TestImage(const TestImage &) = delete;
    TestImage &operator=(const TestImage &) = delete;
    // Open to the tests, which pass its address to the calls and copy it to spoil single fields.
    // Such a copy shares the handle and must not outlive this object.
    bank_image img{};
};

ocr_rect ori_box(const cpnt_node *c) { return {c->ori_left, c->ori_top, c->ori_right, c->ori_bottom}; }
ocr_rect coord_box(const cpnt_node *c) { return {c->coord_left, c->coord_top, c->coord_right, c->coord_bottom}; }

// The two boxes are set separately because the code under test treats them differently: shrinking
// changes only the ori box, while a split writes the cut into both.
void set_boxes(cpnt_node *c, const ocr_rect &ori, const ocr_rect &coord) {
    c->ori_left = ori.left, c->ori_top = ori.top, c->ori_right = ori.right, c->ori_bottom = ori.bottom;
    c->coord_left = coord.left, c->coord_top = coord.top, c->coord_right = coord.right,
    c->coord_bottom = coord.bottom;
}

// A character from the pool holding components with these input-image boxes
// (drawn across a horizontal line); their working boxes are the same.
char_node *new_char(const std::vector<ocr_rect> &boxes, bool transposed) {
    char_node *ch = char_alloc();
    EXPECT_NE(ch, OCRK_BAD_PTR);
    // Points at the link to fill next, first the list head and then the last component's next, so
    // the list keeps the order of boxes. The end is not written here: the last record, or the head
    // when boxes is empty, must come from the pool with a null link.
    cpnt_node **tail = &ch->cpnt_list;
    for (const ocr_rect &b : boxes) {
        cpnt_node *c = cpnt_alloc();
        EXPECT_NE(c, OCRK_BAD_PTR);
        set_boxes(c, turn(b, transposed), turn(b, transposed));
        c->pixel_count = 7;  // a caller's value, carried by the split
        *tail = c;
        tail = &c->next;
    }
    return ch;
}

// Returns the records themselves in list order, so that a test can compare identity as well as
// boxes. The pointers stay usable only until the character is released.
std::vector<cpnt_node *> members(const char_node *ch) {
    std::vector<cpnt_node *> v;
    for (cpnt_node *c = ch->cpnt_list; c; c = c->next) v.push_back(c);
    return v;
}

// The boxes are turned back to the drawn form, so one expectation serves both orientations.
std::vector<ocr_rect> boxes_of(const char_node *ch, bool transposed) {
    std::vector<ocr_rect> v;
    for (const cpnt_node *c : members(ch)) v.push_back(turn(ori_box(c), transposed));
    return v;
}

// Every component the two characters held before is held once after, and the
// only other records are new ones: as many as the pool gave out.
void expect_none_lost_or_doubled(const std::vector<cpnt_node *> &before, const char_node *first,
                                 const char_node *second, int taken) {
    // Counts by address over both lists. A record linked into both characters, or twice into one,
    // shows up with a count above 1.
    std::map<const cpnt_node *, int> seen;
    for (const char_node *ch : {first, second})
        for (const cpnt_node *c : members(ch)) ++seen[c];
    for (const auto &[c, n] : seen) EXPECT_EQ(n, 1) << "a component is held twice";
    for (const cpnt_node *c : before) EXPECT_EQ(seen.count(c), 1u) << "a component was lost";
    // Catches a record that was taken from the pool but not linked: with 3 components before and 1
    // taken, exactly 4 different ones must be held now.
    EXPECT_EQ(static_cast<int>(seen.size()), static_cast<int>(before.size()) + taken);
}

struct Boundaries : PoolFixture {
    // The base set-up has to come first. Opening the character pool here as well lets release
    // compare both pools with their full size.
    void SetUp() override {
        PoolFixture::SetUp();
        ASSERT_EQ(init_cpnt(), 1);  // one bank open: the free count moves by records alone
        ASSERT_EQ(init_char(), 1);
    }
    static int cpnts_free() { return pool_free_count(POOL_CPNT); }
    // Freeing a character is expected to give back its components too, so afterwards every record
    // of every open bank must be free: 10000 components or 4000 characters a bank. Any component a
    // test still holds on its own must be freed before this is called.
    static void release(char_node *a, char_node *b) {
        char_free(a);
        char_free(b);
        EXPECT_EQ(pool_free_count(POOL_CPNT), pool_bank_count(POOL_CPNT) * 10000) << "a component leaked";
        EXPECT_EQ(pool_free_count(POOL_CHAR), pool_bank_count(POOL_CHAR) * 4000);
    }
};

// ---- dealing and splitting ----------------------------------------------------

struct DealCase {
    const char *why;
    // Empty when no component straddles the cut, since then no pixel decides the result.
    std::vector<std::string> art;
    std::vector<ocr_rect> first, second;  // components before the call
    // Measured along the line. It is not turned for the vertical form, because there it is
    // compared with rows instead of columns. A box that ends exactly at the cut goes to the first
    // character, one that starts there to the second, and only a box with the cut strictly inside
    // is split.
    int cut;
    std::vector<ocr_rect> want_first, want_second;  // after, in list order
    ocr_rect want_first_box, want_second_box;       // ori_coord of each character
    // A blank piece comes out inverted by byte columns, which differ from rows:
    // what the second character holds down a vertical line, when it differs.
    std::vector<ocr_rect> want_second_v = {};
    ocr_rect want_second_box_v = {};
};

// In the reversing case the cut is 20 and the components are dealt as 0, 4, 8, then 30, 10, 25 (by
// left edge). Each goes to the front of its new list, giving 10, 8, 4, 0 and 25, 30. In the case
// without ink the right piece covers columns 16..25, which are bytes 2 and 3: left runs to 32, the
// first column after them, right to 15, the last one before them, and top to 4, one past the
// bottom row.
const DealCase deal_cases[] = {
    {"components that end or start at the cut are not split",
     {}, {{5, 0, 20, 3}}, {{20, 0, 30, 3}}, 20,
     {{5, 0, 20, 3}}, {{20, 0, 30, 3}}, {5, 0, 20, 3}, {20, 0, 30, 3}},
    {"a straddling component is split and each piece shrunk to its ink",
     {"................................",
      "..........########..............",
      "..........########....#########.",
      "..........########....#########.",
      "..........########..............",
      "................................"},
     {{10, 1, 30, 4}}, {}, 20,
     {{10, 1, 17, 4}}, {{22, 2, 30, 3}}, {10, 1, 17, 4}, {22, 2, 30, 3}},
    {"touching ink: the cut column belongs to both pieces",
     {"............#######.",
      "...#######..#######.",
      "...#######..#######.",
      "...################.",
      "...#######..#######.",
      "...#######..........",
      "...#######..........",
      "...................."},
     {{3, 0, 18, 6}}, {}, 11,
     {{3, 1, 11, 6}}, {{11, 0, 18, 4}}, {3, 1, 11, 6}, {11, 0, 18, 4}},
    {"each new list is the reverse of the dealing order, first's components first",
     {}, {{0, 0, 3, 3}, {4, 0, 7, 3}, {8, 0, 9, 3}}, {{30, 0, 33, 3}, {10, 0, 12, 3}, {25, 0, 28, 3}}, 20,
     {{10, 0, 12, 3}, {8, 0, 9, 3}, {4, 0, 7, 3}, {0, 0, 3, 3}}, {{25, 0, 28, 3}, {30, 0, 33, 3}},
     {0, 0, 12, 3}, {25, 0, 33, 3}},
    {"a piece without ink comes out inverted and stays",
     {"######..........................",
      "######..........................",
      "######..........................",
      "######.........................."},
     {{2, 0, 25, 3}}, {}, 16,
     {{2, 0, 5, 3}}, {{32, 4, 15, 3}}, {2, 0, 5, 3}, {32, 4, 15, 3},
     // down the line: rows 16..25 blank give 26 and 25, columns 0..3 give 8 and -1
     {{26, 8, 25, -1}}, {26, 8, 25, -1}},
    {"a box reaching beyond the image is shrunk to the ink inside it",
     {"................",
      "...#............",
      "............#...",
      "................"},
     {{-5, -2, 40, 9}}, {}, 8,
     {{3, 1, 3, 1}}, {{12, 2, 12, 2}}, {3, 1, 3, 1}, {12, 2, 12, 2}},
    {"everything on the first side leaves the second without components",
     {}, {{0, 0, 3, 3}}, {{5, 1, 9, 2}}, 9,
     {{5, 1, 9, 2}, {0, 0, 3, 3}}, {}, {0, 0, 9, 3}, empty_box},
};

TEST_F(Boundaries, DealsSplitsAndShrinksByTheCut) {
    for (const Orientation &o : orientations)
        for (const DealCase &c : deal_cases) {
            SCOPED_TRACE(std::string(o.name) + ": " + c.why);
            // Cases without a drawing still get an image of one blank pixel, because without a
            // usable image the call would leave everything as it was.
            TestImage image(c.art.empty() ? std::vector<std::string>{"."} : c.art, o.transposed);
            char_node *first = new_char(c.first, o.transposed), *second = new_char(c.second, o.transposed);
            // Remembered before the call, since dealing relinks the records and the old lists
            // cannot be walked afterwards.
            std::vector<cpnt_node *> before = members(first);
            for (cpnt_node *q : members(second)) before.push_back(q);
            const int free_before = cpnts_free();

            EXPECT_EQ(UpdateBoundaryBetweenCharacters(&image.img, first, second, c.cut, o.direction), 1);

            EXPECT_EQ(boxes_of(first, o.transposed), c.want_first);
            // Only the blank piece needs its own vertical expectation: horizontally its inverted
            // edges fall on byte borders along the line, vertically on rows.
            const bool other_v = o.transposed && !c.want_second_v.empty();
            EXPECT_EQ(boxes_of(second, o.transposed), other_v ? c.want_second_v : c.want_second);
            EXPECT_EQ(turn(first->ori_coord, o.transposed), c.want_first_box);
            EXPECT_EQ(turn(second->ori_coord, o.transposed), other_v ? c.want_second_box_v : c.want_second_box);
            // Left unturned, because width and height follow the image's axes and not the line's.
            const ocr_rect fb = first->ori_coord;
            EXPECT_EQ(first->width, fb.right - fb.left + 1);
            EXPECT_EQ(first->height, fb.bottom - fb.top + 1);
            // The drop in the free count is the number of records the call took. Passing it on
            // demands that each of them is linked into one of the two characters.
            const int splits = free_before - cpnts_free();
            expect_none_lost_or_doubled(before, first, second, splits);
            for (const char_node *ch : {first, second})
                for (const cpnt_node *q : members(ch)) {
                    // The record made by a split must carry the value new_char gave the original.
                    EXPECT_EQ(q->pixel_count, 7u);
                    EXPECT_EQ(q->block_next, nullptr);
                }
            EXPECT_EQ(console(), "");
            release(first, second);
        }
}

TEST_F(Boundaries, SplitMovesOnlyTheCutEdgeOfTheWorkingBox) {
    // The working box is offset from the image box: the split puts the cut into
    // it as given, and shrinking leaves it alone.
    const std::vector<std::string> art = {"..........", ".##....##.", ".........."};
    for (const Orientation &o : orientations) {
        SCOPED_TRACE(o.name);
        TestImage image(art, o.transposed);
        char_node *first = new_char({}, o.transposed), *second = new_char({}, o.transposed);
        first->cpnt_list = cpnt_alloc();
        // The working box lies at 100..109 while the image box is 0..9, so a split that converted
        // the cut to working coordinates would show. The cut 5 is written in as it is, which
        // leaves the first piece's working box at 100..5.
        set_boxes(first->cpnt_list, turn({0, 0, 9, 2}, o.transposed), turn({100, 50, 109, 52}, o.transposed));
        EXPECT_EQ(UpdateBoundaryBetweenCharacters(&image.img, first, second, 5, o.direction), 1);
        ASSERT_NE(first->cpnt_list, nullptr);
        ASSERT_NE(second->cpnt_list, nullptr);
        EXPECT_EQ(turn(coord_box(first->cpnt_list), o.transposed), (ocr_rect{100, 50, 5, 52}));
        EXPECT_EQ(turn(coord_box(second->cpnt_list), o.transposed), (ocr_rect{5, 50, 109, 52}));
        EXPECT_EQ(turn(first->coord, o.transposed), (ocr_rect{100, 50, 5, 52}));
        // The ink is in columns 1..2 and 7..8 of the middle row, and shrinking takes only the
        // image boxes there.
        EXPECT_EQ(turn(first->ori_coord, o.transposed), (ocr_rect{1, 1, 2, 1}));
        EXPECT_EQ(turn(second->ori_coord, o.transposed), (ocr_rect{7, 1, 8, 1}));
        // the size comes from the image box, not the working box
        EXPECT_EQ(o.transposed ? first->height : first->width, 2);
        release(first, second);
    }
}

TEST_F(Boundaries, CallsThatChangeNothing) {
    TestImage image({"####....####"}, false);
    // Each copy differs from the working image in one field, so only that field can be the reason
    // for a refusal.
    bank_image no_bank = image.img, no_columns = image.img, no_rows = image.img, wider = image.img;
    no_bank.handle = 0;
    no_columns.bytes_per_row = 0;
    no_rows.rows = -1;
    // The 12 pixels take 2 bytes, so this claims 3 bytes for a row where the bank has 2. A box
    // reaching column 23 would lead a reader that believed it into the third byte.
    wider.bytes_per_row += 1;
    struct Case {
        const char *why;
        const bank_image *img;
        bool first_empty, same_char;
        int direction;
    } const cases[] = {
        {"no image", nullptr, false, false, 'h'},
        {"a handle that names no image bank", &no_bank, false, false, 'h'},
        {"an image without columns", &no_columns, false, false, 'h'},
        {"an image without rows", &no_rows, false, false, 'h'},
        {"rows longer than the bank's", &wider, false, false, 'h'},
        {"first has no components, second has", &image.img, true, false, 'h'},
        {"first and second are one character", &image.img, false, true, 'h'},
        {"a direction other than h or v", &image.img, false, false, 'x'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // the first box reaches past the bank's rows of 16 pixels
        char_node *first = new_char(c.first_empty ? std::vector<ocr_rect>{} : std::vector<ocr_rect>{{0, 0, 23, 0}, {2, 0, 3, 0}}, false);
        char_node *second = new_char({{0, 0, 11, 0}}, false);
        // Marks that no box rebuild would produce from these components, so they show whether the
        // characters' boxes were touched even where the lists stayed the same.
        first->ori_coord = second->ori_coord = {1, 2, 3, 4};
        first->width = second->width = 99;
        const std::vector<ocr_rect> f = boxes_of(first, false), s = boxes_of(second, false);
        const std::vector<cpnt_node *> fm = members(first), sm = members(second);
        // Doing nothing still counts as success: the result is 1 in every one of these cases.
        EXPECT_EQ(UpdateBoundaryBetweenCharacters(c.img, first, c.same_char ? first : second, 6, c.direction), 1);
        EXPECT_EQ(members(first), fm);
        EXPECT_EQ(members(second), sm);
        EXPECT_EQ(boxes_of(first, false), f);
        EXPECT_EQ(boxes_of(second, false), s);
        EXPECT_EQ(first->ori_coord, (ocr_rect{1, 2, 3, 4}));
        EXPECT_EQ(second->width, 99);
        release(first, second);
    }
    // With either character missing, the other one must keep its component, though the cut at 6
    // lies beyond it.
    char_node *ch = new_char({{0, 0, 3, 0}}, false);
    EXPECT_EQ(UpdateBoundaryBetweenCharacters(&image.img, ch, nullptr, 6, 'h'), 1);
    EXPECT_EQ(UpdateBoundaryBetweenCharacters(&image.img, nullptr, ch, 6, 'h'), 1);
    EXPECT_EQ(boxes_of(ch, false), (std::vector<ocr_rect>{{0, 0, 3, 0}}));
    char_free(ch);
}

// ---- shrinking ------------------------------------------------------------------

TEST_F(Boundaries, ShrinkReadsOnlyThePixelsOfTheBox) {
    // A blank box comes out as whole bytes turned inside out: columns 9..14 lie in byte 1, so left
    // becomes 16 and right 7, while top becomes bottom + 1. For the negative box, column -9 is in
    // byte -2 and -2 in byte -1, which gives left 0 and right -17; dividing towards zero would
    // give other bytes.
    struct Case {
        const char *why;
        std::vector<std::string> art;
        ocr_rect box, want;
    } const cases[] = {
        {"columns 9..14 share a byte: ink at 8 and 15 is outside",
         {"........#......#", "........#......#"}, {9, 0, 14, 1}, {16, 2, 7, 1}},
        {"the same byte with ink inside",
         {"........#...#..#", "........#......#"}, {9, 0, 14, 1}, {12, 0, 12, 0}},
        {"edges found in the partial bytes at both ends of a wide box",
         {"........................", ".......#.........#......", "........................"},
         {7, 0, 17, 2}, {7, 1, 17, 1}},
        {"bits beyond the box in the end bytes are masked off",
         {"......##.........##.....", "........................"}, {7, 0, 17, 1}, {7, 0, 17, 0}},
        {"inverted columns are left as they are", {"####"}, {3, 0, 1, 0}, {3, 0, 1, 0}},
        {"inverted rows read no row: an inverted blank box", {"####"}, {0, 3, 3, 1}, {8, 2, -1, 1}},
        {"a box wholly outside the image is blank", {"####"}, {20, 5, 30, 9}, {32, 10, 15, 9}},
        {"negative byte columns round down", {"####"}, {-9, -3, -2, -1}, {0, 0, -17, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TestImage image(c.art, false);
        // A bare record on the stack is enough, since shrinking one component needs neither a
        // character nor a list.
        cpnt_node q{};
        set_boxes(&q, c.box, {1, 2, 3, 4});
        EXPECT_EQ(shrink_cpnt_to_ink(&image.img, &q), 1);
        EXPECT_EQ(ori_box(&q), c.want);
        // The working box was set to values unrelated to the image box, so any write to it would
        // be seen.
        EXPECT_EQ(coord_box(&q), (ocr_rect{1, 2, 3, 4}));
    }
    EXPECT_EQ(shrink_cpnt_to_ink(nullptr, nullptr), 1);
}

TEST_F(Boundaries, UpdateCharBoxFromCpnts) {
    // The two boxes are apart and each supplies some of the edges: left 1 and bottom 10 come from
    // the second, top 5 and right 6 from the first. Both sizes are then 6.
    char_node *ch = new_char({{4, 5, 6, 7}, {1, 9, 2, 10}}, false);
    EXPECT_EQ(update_char_box_from_cpnts(ch), 1);
    EXPECT_EQ(ch->ori_coord, (ocr_rect{1, 5, 6, 10}));
    EXPECT_EQ(ch->coord, (ocr_rect{1, 5, 6, 10}));
    EXPECT_EQ(ch->width, 6);
    EXPECT_EQ(ch->height, 6);
    char_free(ch);
    char_node *none = new_char({}, false);
    update_char_box_from_cpnts(none);
    EXPECT_EQ(none->ori_coord, empty_box);
    EXPECT_EQ(none->coord, empty_box);
    // The size is computed from the inverted box without a special case for an empty list, and the
    // result does not fit in 16 bits.
    EXPECT_EQ(none->width, -65533);
    EXPECT_EQ(none->height, -65533);
    char_free(none);
    EXPECT_EQ(update_char_box_from_cpnts(nullptr), 1);
}

// ---- failures -------------------------------------------------------------------

// Two touching pairs that both straddle the cut at 11, and a component of the
// second character that lies wholly on the first side.
const std::vector<std::string> pairs_art = {
    "...#######..#######.",
    "...################.",
    "...#######..#######.",
    "....................",
    "....................",
    "...#######..#######.",
    "...################.",
    "...#######..#######.",
};
// The middle row of each pair has ink right through column 11, so after the cut there both pieces
// keep that column: 3..11 and 11..18. Without that row they would shrink to 3..9 and 12..18.
const ocr_rect upper_pair{3, 0, 18, 2}, lower_pair{3, 5, 18, 7}, aside{0, 0, 2, 7};
const ocr_rect upper_left{3, 0, 11, 2}, upper_right{11, 0, 18, 2};
const ocr_rect lower_left{3, 5, 11, 7}, lower_right{11, 5, 18, 7};

// Whatever failed, each pair is either split exactly or whole and untouched on
// the first side; nothing is lost or doubled and every record taken and not
// kept went back.
void expect_split_or_whole(const std::vector<cpnt_node *> &before, const char_node *first,
                           const char_node *second, int taken, bool transposed, int *splits) {
    // This comes first because the box checks below would not notice one record standing in for
    // another.
    expect_none_lost_or_doubled(before, first, second, taken);
    const std::vector<ocr_rect> f = boxes_of(first, transposed), s = boxes_of(second, transposed);
    // Exactly one match is asked for, so a duplicated piece fails as well as a missing one.
    auto has = [](const std::vector<ocr_rect> &v, const ocr_rect &r) { return std::count(v.begin(), v.end(), r) == 1; };
    *splits = 0;
    for (const auto &[whole, left, right] : {std::tuple{upper_pair, upper_left, upper_right},
                                             std::tuple{lower_pair, lower_left, lower_right}}) {
        // Both halves must be there together. A left piece without its right one falls into the
        // other branch and fails, as the whole box is then missing from the first character.
        if (has(f, left) && has(s, right)) {
            ++*splits;
        } else {
            EXPECT_TRUE(has(f, whole)) << "a pair was neither split nor kept whole";
            EXPECT_FALSE(has(s, right));
        }
    }
    EXPECT_TRUE(has(f, aside));
    EXPECT_EQ(taken, *splits);
    // The same whatever failed: the aside component plus, for each pair, either its left piece or
    // the whole of it. The second character holds nothing but right pieces.
    EXPECT_EQ(f.size(), 3u);
    EXPECT_EQ(s.size(), static_cast<size_t>(*splits));
}

TEST_F(Boundaries, AFailedRowOrBufferKeepsTheComponentWhole) {
    for (int kind : {CORRAL_FAULT_HEAP, CORRAL_FAULT_BANK_GET})
        for (const Orientation &o : orientations)
            for (int sticky = 0; sticky <= 1; ++sticky)
                for (long n = 1;; ++n) {
                    SCOPED_TRACE(std::string(o.name) + (kind == CORRAL_FAULT_HEAP ? " heap" : " row") +
                                 (sticky ? " from call " : " call ") + std::to_string(n));
                    // Built before the fault is armed, because drawing the image fetches bank rows
                    // itself and would use up the counted calls.
                    TestImage image(pairs_art, o.transposed);
                    char_node *first = new_char({upper_pair, lower_pair}, o.transposed);
                    char_node *second = new_char({aside}, o.transposed);
                    std::vector<cpnt_node *> before = members(first);
                    before.push_back(second->cpnt_list);
                    const int free_before = cpnts_free();
                    const long heap_before = corral_live_heap_blocks();

                    corral_fault_arm(kind, n, sticky);
                    EXPECT_EQ(UpdateBoundaryBetweenCharacters(&image.img, first, second, 11, o.direction), 1);
                    // Tells a run in which the fault struck from one that ended earlier; it is
                    // read while the fault is still armed.
                    const bool reached = corral_fault_calls(kind) >= n;
                    // Must come before release and the next round's image, which would otherwise
                    // meet a sticky fault.
                    corral_fault_disarm_all();

                    int splits = 0;
                    expect_split_or_whole(before, first, second, free_before - cpnts_free(), o.transposed, &splits);
                    EXPECT_EQ(corral_live_heap_blocks(), heap_before) << "the row buffer leaked";
                    // one failed call keeps exactly the pair it was shrinking whole
                    if (!reached) EXPECT_EQ(splits, 2);
                    else if (!sticky) EXPECT_EQ(splits, 1);
                    else if (n == 1) EXPECT_EQ(splits, 0);
                    else EXPECT_LT(splits, 2);
                    // Unlike an empty pool, these failures leave no message on the console.
                    EXPECT_EQ(console(), "");
                    release(first, second);
                    if (!reached) break;
                }
}

TEST_F(Boundaries, AFullComponentPoolKeepsTheComponentWhole) {
    for (const Orientation &o : orientations) {
        SCOPED_TRACE(o.name);
        TestImage image(pairs_art, o.transposed);
        char_node *first = new_char({upper_pair, lower_pair}, o.transposed);
        char_node *second = new_char({aside}, o.transposed);
        std::vector<cpnt_node *> before = members(first);
        before.push_back(second->cpnt_list);
        std::vector<cpnt_node *> hoard;
        // Takes components until the pool refuses, which also makes it open all the banks it may
        // have, 10 of them.
        for (cpnt_node *c; (c = cpnt_alloc()) != OCRK_BAD_PTR;) hoard.push_back(c);
        ASSERT_EQ(pool_bank_count(POOL_CPNT), 10);
        // Throws away the message of the refused allocation above, so that the next check sees
        // only what the call printed.
        console();

        EXPECT_EQ(UpdateBoundaryBetweenCharacters(&image.img, first, second, 11, o.direction), 1);
        // One refusal for each of the two straddling pairs: the first failure does not stop the
        // dealing.
        EXPECT_EQ(console(), "cpnt free list is empty\ncpnt_node_alloc err\n"
                             "cpnt free list is empty\ncpnt_node_alloc err\n");
        int splits = 0;
        expect_split_or_whole(before, first, second, 0, o.transposed, &splits);
        EXPECT_EQ(splits, 0);

        // one record back: the first pair dealt is split, the other stays whole
        cpnt_free(hoard.back());
        hoard.pop_back();
        // The same characters are used again. Both whole pairs and the aside component are now in
        // the first one and the second is empty, yet before still names the same three records;
        // the one record given back is the single one taken.
        UpdateBoundaryBetweenCharacters(&image.img, first, second, 11, o.direction);
        console();
        expect_split_or_whole(before, first, second, 1, o.transposed, &splits);
        EXPECT_EQ(splits, 1);

        // The hoard has to go back first, because release expects every component of the pool to
        // be free.
        for (cpnt_node *c : hoard) cpnt_free(c);
        release(first, second);
    }
}

// ---- rendered pages -----------------------------------------------------------------

// Each pair of neighbouring characters of a rendered page, held as one component
// over both, is cut in the blank columns between them: each character comes out
// with exactly its own ink box.
TEST_F(Boundaries, CutsBetweenNeighboursOfRenderedPagesGiveTheirInkBoxes) {
    for (const std::string &name : sample_pages::committed_names()) {
        SCOPED_TRACE(name);
        sample_pages::Page page;
        std::string err;
        ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, page, &err)) << err;
        TestImage image(page);
        int pairs = 0;
        for (const sample_pages::Line &line : page.lines) {
            // Starts afresh for each line, so the last character of one line is not paired with
            // the first of the next.
            const sample_pages::Char *prev = nullptr;
            for (const sample_pages::Char &ch : line.chars) {
                // Characters without ink are passed over without touching prev, so the characters
                // on either side of a blank count as neighbours.
                if (!ch.has_ink) continue;
                // At least one blank column is needed between the two, because the cut column
                // belongs to both pieces and ink in it would end up in both boxes.
                if (prev && prev->ink.right + 1 < ch.ink.left) {
                    const sample_pages::Box &a = prev->ink, &b = ch.ink;
                    // As tall as the taller reach of both, so each piece starts with rows its own
                    // character may not use and has to be shrunk vertically too.
                    const ocr_rect both{a.left, std::min(a.top, b.top), b.right, std::max(a.bottom, b.bottom)};
                    char_node *first = new_char({both}, false), *second = new_char({}, false);
                    // Falls strictly inside the gap: ink ending at 10 and starting again at 12
                    // gives (10 + 12 + 1) / 2 = 11, and starting at 13 gives 12.
                    const int cut = (a.right + b.left + 1) / 2;
                    UpdateBoundaryBetweenCharacters(&image.img, first, second, cut, 'h');
                    EXPECT_EQ(first->ori_coord, (ocr_rect{a.left, a.top, a.right, a.bottom}))
                        << "left of the cut at " << cut;
                    EXPECT_EQ(second->ori_coord, (ocr_rect{b.left, b.top, b.right, b.bottom}))
                        << "right of the cut at " << cut;
                    EXPECT_EQ(first->width, a.width());
                    EXPECT_EQ(second->height, b.height());
                    release(first, second);
                    ++pairs;
                }
                prev = &ch;
            }
        }
        // Keeps the test from passing on a page where hardly any pair qualified and next to
        // nothing was compared.
        EXPECT_GT(pairs, 100);
    }
}

}  // namespace
