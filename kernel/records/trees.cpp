/* trees.cpp - deep copies and cascading releases of record trees; the blank and
 * tab factories.
 *
 * Exported: duplicate_block, duplicate_subblock, duplicate_line, duplicate_char,
 * duplicate_word, duplicate_cpnt_list; block_free, subblock_free, line_free,
 * char_free; NewBlankChar, NewTabChar.
 *
 * A copy takes a fresh record, copies the source byte for byte, sets its own
 * next to null and its list heads to null, and then hangs a copy of each of the
 * source's lists on it, appending every member's copy at the tail. Because the
 * record is a well-formed (if partial) tree at every step, a take that fails is
 * undone by releasing what has been built so far with the ordinary cascading
 * release: every record taken goes back, and the source is never written.
 *
 * A release returns the record's lists member by member, then the record. It
 * reads a member's link before the member goes back (the pool reuses next for
 * its free list, and cpnt_free clears block_next).
 *
 * Lists are walked with loops along their links; the only nesting is the fixed
 * depth of the tree (block, subblock, line, character, component), so a long
 * list never deepens the stack.
 */
#include <cstddef>
#include <cstring>
#include <iterator>

#include "records/internal.h"
#include "records/pools.h"

namespace ocrk::detail {
namespace {

/* The record an _alloc function handed out, or null when it had none. */
template <class T> T *taken(T *record)
{
    return is_bad_ptr(record) ? nullptr : record;
}

/* ---- releases ---------------------------------------------------------------- */

/* Returns every component of a chain to its pool, following next or block_next. */
void release_cpnts(cpnt_node *c, cpnt_node *cpnt_node::*link)
{
    while (c) {
        cpnt_node *following = c->*link;
        cpnt_free(c);
        c = following;
    }
}

void release_cpnt_list(cpnt_node *&list)
{
    release_cpnts(list, &cpnt_node::next);
    list = nullptr;
}

void release_word(word_node *w)
{
    release_cpnt_list(w->cpnt_list);
    word_free(w);
}

void release_char(char_node *c)
{
    release_cpnt_list(c->cpnt_list);
    char_node_put(c);
}

/* Returns every member of a list linked through next with Release, then empties
 * the list head. */
template <class T, void (*Release)(T *)> void release_list(T *&list)
{
    for (T *m = list; m;) {
        T *following = m->next;
        Release(m);
        m = following;
    }
    list = nullptr;
}

void release_line(line_node *l)
{
    release_list<char_node, release_char>(l->char_list);
    release_cpnt_list(l->cpnt_list);
    line_node_put(l);
}

void release_subblock(subblock_node *s)
{
    release_list<line_node, release_line>(s->line_list);
    release_list<line_node, release_line>(s->line_list2);
    release_list<word_node, release_word>(s->word_list);
    release_list<word_node, release_word>(s->word_list2);
    release_cpnt_list(s->cpnt_list);
    release_cpnt_list(s->cpnt_list2);
    subblock_node_put(s);
}

void release_block(block_node *b)
{
    release_list<subblock_node, release_subblock>(b->subblock_list);
    release_list<word_node, release_word>(b->word_list);
    for (cpnt_node *&list : b->cpnt_lists) {
        release_cpnts(list, &cpnt_node::block_next);
        list = nullptr;
    }
    block_node_put(b);
}

/* ---- copies ------------------------------------------------------------------ */

/* A fresh record holding the source's fields, with its own next null; null when
 * the pool has none. The caller clears or replaces every list head at once. */
template <class T> T *field_copy(T *(*alloc)(), const T *src)
{
    T *r = taken(alloc());
    if (r) {
        std::memcpy(r, src, sizeof *r);
        r->next = nullptr;
    }
    return r;
}

/* Copies the chain that starts at src, following link. The copies are linked
 * through both next and block_next. Answers false, with every copy made so far
 * returned and *out null, when a component cannot be had. */
bool copy_cpnts(const cpnt_node *src, cpnt_node *cpnt_node::*link, cpnt_node *&out)
{
    out = nullptr;
    cpnt_node *last = nullptr;
    for (const cpnt_node *s = src; s; s = s->*link) {
        cpnt_node *c = field_copy(cpnt_alloc, s);
        if (!c) {
            release_cpnt_list(out);
            return false;
        }
        c->block_next = nullptr;
        if (last)
            last->next = last->block_next = c;
        else
            out = c;
        last = c;
    }
    return true;
}

bool copy_cpnt_list(const cpnt_node *src, cpnt_node *&out)
{
    return copy_cpnts(src, &cpnt_node::next, out);
}

/* Copies a list linked through next member by member with Copy (null when a
 * member cannot be copied). Answers false, with the members copied so far
 * released and *out null, on the first failure. */
template <class T, T *(*Copy)(const T *), void (*Release)(T *)>
bool copy_list(const T *src, T *&out)
{
    out = nullptr;
    T **tail = &out;
    for (const T *s = src; s; s = s->next) {
        T *m = Copy(s);
        if (!m) {
            release_list<T, Release>(out);
            return false;
        }
        *tail = m;
        tail = &m->next;
    }
    return true;
}

/* A word or a character: the record and its cpnt_list. */
template <class T, T *(*Alloc)(), void (*Release)(T *)> T *copy_with_cpnts(const T *src)
{
    T *r = field_copy(Alloc, src);
    if (r && !copy_cpnt_list(src->cpnt_list, r->cpnt_list)) {
        Release(r);
        return nullptr;
    }
    return r;
}

word_node *copy_word(const word_node *src)
{
    return copy_with_cpnts<word_node, word_alloc, release_word>(src);
}

char_node *copy_char(const char_node *src)
{
    return copy_with_cpnts<char_node, char_alloc, release_char>(src);
}

line_node *copy_line(const line_node *src)
{
    char_node *chars;
    if (!copy_list<char_node, copy_char, release_char>(src->char_list, chars))
        return nullptr;
    line_node *l = field_copy(line_alloc, src);
    if (!l) {
        release_list<char_node, release_char>(chars);
        return nullptr;
    }
    l->char_list = chars;
    if (!copy_cpnt_list(src->cpnt_list, l->cpnt_list)) {
        release_line(l);
        return nullptr;
    }
    return l;
}

bool copy_lines(const line_node *src, line_node *&out)
{
    return copy_list<line_node, copy_line, release_line>(src, out);
}

bool copy_words(const word_node *src, word_node *&out)
{
    return copy_list<word_node, copy_word, release_word>(src, out);
}

subblock_node *copy_subblock(const subblock_node *src)
{
    line_node *lines;
    if (!copy_lines(src->line_list, lines))
        return nullptr;
    subblock_node *s = field_copy(subblock_alloc, src);
    if (!s) {
        release_list<line_node, release_line>(lines);
        return nullptr;
    }
    s->line_list = lines;
    s->line_list2 = nullptr;
    s->word_list = s->word_list2 = nullptr;
    s->cpnt_list = s->cpnt_list2 = nullptr;
    if (!copy_words(src->word_list, s->word_list) || !copy_words(src->word_list2, s->word_list2) ||
        !copy_cpnt_list(src->cpnt_list2, s->cpnt_list2) ||
        !copy_cpnt_list(src->cpnt_list, s->cpnt_list) || !copy_lines(src->line_list2, s->line_list2)) {
        release_subblock(s);
        return nullptr;
    }
    return s;
}

block_node *copy_block(const block_node *src)
{
    subblock_node *subblocks;
    word_node *words;
    if (!copy_list<subblock_node, copy_subblock, release_subblock>(src->subblock_list, subblocks))
        return nullptr;
    if (!copy_words(src->word_list, words)) {
        release_list<subblock_node, release_subblock>(subblocks);
        return nullptr;
    }
    block_node *b = field_copy(block_alloc, src);
    if (!b) {
        release_list<subblock_node, release_subblock>(subblocks);
        release_list<word_node, release_word>(words);
        return nullptr;
    }
    b->subblock_list = subblocks;
    b->word_list = words;
    for (cpnt_node *&list : b->cpnt_lists)
        list = nullptr;
    /* A block's component lists are linked through block_next: copy them that way. */
    for (size_t i = 0; i < std::size(b->cpnt_lists); ++i) {
        if (!copy_cpnts(src->cpnt_lists[i], &cpnt_node::block_next, b->cpnt_lists[i])) {
            release_block(b);
            return nullptr;
        }
    }
    return b;
}

/* A one-candidate character of the given class and kind, or null. */
char_node *new_mark_char(int32_t code, int32_t type)
{
    char_node *c = taken(char_alloc());
    if (c) {
        c->cand_count = 1;
        c->cand_code[0] = code;
        c->char_type = type;
    }
    return c;
}

/* Applies F to a non-null record; a null record is ignored. Answers 1. */
template <class T, void (*F)(T *)> int release_or_ignore(T *record)
{
    if (record)
        F(record);
    return 1;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API block_node *duplicate_block(const block_node *src)
{
    return src ? copy_block(src) : nullptr;
}

OCRK_API subblock_node *duplicate_subblock(const subblock_node *src)
{
    return src ? copy_subblock(src) : nullptr;
}

OCRK_API line_node *duplicate_line(const line_node *src)
{
    return src ? copy_line(src) : nullptr;
}

OCRK_API char_node *duplicate_char(const char_node *src)
{
    return src ? copy_char(src) : nullptr;
}

OCRK_API word_node *duplicate_word(const word_node *src)
{
    return src ? copy_word(src) : nullptr;
}

OCRK_API cpnt_node *duplicate_cpnt_list(const cpnt_node *src)
{
    cpnt_node *copy;
    return copy_cpnt_list(src, copy) ? copy : nullptr;
}

OCRK_API int char_free(char_node *chr) { return release_or_ignore<char_node, release_char>(chr); }
OCRK_API int line_free(line_node *line) { return release_or_ignore<line_node, release_line>(line); }
OCRK_API int subblock_free(subblock_node *subblock)
{
    return release_or_ignore<subblock_node, release_subblock>(subblock);
}
OCRK_API int block_free(block_node *block) { return release_or_ignore<block_node, release_block>(block); }

OCRK_API char_node *NewBlankChar(void)
{
    char_node *c = new_mark_char(-32, OCRK_CHAR_BLANK);
    return c ? c : static_cast<char_node *>(OCRK_BAD_PTR);
}

OCRK_API char_node *NewTabChar(void)
{
    return new_mark_char(-94, OCRK_CHAR_TAB);
}

} // extern "C"
