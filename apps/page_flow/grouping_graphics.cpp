// grouping_graphics.cpp - the page tool's rules for what is not text (see
// grouping.h): the dominant character size, the shape of a large component
// followed on the page, the kinds (frames, rules, tables, logos, pictures, the
// parts inside them), the characters cut from the rules they touch, dashed and
// dotted rules and arrows, specks, and the separators that no line crosses.
//
// Everything is judged against the page's dominant character size, found so
// that a multitude of specks does not set it. A long thin stroke is a rule, a
// large outline a frame or, with inner strokes, a table; a large solid shape is
// a logo or a picture when nothing of its size stands beside it as the next
// character of a name would, or when letters are cut out of it. Characters
// that touch a table's or a frame's rule are one component with it: the ink
// left when the long runs of the strokes are taken away is cut out again in
// pieces. Small strokes of text in a row on one axis at one pitch, with no text
// just beside them, are a dashed or dotted rule, and a solid head at an end
// makes it an arrow. A rule no longer than one and a half of the large
// characters beside it along a line may be a stroke of one of them (the top of
// 高 standing apart, a dash in a title): it is text when the lines take it in.
// A speck is a tiny component (the kernel's
// BeNoiseSpotComponent, asked by the flow) with no character near it, or one
// that strays from the band of the line it went into. The kernel's
// BeOutlineComponent tells outlines from solid shapes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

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

// The runs of the component whose box is b, found again on the page by
// following its ink (eight-connected) from the first run of its top row whose
// connected ink has exactly that box; row by row, left to right. Empty when no
// such run is found or b leaves the page.
std::vector<Run> own_runs(const Bits &page, const Box &b) {
    const int w = width_of(b), h = height_of(b);
    if (w <= 0 || h <= 0 || b.left < 0 || b.top < 0 || b.right >= page.width || b.bottom >= page.height) return {};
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
    int chosen = -1;
    for (int r = first[0]; r < first[1] && chosen < 0; ++r) {
        const Box &got = extent[size_t(runs[size_t(r)].parent)];
        if (got.left == b.left && got.right == b.right && got.bottom == b.bottom) chosen = runs[size_t(r)].parent;
    }
    if (chosen < 0) return {};
    size_t kept = 0;
    for (size_t r = 0; r < runs.size(); ++r)
        if (runs[r].parent == chosen) runs[kept++] = runs[r];
    runs.resize(kept);
    return runs;
}

}  // namespace

void measure_shape(const Bits &page, Component &c) {
    const Box b = c.box;
    const std::vector<Run> runs = own_runs(page, b);
    if (runs.empty()) return;
    const int w = width_of(b), h = height_of(b);
    std::vector<int> per_column(size_t(w) + 1, 0);  // running sums of the runs' starts and ends
    std::vector<int> in_row(size_t(h), 0);
    for (const Run &run : runs) {
        ++per_column[size_t(run.x0 - b.left)];
        --per_column[size_t(run.x1 - b.left) + 1];
        in_row[size_t(run.y - b.top)] += run.x1 - run.x0 + 1;
    }
    // strokes across: runs of rows each at least half full
    c.horizontal_bars.clear();
    for (int y = 0; y < h; ++y) {
        if (in_row[size_t(y)] * 2 < w) continue;
        if (y > 0 && in_row[size_t(y) - 1] * 2 >= w)
            c.horizontal_bars.back().bottom = b.top + y;
        else
            c.horizontal_bars.push_back(Box{b.left, b.top + y, b.right, b.top + y});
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
    c.runs = long(runs.size());
    // the holes of a solid shape: its paper (four-connected) that the box's
    // border does not reach
    c.tallest_hole = 0;
    if (c.pixels * 4 < long(w) * h * 3) return;
    std::vector<uint8_t> at(size_t(w) * size_t(h), 0);  // 1 ink, 2 paper seen
    for (const Run &run : runs)
        std::fill(at.begin() + long(run.y - b.top) * w + (run.x0 - b.left),
                  at.begin() + long(run.y - b.top) * w + (run.x1 - b.left) + 1, uint8_t(1));
    std::vector<int> todo;
    // the rows a flood reaches from seed, every paper pixel it meets marked seen
    auto flood = [&](int seed) {
        int top = h, bottom = -1;
        at[size_t(seed)] = 2;
        todo.push_back(seed);
        while (!todo.empty()) {
            const int p = todo.back();
            todo.pop_back();
            const int x = p % w, y = p / w;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            for (const int q : {x > 0 ? p - 1 : -1, x + 1 < w ? p + 1 : -1, y > 0 ? p - w : -1, y + 1 < h ? p + w : -1})
                if (q >= 0 && at[size_t(q)] == 0) {
                    at[size_t(q)] = 2;
                    todo.push_back(q);
                }
        }
        return bottom - top + 1;
    };
    for (int x = 0; x < w; ++x)
        for (const int y : {0, h - 1})
            if (at[size_t(y) * size_t(w) + size_t(x)] == 0) flood(y * w + x);
    for (int y = 0; y < h; ++y)
        for (const int x : {0, w - 1})
            if (at[size_t(y) * size_t(w) + size_t(x)] == 0) flood(y * w + x);
    for (size_t p = 0; p < at.size(); ++p)
        if (at[p] == 0) c.tallest_hole = std::max(c.tallest_hole, flood(int(p)));
}

std::vector<Piece> cut_from_strokes(const Bits &page, const Component &c, int reach, int least) {
    const Box b = c.box;
    const std::vector<Run> runs = own_runs(page, b);
    if (runs.empty() || reach <= 0) return {};
    const int w = width_of(b), h = height_of(b);
    // the component's ink in its box: 1 ink, 2 a stroke's (a run across or down
    // of at least reach pixels)
    std::vector<uint8_t> ink(size_t(w) * size_t(h), 0);
    auto at = [&](int x, int y) -> uint8_t & { return ink[size_t(y) * size_t(w) + size_t(x)]; };
    for (const Run &run : runs) {
        const uint8_t v = run.x1 - run.x0 + 1 >= reach ? 2 : 1;
        for (int x = run.x0; x <= run.x1; ++x) at(x - b.left, run.y - b.top) = v;
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h;) {
            if (!at(x, y)) {
                ++y;
                continue;
            }
            int e = y;
            while (e < h && at(x, e)) ++e;
            if (e - y >= reach)
                for (int k = y; k < e; ++k) at(x, k) = 2;
            y = e;
        }
    // what is left, in pieces (eight-connected)
    std::vector<Piece> pieces;
    std::vector<std::pair<int, int>> todo;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) != 1) continue;
            Piece p{empty_box(), 0};
            at(x, y) = 0;
            todo.push_back({x, y});
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                extend(p.box, Box{b.left + px, b.top + py, b.left + px, b.top + py});
                ++p.pixels;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny) != 1) continue;
                        at(nx, ny) = 0;
                        todo.push_back({nx, ny});
                    }
            }
            // a piece of a character, not a sliver of a stroke's ragged edge
            const int longer = std::max(width_of(p.box), height_of(p.box));
            if (longer >= least && std::min(width_of(p.box), height_of(p.box)) >= 3 && p.pixels >= 2 * longer)
                pieces.push_back(p);
        }
    return pieces;
}

namespace {

// The most common value of e / 2 over the components whose sides are at least
// 4 and whose larger side e is at least least, each counted with weight(e) and
// each step of 2 pixels with half of its two neighbours; 0 without one.
template <class Weight>
int most_common_side(const std::vector<Component> &cpnts, int least, Weight weight) {
    std::vector<long> count(200, 0);
    long total = 0;
    for (const Component &c : cpnts) {
        const int e = std::max(width_of(c.box), height_of(c.box));
        if (std::min(width_of(c.box), height_of(c.box)) < 4 || e < least || e / 2 > 199) continue;
        count[size_t(e / 2)] += weight(e);
        ++total;
    }
    int best = 0;
    long most = 0;
    for (int i = 1; i < 199; ++i) {
        const long s = count[size_t(i - 1)] / 2 + count[size_t(i)] + count[size_t(i + 1)] / 2;
        if (s > most) {
            most = s;
            best = i;
        }
    }
    return total ? 2 * best : 0;
}

}  // namespace

int dominant_size(const std::vector<Component> &cpnts) {
    // a first guess with each component counted by its size, so that a
    // multitude of specks or dots does not outweigh the characters; then the
    // most common size among those of at least a third of it
    const int guess = most_common_side(cpnts, 0, [](int e) { return long(e); });
    return most_common_side(cpnts, guess / 3, [](int) { return 1L; });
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
            const bool grid = c.vertical_bars.size() > 2 || c.horizontal_bars.size() > 2 || c.runs * 10 > long(h) * 25;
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
        // a solid shape with letters cut out of it: a logo whatever stands
        // beside it
        const bool cut_out = cpnts[i].pixels * 4 >= long(w) * h * 3 && cpnts[i].tallest_hole * 3 >= h;
        bool peer = false;
        for (size_t j = 0; j < cpnts.size() && !peer && !cut_out; ++j) {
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

std::vector<Box> separators(const std::vector<Component> &cpnts, const std::vector<Kind> &kinds, bool down,
                            const std::vector<Graphic> &groups) {
    std::vector<Box> seps;
    for (const Graphic &g : groups) {
        const bool tall = height_of(g.box) > width_of(g.box);
        if (g.kind == rule && tall != down) seps.push_back(down ? turned(g.box) : g.box);
    }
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
                // its strokes across, and its top and bottom rows
                for (const Box &h : c.horizontal_bars) seps.push_back(turned(h));
                seps.push_back(turned(Box{b.left, b.top, b.right, b.top}));
                seps.push_back(turned(Box{b.left, b.bottom, b.right, b.bottom}));
            }
        }
    }
    return seps;
}

int speck_side(int size) { return std::max(2, size / 3); }

namespace {

// Boxes found by the cells of a grid they meet: the boxes near a place without
// a look at every box.
class BoxGrid {
public:
    explicit BoxGrid(int cell) : cell_(std::max(cell, 16)) {}
    // Files box b of index i.
    void add(const Box &b, int i) {
        for (int cy = down(b.top); cy <= down(b.bottom); ++cy)
            for (int cx = down(b.left); cx <= down(b.right); ++cx) cells_[key(cx, cy)].push_back(i);
    }
    // Whether hit(i) is true for a box filed in a cell that r meets (each box
    // may be asked more than once).
    template <class Hit>
    bool any(const Box &r, Hit hit) const {
        for (int cy = down(r.top); cy <= down(r.bottom); ++cy)
            for (int cx = down(r.left); cx <= down(r.right); ++cx) {
                const auto it = cells_.find(key(cx, cy));
                if (it == cells_.end()) continue;
                for (int i : it->second)
                    if (hit(i)) return true;
            }
        return false;
    }

private:
    static uint64_t key(int cx, int cy) { return uint64_t(uint32_t(cx)) << 32 | uint32_t(cy); }
    int down(int v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }
    int cell_;
    std::unordered_map<uint64_t, std::vector<int>> cells_;
};

// The dashed rules and arrows of one direction, on boxes turned so that they
// run across (see dashed_rules).
std::vector<Graphic> dashes_across(const std::vector<Box> &boxes, const std::vector<long> &pixels,
                                   std::vector<Kind> &kinds, int size) {
    const int thin = std::max(2, size / 3);
    struct Chain {
        std::vector<int> members;
        int axis2;      // twice the middle row of its first stroke
        int thick, length, gap;
        Box last;
    };
    std::vector<int> strokes;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (kinds[i] == text && height_of(boxes[i]) <= thin && width_of(boxes[i]) <= 3 * size)
            strokes.push_back(int(i));
    std::sort(strokes.begin(), strokes.end(), [&](int a, int b) {
        return boxes[size_t(a)].left != boxes[size_t(b)].left ? boxes[size_t(a)].left < boxes[size_t(b)].left
                                                              : boxes[size_t(a)].top < boxes[size_t(b)].top;
    });
    // strokes chained left to right: on one axis, of about one thickness and
    // length, at about one pitch; the open chains are filed by their axis in
    // bands wider than the reach of an axis, and a chain whose next stroke
    // would be due by now is left behind when met
    std::vector<Chain> chains;
    const int band = 2 * thin + 4;
    std::unordered_map<int, std::vector<size_t>> open;
    auto due = [](const Chain &c) {
        return c.last.right + 1 +
               (c.members.size() == 1 ? std::max(2 * c.length, 3 * c.thick) + 2 : c.gap + std::max(2, c.gap / 3));
    };
    for (int i : strokes) {
        const Box &b = boxes[size_t(i)];
        const int axis2 = b.top + b.bottom, t = height_of(b), w = width_of(b);
        int best = -1;
        for (int k = axis2 / band - 1; k <= axis2 / band + 1 && best < 0; ++k) {
            const auto it = open.find(k);
            if (it == open.end()) continue;
            std::vector<size_t> &in_band = it->second;
            in_band.erase(std::remove_if(in_band.begin(), in_band.end(),
                                         [&](size_t c) { return due(chains[c]) < b.left; }),
                          in_band.end());
            for (size_t c : in_band) {
                const Chain &o = chains[c];
                const int g = b.left - o.last.right - 1;
                if (g < 1 || std::abs(axis2 - o.axis2) > std::max(2, o.thick) + 1) continue;
                if (std::abs(t - o.thick) > std::max(1, o.thick / 2) || w * 3 < o.length * 2 - 3 ||
                    w * 2 > o.length * 3 + 3)
                    continue;
                const bool pitch = o.members.size() == 1 ? g <= std::max(2 * o.length, 3 * o.thick) + 2
                                                         : std::abs(g - o.gap) <= std::max(2, o.gap / 3);
                if (pitch) {
                    best = int(c);
                    break;
                }
            }
        }
        if (best < 0) {
            chains.push_back({{i}, axis2, t, w, 0, b});
            open[axis2 / band].push_back(chains.size() - 1);
            continue;
        }
        Chain &c = chains[size_t(best)];
        if (c.members.size() == 1) c.gap = b.left - c.last.right - 1;
        c.members.push_back(i);
        c.last = b;
    }
    // the text beside the strokes (across their axis), to tell a rule from a
    // stack of letters
    BoxGrid grid(size);
    for (size_t i = 0; i < boxes.size(); ++i)
        if (kinds[i] == text) grid.add(boxes[i], int(i));
    std::vector<Graphic> out;
    for (Chain &c : chains) {
        Box box = empty_box();
        for (int m : c.members) extend(box, boxes[size_t(m)]);
        if (c.members.size() < 4 || width_of(box) < 3 * size) continue;
        std::vector<char> in(boxes.size(), 0);
        for (int m : c.members) in[size_t(m)] = 1;
        size_t beside = 0;
        for (int m : c.members) {
            const Box &b = boxes[size_t(m)];
            const Box around{b.left, b.top - size / 2, b.right, b.bottom + size / 2};
            if (grid.any(around, [&](int o) {
                    return !in[size_t(o)] && shared_columns(boxes[size_t(o)], around) > 0 &&
                           shared_rows(boxes[size_t(o)], around) > 0;
                }))
                ++beside;
        }
        if (beside * 4 > c.members.size()) continue;
        // a solid head at either end whose rows hold the axis (an arrow), or a
        // stroke cut short there
        const int reach = 2 * c.gap + c.thick;
        for (const bool at_end : {false, true}) {
            const Box &tip = boxes[size_t(at_end ? c.members.back() : c.members.front())];
            const Box where{at_end ? tip.right + 1 : tip.left - reach, (c.axis2 - size) / 2,
                            at_end ? tip.right + reach : tip.left - 1, (c.axis2 + size) / 2};
            int head = -1;
            grid.any(where, [&](int o) {
                const Box &h = boxes[size_t(o)];
                const bool arrow = height_of(h) >= 2 * c.thick && height_of(h) <= 2 * size &&
                                   width_of(h) <= 2 * size && pixels[size_t(o)] * 3 >= long(width_of(h)) * height_of(h);
                const bool short_stroke = std::abs(height_of(h) - c.thick) <= std::max(1, c.thick / 2) &&
                                          width_of(h) <= c.length;
                const bool fits = !in[size_t(o)] && kinds[size_t(o)] == text && 2 * h.top <= c.axis2 &&
                                  2 * h.bottom >= c.axis2 && shared_columns(h, where) > 0 && (arrow || short_stroke);
                if (fits) head = o;
                return fits;
            });
            if (head >= 0) {
                c.members.push_back(head);
                in[size_t(head)] = 1;
                extend(box, boxes[size_t(head)]);
            }
        }
        for (int m : c.members) kinds[size_t(m)] = part;
        out.push_back(Graphic{rule, box, c.members});
    }
    return out;
}

}  // namespace

std::vector<Graphic> dashed_rules(const std::vector<Component> &cpnts, std::vector<Kind> &kinds, int size) {
    if (size <= 0) return {};
    std::vector<Box> boxes, t;
    std::vector<long> pixels;
    for (const Component &c : cpnts) {
        boxes.push_back(c.box);
        t.push_back(turned(c.box));
        pixels.push_back(c.pixels);
    }
    std::vector<Graphic> out = dashes_across(boxes, pixels, kinds, size);
    for (Graphic g : dashes_across(t, pixels, kinds, size)) {
        g.box = turned(g.box);
        out.push_back(std::move(g));
    }
    return out;
}

namespace {

// Whether stroke s (turned so that the line would run across) may be a stroke
// of the text beside it along the line: a text component n at least twice as
// thick (across the line) as the stroke's thinner side, the stroke no longer
// than 3/2 of that thickness and inside n's rows widened by a quarter of it,
// at most an eighth of it over n's columns and at most 3/4 of it before or
// after n; a stroke along the line (a dash) has its middle in n's middle half.
bool beside_along(const Box &s, const Box &n) {
    const int t = height_of(n);
    const int thin = std::min(width_of(s), height_of(s)), length = std::max(width_of(s), height_of(s));
    if (t < 2 * thin || 2 * length > 3 * t) return false;
    if (4 * s.top < 4 * n.top - t || 4 * s.bottom > 4 * n.bottom + t) return false;
    const int columns = shared_columns(s, n);
    if (8 * columns > t || 4 * -columns > 3 * t) return false;
    const int middle2 = s.top + s.bottom;
    if (width_of(s) > height_of(s) && (2 * middle2 < 4 * n.top + t || 2 * middle2 > 4 * n.bottom - t)) return false;
    return true;
}

}  // namespace

std::vector<int> stroke_candidates(const std::vector<Box> &boxes, const std::vector<Kind> &kinds,
                                   const std::vector<char> &tiny) {
    // only text at least 2/3 as thick as the shortest rule is long can hold
    // a rule as a stroke: the large characters, few on any page
    int shortest = INT_MAX;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (kinds[i] == rule) shortest = std::min(shortest, std::max(width_of(boxes[i]), height_of(boxes[i])));
    std::vector<size_t> large;
    for (size_t j = 0; j < boxes.size() && shortest < INT_MAX; ++j)
        if (kinds[j] == text && !(j < tiny.size() && tiny[j]) &&
            3 * std::max(width_of(boxes[j]), height_of(boxes[j])) >= 2 * shortest)
            large.push_back(j);
    std::vector<int> out;
    for (size_t i = 0; i < boxes.size() && !large.empty(); ++i) {
        if (kinds[i] != rule) continue;
        const Box &s = boxes[i];
        bool beside = false;
        for (size_t j : large)
            if ((beside = beside_along(s, boxes[j]) || beside_along(turned(s), turned(boxes[j])))) break;
        if (beside) out.push_back(int(i));
    }
    return out;
}

std::vector<int> strokes_out_of_lines(const std::vector<Box> &boxes, const std::vector<Line> &lines,
                                      const std::vector<int> &strokes) {
    std::vector<int> out;
    for (int s : strokes) {
        bool fits = false;
        for (const Line &line : lines) {
            if (std::find(line.members.begin(), line.members.end(), s) == line.members.end()) continue;
            const bool down = line.direction == 'v';
            // the band of the line's other members
            Box band = empty_box();
            int others = 0;
            for (int m : line.members)
                if (m != s) extend(band, down ? turned(boxes[size_t(m)]) : boxes[size_t(m)]), ++others;
            const Box b = down ? turned(boxes[size_t(s)]) : boxes[size_t(s)];
            const int t = height_of(band), length = std::max(width_of(b), height_of(b));
            fits = others >= 2 && 2 * length <= 3 * t && 4 * b.top >= 4 * band.top - t &&
                   4 * b.bottom <= 4 * band.bottom + t;
            break;
        }
        if (!fits) out.push_back(s);
    }
    return out;
}

void drop_specks(const std::vector<Box> &boxes, const std::vector<char> &tiny, int size, std::vector<Kind> &kinds) {
    if (size <= 0) return;
    const int reach = size;
    // the text that is not tiny, by cells of the grid
    BoxGrid grid(reach);
    for (size_t i = 0; i < boxes.size(); ++i)
        if (kinds[i] == text && !tiny[i]) grid.add(boxes[i], int(i));
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (kinds[i] != text || !tiny[i]) continue;
        const Box &b = boxes[i];
        const bool near = grid.any(Box{b.left - reach, b.top - reach, b.right + reach, b.bottom + reach}, [&](int o) {
            return -shared_rows(b, boxes[size_t(o)]) <= reach && -shared_columns(b, boxes[size_t(o)]) <= reach;
        });
        if (!near) kinds[i] = speck;
    }
}

void mark_specks(const std::vector<Box> &boxes, const std::vector<char> &tiny, std::vector<Line> &lines,
                 std::vector<Kind> &kinds) {
    size_t kept = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        Line &line = lines[l];
        const bool down = line.direction == 'v';
        auto box_of = [&](int m) { return down ? turned(boxes[size_t(m)]) : boxes[size_t(m)]; };
        // the band of the members that are not tiny
        Box band = empty_box();
        for (int m : line.members)
            if (!tiny[size_t(m)]) extend(band, box_of(m));
        std::vector<int> members;
        Box box = empty_box();
        const int h = height_of(band);
        // whether the line ends in a character as wide as the band is high (a
        // CJK character, after which a full stop may stand mid-cell)
        Box last = empty_box();
        for (int m : line.members)
            if (!tiny[size_t(m)] && (last.right < last.left || box_of(m).right > last.right)) last = box_of(m);
        const bool ends_wide = last.right >= last.left && 10 * width_of(last) >= 7 * h;
        // a comma hangs from the band right after a character: its top in the
        // band's lower half, at most a quarter of its height below it, a member
        // that is not tiny ending at most that before it
        auto comma = [&](const Box &c) {
            if (2 * c.top < 2 * band.top + h || c.top > band.bottom || c.bottom > band.bottom + h / 4) return false;
            for (int o : line.members)
                if (!tiny[size_t(o)] && box_of(o).right < c.left && box_of(o).right >= c.left - 1 - h / 4) return true;
            return false;
        };
        for (int m : line.members) {
            const Box b = box_of(m);
            // a bullet may stand up to a band's height before it, in its middle rows
            const int middle2 = b.top + b.bottom;
            const bool bullet = b.right < band.left && b.right >= band.left - h &&
                                middle2 >= 2 * band.top + h / 2 && middle2 <= 2 * band.bottom - h / 2;
            // a full stop or comma ending a line of CJK characters may stand in
            // the middle of the cell after the last character (Chinese type
            // centres them), up to half a cell after its ink, not above the
            // band's middle rows, and a fifth of the band high or wide at least,
            // as a CJK mark is (a Latin full stop stands close to its letter)
            const bool line_end = ends_wide && b.left > band.right && b.left <= band.right + 3 * h / 4 &&
                                  3 * (b.top + b.bottom) >= 3 * (band.top + band.bottom) - h &&
                                  5 * std::max(width_of(b), height_of(b)) >= h;
            const bool stray = tiny[size_t(m)] && (band.right < band.left ||
                                                   (b.left > band.right + h / 4 && !line_end) ||
                                                   (b.right < band.left - h / 4 && !bullet) ||
                                                   (shared_rows(b, band) * 2 < height_of(b) && !comma(b)));
            if (stray) {
                kinds[size_t(m)] = speck;
                continue;
            }
            members.push_back(m);
            extend(box, boxes[size_t(m)]);
        }
        if (members.empty()) continue;
        line.members = std::move(members);
        line.box = box;
        if (kept != l) lines[kept] = std::move(line);
        ++kept;
    }
    lines.resize(kept);
}

}  // namespace grouping
