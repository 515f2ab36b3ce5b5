// price_list.h - rows of a price list set in a monospaced face, with boxes like
// those of the rendered pages' ground truth, built into lines from the pools.
// Public headers only.
//
// A row is a text of single-byte characters and '@', which stands for one
// full-width (double-byte) character. Each character takes an advance cell: 12
// pixels for a single-byte character, 24 for a full-width one, 7 for a space; its
// ink is the cell less one column on each side, 24 rows high. So the ink of two
// characters with k spaces between lies 7k + 3 columns apart (the ink distance
// measured as the next left minus the last right), and their left edges 7k + 12
// (or 7k + 24 behind a full-width character) apart.
#ifndef OCRK_TESTS_PRICE_LIST_H
#define OCRK_TESTS_PRICE_LIST_H

#include <gtest/gtest.h>

#include <string>

#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"

namespace ocrk_test {

constexpr int price_space_advance = 7;
constexpr int price_half_advance = 12;
constexpr int price_full_advance = 24;

// A line of the row's inked characters (spaces have no character), set from
// column x0 at row y0: each character has its two boxes on its ink and one
// component; the line is measured with UpdateLineInformation. Single-byte
// characters carry minus their code as cand_code[0], full-width ones index 1.
inline line_node *price_line(const std::string &row, int x0, int y0 = 100) {
    line_node *l = line_alloc();
    EXPECT_NE(l, OCRK_BAD_PTR);
    char_node **tail = &l->char_list;
    int x = x0;
    for (char ch : row) {
        const int advance = ch == ' ' ? price_space_advance : ch == '@' ? price_full_advance : price_half_advance;
        if (ch != ' ') {
            char_node *c = char_alloc();
            EXPECT_NE(c, OCRK_BAD_PTR);
            c->coord = c->ori_coord = {x + 1, y0, x + advance - 2, y0 + 23};
            c->cand_count = 1;
            c->cand_code[0] = ch == '@' ? 1 : -static_cast<int32_t>(static_cast<unsigned char>(ch));
            c->cpnt_list = cpnt_alloc();
            EXPECT_NE(c->cpnt_list, OCRK_BAD_PTR);
            *tail = c;
            tail = &c->next;
        }
        x += advance;
    }
    UpdateLineInformation(l);
    return l;
}

// The line read back: a blank (char_type 9) as a space, a full-width character
// as '@', a single-byte character as itself.
inline std::string text_of(const line_node *l) {
    std::string s;
    for (const char_node *c = l->char_list; c; c = c->next)
        s += c->char_type == OCRK_CHAR_BLANK ? ' ' : c->cand_code[0] >= 0 ? '@' : static_cast<char>(-c->cand_code[0]);
    return s;
}

}  // namespace ocrk_test

#endif
