/* profiles.h - the pieces of the profile and cut code: edge masks, byte
 * tables and the steps of the cut score. Not part of the exported interface.
 *
 * The steps work on a copy buffer: rows holding exactly the bytes of a region,
 * its first byte holding the region's left column at bit left % 8, every bit
 * outside the region's columns clear. Positions are buffer coordinates; arrays
 * are indexed by them directly (entry x for column x, entry y for row y). */
#ifndef OCRK_IMAGE_PROFILES_H
#define OCRK_IMAGE_PROFILES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "ocrkernel/image.h"

namespace ocrk::detail {

/* By x % 8 of the region's left column: keeps that column and the ones after it
 * in the region's first byte. */
inline constexpr uint8_t left_edge_mask[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
/* By x % 8 of the region's right column: keeps the columns up to and including it
 * in the region's last byte. */
inline constexpr uint8_t right_edge_mask[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

/* The three byte tables: set bits; clear bits before the first set bit from the
 * most significant end; clear bits after the last set bit at the least
 * significant end (8 for 0 in both). */
struct profile_byte_tables {
    std::array<uint8_t, 256> ink;
    std::array<uint8_t, 256> leading_blanks;
    std::array<uint8_t, 256> trailing_blanks;
};

constexpr profile_byte_tables make_profile_byte_tables()
{
    profile_byte_tables t{};
    for (int b = 0; b < 256; ++b) {
        int set = 0, lead = 8, trail = 8;
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i)) {
                ++set;
                if (lead == 8) lead = i;
            }
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) {
                trail = i;
                break;
            }
        t.ink[b] = static_cast<uint8_t>(set);
        t.leading_blanks[b] = static_cast<uint8_t>(lead);
        t.trailing_blanks[b] = static_cast<uint8_t>(trail);
    }
    return t;
}

inline constexpr profile_byte_tables profile_bytes = make_profile_byte_tables();

/* A packed buffer: rows of bytes_per_row bytes from bits. */
struct packed_image {
    const uint8_t *bits;
    int32_t bytes_per_row;
    const uint8_t *row(int32_t y) const { return bits + static_cast<ptrdiff_t>(y) * bytes_per_row; }
};

/* The work arrays of methods 2 and 3, entries entries each (last + 32), zeroed.
 * support is reused for the weighted emptiness, the slopes and the centre
 * weights; open for the peak marks, once the score is made. */
struct cut_work {
    int32_t *ink;
    int32_t *support;
    int32_t *score;
    int16_t *open;
    int32_t entries;
};

/* find_profile_cuts() - methods 2 ("peaks", every other method) and 3
 * ("centre") on a copy buffer region. For 'v' the profile runs over the columns
 * left .. right, otherwise over the rows top .. bottom; the arrays get
 * last + 32 entries. Cut positions count from the profile's first position.
 * Returns 1 (count may be 0), or 0 with count 0 when a work array or the cut
 * arrays cannot be had. */
int find_profile_cuts(const packed_image &img, const ocr_rect &r, int direction, int method,
                      profile_cuts *cuts, int parameter);

/* ink[x] += the set pixels of column x over rows top .. bottom (whole rows). */
void count_column_ink(const packed_image &img, const ocr_rect &r, int32_t *ink);

/* open[x] for left <= x <= right: min(h, down + up) * 10 / h, where h is the
 * region's height and down and up are the blank pixels of column x above its
 * first ink and below its last (h each for a column without ink). down and up
 * are scratch arrays of 8 * bytes_per_row entries. */
void measure_column_openness(const packed_image &img, const ocr_rect &r, int32_t *down,
                             int32_t *up, int16_t *open);

/* ink[y] = the set pixels of row y, for top <= y <= bottom (whole rows). */
void count_row_ink(const packed_image &img, const ocr_rect &r, int32_t *ink);

/* support[y] = the set pixels of row y that have ink right above and right below
 * (within the region: the first row counts those with ink below, the last row
 * those with ink above). A region of one row has no neighbours to go by: its
 * row's support is its own ink. */
void count_row_support(const packed_image &img, const ocr_rect &r, int32_t *support);

/* ink[y] = 0 for first <= y <= last where support[y] is 0. */
void clear_unsupported_rows(int32_t first, int32_t last, int32_t *ink, const int32_t *support);

/* open[y] = min(H, m) * 10 / H for each row, with H the region's height and
 * m = (blank columns before the row's first ink) + (blank columns after its last
 * ink) - (8 * bytes_per_row - right + left), counted over the whole buffer row.
 * Returns 1, or 0 (doing nothing) when H <= 0. */
int measure_row_openness(const packed_image &img, const ocr_rect &r, int16_t *open);

/* w[j] = ((span - ink[j]) * 10 / span) * max(open[j - 1], open[j], open[j + 1])
 * for first < j < last, then score[j] = w[j - 2] / 4 + w[j - 1] / 2 + w[j] +
 * w[j + 1] / 2 + w[j + 2] / 4 for first + 3 <= j <= last - 3; every other entry
 * of w and score (of entries) is 0. */
void combine_cut_scores(int32_t first, int32_t last, int32_t span, int32_t entries,
                        const int32_t *ink, const int16_t *open, int32_t *w, int32_t *score);

/* The search range without the low margins: lo moves right from first while
 * lo <= first + reach and ink[lo] <= level, hi moves left from last while
 * hi >= last - reach and ink[hi] <= level; neither leaves first .. last (a range
 * that is all margin comes back empty, lo > hi). */
void trim_profile_margins(int32_t first, int32_t last, const int32_t *ink, int32_t reach,
                          int32_t level, int32_t *lo, int32_t *hi);

/* Marks (peak[i] = 1, others 0) the first largest score of a five-wide window at
 * each place where the slope turns from rising to falling. slope is scratch. */
void mark_score_peaks(const int32_t *score, int32_t n, int32_t *slope, int16_t *peak);

/* Gives every zero slope of 1 .. n - 2 the sign (+1 or -1) of a neighbouring
 * non-zero slope: a leading stretch takes the one after it, a trailing stretch
 * the one before it, an inner stretch the one before in its first half and the
 * one after in the rest. */
void fill_flat_slopes(int32_t *slope, int32_t n);

/* Method 2 over first .. last of w (ink and score made). Returns 1, or 0 with
 * count 0 when the cut arrays cannot be resized. */
int pick_peak_cuts(int32_t first, int32_t last, const cut_work &w, int parameter,
                   profile_cuts *cuts);

/* Method 3 over first .. last of w (ink made; support is overwritten with the
 * centre weights). No cut (count 0) when last <= first or the best place is
 * position 0. Returns 1, or 0 with count 0 when the cut arrays cannot be resized. */
int pick_center_cut(int32_t first, int32_t last, const cut_work &w, int parameter,
                    profile_cuts *cuts);

/* Resizes pos and kind to bytes each (bytes > 0). On failure the record keeps
 * whichever blocks it holds and false comes back. */
bool resize_cut_arrays(profile_cuts *cuts, size_t bytes);

} // namespace ocrk::detail

#endif
