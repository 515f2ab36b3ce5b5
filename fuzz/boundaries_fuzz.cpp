// boundaries_fuzz.cpp - UpdateBoundaryBetweenCharacters on arbitrary small
// images, components anywhere (inside, across or outside the image, inverted),
// any cut and direction, and failing heap blocks, image rows or component
// records.
//
// Input: bytes per row (1..8) and rows (1..48), the image's bits, a direction
// byte (even 'h', odd 'v', from 0xF0 on neither), the cut (16 bits, or 32 when
// the direction byte's bit 1 is set), a fault byte (0 none; 1, 2 a heap block
// once or from then on; 3, 4 an image row once or from then on; 5 the component
// pool holding only n - 1 records) with its n, the number of components (1..12)
// and for each a byte (bit 0: it belongs to the second character; bit 1: 32-bit
// coordinates) and its input-image box; its working box is that box moved by a
// signed byte; last, the bytes a row the image claims beyond its bank's (0..2;
// past the end of the input 0).
//
// Every component carries its number in pixel_count, so that a piece split off
// is known by its origin. The result is held against the documented dealing: the
// lists in the reverse of the dealing order, every piece cut at the cut and
// shrunk to the ink of the image found pixel by pixel (or inverted when it has
// none), every component that was not split byte for byte as it was, no
// component lost or doubled, a straddling component left whole with the first
// character only when a fault was injected, and both characters' boxes the unions
// of their components. An image that claims longer rows than its bank holds
// changes nothing, and takes no record, heap block or row.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ocrkernel/layout.h"

namespace {

int32_t low32(long long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

struct Box {
    int32_t low, high;           // across the cut: left, right ('h') or top, bottom ('v')
};

// The input-image box of a piece after shrinking, found pixel by pixel.
void expected_shrink(const fuzz::BankImage &img, cpnt_node *q) {
    const long long x0 = q->ori_left, x1 = q->ori_right, y0 = q->ori_top, y1 = q->ori_bottom;
    if (x0 > x1) return;
    const long long cx0 = std::max(x0, 0LL), cx1 = std::min<long long>(x1, img.width() - 1);
    const long long cy0 = std::max(y0, 0LL), cy1 = std::min<long long>(y1, img.height() - 1);
    long long l = 1LL << 40, r = -(1LL << 40), t = 1LL << 40, b = -(1LL << 40);
    for (long long y = cy0; y <= cy1; ++y)
        for (long long x = cx0; x <= cx1; ++x)
            if (img.ink(x, y)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r >= l) {
        q->ori_left = low32(l);
        q->ori_right = low32(r);
        q->ori_top = low32(t);
        q->ori_bottom = low32(b);
    } else {
        q->ori_left = low32(8 * ((x1 >> 3) + 1));
        q->ori_right = low32(8 * (x0 >> 3) - 1);
        q->ori_top = low32(y1 + 1);
    }
}

// A character's boxes from its components, as the update leaves them.
char_node expected_char_box(const char_node &c, const std::vector<cpnt_node> &cpnts) {
    char_node e = c;
    e.ori_coord = {32767, 32767, -32767, -32767};
    e.coord = e.ori_coord;
    for (const cpnt_node &q : cpnts) {
        e.ori_coord.left = std::min(e.ori_coord.left, q.ori_left);
        e.ori_coord.right = std::max(e.ori_coord.right, q.ori_right);
        e.ori_coord.top = std::min(e.ori_coord.top, q.ori_top);
        e.ori_coord.bottom = std::max(e.ori_coord.bottom, q.ori_bottom);
        e.coord.left = std::min(e.coord.left, q.coord_left);
        e.coord.right = std::max(e.coord.right, q.coord_right);
        e.coord.top = std::min(e.coord.top, q.coord_top);
        e.coord.bottom = std::max(e.coord.bottom, q.coord_bottom);
    }
    e.width = low32(static_cast<long long>(e.ori_coord.right) - e.ori_coord.left + 1);
    e.height = low32(static_cast<long long>(e.ori_coord.bottom) - e.ori_coord.top + 1);
    return e;
}

std::vector<cpnt_node *> list_of(const char_node *c) {
    std::vector<cpnt_node *> v;
    for (cpnt_node *q = c->cpnt_list; q; q = q->next) {
        FUZZ_CHECK(v.size() < 64); // no cycle
        v.push_back(q);
    }
    return v;
}

// Records and fields compared without the links.
bool same_cpnt(cpnt_node a, cpnt_node b) {
    a.next = b.next = nullptr;
    a.block_next = b.block_next = nullptr;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_char(char_node a, char_node b) {
    a.cpnt_list = b.cpnt_list = nullptr;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::open_pools();
    fuzz::Input in(data, size);
    const int bpr = 1 + in.u8() % 8;
    const int rows = 1 + in.u8() % 48;
    const std::string bits = in.bytes(static_cast<size_t>(bpr) * rows);
    const uint8_t dir_byte = in.u8();
    const int direction = dir_byte >= 0xF0 ? dir_byte : (dir_byte & 1) ? OCRK_DIR_VERTICAL : OCRK_DIR_HORIZONTAL;
    const int32_t cut = (dir_byte & 2) ? in.i32() : in.i16();
    const int fault = in.u8() % 6;
    const long nth = 1 + in.u8() % 16;
    const int ncpnts = 1 + in.u8() % 12;

    const fuzz::Live before = fuzz::Live::now();
    {
        const fuzz::BankImage img(bpr, rows, bits);
        char_node *chars[2] = {char_alloc(), char_alloc()};
        FUZZ_CHECK(chars[0] != OCRK_BAD_PTR && chars[1] != OCRK_BAD_PTR);
        std::vector<cpnt_node *> originals;
        std::vector<cpnt_node> original_bytes;
        cpnt_node **tails[2] = {&chars[0]->cpnt_list, &chars[1]->cpnt_list};
        std::vector<cpnt_node *> joined[2];
        for (int i = 0; i < ncpnts; ++i) {
            const uint8_t flags = in.u8();
            const bool wide = flags & 2;
            cpnt_node *q = cpnt_alloc();
            FUZZ_CHECK(q != OCRK_BAD_PTR);
            q->ori_left = wide ? in.i32() : in.i16();
            q->ori_right = wide ? in.i32() : in.i16();
            q->ori_top = wide ? in.i32() : in.i16();
            q->ori_bottom = wide ? in.i32() : in.i16();
            const int8_t shift = static_cast<int8_t>(in.u8());
            q->coord_left = low32(static_cast<long long>(q->ori_left) + shift);
            q->coord_right = low32(static_cast<long long>(q->ori_right) + shift);
            q->coord_top = low32(static_cast<long long>(q->ori_top) + shift);
            q->coord_bottom = low32(static_cast<long long>(q->ori_bottom) + shift);
            q->pixel_count = static_cast<uint32_t>(i + 1);
            q->run_count = flags;
            const int side = flags & 1;
            *tails[side] = q;
            tails[side] = &q->next;
            joined[side].push_back(q);
            originals.push_back(q);
            original_bytes.push_back(*q);
        }
        const char_node char_before[2] = {*chars[0], *chars[1]};
        const int wider = in.u8() % 3;
        bank_image claimed = *img.image();
        claimed.bytes_per_row += wider;
        const int cpnts_free = ocrk::detail::pool_free_count(ocrk::detail::POOL_CPNT);

        std::vector<void *> held;
        corral_fault_disarm_all(); // the takes are counted from here
        if (fault == 5) {
            for (int n = ocrk::detail::pool_free_count(ocrk::detail::POOL_CPNT); n > nth - 1; --n)
                held.push_back(ocrk::detail::cpnt_node_get());
            corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
        } else if (fault) {
            corral_fault_arm(fault <= 2 ? CORRAL_FAULT_HEAP : CORRAL_FAULT_BANK_GET, nth, fault % 2 == 0);
        }
        FUZZ_CHECK(UpdateBoundaryBetweenCharacters(&claimed, chars[0], chars[1], cut, direction) == 1);
        if (wider)
            FUZZ_CHECK(corral_fault_calls(CORRAL_FAULT_HEAP) == 0 && corral_fault_calls(CORRAL_FAULT_BANK_GET) == 0);
        corral_fault_disarm_all();
        for (void *r : held) ocrk::detail::cpnt_node_put(static_cast<cpnt_node *>(r));
        corral_console_take();

        const std::vector<cpnt_node *> got[2] = {list_of(chars[0]), list_of(chars[1])};
        const bool axis_h = direction == OCRK_DIR_HORIZONTAL;
        if (wider || joined[0].empty() || (direction != OCRK_DIR_HORIZONTAL && direction != OCRK_DIR_VERTICAL)) {
            // nothing changes
            FUZZ_CHECK(ocrk::detail::pool_free_count(ocrk::detail::POOL_CPNT) == cpnts_free);
            for (int side = 0; side < 2; ++side) {
                FUZZ_CHECK(same_char(*chars[side], char_before[side]));
                FUZZ_CHECK(got[side] == joined[side]);
            }
            for (size_t i = 0; i < originals.size(); ++i) FUZZ_CHECK(same_cpnt(*originals[i], original_bytes[i]));
        } else {
            // The pieces split off, by the number of their origin.
            std::vector<cpnt_node *> piece_of(originals.size() + 1, nullptr);
            for (cpnt_node *q : got[1])
                if (std::find(originals.begin(), originals.end(), q) == originals.end()) {
                    FUZZ_CHECK(q->pixel_count >= 1 && q->pixel_count <= originals.size());
                    FUZZ_CHECK(!piece_of[q->pixel_count]);
                    piece_of[q->pixel_count] = q;
                }
            size_t pieces = 0;
            for (cpnt_node *p : piece_of) pieces += p != nullptr;
            FUZZ_CHECK(got[0].size() + got[1].size() == originals.size() + pieces);

            // Deal the components again, as documented, and build what each
            // character must hold.
            std::vector<cpnt_node *> expect[2];
            std::vector<cpnt_node> expect_bytes[2];
            for (const auto &side_list : joined)
                for (cpnt_node *q : side_list) {
                    const size_t i = q->pixel_count - 1;
                    cpnt_node whole = original_bytes[i];
                    const Box box = axis_h ? Box{whole.ori_left, whole.ori_right} : Box{whole.ori_top, whole.ori_bottom};
                    int to = 0;
                    if (box.high <= cut) {
                        to = 0;
                    } else if (box.low >= cut) {
                        to = 1;
                    } else if (cpnt_node *piece = piece_of[q->pixel_count]) {
                        cpnt_node left = whole, right = whole;
                        (axis_h ? left.ori_right : left.ori_bottom) = cut;
                        (axis_h ? left.coord_right : left.coord_bottom) = cut;
                        (axis_h ? right.ori_left : right.ori_top) = cut;
                        (axis_h ? right.coord_left : right.coord_top) = cut;
                        expected_shrink(img, &left);
                        expected_shrink(img, &right);
                        expect[0].insert(expect[0].begin(), q);
                        expect_bytes[0].insert(expect_bytes[0].begin(), left);
                        expect[1].insert(expect[1].begin(), piece);
                        expect_bytes[1].insert(expect_bytes[1].begin(), right);
                        continue;
                    } else {
                        FUZZ_CHECK(fault != 0); // only a failure keeps a straddler whole
                        to = 0;
                    }
                    expect[to].insert(expect[to].begin(), q);
                    expect_bytes[to].insert(expect_bytes[to].begin(), whole);
                }
            for (int side = 0; side < 2; ++side) {
                FUZZ_CHECK(got[side] == expect[side]);
                std::vector<cpnt_node> now;
                for (size_t k = 0; k < got[side].size(); ++k) {
                    FUZZ_CHECK(same_cpnt(*got[side][k], expect_bytes[side][k]));
                    FUZZ_CHECK(!got[side][k]->block_next);
                    now.push_back(*got[side][k]);
                }
                FUZZ_CHECK(same_char(*chars[side], expected_char_box(char_before[side], now)));
            }
        }
        char_free(chars[0]);
        char_free(chars[1]);
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
