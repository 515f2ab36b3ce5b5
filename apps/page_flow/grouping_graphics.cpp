// grouping_graphics.cpp - the page tool's rules for what is not text (see
// grouping.h): the dominant character size, the shape of a large component
// followed on the page, the kinds (frames, rules, tables, logos, pictures, the
// parts inside them, specks) and the separators that no line crosses. The kernel
// answers two of the questions: BeOutlineComponent (frames and tables against
// solid shapes) and BeNoiseSpotComponent (specks).
#include <algorithm>
#include <climits>
#include <cstring>

#include "grouping.h"

namespace grouping {

namespace {

// A run of ink in one row of a box: its columns and its place in the union-find
// of the runs that touch (eight-connected).
struct Run {
    int y, x0, x1;
    int parent;
};

// The first run of the set that run r is in, the path to it halved on the way.
int root_of(std::vector<Run> &runs, int r) {
    while (runs[size_t(r)].parent != r) {
        runs[size_t(r)].parent = runs[size_t(runs[size_t(r)].parent)].parent;
        r = runs[size_t(r)].parent;
    }
    return r;
}

// The maximal runs of ink of each row of b (cut at its sides), row by row and
// left to right; first[y - b.top] is the first run of row y, first[h] the end.
void runs_in(const Bits &page, const Box &b, std::vector<Run> &runs, std::vector<int> &first) {
    const int h = height_of(b);
    first.assign(size_t(h) + 1, 0);
    for (int y = b.top; y <= b.bottom; ++y) {
        first[size_t(y - b.top)] = int(runs.size());
        const uint8_t *row = page.data + size_t(y) * size_t(page.bytes_per_row);
        int start = -1;  // the first column of a run that reaches the word before
        for (int byte = b.left >> 3; byte <= b.right >> 3; byte += 8) {
            // 64 columns at a time from base, the leftmost in the top bit, cut at the box
            const int base = byte * 8, count = std::min(8, (b.right >> 3) - byte + 1);
            uint64_t word = 0;
            for (int i = 0; i < count; ++i) word |= uint64_t(row[byte + i]) << (56 - 8 * i);
            if (base < b.left) word &= ~0ull >> (b.left - base);
            if (b.right + 1 < base + 64) word &= ~0ull << (base + 64 - (b.right + 1));
            while (word != 0 || start >= 0) {
                const int from = start >= 0 ? 0 : __builtin_clzll(word);
                const uint64_t blank = ~word & (~0ull >> from);  // the blank columns from there on
                if (blank == 0) {  // the run goes on into the next word
                    if (start < 0) start = base + from;
                    break;
                }
                const int to = __builtin_clzll(blank);
                runs.push_back({y, start >= 0 ? start : base + from, base + to - 1, int(runs.size())});
                start = -1;
                word &= ~0ull >> to;
            }
        }
        if (start >= 0) runs.push_back({y, start, b.right, int(runs.size())});
    }
    first[size_t(h)] = int(runs.size());
}

}  // namespace

void measure_shape(const Bits &page, Component &c) {
    const Box b = c.box;
    const int w = width_of(b), h = height_of(b);
    if (w <= 0 || h <= 0 || b.left < 0 || b.top < 0 || b.right >= page.width || b.bottom >= page.height) return;
    std::vector<Run> runs;
    runs.reserve(size_t(h) * 2);
    std::vector<int> first;
    runs_in(page, b, runs, first);
    // join the runs of each row to those of the row below that touch them
    for (int y = 0; y + 1 < h; ++y) {
        int k = first[size_t(y) + 1];
        for (int r = first[size_t(y)]; r < first[size_t(y) + 1]; ++r) {
            const Run up = runs[size_t(r)];
            while (k < first[size_t(y) + 2] && runs[size_t(k)].x1 < up.x0 - 1) ++k;
            for (int d = k; d < first[size_t(y) + 2] && runs[size_t(d)].x0 <= up.x1 + 1; ++d) {
                const int p = root_of(runs, r), q = root_of(runs, d);
                if (p != q) runs[size_t(std::max(p, q))].parent = std::min(p, q);
            }
        }
    }
    // every run straight to its root (a run's parent is never after it), and the
    // box of each set of runs, kept at its root
    std::vector<Box> extent(runs.size(), empty_box());
    for (size_t r = 0; r < runs.size(); ++r) {
        runs[r].parent = runs[size_t(runs[r].parent)].parent;
        extend(extent[size_t(runs[r].parent)], Box{runs[r].x0, runs[r].y, runs[r].x1, runs[r].y});
    }
    // the first run of the top row (left to right) whose ink has exactly the box
    int chosen = -1;
    for (int r = first[0]; r < first[1] && chosen < 0; ++r) {
        const Box &got = extent[size_t(runs[size_t(r)].parent)];
        if (got.left == b.left && got.right == b.right && got.bottom == b.bottom) chosen = runs[size_t(r)].parent;
    }
    if (chosen < 0) return;
    std::vector<int> per_column(size_t(w) + 1, 0);  // running sums of the runs' starts and ends
    long count = 0;
    int bars_across = 0;  // runs of rows each at least half full
    for (int y = 0, prev = 0; y < h; ++y) {
        int in_row = 0;
        for (int r = first[size_t(y)]; r < first[size_t(y) + 1]; ++r) {
            if (runs[size_t(r)].parent != chosen) continue;
            const Run &run = runs[size_t(r)];
            ++count;
            ++per_column[size_t(run.x0 - b.left)];
            --per_column[size_t(run.x1 - b.left) + 1];
            in_row += run.x1 - run.x0 + 1;
        }
        const int full = in_row * 2 >= w;
        if (full && !prev) ++bars_across;
        prev = full;
    }
    for (int x = 1; x < w; ++x) per_column[size_t(x)] += per_column[size_t(x) - 1];
    c.vertical_bars.clear();
    for (int x = 0; x < w; ++x) {
        if (per_column[size_t(x)] * 2 < h) continue;
        if (x > 0 && per_column[size_t(x) - 1] * 2 >= h) {
            c.vertical_bars.back().right = b.left + x;
        } else {
            c.vertical_bars.push_back(Box{b.left + x, b.top, b.left + x, b.bottom});
        }
    }
    c.runs = count;
    c.horizontal_bars = bars_across;
}

int dominant_size(const std::vector<Component> &cpnts) {
    std::vector<int> count(200, 0);
    int total = 0;
    for (const Component &c : cpnts) {
        const int e = std::max(width_of(c.box), height_of(c.box));
        if (std::min(width_of(c.box), height_of(c.box)) < 4 || e / 2 > 199) continue;
        ++count[size_t(e / 2)];
        ++total;
    }
    int best = 0, most = 0;
    for (int i = 1; i < 199; ++i) {
        const int s = count[size_t(i - 1)] / 2 + count[size_t(i)] + count[size_t(i + 1)] / 2;
        if (s > most) {
            most = s;
            best = i;
        }
    }
    return total ? 2 * best : 0;
}

bool may_be_graphic(const Box &b, int size) {
    const int w = width_of(b), h = height_of(b);
    return size > 0 && std::max(w, h) * 2 >= size * 5 && std::min(w, h) * 5 >= size * 6;
}

const char *kind_name(Kind k) {
    switch (k) {
    case frame: return "frame";
    case rule: return "rule";
    case table: return "table";
    case logo: return "logo";
    case picture: return "picture";
    case speck: return "speck";
    case part: return "part";
    default: return "text";
    }
}

std::vector<Kind> classify(const std::vector<Component> &cpnts, int size) {
    std::vector<Kind> kinds(cpnts.size(), text);
    if (size <= 0) return kinds;
    layout_parameter param{};
    param.char_height = size;
    param.char_gap = size / 4;
    std::vector<size_t> big;
    for (size_t i = 0; i < cpnts.size(); ++i) {
        const Component &c = cpnts[i];
        const int w = width_of(c.box), h = height_of(c.box);
        const int lo = std::min(w, h), hi = std::max(w, h);
        // thin, or one stroke at a slant: long and flat, a quarter size of ink a length
        const bool slant = lo * 6 <= hi && c.pixels * 4 <= long(hi) * size;
        if (hi >= 3 * size && (lo * 3 <= size * 2 || slant)) {
            kinds[i] = rule;
            continue;
        }
        if (hi * 2 < size * 5 || lo * 5 < size * 6) continue;
        cpnt_node probe{};
        probe.ori_left = c.box.left;
        probe.ori_right = c.box.right;
        probe.ori_top = c.box.top;
        probe.ori_bottom = c.box.bottom;
        probe.pixel_count = uint32_t(std::min<int64_t>(c.pixels, UINT32_MAX));
        probe.run_count = int32_t(std::min<int64_t>(c.runs, INT32_MAX));
        const bool outline = c.runs > 0 && BeOutlineComponent(&probe, &param) == 1;
        if (outline && hi >= 4 * size && lo * 2 >= size * 3) {
            const bool grid = c.vertical_bars.size() > 2 || c.horizontal_bars > 2 || c.runs * 10 > long(h) * 25;
            kinds[i] = grid ? table : frame;
        } else if (!outline) {
            big.push_back(i);
        }
    }
    // a large component with a neighbour of its size in its row or column is a
    // large character
    for (size_t i : big) {
        const Box &b = cpnts[i].box;
        const int w = width_of(b), h = height_of(b);
        bool peer = false;
        for (size_t j = 0; j < cpnts.size() && !peer; ++j) {
            if (j == i || kinds[j] != text) continue;
            const Box &o = cpnts[j].box;
            const int ow = width_of(o), oh = height_of(o);
            const bool row = oh * 5 >= h * 3 && oh * 5 <= h * 8 && shared_rows(o, b) * 2 >= h &&
                             shared_columns(o, b) > -2 * h && shared_columns(o, b) <= 0;
            const bool column = ow * 5 >= w * 3 && ow * 5 <= w * 8 && oh * 5 >= h * 3 && oh * 5 <= h * 8 &&
                                shared_columns(o, b) * 2 >= w && shared_rows(o, b) > -w && shared_rows(o, b) <= 0;
            // or a part of the same large character, right against it
            const bool near = std::max(ow, oh) * 5 >= std::max(w, h) * 3 &&
                              std::min(shared_rows(o, b), shared_columns(o, b)) * 2 >= -std::min(w, h) &&
                              std::max(shared_rows(o, b), shared_columns(o, b)) > 0;
            peer = row || column || near;
        }
        if (peer) continue;
        kinds[i] = std::min(w, h) >= 12 * size ? picture : logo;
    }
    for (size_t i = 0; i < cpnts.size(); ++i) {
        if (kinds[i] != text) continue;
        for (size_t j : big)
            if ((kinds[j] == logo || kinds[j] == picture) && InsideRectangle(&cpnts[i].box, &cpnts[j].box)) {
                kinds[i] = part;
                break;
            }
    }
    return kinds;
}

std::vector<Box> separators(const std::vector<Component> &cpnts, const std::vector<Kind> &kinds, bool down) {
    std::vector<Box> seps;
    for (size_t i = 0; i < cpnts.size(); ++i) {
        const Component &c = cpnts[i];
        const Box &b = c.box;
        if (kinds[i] == rule) {
            const bool tall = height_of(b) > width_of(b);
            if (tall != down) seps.push_back(down ? turned(b) : b);
        } else if (kinds[i] == frame || kinds[i] == table) {
            if (!down) {
                for (const Box &v : c.vertical_bars) seps.push_back(v);
            } else {
                // strokes across, found again as rows of the box: its top and bottom
                seps.push_back(turned(Box{b.left, b.top, b.right, b.top}));
                seps.push_back(turned(Box{b.left, b.bottom, b.right, b.bottom}));
            }
        }
    }
    return seps;
}

void mark_specks(const std::vector<Box> &boxes, int size, std::vector<Line> &lines, std::vector<Kind> &kinds) {
    const int most = std::max(2, size / 5);
    size_t kept = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        bool specks = lines[l].members.size() <= 2;
        for (int m : lines[l].members) {
            const Box &b = boxes[size_t(m)];
            cpnt_node probe{};
            probe.ori_left = b.left;
            probe.ori_right = b.right;
            probe.ori_top = b.top;
            probe.ori_bottom = b.bottom;
            specks = specks && BeNoiseSpotComponent(&probe, most) == 1;
        }
        if (specks && size > 0) {
            for (int m : lines[l].members) kinds[size_t(m)] = speck;
            continue;
        }
        if (kept != l) lines[kept] = std::move(lines[l]);
        ++kept;
    }
    lines.resize(kept);
}

}  // namespace grouping
