// metric_records.h - records for the metrics suites: characters, lines and
// subblocks from the pools by their working boxes, rows of boxes, and a
// layout_parameter compared whole.
#ifndef OCRK_TEST_METRIC_RECORDS_H
#define OCRK_TEST_METRIC_RECORDS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"

// Two layout_parameters are equal field for field; a failed comparison prints
// every field by name.
inline bool operator==(const layout_parameter &a, const layout_parameter &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline void PrintTo(const layout_parameter &p, std::ostream *os) {
    *os << "{width " << p.char_width << ", height " << p.char_height << ", pitch " << p.char_pitch
        << ", conf " << p.width_conf << "/" << p.height_conf << "/" << p.pitch_conf << ", gap "
        << p.char_gap << ", left " << p.left_gap << ", right " << p.right_gap << ", direction "
        << p.direction << ", extent " << p.line_extent << ", size_valid " << p.size_valid
        << ", gap_valid " << p.gap_valid << "}";
}

namespace metric_records {

// The record is thirteen 32-bit fields, in the order of the header.
static_assert(sizeof(layout_parameter) == 13 * sizeof(int32_t), "layout_parameter size");
static_assert(offsetof(layout_parameter, char_gap) == 6 * sizeof(int32_t), "char_gap");
static_assert(offsetof(layout_parameter, gap_valid) == 12 * sizeof(int32_t), "gap_valid");

// The two writing directions.
constexpr int32_t H = OCRK_DIR_HORIZONTAL;
constexpr int32_t V = OCRK_DIR_VERTICAL;

// ---- building records ---------------------------------------------------------------

// A character with a working box; width and height come from UpdateLineInformation.
struct Ch {
    ocr_rect box;
    int32_t type = 0;
    int32_t code = 0;  // cand_code[0]
    int8_t confirm = 0;
    int attr9 = 0;
};

// A record from its pool; the test fails when the pool has none.
template <class T> inline T *taken(T *record) {
    EXPECT_NE(static_cast<void *>(record), OCRK_BAD_PTR) << "the pools ran out while building a test";
    return record;
}

// Links one record made from each item into the list at head, in order.
template <class T, class Items, class Make> void link_all(T **head, const Items &items, Make make) {
    for (const auto &item : items) {
        *head = make(item);
        head = &(*head)->next;
    }
}

// A character record of c: both boxes c.box, one candidate.
inline char_node *make_char(const Ch &c) {
    char_node *n = taken(char_alloc());
    n->coord = n->ori_coord = c.box;
    n->char_type = c.type;
    n->cand_code[0] = c.code;
    n->cand_count = 1;
    n->confirm_idx = c.confirm;
    if (c.attr9) set_attribute(9, n->attr, 1);
    return n;
}

// A line record of the characters in order, its geometry brought up to date.
inline line_node *make_line(const std::vector<Ch> &chars, int32_t direction, int32_t char_size) {
    line_node *l = taken(line_alloc());
    l->direction = direction;
    l->char_size = char_size;
    link_all(&l->char_list, chars, make_char);
    UpdateLineInformation(l);
    return l;
}

// A subblock record of the lines in order, all of one direction and char_size,
// its geometry brought up to date.
inline subblock_node *make_subblock(const std::vector<std::vector<Ch>> &lines, int32_t direction,
                             int32_t char_size) {
    subblock_node *s = taken(subblock_alloc());
    s->direction = direction;
    s->char_size = char_size;
    link_all(&s->line_list, lines,
             [&](const std::vector<Ch> &chars) { return make_line(chars, direction, char_size); });
    UpdataSubblockInformation(s);
    return s;
}

// n characters of w x h along a horizontal line from x = left, each gap after the
// one before: the next one's left minus this one's right (so 1 for boxes that
// touch, as the metrics count a gap).
inline std::vector<Ch> row(int n, int w, int h, int gap, int32_t type, int left = 10, int top = 10) {
    std::vector<Ch> v;
    for (int i = 0; i < n; ++i, left += w - 1 + gap) v.push_back({{left, top, left + w - 1, top + h - 1}, type});
    return v;
}

// The same characters written down a vertical line: x and y exchanged.
inline std::vector<Ch> transposed(std::vector<Ch> v) {
    for (Ch &c : v) c.box = {c.box.top, c.box.left, c.box.bottom, c.box.right};
    return v;
}

// Two runs of characters, one after the other.
inline std::vector<Ch> operator+(std::vector<Ch> a, const std::vector<Ch> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A layout_parameter filled with a value no function writes, to see what is left alone.
inline layout_parameter scribbled() {
    layout_parameter p;
    int32_t *f = reinterpret_cast<int32_t *>(&p);
    for (int i = 0; i < 13; ++i) f[i] = -777;
    return p;
}

}  // namespace metric_records

#endif
