// Line geometry through the public interface: line and subblock boxes and
// counts, the placed-box rule, copying a line's descriptive fields, and
// splitting a line, including a split that cannot take a new line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ocrkernel/layout.h"
#include "pool_fixture.h"
#include "rect_io.h"

using ocrk_test::PoolFixture;

namespace {

constexpr ocr_rect zero_box{0, 0, 0, 0};
// The box a union starts from, as the cases below expect it back: the first placed box sets all
// four sides, so getting it back means no box took part. That differs from zero_box, the answer
// for a record with nothing in its list.
constexpr ocr_rect empty_box{32767, 32767, -32767, -32767};

struct Box2 {
    ocr_rect coord, ori;
};

char_node *new_char(const Box2 &b) {
    char_node *c = char_alloc();
    EXPECT_NE(c, OCRK_BAD_PTR);
    c->coord = b.coord;
    c->ori_coord = b.ori;
    return c;
}

// A line from the pool holding characters with these boxes, in order.
line_node *new_line(const std::vector<Box2> &boxes) {
    line_node *l = line_alloc();
    EXPECT_NE(l, OCRK_BAD_PTR);
    // tail is the address of the link to fill next: first char_list, then each new character's
    // next. With no boxes, char_list stays as line_alloc gave it.
    char_node **tail = &l->char_list;
    for (const Box2 &b : boxes) {
        *tail = new_char(b);
        tail = &(*tail)->next;
    }
    return l;
}

// Collects record addresses, so comparing two results tests the identity and order of the records,
// not equal contents.
std::vector<char_node *> chars_of(const line_node *l) {
    std::vector<char_node *> v;
    for (char_node *c = l->char_list; c; c = c->next) v.push_back(c);
    return v;
}

using Geometry = PoolFixture;

struct LineCase {
    const char *why;
    std::vector<Box2> chars;
    ocr_rect coord, ori;                // expected line boxes
    int32_t first_width, first_height;  // expected of the first character
};

// Sizes are right - left + 1 and bottom - top + 1, even for a box the union leaves out: -5 to 0
// gives 6, 3 to 9 gives 7. A box joins the union only with right and bottom both above 0. The
// extreme box gives INT32_MAX - INT32_MIN + 1 = 2^32, which wraps to 0 in 32 bits.
TEST_F(Geometry, UpdateLineInformationUnionsOnlyPlacedBoxes) {
    const LineCase cases[] = {
        {"no characters: zero boxes", {}, zero_box, zero_box, 0, 0},
        {"one character at right 0: counted, box stays empty",
         {{{-5, 3, 0, 9}, {-5, 3, 0, 9}}}, empty_box, empty_box, 6, 7},
        {"two placed characters",
         {{{10, 20, 19, 49}, {110, 120, 119, 149}}, {{30, 15, 39, 44}, {130, 115, 139, 144}}},
         {10, 15, 39, 49}, {110, 115, 139, 149}, 10, 30},
        {"negative left and top still count when right and bottom are positive",
         {{{-8, -4, 5, 6}, {1, 1, 2, 2}}, {{3, 3, 4, 4}, {3, 3, 4, 4}}},
         {-8, -4, 5, 6}, {1, 1, 4, 4}, 14, 11},
        {"a negative bottom keeps the box out; the two boxes are judged apart",
         {{{1, -9, 9, -1}, {1, 1, 9, 9}}, {{20, 5, 29, 15}, {0, 0, 0, 0}}},
         {20, 5, 29, 15}, {1, 1, 9, 9}, 9, 9},
        {"a fresh (zero) box is unplaced and 1 x 1", {{zero_box, zero_box}}, empty_box, empty_box, 1, 1},
        {"an absurd box wraps instead of overflowing",
         {{{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {1, 1, 1, 1}}},
         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {1, 1, 1, 1}, 0, 0},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.why);
        line_node *l = new_line(c.chars);
        l->char_count = 99;  // stale values are replaced
        // A union that started from this old box would give left 7 instead of 10 for the two
        // placed characters.
        l->coord = l->ori_coord = {7, 7, 7, 7};
        ASSERT_EQ(UpdateLineInformation(l), 1);
        EXPECT_EQ(l->char_count, static_cast<int32_t>(c.chars.size()));
        EXPECT_EQ(l->coord, c.coord);
        EXPECT_EQ(l->ori_coord, c.ori);
        if (l->char_list) {
            EXPECT_EQ(l->char_list->width, c.first_width);
            EXPECT_EQ(l->char_list->height, c.first_height);
        }
    }
    EXPECT_EQ(UpdateLineInformation(nullptr), 0);
    EXPECT_EQ(console(), "");
}

// The table test looks at the first character only; here the later ones are checked too, such as 5
// to 104 for width 100 and 5 to 54 for height 50.
TEST_F(Geometry, EveryCharacterGetsItsWidthAndHeight) {
    line_node *l = new_line({{{0, 0, 0, 0}, zero_box}, {{10, 20, 14, 29}, zero_box}, {{5, 5, 104, 54}, zero_box}});
    ASSERT_EQ(UpdateLineInformation(l), 1);
    const int32_t widths[] = {1, 5, 100}, heights[] = {1, 10, 50};
    std::vector<char_node *> cs = chars_of(l);
    ASSERT_EQ(cs.size(), 3u);
    for (size_t i = 0; i < cs.size(); ++i) {
        EXPECT_EQ(cs[i]->width, widths[i]) << i;
        EXPECT_EQ(cs[i]->height, heights[i]) << i;
    }
}

struct SubblockCase {
    const char *why;
    std::vector<std::vector<Box2>> lines;
    ocr_rect coord, ori;
};

TEST_F(Geometry, UpdataSubblockInformationUnionsEveryLine) {
    const Box2 at_100{{100, 50, 300, 80}, {1100, 1050, 1300, 1080}};
    // Each box fails the placed rule on a different side: the working box by right 0, the original
    // box by bottom 0.
    const Box2 unplaced{{5, 5, 0, 9}, {5, 5, 9, 0}};
    // A line without characters has the zero box, which pulls left and top down to 0, as in {0, 0,
    // 300, 80}. A line of unplaced characters has the empty box instead, and its 32767 and -32767
    // lose every minimum and maximum, so the other lines' union stays as it is.
    const SubblockCase cases[] = {
        {"no lines: zero boxes", {}, zero_box, zero_box},
        {"an empty line's zero box takes part", {{}, {at_100}}, {0, 0, 300, 80}, {0, 0, 1300, 1080}},
        {"a line of unplaced characters adds nothing", {{unplaced}, {at_100}}, at_100.coord, at_100.ori},
        {"only unplaced characters: the box stays empty", {{unplaced}}, empty_box, empty_box},
        {"boxes of several lines",
         {{at_100}, {{{90, 90, 120, 200}, {2, 2, 3, 3}}}},
         {90, 50, 300, 200}, {2, 2, 1300, 1080}},
    };
    for (const SubblockCase &c : cases) {
        SCOPED_TRACE(c.why);
        subblock_node *s = subblock_alloc();
        ASSERT_NE(s, OCRK_BAD_PTR);
        s->line_count = 42;
        line_node **tail = &s->line_list;
        for (const auto &chars : c.lines) {
            *tail = new_line(chars);
            (*tail)->char_count = -1;  // the subblock update re-measures each line
            tail = &(*tail)->next;
        }
        ASSERT_EQ(UpdataSubblockInformation(s), 1);
        EXPECT_EQ(s->line_count, static_cast<int32_t>(c.lines.size()));
        EXPECT_EQ(s->coord, c.coord);
        EXPECT_EQ(s->ori_coord, c.ori);
        size_t i = 0;
        for (line_node *l = s->line_list; l; l = l->next, ++i)
            EXPECT_EQ(l->char_count, static_cast<int32_t>(c.lines[i].size())) << "line " << i;
    }
    EXPECT_EQ(UpdataSubblockInformation(nullptr), 0);
    EXPECT_EQ(console(), "");
}

// The fields DuplicateLineInformation carries, as byte ranges of a line record.
struct Field {
    size_t offset, size;
};
#define OCRK_FIELD(f) Field{offsetof(line_node, f), sizeof(line_node::f)}
const Field copied_fields[] = {
    OCRK_FIELD(attr), OCRK_FIELD(direction), OCRK_FIELD(aux1), OCRK_FIELD(char_size),
    OCRK_FIELD(aux2), OCRK_FIELD(aux3), OCRK_FIELD(aux4), OCRK_FIELD(fid),
    OCRK_FIELD(aux6), OCRK_FIELD(aux7), OCRK_FIELD(aux8),
};
#undef OCRK_FIELD

bool is_copied(size_t byte) {
    for (const Field &f : copied_fields)
        if (byte >= f.offset && byte < f.offset + f.size) return true;
    return false;
}

TEST_F(Geometry, DuplicateLineInformationCopiesExactlyTheDescriptiveFields) {
    line_node src, dst;
    auto *s = reinterpret_cast<unsigned char *>(&src);
    auto *d = reinterpret_cast<unsigned char *>(&dst);
    // dst gets the complement of src, so the two differ in every byte and the loop below can tell
    // a copied byte from an untouched one. Byte 40, for example: 281 is cut to 25 (0x19) in src,
    // and dst gets 0xE6.
    for (size_t i = 0; i < sizeof src; ++i) {
        s[i] = static_cast<unsigned char>(i * 7 + 1);
        d[i] = static_cast<unsigned char>(~s[i]);
    }
    line_node before = dst;
    ASSERT_EQ(DuplicateLineInformation(&src, &dst), 1);
    const auto *b = reinterpret_cast<const unsigned char *>(&before);
    for (size_t i = 0; i < sizeof dst; ++i)
        ASSERT_EQ(d[i], is_copied(i) ? s[i] : b[i]) << "byte " << i;

    // A line copied onto itself is accepted; a null on either side answers 0.
    EXPECT_EQ(DuplicateLineInformation(&src, &src), 1);
    EXPECT_EQ(DuplicateLineInformation(nullptr, &dst), 0);
    EXPECT_EQ(DuplicateLineInformation(&src, nullptr), 0);
}

// A line c1 c2 c3 with descriptive fields set, followed by another line.
struct SplitFixture : Geometry {
    line_node *line = nullptr, *after = nullptr;
    std::vector<char_node *> cs;
    // The line is not measured here, so its char_count stays 0 until a split updates it; the
    // refusal test relies on that.
    void SetUp() override {
        Geometry::SetUp();
        line = new_line({{{10, 10, 19, 29}, {110, 110, 119, 129}},
                         {{30, 12, 39, 31}, {130, 112, 139, 131}},
                         {{50, 8, 59, 27}, {150, 108, 159, 127}}});
        // The successor lets the tests see that a new line goes in between and that the rest of
        // the chain is kept.
        after = line_alloc();
        line->next = after;
        line->direction = OCRK_DIR_VERTICAL;
        line->fid = 6;
        line->char_size = 20;
        // score and no_break are not among the copied fields; nonzero values here let the split
        // test see that the new line has 0 in both.
        line->score = 77;
        line->no_break = 1;
        for (int i = 0; i < OCRK_ATTR_BYTES; ++i) line->attr[i] = static_cast<uint8_t>(0xA0 + i);
        cs = chars_of(line);
    }
    void expect_whole() const {
        EXPECT_EQ(chars_of(line), cs);
        EXPECT_EQ(line->next, after);
    }
};

TEST_F(SplitFixture, SplitsInFrontOfTheCharacter) {
    ASSERT_EQ(SeparateTwoLine(line, cs[1]), 1);
    line_node *fresh = line->next;
    ASSERT_NE(fresh, after);
    EXPECT_EQ(fresh->next, after) << "the new line follows the old one";
    EXPECT_EQ(chars_of(line), std::vector<char_node *>{cs[0]});
    EXPECT_EQ(chars_of(fresh), (std::vector<char_node *>{cs[1], cs[2]}));
    EXPECT_EQ(line->char_count, 1);
    EXPECT_EQ(fresh->char_count, 2);
    EXPECT_EQ(line->coord, (ocr_rect{10, 10, 19, 29}));
    // The split measures both halves itself. This is the union of the second and third characters:
    // left min(30, 50), top min(12, 8), right max(39, 59), bottom max(31, 27).
    EXPECT_EQ(fresh->coord, (ocr_rect{30, 8, 59, 31}));
    EXPECT_EQ(fresh->ori_coord, (ocr_rect{130, 108, 159, 131}));
    EXPECT_EQ(fresh->direction, OCRK_DIR_VERTICAL);
    EXPECT_EQ(fresh->fid, 6);
    EXPECT_EQ(fresh->char_size, 20);
    EXPECT_EQ(std::memcmp(fresh->attr, line->attr, OCRK_ATTR_BYTES), 0);
    EXPECT_EQ(fresh->score, 0) << "not a descriptive field";
    EXPECT_EQ(fresh->no_break, 0);
    EXPECT_EQ(line->score, 77);
    EXPECT_EQ(console(), "");
}

// The far end of the range: a new line of one character is allowed, while a split at the first
// character, which would leave the old line empty, is refused below.
TEST_F(SplitFixture, SplitAtTheLastCharacter) {
    ASSERT_EQ(SeparateTwoLine(line, cs[2]), 1);
    EXPECT_EQ(line->char_count, 2);
    EXPECT_EQ(chars_of(line->next), std::vector<char_node *>{cs[2]});
    EXPECT_EQ(line->next->char_count, 1);
}

TEST_F(SplitFixture, RefusesWhatIsNotASplitPoint) {
    line_node *other = new_line({{{1, 1, 5, 5}, {1, 1, 5, 5}}});
    struct {
        const char *why;
        line_node *l;
        char_node *ch;
    } const cases[] = {
        {"the line's own first character", line, cs[0]},
        {"a character of another line", line, other->char_list},
        {"a null character", line, nullptr},
        {"a null line", nullptr, cs[1]},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SeparateTwoLine(c.l, c.ch), 0);
        expect_whole();
        // The fixture left the count at 0; measuring the line before checking the split point
        // would leave 3 here.
        EXPECT_EQ(line->char_count, 0) << "not even re-measured";
    }
    EXPECT_EQ(console(), "");
}

TEST_F(SplitFixture, AFullLinePoolLeavesTheLineWhole) {
    // Two of the 10,000 lines are in use; take the rest.
    for (int taken = 2; taken < 10000; ++taken) ASSERT_NE(line_alloc(), OCRK_BAD_PTR) << taken;
    // Taking the records prints nothing, so the messages expected below come from the split.
    EXPECT_EQ(console(), "");
    // cs[1] is a split point that the first split test accepts, so this 0 comes from the lack of a
    // record. No link may change before the new record is in hand.
    EXPECT_EQ(SeparateTwoLine(line, cs[1]), 0);
    expect_whole();
    EXPECT_EQ(console(), "line free list is empty\nline_node_alloc err\n");
}

TEST_F(Geometry, ABankThatCannotBeCreatedLeavesTheLineWhole) {
    // Records of the caller's own; the line pool is closed and gets no bank.
    char_node c1{}, c2{};
    c1.next = &c2;
    line_node l{}, after{};
    l.char_list = &c1;
    l.next = &after;
    // Armed before the split, which is the first to ask for a line in this test, so creating the
    // bank fails inside it.
    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    EXPECT_EQ(SeparateTwoLine(&l, &c2), 0);
    EXPECT_EQ(l.char_list, &c1);
    EXPECT_EQ(c1.next, &c2);
    EXPECT_EQ(l.next, &after);
    EXPECT_EQ(console(), "line_node_open() error\nline free list is empty\nline_node_alloc err\n");
    EXPECT_EQ(corral_live_banks(), 0);
}

}  // namespace
