// line_image.cpp - the picture of one text line cut from a page (see
// line_image.h).
//
// The line's box is copied as the page has it (grey, or the bits as 0 ink and
// 255 paper) into a field of paper that leaves the margin round it. A line
// thicker than the recogniser reads well is then scaled down by area mapping:
// each picture pixel is the mean of the page pixels it covers, a page pixel that
// it covers in part counting for that part. The reduction is separable, rows
// first, then columns.
#include "line_image.h"

#include <algorithm>
#include <cmath>

namespace page_flow {

namespace {

// The thickness (margin included) above which a line is scaled down.
constexpr int best_thickness = 48;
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
    const int margin = std::max(thickness / 4, 4);
    line.left = box.left - margin;
    line.top = box.top - margin;
    const int width = box_width + 2 * margin, height = box_height + 2 * margin;
    std::vector<uint8_t> pixels = copy_box(page, box, line.left, line.top, width, height);
    const int across = line.direction == 'v' ? width : height;
    if (across <= best_thickness) {
        line.width = width;
        line.height = height;
        line.pixels = std::move(pixels);
        return line;
    }
    line.scale = double(best_thickness) / across;
    // the picture covers the whole field: a last pixel that reaches past it takes
    // paper for the part beyond
    const auto reduced = [&](int size) {
        return size == across ? best_thickness : std::max(1, int(std::ceil(size * line.scale - 1e-9)));
    };
    line.width = reduced(width);
    line.height = reduced(height);
    line.pixels = area_map(pixels, width, height, line.scale, line.width, line.height);
    return line;
}

}  // namespace page_flow
