// bank_pages.h - what the image suites share: page images in memory banks
// (drawn from text rows or taken from a sample page), the component list as
// plain values, and the extraction written out step by step over the exported
// neighbour search, as the reference the fast extraction must agree with.
// Public headers only.
#ifndef OCRK_TESTS_IMAGE_BANK_PAGES_H
#define OCRK_TESTS_IMAGE_BANK_PAGES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/image.h"
#include "ocrkernel/records.h"

namespace ocrk_test {

// A page image in a bank of its own, freed with the object.
class BankPage {
  public:
    // rows of text, '#' for ink; each row fills the leftmost pixels of a row of
    // bytes_per_row bytes, the rest blank.
    BankPage(int bytes_per_row, const std::vector<std::string> &rows)
        : BankPage(bytes_per_row, static_cast<int>(rows.size())) {
        for (int y = 0; y < image_.rows; ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') set(static_cast<int>(x), y);
    }
    // a blank page
    BankPage(int bytes_per_row, int rows) {
        image_.handle = mem_create_bank("PAGE_IMAGE", bytes_per_row, rows);
        image_.bytes_per_row = bytes_per_row;
        image_.rows = rows;
    }
    // packed rows as a PBM or a bank holds them
    BankPage(int bytes_per_row, int rows, const uint8_t *bits) : BankPage(bytes_per_row, rows) {
        for (int y = 0; y < rows; ++y) std::memcpy(row(y), bits + size_t(y) * bytes_per_row, bytes_per_row);
    }
    ~BankPage() {
        if (image_.handle >= 0) mem_free_bank(image_.handle);
    }
    BankPage(const BankPage &) = delete;
    BankPage &operator=(const BankPage &) = delete;

    bool ok() const { return image_.handle > 0; }
    const bank_image *image() const { return &image_; }
    int columns() const { return 8 * image_.bytes_per_row; }
    int rows() const { return image_.rows; }
    uint8_t *row(int y) const { return static_cast<uint8_t *>(mem_get_bank(image_.handle, y, nullptr, 1)); }
    void set(int x, int y) const { row(y)[x >> 3] |= uint8_t(0x80 >> (x & 7)); }
    bool ink(int x, int y) const { return (row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }

  private:
    bank_image image_{};
};

// One component as the tests compare it: box (inclusive) and pixel count.
struct Comp {
    int left, top, right, bottom;
    uint32_t pixels;
    bool operator==(const Comp &o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom &&
               pixels == o.pixels;
    }
};
inline void PrintTo(const Comp &c, std::ostream *os) {
    *os << "{" << c.left << "," << c.top << "," << c.right << "," << c.bottom << " n=" << c.pixels << "}";
}

// The list as values, each record checked for what the extraction promises:
// both boxes equal, every other field zero. Releases the records.
inline std::vector<Comp> take_list(cpnt_node *head) {
    std::vector<Comp> out;
    while (head) {
        cpnt_node *c = head;
        head = c->next;
        EXPECT_EQ(c->coord_left, c->ori_left);
        EXPECT_EQ(c->coord_right, c->ori_right);
        EXPECT_EQ(c->coord_top, c->ori_top);
        EXPECT_EQ(c->coord_bottom, c->ori_bottom);
        EXPECT_EQ(c->run_count, 0);
        EXPECT_EQ(c->block_next, nullptr);
        const uint8_t zero[8] = {};
        EXPECT_EQ(std::memcmp(c->aux1, zero, sizeof c->aux1), 0);
        EXPECT_EQ(std::memcmp(c->aux2, zero, sizeof c->aux2), 0);
        EXPECT_EQ(std::memcmp(c->aux3, zero, sizeof c->aux3), 0);
        out.push_back({c->ori_left, c->ori_top, c->ori_right, c->ori_bottom, c->pixel_count});
        cpnt_free(c);
    }
    return out;
}

// GetComponentsByConnectedNeighborExt as values; fails the test when the call
// does not answer 1.
inline std::vector<Comp> extract(const bank_image *image, const ocr_rect *region, int min_pixels) {
    cpnt_node *head = reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR);
    EXPECT_EQ(GetComponentsByConnectedNeighborExt(image, region, min_pixels, &head), 1);
    if (head == reinterpret_cast<cpnt_node *>(OCRK_BAD_PTR)) return {};
    return take_list(head);
}

// The extraction step by step over the exported search: unpack the whole page
// bit by bit, clear the frame, scan the region as given, FindAllNeighbor from
// every set pixel with a buffer for the whole page, GetRegionSizeByPointBuffer
// for the box, keep what has more than min_pixels.
inline std::vector<Comp> reference_components(const BankPage &page, const ocr_rect *region,
                                              int min_pixels) {
    const int cols = page.columns(), rows = page.rows();
    auto m = reinterpret_cast<pixel_matrix>(AllocMatrix(rows, cols, 1));
    for (int y = 0; y < rows; ++y) {
        const uint8_t *bits = page.row(y);
        for (int x = 0; x < cols; ++x) m[y][x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
    }
    for (int x = 0; x < cols; ++x) m[0][x] = m[rows - 1][x] = 0;
    for (int y = 0; y < rows; ++y) m[y][0] = m[y][cols - 1] = 0;
    std::vector<ocr_point> points(size_t(rows) * cols);
    const ocr_rect r = region ? *region : ocr_rect{0, 0, cols - 1, rows - 1};
    std::vector<Comp> out;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            if (!m[y][x]) continue;
            int n = 0, w = 0, h = 0;
            ocr_rect box;
            FindAllNeighbor(m, y, x, points.data(), static_cast<int>(points.size()), &n);
            if (n <= min_pixels) continue;
            GetRegionSizeByPointBuffer(points.data(), n, &w, &h, &box);
            out.push_back({box.left, box.top, box.right, box.bottom, uint32_t(n)});
        }
    FreeMatrix(reinterpret_cast<void **>(m));
    return out;
}

}  // namespace ocrk_test

#endif
