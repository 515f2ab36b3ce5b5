// page_reader.cpp - the recognition steps of the page flow (see page_reader.h).
//
// The steps, over the tree the flow built (lines cut into characters, the
// subblocks measured):
//   read        each line's picture (line_image.h) goes to the recogniser;
//   characters  its symbols are aligned with the line's cells in the order of
//               the line (the recogniser's boxes are only roughly where its
//               characters are): a cell to a symbol, several cells read as one
//               character joined, a cell read as several characters split
//               between them with UpdateBoundaryBetweenCharacters at its
//               emptiest column near the middle of two symbols, a symbol over no
//               cell made a character of its own box without components, and a
//               cell the recogniser read nothing in (a speck) released;
//   candidates  each symbol's alternatives (at most ten) become class indexes of
//               the page's code set: the character goes to its code through the
//               code set's map (code_map.h, made once a process), the code to
//               its index with Code_to_index_for_train_with_offset, and an
//               alternative whose index does not give the code back is not one
//               of the code set's characters and is left out; distances rise
//               with falling confidence; confirm_idx is the first confidence in
//               32nds;
//               char_type 1 for a double-byte character, 2 for a single-byte one;
//   filters     on a BIG5 page the Hong Kong candidates go
//               (OCR_RemoveHongKongCharacter: Taiwan's BIG5 has none of them); a
//               rare character (Class II) read first with little confidence gives
//               way to the first common one among its alternatives (the kernel's
//               Class II filter, set up for the page with exactly those
//               characters); a single-byte character between two digits that is
//               no digit has its list widened with OCR_AppendOCRONresult and takes
//               the first digit of it; a long thin stroke inside a line gets the
//               rule's fixed candidate list;
//   joins       a label fragment (at most four characters, or one ending in a
//               colon) on the same row as the line after it is joined to it with
//               OCR_AppendLine, unless a rule stands between them (table cells);
//   blanks      find_max_tabline_space_num brings back the wide spaces; then
//               each gap keeps its blanks, or a word the recogniser began there
//               gets one (OCR_RecordSpaceInformation), only where the page shows
//               the gap wider than the line's letter gaps (settle_blanks: by
//               more between two CJK characters, which have no word spaces);
//   sizes       RecordRelativeSizeOfField gives every line its size class,
//               measured on every line first (all lines carry a body field's fid
//               then) and again on the body fields once they are known;
//   fields      page_fields::read_fields gives the kinds and the corrections,
//               which go back into the records as new first candidates; fid,
//               fid4vex5 (OCR_GetFid4VEX5, the line's serial number in its low
//               byte) and each character's fid_tag (OCR_GetTag4VEX5) are set;
//   text        Index_to_code_with_offset gives each character's code; the UTF-8
//               text comes from the code through OCR_MultiByteToWideChar.
// The code parameters are the page's code set on both sides throughout.
#include "page_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_set>

#include "code_map.h"
#include "corral/corral.h"
#include "line_image.h"
#include "utf8_text.h"

namespace page_reader {

using page_flow::Box;
using page_flow::Status;

namespace {

bool failed(const void *p) { return p == OCRK_BAD_PTR || p == nullptr; }

// ---- UTF-8 ------------------------------------------------------------------------

// The first code point of s; 0 for an empty or broken text. *more says whether
// more follows.
uint32_t first_code_point(const std::string &s, bool *more) {
    size_t n = 0;
    const char32_t cp = utf8_text::code_point(s, 0, &n);
    *more = n && s.size() > n;
    return n ? uint32_t(cp) : 0;
}

using utf8_text::encode;

// ---- the code set's characters -------------------------------------------------------

using code_map::CodeMap;

// The class index of a character (UTF-8) in the page's code set, with the
// alternative position; false when the code set has no such character.
bool index_of(const CodeMap &map, const std::string &text, int32_t &index, int8_t &offset) {
    bool more = false;
    const uint32_t cp = first_code_point(text, &more);
    if (cp < 0x20 || more) return false;
    const uint16_t code = map.code(cp);
    if (!code) return false;
    offset = 0;
    index = Code_to_index_for_train_with_offset(code, &offset);
    return Index_to_code_with_offset(index, offset) == code;
}

// ---- boxes along a line ------------------------------------------------------------------

int lo(const Box &b, bool down) { return down ? b.top : b.left; }
int hi(const Box &b, bool down) { return down ? b.bottom : b.right; }
int across(const Box &b, bool down) { return down ? b.right - b.left + 1 : b.bottom - b.top + 1; }
int along(const Box &b, bool down) { return hi(b, down) - lo(b, down) + 1; }
int overlap(const Box &a, const Box &b, bool down) {
    return std::min(hi(a, down), hi(b, down)) - std::max(lo(a, down), lo(b, down)) + 1;
}
Box union_of(const Box &a, const Box &b) {
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}
bool placed(const Box &b) { return b.right >= b.left && b.bottom >= b.top; }

void set_boxes(char_node *c, const Box &b) {
    c->ori_coord = b;
    c->coord = b;
    c->width = b.right - b.left + 1;
    c->height = b.bottom - b.top + 1;
}

Box cpnt_box(const cpnt_node *p) { return Box{p->ori_left, p->ori_top, p->ori_right, p->ori_bottom}; }

// The box of a character's components; the empty rectangle for none.
Box ink_box(const char_node *c) {
    Box b{32767, 32767, -32767, -32767};
    for (const cpnt_node *p = c->cpnt_list; p; p = p->next) b = union_of(b, cpnt_box(p));
    return b;
}

// ---- one line ---------------------------------------------------------------------------

// A symbol on the page.
struct PageSymbol {
    Box box;
    const page_flow::Symbol *symbol;
};

// A character of a line and the symbol it was read as (-1: none).
struct Read {
    char_node *c;
    int symbol;
};

bool is_digit_code(int32_t code) { return code <= -48 && code >= -57; }
bool is_blank(const char_node *c) {
    return c->char_type == OCRK_CHAR_BLANK || (c->cand_count > 0 && c->cand_code[0] == -32);
}

// The candidates of a character from its symbol; false when none is a
// character of the code set.
bool fill_candidates(char_node *c, const page_flow::Symbol &s, const CodeMap &map) {
    int n = 0;
    int last = -1;
    for (const page_flow::Choice &ch : s.choices) {
        if (n == max_candidates) break;
        int32_t index = 0;
        int8_t offset = 0;
        if (!index_of(map, ch.text, index, offset)) continue;
        if (index == -32) continue;  // a space is no character of a line
        bool seen = false;
        for (int k = 0; k < n; ++k) seen = seen || c->cand_code[k] == index;
        if (seen) continue;
        const float conf = std::min(1.0f, std::max(0.0f, ch.confidence));
        int dist = int(std::lround((1.0f - conf) * 1000.0f));
        if (dist <= last) dist = last + 1;
        last = dist;
        c->cand_code[n] = index;
        c->cand_dist[n] = dist;
        if (n == 0) {
            c->code_offset = offset;
            c->confirm_idx = int8_t(std::lround(conf * 32.0f));
        }
        ++n;
    }
    c->cand_count = n;
    if (!n) return false;
    c->char_type = c->cand_code[0] >= 0 ? OCRK_CHAR_DOUBLE : 2;
    return true;
}

// The first confidence of a character (0 without candidates).
double first_confidence(const char_node *c) {
    return c->cand_count > 0 ? std::max(0.0, 1.0 - c->cand_dist[0] / 1000.0) : 0.0;
}

class LineReader {
public:
    LineReader(const bank_image &img, line_node *line, bool down, const CodeMap &map)
        : img_(img), line_(line), down_(down), map_(map) {}

    // Makes the line's characters from the symbols. false when a record cannot
    // be had.
    bool assign(const std::vector<PageSymbol> &all, std::unordered_set<const char_node *> &word_starts) {
        std::vector<char_node *> cells;
        for (char_node *c = line_->char_list; c; c = c->next) cells.push_back(c);
        line_->char_list = nullptr;
        bool ok = true;
        std::vector<Read> out;
        const std::vector<size_t> kept = without_repeats(all);
        std::vector<PageSymbol> syms;
        for (size_t k : kept) syms.push_back(all[k]);
        for (Group g : align(cells, syms)) {
            if (g.cells.size() == 1 && g.syms.size() > 1) g.syms = fair_parts(cells[g.cells[0]], syms, g.syms);
            if (g.syms.empty()) {
                // a cell the recogniser read nothing in goes back to its pool
                for (size_t i : g.cells) char_free(cells[i]);
                continue;
            }
            if (!ok) {
                for (size_t i : g.cells) char_free(cells[i]);
                continue;
            }
            if (g.cells.empty()) {
                // read where no cell is: a character of the symbol's box alone
                char_node *c = char_alloc();
                if (failed(c)) {
                    ok = false;
                    continue;
                }
                set_boxes(c, syms[g.syms[0]].box);
                out.push_back({c, int(g.syms[0])});
                continue;
            }
            // cells read as one character are joined
            char_node *owner = cells[g.cells[0]];
            for (size_t k = 1; k < g.cells.size(); ++k) join(owner, cells[g.cells[k]]);
            // a cell read as several characters is split between them, one after
            // another, at the emptiest column near the middle of two symbols
            char_node *rest = owner;
            for (size_t k = 0; k < g.syms.size(); ++k) {
                if (k + 1 == g.syms.size()) {
                    out.push_back({rest, int(g.syms[k])});
                    break;
                }
                char_node *next = char_alloc();
                if (failed(next)) {
                    ok = false;
                    out.push_back({rest, int(g.syms[k])});
                    break;
                }
                const int cut = split_at(rest, syms[g.syms[k]].box, syms[g.syms[k + 1]].box);
                UpdateBoundaryBetweenCharacters(&img_, rest, next, cut, down_ ? OCRK_DIR_VERTICAL : OCRK_DIR_HORIZONTAL);
                out.push_back({rest, int(g.syms[k])});
                rest = next;
            }
        }
        // the characters' boxes, and the candidates
        char_node **tail = &line_->char_list;
        for (const Read &r : out) {
            const PageSymbol &s = syms[size_t(r.symbol)];
            set_boxes(r.c, r.c->cpnt_list ? ink_box(r.c) : s.box);
            r.c->next = nullptr;
            if (!fill_candidates(r.c, *s.symbol, map_)) {
                char_free(r.c);  // not a character of the code set
                continue;
            }
            if (s.symbol->word_start) word_starts.insert(r.c);
            *tail = r.c;
            tail = &r.c->next;
        }
        UpdateLineInformation(line_);
        return ok;
    }

    // A line the recogniser failed on keeps its characters, as blanks.
    void blank_out() {
        for (char_node *c = line_->char_list; c; c = c->next) OCR_RecordSpaceInformation(c);
    }

private:
    // The symbols that stand for characters of their own, by position in syms: a
    // symbol that repeats the one before it, in a script whose characters are
    // about as wide as the line is thick (an ideograph, kana, Hangul, a
    // full-width form), the two boxes together shorter along the line than it
    // is thick, is one glyph read twice (the three strokes of 三 as ミミ): the
    // surer of the two stays. Two true characters stand a pitch apart, and a
    // pitch is at least the thickness, however narrow the recogniser's boxes.
    std::vector<size_t> without_repeats(const std::vector<PageSymbol> &syms) const {
        const int thick = std::max(1, across(line_->ori_coord, down_));
        std::vector<size_t> kept;
        for (size_t k = 0; k < syms.size(); ++k) {
            if (!kept.empty()) {
                const PageSymbol &a = syms[kept.back()], &b = syms[k];
                bool more = false;
                const uint32_t cp = first_code_point(a.symbol->choices[0].text, &more);
                if (cp >= 0x2E80 && a.symbol->choices[0].text == b.symbol->choices[0].text &&
                    along(union_of(a.box, b.box), down_) < thick) {
                    if (b.symbol->choices[0].confidence > a.symbol->choices[0].confidence) kept.back() = k;
                    continue;
                }
            }
            kept.push_back(k);
        }
        return kept;
    }

    // The ink of a character's components in each column (row, for a line
    // down) of its ink box, from the box's first.
    std::vector<int> ink_profile(const char_node *c) const {
        const Box box = ink_box(c);
        const int from = lo(box, down_), to = hi(box, down_);
        std::vector<int> ink(size_t(std::max(0, to - from + 1)), 0);
        for (const cpnt_node *p = c->cpnt_list; p; p = p->next)
            for (int y = p->ori_top; y <= p->ori_bottom; ++y) {
                const uint8_t *row =
                    static_cast<const uint8_t *>(mem_get_bank(img_.handle, y, nullptr, 1));
                if (!row) continue;
                for (int x = p->ori_left; x <= p->ori_right; ++x)
                    if (row[x >> 3] & (0x80 >> (x & 7))) {
                        const int at = (down_ ? y : x) - from;
                        if (at >= 0 && at < int(ink.size())) ++ink[size_t(at)];
                    }
            }
        return ink;
    }

    // The symbols of a cell read as several (positions in syms) that each stand
    // for ink of their own. In a cell too narrow for two letters (at most 2/3 of
    // the line's thickness along it), a sign (no letter or digit) whose box
    // lies mostly (3/4) inside its neighbour's along the line, the neighbour's
    // box wider, at least as sure and the cell's own (at most half as long
    // again), is that neighbour's ink read again (a hyphen inside an h) and
    // goes. Two letters touching (one component, two characters) keep
    // both: their cell is wider, whatever the recogniser's boxes say (those of
    // a photographed line may hold a neighbour's: "b" over all of "bo").
    std::vector<size_t> fair_parts(const char_node *cell, const std::vector<PageSymbol> &syms,
                                   std::vector<size_t> ids) const {
        const int width = along(ink_box(cell), down_);
        if (width * 3 > across(line_->ori_coord, down_) * 2) return ids;
        auto conf = [&](size_t i) { return syms[i].symbol->choices[0].confidence; };
        for (size_t k = 0; k < ids.size() && ids.size() > 1;) {
            const Box &b = syms[ids[k]].box;
            const std::string &t = syms[ids[k]].symbol->choices[0].text;
            const bool sign = t.size() == 1 && std::ispunct(static_cast<unsigned char>(t[0]));
            bool inside = false;
            for (size_t n : {k - 1, k + 1}) {
                if (n >= ids.size()) continue;  // k - 1 wraps round for k == 0
                const Box &o = syms[ids[n]].box;
                inside = inside || (overlap(b, o, down_) * 4 >= along(b, down_) * 3 &&
                                    along(o, down_) > along(b, down_) && along(o, down_) * 2 <= width * 3 &&
                                    conf(ids[n]) >= conf(ids[k]));
            }
            inside = inside && sign;
            if (inside)
                ids.erase(ids.begin() + long(k));
            else
                ++k;
        }
        return ids;
    }

    // Joins b's components to a's (a's box grows to hold them) and releases b.
    void join(char_node *a, char_node *b) {
        cpnt_node **tail = &a->cpnt_list;
        while (*tail) tail = &(*tail)->next;
        *tail = b->cpnt_list;
        b->cpnt_list = nullptr;
        set_boxes(a, union_of(a->ori_coord, b->ori_coord));
        char_free(b);
    }

    // Cells and symbols that go together: none, one or several of each.
    struct Group {
        std::vector<size_t> cells, syms;
    };

    // The cells and the symbols, both in the order of the line, aligned one to
    // one, several cells to one symbol or one cell to several symbols, or left
    // alone, at the least cost: a pairing costs half of what its boxes do not
    // share along the line (one minus the overlap over the union) and 0.6 for
    // every cell or symbol beyond one a side, a cell left alone 0.9 (a small one
    // 0.3: it is likely a speck), a symbol left alone 1.5. The recogniser's boxes
    // are only roughly where its characters are (a Chinese character's box may
    // reach over the next one), so one to one in the order of the line is the
    // cheap way, and the boxes decide where the counts differ.
    std::vector<Group> align(const std::vector<char_node *> &cells, const std::vector<PageSymbol> &syms) const {
        const size_t n = cells.size(), m = syms.size();
        const int thick = std::max(1, across(line_->ori_coord, down_));
        auto span = [&](size_t from, size_t to, bool of_cells) {
            Box b{32767, 32767, -32767, -32767};
            for (size_t k = from; k < to; ++k) b = union_of(b, of_cells ? cells[k]->ori_coord : syms[k].box);
            return b;
        };
        auto pair_cost = [&](size_t i0, size_t i1, size_t j0, size_t j1) {
            const Box a = span(i0, i1, true), b = span(j0, j1, false);
            const int o = std::max(0, overlap(a, b, down_));
            const int u = std::max(hi(a, down_), hi(b, down_)) - std::min(lo(a, down_), lo(b, down_)) + 1;
            const double extra = double((i1 - i0) + (j1 - j0) - 2);
            return 0.5 * (1.0 - double(o) / double(std::max(1, u))) + 0.6 * extra;
        };
        auto lone_cell = [&](size_t i) {
            const Box &b = cells[i]->ori_coord;
            return std::max(along(b, down_), across(b, down_)) * 3 < thick ? 0.3 : 0.9;
        };
        const double lone_symbol = 1.5;  // a character read where no ink was cut is rare
        constexpr int most = 3;  // at most this many cells to a symbol, symbols to a cell
        const double inf = 1e18;
        std::vector<double> cost((n + 1) * (m + 1), inf);
        std::vector<std::pair<uint8_t, uint8_t>> step((n + 1) * (m + 1), {0, 0});
        auto at = [&](size_t i, size_t j) { return i * (m + 1) + j; };
        cost[at(0, 0)] = 0;
        for (size_t i = 0; i <= n; ++i)
            for (size_t j = 0; j <= m; ++j) {
                const double here = cost[at(i, j)];
                if (here >= inf) continue;
                auto relax = [&](size_t di, size_t dj, double c) {
                    if (i + di > n || j + dj > m) return;
                    double &there = cost[at(i + di, j + dj)];
                    if (here + c < there) {
                        there = here + c;
                        step[at(i + di, j + dj)] = {uint8_t(di), uint8_t(dj)};
                    }
                };
                if (i < n) relax(1, 0, lone_cell(i));
                if (j < m) relax(0, 1, lone_symbol);
                for (size_t k = 1; k <= most; ++k) {
                    if (i + k <= n && j < m) relax(k, 1, pair_cost(i, i + k, j, j + 1));
                    if (k > 1 && i < n && j + k <= m) relax(1, k, pair_cost(i, i + 1, j, j + k));
                }
            }
        std::vector<Group> groups;
        for (size_t i = n, j = m; i || j;) {
            const auto [di, dj] = step[at(i, j)];
            Group g;
            for (size_t k = i - di; k < i; ++k) g.cells.push_back(k);
            for (size_t k = j - dj; k < j; ++k) g.syms.push_back(k);
            groups.push_back(std::move(g));
            i -= di;
            j -= dj;
        }
        std::reverse(groups.begin(), groups.end());
        return groups;
    }

    // Where a character is cut between the symbols a and b: the column (row, for
    // a line down) with the least ink of the character's components within a
    // quarter of the character round the middle between the two boxes.
    int split_at(const char_node *c, const Box &a, const Box &b) const {
        const Box box = ink_box(c);
        return least_ink_cut(ink_profile(c), lo(box, down_), lo(box, down_), hi(box, down_), a, b);
    }

    // The cut of split_at for the stretch from..to of a character whose ink
    // profile (ink_profile) starts at base.
    int least_ink_cut(const std::vector<int> &ink, int base, int from, int to, const Box &a, const Box &b) const {
        int mid = (hi(a, down_) + lo(b, down_) + 1) / 2;
        mid = std::min(std::max(mid, from + 1), std::max(from + 1, to - 1));
        const int reach = std::max(1, (to - from + 1) / 4);
        int best = mid, least = 1 << 30;
        for (int x = std::max(from + 1, mid - reach); x <= std::min(to - 1, mid + reach); ++x) {
            const int at = x - base;
            const int v = (at >= 0 && at < int(ink.size()) ? ink[size_t(at)] : 0) * 4 + std::abs(x - mid);
            if (v < least) {
                least = v;
                best = x;
            }
        }
        return best;
    }

    const bank_image &img_;
    line_node *line_;
    bool down_;
    const CodeMap &map_;
};

// ---- the page -----------------------------------------------------------------------------

std::vector<char_node *> chars_of(line_node *l) {
    std::vector<char_node *> v;
    for (char_node *c = l->char_list; c; c = c->next) v.push_back(c);
    return v;
}

// A single-byte character between two digits that is no digit takes the first
// digit of its widened list.
void digits_between_digits(line_node *l) {
    std::vector<char_node *> v;
    for (char_node *c = l->char_list; c; c = c->next)
        if (!is_blank(c)) v.push_back(c);
    for (size_t k = 1; k + 1 < v.size(); ++k) {
        char_node *c = v[k];
        if (c->cand_count < 1 || c->cand_code[0] >= 0 || is_digit_code(c->cand_code[0])) continue;
        if (v[k - 1]->cand_count < 1 || !is_digit_code(v[k - 1]->cand_code[0])) continue;
        if (v[k + 1]->cand_count < 1 || !is_digit_code(v[k + 1]->cand_code[0])) continue;
        // only a letter of a confusion group (the list grows; a hyphen, a dot or
        // a bracket is in none) is taken for a digit, and only for one its group
        // offers
        int32_t before[max_candidates];
        std::copy(c->cand_code, c->cand_code + max_candidates, before);
        OCR_AppendOCRONresult(c);
        if (std::equal(before, before + max_candidates, c->cand_code)) continue;
        for (int s = 1; s < c->cand_count && s <= 4; ++s)
            if (is_digit_code(c->cand_code[s])) {
                std::swap(c->cand_code[0], c->cand_code[s]);
                break;
            }
    }
}

// A long thin stroke inside a line is a rule: the rule's fixed candidates.
void rules_of(line_node *l, bool down) {
    const Box lb = l->ori_coord;
    const int thick = across(lb, down);
    for (char_node *c = l->char_list; c; c = c->next) {
        if (is_blank(c) || !c->cpnt_list) continue;
        const Box b = c->ori_coord;
        if (along(b, down) * 2 >= thick * 3 && across(b, down) * 5 <= thick) {
            if (down)
                OCR_RecordVerLineInformation(c);
            else
                OCR_RecordHorLineInformation(c);
        }
    }
}

// The height of a line's narrow cells (its digits and narrow letters): the
// middle height of the cells at most 3/5 of the line's thickness wide and at
// least half of it high, when at least three of them make at least a third of
// the line's cells; 0 when they are fewer.
int narrow_height(const line_node *l, bool down, int thick) {
    int cells = 0;
    std::vector<int> heights;
    for (const char_node *c = l->char_list; c; c = c->next) {
        const Box b = c->ori_coord;
        if (!placed(b)) continue;
        ++cells;
        if (along(b, down) * 5 <= thick * 3 && across(b, down) * 2 >= thick) heights.push_back(across(b, down));
    }
    if (heights.size() < 3 || heights.size() * 3 < size_t(cells)) return 0;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// Whether a line's cells look like Latin letters and digits: their median
// width is at most 3/5 of the line's thickness, and fewer than one in
// twenty-five is square as a Chinese character or a Hangul syllable is (at
// least 7/10 of the thickness both ways and of two components or more, or
// 17/20 both ways; a digit or a lower-case letter is neither). A label of two
// Chinese characters before a telephone number makes a line of forty cells not
// Latin. A square cell no taller than the line's narrow cells by more than a
// twelfth (narrow_height) is no such character but a wide Latin letter (a
// serif M, H or A) or two letters a serif joins ("el", "1-"): a CJK font's
// characters stand above its digits by a tenth or more. The recogniser reads a
// line that is not Latin with its CJK model first, and a Latin word there again
// with its Latin one, so a Latin line taken for CJK costs time, and a CJK line
// taken for Latin text.
bool looks_latin(const line_node *l, bool down) {
    const int thick = std::max(1, across(l->ori_coord, down));
    const int narrow = narrow_height(l, down, thick);
    int cells = 0, square = 0;
    std::vector<int> widths;
    for (const char_node *c = l->char_list; c; c = c->next) {
        const Box b = c->ori_coord;
        if (!placed(b)) continue;
        ++cells;
        widths.push_back(along(b, down));
        const bool parts = c->cpnt_list && c->cpnt_list->next;
        const int w = along(b, down) * 20, h = across(b, down) * 20;
        const bool wide = (parts && w >= thick * 14 && h >= thick * 14) || (w >= thick * 17 && h >= thick * 17);
        square += wide && (narrow == 0 || across(b, down) * 12 > narrow * 13);
    }
    if (cells == 0 || square * 25 >= cells) return false;
    std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
    return widths[widths.size() / 2] * 5 <= thick * 3;
}

// The ink of box b in the page's bits, counted per column (per row, for a line
// down), from its left (top) on; the part of the box off the page counts none.
std::vector<int> ink_profile(const bank_image &img, const Box &b, bool down) {
    const int from = lo(b, down), to = hi(b, down);
    std::vector<int> ink(size_t(std::max(0, to - from + 1)), 0);
    if (ink.empty() || img.handle <= 0) return ink;
    for (int y = std::max(0, b.top); y <= b.bottom && y < img.rows; ++y) {
        const uint8_t *row = static_cast<const uint8_t *>(mem_get_bank(img.handle, y, nullptr, 1));
        if (!row) continue;
        for (int x = std::max(0, b.left); x <= b.right && (x >> 3) < img.bytes_per_row; ++x)
            if (row[x >> 3] & (0x80 >> (x & 7))) ++ink[size_t((down ? y : x) - from)];
    }
    return ink;
}

// The empty space between neighbouring characters of a line, as the page shows
// it: for each two characters that are not blanks, the longest run of columns
// (rows, down the page) of the line's band without ink between the middles of
// their boxes. The boxes of a photographed line's cells are pieces of characters
// as often as characters, and a piece the recogniser read nothing in is gone
// from the line with its components, but the page keeps every stroke.
std::vector<int> empty_runs(const bank_image &img, const line_node *l, bool down,
                            const std::vector<const char_node *> &inked) {
    std::vector<int> runs;
    if (inked.size() < 2) return runs;
    const Box lb = l->ori_coord;
    const int from = lo(lb, down), to = hi(lb, down);
    if (to < from || lb.right < lb.left || lb.bottom < lb.top) return std::vector<int>(inked.size() - 1, 0);
    const std::vector<int> ink = ink_profile(img, lb, down);
    for (size_t k = 0; k + 1 < inked.size(); ++k) {
        const int a = (lo(inked[k]->ori_coord, down) + hi(inked[k]->ori_coord, down)) / 2;
        const int b = (lo(inked[k + 1]->ori_coord, down) + hi(inked[k + 1]->ori_coord, down)) / 2;
        int best = 0, run = 0;
        for (int at = std::max(a, from); at <= std::min(b, to); ++at) {
            run = ink[size_t(at - from)] ? 0 : run + 1;
            best = std::max(best, run);
        }
        runs.push_back(best);
    }
    return runs;
}

// What a character is written in, as far as blanks go: 0 a single-byte
// character, 1 Hangul, 2 a character of a script written without word spaces
// (an ideograph, kana, a CJK mark, a full-width form).
int blank_script(const char_node *c, const CodeMap &map) {
    if (c->cand_count < 1 || c->cand_code[0] < 0) return 0;
    const uint16_t u = map.unit(Index_to_code_with_offset(c->cand_code[0], c->code_offset));
    const bool hangul = (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F);
    return hangul ? 1 : 2;
}

// Whether a character is a single-byte letter or digit.
bool alnum(const char_node *c) {
    return c->cand_count > 0 && c->cand_code[0] < 0 && c->cand_code[0] > -128 &&
           std::isalnum(static_cast<unsigned char>(-c->cand_code[0]));
}

// Whether a character is a single-byte letter.
bool letter(const char_node *c) {
    return c->cand_count > 0 && c->cand_code[0] < 0 && c->cand_code[0] > -128 &&
           std::isalpha(static_cast<unsigned char>(-c->cand_code[0]));
}

// Whether a character is a single-byte stop, comma, colon, semicolon,
// exclamation or question mark.
bool stop_mark(const char_node *c) {
    if (c->cand_count < 1 || c->cand_code[0] >= 0 || c->cand_code[0] <= -128) return false;
    const char m = char(-c->cand_code[0]);
    return m == '.' || m == ',' || m == ':' || m == ';' || m == '!' || m == '?';
}

// Whether a character is a single-byte closing bracket.
bool closing(const char_node *c) {
    return c->cand_count > 0 && (c->cand_code[0] == -')' || c->cand_code[0] == -']' || c->cand_code[0] == -'}');
}

// The blanks between the characters of a line, once the kernel's tab rule
// (find_max_tabline_space_num) has put its own. Two characters are apart where
// the page shows a gap (empty_runs) wider than the line's letter gaps (its
// middle run, at most a quarter of the line's thickness: full-width digits stand
// that far apart, and a short line's middle run may be its one wide gap) by
// 2/5 of the line's thickness between two characters of a script without word
// spaces (two Latin spaces of a CJK font are nearly half of it, an ideographic
// space all of it, and a photographed line's letter gaps, its strokes thinned,
// grow by up to 2/5), by 3/20 elsewhere (a word space of Hangul or Latin
// letters is about a fifth). Two single-byte characters are also apart where
// the recogniser began a word; where it began none and one is no letter, only where the gap is 1/5
// of the thickness wider than the letter gaps and twice the gaps on either
// side of it (so a run of full-width digits, evenly spaced, stays whole); a
// CJK character (not Hangul) and a Latin letter or digit always (Chinese cards set numbers apart with a Latin space,
// Japanese ones mostly do not, and the gap does not tell them apart). The
// kernel's blanks between two characters that are not apart go (not a blank
// that was a character: it has its components); where two are apart, the
// recogniser began a word and the kernel put none, one comes in (not between
// two characters of a script without word spaces, each of which the recogniser
// takes for a word), and between two letters or digits where the gap is three
// times those beside it though the recogniser began no word ("(02) 2736"). So
// "12길" and "5층" stay whole, Korean words get their blanks, and a
// photographed Japanese address none between its characters.
void settle_blanks(const bank_image &img, line_node *l, bool down,
                   const std::unordered_set<const char_node *> &word_starts, const CodeMap &map) {
    std::vector<const char_node *> inked;
    for (const char_node *c = l->char_list; c; c = c->next)
        if (!is_blank(c)) inked.push_back(c);
    if (inked.size() < 2) return;
    const std::vector<int> runs = empty_runs(img, l, down, inked);
    std::vector<int> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const int thick = std::max(1, across(l->ori_coord, down));
    const int letter_gap = std::min(sorted[(sorted.size() - 1) / 2], thick / 4);
    // spaced[i]: the recogniser began a word at inked[i] or a blank stands before it
    std::vector<char> spaced(inked.size(), 0);
    {
        size_t i = 0;
        bool blank = false;
        for (const char_node *c = l->char_list; c; c = c->next) {
            if (is_blank(c)) {
                blank = true;
                continue;
            }
            spaced[i] = blank || (i > 0 && word_starts.count(c));
            ++i;
            blank = false;
        }
    }
    size_t k = 0;
    char_node *prev = nullptr;
    for (char_node *c = l->char_list; c; c = c->next) {
        if (is_blank(c)) continue;
        if (!prev) {
            prev = c;
            continue;
        }
        const int sp = blank_script(prev, map), sn = blank_script(c, map);
        // a stop, comma or colon beside a CJK character (a full-width one the
        // recogniser read as its half-width form) is spaced as CJK text is
        const bool unspaced = (sp == 2 && sn == 2) || (sp == 2 && sn == 0 && stop_mark(c)) ||
                              (sp == 0 && sn == 2 && stop_mark(prev));
        const int wider = runs[k++] - letter_gap;
        bool apart = wider * 20 >= thick * (unspaced ? 8 : 3);
        // a recogniser's word between Latin letters or digits, and whatever stands
        // between a CJK character and a Latin letter or a digit
        const bool latin = sp == 0 && sn == 0;
        bool clear_only = false;
        if (latin && word_starts.count(c)) apart = true;
        if (latin && !word_starts.count(c) && !(letter(prev) && letter(c))) {
            // no word began here (and not between two letters, which keep the
            // common rule): apart only where the gap is clearly wider than
            // the letter gaps beside it (a word space the recogniser ran over),
            // not where every gap is as wide (full-width digits, letter-spaced
            // text) and not beside a sliver of a character
            const size_t g = k - 1;
            int near = letter_gap;
            if (g > 0) near = std::max(near, runs[g - 1]);
            if (g + 1 < runs.size()) near = std::max(near, runs[g + 1]);
            const bool sizable = along(prev->ori_coord, down) * 8 >= thick && along(c->ori_coord, down) * 8 >= thick;
            apart = sizable && wider * 5 >= thick && runs[g] >= 2 * near;
            // a blank comes in only between letters or digits (a closing bracket
            // before), gaps on both sides to judge by, neither of them a word
            // space, all four characters of ink of their own: a photographed
            // line's signs and letters at its ends stand far apart where its
            // strokes thin
            clear_only = apart && runs[g] >= 3 * near && g > 0 && g + 1 < runs.size() && alnum(c) &&
                         (alnum(prev) || closing(prev)) && prev->cpnt_list && c->cpnt_list && !spaced[g] &&
                         !(g + 2 < spaced.size() && spaced[g + 2]);
        }
        if ((sp == 2 && sn == 0 && alnum(c)) || (sp == 0 && sn == 2 && alnum(prev))) apart = true;
        bool made = true;  // the blanks of the gap were put there, none was a character
        for (const char_node *b = prev->next; b != c; b = b->next) made = made && !b->cpnt_list;
        if (prev->next != c && !apart && made) {
            for (char_node *b = prev->next; b != c;) {
                char_node *next = b->next;
                char_free(b);
                b = next;
            }
            prev->next = c;
        } else if (prev->next == c && apart && !unspaced && (word_starts.count(c) || clear_only)) {
            char_node *blank = char_alloc();
            if (failed(blank)) return;
            OCR_RecordSpaceInformation(blank);
            blank->char_type = OCRK_CHAR_BLANK;
            blank->next = c;
            prev->next = blank;
        }
        prev = c;
    }
}

// The number of characters of a line that are not blanks.
int inked(const line_node *l) {
    int n = 0;
    for (const char_node *c = l->char_list; c; c = c->next) n += !is_blank(c);
    return n;
}

// Whether the line ends in a colon (half or full width).
bool ends_in_colon(const line_node *l, int codeset) {
    const char_node *last = nullptr;
    for (const char_node *c = l->char_list; c; c = c->next)
        if (!is_blank(c)) last = c;
    if (!last || last->cand_count < 1) return false;
    if (last->cand_code[0] == -58) return true;
    const uint16_t code = Index_to_code_with_offset(last->cand_code[0], last->code_offset);
    return code_map::of(codeset).unit(code) == 0xff1a;
}

// Whether a rule stands between two lines of one row: a column of the gap
// between a's right and b's left that is ink over at least three fifths of the
// rows the two share (a table's rule between two cells, a column rule). A label
// and its value have paper between them.
bool rule_between(const bank_image &img, const Box &a, const Box &b) {
    const int top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    const int from = a.right + 1, to = b.left - 1;
    if (bottom < top || to < from || from < 0 || img.handle <= 0) return false;
    const int rows = bottom - top + 1;
    for (int n : ink_profile(img, Box{from, top, to, bottom}, false))
        if (n * 5 >= rows * 3) return true;
    return false;
}

// The text of a character, UTF-8; a blank " ", a rule or a character without
// candidates "".
std::string text_of(const char_node *c, int codeset) {
    if (is_blank(c)) return " ";
    if (c->cand_count < 1 || c->char_type == OCRK_CHAR_RULE) return "";
    const uint16_t code = Index_to_code_with_offset(c->cand_code[0], c->code_offset);
    const uint16_t unit = code_map::of(codeset).unit(code);
    return unit ? encode(unit) : std::string();
}

// The code of a character as bytes of the code set.
std::string code_bytes_of(const char_node *c) {
    if (is_blank(c)) return " ";
    if (c->cand_count < 1 || c->char_type == OCRK_CHAR_RULE) return "";
    const uint16_t code = Index_to_code_with_offset(c->cand_code[0], c->code_offset);
    std::string o;
    if (DBCS(code) == 1) o += char(code >> 8);
    if (code & 0xff) o += char(code & 0xff);
    return o;
}

std::string trimmed(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// Unlinks a line from its subblock's line_list; true when it was there.
bool unlink(subblock_node *sb, line_node *l) {
    for (line_node **p = &sb->line_list; *p; p = &(*p)->next)
        if (*p == l) {
            *p = l->next;
            l->next = nullptr;
            return true;
        }
    return false;
}

// Puts a corrected character (UTF-8) first among a character's candidates:
// moved there when it is one of them, else inserted before them.
void put_first(char_node *c, const std::string &text, const CodeMap &map) {
    int32_t index = 0;
    int8_t offset = 0;
    if (!index_of(map, text, index, offset)) return;
    for (int k = 0; k < c->cand_count; ++k)
        if (c->cand_code[k] == index) {
            std::swap(c->cand_code[0], c->cand_code[k]);
            if (k) c->code_offset = offset;
            return;
        }
    const int32_t d0 = c->cand_count > 0 ? c->cand_dist[0] : 0;
    OCR_InsertCandidate(c->cand_code, 0, 0, index, 0, 0);
    OCR_InsertCandidate(c->cand_dist, 0, 0, std::max(0, d0 - 1), 0, 0);
    c->cand_count = std::min(c->cand_count + 1, max_candidates);
    c->code_offset = offset;
    c->char_type = index >= 0 ? OCRK_CHAR_DOUBLE : 2;
}

// The field rules over the tree's lines in reading order: kinds, corrections,
// fids and tags.
void fields_of_tree(block_node *tree, const std::vector<line_node *> &order, const std::vector<char> &down,
                    int codeset, const page_fields::WordLists &lists, page_fields::Fields &fields,
                    std::vector<page_fields::Kind> &kinds) {
    const CodeMap &map = code_map::of(codeset);
    // size classes measured on every line
    for (line_node *l : order) l->fid = 3;
    RecordRelativeSizeOfField(tree);
    std::vector<page_fields::Line> lines(order.size());
    std::vector<std::vector<char_node *>> cells(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        line_node *l = order[i];
        page_fields::Line &fl = lines[i];
        for (char_node *c = l->char_list; c; c = c->next) {
            const std::string t = text_of(c, codeset);
            if (t.empty()) continue;
            fl.chars.push_back(t);
            cells[i].push_back(c);
        }
        fl.box = l->ori_coord;
        fl.direction = down[i] ? 'v' : 'h';
        fl.char_size = l->char_size;
        fl.size_class = l->rel_size;
    }
    std::vector<std::vector<std::string>> before(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) before[i] = lines[i].chars;
    page_fields::read_fields(lines, codeset, lists, fields);
    SetCodeParameter(codeset, codeset);
    kinds.assign(order.size(), page_fields::Kind::other);
    for (size_t i = 0; i < order.size(); ++i) {
        line_node *l = order[i];
        const page_fields::Line &fl = lines[i];
        kinds[i] = fl.kind;
        const page_fields::KindInfo &info = page_fields::info(fl.kind);
        l->fid = info.fid;
        l->fid4vex5 = OCR_GetFid4VEX5(info.field_type) | uint32_t(std::min<size_t>(i + 1, 255));
        for (size_t k = 0; k < cells[i].size() && k < fl.chars.size(); ++k) {
            char_node *c = cells[i][k];
            if (fl.chars[k] != before[i][k] && !is_blank(c)) {
                if (fl.chars[k] == " ")
                    OCR_RecordSpaceInformation(c);  // no character (a speck read as one)
                else
                    put_first(c, fl.chars[k], map);
            }
            const page_fields::Kind ck = k < fl.char_kinds.size() ? fl.char_kinds[k] : fl.kind;
            c->fid_tag = int16_t(OCR_GetTag4VEX5(page_fields::info(ck).field_type));
        }
    }
    // the size classes again, against the body fields now known
    RecordRelativeSizeOfField(tree);
}

}  // namespace

Status read_tree(const page_flow::Page &page, const bank_image &img, block_node *tree, std::vector<TreeLine> &lines,
                 const page_flow::Options &options, page_flow::Result &result,
                 std::vector<std::pair<const line_node *, LineRead>> &reads, std::string &error) {
    const int codeset = options.codeset;
    SetCodeParameter(codeset, codeset);
    const CodeMap &map = code_map::of(codeset);
    std::unordered_set<const char_node *> word_starts;
    std::unordered_set<const line_node *> failed_lines;
    Status status = page_flow::ok;

    // read every line
    for (TreeLine &tl : lines) {
        line_node *l = tl.line;
        const char dir = tl.down ? 'v' : 'h';
        page_flow::LineImage picture = page_flow::cut_line_image(page, l->ori_coord, dir);
        picture.latin = looks_latin(l, tl.down);
        std::vector<page_flow::Symbol> symbols;
        std::string why;
        if (!options.recognizer->read_line(picture, symbols, why)) {
            failed_lines.insert(l);
            LineReader(img, l, tl.down, map).blank_out();
            continue;
        }
        std::vector<PageSymbol> syms;
        for (const page_flow::Symbol &s : symbols)
            if (!s.choices.empty() && placed(s.box)) syms.push_back({picture.to_page(s.box), &s});
        if (!LineReader(img, l, tl.down, map).assign(syms, word_starts) && status == page_flow::ok) {
            error = "more characters than the character pool holds";
            status = page_flow::kernel_failed;
        }
    }
    if (status != page_flow::ok) return status;

    // the candidate filters
    std::string rare;
    std::vector<char_node *> unsure_rare;
    const int32_t last_common = OCR_GetLastCodeOfClassI();
    for (TreeLine &tl : lines) {
        for (char_node *c : chars_of(tl.line)) {
            if (c->cand_count < 1 || is_blank(c)) continue;
            if (codeset == CODE_BIG5 && c->char_type == OCRK_CHAR_DOUBLE) {
                if (OCR_RemoveHongKongCharacter(c) == 0) OCR_RecordSpaceInformation(c);
            }
            if (c->char_type == OCRK_CHAR_DOUBLE && c->cand_count > 1 && c->cand_code[0] > last_common &&
                first_confidence(c) < 0.6) {
                const uint16_t code = Index_to_code(c->cand_code[0]);
                rare += char(code >> 8);
                rare += char(code & 0xff);
                unsure_rare.push_back(c);
            }
        }
        digits_between_digits(tl.line);
        rules_of(tl.line, tl.down);
    }
    if (!rare.empty()) {
        OCR_InitClassIIFilter(rare.c_str());
        for (char_node *c : unsure_rare) OCR_RemoveClassIICharacter(c);
        OCR_TermClassIIFilter();
    }

    // label fragments joined to the value on their right
    for (size_t i = 0; i < lines.size(); ++i) {
        TreeLine &a = lines[i];
        if (!a.line || a.down || failed_lines.count(a.line)) continue;
        const int n = inked(a.line);
        if (n == 0 || (n > 4 && !ends_in_colon(a.line, codeset))) continue;
        const Box ab = a.line->ori_coord;
        const int ah = ab.bottom - ab.top + 1;
        TreeLine *to = nullptr;
        int nearest = 0;
        for (size_t j = 0; j < lines.size(); ++j) {
            TreeLine &b = lines[j];
            if (j == i || !b.line || b.down || failed_lines.count(b.line) || !inked(b.line)) continue;
            const Box bb = b.line->ori_coord;
            const int bh = bb.bottom - bb.top + 1;
            const int shared = std::min(ab.bottom, bb.bottom) - std::max(ab.top, bb.top) + 1;
            const int gap = bb.left - ab.right - 1;
            if (gap < 0 || gap > 4 * std::min(ah, bh) || shared * 5 < 3 * std::min(ah, bh) ||
                std::max(ah, bh) * 2 > 3 * std::min(ah, bh) || rule_between(img, ab, bb))
                continue;
            if (!to || gap < nearest) {
                to = &b;
                nearest = gap;
            }
        }
        if (!to) continue;
        line_node *src = to->line;
        OCR_AppendLine(a.line, src);
        unlink(to->subblock, src);
        line_free(src);
        to->line = nullptr;
        if (to->subblock != a.subblock) UpdataSubblockInformation(to->subblock);
    }

    // blanks: the wide spaces, then only those where the page has a gap
    for (TreeLine &tl : lines) {
        if (!tl.line) continue;
        find_max_tabline_space_num(tl.line, tl.blank_size, tl.down ? 1 : 0, tl.origin);
        settle_blanks(img, tl.line, tl.down, word_starts, map);
        UpdateLineInformation(tl.line);
    }
    for (block_node *b = tree; b; b = b->next)
        for (subblock_node *s = b->subblock_list; s; s = s->next) UpdataSubblockInformation(s);

    // the lines in reading order, their fields and text
    std::vector<line_node *> order;
    std::vector<char> down;
    for (block_node *b = tree; b; b = b->next)
        for (subblock_node *s = b->subblock_list; s; s = s->next)
            for (line_node *l = s->line_list; l; l = l->next) {
                order.push_back(l);
                down.push_back(s->direction == OCRK_DIR_VERTICAL);
            }
    std::vector<page_fields::Kind> kinds;
    if (options.word_lists)
        fields_of_tree(tree, order, down, codeset, *options.word_lists, result.fields, kinds);
    kinds.resize(order.size(), page_fields::Kind::other);
    for (size_t i = 0; i < order.size(); ++i) {
        line_node *l = order[i];
        LineRead r;
        std::string text, code;
        double conf = 0;
        int counted = 0;
        for (const char_node *c = l->char_list; c; c = c->next) {
            text += text_of(c, codeset);
            code += code_bytes_of(c);
            if (!is_blank(c) && c->cand_count > 0) {
                conf += first_confidence(c);
                ++counted;
            }
        }
        r.text = trimmed(text);
        r.confidence = counted ? conf / counted : 0;
        r.field = page_fields::info(kinds[i]).name;
        if (!r.text.empty()) result.text += r.text + "\n";
        const std::string code_line = trimmed(code);
        if (!code_line.empty()) result.code_text += code_line + "\n";
        reads.emplace_back(l, std::move(r));
    }
    if (!options.result_image.empty()) WriteRecogntionResult(options.result_image.c_str(), tree);
    result.read = true;
    return page_flow::ok;
}

void fields_of_lines(std::vector<PlainLine> &lines, int codeset, const page_fields::WordLists &lists,
                     page_fields::Fields &fields) {
    fields = page_fields::Fields{};
    SetCodeParameter(codeset, codeset);
    const CodeMap &map = code_map::of(codeset);
    // one block, one subblock, a line record for each line, its characters spread
    // evenly over its box
    block_node *b = block_alloc();
    subblock_node *s = failed(b) ? nullptr : subblock_alloc();
    if (failed(b) || failed(s)) {
        if (!failed(b)) block_free(b);
        return;
    }
    b->subblock_list = s;
    std::vector<line_node *> order;
    std::vector<char> down;
    line_node **ltail = &s->line_list;
    for (const PlainLine &pl : lines) {
        line_node *l = line_alloc();
        if (failed(l)) break;
        *ltail = l;
        ltail = &l->next;
        order.push_back(l);
        down.push_back(pl.direction == 'v');
        const bool d = pl.direction == 'v';
        l->direction = d ? OCRK_DIR_VERTICAL : OCRK_DIR_HORIZONTAL;
        std::vector<std::string> chars;
        for (size_t i = 0; i < pl.text.size();) {
            const unsigned char c0 = static_cast<unsigned char>(pl.text[i]);
            const size_t n = c0 < 0x80 ? 1 : (c0 >> 5) == 6 ? 2 : (c0 >> 4) == 14 ? 3 : 4;
            chars.push_back(pl.text.substr(i, n));
            i += n;
        }
        const int len = std::max<int>(1, int(chars.size()));
        const int span = along(pl.box, d);
        char_node **ctail = &l->char_list;
        for (size_t k = 0; k < chars.size(); ++k) {
            char_node *c = char_alloc();
            if (failed(c)) break;
            Box cb = pl.box;
            const int from = lo(pl.box, d) + int(k) * span / len, to = lo(pl.box, d) + int(k + 1) * span / len - 1;
            (d ? cb.top : cb.left) = from;
            (d ? cb.bottom : cb.right) = std::max(from, to);
            set_boxes(c, cb);
            if (chars[k] == " ") {
                OCR_RecordSpaceInformation(c);
                c->char_type = OCRK_CHAR_BLANK;
            } else {
                page_flow::Symbol sym;
                sym.choices.push_back({chars[k], 1.0f});
                if (!fill_candidates(c, sym, map)) {
                    char_free(c);
                    continue;
                }
            }
            *ctail = c;
            ctail = &c->next;
        }
        UpdateLineInformation(l);
        l->char_size = across(pl.box, d) * 4 / 5;
    }
    std::vector<page_fields::Kind> kinds;
    fields_of_tree(b, order, down, codeset, lists, fields, kinds);
    for (size_t i = 0; i < lines.size() && i < kinds.size(); ++i) lines[i].kind = kinds[i];
    block_free(b);
}

}  // namespace page_reader
