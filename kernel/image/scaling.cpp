/* scaling.cpp - region extraction, enlargement and edge smoothing.
 *
 * Exported: ExtractAndScalingInterestedAreaForBinaryImage, FreeExtractedImageBuffer,
 * SmoothEdge.
 * Internal: extract_region, scale_axis_for, to_int32, copy_region_rows, pack_bits,
 * scale_ink_pixel, scale_blank_pixel, fill_corner_triangle;
 * unpack_bits is the image code's shared one (page_rows.cpp).
 *
 * Extraction copies the region's rows, widened to whole bytes, out of the bank,
 * unpacks them to one byte per pixel, enlarges them with SmoothEdge and packs the
 * result again, eight pixels to a byte, into rows of 8 * (W / 8) + 1 bytes. At
 * the scales 2 and 3 it computes the same bits without unpacking: scale_packed
 * works out every block from the packed rows, 64 pixels at a time, and writes
 * the packed result directly (scaling_packed.cpp).
 *
 * SmoothEdge maps source pixel (x, y) to the block int(x * sx) .. int(x * sx + sx1)
 * by int(y * sy) .. int(y * sy + sy1) of the destination, visiting the source
 * column by column. An ink pixel fills its block and then looks at its corners in
 * the order top-left, top-right, bottom-right, bottom-left: where both neighbours
 * along the corner's edges and the diagonal one are blank the corner sticks out,
 * and a triangle is cut out of it, longer along the edge whose neighbour across
 * the pixel is ink. A blank pixel draws nothing of its own; at an inner corner
 * (both neighbours along the edges ink) it fills a triangle when its 5 x 5
 * neighbourhood matches one of seven patterns, tried in order, so that slanted
 * strokes come out as slopes instead of staircases. A triangle is drawn as row
 * spans from a Bresenham line to the block's edge. Pixels within two of the
 * source's border are never visited, so every neighbourhood read lies inside the
 * source; every destination write is clipped to the destination, which keeps
 * scales below 1 and odd sizes inside it. */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "corral/corral.h"
#include "image/internal.h"
#include "image/page_rows.h"
#include "image/scaling.h"

namespace ocrk::detail {
namespace {

/* What SmoothEdge draws with while a call runs. */
struct scaling_state {
    const uint8_t *src;   /* source image, src_w bytes per row */
    ptrdiff_t src_w;
    uint8_t *dst;         /* destination image, dst_w by dst_h */
    int64_t dst_w;
    int64_t dst_h;
    scale_axis sx;        /* scale of x: sx, sx1, mx, ax, bx */
    scale_axis sy;        /* scale of y */
    int32_t ax, bx, cx;   /* int(ax), int(bx), int(sx1 - 1) */
    int32_t ay, by, cy;   /* int(ay), int(by), int(sy1 - 1) */
    int x, y;             /* current source pixel */
    const uint8_t *here;  /* its byte */
    int64_t X0, Y0, X1, Y1; /* its block, inclusive */
    int corner;           /* 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left */
    uint8_t value;        /* drawing value, 0 or 1 */
};
scaling_state scaling;

/* The corners' outward directions, in visiting order. */
constexpr int corner_dx[4] = {-1, 1, 1, -1};
constexpr int corner_dy[4] = {-1, -1, 1, 1};

/* Ink at (x + i, y + j) of the current pixel. */
inline bool ink(const scaling_state &st, int i, int j)
{
    return st.here[j * st.src_w + i] != 0;
}

/* n bytes of v at p; the short runs of a block or a triangle without a call. */
inline void fill_run(uint8_t *p, uint8_t v, size_t n)
{
    if (n >= 16) {
        std::memset(p, v, n);
        return;
    }
    const uint64_t pattern = 0x0101010101010101ull * v;
    if (n >= 8) {
        std::memcpy(p, &pattern, 8);
        std::memcpy(p + n - 8, &pattern, 8);
    } else if (n >= 4) {
        const auto q = static_cast<uint32_t>(pattern);
        std::memcpy(p, &q, 4);
        std::memcpy(p + n - 4, &q, 4);
    } else if (n >= 2) {
        const auto q = static_cast<uint16_t>(pattern);
        std::memcpy(p, &q, 2);
        std::memcpy(p + n - 2, &q, 2);
    } else if (n == 1) {
        *p = v;
    }
}

/* Columns xa .. xb (either order) of destination row yy, clipped. */
inline void draw_span(scaling_state &st, int64_t yy, int64_t xa, int64_t xb)
{
    if (yy < 0 || yy >= st.dst_h)
        return;
    if (xa > xb)
        std::swap(xa, xb);
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, st.dst_w - 1);
    if (xa <= xb)
        fill_run(st.dst + yy * st.dst_w + xa, st.value, static_cast<size_t>(xb - xa + 1));
}

/* A vertical run of column xx from row ya to yb (either order), clipped. */
inline void draw_column(scaling_state &st, int64_t xx, int64_t ya, int64_t yb)
{
    if (ya > yb)
        std::swap(ya, yb);
    ya = std::max<int64_t>(ya, 0);
    yb = std::min<int64_t>(yb, st.dst_h - 1);
    for (int64_t yy = ya; yy <= yb; ++yy)
        draw_span(st, yy, xx, xx);
}

/* The right-angled triangle at the current corner of the block, between the
 * block's corner and the line from offsets (p, q) to (r, t), which run inward
 * from the corner. */
void fill_corner_triangle(scaling_state &st, int32_t p, int32_t q, int32_t r, int32_t t)
{
    int64_t x0, y0, x1, y1;
    switch (st.corner) {
    case 0: x0 = st.X0 + p; y0 = st.Y0 + q; x1 = st.X0 + r; y1 = st.Y0 + t; break;
    case 1: x0 = st.X1 - p; y0 = st.Y0 + q; x1 = st.X1 - r; y1 = st.Y0 + t; break;
    case 2: x0 = st.X1 - p; y0 = st.Y1 - q; x1 = st.X1 - r; y1 = st.Y1 - t; break;
    default: x0 = st.X0 + p; y0 = st.Y1 - q; x1 = st.X0 + r; y1 = st.Y1 - t; break;
    }
    if (x0 == x1) {
        draw_column(st, x0, y0, y1);
        return;
    }
    if (y0 == y1) {
        draw_span(st, y0, x0, x1);
        return;
    }
    /* Each row span runs from the line to the corner's side of the block. */
    const int64_t g = (st.corner == 0 || st.corner == 3) ? std::min(x0, x1) : std::max(x0, x1);
    const int64_t len_x = x1 > x0 ? x1 - x0 : x0 - x1;
    const int64_t len_y = y1 > y0 ? y1 - y0 : y0 - y1;
    const int64_t step_x = x1 > x0 ? 1 : -1;
    const int64_t step_y = y1 > y0 ? 1 : -1;
    const bool steep = len_y > len_x;
    const int64_t major = steep ? len_y : len_x;
    const int64_t minor = steep ? len_x : len_y;
    int64_t err = 2 * minor - major;
    int64_t cx = x0, cy = y0;
    for (int64_t i = 0; i <= major; ++i) {
        draw_span(st, cy, cx, g);
        while (err >= 0) {
            if (steep)
                cx += step_x;
            else
                cy += step_y;
            err -= 2 * major;
        }
        if (steep)
            cy += step_y;
        else
            cx += step_x;
        err += 2 * minor;
    }
}

/* Fill the block, then cut every corner that sticks out. */
void scale_ink_pixel(scaling_state &st)
{
    st.value = 1;
    const int64_t top = std::max<int64_t>(st.Y0, 0);
    const int64_t bottom = std::min<int64_t>(st.Y1, st.dst_h - 1);
    for (int64_t yy = top; yy <= bottom; ++yy)
        draw_span(st, yy, st.X0, st.X1);
    /* A corner sticks out only where both neighbours along its edges are blank. */
    if ((ink(st, -1, 0) && ink(st, 1, 0)) || (ink(st, 0, -1) && ink(st, 0, 1)))
        return;
    for (int c = 0; c < 4; ++c) {
        st.corner = c;
        const int dx = corner_dx[c], dy = corner_dy[c];
        if (ink(st, dx, 0) || ink(st, 0, dy) || ink(st, dx, dy))
            continue;
        const int e = ink(st, -dx, dy);
        const int f = ink(st, dx, -dy);
        st.value = 0;
        if (e < f)
            fill_corner_triangle(st, st.cx, 0, 0, st.ay);
        else if (e == f)
            fill_corner_triangle(st, st.ax, 0, 0, st.ay);
        else
            fill_corner_triangle(st, st.ax, 0, 0, st.cy);
    }
}

/* A neighbour of the current pixel in units of the corner's direction:
 * (x + i * dx, y + j * dy). */
struct step {
    int8_t i, j;
};

/* Which offsets a pattern draws its triangle with. */
enum triangle_kind : uint8_t {
    along_y,  /* int(ax), 0, 0, int(sy1 - 1) */
    along_x,  /* 0, int(ax), int(sy1 - 1), 0 */
    short_legs /* int(bx), 0, 0, int(by) */
};

/* The surroundings of an inner corner that get a triangle: pixels that must be
 * blank, pixels that must be ink. */
struct blank_pattern {
    step blank[4];
    int8_t blanks;
    step inked[2];
    int8_t inks;
    triangle_kind kind;
};

constexpr blank_pattern blank_patterns[] = {
    /* A */ {{{0, -1}, {0, -2}, {1, -2}}, 3, {{1, -1}, {2, -2}}, 2, along_y},
    /* B */ {{{-1, 0}, {-2, 0}, {-2, 1}}, 3, {{-1, 1}, {-2, 2}}, 2, along_x},
    /* C */ {{{-1, 0}, {-1, 1}}, 2, {{-1, 2}}, 1, short_legs},
    /* D */ {{{0, -1}, {1, -1}}, 2, {{2, -1}}, 1, short_legs},
    /* E */ {{{-1, 0}, {-1, 1}, {0, -1}, {1, -1}}, 4, {}, 0, short_legs},
    /* F */ {{{-1, 0}, {-1, 1}, {-1, 2}}, 3, {}, 0, along_y},
    /* G */ {{{0, -1}, {1, -1}, {2, -1}}, 3, {}, 0, along_x},
};

bool matches(const scaling_state &st, const blank_pattern &pat, int dx, int dy)
{
    for (int k = 0; k < pat.blanks; ++k)
        if (ink(st, pat.blank[k].i * dx, pat.blank[k].j * dy))
            return false;
    for (int k = 0; k < pat.inks; ++k)
        if (!ink(st, pat.inked[k].i * dx, pat.inked[k].j * dy))
            return false;
    return true;
}

/* Fill the inner corners of a blank pixel whose surroundings call for it. */
void scale_blank_pixel(scaling_state &st)
{
    for (int c = 0; c < 4; ++c) {
        st.corner = c;
        const int dx = corner_dx[c], dy = corner_dy[c];
        if (!ink(st, dx, 0) || !ink(st, 0, dy))
            continue;
        for (const blank_pattern &pat : blank_patterns) {
            if (!matches(st, pat, dx, dy))
                continue;
            st.value = 1;
            switch (pat.kind) {
            case along_y: fill_corner_triangle(st, st.ax, 0, 0, st.cy); break;
            case along_x: fill_corner_triangle(st, 0, st.ax, st.cy, 0); break;
            case short_legs: fill_corner_triangle(st, st.bx, 0, 0, st.by); break;
            }
            break;
        }
    }
}

/* Row y of the region's bytes first_byte .. first_byte + n - 1 into row r of
 * packed, rows of row_bytes (at least n) bytes, for every row of the region;
 * bytes left of page column 0, bytes past the end of the bank's rows and rows
 * the bank does not give stay blank. */
void copy_region_rows(int handle, int64_t top, int64_t rows, int64_t first_byte, int64_t n,
                      uint8_t *packed, int64_t row_bytes)
{
    if (handle <= 0)
        return;
    const int64_t from = std::max<int64_t>(first_byte, 0);
    const int64_t to = std::min<int64_t>(first_byte + n, bank_row_bytes(handle));
    if (from >= to)
        return;
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t y = top + r;
        if (y < 0)
            continue;
        if (const uint8_t *row = fetch_image_row(handle, static_cast<int32_t>(y)))
            std::memcpy(packed + r * row_bytes + (from - first_byte), row + from,
                        static_cast<size_t>(to - from));
    }
}

/* Eight pixel bytes of 0 or 1, the first into the most significant bit. */
inline uint8_t pack_eight(const uint8_t *p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t v;
    std::memcpy(&v, p, 8);
    return static_cast<uint8_t>((v * 0x8040201008040201ull) >> 56);
#else
    return static_cast<uint8_t>(p[0] << 7 | p[1] << 6 | p[2] << 5 | p[3] << 4 | p[4] << 3 |
                                p[5] << 2 | p[6] << 1 | p[7]);
#endif
}

/* rows rows of width pixel bytes (0 or 1) into rows of stride bytes, eight
 * pixels to a byte; a last, partial byte keeps its low bits 0. */
void pack_bits(const uint8_t *pixels, int64_t width, int64_t rows, uint8_t *out, int64_t stride)
{
    const int64_t whole = width / 8, rest = width % 8;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t *p = pixels + r * width;
        uint8_t *o = out + r * stride;
        for (int64_t b = 0; b < whole; ++b, p += 8)
            o[b] = pack_eight(p);
        if (rest) {
            uint8_t last = 0;
            for (int64_t k = 0; k < rest; ++k)
                last = static_cast<uint8_t>(last | p[k] << (7 - k));
            o[whole] = last;
        }
    }
}

constexpr int64_t largest_buffer = INT32_MAX;

} // namespace

int32_t to_int32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

scale_axis scale_axis_for(int dst, int src)
{
    const double q = static_cast<double>(dst) / src;
    scale_axis ax;
    ax.s = static_cast<float>(q);
    ax.s1 = static_cast<float>(q - 1.0);
    ax.m = (ax.s - 1.0f) / 2.0f;
    ax.a = (to_int32(ax.s) % 2 != 0) ? ax.m - 1.0f : ax.m;
    ax.b = (ax.a == ax.m && ax.s > 2.0f) ? ax.a - 1.0f : ax.a;
    return ax;
}

} // namespace ocrk::detail

using namespace ocrk::detail;

namespace ocrk::detail {

int extract_region(int handle, const ocr_rect *region, float scale, uint8_t **image, int *width,
                   int *height, int *bytes_per_row, int *left_x, bool plain)
{
    if (handle == 0 || !region || !image || !width || !height || !bytes_per_row || !left_x)
        return 0;
    if (!(scale > 0.0f) || region->right < region->left || region->bottom < region->top)
        return 0;
    const int64_t first_byte = region->left / 8;
    const int64_t n = region->right / 8 - first_byte + 1;
    const int64_t w = 8 * n;
    const int64_t h = static_cast<int64_t>(region->bottom) - region->top + 1;
    if (w > largest_buffer || h > largest_buffer)
        return 0;
    const float fw = static_cast<float>(w) * scale;
    const float fh = static_cast<float>(h) * scale;
    if (!(fw < 2147483648.0f) || !(fh < 2147483648.0f))
        return 0;
    const int64_t W = static_cast<int32_t>(fw), H = static_cast<int32_t>(fh);
    const int64_t stride = 8 * (W / 8) + 1;
    if (h * n > largest_buffer || H * stride > largest_buffer || h * w > largest_buffer ||
        H * W > largest_buffer)
        return 0;

    /* The scales 2 and 3 go the packed way: rows padded to whole words, and two
     * small work buffers in place of the unpacked images (five source rows as
     * words, the blocks' pixels of one row). Else the packed copy, the unpacked
     * source and the unpacked destination. */
    const int64_t nwv = packed_row_words(n), row_bytes = 8 * nwv;
    int k = plain || h < 5 ? 0 : scale == 2.0f ? 2 : scale == 3.0f ? 3 : 0;
    if (h * row_bytes > largest_buffer || 10 * nwv * 8 > largest_buffer)
        k = 0;
    const int64_t copy_row = k ? row_bytes : n;
    const int64_t sizes[4] = {h * copy_row, H * stride, k ? 5 * (nwv + 2) * 8 : h * w,
                              k ? 10 * nwv * 8 : H * W};
    uint8_t *buffers[4];
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        buffers[i] = static_cast<uint8_t *>(OCR_malloc(static_cast<size_t>(sizes[i])));
        all = all && buffers[i];
    }
    if (!all) {
        for (uint8_t *b : buffers)
            OCR_free(b);
        return 0;
    }
    uint8_t *packed = buffers[0], *result = buffers[1];
    std::memset(packed, 0, static_cast<size_t>(sizes[0]));
    std::memset(result, 0, static_cast<size_t>(sizes[1]));
    copy_region_rows(handle, region->top, h, first_byte, n, packed, copy_row);
    if (k) {
        scale_packed(k, packed, n, h, result, stride, reinterpret_cast<uint64_t *>(buffers[2]),
                     reinterpret_cast<uint64_t *>(buffers[3]));
    } else {
        uint8_t *source = buffers[2], *scaled = buffers[3];
        std::memset(scaled, 0, static_cast<size_t>(H * W));
        unpack_bits(packed, static_cast<size_t>(h * n), source);
        ::SmoothEdge(source, static_cast<int>(w), static_cast<int>(h), scaled, static_cast<int>(W),
                     static_cast<int>(H));
        pack_bits(scaled, W, H, result, stride);
    }

    *image = result;
    *width = static_cast<int>(W);
    *height = static_cast<int>(H);
    *bytes_per_row = static_cast<int>(stride);
    *left_x = to_int32(static_cast<float>(region->left % 8) * scale);
    OCR_free(packed);
    OCR_free(buffers[2]);
    OCR_free(buffers[3]);
    return 1;
}

} // namespace ocrk::detail


extern "C" {

OCRK_API void SmoothEdge(const uint8_t *src, int src_width, int src_height, uint8_t *dst,
                         int dst_width, int dst_height)
{
    if (!src || !dst || src_width < 5 || src_height < 5 || dst_width <= 0 || dst_height <= 0)
        return;
    scaling_state &st = scaling;
    st.src = src;
    st.src_w = src_width;
    st.dst = dst;
    st.dst_w = dst_width;
    st.dst_h = dst_height;
    st.sx = scale_axis_for(dst_width, src_width);
    st.sy = scale_axis_for(dst_height, src_height);
    st.ax = to_int32(st.sx.a);
    st.bx = to_int32(st.sx.b);
    st.cx = to_int32(static_cast<double>(st.sx.s1) - 1.0);
    st.ay = to_int32(st.sy.a);
    st.by = to_int32(st.sy.b);
    st.cy = to_int32(static_cast<double>(st.sy.s1) - 1.0);
    const double sx = st.sx.s, sx1 = st.sx.s1, sy = st.sy.s, sy1 = st.sy.s1;
    const ptrdiff_t w = st.src_w;
    for (int x = 2; x < src_width - 2; ++x) {
        st.x = x;
        st.X0 = to_int32(x * sx);
        st.X1 = to_int32(x * sx + sx1);
        for (int y = 2; y < src_height - 2; ++y) {
            const uint8_t *p = src + y * w + x;
            const bool is_ink = *p != 0;
            /* A blank pixel draws only at an inner corner. */
            if (!is_ink && !((p[-1] || p[1]) && (p[-w] || p[w])))
                continue;
            st.y = y;
            st.here = p;
            st.Y0 = to_int32(y * sy);
            st.Y1 = to_int32(y * sy + sy1);
            if (is_ink)
                scale_ink_pixel(st);
            else
                scale_blank_pixel(st);
        }
    }
}

OCRK_API int ExtractAndScalingInterestedAreaForBinaryImage(int handle, const ocr_rect *region,
                                                           float scale, uint8_t **image,
                                                           int *width, int *height,
                                                           int *bytes_per_row, int *left_x)
{
    return extract_region(handle, region, scale, image, width, height, bytes_per_row, left_x, false);
}

OCRK_API int FreeExtractedImageBuffer(uint8_t *image)
{
    OCR_free(image);
    return 1;
}

} // extern "C"
