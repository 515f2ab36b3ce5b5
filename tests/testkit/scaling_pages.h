// scaling_pages.h - what the scaling and bank-transfer suites share: a page image
// in an ordinary bank built row by row, and pixel grids of one byte per pixel.
#ifndef OCRK_TESTS_IMAGE_SCALING_PAGES_H
#define OCRK_TESTS_IMAGE_SCALING_PAGES_H

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bank_pages.h"
#include "corral_testing.h"
#include "sample_pages.h"

namespace ocrk_test {

// A packed image copied into a bank of its own, one record per row; handle is
// the bank's handle for the calls that take one.
struct PageBank : BankPage {
    int handle;
    PageBank(const uint8_t *bits, int bytes_per_row, int rows)
        : BankPage(bytes_per_row, rows, bits), handle(image()->handle) {}
    explicit PageBank(const sample_pages::Page &p) : PageBank(p.bits.data(), p.bytes_per_row, p.height) {}
};

// An unpacked image: one byte per pixel, 1 ink, rows of w bytes.
struct Grid {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Grid() = default;
    Grid(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, 0) {}
    // rows of '#' (ink) and '.' (blank), all of one length
    explicit Grid(const std::vector<std::string> &rows)
        : Grid(rows.empty() ? 0 : int(rows[0].size()), int(rows.size())) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = rows[y][x] == '#';
    }
    uint8_t &at(int x, int y) { return px[size_t(y) * w + x]; }
    uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    std::string text() const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) s += at(x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    bool operator==(const Grid &o) const { return w == o.w && h == o.h && px == o.px; }
};

// Failure messages show the picture.
inline void PrintTo(const Grid &g, std::ostream *os) { *os << g.w << "x" << g.h << "\n" << g.text(); }

}  // namespace ocrk_test

#endif
