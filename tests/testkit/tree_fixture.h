// tree_fixture.h - what the tree tests share: a page builder that fills every
// byte of every record, a walker that lists a tree's records in a fixed order,
// and the views of a walk the tests compare (raw bytes, shape without links,
// record counts, shared records). Public headers only.
#ifndef OCRK_TESTS_TREE_FIXTURE_H
#define OCRK_TESTS_TREE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ocrkernel/records.h"

namespace ocrk_test {

// Record kinds, in the pools' order; END closes a list in a walk.
enum Kind { K_BLOCK, K_SUBBLOCK, K_LINE, K_CHAR, K_CPNT, K_WORD, K_KINDS, K_END = K_KINDS };

inline const char *const kind_names[K_KINDS] = {"block", "subblock", "line", "char", "cpnt", "word"};

struct KindInfo {
    std::size_t size;
    std::size_t next_at;             // offset of the record's own next
    std::vector<std::size_t> links;  // offsets of every pointer field
};

inline const KindInfo &kind_info(Kind k) {
    static const KindInfo infos[K_KINDS] = {
        {sizeof(block_node), offsetof(block_node, next),
         {offsetof(block_node, subblock_list), offsetof(block_node, next), offsetof(block_node, word_list),
          offsetof(block_node, cpnt_lists[0]), offsetof(block_node, cpnt_lists[1]),
          offsetof(block_node, cpnt_lists[2]), offsetof(block_node, cpnt_lists[3]),
          offsetof(block_node, cpnt_lists[4]), offsetof(block_node, cpnt_lists[5]),
          offsetof(block_node, cpnt_lists[6])}},
        {sizeof(subblock_node), offsetof(subblock_node, next),
         {offsetof(subblock_node, line_list), offsetof(subblock_node, next), offsetof(subblock_node, word_list),
          offsetof(subblock_node, cpnt_list), offsetof(subblock_node, word_list2),
          offsetof(subblock_node, cpnt_list2), offsetof(subblock_node, line_list2)}},
        {sizeof(line_node), offsetof(line_node, next),
         {offsetof(line_node, char_list), offsetof(line_node, next), offsetof(line_node, cpnt_list)}},
        {sizeof(char_node), offsetof(char_node, next), {offsetof(char_node, next), offsetof(char_node, cpnt_list)}},
        {sizeof(cpnt_node), offsetof(cpnt_node, next), {offsetof(cpnt_node, next), offsetof(cpnt_node, block_next)}},
        {sizeof(word_node), offsetof(word_node, next), {offsetof(word_node, cpnt_list), offsetof(word_node, next)}},
    };
    return infos[k];
}

// ---- walking ------------------------------------------------------------------

struct Rec {
    Kind kind;
    const void *at;  // null for K_END
};
using Walk = std::vector<Rec>;

// Each record of a tree, holder before its lists, lists in field order, each list
// closed by K_END. A walk from a record does not follow that record's own next.
struct Walker {
    Walk out;
    void end() { out.push_back({K_END, nullptr}); }
    void cpnts(const cpnt_node *c, bool block_list) {
        for (; c; c = block_list ? c->block_next : c->next) out.push_back({K_CPNT, c});
        end();
    }
    void word(const word_node *w) { out.push_back({K_WORD, w}); cpnts(w->cpnt_list, false); }
    void chr(const char_node *c) { out.push_back({K_CHAR, c}); cpnts(c->cpnt_list, false); }
    void line(const line_node *l) {
        out.push_back({K_LINE, l});
        for (const char_node *c = l->char_list; c; c = c->next) chr(c);
        end();
        cpnts(l->cpnt_list, false);
    }
    void lines(const line_node *l) { for (; l; l = l->next) line(l); end(); }
    void words(const word_node *w) { for (; w; w = w->next) word(w); end(); }
    void subblock(const subblock_node *s) {
        out.push_back({K_SUBBLOCK, s});
        lines(s->line_list);
        lines(s->line_list2);
        words(s->word_list);
        words(s->word_list2);
        cpnts(s->cpnt_list, false);
        cpnts(s->cpnt_list2, false);
    }
    void block(const block_node *b) {
        out.push_back({K_BLOCK, b});
        for (const subblock_node *s = b->subblock_list; s; s = s->next) subblock(s);
        end();
        words(b->word_list);
        for (const cpnt_node *list : b->cpnt_lists) cpnts(list, true);
    }
};

inline Walk walk(const block_node *b) { Walker w; w.block(b); return w.out; }
inline Walk walk(const subblock_node *s) { Walker w; w.subblock(s); return w.out; }
inline Walk walk(const line_node *l) { Walker w; w.line(l); return w.out; }
inline Walk walk(const char_node *c) { Walker w; w.chr(c); return w.out; }
inline Walk walk(const word_node *x) { Walker w; w.word(x); return w.out; }
inline Walk walk_cpnt_list(const cpnt_node *c) { Walker w; w.cpnts(c, false); return w.out; }
// Every block of a page's block list, following next.
inline Walk walk_page(const block_node *page) {
    Walker w;
    for (; page; page = page->next) w.block(page);
    return w.out;
}

// Every byte of every record, links included: equal snapshots mean untouched.
inline std::string snapshot(const Walk &w) {
    std::string s;
    for (const Rec &r : w) {
        s += static_cast<char>(r.kind);
        if (r.at) s.append(static_cast<const char *>(r.at), kind_info(r.kind).size);
    }
    return s;
}

// The tree without its links: every byte of every record with the pointer
// fields zeroed, in walk order. A deep copy has the shape of its source.
inline std::string shape(const Walk &w) {
    std::string s;
    for (const Rec &r : w) {
        s += static_cast<char>(r.kind);
        if (!r.at) continue;
        std::string bytes(static_cast<const char *>(r.at), kind_info(r.kind).size);
        for (std::size_t off : kind_info(r.kind).links) bytes.replace(off, sizeof(void *), sizeof(void *), '\0');
        s += bytes;
    }
    return s;
}

inline int count(const Walk &w, Kind k) {
    int n = 0;
    for (const Rec &r : w) n += r.kind == k;
    return n;
}

inline bool share_a_record(const Walk &a, const Walk &b) {
    std::set<const void *> seen;
    for (const Rec &r : a)
        if (r.at) seen.insert(r.at);
    for (const Rec &r : b)
        if (r.at && seen.count(r.at)) return true;
    return false;
}

// Every component of the walk has next equal to block_next.
inline bool cpnts_doubly_linked(const Walk &w) {
    for (const Rec &r : w)
        if (r.kind == K_CPNT) {
            const auto *c = static_cast<const cpnt_node *>(r.at);
            if (c->next != c->block_next) return false;
        }
    return true;
}

// ---- building -------------------------------------------------------------------

// Takes records from the pools and fills every byte with a running pattern, so
// that a copy that misses a byte or a record shows. Links are then set by hand.
// The page it builds is two blocks: the first holds every kind of list, some of
// them empty, and one of its cpnt_lists is chained through block_next alone.
struct PageBuilder {
    unsigned char seed;
    explicit PageBuilder(unsigned char s = 1) : seed(s) {}

    template <class T> T *fill(T *r) {
        if (static_cast<void *>(r) == OCRK_BAD_PTR) {
            ADD_FAILURE() << "the pools ran out while building a test page";
            std::abort();
        }
        auto *b = reinterpret_cast<unsigned char *>(r);
        for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(seed + 7 * i);
        ++seed;
        return r;
    }
    cpnt_node *cpnts(int n, bool through_next = true) {
        cpnt_node *head = nullptr, *last = nullptr;
        for (int i = 0; i < n; ++i) {
            cpnt_node *c = fill(cpnt_alloc());
            c->next = c->block_next = nullptr;
            if (last) {
                last->block_next = c;
                if (through_next) last->next = c;
            } else {
                head = c;
            }
            last = c;
        }
        return head;
    }
    // n words or characters holding 2, 0, 1, 2, 0, ... components.
    template <class T> T *with_cpnts(T *(*alloc)(), int n) {
        T *head = nullptr, **tail = &head;
        for (int i = 0; i < n; ++i) {
            T *r = fill(alloc());
            r->cpnt_list = cpnts((i + 2) % 3);
            r->next = nullptr;
            *tail = r;
            tail = &r->next;
        }
        return head;
    }
    word_node *words(int n) { return with_cpnts(word_alloc, n); }
    char_node *chars(int n) { return with_cpnts(char_alloc, n); }
    // n lines holding first, first - 1, ... characters (at least none).
    line_node *lines(int n, int first) {
        line_node *head = nullptr, **tail = &head;
        for (int i = 0; i < n; ++i) {
            line_node *l = fill(line_alloc());
            l->char_list = chars(first > i ? first - i : 0);
            l->cpnt_list = cpnts(i % 2 + 1);
            l->next = nullptr;
            *tail = l;
            tail = &l->next;
        }
        return head;
    }
    subblock_node *subblock() {
        subblock_node *s = fill(subblock_alloc());
        s->line_list = lines(2, 3);
        s->line_list2 = lines(1, 0);
        s->word_list = words(3);
        s->word_list2 = words(1);
        s->cpnt_list = cpnts(2);
        s->cpnt_list2 = cpnts(1);
        s->next = nullptr;
        return s;
    }
    block_node *block() {
        block_node *b = fill(block_alloc());
        b->subblock_list = subblock();
        b->subblock_list->next = subblock();
        b->word_list = words(2);
        static const int lengths[7] = {2, 0, 1, 3, 0, 1, 2};
        for (int i = 0; i < 7; ++i) b->cpnt_lists[i] = cpnts(lengths[i], i != 3);
        b->next = nullptr;
        return b;
    }
    // A full block followed by an empty one (so the first block's next is set).
    block_node *page() {
        block_node *b = block();
        b->next = fill(block_alloc());
        b->next->next = nullptr;
        b->next->subblock_list = nullptr;
        b->next->word_list = nullptr;
        for (cpnt_node *&l : b->next->cpnt_lists) l = nullptr;
        return b;
    }
};

inline void free_page(block_node *page) {
    while (page) {
        block_node *next = page->next;
        block_free(page);
        page = next;
    }
}

// ---- the six copies, as one table ------------------------------------------------

// Each copy is applied to a record of the page that is the first of its list (so
// that its next is set): the first block, its first subblock, that subblock's
// first line, the line's first character, the subblock's first word, and the
// subblock's cpnt_list.
struct CopyCase {
    const char *name;
    const void *(*pick)(const block_node *page);
    void *(*copy)(const void *src);
    Walk (*walk)(const void *root);
    void (*release)(void *copy);
    bool whole_list;  // duplicate_cpnt_list: the copy is a list, not one record
};

template <class T, T *(*Dup)(const T *)> void *copy_as_void(const void *p) { return Dup(static_cast<const T *>(p)); }
template <class T> Walk walk_as_void(const void *p) { return walk(static_cast<const T *>(p)); }
inline Walk walk_list_as_void(const void *p) { return walk_cpnt_list(static_cast<const cpnt_node *>(p)); }
template <class T, int (*F)(T *)> void release_as_void(void *p) { F(static_cast<T *>(p)); }
inline void release_cpnt_list_as_void(void *p) {
    for (auto *c = static_cast<cpnt_node *>(p); c;) {
        cpnt_node *next = c->next;
        cpnt_free(c);
        c = next;
    }
}
inline void release_word_as_void(void *p) {
    auto *w = static_cast<word_node *>(p);
    release_cpnt_list_as_void(w->cpnt_list);
    word_free(w);
}

#define OCRK_COPY_CASE(T, dup, freefn, pick_expr)                                                  \
    {#dup, [](const block_node *page) -> const void * { return pick_expr; }, copy_as_void<T, dup>, \
     walk_as_void<T>, freefn, false}

inline const CopyCase copy_cases[] = {
    OCRK_COPY_CASE(block_node, duplicate_block, (release_as_void<block_node, block_free>), page),
    OCRK_COPY_CASE(subblock_node, duplicate_subblock, (release_as_void<subblock_node, subblock_free>),
                   page->subblock_list),
    OCRK_COPY_CASE(line_node, duplicate_line, (release_as_void<line_node, line_free>),
                   page->subblock_list->line_list),
    OCRK_COPY_CASE(char_node, duplicate_char, (release_as_void<char_node, char_free>),
                   page->subblock_list->line_list->char_list),
    OCRK_COPY_CASE(word_node, duplicate_word, release_word_as_void, page->subblock_list->word_list),
    {"duplicate_cpnt_list", [](const block_node *page) -> const void * { return page->subblock_list->cpnt_list; },
     copy_as_void<cpnt_node, duplicate_cpnt_list>, walk_list_as_void, release_cpnt_list_as_void, true},
};
#undef OCRK_COPY_CASE

inline void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

// The own next of a copied record (which must be null); null for a list copy.
inline const void *own_next(const CopyCase &c, const void *copy) {
    if (c.whole_list) return nullptr;
    const void *next;
    std::memcpy(&next, static_cast<const char *>(copy) + kind_info(c.walk(copy).front().kind).next_at,
                sizeof next);
    return next;
}

}  // namespace ocrk_test

#endif
