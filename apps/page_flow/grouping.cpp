// grouping.cpp - the page tool's layout rules for text (see grouping.h):
// the geometry helpers, lines across and down, the gaps between columns,
// subblocks and blocks, and the joining of pieces into characters; what is not
// text is told in grouping_graphics.cpp.
//
// The rules see boxes only. A line grows left to right from components that
// share the rows of its last few characters, so that a line at a slant is
// followed and two rows never become one; pieces left apart (dots, accents,
// fragments, a bullet before a list item) join the line they belong to in a
// second pass. No line crosses a separator: the strokes of rules, frames and
// tables, and the gaps between columns, which show as the edge where several
// lines start at one column after a blank wider than a line is high. A column
// of characters down the page is a line down when it stands apart from the
// text beside it; text down the page goes through the rules for text across it
// with every box turned, and lines down are read right to left, which the
// chaining of subblocks sees as top to bottom by mapping a box (x, y) to
// (y, -x). Lines make subblocks and blocks by nearness and shared columns, and
// the blocks are brought down to what the block pool holds: a table's are one,
// and the nearest join while there are too many. Cut into pieces, a line's
// characters are the pieces, but for the parts of an ideograph or a syllable
// that stand apart, which join; in a column, the strokes across it that stand
// apart (一, 二, 三) are put into characters by the column's pitch.
#include "grouping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <queue>

namespace grouping {

void extend(Box &into, const Box &b) {
    into.left = std::min(into.left, b.left);
    into.top = std::min(into.top, b.top);
    into.right = std::max(into.right, b.right);
    into.bottom = std::max(into.bottom, b.bottom);
}

int shared_rows(const Box &a, const Box &b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1; }
int shared_columns(const Box &a, const Box &b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
}
Box turned(const Box &b) { return Box{b.top, b.left, b.bottom, b.right}; }

int median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

Box turned_back(const Box &box, double radians, int width, int height) {
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = width / 2.0, cy = height / 2.0;
    double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
    for (int x : {box.left, box.right})
        for (int y : {box.top, box.bottom}) {
            // a clockwise turn with y down, undone
            const double dx = x - cx, dy = y - cy;
            const double ix = cx + dx * c + dy * s, iy = cy - dx * s + dy * c;
            lo_x = std::min(lo_x, ix);
            hi_x = std::max(hi_x, ix);
            lo_y = std::min(lo_y, iy);
            hi_y = std::max(hi_y, iy);
        }
    return Box{int(std::lround(lo_x)), int(std::lround(lo_y)), int(std::lround(hi_x)), int(std::lround(hi_y))};
}

namespace {

// Lines down read right to left: (x, y) to (y, -x), and back.
Box to_reading(const Box &b) { return Box{b.top, -b.right, b.bottom, -b.left}; }
Box from_reading(const Box &b) { return Box{-b.bottom, b.left, -b.top, b.right}; }

// Whether a separator stands between a (on the left) and b (further right) in
// the rows of b.
bool parted(const Box &a, const Box &b, const std::vector<Box> &seps) {
    const int from = std::min(a.right, b.left), to = std::max(a.right, b.left);
    for (const Box &s : seps)
        if (s.left >= from && s.right <= to && shared_rows(s, b) > 0) return true;
    return false;
}

struct Open {
    Line line;
    Box tip = empty_box();
    Box last = empty_box();  // the last component of full height
    Box before = empty_box();  // the one of full height before it
};

// May component c (height hc) join a line of tip t ending at right, gap columns
// after it? The shared rows when it may, else -1.
int fits(const Box &c, const Open &o) {
    const Box &t = o.tip;
    const int hc = height_of(c), ht = height_of(t);
    const int s = shared_rows(c, t);
    const int gap = c.left - o.line.box.right - 1;
    if (hc <= 2 * ht && ht <= 2 * hc) return s * 2 >= std::min(hc, ht) ? s : -1;
    if (hc * 2 < ht) return s * 2 >= hc && gap * 2 <= ht ? s : -1;
    return s * 2 >= ht && gap * 2 <= hc ? s : -1;
}

// The open lines of the first pass of lines_across, by the order they were
// opened (their id), found by the rows of their tips (in bands of 32 rows) and
// by when they are left behind: a line is left behind by the first component
// that starts more than 5/2 tip heights right of its end.
class OpenLines {
public:
    // Rows of the boxes named by which set the bands.
    OpenLines(const std::vector<Box> &boxes, const std::vector<int> &which) {
        for (int i : which) {
            low_ = std::min(low_, boxes[size_t(i)].top);
            high_ = std::max(high_, boxes[size_t(i)].bottom);
        }
        if (high_ >= low_) bands_.resize(size_t((high_ - low_) >> shift) + 1);
    }
    // The line of id.
    Open &line(int id) { return lines_[size_t(id)]; }
    // Opens a line whose tip is c (not yet indexed: update does it); its id.
    int start(const Box &c) {
        lines_.emplace_back();
        lines_.back().tip = c;
        open_.push_back(1);
        seen_.push_back(-1);
        version_.push_back(0);
        return int(lines_.size() - 1);
    }
    // Gives id the tip and indexes it again by its tip and its end.
    void update(int id, const Box &tip) {
        Open &o = lines_[size_t(id)];
        if (version_[size_t(id)] > 0) unband(id);
        o.tip = tip;
        for (int b = band(tip.top); b <= band(tip.bottom); ++b) bands_[size_t(b)].push_back(id);
        const int v = ++version_[size_t(id)];
        ends_.push({long(o.line.box.right) + height_of(tip) * 5 / 2, id, v});
    }
    // Closes the open lines that a component starting at column left leaves
    // behind; their ids, ascending, into out.
    void expire(long left, std::vector<int> &out) {
        out.clear();
        while (!ends_.empty() && ends_.top().end < left) {
            const End e = ends_.top();
            ends_.pop();
            if (e.version != version_[size_t(e.id)] || !open_[size_t(e.id)]) continue;
            open_[size_t(e.id)] = 0;
            unband(e.id);
            out.push_back(e.id);
        }
        std::sort(out.begin(), out.end());
    }
    // The open lines whose tips share rows with c, ascending, into out.
    void near(const Box &c, std::vector<int> &out) {
        out.clear();
        ++stamp_;
        if (c.bottom < low_ || c.top > high_) return;
        for (int b = band(std::max(c.top, low_)); b <= band(std::min(c.bottom, high_)); ++b)
            for (int id : bands_[size_t(b)]) {
                if (seen_[size_t(id)] == stamp_) continue;
                seen_[size_t(id)] = stamp_;
                if (shared_rows(c, lines_[size_t(id)].tip) > 0) out.push_back(id);
            }
        std::sort(out.begin(), out.end());
    }

private:
    static constexpr int shift = 5;  // a band is 1 << shift rows
    // When a line is left behind, as of one version of it.
    struct End {
        long end;  // the last column a component may start at and keep it open
        int id, version;
        bool operator<(const End &o) const { return end > o.end; }  // the earliest on top
    };
    // The band of a row.
    int band(int row) const { return (row - low_) >> shift; }
    // Takes line id out of the bands of its tip.
    void unband(int id) {
        const Box &tip = lines_[size_t(id)].tip;
        for (int b = band(tip.top); b <= band(tip.bottom); ++b) {
            std::vector<int> &in = bands_[size_t(b)];
            in.erase(std::find(in.begin(), in.end(), id));
        }
    }
    int low_ = INT_MAX, high_ = INT_MIN;  // the rows the bands cover
    std::vector<Open> lines_;              // every line opened, by id
    std::vector<char> open_;               // whether each is open still
    std::vector<int> seen_;                // the last call of near that met each
    std::vector<int> version_;             // how often each was indexed
    int stamp_ = 0;                        // the calls of near so far
    std::vector<std::vector<int>> bands_;  // the open lines whose tips reach each band
    std::priority_queue<End> ends_;        // when each line is left behind
};

// The union of the components of line l at most r columns from box b.
Box band_near(const Line &l, const std::vector<Box> &boxes, const Box &b, int r) {
    Box band = empty_box();
    for (int m : l.members) {
        const Box &x = boxes[size_t(m)];
        if (x.right >= b.left - r && x.left <= b.right + r) extend(band, x);
    }
    return band;
}

// How a line over the columns of a longer one fits it, component by component:
// each against the band of the longer line's components within 5/2 of its height
// across, lying half in the band's rows (its shared rows count) or, at most half
// as high, within a quarter of the band's height above or below it (counts 0).
// -1 when one does not fit.
int fit_over(const Line &small, const Line &big, const std::vector<Box> &boxes) {
    int score = 0;
    for (int m : small.members) {
        const Box &b = boxes[size_t(m)];
        const Box band = band_near(big, boxes, b, height_of(big.box) * 5 / 2);
        if (band.right < band.left) return -1;
        const int s = shared_rows(b, band), h = height_of(b), bh = height_of(band);
        if (s * 2 >= h)
            score += s;
        else if (h * 2 > bh || -s >= bh / 4)
            return -1;
    }
    return score;
}

// Whether a and the box over or under it are the parts of one character
// stacked: sharing columns, at most a third of the lower's height apart (at
// least 2), together about square (neither side more than 5/4 of the other).
bool stacked(const Box &a, const Box &over) {
    if (over.right < over.left || shared_columns(a, over) <= 0) return false;
    Box both = a;
    extend(both, over);
    const int gap = -shared_rows(a, over);
    return gap <= std::max(2, std::min(height_of(a), height_of(over)) / 3) &&
           height_of(both) * 4 <= width_of(both) * 5 && width_of(both) * 4 <= height_of(both) * 5;
}

// Whether half the components of line small are stacked with the components of
// line big over their columns: the parts of characters.
bool stacked_on(const Line &small, const Line &big, const std::vector<Box> &boxes) {
    size_t parts = 0;
    for (int m : small.members)
        if (stacked(boxes[size_t(m)], band_near(big, boxes, boxes[size_t(m)], 0))) ++parts;
    return parts * 2 >= small.members.size();
}

bool by_left(const std::vector<Box> &boxes, int a, int b) {
    if (boxes[size_t(a)].left != boxes[size_t(b)].left) return boxes[size_t(a)].left < boxes[size_t(b)].left;
    return boxes[size_t(a)].top < boxes[size_t(b)].top;
}

// The second pass of lines_across: lower lines join the higher line they belong
// to. True when one joined.
bool join_fragments(const std::vector<Box> &boxes, const std::vector<Box> &seps, std::vector<Line> &lines,
                    std::vector<char> &alive, int thickest) {
    std::vector<int> order;
    for (size_t l = 0; l < lines.size(); ++l)
        if (alive[l] && (thickest <= 0 || height_of(lines[l].box) <= thickest)) order.push_back(int(l));
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return height_of(lines[size_t(a)].box) < height_of(lines[size_t(b)].box);
    });
    // the lines by their tops, to look only at those that can reach a line: a
    // higher line shares rows with it or ends at most its own height from it;
    // the highest tenth is looked at always
    std::vector<size_t> rank(lines.size(), 0);
    for (size_t k = 0; k < order.size(); ++k) rank[size_t(order[k])] = k;
    const size_t tall = order.size() - order.size() / 10;
    const int most = order.empty() ? 0 : height_of(lines[size_t(order[tall - 1])].box);
    std::vector<int> by_top(order.begin(), order.begin() + long(tall));
    std::sort(by_top.begin(), by_top.end(),
              [&](int a, int b) { return lines[size_t(a)].box.top < lines[size_t(b)].box.top; });
    std::vector<int> tops, top_rank;
    for (int l : by_top) {
        tops.push_back(lines[size_t(l)].box.top);
        top_rank.push_back(int(rank[size_t(l)]));
    }
    // the box of each line and whether it is still on its own, by rank, at hand
    // for the tests that turn most lines away
    std::vector<Box> box_at;
    for (int l : order) box_at.push_back(lines[size_t(l)].box);
    std::vector<char> live(order.size(), 1);
    bool joined = false;
    for (size_t k = 0; k < order.size(); ++k) {
        Line &small = lines[size_t(order[k])];
        const Box sb = small.box;
        const int sh = height_of(sb);
        int best = -1, best_score = -1;
        const size_t from = size_t(std::lower_bound(tops.begin(), tops.end(), sb.top - 2 * most) - tops.begin());
        const size_t to = size_t(std::upper_bound(tops.begin(), tops.end(), sb.bottom + most) - tops.begin());
        for (size_t t = from; t < to + (order.size() - tall); ++t) {
            const size_t m = t < to ? size_t(top_rank[t]) : tall + (t - to);
            if (m <= k || !live[m]) continue;
            const Box &bb = box_at[m];
            const int r = height_of(bb) * 5 / 2;
            if (sb.left - bb.right > r || bb.left - sb.right > r) continue;
            if (shared_rows(sb, bb) < -height_of(bb)) continue;
            const Line &big = lines[size_t(order[m])];
            // over the line's columns a line of about its height must fit it
            // component by component, a lower one as a whole; beside it, as a whole
            int score = -1;
            const Box band = band_near(big, boxes, sb, r);
            if (band.right < band.left) continue;
            const int bh = height_of(band);
            if (shared_columns(sb, bb) * 2 > std::min(width_of(sb), width_of(bb))) {
                const int s = shared_rows(sb, band);
                if (sh * 3 > bh * 2)
                    score = fit_over(small, big, boxes);
                else if (s * 2 >= sh)
                    score = s;
                else if (sh * 2 <= bh && width_of(sb) <= bh && -s < bh / 4)
                    score = 0;
                if (score < 0 && stacked_on(small, big, boxes)) score = 0;
            } else {
                const Box &left = band.left <= sb.left ? band : sb, &right = band.left <= sb.left ? sb : band;
                if (parted(left, right, seps)) continue;
                const int s = shared_rows(sb, band);
                const int gap = std::max(sb.left - band.right, band.left - sb.right) - 1;
                const bool fragment = width_of(sb) <= bh && gap * 2 <= bh;
                if (sh <= 2 * bh && bh <= 2 * sh && s * 2 >= std::min(sh, bh) && gap <= r)
                    score = s;
                else if (fragment && s * 2 >= sh)
                    score = s;
                else if (fragment && sh * 2 <= bh && -s < bh / 4)
                    score = 0;
            }
            if (score > best_score) {
                best = order[m];
                best_score = score;
            }
        }
        if (best < 0) continue;
        Box both = lines[size_t(best)].box;
        extend(both, sb);
        if (thickest > 0 && height_of(both) > thickest) continue;
        Line &into = lines[size_t(best)];
        into.members.insert(into.members.end(), small.members.begin(), small.members.end());
        extend(into.box, sb);
        box_at[rank[size_t(best)]] = into.box;
        live[k] = 0;
        alive[size_t(order[k])] = 0;
        small.members.clear();
        joined = true;
    }
    return joined;
}

// Whether box b is a bullet or a list dash for a line whose band (near its
// start) is band: a small round mark (at most half as high as the band, at least
// a fifth, no more than twice as wide as high or high as wide) or a dash (at
// least three times as wide as high, a quarter of the band's height long, no
// longer than it), its middle in the middle half of the band's rows.
bool bullet_for(const Box &b, const Box &band) {
    const int h = height_of(b), w = width_of(b), bh = height_of(band);
    const bool round = h * 2 <= bh && h * 5 >= bh && w <= 2 * h && h <= 2 * w;
    const bool dash = w >= 3 * h && w * 4 >= bh && w <= bh;
    const int middle2 = b.top + b.bottom;
    return (round || dash) && middle2 >= 2 * band.top + bh / 2 && middle2 <= 2 * band.bottom - bh / 2;
}

// Bullets and list dashes left on their own join the line they start: a line
// of one or two components, a bullet for the band of the start of a line right
// of it, at most that band's height before it and no separator between.
void join_bullets(const std::vector<Box> &boxes, const std::vector<Box> &seps, std::vector<Line> &lines,
                  std::vector<char> &alive) {
    std::vector<int> by_left;
    for (size_t l = 0; l < lines.size(); ++l)
        if (alive[l]) by_left.push_back(int(l));
    std::sort(by_left.begin(), by_left.end(),
              [&](int a, int b) { return lines[size_t(a)].box.left < lines[size_t(b)].box.left; });
    std::vector<int> lefts;
    int tallest = 0;
    for (int l : by_left) {
        lefts.push_back(lines[size_t(l)].box.left);
        tallest = std::max(tallest, height_of(lines[size_t(l)].box));
    }
    for (size_t s = 0; s < lines.size(); ++s) {
        Line &small = lines[s];
        if (!alive[s] || small.members.size() > 2) continue;
        const Box sb = small.box;
        const size_t from = size_t(std::upper_bound(lefts.begin(), lefts.end(), sb.right) - lefts.begin());
        const size_t to = size_t(std::upper_bound(lefts.begin(), lefts.end(), sb.right + tallest + 1) - lefts.begin());
        int best = -1, best_gap = INT_MAX;
        for (size_t k = from; k < to; ++k) {
            const int t = by_left[k];
            if (size_t(t) == s || !alive[size_t(t)]) continue;
            const Line &line = lines[size_t(t)];
            const Box band = band_near(line, boxes, Box{line.box.left, line.box.top, line.box.left, line.box.bottom},
                                       height_of(line.box));
            const int gap = band.left - sb.right - 1;
            if (gap < 0 || gap > height_of(band) || gap >= best_gap || !bullet_for(sb, band)) continue;
            if (parted(sb, band, seps)) continue;
            best = t;
            best_gap = gap;
        }
        if (best < 0) continue;
        Line &into = lines[size_t(best)];
        into.members.insert(into.members.begin(), small.members.begin(), small.members.end());
        extend(into.box, sb);
        small.members.clear();
        alive[s] = 0;
    }
}

}  // namespace

std::vector<Line> lines_across(const std::vector<Box> &boxes, const std::vector<int> &which,
                               const std::vector<Box> &seps, int thickest) {
    std::vector<int> order(which);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return by_left(boxes, a, b); });
    std::vector<Line> lines;
    OpenLines open(boxes, which);
    std::vector<int> near, expired;
    for (int i : order) {
        const Box &c = boxes[size_t(i)];
        // the lines left behind for good, in the order they were opened
        open.expire(c.left, expired);
        for (int id : expired) lines.push_back(std::move(open.line(id).line));
        // only a line whose tip shares rows with c can take it: the first of the
        // most shared rows, in the order the lines were opened
        open.near(c, near);
        int best = -1, best_shared = -1;
        for (int id : near) {
            const Open &o = open.line(id);
            const int s = fits(c, o);
            if (s > best_shared && !parted(o.line.box, c, seps)) {
                best = id;
                best_shared = s;
            }
        }
        if (best < 0) best = open.start(c);
        Open &o = open.line(best);
        o.line.members.push_back(i);
        extend(o.line.box, c);
        Box tip = o.tip;
        if (height_of(c) * 2 >= height_of(o.tip) || o.line.members.size() == 1) {
            tip = c;
            if (o.last.right >= o.last.left) extend(tip, o.last);
            if (o.before.right >= o.before.left) extend(tip, o.before);
            o.before = o.last;
            o.last = c;
        }
        open.update(best, tip);
    }
    open.expire(LONG_MAX, expired);
    for (int id : expired) lines.push_back(std::move(open.line(id).line));

    std::vector<char> alive(lines.size(), 1);
    while (join_fragments(boxes, seps, lines, alive, thickest)) {
    }
    join_bullets(boxes, seps, lines, alive);
    std::vector<Line> out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (!alive[l]) continue;
        std::sort(lines[l].members.begin(), lines[l].members.end(),
                  [&](int a, int b) { return by_left(boxes, a, b); });
        out.push_back(std::move(lines[l]));
    }
    std::sort(out.begin(), out.end(), [](const Line &a, const Line &b) {
        if (a.box.top != b.box.top) return a.box.top < b.box.top;
        return a.box.left < b.box.left;
    });
    return out;
}

std::vector<Box> column_gaps(const std::vector<Box> &boxes, const std::vector<Line> &lines) {
    // where text starts: the start of every line, and every start after a gap in
    // a line at least 3/2 as wide as the line is high
    struct Start {
        int x, top, bottom;
        bool after_gap;
    };
    std::vector<Start> starts;
    std::vector<int> heights;
    for (const Line &l : lines) {
        if (l.direction != 'h' || l.members.empty()) continue;
        const int h = height_of(l.box);
        heights.push_back(h);
        starts.push_back({l.box.left, l.box.top, l.box.bottom, false});
        int end = INT_MIN;
        for (int m : l.members) {
            const Box &b = boxes[size_t(m)];
            if (end != INT_MIN && (b.left - end - 1) * 2 >= h * 3)
                starts.push_back({b.left, l.box.top, l.box.bottom, true});
            end = std::max(end, b.right);
        }
    }
    std::vector<Box> gaps;
    if (starts.empty()) return gaps;
    const int tolerance = std::max(2, median(heights) / 4), reach = 3 * median(heights);
    std::sort(starts.begin(), starts.end(), [](const Start &a, const Start &b) { return a.x < b.x; });
    // starts at about one column, top to bottom, in runs of rows close together
    for (size_t k = 0; k < starts.size();) {
        size_t e = k;
        while (e < starts.size() && starts[e].x - starts[k].x <= tolerance) ++e;
        std::vector<Start> edge(starts.begin() + long(k), starts.begin() + long(e));
        std::sort(edge.begin(), edge.end(), [](const Start &a, const Start &b) { return a.top < b.top; });
        for (size_t r = 0; r < edge.size();) {
            size_t q = r + 1;
            int bottom = edge[r].bottom;
            while (q < edge.size() && edge[q].top - bottom <= reach) bottom = std::max(bottom, edge[q++].bottom);
            const bool crossed = std::any_of(edge.begin() + long(r), edge.begin() + long(q),
                                             [](const Start &s) { return s.after_gap; });
            if (q - r >= 3 && crossed) {
                int x = INT_MAX;
                for (size_t i = r; i < q; ++i) x = std::min(x, edge[i].x);
                gaps.push_back(Box{x - 1, edge[r].top, x - 1, bottom});
            }
            r = q;
        }
        k = e;
    }
    return gaps;
}

std::vector<Line> find_lines(const std::vector<Box> &boxes, const std::vector<int> &which,
                             const std::vector<Box> &across_seps, const std::vector<Box> &down_seps,
                             const std::vector<char> &tiny) {
    std::vector<Box> t(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) t[i] = turned(boxes[i]);
    // a gap between columns parts the lines across it
    std::vector<Box> seps(across_seps);
    std::vector<Line> across = lines_across(boxes, which, seps);
    const std::vector<Box> rivers = column_gaps(boxes, across);
    if (!rivers.empty()) {
        seps.insert(seps.end(), rivers.begin(), rivers.end());
        across = lines_across(boxes, which, seps);
    }
    // the members of tight lines across (one row of four or more components, at
    // least three times as long as high and at most twice as high as the upper
    // quarter of its members, three in four of the gaps between them at most
    // 3/10 of the line's height) are in no column; columns are at most twice as
    // thick as the upper quarter of their members, so lines three times as
    // thick as the upper quarter of the components take no part in joining
    std::vector<char> tight(boxes.size(), 0);
    for (const Line &l : across) {
        if (l.members.size() < 4 || width_of(l.box) < 3 * height_of(l.box)) continue;
        std::vector<int> gaps, heights;
        for (int m : l.members) heights.push_back(height_of(boxes[size_t(m)]));
        // not one row (against the upper quarter of the members, since the
        // parts of a character are lower than it)
        std::nth_element(heights.begin(), heights.begin() + long(heights.size() * 3 / 4), heights.end());
        if (height_of(l.box) > 2 * heights[heights.size() * 3 / 4]) continue;
        int end = INT_MIN;
        long wide = 0;
        for (int m : l.members) {
            if (end != INT_MIN) gaps.push_back(boxes[size_t(m)].left - end - 1);
            if (end != INT_MIN && gaps.back() * 5 > height_of(l.box) * 3) wide += gaps.back();
            end = std::max(end, boxes[size_t(m)].right);
        }
        // and its gaps wider than 3/5 of its height together at most a fifth of
        // its length: the rows across columns of text down the page, whose
        // characters are made of parts close together, are not
        std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() * 3 / 4), gaps.end());
        if (gaps[gaps.size() * 3 / 4] * 10 <= height_of(l.box) * 3 && wide * 5 <= width_of(l.box))
            for (int m : l.members) tight[size_t(m)] = 1;
    }
    std::vector<int> loose, sizes;
    for (int i : which)
        if (!tight[size_t(i)]) {
            loose.push_back(i);
            sizes.push_back(height_of(t[size_t(i)]));
        }
    std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() * 3 / 4), sizes.end());
    std::vector<Line> down = lines_across(t, loose, down_seps, sizes.empty() ? 0 : 3 * sizes[sizes.size() * 3 / 4]);
    // where each component stands in the lines across: line and place
    std::vector<int> line_of(boxes.size(), -1), place(boxes.size(), -1);
    for (size_t l = 0; l < across.size(); ++l)
        for (size_t k = 0; k < across[l].members.size(); ++k) {
            line_of[size_t(across[l].members[k])] = int(l);
            place[size_t(across[l].members[k])] = int(k);
        }
    std::vector<int> in_column(boxes.size(), -1);
    std::vector<Line> columns;
    for (size_t d = 0; d < down.size(); ++d) {
        const Line &col = down[d];
        const int thick = height_of(col.box);
        // what counts of a column: its members that are not tiny
        std::vector<int> counted;
        for (int m : col.members)
            if (tiny.empty() || !tiny[size_t(m)]) counted.push_back(m);
        if (counted.size() < 3 || width_of(col.box) * 2 < thick * 5) continue;
        std::vector<int> sizes;
        for (int m : counted) sizes.push_back(height_of(t[size_t(m)]));
        // side by side: not one column (against the upper quarter of the
        // members, since the parts of a character are narrower than it)
        std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() * 3 / 4), sizes.end());
        if (thick > 2 * sizes[sizes.size() * 3 / 4]) continue;
        // the gaps along the column, between runs of overlapping members
        std::vector<int> gaps;
        int end = INT_MIN;
        for (int m : col.members) {
            const Box &b = t[size_t(m)];
            if (end != INT_MIN && b.left > end + 1) gaps.push_back(b.left - end - 1);
            end = std::max(end, b.right);
        }
        const long wide = std::count_if(gaps.begin(), gaps.end(), [&](int g) { return g > thick; });
        if (wide * 3 > long(gaps.size())) continue;
        const int along = median(gaps);
        // the nearest component across from each member, outside the column
        std::vector<int> nearest;
        for (int m : counted) {
            const Line &row = across[size_t(line_of[size_t(m)])];
            const Box &b = boxes[size_t(m)];
            int best = INT_MAX;
            for (int step : {-1, 1})
                for (int k = place[size_t(m)] + step; k >= 0 && k < int(row.members.size()); k += step) {
                    const int o = row.members[size_t(k)];
                    if (std::find(col.members.begin(), col.members.end(), o) != col.members.end()) continue;
                    const Box &ob = boxes[size_t(o)];
                    best = std::min(best, std::max(ob.left - b.right, b.left - ob.right) - 1);
                    break;
                }
            nearest.push_back(best);
        }
        // three in four of the members stand apart from the text beside them
        std::sort(nearest.begin(), nearest.end());
        const int across_gap = nearest[nearest.size() / 4];
        if (across_gap != INT_MAX && (across_gap * 2 <= along * 3 || across_gap * 3 <= thick)) continue;
        Line v;
        v.direction = 'v';
        for (int m : col.members) {
            v.members.push_back(m);
            in_column[size_t(m)] = int(columns.size());
            extend(v.box, boxes[size_t(m)]);
        }
        std::sort(v.members.begin(), v.members.end(), [&](int a, int b) { return by_left(t, a, b); });
        columns.push_back(std::move(v));
    }
    if (columns.empty()) return across;
    std::vector<int> rest;
    for (int i : which)
        if (in_column[size_t(i)] < 0) rest.push_back(i);
    std::vector<Line> out = lines_across(boxes, rest, seps);
    std::sort(columns.begin(), columns.end(), [](const Line &a, const Line &b) {
        if (a.box.right != b.box.right) return a.box.right > b.box.right;
        return a.box.top < b.box.top;
    });
    out.insert(out.end(), columns.begin(), columns.end());
    return out;
}

namespace {

// The walk of subblocks_of and blocks_of over parts of one direction, in reading
// frame (lines down already mapped): thickness is each part's last line's.
std::vector<Group> chain(const std::vector<Box> &parts, const std::vector<int> &thickness, bool subblocks) {
    std::vector<Group> groups;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Box &pb = parts[p];
        const int ph = thickness[p];
        int best = -1, best_gap = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const Group &grp = groups[g];
            const int gap = pb.top - grp.box.bottom - 1;
            if (gap < 0 || shared_columns(pb, grp.box) <= 0) continue;
            const int gh = grp.last_height;
            if (subblocks) {
                if (gap * 4 > gh * 3) continue;
                if (ph * 2 > gh * 3 || gh * 2 > ph * 3) continue;
            } else if (gap * 2 > std::max(gh, ph) * 3) {
                continue;
            }
            if (best < 0 || gap < best_gap) {
                best = int(g);
                best_gap = gap;
            }
        }
        if (best < 0) {
            best = int(groups.size());
            groups.emplace_back();
        }
        Group &grp = groups[size_t(best)];
        grp.members.push_back(int(p));
        extend(grp.box, pb);
        grp.last_height = ph;
    }
    return groups;
}

}  // namespace

std::vector<Group> subblocks_of(const std::vector<Line> &lines, const std::vector<int> &which) {
    std::vector<Box> parts;
    std::vector<int> thick;
    const bool down = !which.empty() && lines[size_t(which[0])].direction == 'v';
    for (int l : which) {
        const Box &b = lines[size_t(l)].box;
        parts.push_back(down ? to_reading(b) : b);
        thick.push_back(down ? width_of(b) : height_of(b));
    }
    std::vector<Group> groups = chain(parts, thick, true);
    for (Group &g : groups) {
        if (down) g.box = from_reading(g.box);
        for (int &m : g.members) m = which[size_t(m)];
    }
    return groups;
}

std::vector<Group> blocks_of(const std::vector<Group> &subblocks, bool down) {
    std::vector<Box> parts;
    std::vector<int> thick;
    for (const Group &s : subblocks) {
        parts.push_back(down ? to_reading(s.box) : s.box);
        thick.push_back(s.last_height);
    }
    std::vector<Group> groups = chain(parts, thick, false);
    for (Group &g : groups)
        if (down) g.box = from_reading(g.box);
    return groups;
}

namespace {

// The blank between two boxes: the larger of the blank columns and the blank
// rows between them (0 when they meet).
int blank_between(const Box &a, const Box &b) {
    return std::max(0, std::max(-shared_columns(a, b), -shared_rows(a, b)));
}

// The smallest region that holds box b; -1 for none.
int region_of(const Box &b, const std::vector<Box> &regions) {
    int best = -1;
    long area = 0;
    for (size_t r = 0; r < regions.size(); ++r) {
        const Box &g = regions[r];
        if (b.left < g.left || b.right > g.right || b.top < g.top || b.bottom > g.bottom) continue;
        const long a = long(width_of(g)) * height_of(g);
        if (best < 0 || a < area) {
            best = int(r);
            area = a;
        }
    }
    return best;
}

// Block b joins block a (a before b): its members after a's, in order.
void join_block(Group &a, Group &b) {
    a.members.insert(a.members.end(), b.members.begin(), b.members.end());
    std::sort(a.members.begin(), a.members.end());
    extend(a.box, b.box);
    a.last_height = std::max(a.last_height, b.last_height);
    b.members.clear();
}

// The blocks of one direction with those inside one region joined.
void join_in_regions(std::vector<Group> &blocks, const std::vector<Box> &regions) {
    std::vector<int> first(regions.size(), -1);
    for (size_t k = 0; k < blocks.size(); ++k) {
        const int r = region_of(blocks[k].box, regions);
        if (r < 0) continue;
        if (first[size_t(r)] < 0)
            first[size_t(r)] = int(k);
        else
            join_block(blocks[size_t(first[size_t(r)])], blocks[k]);
    }
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const Group &g) { return g.members.empty(); }),
                 blocks.end());
}

// The nearest other live block of the same list to block k: (blank, index), or
// (INT_MAX, -1).
std::pair<int, int> nearest_block(const std::vector<Group> &blocks, size_t k) {
    std::pair<int, int> best{INT_MAX, -1};
    for (size_t o = 0; o < blocks.size(); ++o)
        if (o != k && !blocks[o].members.empty())
            best = std::min(best, std::make_pair(blank_between(blocks[k].box, blocks[o].box), int(o)));
    return best;
}

}  // namespace

void limit_blocks(std::vector<Group> &across, std::vector<Group> &down, const std::vector<Box> &regions,
                  size_t most) {
    join_in_regions(across, regions);
    join_in_regions(down, regions);
    if (across.size() + down.size() <= most) return;
    // each block's nearest in its own direction, kept up to date as blocks join
    std::vector<Group> *lists[2] = {&across, &down};
    std::vector<std::pair<int, int>> nearest[2];
    for (int d = 0; d < 2; ++d)
        for (size_t k = 0; k < lists[d]->size(); ++k) nearest[d].push_back(nearest_block(*lists[d], k));
    size_t count = across.size() + down.size();
    while (count > most) {
        int dir = -1;
        size_t at = 0;
        for (int d = 0; d < 2; ++d)
            for (size_t k = 0; k < nearest[d].size(); ++k)
                if (!(*lists[d])[k].members.empty() && nearest[d][k].second >= 0 &&
                    (dir < 0 || nearest[d][k] < nearest[size_t(dir)][at])) {
                    dir = d;
                    at = k;
                }
        if (dir < 0) break;
        std::vector<Group> &blocks = *lists[dir];
        const size_t a = std::min(at, size_t(nearest[dir][at].second));
        const size_t b = std::max(at, size_t(nearest[dir][at].second));
        join_block(blocks[a], blocks[b]);
        --count;
        for (size_t k = 0; k < blocks.size(); ++k) {
            if (blocks[k].members.empty()) continue;
            const int n = nearest[dir][k].second;
            if (k == a || n == int(a) || n == int(b)) {
                nearest[dir][k] = nearest_block(blocks, k);
            } else {
                const int gap = blank_between(blocks[k].box, blocks[a].box);
                if (std::make_pair(gap, int(a)) < nearest[dir][k]) nearest[dir][k] = {gap, int(a)};
            }
        }
    }
    for (std::vector<Group> *blocks : lists)
        blocks->erase(std::remove_if(blocks->begin(), blocks->end(), [](const Group &g) { return g.members.empty(); }),
                      blocks->end());
}

namespace {

// The strokes across a column (thin along it, at least half its width across)
// that stand apart as pieces of their own, the strokes of 一, 二 and 三, put
// together into the characters of the column's pitch: each run of them between
// the pieces that are not such strokes is parted into groups no longer than
// cell, the first of which may take the piece before the run and the last the
// piece after it (the rest of a character whose top or foot is such a stroke:
// 京, 旦), so that the groups' middles stand as near as can be at whole
// multiples of the pitch from one another and from the characters on either
// side. A character beside the run is placed by its edge towards the run, half
// a character's length from it (that piece may be a part of a character: the
// 口 of 号). The pitch is the median distance between the middles of
// neighbouring pieces at least half a cell long, no more than 3/2 cells apart,
// the length of a character the median length of those pieces; with fewer than
// two such pairs nothing is put together. Gives for each piece the first piece
// of its group, -1 for a piece in no group; pitch becomes the pitch (0 without
// one).
std::vector<int> stacked_strokes(const std::vector<Box> &pieces, int cell, double &pitch) {
    const size_t n = pieces.size();
    pitch = 0;
    std::vector<int> group(n, -1);
    auto flat = [&](size_t k) { return width_of(pieces[k]) * 4 <= cell && height_of(pieces[k]) * 2 >= cell; };
    auto middle = [&](const Box &b) { return (b.left + b.right) / 2.0; };
    std::vector<int> distances, lengths;
    for (size_t k = 0; k < n; ++k) {
        if (2 * width_of(pieces[k]) >= cell) lengths.push_back(width_of(pieces[k]));
        if (k == 0) continue;
        const Box &a = pieces[k - 1], &b = pieces[k];
        const int d2 = b.left + b.right - a.left - a.right;
        if (2 * width_of(a) >= cell && 2 * width_of(b) >= cell && d2 <= 3 * cell) distances.push_back(d2);
    }
    if (distances.size() < 2) return group;
    pitch = median(distances) / 2.0;
    const double half = median(lengths) / 2.0;
    if (pitch <= 0) return group;
    // how far a distance is from a whole multiple of the pitch (one at least)
    auto miss = [&](double d) {
        const double k = std::max(1.0, std::floor(d / pitch + 0.5));
        return (d - k * pitch) * (d - k * pitch);
    };
    const double none = 1e300;
    for (size_t a = 0; a < n;) {
        if (!flat(a)) {
            ++a;
            continue;
        }
        size_t b = a;
        while (b < n && flat(b)) ++b;
        const size_t m = b - a;
        // the middles of the characters before and after the run, by the edge
        // of the piece k towards it (none: -1)
        auto before_of = [&](long k) { return k >= 0 ? pieces[size_t(k)].right + 0.5 - half : -1.0; };
        auto after_of = [&](long k) { return k < long(n) ? pieces[size_t(k)].left - 0.5 + half : -1.0; };
        const bool may_take_before = a > 0 && group[a - 1] < 0, may_take_after = b < n;
        size_t best_cut = m;  // the start of the last group of the best parting
        double least = none;
        bool best_took_before = false, best_took_after = false;
        std::vector<std::vector<size_t>> best_from;
        for (const bool take_before : {false, true}) {
            if (take_before && !may_take_before) continue;
            // group [i, j) of the run, with the piece before it when it is the
            // first and takes it
            auto box_of = [&](size_t i, size_t j) {
                Box u = empty_box();
                for (size_t k = a + i; k < a + j; ++k) extend(u, pieces[k]);
                if (i == 0 && take_before) extend(u, pieces[a - 1]);
                return u;
            };
            const double left = before_of(long(a) - (take_before ? 2 : 1));
            // cost[i][j]: the least miss of the run's pieces before j, its last
            // group [i, j); from[i][j] the start of the group before that
            std::vector<std::vector<double>> cost(m + 1, std::vector<double>(m + 1, none));
            std::vector<std::vector<size_t>> from(m + 1, std::vector<size_t>(m + 1, 0));
            for (size_t j = 1; j <= m; ++j)
                for (size_t i = 0; i < j; ++i) {
                    const Box here = box_of(i, j);
                    if (width_of(here) > cell) continue;
                    if (i == 0) {
                        cost[i][j] = left >= 0 ? miss(middle(here) - left) : 0.0;
                        continue;
                    }
                    for (size_t h = 0; h < i; ++h) {
                        if (cost[h][i] >= none) continue;
                        const double c = cost[h][i] + miss(middle(here) - middle(box_of(h, i)));
                        if (c < cost[i][j]) {
                            cost[i][j] = c;
                            from[i][j] = h;
                        }
                    }
                }
            for (size_t i = 0; i < m; ++i) {
                if (cost[i][m] >= none) continue;
                for (const bool take_after : {false, true}) {
                    if (take_after && !may_take_after) continue;
                    Box last = box_of(i, m);
                    if (take_after) extend(last, pieces[b]);
                    if (width_of(last) > cell) continue;
                    const double right = after_of(long(b) + (take_after ? 1 : 0));
                    double c = cost[i][m] - (i == 0 && left >= 0 ? miss(middle(box_of(0, m)) - left) : 0.0);
                    if (i == 0 && left >= 0) c += miss(middle(last) - left);
                    if (right >= 0) c += miss(right - middle(last));
                    if (c < least) {
                        least = c;
                        best_cut = i;
                        best_took_before = take_before;
                        best_took_after = take_after;
                        best_from = from;
                    }
                }
            }
        }
        if (best_cut < m) {
            for (size_t j = m, i = best_cut;;) {
                const int first = int(a + i) - (i == 0 && best_took_before ? 1 : 0);
                for (size_t k = a + i; k < a + j; ++k) group[k] = first;
                if (i == 0 && best_took_before) group[a - 1] = first;
                if (j == m && best_took_after) group[b] = first;
                if (i == 0) break;
                const size_t h = best_from[i][j];
                j = i;
                i = h;
            }
        }
        a = b;
    }
    return group;
}

}  // namespace

std::vector<int> join_pieces(const std::vector<Box> &pieces, const std::vector<int> &word,
                             int cell, bool column) {
    std::vector<int> target(pieces.size());
    double pitch = 0;
    const std::vector<int> stacked = column ? stacked_strokes(pieces, cell, pitch) : std::vector<int>(pieces.size(), -1);
    // in a column of a known pitch the parts of a character may together be
    // as long as the pitch leaves of it (a pixel less), when that is more
    // than the column is wide
    const int longest = std::max(cell, int(pitch) - 1);
    std::vector<char> tall;
    for (size_t k = 0; k < pieces.size();) {
        size_t e = k;
        std::vector<int> heights;
        while (e < pieces.size() && word[e] == word[k]) heights.push_back(height_of(pieces[e++]));
        const char t = median(heights) * 5 >= cell * 4;
        tall.insert(tall.end(), e - k, t);
        k = e;
    }
    // a small mark low in the line (a full stop, a comma: in its lowest third,
    // at most a third of the line's height wide and high, at least 3 pixels
    // high) is a character of its own
    int top = INT_MAX;
    for (const Box &p : pieces) top = std::min(top, p.top);
    auto low = [&](const Box &p) {
        return (p.top - top) * 3 >= cell * 2 && width_of(p) * 3 <= cell && height_of(p) * 3 <= cell &&
               height_of(p) >= 3;
    };
    Box current{};
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (stacked[k] >= 0) {
            // a stroke of a group of strokes across a column: with its group only
            if (stacked[k] == int(k)) current = pieces[k];
            extend(current, pieces[k]);
            target[k] = stacked[k];
            continue;
        }
        if (k > 0 && stacked[k - 1] < 0 && word[k] == word[k - 1] && tall[k] && !low(pieces[k]) && !low(current)) {
            Box both = current;
            extend(both, pieces[k]);
            const int blank = pieces[k].left - current.right - 1;
            if (width_of(both) <= longest &&
                (width_of(current) * 2 < cell || width_of(pieces[k]) * 2 < cell) && blank * 4 <= cell) {
                current = both;
                target[k] = target[k - 1];
                continue;
            }
        }
        current = pieces[k];
        target[k] = int(k);
    }
    return target;
}


}  // namespace grouping
