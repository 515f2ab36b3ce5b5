// sweep_record_calls.cpp - the calls of the failure-path sweep that build or
// change the caller's records: the six copies, the blank and tab characters,
// merging sub-blocks, splitting a line, blanks into a tab line, the boundary
// between two characters and the line appends.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ocrkernel/ocrkernel.h"
#include "records/pools.h"
#include "sweep_calls.h"
#include "tree_fixture.h"

using namespace ocrk::detail;

namespace ocrk_test::sweep {
namespace {

Walk joined(std::initializer_list<Walk> parts) {
    Walk w;
    for (const Walk &p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
}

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

}  // namespace

std::vector<SweepCase> record_sweep_cases() {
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
    return v;
}

Call *new_boundary_call(int wider) { return new BoundaryCall(wider); }

}  // namespace ocrk_test::sweep
