/* alignment.cpp - the byte map of one string onto another.
 *
 * Exported: match_two_string.
 * Internal: align_strings, set_fle_mode, fle_mode; the look-alike tables
 * similar_char_class and similar_class_weight; char_cost, double_byte_cost,
 * alignment_cost, align_chunk, emit_chunk_map, resolve_crossings.
 *
 * s is cut into chunks of four or five bytes (the last holds the rest). The n
 * bytes of a chunk take positions P[0] <= ... <= P[n-1] of t. The cost of an
 * assignment is what a walk over the chunk adds up byte by byte: a byte that
 * repeats the walk's previous position pays 8 and is stepped over singly; any
 * other byte pays its character cost against t at its position (a double-byte
 * character compares both its bytes, at the two positions they were given), 8
 * when an earlier chunk took the position, and twice its distance from its own
 * place. Of the assignments of lowest cost the first in colex order wins (the one
 * whose P[n-1] is smallest, then P[n-2], and so on), which is the order in which
 * the plain enumeration of the assignments visits them.
 *
 * align_chunk does not visit the C(m+n-1, n) assignments. It runs a dynamic
 * program over the bytes of the chunk; its state after byte i is the position of
 * byte i together with the two things the walk remembers of the past: whether
 * its previous position equals that position, and whether byte i + 1 is the
 * trail byte of a lead just placed. The tie rule travels in the key: the colex
 * rank of an assignment is the sum over i of C(P[i] + i, i + 1), one term per
 * byte, so key = cost * 2^29 + rank adds up step by step like the cost itself,
 * and its minimum is reached by exactly one assignment. Running minima over the
 * previous position make each byte's step linear in the length of t.
 */
#include <cstdint>
#include <cstring>

#include "strmatch/internal.h"

namespace ocrk::detail {
namespace {

constexpr int max_len = OCRK_MATCH_MAX_LEN;
constexpr int max_chunk = 5;
constexpr unsigned char pattern_high = 0xA4; /* pattern place of any high byte */

/* ---- the look-alike classes ------------------------------------------------ */

struct class_table {
    int8_t of[128];
};

constexpr class_table make_similar_char_class()
{
    struct member_list {
        int8_t cls;
        const char *members;
    };
    const member_list lists[] = {
        {1, "0Oo"}, {2, "1Il|"}, {3, "Cc"},   {4, "Pp"},   {5, "Vv"},  {6, "Ww"},
        {7, "Xx"},  {11, "2Zz"}, {12, "5Ss"}, {13, ",."},  {21, "7?"}, {22, ":;"},
        {23, "hn"}, {31, "89gq"}, {32, "frt"}, {33, "6G"}, {34, "Kk"},
    };
    class_table table{};
    for (const member_list &l : lists)
        for (const char *p = l.members; *p; ++p)
            table.of[static_cast<unsigned char>(*p)] = l.cls;
    return table;
}

/* Class of each ASCII byte; 0 for none. */
constexpr class_table similar_char_class = make_similar_char_class();

struct weight_table {
    int32_t of[40];
};

constexpr weight_table make_similar_class_weight()
{
    const int32_t per_decade[4] = {0, 1, 4, 7};
    weight_table table{};
    for (int c = 0; c < 40; ++c)
        table.of[c] = c % 10 == 0 ? 8 : per_decade[c / 10];
    return table;
}

/* Cost of two different members of a class: 0 for classes 1-9, 1 for 11-19,
 * 4 for 21-29, 7 for 31-39; 8 at 0, 10, 20 and 30, which no byte has. */
constexpr weight_table similar_class_weight = make_similar_class_weight();

/* ---- process-wide state ------------------------------------------------------ */

struct alignment_state {
    bool used_positions[max_len];    /* position of t taken by an earlier chunk */
    int32_t position_map[max_len];   /* per byte of s: its position in t, or -1 */
    int map_count;                   /* entries of position_map written */
    int base;                        /* place in s of the chunk being aligned */
    int best_positions[max_chunk];   /* the positions chosen for that chunk */
    int32_t best_cost;               /* and their cost */
    int16_t fle_mode;                /* 1 while a field pattern is matched, else 0 */
};

alignment_state state;

/* ---- costs ------------------------------------------------------------------ */

bool is_high(unsigned char c) { return c >= 0x80; }

/* Cost of byte a of s against byte b of t. */
int char_cost(unsigned char a, unsigned char b, bool pattern)
{
    if (a == b)
        return 0;
    if (pattern) {
        if ((b == 'A' && a >= 'A' && a <= 'Z') || (b == 'a' && a >= 'a' && a <= 'z') ||
            (b == 'n' && a >= '0' && a <= '9') || (b == pattern_high && is_high(a)))
            return 0;
    }
    if (a < 0x80 && b < 0x80) {
        int cls = similar_char_class.of[a];
        if (cls != 0 && cls == similar_char_class.of[b])
            return similar_class_weight.of[cls];
    }
    return 8;
}

/* Cost of the double-byte character a1 a2 against the bytes b1, b2 of t. */
int double_byte_cost(unsigned char a1, unsigned char a2, unsigned char b1, unsigned char b2,
                     bool pattern)
{
    if (a1 == b1 && a2 == b2)
        return 0;
    if (pattern && b1 == pattern_high && b2 == pattern_high && is_high(a1))
        return 0;
    return 16;
}

/* One chunk of s against t. */
struct chunk_view {
    const unsigned char *c; /* the chunk's bytes */
    int n;                  /* 1 to 5 */
    const unsigned char *t; /* the whole of t */
    int m;                  /* its length, 1 or more */
    int base;               /* place of c[0] in s */
    bool pattern;
};

/* Byte i opens a double-byte character whose trail is in the chunk. A high byte
 * that the walk meets as the chunk's last byte is compared as a single byte. */
bool opens_pair(const chunk_view &ch, int i) { return is_high(ch.c[i]) && i + 1 < ch.n; }

/* What the cost of an assignment gains when the walk places byte i at p (not
 * repeating the previous position). For a byte opening a pair the comparison of
 * the character is added when its trail is placed. */
int alignment_cost(const chunk_view &ch, int i, int p)
{
    int cost = opens_pair(ch, i) ? 0 : char_cost(ch.c[i], ch.t[p], ch.pattern);
    if (state.used_positions[p])
        cost += 8;
    int distance = ch.base + i - p;
    return cost + 2 * (distance < 0 ? -distance : distance);
}

/* ---- the search ------------------------------------------------------------- */

using key_type = int64_t;
constexpr int rank_bits = 29; /* C(132, 5), the largest rank, is below 2^29 */
constexpr key_type no_key = INT64_MAX;

struct rank_table {
    int32_t of[max_chunk][max_len]; /* C(p + i, i + 1) */
};

constexpr rank_table make_colex_rank()
{
    int64_t binom[max_len + max_chunk][max_chunk + 1] = {};
    for (int a = 0; a < max_len + max_chunk; ++a) {
        binom[a][0] = 1;
        for (int b = 1; b <= max_chunk && b <= a; ++b)
            binom[a][b] = binom[a - 1][b - 1] + (b <= a - 1 ? binom[a - 1][b] : 0);
    }
    rank_table table{};
    for (int i = 0; i < max_chunk; ++i)
        for (int p = 0; p < max_len; ++p)
            table.of[i][p] = static_cast<int32_t>(binom[p + i][i + 1]);
    return table;
}

/* Term of byte i at position p in the colex rank of an assignment. */
constexpr rank_table colex_rank = make_colex_rank();
static_assert(colex_rank.of[max_chunk - 1][max_len - 1] < (int64_t{1} << rank_bits));

/* What the walk knows after placing byte i at q: its previous position equals q
 * (equal), is below q (below), or byte i + 1 is the trail of the lead at q
 * (trail). */
enum walk_state { equal, below, trail, walk_states };

struct layer {
    key_type key[walk_states][max_len];
};

/* A running minimum of keys together with the state that reached it. */
struct best_of {
    key_type key = no_key;
    int16_t from = -1;
    void take(key_type k, int16_t f)
    {
        if (k < key) {
            key = k;
            from = f;
        }
    }
};

int16_t state_code(int q, int kind) { return static_cast<int16_t>(q << 2 | kind); }

/* Chooses the best positions of the chunk into best; returns their cost. */
int32_t align_chunk(const chunk_view &ch, int *best)
{
    static_assert(walk_states <= 4);
    int16_t from[max_chunk][walk_states][max_len];
    layer layers[2];
    layer *cur = &layers[0], *next = &layers[1];
    for (auto &row : cur->key)
        for (int p = 0; p < ch.m; ++p)
            row[p] = no_key;
    cur->key[below][0] = 0; /* before the first byte: previous position -1 */

    for (int i = 0; i < ch.n; ++i) {
        for (auto &row : next->key)
            for (int p = 0; p < ch.m; ++p)
                row[p] = no_key;
        auto offer = [&](int kind, int p, key_type k, int16_t f) {
            if (k < next->key[kind][p]) {
                next->key[kind][p] = k;
                from[i][kind][p] = f;
            }
        };
        const bool lead = opens_pair(ch, i);
        const unsigned char lead_byte = i > 0 ? ch.c[i - 1] : 0;
        best_of placed;  /* byte i examined: equal at q < p, below at q <= p */
        best_of pair_any, pair_same, pair_pattern; /* byte i a trail, lead at q < p */
        for (int p = 0; p < ch.m; ++p) {
            const unsigned char tp = ch.t[p];
            const key_type rank = colex_rank.of[i][p];
            placed.take(cur->key[below][p], state_code(p, below));
            if (placed.key != no_key) {
                key_type k = placed.key + (key_type{alignment_cost(ch, i, p)} << rank_bits);
                offer(lead ? trail : equal, p, k + rank, placed.from);
            }
            if (cur->key[equal][p] != no_key) /* repeats the previous position */
                offer(equal, p, cur->key[equal][p] + (key_type{8} << rank_bits) + rank,
                      state_code(p, equal));
            if (cur->key[trail][p] != no_key) {
                int cost = double_byte_cost(lead_byte, ch.c[i], tp, tp, ch.pattern);
                offer(equal, p, cur->key[trail][p] + (key_type{cost} << rank_bits) + rank,
                      state_code(p, trail));
            }
            best_of pair = pair_any;
            if (pair.key != no_key)
                pair.key += key_type{16} << rank_bits;
            if (ch.c[i] == tp)
                pair.take(pair_same.key, pair_same.from);
            if (ch.pattern && tp == pattern_high)
                pair.take(pair_pattern.key, pair_pattern.from);
            if (pair.key != no_key)
                offer(below, p, pair.key + rank, pair.from);

            placed.take(cur->key[equal][p], state_code(p, equal));
            if (cur->key[trail][p] != no_key) {
                key_type k = cur->key[trail][p];
                pair_any.take(k, state_code(p, trail));
                if (tp == lead_byte)
                    pair_same.take(k, state_code(p, trail));
                if (tp == pattern_high)
                    pair_pattern.take(k, state_code(p, trail));
            }
        }
        layer *done = cur;
        cur = next;
        next = done;
    }

    best_of final_state;
    for (int kind = 0; kind < walk_states; ++kind)
        for (int p = 0; p < ch.m; ++p)
            final_state.take(cur->key[kind][p], state_code(p, kind));
    int16_t at = final_state.from;
    for (int i = ch.n - 1; i >= 0; --i) {
        best[i] = at >> 2;
        at = from[i][at & 3][at >> 2];
    }
    return static_cast<int32_t>(final_state.key >> rank_bits);
}

/* ---- the map ---------------------------------------------------------------- */

void append_entry(int32_t position) { state.position_map[state.map_count++] = position; }

/* Appends the chunk's n entries from its best positions and marks the positions
 * they name as used. */
void emit_chunk_map(const chunk_view &ch, const int *best)
{
    const int first = state.map_count;
    auto matches = [&](int i) { return char_cost(ch.c[i], ch.t[best[i]], ch.pattern) < 8; };
    bool taken = false;
    int i = 0;
    while (i < ch.n - 1 && best[i + 1] == best[i]) {
        if (matches(i)) {
            append_entry(best[i]);
            taken = true;
            ++i;
            break;
        }
        append_entry(-1);
        ++i;
    }
    append_entry(matches(i) && !taken ? best[i] : -1);
    int reference = best[i];
    for (int k = i + 1; k < ch.n; ++k) {
        append_entry(best[k] == reference ? -1 : best[k]);
        reference = best[k];
    }
    for (int e = first; e < state.map_count; ++e)
        if (state.position_map[e] >= 0)
            state.used_positions[state.position_map[e]] = true;
}

/* Of two mapped pairs (byte of s, position of t) that cross, drops the one whose
 * byte lies farther from its position. The pairs are taken in the order of their
 * positions, each against the one before; the first is held against none (so
 * the last byte of a 128-byte string keeps its entry). Only positions of t below
 * length take part; where several bytes name one position, the last of them
 * stands for it. */
void resolve_crossings(int length)
{
    int inverse[max_len];
    for (int j = 0; j < length; ++j)
        inverse[j] = -1;
    for (int i = 0; i < length; ++i) {
        int32_t e = state.position_map[i];
        if (e >= 0 && e < length)
            inverse[e] = i;
    }
    auto span = [](int a, int b) { return a > b ? a - b : b - a; };
    int ref_s = -1, ref_t = -1; /* no pair yet */
    for (int j = 0; j < length; ++j) {
        int i = inverse[j];
        if (i < 0)
            continue;
        if (ref_s >= 0 && i < ref_s) {
            if (span(i, j) > span(ref_s, ref_t))
                state.position_map[i] = -1;
            else
                state.position_map[ref_s] = -1;
        }
        ref_s = i;
        ref_t = j;
    }
}

/* Length of s, looking at no more than limit + 1 bytes (limit + 1 means longer). */
int bounded_length(const char *s, int limit)
{
    int n = 0;
    while (n <= limit && s[n] != '\0')
        ++n;
    return n;
}

/* True when the last byte of the first length bytes of s is a lead byte whose
 * trail is missing, reading s character by character from its start. */
bool ends_with_lone_lead(const unsigned char *s, int length)
{
    int i = 0;
    while (i < length - 1)
        i += is_high(s[i]) ? 2 : 1;
    return i == length - 1 && is_high(s[i]);
}

} // namespace

void set_fle_mode(int16_t mode) { state.fle_mode = mode; }
int16_t fle_mode() { return state.fle_mode; }

int align_strings(const char *s, const char *t, int16_t *out, bool pattern_mode)
{
    if (!s || !t || !out)
        return -1;
    const int ls = bounded_length(s, max_len);
    const int lt = bounded_length(t, max_len);
    if (ls > max_len || lt > max_len)
        return -1;
    const auto *us = reinterpret_cast<const unsigned char *>(s);
    const auto *ut = reinterpret_cast<const unsigned char *>(t);

    std::memset(state.used_positions, 0, sizeof state.used_positions);
    state.map_count = 0;
    state.base = 0;
    const int aligned = ends_with_lone_lead(us, ls) ? ls - 1 : ls;
    while (state.base < aligned) {
        const int rest = aligned - state.base;
        int n = 0;
        if (rest < 4)
            n = rest;
        else
            while (n < 4)
                n += is_high(us[state.base + n]) ? 2 : 1;
        const chunk_view ch{us + state.base, n, ut, lt, state.base, pattern_mode};
        if (lt == 0) {
            for (int i = 0; i < n; ++i)
                append_entry(-1);
        } else {
            state.best_cost = align_chunk(ch, state.best_positions);
            emit_chunk_map(ch, state.best_positions);
        }
        state.base += n;
    }
    if (aligned < ls)
        append_entry(-1); /* the lone lead byte */
    resolve_crossings(ls);
    for (int i = 0; i < ls; ++i)
        out[i] = static_cast<int16_t>(state.position_map[i]);
    return 0;
}

} // namespace ocrk::detail

extern "C" OCRK_API int match_two_string(const char *s, const char *t, int16_t *out)
{
    return ocrk::detail::align_strings(s, t, out, ocrk::detail::fle_mode() != 0);
}
