// line_image.cpp - the picture of one text line cut from a page (see
// line_image.h).
//
// The line's box is copied as the page has it (grey, or the bits as 0 ink and
// 255 paper) into a field of paper that leaves the margin round it. A line
// thicker than the recogniser reads well is then scaled down by area mapping:
// each picture pixel is the mean of the page pixels it covers, a page pixel that
// it covers in part counting for that part. The reduction is separable, rows
// first, then columns.
//
// What the picture should be was measured over every sample card and page
// (clean, photographed, askew; the CER and the fields of tools/score_read.py):
//   - the grey of a photographed page as the page tool evens it out (its paper
//     white) reads best: on the photographed cards and pages its bits read
//     twice as many characters wrong and half as many fields right, the raw
//     grey (uneven light, the paper grey) as many characters wrong and a third
//     fewer fields right, and a stretch of each line's own levels, an unsharp
//     mask or a blur of a binary line gained nothing over the whole;
//   - a margin of 35 % of a line's thickness reads better than one of 25 %
//     (the fields of 4 more lines right over the samples, 1 % fewer characters
//     wrong; 40 % and more read worse again): Tesseract finds a line's rows and
//     its level from the picture, and a picture of little paper misleads both;
//   - a column is read by the vertical models as before, a quarter of its
//     width round it and scaled to 48 pixels wide with it: no margin from 25 to
//     50 % and no width from 28 to 40 pixels read its numerals more surely
//     (the kanji numerals 〇一二三 of the vertical card come out right or wrong
//     by the pixel), nor a blur of its bits;
//   - a line's own thickness scaled to 34 pixels when thicker (the recogniser
//     scales the row it finds to its model's height anyway; 28 to 36 pixels
//     read alike, within a character here and there, larger read worse),
//     small lines as they are: scaled up with a cubic filter to 20, 24 or 32
//     pixels they read no better, a column neither, and at 48 or 64 pixels
//     worse;
//   - Tesseract's resolution (SetSourceResolution) changes nothing of what a
//     line reads.
#include "line_image.h"

#include <algorithm>
#include <cmath>

namespace page_flow {

namespace {

// The thickness of a line's box above which it is scaled down (to that), and
// its margin: a share of the thickness, at least least_margin pixels; the width
// of a column, margins included, above which it is scaled down (to that).
constexpr int best_thickness = 34;
constexpr double margin_share = 0.35;
constexpr int least_margin = 4;
constexpr int best_column = 48;
constexpr uint8_t paper = 255;

// The pixels of the field (left, top, width, height of the page) with the part
// of box that lies on the page copied into it, everything else paper.
std::vector<uint8_t> copy_box(const Page &page, const Box &box, int left, int top, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height), paper);
    const int x0 = std::max(box.left, 0), x1 = std::min(box.right, page.width - 1);
    const int y0 = std::max(box.top, 0), y1 = std::min(box.bottom, page.height - 1);
    const bool grey = !page.grey.empty();
    for (int y = y0; y <= y1; ++y) {
        uint8_t *row = out.data() + size_t(y - top) * size_t(width);
        if (grey) {
            const uint8_t *in = page.grey.data() + size_t(y) * size_t(page.width);
            std::copy(in + x0, in + x1 + 1, row + (x0 - left));
        } else {
            const uint8_t *in = page.row(y);
            for (int x = x0; x <= x1; ++x)
                if (in[x >> 3] & (0x80 >> (x & 7))) row[x - left] = 0;
        }
    }
    return out;
}

// The share of each source pixel in each of n picture pixels when a source of
// size pixels is reduced by scale: for picture pixel i, the source pixels
// first[i] .. first[i] + count[i] - 1 with their weights (summing to 1 for a
// pixel wholly inside the source; what lies beyond the source is paper, weighted
// in as paper_weight[i]).
struct Spans {
    std::vector<int> first, count;
    std::vector<double> weights, paper_weight;
    std::vector<size_t> at;  // where pixel i's weights begin in weights
};

Spans spans(int size, int n, double scale) {
    Spans s;
    const double step = 1 / scale;  // source pixels per picture pixel
    for (int i = 0; i < n; ++i) {
        const double from = i * step, to = (i + 1) * step;
        const int a = int(std::floor(from));
        const int b = std::min(int(std::ceil(to)), size);  // one past the last
        s.first.push_back(a);
        s.count.push_back(std::max(b - a, 0));
        s.at.push_back(s.weights.size());
        double inside = 0;
        for (int k = a; k < b; ++k) {
            const double w = (std::min(to, double(k + 1)) - std::max(from, double(k))) / step;
            s.weights.push_back(w);
            inside += w;
        }
        s.paper_weight.push_back(std::max(0.0, 1 - inside));
    }
    return s;
}

// src (width x height) reduced by scale to out_width x out_height.
std::vector<uint8_t> area_map(const std::vector<uint8_t> &src, int width, int height, double scale, int out_width,
                              int out_height) {
    const Spans across = spans(width, out_width, scale), down = spans(height, out_height, scale);
    // rows first: every source row reduced across
    std::vector<double> rows(size_t(height) * size_t(out_width));
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = src.data() + size_t(y) * size_t(width);
        double *out = rows.data() + size_t(y) * size_t(out_width);
        for (int i = 0; i < out_width; ++i) {
            double v = across.paper_weight[i] * paper;
            const double *w = across.weights.data() + across.at[i];
            for (int k = 0; k < across.count[i]; ++k) v += w[k] * in[across.first[i] + k];
            out[i] = v;
        }
    }
    std::vector<uint8_t> out(size_t(out_width) * size_t(out_height));
    for (int j = 0; j < out_height; ++j) {
        const double *w = down.weights.data() + down.at[j];
        for (int i = 0; i < out_width; ++i) {
            double v = down.paper_weight[j] * paper;
            for (int k = 0; k < down.count[j]; ++k)
                v += w[k] * rows[size_t(down.first[j] + k) * size_t(out_width) + size_t(i)];
            out[size_t(j) * size_t(out_width) + size_t(i)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return out;
}

}  // namespace

LineImage cut_line_image(const Page &page, const Box &box, char direction) {
    LineImage line;
    line.direction = direction == 'v' ? 'v' : 'h';
    line.dpi = page.dpi > 0 ? page.dpi : 300;
    const int box_width = std::max(box.right - box.left + 1, 1), box_height = std::max(box.bottom - box.top + 1, 1);
    const int thickness = line.direction == 'v' ? box_width : box_height;
    // the margin in page pixels and the scale: a line across, its share of the
    // thickness rounded up (at least least_margin; a scaled line's share is
    // always more), its box scaled to best_thickness; a column, a quarter of
    // its width rounded down (at least least_margin), its width with the
    // margins scaled to best_column
    int margin = 0;
    double scale = 1;
    if (line.direction == 'h') {
        margin = int(std::ceil(std::max(thickness * margin_share, double(least_margin)) - 1e-9));
        if (thickness > best_thickness) scale = double(best_thickness) / thickness;
    } else {
        margin = std::max(thickness / 4, least_margin);
        if (thickness + 2 * margin > best_column) scale = double(best_column) / (thickness + 2 * margin);
    }
    line.left = box.left - margin;
    line.top = box.top - margin;
    const int width = box_width + 2 * margin, height = box_height + 2 * margin;
    std::vector<uint8_t> pixels = copy_box(page, box, line.left, line.top, width, height);
    if (scale == 1) {
        line.width = width;
        line.height = height;
        line.pixels = std::move(pixels);
        return line;
    }
    line.scale = scale;
    // the picture covers the whole field: a last pixel that reaches past it takes
    // paper for the part beyond
    const auto reduced = [&](int size) { return std::max(1, int(std::ceil(size * scale - 1e-9))); };
    line.width = reduced(width);
    line.height = reduced(height);
    line.pixels = area_map(pixels, width, height, line.scale, line.width, line.height);
    return line;
}

}  // namespace page_flow
