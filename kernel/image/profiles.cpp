/* profiles.cpp - projection profiles of a region of a binary image and the cut
 * positions they propose.
 *
 * Exported: binimg_profile, img_profile.
 * Internal: find_profile_cuts, count_column_ink, measure_column_openness,
 * count_row_ink, count_row_support, clear_unsupported_rows,
 * measure_row_openness, combine_cut_scores, trim_profile_margins,
 * mark_score_peaks, fill_flat_slopes, pick_peak_cuts, pick_center_cut,
 * resize_cut_arrays; the edge masks and byte tables (image/profiles.h).
 *
 * binimg_profile copies the region's rows out of the page bank into a packed
 * buffer that starts at the region's first byte, clearing the columns outside
 * the region with the edge masks, and hands the copy to one of three methods. An
 * image whose bytes_per_row passes its bank's rows is refused before any row is
 * read.
 *
 * Method 1 (img_profile) counts the ink of every column or row, normalises the
 * counts to percent of a robust level (the level climbs from half the peak
 * halfway toward it until 95 % of the ink lies at or below it, so a few tall
 * spikes do not flatten the rest), cuts the profile into runs at a threshold and
 * puts one cut at the lowest point of each gap between two runs.
 *
 * Methods 2 and 3 (find_profile_cuts) score each position by how empty it is
 * (ink against the span across the axis) times how open it is (for a column, the
 * blank above and below its ink; for a row, the blank before and after it),
 * smoothed over five positions. Rows whose ink has no vertical support (noise,
 * the tips of strokes) count as empty. Method 2 takes every peak of the score
 * that stands high enough, or lies in low ink; method 3 takes the one position
 * of least ink near the middle, the weights rising toward the region's ends.
 * Both leave out the low-ink margins at the region's ends.
 *
 * Bits are counted a byte at a time through the byte tables, column ink eight
 * columns at a time through a table that spreads a byte over the lanes of a
 * 64-bit word; only the 95 % share is floating point. Positions are 16-bit, so
 * regions whose positions would pass 32767 are refused; sizes, the level and the
 * sums are held in size_t or 64 bits. */
#include <array>
#include <cstdint>
#include <cstring>

#include "image/internal.h"
#include "image/profiles.h"
#include "corral/corral.h"

namespace ocrk::detail {
namespace {

/* Largest position a 16-bit cut array holds. */
constexpr int32_t max_position = 32767;

/* Column of the most significant set bit of a non-zero byte (0 = leftmost). */
inline int first_ink_bit(uint32_t v)
{
    return profile_bytes.leading_blanks[v];
}

/* A byte spread over the lanes of a 64-bit word: lane k (bits 8k .. 8k + 7) is 1
 * when the byte's pixel k (from the most significant bit) is set. Adding spread
 * bytes counts eight columns at once, up to 255 rows before a lane overflows. */
constexpr std::array<uint64_t, 256> make_spread()
{
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k)) t[b] |= uint64_t{1} << (8 * k);
    return t;
}
constexpr std::array<uint64_t, 256> spread = make_spread();
constexpr int32_t rows_per_lane = 255;

/* count[x] += the ink of column x over rows top .. bottom, for the columns of
 * bytes first_byte .. last_byte up to and including column limit. Each byte is
 * XORed with flip, then ANDed with mask_of(byte index). Rows are taken in
 * blocks of 255, a block's bytes column by column into one word. */
template <class MaskOf>
void add_column_ink(const packed_image &img, int32_t top, int32_t bottom, int32_t first_byte,
                    int32_t last_byte, int32_t limit, uint8_t flip, MaskOf mask_of, int32_t *count)
{
    for (int32_t y0 = top; y0 <= bottom; y0 += rows_per_lane) {
        const int32_t rows = bottom - y0 + 1 < rows_per_lane ? bottom - y0 + 1 : rows_per_lane;
        for (int32_t i = first_byte; i <= last_byte; ++i) {
            const uint8_t mask = mask_of(i);
            const uint8_t *p = img.row(y0) + i;
            uint64_t lanes = 0;
            for (int32_t n = 0; n < rows; ++n, p += img.bytes_per_row)
                lanes += spread[static_cast<uint8_t>((*p ^ flip) & mask)];
            if (!lanes) continue;
            const int32_t columns = limit - 8 * i + 1 < 8 ? limit - 8 * i + 1 : 8;
            for (int32_t k = 0; k < columns; ++k)
                count[8 * i + k] += static_cast<int32_t>((lanes >> (8 * k)) & 0xFF);
        }
    }
}

/* Calls f(y, row) for every row y = top .. bottom of r. */
template <class F> void for_each_row(const packed_image &img, const ocr_rect &r, F f)
{
    for (int32_t y = r.top; y <= r.bottom; ++y) f(y, img.row(y));
}

int32_t clamp_to_int32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int64_t sum_of(const int32_t *v, int32_t first, int32_t last)
{
    int64_t s = 0;
    for (int32_t j = first; j <= last; ++j) s += v[j];
    return s;
}

/* Normalises count[first .. last] to percent of its robust level. The level
 * starts at half the peak and climbs halfway toward it until the counts not
 * above it hold 95 % of the ink; it rises strictly until it reaches the peak,
 * where the share is 100, so the climb ends. Returns false, changing nothing,
 * when there is no ink. */
bool normalise_profile(int32_t *count, int32_t first, int32_t last)
{
    int64_t peak = -32767, total = 0;
    for (int32_t j = first; j <= last; ++j) {
        if (count[j] > peak) peak = count[j];
        total += count[j];
    }
    if (total == 0) return false;
    int64_t level = peak / 2;
    float share = 0.0f;
    while (share < 95.0f) {
        level = (level + peak + 1) / 2;
        int64_t below = 0;
        for (int32_t j = first; j <= last; ++j)
            if (count[j] <= level) below += count[j];
        share = static_cast<float>(below * 100) / static_cast<float>(total);
    }
    const int64_t norm = level < peak ? level : peak;
    if (peak <= INT32_MAX / 100) {
        /* The common case, in 32 bits: no count times 100 leaves them. */
        const int32_t n32 = static_cast<int32_t>(norm);
        for (int32_t j = first; j <= last; ++j) count[j] = count[j] * 100 / n32;
    } else {
        for (int32_t j = first; j <= last; ++j) count[j] = clamp_to_int32(count[j] * int64_t{100} / norm);
    }
    return true;
}

/* The cuts of method 1 from the raw counts over first .. last: normalise, cut
 * into runs at threshold, one cut at the first smallest value of each gap. */
int cut_profile_runs(int32_t *count, int32_t first, int32_t last, int threshold,
                     profile_cuts *cuts)
{
    if (!normalise_profile(count, first, last)) {
        cuts->count = 0;
        return 1;
    }
    /* A profile of n positions holds at most (n + 1) / 2 runs. */
    const size_t most_runs = (static_cast<size_t>(last - first) + 2) / 2;
    int16_t *starts = static_cast<int16_t *>(OCR_malloc(most_runs * sizeof(int16_t)));
    int16_t *ends = static_cast<int16_t *>(OCR_malloc(most_runs * sizeof(int16_t)));
    int result = 1;
    int32_t runs = 0;
    if (starts && ends) {
        bool was_high = false;
        for (int32_t j = first; j <= last; ++j) {
            const bool high = count[j] >= threshold;
            if (high && !was_high) starts[runs] = static_cast<int16_t>(j);
            if (!high && was_high) ends[runs++] = static_cast<int16_t>(j);
            was_high = high;
        }
        if (runs >= 2 && !resize_cut_arrays(cuts, static_cast<size_t>(runs - 1) * 4)) result = 0;
    } else {
        result = 0;
    }
    if (result && runs >= 2) {
        for (int32_t i = 0; i + 1 < runs; ++i) {
            int32_t at = (ends[i] + starts[i + 1]) / 2, best = 32767;
            for (int32_t j = ends[i]; j <= starts[i + 1]; ++j)
                if (count[j] < best) {
                    best = count[j];
                    at = j;
                }
            cuts->pos[i] = static_cast<int16_t>(at);
        }
        cuts->count = static_cast<int16_t>(runs - 1);
    } else {
        cuts->count = 0;
    }
    OCR_free(starts);
    OCR_free(ends);
    return result;
}

/* The first position of the largest value of v over lo .. hi, or -1 when no value
 * is above floor. */
int32_t first_largest(const int32_t *v, int32_t lo, int32_t hi, int32_t floor, int32_t *best)
{
    int32_t at = -1;
    *best = floor;
    for (int32_t j = lo; j <= hi; ++j)
        if (v[j] > *best) {
            *best = v[j];
            at = j;
        }
    return at;
}

} // namespace

bool resize_cut_arrays(profile_cuts *cuts, size_t bytes)
{
    void *pos = OCR_realloc(cuts->pos, bytes);
    if (!pos) return false;
    cuts->pos = static_cast<int16_t *>(pos);
    void *kind = OCR_realloc(cuts->kind, bytes);
    if (!kind) return false;
    cuts->kind = static_cast<int16_t *>(kind);
    return true;
}

void count_column_ink(const packed_image &img, const ocr_rect &r, int32_t *ink)
{
    add_column_ink(img, r.top, r.bottom, 0, img.bytes_per_row - 1, 8 * img.bytes_per_row - 1, 0,
                   [](int32_t) { return uint8_t{0xFF}; }, ink);
}

void measure_column_openness(const packed_image &img, const ocr_rect &r, int32_t *down,
                             int32_t *up, int16_t *open)
{
    const int32_t h = r.bottom - r.top + 1;
    const int32_t columns = 8 * img.bytes_per_row;
    for (int32_t x = 0; x < columns; ++x) down[x] = up[x] = h;
    /* down[x] is h until column x meets ink: the first ink row fixes it, every ink
     * row moves up to what lies below it. */
    for_each_row(img, r, [&](int32_t y, const uint8_t *row) {
        for (int32_t i = 0; i < img.bytes_per_row; ++i) {
            uint32_t v = row[i];
            while (v) {
                const int b = first_ink_bit(v);
                v &= ~(0x80u >> b);
                const int32_t x = 8 * i + b;
                if (down[x] == h) down[x] = y - r.top;
                up[x] = r.bottom - y;
            }
        }
    });
    for (int32_t x = r.left; x <= r.right; ++x) {
        const int64_t blank = static_cast<int64_t>(down[x]) + up[x];
        open[x] = static_cast<int16_t>((blank < h ? blank : h) * 10 / h);
    }
}

void count_row_ink(const packed_image &img, const ocr_rect &r, int32_t *ink)
{
    for_each_row(img, r, [&](int32_t y, const uint8_t *row) {
        int32_t n = 0;
        for (int32_t i = 0; i < img.bytes_per_row; ++i) n += profile_bytes.ink[row[i]];
        ink[y] = n;
    });
}

void count_row_support(const packed_image &img, const ocr_rect &r, int32_t *support)
{
    if (r.top == r.bottom) {
        count_row_ink(img, r, support);
        return;
    }
    for_each_row(img, r, [&](int32_t y, const uint8_t *row) {
        const uint8_t *above = y > r.top ? img.row(y - 1) : nullptr;
        const uint8_t *below = y < r.bottom ? img.row(y + 1) : nullptr;
        int32_t n = 0;
        for (int32_t i = 0; i < img.bytes_per_row; ++i) {
            uint32_t v = row[i];
            if (above) v &= above[i];
            if (below) v &= below[i];
            n += profile_bytes.ink[v];
        }
        support[y] = n;
    });
}

void clear_unsupported_rows(int32_t first, int32_t last, int32_t *ink, const int32_t *support)
{
    for (int32_t y = first; y <= last; ++y)
        if (support[y] == 0) ink[y] = 0;
}

int measure_row_openness(const packed_image &img, const ocr_rect &r, int16_t *open)
{
    const int32_t H = r.bottom - r.top + 1;
    if (H <= 0) return 0;
    const int64_t pad = 8 * static_cast<int64_t>(img.bytes_per_row) - r.right + r.left;
    for_each_row(img, r, [&](int32_t y, const uint8_t *row) {
        int64_t lead = 0, trail = 0;
        for (int32_t i = 0; i < img.bytes_per_row; ++i) {
            lead += profile_bytes.leading_blanks[row[i]];
            if (row[i]) break;
        }
        for (int32_t i = img.bytes_per_row - 1; i >= 0; --i) {
            trail += profile_bytes.trailing_blanks[row[i]];
            if (row[i]) break;
        }
        const int64_t m = lead + trail - pad;
        open[y] = static_cast<int16_t>((m < H ? m : H) * 10 / H);
    });
    return 1;
}

void combine_cut_scores(int32_t first, int32_t last, int32_t span, int32_t entries,
                        const int32_t *ink, const int16_t *open, int32_t *w, int32_t *score)
{
    std::memset(w, 0, sizeof(int32_t) * static_cast<size_t>(entries));
    std::memset(score, 0, sizeof(int32_t) * static_cast<size_t>(entries));
    for (int32_t j = first + 1; j <= last - 1; ++j) {
        const int32_t e = static_cast<int32_t>((static_cast<int64_t>(span) - ink[j]) * 10 / span);
        int32_t o = open[j - 1];
        if (open[j] > o) o = open[j];
        if (open[j + 1] > o) o = open[j + 1];
        w[j] = e * o;
    }
    for (int32_t j = first + 3; j <= last - 3; ++j)
        score[j] = w[j - 2] / 4 + w[j - 1] / 2 + w[j] + w[j + 1] / 2 + w[j + 2] / 4;
}

void trim_profile_margins(int32_t first, int32_t last, const int32_t *ink, int32_t reach,
                          int32_t level, int32_t *lo, int32_t *hi)
{
    /* The reach is cut to the range, so an all-margin profile stops one past its
     * end instead of reading beyond it. */
    const int64_t span = static_cast<int64_t>(last) - first;
    const int32_t r = reach > span ? static_cast<int32_t>(span) : reach;
    int32_t l = first;
    while (l <= first + r && ink[l] <= level) ++l;
    int32_t h = last;
    while (h >= last - r && ink[h] <= level) --h;
    *lo = l;
    *hi = h;
}

void fill_flat_slopes(int32_t *slope, int32_t n)
{
    const int32_t last = n - 1;
    auto sign = [](int32_t v) { return v > 0 ? 1 : -1; };
    int32_t i = 1;
    while (i < last) {
        if (slope[i] != 0) {
            ++i;
            continue;
        }
        const int32_t s = i;
        int32_t e = s;
        while (e < last && slope[e] == 0) ++e;
        if (s == 1) {
            const int32_t v = sign(slope[e]);
            for (int32_t k = s; k < e; ++k) slope[k] = v;
        } else if (e == last) {
            const int32_t v = sign(slope[s - 1]);
            for (int32_t k = s; k < e; ++k) slope[k] = v;
        } else {
            const int32_t half = (s + e) / 2;
            const int32_t before = sign(slope[s - 1]), after = sign(slope[e]);
            for (int32_t k = s; k < half; ++k) slope[k] = before;
            for (int32_t k = half; k < e; ++k) slope[k] = after;
        }
        i = e;
    }
}

void mark_score_peaks(const int32_t *score, int32_t n, int32_t *slope, int16_t *peak)
{
    std::memset(peak, 0, sizeof(int16_t) * static_cast<size_t>(n));
    if (n < 3) return;
    slope[0] = slope[n - 1] = 0;
    for (int32_t i = 1; i <= n - 2; ++i) slope[i] = score[i + 1] - score[i - 1];
    fill_flat_slopes(slope, n);
    int32_t i = 1;
    while (i < n - 1) {
        if (slope[i - 1] > 0 && slope[i] >= 0 && slope[i + 1] < 0) {
            const int32_t lo = i - 2 > 0 ? i - 2 : 0;
            const int32_t hi = i + 2 < n - 1 ? i + 2 : n - 1;
            int32_t at = lo;
            for (int32_t j = lo + 1; j <= hi; ++j)
                if (score[j] > score[at]) at = j;
            peak[at] = 1;
            i = hi + 1;
        } else {
            ++i;
        }
    }
}

int pick_peak_cuts(int32_t first, int32_t last, const cut_work &w, int parameter,
                   profile_cuts *cuts)
{
    const int32_t avg = static_cast<int32_t>(sum_of(w.ink, first, last) / (last - first + 1));
    mark_score_peaks(w.score, w.entries, w.support, w.open);
    int32_t lo = 0, hi = 0;
    trim_profile_margins(first, last, w.ink, parameter / 5, avg, &lo, &hi);
    int32_t best = 0;
    const int32_t best_at = first_largest(w.score, lo, hi, -1, &best);
    if (!resize_cut_arrays(cuts, static_cast<size_t>(last + 32) * 2)) {
        cuts->count = 0;
        return 0;
    }
    int32_t limit = best_at > 0 ? best * 8 / 10 : 32767;
    if (limit > 100) limit = 100;
    int32_t n = 0;
    for (int32_t j = lo; j <= hi; ++j) {
        if (!w.open[j]) continue;
        int16_t kind;
        if (w.score[j] > limit)
            kind = w.ink[j] <= 0 ? OCRK_CUT_BLANK
                   : w.score[j] / w.ink[j] <= 10 ? OCRK_CUT_WEAK
                                                 : OCRK_CUT_STRONG;
        else if (w.ink[j] <= avg / 2)
            kind = OCRK_CUT_WEAK;
        else
            continue;
        cuts->pos[n] = static_cast<int16_t>(j - first);
        cuts->kind[n] = kind;
        ++n;
    }
    cuts->count = static_cast<int16_t>(n);
    return 1;
}

int pick_center_cut(int32_t first, int32_t last, const cut_work &w, int parameter,
                    profile_cuts *cuts)
{
    if (last <= first) {
        cuts->count = 0;
        return 1;
    }
    int32_t *weight = w.support;
    const int32_t mid = (first + last) / 2, half = (last - first + 1) / 2, step = 50 / half;
    for (int32_t i = 1; i < half; ++i) weight[mid + i] = weight[mid - i] = 100 + i * step;
    weight[mid] = 100;
    weight[first] = weight[last] = 150;

    const int32_t avg = static_cast<int32_t>(sum_of(w.ink, first, last) / (last - first + 1));
    int32_t lo = 0, hi = 0;
    trim_profile_margins(first, last, w.ink, parameter / 5, avg / 2, &lo, &hi);
    int64_t best = 32767;
    int32_t best_at = -1;
    for (int32_t j = lo; j <= hi; ++j) {
        const int64_t v = static_cast<int64_t>(w.ink[j]) * weight[j];
        if (v < best) {
            best = v;
            best_at = j;
        }
    }
    if (best_at <= 0) {
        cuts->count = 0;
        return 1;
    }
    if (!resize_cut_arrays(cuts, static_cast<size_t>(last + 32) * 2)) {
        cuts->count = 0;
        return 0;
    }
    cuts->pos[0] = static_cast<int16_t>(best_at - first);
    cuts->kind[0] = w.ink[best_at] == 0 ? OCRK_CUT_BLANK : OCRK_CUT_STRONG;
    cuts->count = 1;
    return 1;
}

int find_profile_cuts(const packed_image &img, const ocr_rect &r, int direction, int method,
                      profile_cuts *cuts, int parameter)
{
    const bool columns = direction == OCRK_DIR_VERTICAL;
    const int32_t first = columns ? r.left : r.top;
    const int32_t last = columns ? r.right : r.bottom;
    const int32_t span = columns ? r.bottom - r.top + 1 : r.right - r.left + 1;
    const int32_t entries = last + 32;
    const size_t n = static_cast<size_t>(entries);

    cut_work w{};
    w.entries = entries;
    w.ink = static_cast<int32_t *>(OCR_malloc(n * sizeof(int32_t)));
    w.support = static_cast<int32_t *>(OCR_malloc(n * sizeof(int32_t)));
    w.score = static_cast<int32_t *>(OCR_malloc(n * sizeof(int32_t)));
    w.open = static_cast<int16_t *>(OCR_malloc(n * sizeof(int16_t)));
    int ok = 0;
    if (w.ink && w.support && w.score && w.open) {
        std::memset(w.ink, 0, n * sizeof(int32_t));
        std::memset(w.support, 0, n * sizeof(int32_t));
        std::memset(w.open, 0, n * sizeof(int16_t));
        if (columns) {
            count_column_ink(img, r, w.ink);
            measure_column_openness(img, r, w.score, w.support, w.open);
        } else {
            count_row_ink(img, r, w.ink);
            count_row_support(img, r, w.support);
            clear_unsupported_rows(first, last, w.ink, w.support);
            measure_row_openness(img, r, w.open);
        }
        combine_cut_scores(first, last, span, entries, w.ink, w.open, w.support, w.score);
        ok = method == 3 ? pick_center_cut(first, last, w, parameter, cuts)
                         : pick_peak_cuts(first, last, w, parameter, cuts);
    } else {
        cuts->count = 0;
    }
    OCR_free(w.ink);
    OCR_free(w.support);
    OCR_free(w.score);
    OCR_free(w.open);
    return ok;
}

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int img_profile(const uint8_t *buffer, int bytes_per_row, const ocr_rect *region,
                         int direction, profile_cuts *cuts, int threshold, int invert)
{
    if (!buffer || !region || !cuts) return 0;
    const ocr_rect r = *region;
    if (r.left < 0 || r.top < 0 || r.right < r.left || r.bottom < r.top || bytes_per_row <= 0 ||
        r.right / 8 >= bytes_per_row)
        return 0;
    const bool columns = direction == OCRK_DIR_VERTICAL;
    const int32_t first = columns ? r.left : r.top;
    const int32_t last = columns ? r.right : r.bottom;
    if (last > max_position) return 0;

    /* Entries 0 .. last + 1, indexed by column or row. */
    const size_t entries = static_cast<size_t>(last) + 2;
    int32_t *count = static_cast<int32_t *>(OCR_malloc(entries * sizeof(int32_t)));
    if (!count) {
        cuts->count = 0;
        return 0;
    }
    std::memset(count, 0, entries * sizeof(int32_t));

    /* Ink of the region only: bytes are inverted first when asked, then the edge
     * bytes are masked (both masks when the region lies in one byte). */
    const packed_image img{buffer, bytes_per_row};
    const int32_t fb = r.left / 8, lb = r.right / 8;
    const uint8_t flip = invert ? 0xFF : 0x00;
    const uint8_t lmask = left_edge_mask[r.left % 8], rmask = right_edge_mask[r.right % 8];
    auto mask_of = [&](int32_t i) {
        return static_cast<uint8_t>((i == fb ? lmask : 0xFF) & (i == lb ? rmask : 0xFF));
    };
    if (columns) {
        add_column_ink(img, r.top, r.bottom, fb, lb, r.right, flip, mask_of, count);
    } else {
        for_each_row(img, r, [&](int32_t y, const uint8_t *row) {
            int32_t n = 0;
            for (int32_t i = fb; i <= lb; ++i) n += profile_bytes.ink[(row[i] ^ flip) & mask_of(i)];
            count[y] = n;
        });
    }

    const int result = cut_profile_runs(count, first, last, threshold, cuts);
    OCR_free(count);
    return result;
}

OCRK_API int binimg_profile(const bank_image *image, const ocr_rect *region, int direction,
                            int method, profile_cuts *cuts, int parameter)
{
    if (!image || !region || !cuts) return 0;
    const ocr_rect r = *region;
    if (static_cast<int64_t>(r.right) - r.left <= 8) return 0;
    if (r.left < 0 || r.right / 8 >= image->bytes_per_row) return 0;
    if (r.top < 0 || r.top > r.bottom) return 0;
    const bool columns = direction == OCRK_DIR_VERTICAL;
    if ((columns ? r.right : r.bottom) > max_position) return 0;
    if (!rows_inside_bank(*image)) return 0;
    /* The last row first: a region that leaves the bank costs no copy. */
    if (!fetch_image_row(image->handle, r.bottom)) return 0;

    const int32_t first_byte = r.left / 8, last_byte = r.right / 8;
    const int32_t row_bytes = last_byte - first_byte + 1;
    const int32_t rows = r.bottom - r.top + 1;
    uint8_t *copy = static_cast<uint8_t *>(OCR_malloc(static_cast<size_t>(row_bytes) * rows));
    if (!copy) return 0;
    const uint8_t lmask = left_edge_mask[r.left % 8], rmask = right_edge_mask[r.right % 8];
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        const uint8_t *src = fetch_image_row(image->handle, y);
        if (!src) {
            OCR_free(copy);
            return 0;
        }
        uint8_t *dst = copy + static_cast<size_t>(y - r.top) * row_bytes;
        std::memcpy(dst, src + first_byte, static_cast<size_t>(row_bytes));
        dst[0] &= lmask;
        dst[row_bytes - 1] &= rmask;
    }

    const packed_image img{copy, row_bytes};
    const ocr_rect in_copy{r.left % 8, 0, r.left % 8 + (r.right - r.left), r.bottom - r.top};
    int ok = 1;
    int32_t offset = 0;
    switch (method) {
    case 1:
        ok = img_profile(copy, row_bytes, &in_copy, direction, cuts, parameter, 0);
        offset = columns ? 8 * first_byte : r.top;
        break;
    case 2:
    case 3:
        ok = find_profile_cuts(img, in_copy, direction, method, cuts, parameter);
        offset = columns ? r.left : r.top;
        break;
    default:
        cuts->count = 0;
        break;
    }
    if (ok)
        for (int32_t i = 0; i < cuts->count; ++i)
            cuts->pos[i] = static_cast<int16_t>(cuts->pos[i] + offset);
    OCR_free(copy);
    return ok;
}

} // extern "C"
