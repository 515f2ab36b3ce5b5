// page_flow.cpp - one binary page through the kernel (see page_flow.h).
//
// The steps, each timed:
//   bank        the packed rows go into a libcorral bank, one element per row;
//   components  GetComponentsByConnectedNeighborExt over the whole page;
//   grouping    the components become lines, subblocks and blocks (below), each
//               line's components are split into words, and the records are taken
//               from the pools: blocks hold subblocks, subblocks hold lines and,
//               on their word_list, the words of their lines, which hold the
//               components;
//   geometry    update_geometric_information_by_component_list gives the words,
//               subblocks and blocks their boxes;
//   cuts        each line's box (the union of its words) is cut with
//               binimg_profile, column profile, method 1; each component belongs
//               to the piece between two cuts that holds its centre; in the
//               double-byte code sets pieces that stand apart inside one
//               character cell are joined (join_pieces); each piece becomes a
//               character holding its components, which leave the words, and
//               UpdateLineInformation gives lines and characters their boxes;
//   metrics     every subblock is measured with get_parameter_of_subblock, from a
//               reference size (char_size) of 4/5 of the median height of its
//               lines, so that a full-width character counts as full size;
//   blanks      find_max_tabline_space_num brings the wide spaces of each line
//               back as blanks;
//   dump        DumpBlockListInformationToFile appends the page to the dump file;
//   release     block_free on every block, the pool check, the bank freed.
//
// Grouping, from the components' input-image boxes (all of it is this tool's own
// choice, made to be simple and predictable):
//   lines       components are taken from left to right; each joins the line it
//               shares the most rows with, if they share at least half the rows
//               of the lower of the two (component or line so far) and the
//               component starts no more than 2.5 line heights right of the
//               line's end; otherwise it starts a line. Then a line shorter than
//               another joins it when the two are no further apart across than
//               that distance and either at least half of its rows lie in the
//               other's, or it is at most half as high and lies within a quarter
//               of the other's height above or below it (dots, accents, the
//               stacked parts of a syllable); repeated until nothing joins.
//   words       within a line, a new word starts where the blank columns before a
//               component exceed a quarter of the line's height (at least 2).
//   subblocks   lines taken from top to bottom: a line joins the subblock whose
//               last line ends above it at most three quarters of that line's
//               height away, whose box shares columns with it, and whose last line
//               is at most half as high again as the line or the line as it (the
//               nearest such subblock); otherwise it starts a subblock.
//   blocks      subblocks in the same order: one joins the block that ends above
//               it at most one and a half line heights away (the larger of the two
//               last line heights) and shares columns with it; otherwise it
//               starts a block.
// Reading order: blocks and subblocks as they were started, lines top to bottom
// (left to right in a row), characters and components left to right.
//
// The pool check: the tree is walked before the release and the address of every
// record it holds is kept, per record type. A record given back is the next one
// its pool hands out, so after block_free has taken the page apart, taking as many
// records of each type as the page held must give back exactly the page's own
// records; any other record means one was lost. The records taken for the check
// are given back at once.
#include "page_flow.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_set>

#include "corral/corral.h"

namespace page_flow {

namespace {

using clock_type = std::chrono::steady_clock;

bool failed(const void *p) { return p == OCRK_BAD_PTR || p == nullptr; }

int height_of(const Box &b) { return b.bottom - b.top + 1; }
int width_of(const Box &b) { return b.right - b.left + 1; }

void extend(Box &into, const Box &b) {
    into.left = std::min(into.left, b.left);
    into.top = std::min(into.top, b.top);
    into.right = std::max(into.right, b.right);
    into.bottom = std::max(into.bottom, b.bottom);
}

Box empty_box() { return Box{32767, 32767, -32767, -32767}; }

Box cpnt_box(const cpnt_node *c) { return Box{c->ori_left, c->ori_top, c->ori_right, c->ori_bottom}; }

// rows two boxes share (negative: the blank rows between them)
int shared_rows(const Box &a, const Box &b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
}
int shared_columns(const Box &a, const Box &b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
}

// ---- grouping -------------------------------------------------------------------

struct Group {
    Box box = empty_box();
    std::vector<int> members;  // components (lines) or lines (subblocks) or subblocks (blocks)
    int last_height = 0;       // subblocks and blocks: height of the last line taken
    bool alive = true;
};

// The line-reach: how far right of a line's end a component may start.
int reach(const Box &line) { return height_of(line) * 5 / 2; }

std::vector<Group> group_lines(const std::vector<Box> &boxes) {
    std::vector<int> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (boxes[a].left != boxes[b].left) return boxes[a].left < boxes[b].left;
        return boxes[a].top < boxes[b].top;
    });

    std::vector<Group> lines;
    std::vector<int> open;  // lines a component further right can still join
    for (int i : order) {
        const Box &c = boxes[i];
        int best = -1, best_shared = 0;
        size_t kept = 0;
        for (int l : open) {
            const Box &lb = lines[l].box;
            if (c.left - lb.right > reach(lb)) continue;  // left behind for good
            open[kept++] = l;
            int s = shared_rows(c, lb);
            if (s * 2 >= std::min(height_of(c), height_of(lb)) && s > best_shared) {
                best = l;
                best_shared = s;
            }
        }
        open.resize(kept);
        if (best < 0) {
            best = int(lines.size());
            lines.emplace_back();
            open.push_back(best);
        }
        lines[best].members.push_back(i);
        extend(lines[best].box, c);
    }

    // fragments join the line they belong to
    for (bool joined = true; joined;) {
        joined = false;
        std::vector<int> by_height;
        for (size_t l = 0; l < lines.size(); ++l)
            if (lines[l].alive) by_height.push_back(int(l));
        std::sort(by_height.begin(), by_height.end(), [&](int a, int b) {
            return height_of(lines[a].box) < height_of(lines[b].box);
        });
        for (size_t k = 0; k < by_height.size(); ++k) {
            Group &small = lines[by_height[k]];
            const Box &sb = small.box;
            const int sh = height_of(sb);
            int best = -1, best_score = -1;
            for (size_t m = k + 1; m < by_height.size(); ++m) {
                Group &big = lines[by_height[m]];
                if (!big.alive) continue;
                const Box &bb = big.box;
                const int bh = height_of(bb);
                const int r = reach(bb);
                if (sb.left - bb.right > r || bb.left - sb.right > r) continue;
                const int s = shared_rows(sb, bb);
                int score = -1;
                if (s * 2 >= sh)
                    score = s;
                else if (sh * 2 <= bh && -s < bh / 4)
                    score = 0;
                if (score > best_score) {
                    best = by_height[m];
                    best_score = score;
                }
            }
            if (best < 0) continue;
            Group &into = lines[best];
            into.members.insert(into.members.end(), small.members.begin(), small.members.end());
            extend(into.box, sb);
            small.alive = false;
            small.members.clear();
            joined = true;
        }
    }

    std::vector<Group> out;
    for (Group &g : lines) {
        if (!g.alive) continue;
        std::sort(g.members.begin(), g.members.end(), [&](int a, int b) {
            if (boxes[a].left != boxes[b].left) return boxes[a].left < boxes[b].left;
            return boxes[a].top < boxes[b].top;
        });
        out.push_back(std::move(g));
    }
    std::sort(out.begin(), out.end(), [](const Group &a, const Group &b) {
        if (a.box.top != b.box.top) return a.box.top < b.box.top;
        return a.box.left < b.box.left;
    });
    return out;
}

// Subblocks from lines (join = 3/4 of a line height, similar heights) and blocks
// from subblocks (join = 3/2 of a line height): the same walk with two rules.
std::vector<Group> chain(const std::vector<Group> &parts, bool subblocks) {
    std::vector<Group> groups;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Group &part = parts[p];
        const Box &pb = part.box;
        const int ph = subblocks ? height_of(pb) : part.last_height;
        const int first_h = subblocks ? height_of(pb) : parts[p].last_height;
        int best = -1, best_gap = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const Group &grp = groups[g];
            const int gap = pb.top - grp.box.bottom - 1;
            if (gap < 0 || shared_columns(pb, grp.box) <= 0) continue;
            const int gh = grp.last_height;
            if (subblocks) {
                if (gap * 4 > gh * 3) continue;
                if (ph * 2 > gh * 3 || gh * 2 > ph * 3) continue;
            } else if (gap * 2 > std::max(gh, first_h) * 3) {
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
        Group &grp = groups[best];
        grp.members.push_back(int(p));
        extend(grp.box, pb);
        grp.last_height = subblocks ? ph : part.last_height;
    }
    return groups;
}

// ---- the record tree --------------------------------------------------------------

void set_boxes(char_node *c, const Box &b) {
    c->ori_coord = b;
    c->coord = b;
    c->width = width_of(b);
    c->height = height_of(b);
}

// Components of a line in words: a new word where the blank columns before a
// component exceed a quarter of the line's height.
int word_gap(const Box &line) { return std::max(2, height_of(line) / 4); }

template <class T>
void append(T **&tail, T *rec) {
    *tail = rec;
    tail = &rec->next;
}

int median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

class Timer {
public:
    explicit Timer(Result &r) : result_(r), start_(clock_type::now()) {}
    void lap(const char *name) {
        const auto now = clock_type::now();
        result_.steps.push_back({name, std::chrono::duration<double, std::milli>(now - start_).count()});
        start_ = now;
    }

private:
    Result &result_;
    clock_type::time_point start_;
};

// Every record of a page, per type.
struct Records {
    std::vector<const void *> blocks, subblocks, lines, words, chars, cpnts;
};

void collect(block_node *page, Records &r) {
    for (block_node *b = page; b; b = b->next) {
        r.blocks.push_back(b);
        for (subblock_node *s = b->subblock_list; s; s = s->next) {
            r.subblocks.push_back(s);
            for (word_node *w = s->word_list; w; w = w->next) {
                r.words.push_back(w);
                for (cpnt_node *c = w->cpnt_list; c; c = c->next) r.cpnts.push_back(c);
            }
            for (line_node *l = s->line_list; l; l = l->next) {
                r.lines.push_back(l);
                for (char_node *c = l->char_list; c; c = c->next) {
                    r.chars.push_back(c);
                    for (cpnt_node *p = c->cpnt_list; p; p = p->next) r.cpnts.push_back(p);
                }
            }
        }
    }
}

// Takes as many records as the page held from one pool; true when each is one of
// the page's own. The records taken go back at once.
template <class T>
bool came_back(const std::vector<const void *> &held, T *(*take)(), int (*give)(T *)) {
    std::unordered_set<const void *> own(held.begin(), held.end());
    std::vector<T *> taken;
    bool all = true;
    for (size_t i = 0; i < held.size(); ++i) {
        T *rec = take();
        if (failed(rec)) {
            all = false;
            break;
        }
        taken.push_back(rec);
        if (!own.erase(rec)) all = false;
    }
    for (T *rec : taken) give(rec);
    return all;
}

void release(block_node *page) {
    while (page) {
        block_node *next = page->next;
        page->next = nullptr;
        block_free(page);
        page = next;
    }
}

void free_cpnts(cpnt_node *list) {
    while (list) {
        cpnt_node *next = list->next;
        cpnt_free(list);
        list = next;
    }
}

// The state of one run, released whatever happens.
struct Run {
    int bank = -1;
    block_node *page = nullptr;
    cpnt_node *extracted = nullptr;  // the extraction's list, until it is taken apart
    std::vector<cpnt_node *> cpnts;  // then every component, and whether it is in the tree
    std::vector<char> placed;
    ~Run() {
        release(page);
        free_cpnts(extracted);
        for (size_t i = 0; i < cpnts.size(); ++i)
            if (!placed[i]) cpnt_free(cpnts[i]);
        if (bank >= 0) mem_free_bank(bank);
    }
};

// The pieces of a line between the profile's cuts become characters. In the
// double-byte code sets a piece joins the one before it when both belong to the
// same word, the word is tall (the median height of its pieces is at least 4/5 of
// the line's), the two together are no wider than the line is high, one of them is
// narrower than half of that, and the blank between them is at most a quarter of
// it: the strokes of an ideograph or the parts of a syllable that stand apart
// (Latin letters are too low for it, and a Latin word keeps its letters).
std::vector<int> join_pieces(const std::vector<Box> &pieces, const std::vector<int> &word,
                             int cell) {
    std::vector<int> target(pieces.size());
    std::vector<char> tall;
    for (size_t k = 0; k < pieces.size();) {
        size_t e = k;
        std::vector<int> heights;
        while (e < pieces.size() && word[e] == word[k]) heights.push_back(height_of(pieces[e++]));
        const char t = median(heights) * 5 >= cell * 4;
        tall.insert(tall.end(), e - k, t);
        k = e;
    }
    Box current{};
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0 && word[k] == word[k - 1] && tall[k]) {
            Box both = current;
            extend(both, pieces[k]);
            const int blank = pieces[k].left - current.right - 1;
            if (width_of(both) <= cell &&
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

// Cuts one line into characters; false when no character record can be had (the
// line keeps its components in its words then).
bool cut_line(const bank_image &img, line_node *line, const std::vector<word_node *> &words,
              const Options &options, const Box &line_box) {
    std::vector<cpnt_node *> cpnts;
    std::vector<int> word_of;
    for (size_t w = 0; w < words.size(); ++w)
        for (cpnt_node *c = words[w]->cpnt_list; c; c = c->next) {
            cpnts.push_back(c);
            word_of.push_back(int(w));
        }
    if (cpnts.empty()) return true;

    // The profile gives a cut only between two runs of ink that both end inside
    // the region: the region reaches two blank columns past the line's last ink
    // (as far as the row goes), so that the last character is cut off too.
    std::vector<int> cuts;
    ocr_rect region = line_box;
    region.right = std::min(region.right + 2, 8 * img.bytes_per_row - 1);
    profile_cuts pc{};
    if (binimg_profile(&img, &region, OCRK_DIR_VERTICAL, 1, &pc, options.cut_threshold) == 1)
        for (int i = 0; i < pc.count; ++i) cuts.push_back(pc.pos[i]);
    OCR_free(pc.pos);
    OCR_free(pc.kind);
    std::sort(cuts.begin(), cuts.end());

    // a component's piece: the number of cuts left of its centre; pieces numbered
    // from 0 in the order of the line, empty ones left out
    std::vector<int> piece(cpnts.size());
    for (size_t i = 0; i < cpnts.size(); ++i) {
        const int centre = (cpnts[i]->ori_left + cpnts[i]->ori_right) / 2;
        piece[i] = int(std::lower_bound(cuts.begin(), cuts.end(), centre) - cuts.begin());
    }
    std::vector<int> ids(piece);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<Box> boxes(ids.size(), empty_box());
    std::vector<int> word(ids.size(), -1);
    for (size_t i = 0; i < cpnts.size(); ++i) {
        piece[i] = int(std::lower_bound(ids.begin(), ids.end(), piece[i]) - ids.begin());
        extend(boxes[size_t(piece[i])], cpnt_box(cpnts[i]));
        if (word[size_t(piece[i])] < 0) word[size_t(piece[i])] = word_of[i];
    }
    if (options.codeset != CODE_ENGLISH) {
        const std::vector<int> target = join_pieces(boxes, word, height_of(line_box));
        for (int &p : piece) p = target[size_t(p)];
    }
    // characters, one per remaining piece
    std::vector<int> slot(boxes.size(), -1);
    for (int p : piece) slot[size_t(p)] = 0;
    size_t count = 0;
    for (int &s : slot)
        if (s == 0) s = int(count++);
    std::vector<char_node *> chars;
    for (size_t k = 0; k < count; ++k) {
        char_node *c = char_alloc();
        if (failed(c)) {
            for (char_node *t : chars) char_free(t);
            return false;
        }
        chars.push_back(c);
    }
    // the components move from the words to the characters, in the line's order
    std::vector<cpnt_node **> tails(count);
    std::vector<Box> char_boxes(count, empty_box());
    for (size_t k = 0; k < count; ++k) tails[k] = &chars[k]->cpnt_list;
    for (word_node *w : words) w->cpnt_list = nullptr;
    for (size_t i = 0; i < cpnts.size(); ++i) {
        const size_t k = size_t(slot[size_t(piece[i])]);
        cpnts[i]->next = nullptr;
        *tails[k] = cpnts[i];
        tails[k] = &cpnts[i]->next;
        extend(char_boxes[k], cpnt_box(cpnts[i]));
    }
    char_node **tail = &line->char_list;
    for (size_t k = 0; k < count; ++k) {
        set_boxes(chars[k], char_boxes[k]);
        append(tail, chars[k]);
    }
    UpdateLineInformation(line);
    return true;
}

}  // namespace

const char *codeset_name(int codeset) {
    switch (codeset) {
    case CODE_BIG5: return "big5";
    case CODE_GB: return "gb";
    case CODE_SJIS: return "sjis";
    case CODE_KSC: return "ksc";
    case CODE_ENGLISH: return "english";
    default: return "?";
    }
}

int codeset_from_name(const std::string &name) {
    for (int cs : {CODE_BIG5, CODE_GB, CODE_SJIS, CODE_KSC, CODE_ENGLISH})
        if (name == codeset_name(cs)) return cs;
    return -1;
}

Status run(const Page &page, const Options &options, Result &result, std::string &error) {
    result = Result{};
    Run run;
    Timer timer(result);

    // ---- bank ----
    ResetMemoryManagementSystem();
    SetCodeParameter(options.codeset, options.codeset);
    run.bank = mem_create_bank("PAGE_IMAGE", page.bytes_per_row, page.height);
    if (run.bank < 0) {
        error = "the page's bank could not be made (" + std::to_string(page.bytes_per_row) +
                " bytes by " + std::to_string(page.height) + " rows)";
        return bank_failed;
    }
    for (int y = 0; y < page.height; ++y) {
        void *row = mem_get_bank(run.bank, y, nullptr, 1);
        if (!row) {
            error = "row " + std::to_string(y) + " of the page's bank cannot be had";
            return bank_failed;
        }
        std::memcpy(row, page.row(y), size_t(page.bytes_per_row));
    }
    const bank_image img{run.bank, page.bytes_per_row, page.height};
    timer.lap("bank");

    // ---- components ----
    if (GetComponentsByConnectedNeighborExt(&img, nullptr, options.min_pixels, &run.extracted) != 1) {
        error = "the connected components could not be had (memory, or more components than "
                "the component pool holds)";
        return kernel_failed;
    }
    std::vector<cpnt_node *> &cpnts = run.cpnts;
    for (cpnt_node *c = run.extracted; c; c = c->next) cpnts.push_back(c);
    run.placed.assign(cpnts.size(), 0);
    run.extracted = nullptr;
    result.components = int(cpnts.size());
    timer.lap("components");

    // ---- grouping ----
    std::vector<Box> boxes(cpnts.size());
    for (size_t i = 0; i < cpnts.size(); ++i) boxes[i] = cpnt_box(cpnts[i]);
    std::vector<Group> lines = group_lines(boxes);
    for (Group &l : lines) l.last_height = height_of(l.box);
    std::vector<Group> subblocks = chain(lines, true);
    for (Group &s : subblocks) s.last_height = height_of(lines[s.members.back()].box);
    std::vector<Group> blocks = chain(subblocks, false);

    struct LineRec {
        line_node *line;
        size_t sb;  // index of its subblock
        std::vector<word_node *> words;
        Box box;
    };
    std::vector<LineRec> line_recs;
    std::vector<subblock_node *> sb_recs(subblocks.size());
    block_node **btail = &run.page;
    for (const Group &bg : blocks) {
        block_node *b = block_alloc();
        if (failed(b)) {
            error = "more blocks than the block pool holds";
            return kernel_failed;
        }
        append(btail, b);
        subblock_node **stail = &b->subblock_list;
        for (int si : bg.members) {
            subblock_node *sb = subblock_alloc();
            if (failed(sb)) {
                error = "more subblocks than the subblock pool holds";
                return kernel_failed;
            }
            sb->direction = OCRK_DIR_HORIZONTAL;
            append(stail, sb);
            sb_recs[size_t(si)] = sb;
            line_node **ltail = &sb->line_list;
            word_node **wtail = &sb->word_list;
            for (int li : subblocks[size_t(si)].members) {
                line_node *ln = line_alloc();
                if (failed(ln)) {
                    error = "more lines than the line pool holds";
                    return kernel_failed;
                }
                ln->direction = OCRK_DIR_HORIZONTAL;
                append(ltail, ln);
                LineRec rec{ln, size_t(si), {}, lines[size_t(li)].box};
                const int gap = word_gap(rec.box);
                int right = -32767;
                cpnt_node **ctail = nullptr;
                for (int ci : lines[size_t(li)].members) {
                    if (!ctail || boxes[size_t(ci)].left - right - 1 > gap) {
                        word_node *w = word_alloc();
                        if (failed(w)) {
                            error = "more words than the word pool holds";
                            return kernel_failed;
                        }
                        append(wtail, w);
                        rec.words.push_back(w);
                        ctail = &w->cpnt_list;
                    }
                    right = std::max(right, boxes[size_t(ci)].right);
                    cpnt_node *c = cpnts[size_t(ci)];
                    c->next = nullptr;
                    append(ctail, c);
                    run.placed[size_t(ci)] = 1;
                }
                line_recs.push_back(std::move(rec));
            }
        }
    }
    timer.lap("grouping");

    // ---- geometry ----
    update_geometric_information_by_component_list(run.page);
    timer.lap("geometry");

    // ---- cuts ----
    for (LineRec &lr : line_recs) {
        Box box = empty_box();
        for (word_node *w : lr.words)
            extend(box, Box{w->ori_left, w->ori_top, w->ori_right, w->ori_bottom});
        lr.box = box;
        if (!cut_line(img, lr.line, lr.words, options, box)) {
            error = "more characters than the character pool holds";
            return kernel_failed;
        }
    }
    timer.lap("cuts");

    // ---- metrics ----
    result.subblock_figures.resize(subblocks.size());
    for (size_t s = 0; s < subblocks.size(); ++s) {
        subblock_node *sb = sb_recs[s];
        std::vector<int> heights;
        for (int li : subblocks[s].members) heights.push_back(height_of(lines[size_t(li)].box));
        SubblockFigures &f = result.subblock_figures[s];
        f.line_height = median(heights);
        sb->char_size = f.line_height * 4 / 5;
        for (line_node *l = sb->line_list; l; l = l->next) l->char_size = sb->char_size;
        UpdataSubblockInformation(sb);
        get_parameter_of_subblock(sb, &f.param, 0);
        f.box = sb->ori_coord;
        f.char_size = sb->char_size;
        f.lines = sb->line_count;
        for (line_node *l = sb->line_list; l; l = l->next) f.characters += l->char_count;
    }
    timer.lap("metrics");

    // ---- blanks ----
    for (LineRec &lr : line_recs) {
        const SubblockFigures &f = result.subblock_figures[lr.sb];
        const int size = f.param.char_width > 0 ? f.param.char_width : f.char_size;
        find_max_tabline_space_num(lr.line, size, 0, sb_recs[lr.sb]->ori_coord.left);
        UpdateLineInformation(lr.line);
    }
    timer.lap("blanks");

    // ---- dump ----
    if (!options.dump_path.empty()) {
        if (DumpBlockListInformationToFile(run.page, options.dump_path.c_str()) != 1) {
            error = "cannot write the dump file " + options.dump_path;
            return dump_failed;
        }
        result.dumped = true;
    }
    timer.lap("dump");

    // ---- counts, boxes and the records held ----
    Records held;
    collect(run.page, held);
    result.blocks = int(held.blocks.size());
    result.subblocks = int(held.subblocks.size());
    result.lines = int(held.lines.size());
    result.words = int(held.words.size());
    for (const void *p : held.chars) {
        const char_node *c = static_cast<const char_node *>(p);
        if (c->char_type == 9)
            ++result.blanks;
        else
            ++result.characters;
    }
    int most = -1;
    for (size_t s = 0; s < result.subblock_figures.size(); ++s)
        if (result.subblock_figures[s].characters > most) {
            most = result.subblock_figures[s].characters;
            result.main_subblock = int(s);
        }
    if (options.keep_boxes) {
        for (block_node *b = run.page; b; b = b->next) {
            result.block_boxes.push_back(b->ori_coord);
            for (subblock_node *s = b->subblock_list; s; s = s->next) {
                result.subblock_boxes.push_back(s->ori_coord);
                for (line_node *l = s->line_list; l; l = l->next) {
                    result.line_boxes.push_back(l->ori_coord);
                    for (char_node *c = l->char_list; c; c = c->next) {
                        if (c->char_type == 9) continue;
                        result.char_boxes.push_back(c->ori_coord);
                        for (cpnt_node *p = c->cpnt_list; p; p = p->next)
                            result.cpnt_boxes.push_back(cpnt_box(p));
                    }
                }
            }
        }
    }

    // ---- release ----
    release(run.page);
    run.page = nullptr;
    PoolCheck &pc = result.pools;
    pc.blocks = long(held.blocks.size());
    pc.subblocks = long(held.subblocks.size());
    pc.lines = long(held.lines.size());
    pc.words = long(held.words.size());
    pc.chars = long(held.chars.size());
    pc.cpnts = long(held.cpnts.size());
    struct Check {
        const char *what;
        bool ok;
    } const checks[] = {
        {"block", came_back<block_node>(held.blocks, block_alloc, block_free)},
        {"subblock", came_back<subblock_node>(held.subblocks, subblock_alloc, subblock_free)},
        {"line", came_back<line_node>(held.lines, line_alloc, line_free)},
        {"word", came_back<word_node>(held.words, word_alloc, word_free)},
        {"character", came_back<char_node>(held.chars, char_alloc, char_free)},
        {"component", came_back<cpnt_node>(held.cpnts, cpnt_alloc, cpnt_free)},
    };
    pc.all_returned = true;
    for (const Check &c : checks)
        if (!c.ok && pc.all_returned) {
            pc.all_returned = false;
            pc.problem = std::string("a ") + c.what + " record did not come back to its pool";
        }
    mem_free_bank(run.bank);
    run.bank = -1;
    timer.lap("release");
    if (!pc.all_returned) {
        error = pc.problem;
        return records_lost;
    }
    return ok;
}

}  // namespace page_flow
