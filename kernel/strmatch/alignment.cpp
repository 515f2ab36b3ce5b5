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
 * byte, so a key of cost * 2^29 + rank adds up step by step like the cost, and
 * its minimum is reached by exactly one assignment. Running minima over the
 * previous position make each byte's step linear in the length of t, so a chunk
 * costs O(n m) instead of O(m^n).
 */
#include <cstdint>
#include <cstring>
#include <utility>

#include "strmatch/alignment.h"

namespace ocrk::detail {
namespace {

constexpr int max_len = OCRK_MATCH_MAX_LEN;
constexpr int max_chunk = 5;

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

inline bool is_high(unsigned char c) { return c >= 0x80; }

/* Kinds of byte, and the kinds each place of a pattern takes: "n" a digit, "A"
 * an upper-case letter, "a" a lower-case letter, 0xA4 a byte with the high bit. */
enum byte_kind : uint8_t { digit_kind = 1, upper_kind = 2, lower_kind = 4, high_kind = 8 };

struct byte_table {
    uint8_t of[256];
};

constexpr byte_table make_byte_kinds()
{
    byte_table table{};
    for (int c = 0; c < 256; ++c)
        table.of[c] = c >= '0' && c <= '9'   ? digit_kind
                      : c >= 'A' && c <= 'Z' ? upper_kind
                      : c >= 'a' && c <= 'z' ? lower_kind
                      : c >= 0x80            ? high_kind
                                             : 0;
    return table;
}

constexpr byte_table make_place_kinds()
{
    byte_table table{};
    table.of['n'] = digit_kind;
    table.of['A'] = upper_kind;
    table.of['a'] = lower_kind;
    table.of[pattern_high] = high_kind;
    return table;
}

constexpr byte_table byte_kinds = make_byte_kinds();
constexpr byte_table place_kinds = make_place_kinds();

/* similar_char_class over all 256 bytes (0 from 0x80 up), as char_cost reads it. */
constexpr byte_table make_byte_classes()
{
    byte_table table{};
    for (int c = 0; c < 0x80; ++c)
        table.of[c] = static_cast<uint8_t>(similar_char_class.of[c]);
    return table;
}

constexpr byte_table byte_classes = make_byte_classes();

/* What char_cost needs to know of a byte of s, looked up once for a row of t. */
struct s_byte {
    unsigned char byte;
    uint8_t cls;    /* its look-alike class */
    int weight;     /* the cost of another member of that class */
    uint8_t takes;  /* the kinds of pattern place it fits, none outside pattern mode */
};

inline s_byte describe(unsigned char a, bool pattern)
{
    const uint8_t cls = byte_classes.of[a];
    return {a, cls, similar_class_weight.of[cls], pattern ? byte_kinds.of[a] : uint8_t{0}};
}

/* Cost of byte a of s against byte b of t: 0 when equal or, in pattern mode,
 * when b is a place a fits; else the weight of their class when they share one;
 * else 8. Two bytes without a class share class 0, whose weight is 8. */
inline int char_cost(const s_byte &a, unsigned char b)
{
    const int cost = byte_classes.of[b] == a.cls ? a.weight : 8;
    return b == a.byte || (place_kinds.of[b] & a.takes) != 0 ? 0 : cost;
}

inline int char_cost(unsigned char a, unsigned char b, bool pattern)
{
    return char_cost(describe(a, pattern), b);
}

/* Cost of the double-byte character a1 a2 against the bytes b1, b2 of t. */
inline int double_byte_cost(unsigned char a1, unsigned char a2, unsigned char b1,
                            unsigned char b2, bool pattern)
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
 * repeating the previous position), for every p of t, into gain. For a byte
 * opening a pair the comparison of the character is added when its trail is
 * placed. */
void alignment_cost(const chunk_view &ch, int i, int32_t *gain)
{
    const bool *used = state.used_positions;
    const unsigned char *t = ch.t;
    const int place = ch.base + i, m = ch.m;
    auto placing = [&](int p) {
        const int distance = place - p;
        return (used[p] ? 8 : 0) + 2 * (distance < 0 ? -distance : distance);
    };
    if (opens_pair(ch, i)) {
        for (int p = 0; p < m; ++p)
            gain[p] = placing(p);
    } else {
        const s_byte a = describe(ch.c[i], ch.pattern);
        for (int p = 0; p < m; ++p)
            gain[p] = placing(p) + char_cost(a, t[p]);
    }
}

/* ---- the search ------------------------------------------------------------- */

using key_type = int64_t;

/* A key packs, from the top: the cost of a partial assignment, its colex rank
 * (C(132, 5), the largest rank, is below 2^29) and the code of a state (its
 * position and kind, 9 bits). Keys of different assignments differ in cost or
 * rank, so comparing keys compares (cost, rank), and the state code rides along
 * to say which state a minimum came from. */
constexpr int code_bits = 9;
constexpr int rank_shift = code_bits;
constexpr int cost_shift = code_bits + 29;
constexpr key_type code_mask = (key_type{1} << code_bits) - 1;
/* The key of a state no assignment reaches; real keys stay below 2^51, so five
 * steps added to it still compare above every real key without overflowing. */
constexpr key_type far_key = key_type{1} << 60;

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
static_assert(colex_rank.of[max_chunk - 1][max_len - 1] <
              (int64_t{1} << (cost_shift - rank_shift)));

key_type cost_key(int cost) { return key_type{cost} << cost_shift; }

/* What the walk knows after placing byte i at q: its previous position equals q
 * (equal), is below q (below), or byte i + 1 is the trail of the lead at q
 * (trail). */
enum walk_state { equal, below, trail, walk_states };

key_type state_code(int q, int kind) { return key_type{q} << 2 | kind; }

using key_row = key_type[max_len];

/* Enters into g the best of the candidate keys for state (p, kind): its key with
 * the state's own code, and in from the code of the state it came from. */
inline void settle(key_type winner, int p, int kind, key_row *g, int16_t (*from)[max_len])
{
    g[kind][p] = (winner & ~code_mask) | state_code(p, kind);
    from[kind][p] = static_cast<int16_t>(winner & code_mask);
}

inline key_type min_key(key_type a, key_type b) { return a < b ? a : b; }

/* One byte's step of the dynamic program: from the states after byte i - 1
 * (f) to those after byte i (g). A candidate key is the key of the state it
 * comes from plus the step's cost and rank, which leaves that state's code in
 * the low bits until settle() records it.
 *
 * Which kinds can occur is fixed by the chunk alone, and the step is compiled
 * for each combination: Lead when byte i opens a pair (placing it leads to a
 * trail state), AfterLead when byte i - 1 did (the trail states of f are live
 * and byte i is their trail), BelowLive when f holds below states (before the
 * first byte, where the walk's previous position -1 lies below every position,
 * and after a trail). Dead kinds of g are neither written nor read. */
template <bool Lead, bool AfterLead, bool BelowLive>
void step_byte(const chunk_view &ch, int i, const key_row *f, key_row *g,
               int16_t (*from)[max_len])
{
    const unsigned char byte = ch.c[i];
    const unsigned char lead_byte = AfterLead ? ch.c[i - 1] : 0;
    const int32_t *rank = colex_rank.of[i];
    const int m = ch.m;
    int32_t gain[max_len];
    alignment_cost(ch, i, gain);
    key_type placed = far_key; /* byte i examined: equal at q < p, below at q <= p */
    key_type pair_any = far_key, pair_same = far_key, pair_pattern = far_key; /* lead at q < p */
    for (int p = 0; p < m; ++p) {
        const key_type step = key_type{rank[p]} << rank_shift;
        if (BelowLive)
            placed = min_key(placed, f[below][p]);
        const key_type place = placed + cost_key(gain[p]) + step;
        key_type at_p = f[equal][p] + cost_key(8) + step; /* repeats the previous position */
        if (Lead)
            settle(place, p, trail, g, from);
        else
            at_p = min_key(at_p, place);
        if (AfterLead) { /* byte i is the trail of a lead at q */
            const unsigned char tp = ch.t[p];
            const int cost = double_byte_cost(lead_byte, byte, tp, tp, ch.pattern);
            at_p = min_key(at_p, f[trail][p] + cost_key(cost) + step);
            key_type pair = pair_any + cost_key(16);
            if (byte == tp)
                pair = min_key(pair, pair_same);
            if (ch.pattern && tp == pattern_high)
                pair = min_key(pair, pair_pattern);
            settle(pair + step, p, below, g, from);
            pair_any = min_key(pair_any, f[trail][p]);
            if (tp == lead_byte)
                pair_same = min_key(pair_same, f[trail][p]);
            if (tp == pattern_high)
                pair_pattern = min_key(pair_pattern, f[trail][p]);
        }
        settle(at_p, p, equal, g, from);
        placed = min_key(placed, f[equal][p]);
    }
}

using step_fn = void (*)(const chunk_view &, int, const key_row *, key_row *,
                         int16_t (*)[max_len]);

/* step_byte for each combination, indexed by Lead * 4 + AfterLead * 2 + BelowLive. */
constexpr step_fn steps[8] = {
    step_byte<false, false, false>, step_byte<false, false, true>,
    step_byte<false, true, false>,  step_byte<false, true, true>,
    step_byte<true, false, false>,  step_byte<true, false, true>,
    step_byte<true, true, false>,   step_byte<true, true, true>,
};

/* Chooses the best positions of the chunk into best; returns their cost.
 *
 * keys[][kind][q] holds the least key of the assignments of the bytes so far
 * whose walk ends in that state with the last byte at q; from[i][kind][q] the
 * state of byte i - 1 it came from. The best final state is followed back. */
int32_t align_chunk(const chunk_view &ch, int *best)
{
    static_assert(walk_states <= 4 && max_len << 2 <= (1 << code_bits));
    int16_t from[max_chunk][walk_states][max_len];
    key_row keys[2][walk_states];
    key_row *cur = keys[0], *next = keys[1];
    for (int p = 0; p < ch.m; ++p)
        cur[equal][p] = cur[below][p] = far_key;
    cur[below][0] = state_code(0, below); /* before the first byte, at cost 0 */

    bool below_live = true;
    for (int i = 0; i < ch.n; ++i) {
        const bool lead = opens_pair(ch, i);
        const bool after_lead = i > 0 && opens_pair(ch, i - 1);
        steps[lead * 4 + after_lead * 2 + below_live](ch, i, cur, next, from[i]);
        below_live = after_lead;
        std::swap(cur, next);
    }

    key_type winner = far_key; /* no trail state after the last byte */
    for (int p = 0; p < ch.m; ++p) {
        winner = min_key(winner, cur[equal][p]);
        if (below_live)
            winner = min_key(winner, cur[below][p]);
    }
    int at = static_cast<int>(winner & code_mask);
    for (int i = ch.n - 1; i >= 0; --i) {
        best[i] = at >> 2;
        at = from[i][at & 3][at >> 2];
    }
    return static_cast<int32_t>(winner >> cost_shift);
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
