/* scaling_packed.cpp - the packed way of the extraction at the scales 2 and 3.
 *
 * Internal: scale_packed, packed_row_words; block_pixels, spread_word3 and the
 * word and lane helpers they use.
 *
 * What it computes is what unpacking, SmoothEdge and packing give at these
 * scales (scaling.cpp); the tests compare the two ways bit for bit. */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/scaling.h"

namespace ocrk::detail {
namespace {

/* ---- the packed path of the extraction, for the scales 2 and 3 ----
 *
 * At a whole scale k of 2 or 3 every block is exactly k x k, the blocks tile the
 * destination, and every triangle stays inside its own block: the destination
 * pixel is then a function of one source pixel's 5 x 5 neighbourhood alone,
 * whatever the order of the visits. At scale 2 every offset is 0 and a triangle
 * is its corner pixel; at scale 3 int(ax) = int(ay) = int(bx) = int(by) = 0 and
 * int(sx1 - 1) = int(sy1 - 1) = 1, so a triangle is the corner pixel, or it and
 * the pixel next to it along the block's top or bottom edge (a run along x), or
 * along its left or right edge (a run along y). The k x k pixels of every block
 * are worked out for 64 source pixels a word (two words at once where there are
 * vectors) from the five source rows around, shifted as whole words; the
 * pixels of a block row are then interleaved into the packed destination row,
 * by bit spreading at scale 2 and through a table at scale 3. */

/* Source pixels as words: pixel x of a row in bit 63 - x % 64 of word x / 64. */
using word = uint64_t;

/* Several words side by side where the compiler offers vectors of them; every
 * step below works on each word alone, so the lanes never mix. */
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON))
typedef word lanes __attribute__((vector_size(16)));
constexpr int lane_count = 2;
#else
using lanes = word;
constexpr int lane_count = 1;
#endif

inline lanes load_lanes(const word *p)
{
    lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(word *p, lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

/* Word i of v. */
inline word lane(lanes v, int i)
{
    word w;
    std::memcpy(&w, reinterpret_cast<const uint8_t *>(&v) + i * sizeof(word), sizeof w);
    return w;
}

/* Whether any word of v has a bit set. */
inline bool any_ink(lanes v)
{
    word any = 0;
    for (int i = 0; i < lane_count; ++i)
        any |= lane(v, i);
    return any != 0;
}

/* The ink of a corner's neighbours, as words of the 5 x 5 neighbourhood of 64
 * pixels: at(i, j) holds (x + i, y + j) for every pixel x of the word. */
struct window {
    lanes w[5][5];
    lanes at(int i, int j) const { return w[j + 2][i + 2]; }
};

/* What one corner does to a word of pixels: cut (ink) or fill (blank) its corner
 * pixel, and at scale 3 the pixel next to it along x or along y. */
struct corner_marks {
    lanes corner, along_x, along_y;
};

template <int dx, int dy>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline corner_marks corner_of(const window &nb, lanes ink_here, lanes no_cut)
{
    auto n = [&nb](int i, int j) { return nb.at(i * dx, j * dy); };
    const lanes e = n(-1, 1), f = n(1, -1);
    /* an ink pixel's outer corner */
    const lanes cut = ink_here & no_cut & ~n(1, 0) & ~n(0, 1) & ~n(1, 1);
    /* A blank pixel's inner corner, through the patterns in their order. C and F
     * together are open_x, the pixels behind along x and diagonally ahead of it
     * blank; D and G together are open_y, the same along y; E is both. So the
     * corner is filled under A, B, open_x or open_y; along y under A, or under F
     * where neither B nor open_y (C, D, E) came first; along x under B or under
     * G without open_x, where A did not come first; else it is the corner pixel. */
    const lanes inner = ~ink_here & n(1, 0) & n(0, 1);
    const lanes a = ~n(0, -1) & ~n(0, -2) & ~n(1, -2) & n(1, -1) & n(2, -2);
    const lanes b = ~n(-1, 0) & ~n(-2, 0) & ~n(-2, 1) & n(-1, 1) & n(-2, 2);
    const lanes open_x = ~(n(-1, 0) | n(-1, 1));
    const lanes open_y = ~(n(0, -1) | n(1, -1));
    const lanes f_pat = open_x & ~n(-1, 2);
    const lanes g_pat = open_y & ~n(2, -1);
    const lanes fill = inner & (a | b | open_x | open_y);
    const lanes fill_y = inner & (a | (~b & f_pat & ~open_y));
    const lanes fill_x = inner & ~a & (b | (g_pat & ~open_x));
    return {cut | fill, (cut & ~e & f) | fill_x, (cut & e & ~f) | fill_y};
}

/* Bits of a byte spread 3 apart, the first into the most significant of 24. */
struct spread_table {
    uint32_t v[256];
    constexpr spread_table() : v{}
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i))
                    v[b] |= uint32_t(1) << (23 - 3 * i);
    }
};
constexpr spread_table spread3;

/* The 8 bytes at p, the first the most significant. */
inline word load_big_endian(const uint8_t *p)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
#else
    word v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
#endif
}

/* A row of the packed copy (nwv whole words) into words + 1 .. words + nwv,
 * the words on either side 0. */
inline void load_row(const uint8_t *packed, int64_t nwv, word *words)
{
    words[0] = 0;
    for (int64_t k = 0; k < nwv; ++k)
        words[k + 1] = load_big_endian(packed + 8 * k);
    words[nwv + 1] = 0;
}

/* The pixels x = 2 .. width - 3 of word k. */
inline word visited_columns(int64_t k, int64_t width)
{
    word m = ~word(0);
    const int64_t first = 64 * k, last = first + 63;
    if (first < 2)
        m &= ~word(0) >> (2 - first);
    if (last > width - 3)
        m = width - 3 < first ? 0 : m & (~word(0) << (last - (width - 3)));
    return m;
}

/* Whether any of the five rows has ink within two pixels of words k .. */
inline bool ink_near(const word *const rows[5], int64_t k)
{
    lanes any{};
    for (int j = 0; j < 5; ++j)
        any |= load_lanes(rows[j] + k + 1) | (load_lanes(rows[j] + k) & 3) | load_lanes(rows[j] + k + 2) >> 62;
    return any_ink(any);
}

/* The k x k pixels of the blocks of words w .., marks[(i * k + j) * nwv + w] for
 * block pixel (i, j), from the five rows around the source row; visited holds
 * the columns the smoothing visits. */
template <int k>
void block_pixels(const word *const rows[5], int64_t w, int64_t nwv, const word *visited_of, word *marks)
{
    window nb;
    for (int j = 0; j < 5; ++j) {
        const lanes prev = load_lanes(rows[j] + w), mid = load_lanes(rows[j] + w + 1),
                    next = load_lanes(rows[j] + w + 2);
        nb.w[j][0] = mid >> 2 | prev << 62;
        nb.w[j][1] = mid >> 1 | prev << 63;
        nb.w[j][2] = mid;
        nb.w[j][3] = mid << 1 | next >> 63;
        nb.w[j][4] = mid << 2 | next >> 62;
    }
    const lanes visited = load_lanes(visited_of + w);
    const lanes here = nb.at(0, 0) & visited;
    const lanes no_cut = ~((nb.at(-1, 0) & nb.at(1, 0)) | (nb.at(0, -1) & nb.at(0, 1)));
    const corner_marks c0 = corner_of<-1, -1>(nb, here, no_cut);
    const corner_marks c1 = corner_of<1, -1>(nb, here, no_cut);
    const corner_marks c2 = corner_of<1, 1>(nb, here, no_cut);
    const corner_marks c3 = corner_of<-1, 1>(nb, here, no_cut);
    /* an ink pixel keeps what no cut took, a blank one gets what a fill drew */
    auto put = [&](int q, lanes marks_of) { store_lanes(marks + q * nwv + w, (here ^ marks_of) & visited); };
    if (k == 2) {
        put(0, c0.corner);
        put(1, c3.corner);
        put(2, c1.corner);
        put(3, c2.corner);
    } else {
        put(0, c0.corner);
        put(1, c0.along_y | c3.along_y);
        put(2, c3.corner);
        put(3, c0.along_x | c1.along_x);
        store_lanes(marks + 4 * nwv + w, here);
        put(5, c3.along_x | c2.along_x);
        put(6, c1.corner);
        put(7, c1.along_y | c2.along_y);
        put(8, c2.corner);
    }
}

/* The low 32 bits of each word of x spread to its even bits: bit i to bit 2i. */
template <class T>
inline T spread_even(T x)
{
    x &= 0xffffffffu;
    x = (x | x << 16) & 0x0000ffff0000ffffull;
    x = (x | x << 8) & 0x00ff00ff00ff00ffull;
    x = (x | x << 4) & 0x0f0f0f0f0f0f0f0full;
    x = (x | x << 2) & 0x3333333333333333ull;
    return (x | x << 1) & 0x5555555555555555ull;
}

/* v into out, most significant byte first. */
inline void store_big_endian(word v, uint8_t *out)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
    std::memcpy(out, &v, 8);
#else
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
#endif
}

/* Destination row j of the blocks of word w at scale 3: bytes bytes of the
 * word, each spread into 3 bytes at out. */
inline void spread_word3(const word *marks, int64_t nw, int64_t w, int j, int bytes, uint8_t *out)
{
    const word m0 = marks[j * nw + w], m1 = marks[(3 + j) * nw + w], m2 = marks[(6 + j) * nw + w];
    word v[8];
    for (int q = 0; q < 8; ++q) {
        const int sh = 56 - 8 * q;
        v[q] = spread3.v[static_cast<uint8_t>(m0 >> sh)] | spread3.v[static_cast<uint8_t>(m1 >> sh)] >> 1 |
               spread3.v[static_cast<uint8_t>(m2 >> sh)] >> 2;
    }
    /* the 24 destination bytes as 3 words */
    const word d[3] = {v[0] << 40 | v[1] << 16 | v[2] >> 8, v[2] << 56 | v[3] << 32 | v[4] << 8 | v[5] >> 16,
                       v[5] << 48 | v[6] << 24 | v[7]};
    if (bytes == 8) {
        for (int i = 0; i < 3; ++i)
            store_big_endian(d[i], out + 8 * i);
        return;
    }
    uint8_t part[24];
    for (int i = 0; i < 3; ++i)
        store_big_endian(d[i], part + 8 * i);
    std::memcpy(out, part, static_cast<size_t>(3 * bytes));
}

/* Words of a row of source rows, rounded up to whole lanes. */
inline int64_t lane_words(int64_t n)
{
    const int64_t nw = (n + 7) / 8;
    return (nw + lane_count - 1) / lane_count * lane_count;
}

/* The k x k pixels of every block of source rows 2 .. h - 3 into the zeroed
 * result, from the packed copy (h rows of n bytes, each padded with 0 to
 * 8 * lane_words(n) bytes; h >= 5). ring holds five rows of lane_words(n) + 2
 * words, marks k * k + 1 rows of lane_words(n) words. Words with no ink within
 * two pixels draw nothing and are passed over. */
template <int k>
void scale_packed(const uint8_t *packed, int64_t n, int64_t h, uint8_t *result, int64_t stride,
                  word *ring, word *marks)
{
    const int64_t nw = (n + 7) / 8, nwv = lane_words(n), width = 8 * n, row_words = nwv + 2,
                  row_bytes = 8 * nwv;
    word *visited = marks + k * k * nwv;
    for (int64_t w = 0; w < nwv; ++w)
        visited[w] = visited_columns(w, width);
    for (int64_t r = 0; r < 4; ++r)
        load_row(packed + r * row_bytes, nwv, ring + r * row_words);
    for (int64_t y = 2; y < h - 2; ++y) {
        load_row(packed + (y + 2) * row_bytes, nwv, ring + ((y + 2) % 5) * row_words);
        const word *rows[5];
        for (int j = 0; j < 5; ++j)
            rows[j] = ring + ((y - 2 + j) % 5) * row_words;
        for (int64_t w = 0; w < nwv; w += lane_count) {
            if (ink_near(rows, w)) {
                block_pixels<k>(rows, w, nwv, visited, marks);
                continue;
            }
            for (int q = 0; q < k * k; ++q)
                store_lanes(marks + q * nwv + w, lanes{});
        }
        if (k == 2) {
            /* destination row j: the pixels (0, j) and (1, j) of each block side by side */
            for (int j = 0; j < 2; ++j)
                for (int64_t w = 0; w < nw; w += lane_count) {
                    const lanes m0 = load_lanes(marks + j * nwv + w), m1 = load_lanes(marks + (2 + j) * nwv + w);
                    if (!any_ink(m0 | m1))
                        continue;
                    const lanes hi = spread_even(m0 >> 32) << 1 | spread_even(m1 >> 32);
                    const lanes lo = spread_even(m0) << 1 | spread_even(m1);
                    for (int i = 0; i < lane_count && w + i < nw; ++i) {
                        uint8_t *out = result + (2 * y + j) * stride + 16 * (w + i);
                        const int64_t bytes = 2 * std::min<int64_t>(8, n - 8 * (w + i));
                        if (bytes == 16) {
                            store_big_endian(lane(hi, i), out);
                            store_big_endian(lane(lo, i), out + 8);
                            continue;
                        }
                        uint8_t part[16];
                        store_big_endian(lane(hi, i), part);
                        store_big_endian(lane(lo, i), part + 8);
                        std::memcpy(out, part, static_cast<size_t>(bytes));
                    }
                }
            continue;
        }
        for (int64_t w = 0; w < nw; ++w) {
            word any = 0;
            for (int q = 0; q < k * k; ++q)
                any |= marks[q * nwv + w];
            if (!any)
                continue;
            const int bytes = static_cast<int>(std::min<int64_t>(8, n - 8 * w));
            for (int j = 0; j < k; ++j)
                spread_word3(marks, nwv, w, j, bytes, result + (3 * y + j) * stride + 24 * w);
        }
    }
}

} // namespace

int64_t packed_row_words(int64_t n)
{
    return lane_words(n);
}

void scale_packed(int k, const uint8_t *packed, int64_t n, int64_t h, uint8_t *result,
                  int64_t stride, uint64_t *ring, uint64_t *marks)
{
    if (k == 2)
        scale_packed<2>(packed, n, h, result, stride, ring, marks);
    else if (k == 3)
        scale_packed<3>(packed, n, h, result, stride, ring, marks);
}

} // namespace ocrk::detail
