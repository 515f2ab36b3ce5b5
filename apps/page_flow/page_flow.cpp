// page_flow.cpp - one binary page through the kernel (see page_flow.h).
//
// The steps, each timed and each a member function of Flow:
//   bank        the packed rows go into a libcorral bank, one element per row;
//   components  GetComponentsByConnectedNeighborExt over the whole page;
//   layout      the rules of grouping.h: the page's dominant character size,
//               the graphics set apart (frames, rules, tables, logos, pictures;
//               the large components' runs and strokes measured on the page),
//               the characters that touch a table's or frame's rule cut from it
//               into component records of their own, reverse bands turned over,
//               dashed and dotted rules and arrows, the specks (the tiny
//               components by BeNoiseSpotComponent) taken out, the lines of the
//               text, across and down (a rule beside characters, no longer than
//               one and a half of theirs, counted as text when a line holds it:
//               the top stroke of a large 高 standing apart);
//   grouping    subblocks and blocks of each direction (grouping.h), at most
//               the 100 blocks the block pool holds (a page of more lines than
//               the line pool holds is refused), each line's components split
//               into words, and the records taken from
//               the pools: blocks hold subblocks, subblocks hold lines and, on
//               their word_list, the words of their lines, which hold the
//               components; the components that are not text go back at once;
//   geometry    update_geometric_information_by_component_list gives the words,
//               subblocks and blocks their boxes;
//   cuts        each line's box (the union of its words) is cut with
//               binimg_profile, method 1, by columns (a line down: by rows); each
//               component belongs to the piece between two cuts that holds its
//               centre; in the double-byte code sets pieces that stand apart
//               inside one character cell are joined (join_pieces; in a column
//               the strokes of 一, 二 and 三 by the column's pitch); each piece
//               becomes a character holding its components, which leave the
//               words, and UpdateLineInformation gives lines and characters
//               their boxes;
//   metrics     every subblock is measured with get_parameter_of_subblock, from a
//               reference size (char_size) of 4/5 of the median thickness of its
//               lines, so that a full-width character counts as full size;
//   blanks      find_max_tabline_space_num brings the wide spaces of each line
//               back as blanks;
//   dump        DumpBlockListInformationToFile appends the page to the dump file;
//   release     block_free on every block, the pool check, the bank freed.
// Words: within a line, a new word starts where the blank before a component
// exceeds a quarter of the line's thickness (at least 2).
// Reading order: blocks across the page, then blocks down it; subblocks as they
// were started; lines across top to bottom (left to right in a row), lines down
// right to left; characters and components along the line.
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
#include <unordered_map>
#include <unordered_set>

#include "corral/corral.h"
#include "grouping.h"
#include "page_reader.h"

namespace page_flow {

namespace {

using clock_type = std::chrono::steady_clock;

bool failed(const void *p) { return p == OCRK_BAD_PTR || p == nullptr; }

using grouping::empty_box;
using grouping::extend;
using grouping::height_of;
using grouping::median;
using grouping::turned;
using grouping::width_of;

Box cpnt_box(const cpnt_node *c) { return Box{c->ori_left, c->ori_top, c->ori_right, c->ori_bottom}; }

// ---- the record tree --------------------------------------------------------------

void set_boxes(char_node *c, const Box &b) {
    c->ori_coord = b;
    c->coord = b;
    c->width = width_of(b);
    c->height = height_of(b);
}

template <class T>
void append(T **&tail, T *rec) {
    *tail = rec;
    tail = &rec->next;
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

// The grey level that parts a histogram of grey values into two classes with
// the largest variance between them (Otsu's level: a value is in the upper class
// when above it); -1 when the classes' means are less than 32 apart (one class,
// no letters on the ground).
int split_level(const std::vector<long> &histogram) {
    double total = 0, sum = 0;
    for (size_t v = 0; v < histogram.size(); ++v) {
        total += double(histogram[v]);
        sum += double(v) * double(histogram[v]);
    }
    double below = 0, below_sum = 0, best = -1;
    int level = -1;
    double low_mean = 0, high_mean = 0;
    for (size_t v = 0; v + 1 < histogram.size(); ++v) {
        below += double(histogram[v]);
        below_sum += double(v) * double(histogram[v]);
        const double above = total - below;
        if (below <= 0 || above <= 0) continue;
        const double m0 = below_sum / below, m1 = (sum - below_sum) / above;
        const double between = below * above * (m1 - m0) * (m1 - m0);
        if (between > best) {
            best = between;
            level = int(v);
            low_mean = m0;
            high_mean = m1;
        }
    }
    return level >= 0 && high_mean - low_mean >= 32 ? level : -1;
}

// Cuts one line into characters; false when no character record can be had (the
// line keeps its components in its words then).
bool cut_line(const bank_image &img, line_node *line, const std::vector<word_node *> &words,
              const Options &options, const Box &line_box, bool down) {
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
    // (a line down is measured by rows and cut across, and the rest of the cut
    // works on its turned boxes) Ink of something else there (a rule the line
    // touches) is cleared from the bank for the measuring and put back after.
    std::vector<int> cuts;
    ocr_rect region = line_box;
    if (down)
        region.bottom = std::min(region.bottom + 2, img.rows - 1);
    else
        region.right = std::min(region.right + 2, 8 * img.bytes_per_row - 1);
    const ocr_rect past = down ? ocr_rect{region.left, line_box.bottom + 1, region.right, region.bottom}
                               : ocr_rect{line_box.right + 1, region.top, region.right, region.bottom};
    std::vector<std::pair<uint8_t *, uint8_t>> kept;  // the bytes cleared, to put back
    for (int y = past.top; y <= past.bottom; ++y) {
        uint8_t *row = static_cast<uint8_t *>(mem_get_bank(img.handle, y, nullptr, 1));
        if (!row) continue;
        for (int x = past.left; x <= past.right; ++x) {
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            if (!(row[x >> 3] & bit)) continue;
            kept.push_back({row + (x >> 3), row[x >> 3]});
            row[x >> 3] &= uint8_t(~bit);
        }
    }
    profile_cuts pc{};
    if (binimg_profile(&img, &region, down ? OCRK_DIR_HORIZONTAL : OCRK_DIR_VERTICAL, 1, &pc,
                       options.cut_threshold) == 1)
        for (int i = 0; i < pc.count; ++i) cuts.push_back(pc.pos[i]);
    OCR_free(pc.pos);
    OCR_free(pc.kind);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) *it->first = it->second;
    std::sort(cuts.begin(), cuts.end());

    // a component's piece: the number of cuts left of its centre; pieces numbered
    // from 0 in the order of the line, empty ones left out
    std::vector<int> piece(cpnts.size());
    for (size_t i = 0; i < cpnts.size(); ++i) {
        const int centre = down ? (cpnts[i]->ori_top + cpnts[i]->ori_bottom) / 2
                                : (cpnts[i]->ori_left + cpnts[i]->ori_right) / 2;
        piece[i] = int(std::lower_bound(cuts.begin(), cuts.end(), centre) - cuts.begin());
    }
    std::vector<int> ids(piece);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<Box> boxes(ids.size(), empty_box());
    std::vector<int> word(ids.size(), -1);
    for (size_t i = 0; i < cpnts.size(); ++i) {
        piece[i] = int(std::lower_bound(ids.begin(), ids.end(), piece[i]) - ids.begin());
        const Box b = cpnt_box(cpnts[i]);
        extend(boxes[size_t(piece[i])], down ? turned(b) : b);
        if (word[size_t(piece[i])] < 0) word[size_t(piece[i])] = word_of[i];
    }
    if (options.codeset != CODE_ENGLISH) {
        const std::vector<int> target =
            grouping::join_pieces(boxes, word, down ? width_of(line_box) : height_of(line_box), down);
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

// One run of the flow: its state, released whatever happens, and one member
// function per step.
class Flow {
public:
    Flow(const Page &page, const Options &options, Result &result, std::string &error)
        : page_(page), options_(options), result_(result), error_(error), timer_(result) {}
    ~Flow() {
        release(tree_);
        free_cpnts(extracted_);
        for (size_t i = 0; i < cpnts_.size(); ++i)
            if (!placed_[i]) cpnt_free(cpnts_[i]);
        if (bank_ >= 0) mem_free_bank(bank_);
    }

    Status run() {
        Status st = ok;
        if ((st = make_bank()) != ok || (st = extract()) != ok) return st;
        find_layout();
        if ((st = build_tree()) != ok) return st;
        update_geometric_information_by_component_list(tree_);
        timer_.lap("geometry");
        if ((st = cut()) != ok) return st;
        measure();
        if (options_.recognizer) {
            if ((st = read()) != ok) return st;
        } else {
            insert_blanks();
        }
        if ((st = dump()) != ok) return st;
        figures();
        return release_and_check();
    }

private:
    // One line of the tree as the later steps need it.
    struct LineRec {
        line_node *line;
        size_t sb;  // index of its subblock
        bool down;
        std::vector<word_node *> words;
        Box box;
    };

    Status make_bank() {
        ResetMemoryManagementSystem();
        SetCodeParameter(options_.codeset, options_.codeset);
        bank_ = mem_create_bank("PAGE_IMAGE", page_.bytes_per_row, page_.height);
        if (bank_ < 0) {
            error_ = "the page's bank could not be made (" + std::to_string(page_.bytes_per_row) +
                     " bytes by " + std::to_string(page_.height) + " rows)";
            return bank_failed;
        }
        for (int y = 0; y < page_.height; ++y) {
            void *row = mem_get_bank(bank_, y, nullptr, 1);
            if (!row) {
                error_ = "row " + std::to_string(y) + " of the page's bank cannot be had";
                return bank_failed;
            }
            std::memcpy(row, page_.row(y), size_t(page_.bytes_per_row));
        }
        img_ = bank_image{bank_, page_.bytes_per_row, page_.height};
        timer_.lap("bank");
        return ok;
    }

    Status extract() {
        if (GetComponentsByConnectedNeighborExt(&img_, nullptr, options_.min_pixels, &extracted_) != 1) {
            error_ = "the connected components could not be had (memory, or more components than "
                     "the component pool holds)";
            pool_full_ = true;
            return kernel_failed;
        }
        for (cpnt_node *c = extracted_; c; c = c->next) cpnts_.push_back(c);
        placed_.assign(cpnts_.size(), 0);
        extracted_ = nullptr;
        result_.components = int(cpnts_.size());
        timer_.lap("components");
        return ok;
    }

    // The layout rules: graphics set apart, then lines of the text.
    void find_layout() {
        std::vector<grouping::Component> shapes(cpnts_.size());
        boxes_.resize(cpnts_.size());
        for (size_t i = 0; i < cpnts_.size(); ++i) {
            boxes_[i] = shapes[i].box = cpnt_box(cpnts_[i]);
            shapes[i].pixels = long(cpnts_[i]->pixel_count);
        }
        const int size = grouping::dominant_size(shapes);
        result_.char_size = size;
        const grouping::Bits bits{page_.bits.data(), page_.bytes_per_row, page_.width, page_.height};
        for (grouping::Component &c : shapes)
            if (grouping::may_be_graphic(c.box, size)) grouping::measure_shape(bits, c);
        kinds_ = grouping::classify(shapes, size);
        cut_touching(bits, shapes, size);
        reverse_bands(shapes, size);
        const std::vector<grouping::Graphic> dashed = grouping::dashed_rules(shapes, kinds_, size);
        // specks: the kernel tells the tiny components, the rules which of them
        // are specks
        std::vector<char> tiny(cpnts_.size(), 0);
        const int most = grouping::speck_side(size);
        for (size_t i = 0; i < cpnts_.size(); ++i)
            tiny[i] = size > 0 && BeNoiseSpotComponent(cpnts_[i], most) == 1;
        grouping::drop_specks(boxes_, tiny, size, kinds_);
        // a rule beside characters may be a stroke of one: it is taken as text,
        // and stays text when the lines hold it as one of their own
        const std::vector<int> strokes = grouping::stroke_candidates(boxes_, kinds_, tiny);
        for (int s : strokes) kinds_[size_t(s)] = grouping::text;
        auto find_lines = [&] {
            std::vector<int> text;
            for (size_t i = 0; i < kinds_.size(); ++i)
                if (kinds_[i] == grouping::text) text.push_back(int(i));
            lines_ = grouping::find_lines(boxes_, text, grouping::separators(shapes, kinds_, false, dashed),
                                          grouping::separators(shapes, kinds_, true, dashed), tiny);
        };
        find_lines();
        const std::vector<int> rules = grouping::strokes_out_of_lines(boxes_, lines_, strokes);
        for (int s : rules) kinds_[size_t(s)] = grouping::rule;
        if (!rules.empty()) find_lines();
        grouping::mark_specks(boxes_, tiny, lines_, kinds_);
        for (size_t i = 0; i < kinds_.size(); ++i) {
            if (kinds_[i] == grouping::text || kinds_[i] == grouping::part) continue;
            result_.graphics.push_back({grouping::kind_name(kinds_[i]), to_input(page(), boxes_[i])});
            if (options_.keep_boxes) result_.graphic_boxes.push_back(boxes_[i]);
        }
        for (const grouping::Graphic &g : dashed) {
            result_.graphics.push_back({grouping::kind_name(g.kind), to_input(page(), g.box)});
            if (options_.keep_boxes) result_.graphic_boxes.push_back(g.box);
        }
        timer_.lap("layout");
    }

    // Characters that touch a rule of a table or a frame are one component with
    // it: they are cut from it (grouping::cut_from_strokes, strokes of at least
    // 3/2 of the character size, pieces of at least a quarter of it) into
    // component records of their own, text; the rule's record keeps the rest of
    // its ink. Without a record to spare the rest stays with the rule.
    void cut_touching(const grouping::Bits &bits, std::vector<grouping::Component> &shapes, int size) {
        const size_t n = cpnts_.size();
        for (size_t i = 0; i < n; ++i) {
            if (kinds_[i] != grouping::table && kinds_[i] != grouping::frame) continue;
            const std::vector<grouping::Piece> pieces =
                grouping::cut_from_strokes(bits, shapes[i], size * 3 / 2, std::max(2, size / 4));
            for (const grouping::Piece &p : pieces) {
                cpnt_node *c = cpnt_alloc();
                if (failed(c)) break;
                c->ori_left = c->coord_left = p.box.left;
                c->ori_top = c->coord_top = p.box.top;
                c->ori_right = c->coord_right = p.box.right;
                c->ori_bottom = c->coord_bottom = p.box.bottom;
                c->pixel_count = uint32_t(p.pixels);
                cpnts_[i]->pixel_count -= uint32_t(std::min<long>(p.pixels, cpnts_[i]->pixel_count));
                shapes[i].pixels -= p.pixels;
                cpnts_.push_back(c);
                placed_.push_back(0);
                boxes_.push_back(p.box);
                grouping::Component g;
                g.box = p.box;
                g.pixels = p.pixels;
                shapes.push_back(g);
                kinds_.push_back(grouping::text);
            }
        }
    }

    // Reverse text: a wide solid band (a logo or picture at least four times as
    // wide as high, at least a character high, at least half of its box ink)
    // holds its text as paper on ink. Inside the band's outline (what the paper
    // round it does not reach from the box's border) the page is turned to ink on
    // paper, in the page's bits, its grey and the bank alike, and the band's
    // letters become components of their own, classified like the rest; the band
    // stays a graphic.
    void reverse_bands(std::vector<grouping::Component> &shapes, int size) {
        const size_t n = cpnts_.size();
        for (size_t i = 0; i < n; ++i) {
            if (kinds_[i] != grouping::logo && kinds_[i] != grouping::picture) continue;
            const Box b = boxes_[i];
            const long w = width_of(b), h = height_of(b);
            if (size <= 0 || w < 4 * h || h < size || shapes[i].pixels * 2 < w * h) continue;
            if (!reversed_) {
                own_ = page_;
                reversed_ = true;
            }
            turn_over(b);
            ocr_rect region = b;
            cpnt_node *list = nullptr;
            if (GetComponentsByConnectedNeighborExt(&img_, &region, options_.min_pixels, &list) != 1) continue;
            std::vector<grouping::Component> letters;
            for (cpnt_node *c = list; c;) {
                cpnt_node *next = c->next;
                c->next = nullptr;
                cpnts_.push_back(c);
                placed_.push_back(0);
                boxes_.push_back(cpnt_box(c));
                grouping::Component g;
                g.box = cpnt_box(c);
                g.pixels = long(c->pixel_count);
                letters.push_back(g);
                c = next;
            }
            const std::vector<grouping::Kind> kinds = grouping::classify(letters, size);
            kinds_.insert(kinds_.end(), kinds.begin(), kinds.end());
            shapes.insert(shapes.end(), letters.begin(), letters.end());
        }
        result_.components = int(cpnts_.size());
    }

    // Ink and paper swapped inside the outline of the shape whose box is b (with
    // the grey page: the inside made binary again, its own level parting letters
    // from the ground).
    void turn_over(const Box &b) {
        const int w = width_of(b), h = height_of(b);
        auto ink = [&](int x, int y) {
            return (own_.bits[size_t(y) * size_t(own_.bytes_per_row) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
        };
        // the paper outside the outline: reached from the box's border
        std::vector<char> outside(size_t(w) * size_t(h), 0);
        std::vector<std::pair<int, int>> todo;
        auto reach = [&](int x, int y) {
            if (x < b.left || x > b.right || y < b.top || y > b.bottom) return;
            char &o = outside[size_t(y - b.top) * size_t(w) + size_t(x - b.left)];
            if (o || ink(x, y)) return;
            o = 1;
            todo.push_back({x, y});
        };
        for (int x = b.left; x <= b.right; ++x) reach(x, b.top), reach(x, b.bottom);
        for (int y = b.top; y <= b.bottom; ++y) reach(b.left, y), reach(b.right, y);
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            reach(x - 1, y), reach(x + 1, y), reach(x, y - 1), reach(x, y + 1);
        }
        const bool grey = own_.grey.size() == size_t(own_.width) * size_t(own_.height);
        // with the grey page, the inside is made binary again on its own (the
        // page's threshold, set for dark ink on light paper, may have lost faint
        // letters in the band), but for a rim just inside the outline
        int level = -1;
        if (grey) {
            std::vector<long> histogram(256, 0);
            for (int y = b.top; y <= b.bottom; ++y)
                for (int x = b.left; x <= b.right; ++x)
                    if (!outside[size_t(y - b.top) * size_t(w) + size_t(x - b.left)])
                        ++histogram[own_.grey[size_t(y) * size_t(own_.width) + size_t(x)]];
            level = split_level(histogram);
        }
        // the blurred rim just inside the outline stays ground: a pixel within
        // rim of the outside or of the box's border (rows, then columns) is
        // marked as near it
        const int rim = 4;
        std::vector<char> near(outside);
        if (level >= 0) {
            std::vector<char> rows(outside);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (outside[size_t(y) * size_t(w) + size_t(x)] || x == 0 || x == w - 1)
                        for (int d = std::max(0, x - rim); d <= std::min(w - 1, x + rim); ++d)
                            rows[size_t(y) * size_t(w) + size_t(d)] = 1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (rows[size_t(y) * size_t(w) + size_t(x)] || y == 0 || y == h - 1)
                        for (int d = std::max(0, y - rim); d <= std::min(h - 1, y + rim); ++d)
                            near[size_t(d) * size_t(w) + size_t(x)] = 1;
        }
        for (int y = b.top; y <= b.bottom; ++y) {
            uint8_t *row = own_.bits.data() + size_t(y) * size_t(own_.bytes_per_row);
            for (int x = b.left; x <= b.right; ++x) {
                if (outside[size_t(y - b.top) * size_t(w) + size_t(x - b.left)]) continue;
                const uint8_t bit = uint8_t(0x80 >> (x & 7));
                if (grey) {
                    uint8_t &g = own_.grey[size_t(y) * size_t(own_.width) + size_t(x)];
                    const bool rimmed = near[size_t(y - b.top) * size_t(w) + size_t(x - b.left)];
                    if (level >= 0)
                        row[x >> 3] = uint8_t(g > level && !rimmed ? row[x >> 3] | bit : row[x >> 3] & ~bit);
                    else
                        row[x >> 3] ^= bit;
                    g = uint8_t(255 - g);
                } else {
                    row[x >> 3] ^= bit;
                }
            }
            if (void *bank_row = mem_get_bank(bank_, y, nullptr, 1))
                std::memcpy(bank_row, row, size_t(own_.bytes_per_row));
        }
    }

    // The page as the flow sees it: with its reverse bands turned over.
    const Page &page() const { return reversed_ ? own_ : page_; }

    // Subblocks and blocks of each direction (across first), and the records.
    Status build_tree() {
        // never more lines (so subblocks) than their pools hold, never more
        // blocks: the nearest join
        if (lines_.size() > max_lines) return no_record("line");
        std::vector<grouping::Group> subblocks[2], blocks[2];
        for (const bool down : {false, true}) {
            std::vector<int> which;
            for (size_t l = 0; l < lines_.size(); ++l)
                if ((lines_[l].direction == 'v') == down) which.push_back(int(l));
            if (which.empty()) continue;
            subblocks[down] = grouping::subblocks_of(lines_, which);
            blocks[down] = grouping::blocks_of(subblocks[down], down);
        }
        std::vector<Box> regions;
        for (size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == grouping::table) regions.push_back(boxes_[i]);
        grouping::limit_blocks(blocks[0], blocks[1], regions, max_blocks);
        block_node **btail = &tree_;
        for (const bool down : {false, true}) {
            for (const grouping::Group &bg : blocks[down]) {
                block_node *b = block_alloc();
                if (failed(b)) return no_record("block");
                append(btail, b);
                subblock_node **stail = &b->subblock_list;
                for (int si : bg.members) {
                    subblock_node *sb = subblock_alloc();
                    if (failed(sb)) return no_record("subblock");
                    sb->direction = down ? OCRK_DIR_VERTICAL : OCRK_DIR_HORIZONTAL;
                    append(stail, sb);
                    sb_recs_.push_back(sb);
                    sb_lines_.push_back(subblocks[down][size_t(si)].members);
                    if (Status st = add_lines(sb, sb_recs_.size() - 1, down); st != ok) return st;
                }
            }
        }
        // what is not text leaves the page at once
        for (size_t i = 0; i < cpnts_.size(); ++i)
            if (!placed_[i]) {
                cpnt_free(cpnts_[i]);
                placed_[i] = 1;
            }
        timer_.lap("grouping");
        return ok;
    }

    // The lines of one subblock, their components in words: a new word where the
    // blank before a component exceeds a quarter of the line's thickness.
    Status add_lines(subblock_node *sb, size_t s, bool down) {
        line_node **ltail = &sb->line_list;
        word_node **wtail = &sb->word_list;
        for (int li : sb_lines_[s]) {
            const grouping::Line &line = lines_[size_t(li)];
            line_node *ln = line_alloc();
            if (failed(ln)) return no_record("line");
            ln->direction = down ? OCRK_DIR_VERTICAL : OCRK_DIR_HORIZONTAL;
            append(ltail, ln);
            LineRec rec{ln, s, down, {}, line.box};
            const Box frame = down ? turned(line.box) : line.box;
            const int gap = std::max(2, height_of(frame) / 4);
            int end = -32767;
            cpnt_node **ctail = nullptr;
            for (int ci : line.members) {
                const Box b = down ? turned(boxes_[size_t(ci)]) : boxes_[size_t(ci)];
                if (!ctail || b.left - end - 1 > gap) {
                    word_node *w = word_alloc();
                    if (failed(w)) return no_record("word");
                    append(wtail, w);
                    rec.words.push_back(w);
                    ctail = &w->cpnt_list;
                }
                end = std::max(end, b.right);
                cpnt_node *c = cpnts_[size_t(ci)];
                c->next = nullptr;
                append(ctail, c);
                placed_[size_t(ci)] = 1;
            }
            line_recs_.push_back(std::move(rec));
        }
        return ok;
    }

    // What the block and line pools hold (records.h).
    static constexpr size_t max_blocks = 100, max_lines = 10000;

    Status no_record(const char *what) {
        error_ = std::string("more ") + what + "s than the " + what + " pool holds";
        pool_full_ = true;
        return kernel_failed;
    }

public:
    // Whether the run failed for a pool that ran out (the page may go in bands).
    bool pool_full() const { return pool_full_; }

private:

    Status cut() {
        for (LineRec &lr : line_recs_) {
            Box box = empty_box();
            for (word_node *w : lr.words) extend(box, Box{w->ori_left, w->ori_top, w->ori_right, w->ori_bottom});
            lr.box = box;
            if (!cut_line(img_, lr.line, lr.words, options_, box, lr.down)) return no_record("character");
        }
        timer_.lap("cuts");
        return ok;
    }

    // Every subblock measured from a reference size of 4/5 of its median line
    // thickness.
    void measure() {
        result_.subblock_figures.resize(sb_recs_.size());
        for (size_t s = 0; s < sb_recs_.size(); ++s) {
            subblock_node *sb = sb_recs_[s];
            std::vector<int> heights;
            for (int li : sb_lines_[s]) {
                const Box &b = lines_[size_t(li)].box;
                heights.push_back(lines_[size_t(li)].direction == 'v' ? width_of(b) : height_of(b));
            }
            SubblockFigures &f = result_.subblock_figures[s];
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
        timer_.lap("metrics");
    }

    // The blank width and column start find_max_tabline_space_num takes for a line.
    int blank_size(const LineRec &lr) const {
        const SubblockFigures &f = result_.subblock_figures[lr.sb];
        return f.param.char_width > 0 ? f.param.char_width : f.char_size;
    }
    int origin(const LineRec &lr) const {
        const ocr_rect &at = sb_recs_[lr.sb]->ori_coord;
        return lr.down ? at.top : at.left;
    }

    void insert_blanks() {
        for (LineRec &lr : line_recs_) {
            find_max_tabline_space_num(lr.line, blank_size(lr), lr.down ? 1 : 0, origin(lr));
            UpdateLineInformation(lr.line);
        }
        timer_.lap("blanks");
    }

    // The recognition steps (page_reader.h), which insert the blanks themselves.
    Status read() {
        std::vector<page_reader::TreeLine> lines;
        for (const LineRec &lr : line_recs_)
            lines.push_back({lr.line, sb_recs_[lr.sb], lr.down, blank_size(lr), origin(lr)});
        const Status st = page_reader::read_tree(page(), img_, tree_, lines, options_, result_, reads_, error_);
        timer_.lap("recognition");
        return st;
    }

    Status dump() {
        if (!options_.dump_path.empty()) {
            if (DumpBlockListInformationToFile(tree_, options_.dump_path.c_str()) != 1) {
                error_ = "cannot write the dump file " + options_.dump_path;
                return dump_failed;
            }
            result_.dumped = true;
        }
        timer_.lap("dump");
        return ok;
    }

    // The counts, the lines' figures and, with keep_boxes, every box.
    void figures() {
        collect(tree_, held_);
        result_.blocks = int(held_.blocks.size());
        result_.subblocks = int(held_.subblocks.size());
        result_.lines = int(held_.lines.size());
        result_.words = int(held_.words.size());
        for (const void *p : held_.chars) {
            const bool blank = static_cast<const char_node *>(p)->char_type == OCRK_CHAR_BLANK;
            ++(blank ? result_.blanks : result_.characters);
        }
        int most = -1;
        for (size_t s = 0; s < result_.subblock_figures.size(); ++s)
            if (result_.subblock_figures[s].characters > most) {
                most = result_.subblock_figures[s].characters;
                result_.main_subblock = int(s);
            }
        const bool keep = options_.keep_boxes;
        std::unordered_map<const line_node *, const page_reader::LineRead *> read_of;
        for (const auto &[line, read] : reads_) read_of.emplace(line, &read);
        for (block_node *b = tree_; b; b = b->next) {
            if (keep) result_.block_boxes.push_back(b->ori_coord);
            for (subblock_node *s = b->subblock_list; s; s = s->next) {
                if (keep) result_.subblock_boxes.push_back(s->ori_coord);
                for (line_node *l = s->line_list; l; l = l->next) {
                    if (keep) result_.line_boxes.push_back(l->ori_coord);
                    LineFigures lf;
                    lf.box = to_input(page_, l->ori_coord);
                    lf.direction = l->direction == OCRK_DIR_VERTICAL ? 'v' : 'h';
                    if (const auto it = read_of.find(l); it != read_of.end()) {
                        lf.text = it->second->text;
                        lf.confidence = it->second->confidence;
                        lf.field = it->second->field;
                    }
                    for (char_node *c = l->char_list; c; c = c->next) {
                        if (c->char_type == OCRK_CHAR_BLANK) continue;
                        lf.chars.push_back(to_input(page_, c->ori_coord));
                        if (!keep) continue;
                        result_.char_boxes.push_back(c->ori_coord);
                        for (cpnt_node *p = c->cpnt_list; p; p = p->next) result_.cpnt_boxes.push_back(cpnt_box(p));
                    }
                    result_.line_figures.push_back(std::move(lf));
                }
            }
        }
    }

    // block_free on the page, then the pool check, then the bank.
    Status release_and_check() {
        release(tree_);
        tree_ = nullptr;
        PoolCheck &pc = result_.pools;
        pc.blocks = long(held_.blocks.size());
        pc.subblocks = long(held_.subblocks.size());
        pc.lines = long(held_.lines.size());
        pc.words = long(held_.words.size());
        pc.chars = long(held_.chars.size());
        pc.cpnts = long(held_.cpnts.size());
        struct Check {
            const char *what;
            bool ok;
        } const checks[] = {
            {"block", came_back<block_node>(held_.blocks, block_alloc, block_free)},
            {"subblock", came_back<subblock_node>(held_.subblocks, subblock_alloc, subblock_free)},
            {"line", came_back<line_node>(held_.lines, line_alloc, line_free)},
            {"word", came_back<word_node>(held_.words, word_alloc, word_free)},
            {"character", came_back<char_node>(held_.chars, char_alloc, char_free)},
            {"component", came_back<cpnt_node>(held_.cpnts, cpnt_alloc, cpnt_free)},
        };
        pc.all_returned = true;
        for (const Check &c : checks)
            if (!c.ok && pc.all_returned) {
                pc.all_returned = false;
                pc.problem = std::string("a ") + c.what + " record did not come back to its pool";
            }
        mem_free_bank(bank_);
        bank_ = -1;
        timer_.lap("release");
        if (!pc.all_returned) {
            error_ = pc.problem;
            return records_lost;
        }
        return ok;
    }

    bool pool_full_ = false;
    const Page &page_;
    Page own_;               // the page with its reverse bands turned over,
    bool reversed_ = false;  // when it has one
    const Options &options_;
    Result &result_;
    std::string &error_;
    Timer timer_;
    int bank_ = -1;
    bank_image img_{};
    block_node *tree_ = nullptr;
    cpnt_node *extracted_ = nullptr;  // the extraction's list, until it is taken apart
    std::vector<cpnt_node *> cpnts_;  // then every component, and whether it is placed
    std::vector<char> placed_;        // (in the tree, or given back)
    std::vector<Box> boxes_;
    std::vector<grouping::Kind> kinds_;
    std::vector<grouping::Line> lines_;
    std::vector<subblock_node *> sb_recs_;
    std::vector<std::vector<int>> sb_lines_;  // each subblock's lines (indexes into lines_)
    std::vector<LineRec> line_recs_;
    std::vector<std::pair<const line_node *, page_reader::LineRead>> reads_;  // what was read of each line
    Records held_;
};

}  // namespace

Box to_input(const Page &page, const Box &box) {
    return page.turned_by == 0 ? box : grouping::turned_back(box, page.turned_by, page.width, page.height);
}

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

namespace {

// Bands: a page that holds more than the pools is read in two bands, each
// again in two while it still does (split_row says where), down to bands of
// min_band rows, at most max_depth times (64 bands).
constexpr int min_band = 64, max_depth = 6;

Box moved(Box b, int dy) {
    b.top += dy;
    b.bottom += dy;
    return b;
}

// Rows from..to (exclusive) of page as a page of their own, not turned (its
// boxes are those of the straightened page, from..to).
Page band_of(const Page &page, int from, int to) {
    Page b;
    b.width = page.width;
    b.height = to - from;
    b.bytes_per_row = page.bytes_per_row;
    b.dpi = page.dpi;
    b.binarization = page.binarization;
    b.bits.assign(page.bits.begin() + long(size_t(from) * size_t(page.bytes_per_row)),
                  page.bits.begin() + long(size_t(to) * size_t(page.bytes_per_row)));
    if (page.grey.size() == size_t(page.width) * size_t(page.height))
        b.grey.assign(page.grey.begin() + long(size_t(from) * size_t(page.width)),
                      page.grey.begin() + long(size_t(to) * size_t(page.width)));
    return b;
}

// The ink of row y of page (its set bits).
long row_ink(const Page &page, int y) {
    long ink = 0;
    const uint8_t *row = page.row(y);
    for (int k = 0; k < page.bytes_per_row; ++k) ink += __builtin_popcount(row[k]);
    return ink;
}

// The row to split rows from..to at, the first of the lower band: the middle
// of the widest run of rows without ink in the middle half of the rows (of
// runs as wide, the one nearest the middle), so that no line is cut and the
// gap between two lines wins over the blank rows inside a line's characters;
// failing one there, the same in the middle three quarters; failing that (a
// page whose every row there holds ink), the row of least ink of the middle
// half, where a line across the split becomes two lines, one in each band.
int split_row(const Page &page, int from, int to) {
    const int n = to - from, centre = from + n / 2;
    const int wide_lo = from + n / 8, wide_hi = to - n / 8;
    std::vector<long> ink(size_t(std::max(0, wide_hi - wide_lo)));
    for (int y = wide_lo; y < wide_hi; ++y) ink[size_t(y - wide_lo)] = row_ink(page, y);
    const auto at = [&](int y) { return ink[size_t(y - wide_lo)]; };
    for (const int part : {4, 8}) {  // the middle half, then the middle three quarters
        const int lo = from + n / part, hi = to - n / part;
        int best = -1, best_run = 0;
        for (int y = lo; y < hi;) {
            if (at(y) != 0) {
                ++y;
                continue;
            }
            int end = y;
            while (end < hi && at(end) == 0) ++end;
            const int run = end - y, mid = y + run / 2;
            if (run > best_run || (run == best_run && std::abs(mid - centre) < std::abs(best - centre))) {
                best = mid;
                best_run = run;
            }
            y = end;
        }
        if (best >= 0) return best;
    }
    int best = centre;
    for (int y = from + n / 4; y < to - n / 4; ++y)
        if (at(y) < at(best)) best = y;
    return best;
}

// What a band found, added to what the page has (boxes moved down by top and,
// where the page gives input-image boxes, turned back with it).
void add_band(const Page &page, int top, const Result &band, Result &into) {
    into.blocks += band.blocks;
    into.subblocks += band.subblocks;
    into.lines += band.lines;
    into.words += band.words;
    into.characters += band.characters;
    into.blanks += band.blanks;
    into.components += band.components;
    if (band.main_subblock >= 0 &&
        (into.main_subblock < 0 || band.subblock_figures[size_t(band.main_subblock)].characters >
                                       into.subblock_figures[size_t(into.main_subblock)].characters))
        into.main_subblock = int(into.subblock_figures.size()) + band.main_subblock;
    for (SubblockFigures f : band.subblock_figures) {
        f.box = moved(f.box, top);
        into.subblock_figures.push_back(f);
    }
    for (LineFigures l : band.line_figures) {
        l.box = to_input(page, moved(l.box, top));
        for (Box &c : l.chars) c = to_input(page, moved(c, top));
        into.line_figures.push_back(std::move(l));
    }
    for (Graphic g : band.graphics) {
        g.box = to_input(page, moved(g.box, top));
        into.graphics.push_back(std::move(g));
    }
    for (const Step &st : band.steps) {
        bool found = false;
        for (Step &have : into.steps)
            if (std::strcmp(have.name, st.name) == 0) {
                have.ms += st.ms;
                found = true;
            }
        if (!found) into.steps.push_back(st);
    }
    PoolCheck &pc = into.pools;
    pc.blocks += band.pools.blocks;
    pc.subblocks += band.pools.subblocks;
    pc.lines += band.pools.lines;
    pc.words += band.pools.words;
    pc.chars += band.pools.chars;
    pc.cpnts += band.pools.cpnts;
    if (!band.pools.all_returned && pc.all_returned) {
        pc.all_returned = false;
        pc.problem = band.pools.problem;
    }
    into.dumped = into.dumped || band.dumped;
    into.char_size = std::max(into.char_size, band.char_size);
    for (auto [from, to] : {std::make_pair(&band.block_boxes, &into.block_boxes),
                            std::make_pair(&band.subblock_boxes, &into.subblock_boxes),
                            std::make_pair(&band.line_boxes, &into.line_boxes),
                            std::make_pair(&band.char_boxes, &into.char_boxes),
                            std::make_pair(&band.cpnt_boxes, &into.cpnt_boxes),
                            std::make_pair(&band.graphic_boxes, &into.graphic_boxes)})
        for (const Box &b : *from) to->push_back(moved(b, top));
    into.read = into.read || band.read;
    into.text += band.text;
    into.code_text += band.code_text;
    page_fields::Fields &f = into.fields;
    const page_fields::Fields &g = band.fields;
    for (auto [a, b] : {std::make_pair(&f.name, &g.name), std::make_pair(&f.title, &g.title),
                        std::make_pair(&f.company, &g.company), std::make_pair(&f.address, &g.address)})
        if (a->empty()) *a = *b;
    for (auto [a, b] : {std::make_pair(&f.phone, &g.phone), std::make_pair(&f.mobile, &g.mobile),
                        std::make_pair(&f.fax, &g.fax), std::make_pair(&f.email, &g.email),
                        std::make_pair(&f.url, &g.url)})
        a->insert(a->end(), b->begin(), b->end());
}

// Rows from..to of page in bands, into result; pool_full tells a band that
// still holds more than the pools.
Status run_bands(const Page &page, int from, int to, int depth, const Options &options, Result &result,
                 std::string &error) {
    Result r;
    Status st;
    bool full;
    // the band's result under a name of its own, when the caller gives one
    Options band_options = options;
    const bool own_result = !options.result_image.empty() && options.band_result_image;
    if (own_result) {
        band_options.result_image = options.band_result_image();
        if (band_options.result_image.empty()) {
            error = "no name could be had for a band's result";
            return kernel_failed;
        }
    }
    {
        // the band's records all go back before the next band resets the pools
        const Page band = band_of(page, from, to);
        Flow flow(band, band_options, r, error);
        st = flow.run();
        full = flow.pool_full();
    }
    if (st == ok) {
        add_band(page, from, r, result);
        if (own_result) result.result_parts.push_back(band_options.result_image);
        return ok;
    }
    if (!full || depth >= max_depth || to - from < 2 * min_band) return st;
    const int at = split_row(page, from, to);
    if (const Status a = run_bands(page, from, at, depth + 1, options, result, error); a != ok) return a;
    return run_bands(page, at, to, depth + 1, options, result, error);
}

}  // namespace

Status run(const Page &page, const Options &options, Result &result, std::string &error) {
    result = Result{};
    {
        Flow flow(page, options, result, error);
        const Status st = flow.run();
        if (st == ok || !flow.pool_full() || page.height < 2 * min_band) return st;
    }
    // the page holds more than the pools: in bands, each read as a page
    result = Result{};
    result.pools.all_returned = true;
    const int at = split_row(page, 0, page.height);
    std::string why;
    Status st = run_bands(page, 0, at, 1, options, result, why);
    if (st == ok) st = run_bands(page, at, page.height, 1, options, result, why);
    if (st != ok) {
        error = why + " (also in bands of the page)";
        return st;
    }
    result.bands = true;
    return ok;
}

}  // namespace page_flow
