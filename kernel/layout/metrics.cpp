/* metrics.cpp - line and subblock metrics: the typical size, pitch and gap of the
 * characters of a subblock or a line, and the typical size of its ideographs.
 *
 * Exported: get_parameter_of_subblock, get_average_chinese_size_of_subblock,
 * get_average_gap_of_subblock, get_parameter_of_line,
 * get_average_chinese_size_of_line, get_average_gap_of_line,
 * get_kanji_width_of_subblock, get_kanji_height_of_subblock.
 * Internal: find_histogram_peak, size_weight, is_square_char (shared with the
 * tests), refine_char_size, is_kanji_char.
 *
 * Every measurement is a vote. Each candidate value (a width, a height, the
 * distance between two centres, the blank between two boxes) goes into a
 * 200-bin histogram, weighted by how close it lies to the reference size that
 * the caller stored in char_size; the histogram is smoothed over five bins and
 * its peak taken, with a confidence from the share of the vote near the peak.
 * Sizes are voted in bins of s pixels, s = char_size / 64 + 1, so that large
 * text still fits the 200 bins; gaps and the second width estimate are voted in
 * pixels. Values that fall outside the bins do not vote.
 *
 * The size functions vote the full-size characters (ideographs, and boxes of
 * about square shape that reach the reference size) and, in horizontal text,
 * the half-width ones, which also vote twice their width because two of them
 * make one full-width character. Text whose ideographs were cut into two pieces
 * measures half its true width; a second estimate then votes the extent of the
 * wider pieces, or of two narrow neighbours together. The gap functions vote
 * the blank between neighbouring full-size characters and fall back on all
 * neighbours when that gives no clear peak; the characters of kind 2 vote the
 * blanks in front of and behind them apart.
 *
 * All arithmetic is signed 32-bit, wrapping on absurd boxes; divisions truncate
 * toward zero in the order written. Nothing is allocated: the histograms live on
 * the stack, at most four at a time. */
#include <cstdint>

#include "layout/metrics.h"
#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

namespace ocrk::detail {
namespace {

/* A histogram that drops votes outside its bins. */
struct histogram {
    int32_t bin[metric_bins] = {};
    int votes = 0;
    void vote(int32_t at, int32_t weight)
    {
        if (at < 0 || at >= metric_bins)
            return;
        bin[at] = wrap_add(bin[at], weight);
        ++votes;
    }
    /* The peak alone (find_histogram_peak's result and confidence dropped). */
    int32_t peak() const
    {
        int32_t p = 0, conf = 0;
        find_histogram_peak(bin, &p, &conf);
        return p;
    }
};

/* The lines being measured: every line of a subblock, or one line alone. */
struct text_run {
    const line_node *first;
    bool one_line;
    int32_t char_size;
    int32_t direction;
    bool horizontal;

    explicit text_run(const subblock_node *s)
        : first(s->line_list), one_line(false), char_size(s->char_size),
          direction(s->direction), horizontal(s->direction == OCRK_DIR_HORIZONTAL) {}
    explicit text_run(const line_node *l)
        : first(l), one_line(true), char_size(l->char_size), direction(l->direction),
          horizontal(l->direction == OCRK_DIR_HORIZONTAL) {}

    const line_node *after(const line_node *l) const { return one_line ? nullptr : l->next; }
};

/* One bin covers s pixels; the reference size in bins is ref. */
struct bin_scale {
    int32_t s, ref;
    explicit bin_scale(int32_t char_size)
        : s((char_size / 64 > 0 ? char_size / 64 : 0) + 1), ref(char_size / s) {}
};

int32_t box_width(const char_node &c) { return extent(c.coord.left, c.coord.right); }
int32_t box_height(const char_node &c) { return extent(c.coord.top, c.coord.bottom); }

/* Extent along the writing direction, and across it. */
int32_t along(const char_node &c, bool horizontal)
{
    return horizontal ? box_width(c) : box_height(c);
}
int32_t across(const char_node &c, bool horizontal)
{
    return horizontal ? box_height(c) : box_width(c);
}

/* The blank between x and the character y after it (no plus or minus one). */
int32_t gap(const char_node &x, const char_node &y, bool horizontal)
{
    return horizontal ? wrap_sub(y.coord.left, x.coord.right) : wrap_sub(y.coord.top, x.coord.bottom);
}

/* ---- sizes ----------------------------------------------------------------------- */

struct size_votes {
    histogram width, height, pitch;
};

/* The votes of one line's characters. */
void vote_sizes(const line_node *line, const text_run &run, const bin_scale &sc, size_votes &v)
{
    const int32_t m = run.char_size;
    const char_node *prev = nullptr;
    for (const char_node *c = line->char_list; c; prev = c, c = c->next) {
        const int32_t wb = box_width(*c) / sc.s, hb = box_height(*c) / sc.s;
        if (is_square_char(c, m)) {
            const int32_t k = (c->confirm_idx == 32 && c->cand_code[0] > 0) ? 3 : 1;
            v.width.vote(wb, size_weight(wb, sc.ref) * k);
            v.height.vote(hb, size_weight(hb, sc.ref) * k);
            if (prev && is_square_char(prev, m)) {
                const int32_t twice = run.horizontal
                    ? wrap_sub(wrap_add(c->coord.left, c->coord.right),
                               wrap_add(prev->coord.left, prev->coord.right))
                    : wrap_sub(wrap_add(c->coord.top, c->coord.bottom),
                               wrap_add(prev->coord.top, prev->coord.bottom));
                const int32_t pb = twice / 2 / sc.s;
                int32_t weight = size_weight(pb, sc.ref) * k;
                if (prev->char_type == OCRK_CHAR_DOUBLE && c->char_type == OCRK_CHAR_DOUBLE)
                    weight *= 2;
                v.pitch.vote(pb, weight);
            }
        } else if (run.horizontal) {
            /* A half-width character, and the full-width one two of them make. */
            const int32_t r = hb > 0 ? wrap_mul(wb, 100) / hb : 0;
            if (r > 33 && r < 66) {
                const int32_t pair = wrap_mul(2, wb);
                v.width.vote(wb, size_weight(wb, sc.ref));
                v.width.vote(pair, size_weight(pair, sc.ref));
                if (prev) {
                    const int32_t pb = wrap_sub(c->coord.right, prev->coord.left) / sc.s;
                    v.pitch.vote(pb, size_weight(pb, sc.ref));
                }
            }
        }
    }
}

/* refine_char_size() - a second estimate of the extent along the writing
 * direction, for text whose characters are often cut in two pieces: when that
 * extent is small against the one across (below 2/3 of it for a subblock, 3/4
 * for a line) and some character is clearly wider (its stored extent above 6/5
 * of the estimate), the pieces larger than the mean of the two estimates vote
 * their own extent and two smaller neighbours vote the extent of both together,
 * in pixels. A histogram that gets no vote leaves the first estimate in place. */
void refine_char_size(const text_run &run, layout_parameter *p)
{
    const bool hz = run.horizontal;
    int32_t &size = hz ? p->char_width : p->char_height;
    int32_t &conf = hz ? p->width_conf : p->height_conf;
    const int32_t other = hz ? p->char_height : p->char_width;
    const int32_t limit = run.one_line ? wrap_mul(3, other) / 4 : wrap_mul(2, other) / 3;
    if (!(size < limit))
        return;

    int32_t widest = 0;
    for (const line_node *l = run.first; l; l = run.after(l))
        for (const char_node *c = l->char_list; c; c = c->next) {
            const int32_t e = hz ? c->width : c->height;
            if (e > widest)
                widest = e;
        }
    if (!(widest > wrap_mul(6, size) / 5))
        return;

    const int32_t mid = wrap_add(p->char_height, p->char_width) >> 1;
    histogram x;
    for (const line_node *l = run.first; l; l = run.after(l))
        for (const char_node *c = l->char_list; c && c->next; c = c->next) {
            const char_node *n = c->next;
            const int32_t a = along(*c, hz), b = along(*n, hz);
            if (a > mid) {
                x.vote(a, size_weight(a, mid));
            } else if (b < mid) {
                const int32_t both = hz ? extent(c->coord.left, n->coord.right)
                                        : extent(c->coord.top, n->coord.bottom);
                x.vote(both, size_weight(both, mid));
            }
        }
    if (x.votes == 0)
        return;
    find_histogram_peak(x.bin, &size, &conf);
}

/* The size function of both forms. */
void measure_sizes(const text_run &run, layout_parameter *p, bool refine)
{
    const bin_scale sc(run.char_size);
    size_votes v;
    for (const line_node *l = run.first; l; l = run.after(l))
        vote_sizes(l, run, sc, v);

    find_histogram_peak(v.width.bin, &p->char_width, &p->width_conf);
    find_histogram_peak(v.height.bin, &p->char_height, &p->height_conf);
    find_histogram_peak(v.pitch.bin, &p->char_pitch, &p->pitch_conf);
    p->direction = run.direction;
    p->char_width = wrap_mul(p->char_width, sc.s);
    p->char_height = wrap_mul(p->char_height, sc.s);
    p->char_pitch = wrap_mul(p->char_pitch, sc.s);

    if (refine)
        refine_char_size(run, p);

    /* A pitch less sure than the size, and shorter, is taken to be the size. */
    const int32_t z = run.horizontal ? p->char_width : p->char_height;
    const int32_t zc = run.horizontal ? p->width_conf : p->height_conf;
    if (p->char_pitch < z && p->pitch_conf < 0 && p->pitch_conf < zc)
        p->char_pitch = z;

    /* Line thickness: each line's thickest character; averaged over the lines
     * of a subblock. */
    int32_t sum = 0, thickest = 0, lines = 0;
    for (const line_node *l = run.first; l; l = run.after(l)) {
        int32_t e = 0;
        for (const char_node *c = l->char_list; c; c = c->next)
            if (across(*c, run.horizontal) > e)
                e = across(*c, run.horizontal);
        sum = wrap_add(sum, e);
        if (e > thickest)
            thickest = e;
        ++lines;
    }
    p->line_extent = run.one_line ? thickest : (lines ? sum / lines : 0);
    p->size_valid = 1;
}

/* ---- gaps ------------------------------------------------------------------------ */

/* The gap function of both forms. */
void measure_gaps(const text_run &run, layout_parameter *p)
{
    const bool hz = run.horizontal;
    const int32_t m = run.char_size;
    histogram full, front, behind; /* between full-size pairs; around kind 2 */
    for (const line_node *l = run.first; l; l = run.after(l)) {
        const char_node *prev = nullptr;
        for (const char_node *c = l->char_list; c; prev = c, c = c->next) {
            const char_node *n = c->next;
            const bool square = !run.one_line && is_square_char(c, m);
            if (square) {
                if (is_square_char(n, m))
                    full.vote(gap(*c, *n, hz), 1);
            } else if (c->char_type == 2) {
                if (n)
                    behind.vote(gap(*c, *n, hz), 1);
                if (prev)
                    front.vote(gap(*prev, *c, hz), 1);
            } else if (run.one_line && n && gap(*c, *n, hz) > 0) {
                full.vote(gap(*c, *n, hz), 1);
            }
        }
    }

    int32_t conf = 0, from_full = 0;
    const bool weak = find_histogram_peak(full.bin, &from_full, &conf) == -2;
    p->char_gap = from_full;
    if (weak) {
        /* Every pair of neighbours; in vertical text weighted by the areas of the
         * two characters (their stored width and height). */
        histogram all;
        for (const line_node *l = run.first; l; l = run.after(l))
            for (const char_node *c = l->char_list; c && c->next; c = c->next) {
                const char_node *n = c->next;
                all.vote(gap(*c, *n, hz),
                         hz ? 1 : wrap_add(wrap_mul(c->width, c->height), wrap_mul(n->width, n->height)));
            }
        if (find_histogram_peak(all.bin, &p->char_gap, &conf) == -2)
            p->char_gap = from_full;
    }

    p->left_gap = front.peak();
    /* Blanks behind a kind-2 character no wider than the usual gap count half. */
    for (int32_t i = 0; i <= p->char_gap && i < metric_bins; ++i)
        behind.bin[i] >>= 1;
    p->right_gap = behind.peak();
    p->direction = run.direction;
    p->gap_valid = (run.one_line || !weak) ? 1 : 0;
}

/* ---- ideographs ------------------------------------------------------------------- */

/* is_kanji_char() - 1 for a character of kind 1 whose first candidate, folded
 * back by the code set's patch classes, is at least t. */
int is_kanji_char(const char_node *c, int32_t t, int32_t code_set)
{
    return c->char_type == OCRK_CHAR_DOUBLE && IndexReversePatch(code_set, c->cand_code[0]) >= t;
}

int32_t kanji_size(const subblock_node *s, int32_t code_set_arg, bool width)
{
    const int32_t code_set = static_cast<int8_t>(static_cast<uint8_t>(code_set_arg & 0xFF));
    const int32_t t = code_set == CODE_SJIS ? 281 : code_set == CODE_KSC ? 1411 : 1;
    const bin_scale sc(s->char_size);
    histogram k;
    for (const line_node *l = s->line_list; l; l = l->next)
        for (const char_node *c = l->char_list; c; c = c->next) {
            if (!is_kanji_char(c, t, code_set))
                continue;
            const int32_t b = (width ? box_width(*c) : box_height(*c)) / sc.s;
            k.vote(b, get_attribute(9, c->attr, nullptr) == 1 ? 1 : 2);
        }
    return wrap_mul(k.peak(), sc.s);
}

} // namespace

int find_histogram_peak(const int32_t (&h)[metric_bins], int32_t *peak, int32_t *conf)
{
    constexpr int last = metric_bins - 1;
    /* The histogram mirrored about its end bins: H[-k] = H[k], H[last+k] = H[last-k]. */
    auto at = [&h](int i) -> int64_t { return h[i < 0 ? -i : i > last ? 2 * last - i : i]; };

    int64_t smooth[metric_bins];
    int64_t best = -32767, total = 0;
    int32_t top = 0;
    for (int i = 0; i < metric_bins; ++i) {
        smooth[i] = at(i - 2) + 2 * at(i - 1) + 2 * at(i) + 2 * at(i + 1) + at(i + 2);
        total += smooth[i];
        if (smooth[i] > best) {
            best = smooth[i];
            top = i;
        }
    }
    int64_t window = 0;
    for (int i = top - 2; i <= top + 2; ++i)
        window += smooth[i < 0 ? 0 : i > last ? last : i];
    const int64_t ratio = total == 0 ? 0 : window * 100 / total;

    *peak = top;
    *conf = ratio > 75 ? 1 : ratio > 50 ? 0 : -1;
    return best <= 3 ? -2 : 1;
}

int32_t size_weight(int32_t v, int32_t ref)
{
    if (v < ref / 2)
        return 1;
    if (v < wrap_sub(ref, 3))
        return 2;
    if (v < wrap_add(ref, 3))
        return 3;
    if (v < wrap_mul(3, ref) / 2)
        return 4;
    if (v < wrap_mul(2, ref))
        return 2;
    return 1;
}

int is_square_char(const char_node *c, int32_t m)
{
    if (!c)
        return 0;
    if (c->char_type == OCRK_CHAR_DOUBLE || c->char_type == 11)
        return 1;
    const int32_t w = box_width(*c), h = box_height(*c);
    if (w < m && h < m)
        return 0;
    const int32_t r = w > 0 ? wrap_mul(h, 100) / w : 0;
    return r > 57 && r < 175 ? 1 : 0;
}

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API void get_average_chinese_size_of_subblock(const subblock_node *subblock,
                                                   layout_parameter *param, int32_t mode)
{
    measure_sizes(text_run(subblock), param, mode == 0 || mode == 1);
}

OCRK_API void get_average_gap_of_subblock(const subblock_node *subblock, layout_parameter *param,
                                          int32_t /*mode*/)
{
    measure_gaps(text_run(subblock), param);
}

OCRK_API void get_parameter_of_subblock(const subblock_node *subblock, layout_parameter *param,
                                        int32_t mode)
{
    get_average_chinese_size_of_subblock(subblock, param, mode);
    get_average_gap_of_subblock(subblock, param, mode);
}

OCRK_API void get_average_chinese_size_of_line(const line_node *line, layout_parameter *param,
                                               int32_t mode)
{
    measure_sizes(text_run(line), param, mode != 2);
}

OCRK_API void get_average_gap_of_line(const line_node *line, layout_parameter *param,
                                      int32_t /*mode*/)
{
    measure_gaps(text_run(line), param);
}

OCRK_API void get_parameter_of_line(const line_node *line, layout_parameter *param, int32_t mode)
{
    get_average_chinese_size_of_line(line, param, mode);
    get_average_gap_of_line(line, param, mode);
}

OCRK_API int32_t get_kanji_width_of_subblock(const subblock_node *subblock, int32_t code_set)
{
    return kanji_size(subblock, code_set, true);
}

OCRK_API int32_t get_kanji_height_of_subblock(const subblock_node *subblock, int32_t code_set)
{
    return kanji_size(subblock, code_set, false);
}

} // extern "C"
