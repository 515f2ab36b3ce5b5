// The failure-path sweep. Every exported function that takes records, heap
// blocks, image rows or mappings, or writes a file, is called with its n-th take
// failing, for n = 1, 2, ... until a call no longer reaches the failure, and then
// it must succeed exactly as it does untouched. A take fails in one of these
// ways:
//   pool       the pool is left with n - 1 free records and no bank can be opened
//   heap       the n-th OCR_malloc / OCR_realloc / AllocMatrix, once or from then on
//   rows       the n-th mem_get_bank (image rows), once or from then on
//   map        the n-th OCR_MemoryMap_short
//   files      the n-th OCR_fwrite, OCR_fclose or OCR_rename
// After every call the result is the function's failure value (or, for those
// that go on, what they leave), the caller's records are whole, every record of
// every pool is either held by the caller or on its free list, no heap block or
// mapping is left beyond those the caller owns, and nothing is printed but the
// failing pool's own messages.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecvt/code_pages.h"
#include "corral_testing.h"
#include "ocrkernel/ocrkernel.h"
#include "pool_fixture.h"
#include "portable_files.h"
#include "records/pools.h"
#include "tree_fixture.h"

using namespace ocrk::detail;
using namespace ocrk_test;

namespace {

// ---- what fails ----------------------------------------------------------------

enum SiteKind { POOL, HEAP_ONCE, HEAP_FROM, ROWS_ONCE, ROWS_FROM, MAP_ONCE, WRITE_ONCE, CLOSE_ONCE, RENAME_ONCE };

struct Site {
    SiteKind kind;
    Kind pool = K_BLOCK; // the pool that runs short, for POOL
};

std::string site_name(const Site &s) {
    switch (s.kind) {
    case POOL: return std::string(kind_names[s.pool]) + "_pool";
    case HEAP_ONCE: return "heap_once";
    case HEAP_FROM: return "heap_from_then_on";
    case ROWS_ONCE: return "row_once";
    case ROWS_FROM: return "rows_from_then_on";
    case MAP_ONCE: return "mapping";
    case WRITE_ONCE: return "write";
    case CLOSE_ONCE: return "close";
    case RENAME_ONCE: return "rename";
    }
    return "";
}

int corral_kind(SiteKind k) {
    switch (k) {
    case HEAP_ONCE:
    case HEAP_FROM: return CORRAL_FAULT_HEAP;
    case ROWS_ONCE:
    case ROWS_FROM: return CORRAL_FAULT_BANK_GET;
    case WRITE_ONCE: return CORRAL_FAULT_WRITE;
    case CLOSE_ONCE: return CORRAL_FAULT_CLOSE;
    case RENAME_ONCE: return CORRAL_FAULT_RENAME;
    default: return CORRAL_FAULT_MAP;
    }
}

void *take_record(Kind k) {
    switch (k) {
    case K_BLOCK: return block_node_get();
    case K_SUBBLOCK: return subblock_node_get();
    case K_LINE: return line_node_get();
    case K_CHAR: return char_node_get();
    case K_CPNT: return cpnt_node_get();
    default: return word_node_get();
    }
}

void put_record(Kind k, void *r) {
    switch (k) {
    case K_BLOCK: block_node_put(static_cast<block_node *>(r)); break;
    case K_SUBBLOCK: subblock_node_put(static_cast<subblock_node *>(r)); break;
    case K_LINE: line_node_put(static_cast<line_node *>(r)); break;
    case K_CHAR: char_node_put(static_cast<char_node *>(r)); break;
    case K_CPNT: cpnt_node_put(static_cast<cpnt_node *>(r)); break;
    default: word_node_put(static_cast<word_node *>(r)); break;
    }
}

// ---- what the caller holds ------------------------------------------------------

Walk joined(std::initializer_list<Walk> parts) {
    Walk w;
    for (const Walk &p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
}

// Every record of the six node pools is held by the caller or free.
void expect_every_record_accounted_for(const Walk &held) {
    for (int k = 0; k < K_KINDS; ++k) {
        const auto pk = static_cast<pool_kind>(k);
        EXPECT_EQ(count(held, static_cast<Kind>(k)) + pool_free_count(pk),
                  pool_bank_count(pk) * pool_cases[k].per_bank)
            << kind_names[k] << " records lost or doubled";
    }
}

// A page image in a corral bank: ink inside the given boxes (x0, y0, x1, y1).
// With wider > 0 the image claims that many bytes a row more than the bank holds.
struct PageImage {
    static constexpr int bytes_per_row = 6, rows = 16;
    bank_image img{};
    explicit PageImage(std::initializer_list<ocr_rect> ink, int wider = 0) {
        img = {mem_create_bank("SWEEP_PAGE", bytes_per_row, rows), bytes_per_row + wider, rows};
        for (int y = 0; y < rows; ++y) {
            auto *row = static_cast<uint8_t *>(mem_get_bank(img.handle, y, nullptr, 1));
            for (const ocr_rect &r : ink)
                for (int x = r.left; x <= r.right; ++x)
                    if (y >= r.top && y <= r.bottom) row[x >> 3] |= 0x80 >> (x & 7);
        }
    }
    ~PageImage() { mem_free_bank(img.handle); }
};

// The ink of the sweeps' page: a glyph, two split strokes, a glyph.
PageImage *new_page_image(int wider = 0) {
    return new PageImage({{2, 2, 8, 12}, {11, 3, 15, 11}, {24, 5, 27, 13}, {17, 2, 18, 6},
                          {22, 8, 33, 12}, {38, 2, 45, 13}, {30, 1, 31, 1}},
                         wider);
}

std::string bytes_of(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// ---- the calls -----------------------------------------------------------------

// One call of a function, set up afresh for every run.
struct Call {
    virtual ~Call() = default;
    virtual void build() = 0;                 // the caller's records, images and files
    virtual void call() = 0;
    virtual Walk held() const = 0;            // every record the caller holds
    virtual std::string outcome() const = 0;  // what the call left, without addresses
    // After a call whose failure was reached: its failure value, and the caller's
    // records whole. untouched is the outcome of the call without a failure.
    virtual void expect_failed(const Site &site, long n, const std::string &untouched) const = 0;
    virtual long heap_owned() const { return 0; } // heap blocks the caller owns now
    virtual std::string extra_message(const Site &) const { return ""; }
    virtual void release() = 0;
};

// The six copies, on a full test page.
struct CopyCall : Call {
    const CopyCase &c;
    block_node *page = nullptr;
    const void *src = nullptr;
    void *copy = nullptr;
    std::string before;
    explicit CopyCall(const CopyCase &cc) : c(cc) {}
    void build() override {
        page = PageBuilder(6).page();
        src = c.pick(page);
        before = snapshot(c.walk(src));
    }
    void call() override { copy = c.copy(src); }
    Walk held() const override { return copy ? joined({walk_page(page), c.walk(copy)}) : walk_page(page); }
    std::string outcome() const override { return copy ? shape(c.walk(copy)) : "null"; }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(snapshot(c.walk(src)), before) << "the source was written";
    }
    void release() override {
        if (copy) c.release(copy);
        free_page(page);
    }
};

// NewBlankChar and NewTabChar.
struct MarkCharCall : Call {
    bool tab;
    char_node *made = nullptr;
    explicit MarkCharCall(bool t) : tab(t) {}
    void build() override {}
    void call() override {
        made = tab ? NewTabChar() : NewBlankChar();
    }
    bool had() const { return made && made != OCRK_BAD_PTR; }
    Walk held() const override { return had() ? walk(made) : Walk{}; }
    std::string outcome() const override { return had() ? shape(walk(made)) : "none"; }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(static_cast<void *>(made), tab ? nullptr : OCRK_BAD_PTR);
    }
    void release() override {
        if (had()) char_free(made);
    }
};

struct MergeCall : Call {
    block_node *page = nullptr, *list = nullptr;
    int result = 0;
    std::string before;
    void build() override {
        list = page = PageBuilder(7).page();
        before = snapshot(walk_page(page));
    }
    void call() override { result = merge_subblocks(&list); }
    Walk held() const override { return walk_page(list); }
    std::string outcome() const override { return std::to_string(result) + shape(walk_page(list)); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(list, page);
        EXPECT_EQ(snapshot(walk_page(page)), before) << "the page was changed";
    }
    std::string extra_message(const Site &s) const override {
        return s.pool == K_SUBBLOCK ? "subblock_alloc() error\n" : "";
    }
    void release() override { free_page(list); }
};

struct SeparateCall : Call {
    block_node *page = nullptr;
    int result = 0;
    std::string before;
    void build() override {
        page = PageBuilder(8).page();
        before = snapshot(walk_page(page));
    }
    void call() override {
        line_node *l = page->subblock_list->line_list;
        result = SeparateTwoLine(l, l->char_list->next);
    }
    Walk held() const override { return walk_page(page); }
    std::string outcome() const override { return std::to_string(result) + shape(walk_page(page)); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(snapshot(walk_page(page)), before) << "the line was changed";
    }
    void release() override { free_page(page); }
};

// A character with one component, its working box left .. right on row 10.
char_node *placed_char(int left, int right, int32_t code) {
    char_node *c = char_alloc();
    c->coord = c->ori_coord = {left, 10, right, 30};
    c->cand_count = 1;
    c->cand_code[0] = code;
    c->char_type = OCRK_CHAR_DOUBLE;
    c->cpnt_list = cpnt_alloc();
    return c;
}

// Blanks into a tab line: five in each of two gaps, six in front (size 20).
struct BlanksCall : Call {
    line_node *line = nullptr;
    std::vector<char_node *> chars;
    int result = 0;
    void build() override {
        line = line_alloc();
        line->char_size = 20;
        line->ori_coord = {100, 10, 259, 30};
        chars = {placed_char(100, 119, 500), placed_char(170, 189, 501), placed_char(240, 259, 502)};
        line->char_list = chars[0];
        chars[0]->next = chars[1];
        chars[1]->next = chars[2];
    }
    void call() override { result = find_max_tabline_space_num(line, 20, 0, 40); }
    Walk held() const override { return walk(line); }
    std::string outcome() const override { return std::to_string(result) + shape(walk(line)); }
    void expect_failed(const Site &, long n, const std::string &) const override {
        EXPECT_EQ(result, 1);
        // the characters of the line in their order, with the n - 1 blanks there were
        std::vector<char_node *> kept;
        long blanks = 0;
        for (char_node *c = line->char_list; c; c = c->next) {
            if (std::find(chars.begin(), chars.end(), c) != chars.end()) {
                kept.push_back(c);
                continue;
            }
            ++blanks;
            EXPECT_EQ(c->char_type, OCRK_CHAR_BLANK);
            EXPECT_EQ(c->cand_code[0], -32);
            EXPECT_EQ(c->cpnt_list, nullptr);
        }
        EXPECT_EQ(kept, chars);
        EXPECT_EQ(blanks, n - 1);
    }
    void release() override { line_free(line); }
};

// The cut between two characters moved to column 20 of the sweeps' page: two of
// the four components straddle it and are split.
struct BoundaryCall : Call {
    int wider;
    std::unique_ptr<PageImage> image;
    char_node *first = nullptr, *second = nullptr;
    std::vector<cpnt_node> originals;
    int result = 0;
    explicit BoundaryCall(int w = 0) : wider(w) {}
    static cpnt_node *cpnt(int left, int right, uint32_t id) {
        cpnt_node *q = cpnt_alloc();
        q->coord_left = q->ori_left = left;
        q->coord_right = q->ori_right = right;
        q->coord_top = q->ori_top = 1;
        q->coord_bottom = q->ori_bottom = 14;
        q->pixel_count = id;
        return q;
    }
    void build() override {
        image.reset(new_page_image(wider));
        first = char_alloc();
        second = char_alloc();
        first->cpnt_list = cpnt(2, 9, 1);
        first->cpnt_list->next = cpnt(11, 28, 2);
        second->cpnt_list = cpnt(16, 34, 3);
        second->cpnt_list->next = cpnt(38, 45, 4);
        originals.clear();
        for (const char_node *c : {first, second})
            for (const cpnt_node *q = c->cpnt_list; q; q = q->next) originals.push_back(*q);
    }
    void call() override { result = UpdateBoundaryBetweenCharacters(&image->img, first, second, 20, OCRK_DIR_HORIZONTAL); }
    Walk held() const override { return joined({walk(first), walk(second)}); }
    std::string outcome() const override { return std::to_string(result) + shape(held()); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, 1);
        // Each component is there once; a straddler whose split failed stays
        // whole, as it was, with the first character.
        std::vector<int> seen(originals.size() + 1, 0);
        int pieces = 0;
        for (const char_node *c : {first, second})
            for (const cpnt_node *q = c->cpnt_list; q; q = q->next) {
                ASSERT_GE(q->pixel_count, 1u);
                ASSERT_LE(q->pixel_count, originals.size());
                ++seen[q->pixel_count];
                cpnt_node was = originals[q->pixel_count - 1], now = *q;
                was.next = now.next = nullptr;
                if (std::memcmp(&was, &now, sizeof was) != 0) ++pieces;
                const bool straddles = was.ori_left < 20 && was.ori_right > 20;
                if (straddles && std::memcmp(&was, &now, sizeof was) == 0) {
                    EXPECT_EQ(c, first);
                }
            }
        for (size_t id = 1; id <= originals.size(); ++id) EXPECT_GE(seen[id], 1) << "component " << id << " lost";
        // two pieces of each split straddler; a failure leaves at least one whole
        EXPECT_LT(pieces, 4);
    }
    void release() override {
        char_free(first);
        char_free(second);
        image.reset();
    }
};

struct AppendStringCall : Call {
    line_node *line = nullptr;
    int result = 0;
    void build() override {
        line = line_alloc();
        line->char_list = placed_char(10, 20, 7);
        line->char_list->next = placed_char(30, 40, 8);
    }
    // "AB" and two BIG5 characters: four new characters
    void call() override { result = OCR_AppendStringToLineStructure("AB\xA4\xA4\xA4\xE5", 0x0102, line); }
    Walk held() const override { return walk(line); }
    std::string outcome() const override { return std::to_string(result) + shape(walk(line)); }
    void expect_failed(const Site &, long n, const std::string &) const override {
        EXPECT_EQ(result, 2 + n - 1) << "the characters there were are appended";
        EXPECT_EQ(line->char_count, result);
        EXPECT_EQ(GetNumberOfCharactersPerLine(line), result);
    }
    void release() override { line_free(line); }
};

struct AppendLineCall : Call {
    line_node *dst = nullptr, *src = nullptr;
    std::vector<char_node *> chars;
    int result = 0;
    void build() override {
        dst = line_alloc();
        src = line_alloc();
        chars = {placed_char(10, 20, -65), placed_char(30, 40, 100), placed_char(50, 60, 200)};
        dst->char_list = chars[0];
        src->char_list = chars[1];
        chars[1]->next = chars[2];
    }
    void call() override { result = OCR_AppendLine(dst, src); }
    Walk held() const override { return joined({walk(dst), walk(src)}); }
    std::string outcome() const override { return std::to_string(result) + shape(held()); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, 1);
        std::vector<char_node *> got;
        for (char_node *c = dst->char_list; c; c = c->next) got.push_back(c);
        EXPECT_EQ(got, chars) << "joined without the blank";
        EXPECT_EQ(src->char_list, nullptr);
        EXPECT_EQ(dst->char_count, 3);
    }
    void release() override {
        line_free(dst);
        line_free(src);
    }
};

struct ComponentsCall : Call {
    int wider;
    std::unique_ptr<PageImage> image;
    cpnt_node *list = nullptr;
    int result = 0;
    explicit ComponentsCall(int w = 0) : wider(w) {}
    void build() override {
        image.reset(new_page_image(wider));
        list = reinterpret_cast<cpnt_node *>(this); // must be written
    }
    void call() override { result = GetComponentsByConnectedNeighborExt(&image->img, nullptr, 0, &list); }
    Walk held() const override { return result ? walk_cpnt_list(list) : Walk{}; }
    std::string outcome() const override { return std::to_string(result) + shape(held()); }
    void expect_failed(const Site &, long, const std::string &untouched) const override {
        // The scan fetches the rows again to go faster; one failing there costs
        // nothing.
        if (result == 1 && outcome() == untouched) return;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(list, nullptr);
    }
    void release() override {
        for (cpnt_node *c = result ? list : nullptr; c;) {
            cpnt_node *next = c->next;
            cpnt_free(c);
            c = next;
        }
        image.reset();
    }
};

// binimg_profile by each method, and img_profile, over the sweeps' page.
struct ProfileCall : Call {
    int method, direction;
    bool direct;
    int wider;
    std::unique_ptr<PageImage> image;
    profile_cuts cuts{};
    int result = 0;
    ProfileCall(int m, int d, bool page_buffer, int w = 0) : method(m), direction(d), direct(page_buffer), wider(w) {}
    void build() override {
        image.reset(new_page_image(wider));
        cuts = {-1, nullptr, nullptr};
    }
    void call() override {
        const ocr_rect region{0, 0, 47, 15};
        if (direct) {
            std::vector<uint8_t> page;
            for (int y = 0; y < PageImage::rows; ++y) {
                const auto *row = static_cast<const uint8_t *>(mem_get_bank(image->img.handle, y, nullptr, 1));
                page.insert(page.end(), row, row + PageImage::bytes_per_row);
            }
            result = img_profile(page.data(), PageImage::bytes_per_row, &region, direction, &cuts, 40, 0);
        } else {
            result = binimg_profile(&image->img, &region, direction, method, &cuts, 20);
        }
    }
    Walk held() const override { return {}; }
    std::string outcome() const override {
        std::string s = std::to_string(result) + " " + std::to_string(cuts.count);
        if (result == 1 && cuts.count > 0) {
            s += bytes_of(cuts.pos, cuts.count * sizeof(int16_t));
            if (method != 1 && !direct) s += bytes_of(cuts.kind, cuts.count * sizeof(int16_t));
        }
        return s;
    }
    void expect_failed(const Site &, long, const std::string &untouched) const override {
        if (result == 1 && outcome() == untouched) return; // a failure that cost nothing
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(cuts.count == -1 || cuts.count == 0) << cuts.count;
    }
    long heap_owned() const override { return (cuts.pos != nullptr) + (cuts.kind != nullptr); }
    void release() override {
        OCR_free(cuts.pos);
        OCR_free(cuts.kind);
        image.reset();
    }
};

// A region of the sweeps' page cut out and enlarged twice; the second region
// reaches past the end of the rows, and below the last.
struct ExtractCall : Call {
    ocr_rect region;
    std::unique_ptr<PageImage> image;
    uint8_t *result = nullptr;
    int got = 0, width = -1, height = -1, stride = -1, left_x = -1;
    explicit ExtractCall(const ocr_rect &r) : region(r) {}
    void build() override {
        image.reset(new_page_image());
        result = reinterpret_cast<uint8_t *>(this); // must not be written on failure
        width = height = stride = left_x = -1;
    }
    void call() override {
        got = ExtractAndScalingInterestedAreaForBinaryImage(image->img.handle, &region, 2.0f, &result, &width,
                                                            &height, &stride, &left_x);
    }
    Walk held() const override { return {}; }
    std::string sizes() const {
        return std::to_string(got) + " " + std::to_string(width) + " " + std::to_string(height) + " " +
               std::to_string(stride) + " " + std::to_string(left_x);
    }
    std::string outcome() const override {
        return sizes() + (got == 1 ? bytes_of(result, static_cast<size_t>(stride) * height) : "");
    }
    void expect_failed(const Site &site, long, const std::string &untouched) const override {
        if (site.kind == ROWS_ONCE || site.kind == ROWS_FROM) {
            // a row the bank does not give is blank
            EXPECT_EQ(got, 1);
            EXPECT_EQ(sizes(), untouched.substr(0, sizes().size()));
            return;
        }
        EXPECT_EQ(got, 0);
        EXPECT_EQ(result, reinterpret_cast<const uint8_t *>(this)) << "an output was written";
        EXPECT_EQ(sizes(), "0 -1 -1 -1 -1") << "an output was written";
    }
    long heap_owned() const override { return got == 1; }
    void release() override {
        if (got == 1) FreeExtractedImageBuffer(result);
        image.reset();
    }
};

// A buffer of the caller's made readable as special bank 3.
struct TransferCall : Call {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(6 * 16, 0x5A);
    int handle = -7, got = 0;
    void build() override { handle = -7; }
    void call() override { got = TransferImageBufferToBank(buffer.data(), 3, 6, 16, &handle); }
    Walk held() const override { return {}; }
    std::string outcome() const override {
        std::string s = std::to_string(got);
        for (int r = 0; got == 1 && r <= 16; ++r) {
            const auto *row = static_cast<const uint8_t *>(mem_get_bank(handle, r, nullptr, 1));
            s += " " + (row ? std::to_string(row - buffer.data()) : std::string("none"));
        }
        return s;
    }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(got, 0);
        EXPECT_EQ(handle, -7) << "the handle was written";
        EXPECT_EQ(mem_get_bank(mem_bank_info(mem_get_special_bank(3))->handle, 0, nullptr, 1), nullptr)
            << "the bank was changed";
    }
    long heap_owned() const override { return got == 1; } // the bank's segment table
    void release() override {
        if (got == 1) mem_free_bank(handle);
    }
};

std::string letters(size_t n, unsigned seed) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += static_cast<char>('a' + (seed >> 16) % 7);
    }
    return s;
}

// Strings past the 256 bytes that the similarity keeps without the heap.
struct SimilarityCall : Call {
    bool table;
    std::string a = letters(300, 1), b = letters(320, 2), records;
    int32_t result = 0, best = -7;
    explicit SimilarityCall(bool t) : table(t) {
        for (unsigned k = 0; k < 3; ++k) records += letters(320 + k, 3 + k) + std::string(80 - k, '\0');
    }
    void build() override { best = -7; }
    void call() override {
        result = table ? most_similar_str_in_db(a.c_str(), records.data(), 400, 0, 2, 0, &best)
                       : str_similarity(a.c_str(), b.c_str());
    }
    Walk held() const override { return {}; }
    std::string outcome() const override { return std::to_string(result) + " " + std::to_string(best); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(best, -7) << "out was written";
    }
    void release() override {}
};

// EncodingFile and DecodingFile over a file of 2000 bytes, into another file or
// in place. A failure leaves the destination as it was (in place, the source)
// and no other file in the folder.
struct EncodingCall : Call {
    bool decode, in_place;
    std::string dir;
    int result = 0;
    EncodingCall(bool d, bool same) : decode(d), in_place(same) {}
    std::string path(const char *name) const { return dir + "/" + name; }
    std::string destination() const { return path(in_place ? "source" : "destination"); }
    std::string as_it_was() const { return in_place ? letters(2000, 9) : "as it was"; }
    static void write(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string read(const std::string &p) { return read_bytes(p); }
    std::string names() const {
        std::vector<std::string> v;
        for (const auto &e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        std::string all;
        for (const std::string &n : v) all += n + " ";
        return all;
    }
    void build() override {
        dir = make_temp_dir(::testing::TempDir(), "ocrk_sweep_");
        ASSERT_FALSE(dir.empty());
        write(path("source"), letters(2000, 9));
        if (!in_place) write(path("destination"), "as it was");
    }
    void call() override {
        result = (decode ? DecodingFile : EncodingFile)(path("source").c_str(), destination().c_str());
    }
    Walk held() const override { return {}; }
    std::string outcome() const override { return std::to_string(result) + names() + read(destination()); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(read(destination()) == as_it_was()) << "the destination was changed";
        EXPECT_EQ(names(), in_place ? "source " : "destination source ") << "a file was left behind";
    }
    void release() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A BIG5 text through the mapped code-table file of code page 950.
struct CodeTableCall : Call {
    uint16_t units[8] = {};
    int32_t result = 0;
    bool mapped = false;
    void build() override {
        std::fill(std::begin(units), std::end(units), uint16_t{0});
        release_code_table();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        std::string folder = std::string(OCRK_SOURCE_DIR) + "/data/codetables/";
        if (const char *env = std::getenv("OCRK_SOURCE_DIR"); env && *env) folder = std::string(env) + "/data/codetables/";
        ASSERT_EQ(set_code_converte_path(folder.c_str()), 1);
    }
    void call() override {
        result = OCR_MultiByteToWideChar(950, 0, "\xA4\xA4\xA4\xE5" "A", 5, units, 8);
        mapped = selected_code_table().selected;
    }
    Walk held() const override { return {}; }
    std::string outcome() const override { return std::to_string(result) + bytes_of(units, sizeof units); }
    void expect_failed(const Site &, long, const std::string &untouched) const override {
        // the platform converts instead, to the same units
        EXPECT_EQ(outcome(), untouched);
        EXPECT_FALSE(mapped);
        EXPECT_EQ(corral_live_mappings(), 0);
    }
    void release() override {
        release_code_table();
        close_code_converter();
    }
};

// ---- the sweep -----------------------------------------------------------------

struct SweepCase {
    std::string name;
    std::function<Call *()> make;
    std::vector<Site> sites;
};

std::vector<Site> pools_of(std::initializer_list<Kind> kinds) {
    std::vector<Site> s;
    for (Kind k : kinds) s.push_back({POOL, k});
    return s;
}

std::vector<Site> plus(std::vector<Site> a, std::initializer_list<SiteKind> kinds) {
    for (SiteKind k : kinds) a.push_back({k});
    return a;
}

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> v;
    for (const CopyCase &c : copy_cases) {
        // the pools of the records the source holds
        std::vector<Site> sites;
        const bool list = c.whole_list;
        const bool block = !list && std::strcmp(c.name, "duplicate_block") == 0;
        const bool subblock = block || std::strcmp(c.name, "duplicate_subblock") == 0;
        const bool line = subblock || std::strcmp(c.name, "duplicate_line") == 0;
        const bool chr = line || std::strcmp(c.name, "duplicate_char") == 0;
        const bool word = subblock || std::strcmp(c.name, "duplicate_word") == 0;
        if (block) sites.push_back({POOL, K_BLOCK});
        if (subblock) sites.push_back({POOL, K_SUBBLOCK});
        if (line) sites.push_back({POOL, K_LINE});
        if (chr) sites.push_back({POOL, K_CHAR});
        if (word) sites.push_back({POOL, K_WORD});
        sites.push_back({POOL, K_CPNT});
        v.push_back({c.name, [&c] { return new CopyCall(c); }, sites});
    }
    const std::initializer_list<SiteKind> heap_and_rows = {HEAP_ONCE, HEAP_FROM, ROWS_ONCE, ROWS_FROM};
    v.push_back({"NewBlankChar", [] { return new MarkCharCall(false); }, pools_of({K_CHAR})});
    v.push_back({"NewTabChar", [] { return new MarkCharCall(true); }, pools_of({K_CHAR})});
    v.push_back({"merge_subblocks", [] { return new MergeCall; }, pools_of({K_SUBBLOCK, K_BLOCK})});
    v.push_back({"SeparateTwoLine", [] { return new SeparateCall; }, pools_of({K_LINE})});
    v.push_back({"find_max_tabline_space_num", [] { return new BlanksCall; }, pools_of({K_CHAR})});
    v.push_back({"UpdateBoundaryBetweenCharacters", [] { return new BoundaryCall; },
                 plus(pools_of({K_CPNT}), heap_and_rows)});
    v.push_back({"OCR_AppendStringToLineStructure", [] { return new AppendStringCall; }, pools_of({K_CHAR})});
    v.push_back({"OCR_AppendLine", [] { return new AppendLineCall; }, pools_of({K_CHAR})});
    v.push_back({"GetComponentsByConnectedNeighborExt", [] { return new ComponentsCall; },
                 plus(pools_of({K_CPNT}), heap_and_rows)});
    for (int m = 1; m <= 3; ++m)
        for (int d : {OCRK_DIR_VERTICAL, OCRK_DIR_HORIZONTAL})
            v.push_back({"binimg_profile_method" + std::to_string(m) + (d == OCRK_DIR_VERTICAL ? "_v" : "_h"),
                         [m, d] { return new ProfileCall(m, d, false); }, plus({}, heap_and_rows)});
    v.push_back({"img_profile", [] { return new ProfileCall(1, OCRK_DIR_VERTICAL, true); }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    v.push_back({"ExtractAndScalingInterestedAreaForBinaryImage", [] { return new ExtractCall({3, 1, 44, 14}); },
                 plus({}, heap_and_rows)});
    v.push_back({"ExtractAndScalingInterestedAreaForBinaryImage_past_the_rows",
                 [] { return new ExtractCall({27, 9, 71, 19}); }, plus({}, heap_and_rows)});
    v.push_back({"TransferImageBufferToBank", [] { return new TransferCall; }, plus({}, {HEAP_ONCE})});
    v.push_back({"str_similarity", [] { return new SimilarityCall(false); }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    v.push_back({"most_similar_str_in_db", [] { return new SimilarityCall(true); }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    for (const bool decode : {false, true})
        for (const bool in_place : {false, true})
            v.push_back({std::string(decode ? "DecodingFile" : "EncodingFile") + (in_place ? "_in_place" : ""),
                         [decode, in_place] { return new EncodingCall(decode, in_place); },
                         plus({}, {HEAP_ONCE, WRITE_ONCE, CLOSE_ONCE, RENAME_ONCE})});
    v.push_back({"OCR_MultiByteToWideChar", [] { return new CodeTableCall; }, plus({}, {MAP_ONCE})});
    return v;
}

struct SweepParam {
    std::string name;
    std::function<Call *()> make;
    Site site;
};

void PrintTo(const SweepParam &p, std::ostream *os) { *os << p.name; }

std::vector<SweepParam> sweep_params() {
    std::vector<SweepParam> v;
    for (const SweepCase &c : sweep_cases())
        for (const Site &s : c.sites) v.push_back({c.name + "_" + site_name(s), c.make, s});
    return v;
}

struct Sweep : PoolFixture, ::testing::WithParamInterface<SweepParam> {
    // The printed text of k >= 1 failing takes of the pool, with extra after each.
    static bool only_pool_messages(const std::string &printed, Kind k, const std::string &extra) {
        const PoolCase &p = pool_cases[k];
        const std::string one = std::string(p.open_msg) + p.empty_msg + p.alloc_msg + extra;
        if (printed.empty() || printed.size() % one.size() != 0) return false;
        for (size_t at = 0; at < printed.size(); at += one.size())
            if (printed.compare(at, one.size(), one) != 0) return false;
        return true;
    }

    // One call with the site failing at n (0: nothing fails). Answers whether the
    // failure was reached; the outcome of a call that did not reach it is stored.
    bool run(Call &c, const Site &site, long n, const std::string &untouched, std::string *outcome) {
        ResetMemoryManagementSystem();
        const long heap_at_start = corral_live_heap_blocks();
        const int maps_at_start = corral_live_mappings();
        c.build();
        const long heap_before = corral_live_heap_blocks();

        std::vector<void *> held_back;
        if (n > 0 && site.kind == POOL) {
            const auto k = static_cast<pool_kind>(site.pool);
            for (int left = pool_free_count(k); left > n - 1; --left) held_back.push_back(take_record(site.pool));
            corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
        } else if (n > 0) {
            corral_fault_arm(corral_kind(site.kind), n, site.kind == HEAP_FROM || site.kind == ROWS_FROM);
        }
        console();
        c.call();
        const bool reached = n > 0 && (site.kind == POOL ? corral_fault_calls(CORRAL_FAULT_BANK_CREATE) > 0
                                                         : corral_fault_calls(corral_kind(site.kind)) >= n);
        corral_fault_disarm_all();
        for (void *r : held_back) put_record(site.pool, r);
        const std::string printed = console();

        expect_every_record_accounted_for(c.held());
        EXPECT_EQ(corral_live_heap_blocks(), heap_before + c.heap_owned()) << "a heap block leaked";
        if (!reached) {
            EXPECT_EQ(printed, "");
            *outcome = c.outcome();
        } else {
            c.expect_failed(site, n, untouched);
            if (site.kind == POOL)
                EXPECT_TRUE(only_pool_messages(printed, site.pool, c.extra_message(site))) << printed;
            else
                EXPECT_EQ(printed, "");
        }
        c.release();
        expect_every_record_accounted_for({});
        EXPECT_EQ(corral_live_heap_blocks(), heap_at_start);
        EXPECT_EQ(corral_live_mappings(), maps_at_start);
        return reached;
    }
};

TEST_P(Sweep, EveryFailingTakeLeavesTheCallerWholeUntilTheCallSucceedsUntouched) {
    const SweepParam &p = GetParam();
    std::unique_ptr<Call> c(p.make());
    std::string untouched;
    ASSERT_FALSE(run(*c, p.site, 0, "", &untouched));
    long n = 1;
    for (;; ++n) {
        SCOPED_TRACE("take " + std::to_string(n) + " fails");
        ASSERT_LT(n, 1000) << "the sweep does not end";
        std::string outcome;
        if (!run(*c, p.site, n, untouched, &outcome)) {
            EXPECT_EQ(outcome, untouched) << "the call did not succeed as it does untouched";
            break;
        }
        if (HasFatalFailure() || HasFailure()) break;
    }
    EXPECT_GT(n, 1) << "the call never reached a take of this kind";
}

INSTANTIATE_TEST_SUITE_P(Calls, Sweep, ::testing::ValuesIn(sweep_params()),
                         [](const ::testing::TestParamInfo<SweepParam> &info) { return info.param.name; });

// ---- images wider than their banks -------------------------------------------------

// A call on a page image that claims one byte a row more than its bank holds,
// and its result when refused.
struct RefusalParam {
    std::string name;
    std::function<Call *()> make;
    std::string result; // the outcome's text before the caller's records
};

void PrintTo(const RefusalParam &p, std::ostream *os) { *os << p.name; }

std::vector<RefusalParam> refusal_params() {
    std::vector<RefusalParam> v{
        {"GetComponentsByConnectedNeighborExt", [] { return new ComponentsCall(1); }, "0"},
        {"UpdateBoundaryBetweenCharacters", [] { return new BoundaryCall(1); }, "1"},
    };
    for (int m = 1; m <= 3; ++m)
        for (int d : {OCRK_DIR_VERTICAL, OCRK_DIR_HORIZONTAL})
            v.push_back({"binimg_profile_method" + std::to_string(m) + (d == OCRK_DIR_VERTICAL ? "_v" : "_h"),
                         [m, d] { return new ProfileCall(m, d, false, 1); }, "0 -1"});
    return v;
}

struct WiderThanItsBank : PoolFixture, ::testing::WithParamInterface<RefusalParam> {};

// Refused before anything is taken: with bank creation, row fetches and heap
// blocks all failing from the first, the call reaches none of them, answers its
// failure value and leaves the caller's records as they were.
TEST_P(WiderThanItsBank, IsRefusedBeforeAnythingIsTaken) {
    const RefusalParam &p = GetParam();
    std::unique_ptr<Call> c(p.make());
    ResetMemoryManagementSystem();
    c->build();
    const Walk before = c->held();
    const std::string bytes_before = snapshot(before);
    const long heap_before = corral_live_heap_blocks();
    const int kinds[] = {CORRAL_FAULT_BANK_CREATE, CORRAL_FAULT_BANK_GET, CORRAL_FAULT_HEAP};
    for (int kind : kinds) corral_fault_arm(kind, 1, 1);
    console();
    c->call();
    for (int kind : kinds) EXPECT_EQ(corral_fault_calls(kind), 0) << "a take of kind " << kind << " was reached";
    corral_fault_disarm_all();
    EXPECT_EQ(console(), "");
    EXPECT_EQ(c->outcome(), p.result + shape(before));
    EXPECT_EQ(snapshot(c->held()), bytes_before) << "the caller's records were changed";
    EXPECT_EQ(corral_live_heap_blocks(), heap_before);
    expect_every_record_accounted_for(c->held());
    c->release();
}

INSTANTIATE_TEST_SUITE_P(Calls, WiderThanItsBank, ::testing::ValuesIn(refusal_params()),
                         [](const ::testing::TestParamInfo<RefusalParam> &info) { return info.param.name; });

}  // namespace
