/* similarity.cpp - similarity of two strings from their longest common subsequence.
 *
 * Exported: str_similarity, most_similar_str_in_db.
 * Internal: lcs_pattern (lcs_length), the one-word path (lcs_word, lcs_word_to_end,
 *           similarity_avx512), similarity_score, score_of, similarity_to.
 *
 * The length of the longest common subsequence is computed bit-parallel: one
 * string (the pattern) is laid along the bits of 64-bit words, and for every
 * byte c of the other string the column vector V of the usual table's row is
 * advanced by V = (V + (V & M[c])) | (V & ~M[c]), where M[c] has a bit set for
 * every place of the pattern holding c. The zero bits of V count the common
 * subsequence. This is the plain table, 64 cells at a time, with no limit on the
 * lengths. Patterns of up to 256 bytes keep their match vectors in the call's
 * own storage; longer ones take a heap block for the call.
 *
 * A pattern of at most 64 bytes, the usual case, takes the one-word path. For a
 * single pair, on processors with 64-byte compares (AVX-512BW, found at run
 * time), the match vector of each byte of the shorter string is one compare with
 * the whole longer string held in a register, and both strings are measured by
 * one masked load each; elsewhere the 256 match vectors are one array on the
 * stack, of which only the entries of the bytes that will be read are cleared,
 * while the lengths are measured. In the record scan a record's terminator is
 * found in the same pass that advances V. Two strings of equal length n share a
 * subsequence of length n only when they are equal, and the score of that case
 * is 100, so equal strings need no separate test.
 */
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OCRK_SIMILARITY_AVX512 1
#endif

#include "corral/corral.h"
#include "strmatch/alignment.h"

namespace ocrk::detail {
namespace {

constexpr size_t local_words = 4; /* patterns of up to 256 bytes need no heap */

/* A string prepared for LCS lengths against others. */
class lcs_pattern {
public:
    /* False when the pattern needs a heap block that cannot be had. When the
     * one text it will meet is known and short, only the match vectors of the
     * bytes of the two strings are cleared rather than all 256. */
    bool prepare(const unsigned char *p, size_t len, const unsigned char *text = nullptr,
                 size_t text_len = 0)
    {
        words_ = (len + 63) / 64;
        if (words_ <= local_words) {
            masks_ = local_masks_;
            vector_ = local_vector_;
        } else {
            size_t bytes = (256 + 1) * words_ * sizeof(uint64_t);
            heap_ = static_cast<uint64_t *>(OCR_malloc(bytes));
            if (!heap_)
                return false;
            masks_ = heap_;
            vector_ = heap_ + 256 * words_;
        }
        if (text && len + text_len < 128) {
            auto clear = [&](const unsigned char *str, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    for (size_t w = 0; w < words_; ++w)
                        masks_[str[k] * words_ + w] = 0;
            };
            clear(text, text_len);
            clear(p, len);
        } else {
            std::memset(masks_, 0, 256 * words_ * sizeof(uint64_t));
        }
        for (size_t k = 0; k < len; ++k)
            masks_[p[k] * words_ + k / 64] |= uint64_t{1} << (k % 64);
        return true;
    }
    ~lcs_pattern() { OCR_free(heap_); }

    /* Length of the longest common subsequence of the pattern and text. */
    size_t lcs_length(const unsigned char *text, size_t len) const
    {
        if (words_ == 1) { /* the common case, one word: no carries */
            uint64_t v = ~uint64_t{0};
            for (size_t k = 0; k < len; ++k) {
                const uint64_t m = masks_[text[k]];
                v = (v + (v & m)) | (v & ~m);
            }
            return static_cast<size_t>(__builtin_popcountll(~v));
        }
        for (size_t w = 0; w < words_; ++w)
            vector_[w] = ~uint64_t{0};
        for (size_t k = 0; k < len; ++k) {
            const uint64_t *m = masks_ + text[k] * words_;
            uint64_t carry = 0;
            for (size_t w = 0; w < words_; ++w) {
                uint64_t v = vector_[w];
                uint64_t u = v & m[w];
                uint64_t sum = v + u;
                uint64_t total = sum + carry;
                carry = (sum < v) | (total < sum);
                vector_[w] = total | (v & ~m[w]);
            }
        }
        size_t common = 0;
        for (size_t w = 0; w < words_; ++w)
            common += static_cast<size_t>(__builtin_popcountll(~vector_[w]));
        return common;
    }

private:
    size_t words_ = 0;
    uint64_t *masks_ = nullptr;  /* 256 match vectors of words_ words */
    uint64_t *vector_ = nullptr; /* the column vector V */
    uint64_t *heap_ = nullptr;
    uint64_t local_masks_[256 * local_words];
    uint64_t local_vector_[local_words];
};

/* The similarity of strings of lengths la, lb (both above 0) with a common
 * subsequence of length common, when they are not equal. */
int32_t similarity_score(uint64_t la, uint64_t lb, uint64_t common)
{
    const uint64_t sum = la + lb;
    uint64_t s = common * 200 / sum;
    const uint64_t d = la > lb ? la - lb : lb - la;
    if (d != 0)
        s = s * (sum - d) / sum;
    return static_cast<int32_t>(s);
}

/* Bits set in x. */
inline unsigned ones(uint64_t x)
{
#if defined(__POPCNT__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
#endif
}

/* similarity_score for strings of lengths la, lb whose common subsequence has
 * length common; equal strings (common == la == lb) score 100. Below 2^25 bytes
 * in all, every product fits 32 bits and the 32-bit division gives the same. */
inline int32_t score_of(size_t la, size_t lb, uint64_t common)
{
    const size_t sum = la + lb;
    if (sum >= (size_t{1} << 25))
        return similarity_score(la, lb, common);
    const uint32_t total = static_cast<uint32_t>(sum);
    uint32_t s = static_cast<uint32_t>(common) * 200u / total;
    const uint32_t d = static_cast<uint32_t>(la > lb ? la - lb : lb - la);
    if (d != 0)
        s = s * (total - d) / total;
    return static_cast<int32_t>(s);
}

/* Division by t from 1 to 128 of x below 2^14 as a product: with
 * m = ceil(2^32 / t) and e = m t - 2^32 < t, x m / 2^32 = x / t + x e / (t 2^32),
 * and x e < 2^21 keeps the excess below 1 / t, so the floor is that of x / t. */
struct reciprocals {
    uint64_t m[129];
    constexpr reciprocals() : m{}
    {
        for (uint64_t t = 1; t <= 128; ++t)
            m[t] = ((uint64_t{1} << 32) + t - 1) / t;
    }
};
constexpr reciprocals reciprocal{};

inline uint32_t divide_small(uint32_t x, uint32_t t)
{
    return static_cast<uint32_t>((x * reciprocal.m[t]) >> 32);
}

/* score_of for lengths of at most 64 each. */
inline int32_t score_of_short(uint32_t la, uint32_t lb, uint32_t common)
{
    const uint32_t total = la + lb;
    uint32_t s = divide_small(common * 200u, total);
    const uint32_t d = la > lb ? la - lb : lb - la;
    if (d != 0)
        s = divide_small(s * (total - d), total);
    return static_cast<int32_t>(s);
}

/* The one-word path. V advanced over the text's bytes by the match vectors m
 * of a pattern of at most 64 bytes; returns the common subsequence length. */
inline uint64_t lcs_word(const uint64_t *m, const unsigned char *t, size_t n)
{
    uint64_t v = ~uint64_t{0};
    for (size_t k = 0; k < n; ++k) {
        const uint64_t x = m[t[k]];
        v = (v + (v & x)) | (v & ~x);
    }
    return ones(~v);
}

/* The same over a text ended by its terminator, whose length goes to *n. */
inline uint64_t lcs_word_to_end(const uint64_t *m, const unsigned char *t, size_t *n)
{
    uint64_t v = ~uint64_t{0};
    const unsigned char *p = t;
    for (unsigned char c; (c = *p) != 0; ++p) {
        const uint64_t x = m[c];
        v = (v + (v & x)) | (v & ~x);
    }
    *n = static_cast<size_t>(p - t);
    return ones(~v);
}

/* Clears the match vectors in m of the bytes of s up to its terminator or its
 * 65th byte, whichever comes first, and returns the number of bytes seen: the
 * length of s when at most 64, else 65. */
inline size_t clear_to_end(uint64_t *m, const unsigned char *s)
{
    size_t n = 0;
    for (unsigned char c; n <= 64 && (c = s[n]) != 0; ++n)
        m[c] = 0;
    return n;
}

/* Sets the match vectors of a pattern of at most 64 bytes into m, whose
 * entries for the pattern's bytes have been cleared. */
inline void set_word_masks(uint64_t *m, const unsigned char *p, size_t len)
{
    for (size_t k = 0; k < len; ++k)
        m[p[k]] |= uint64_t{1} << k;
}

#if defined(OCRK_SIMILARITY_AVX512)
/* The bytes of s that lie within 64 bytes of it and within its memory page, in
 * one masked load (the lanes past the page are not read, so the load cannot
 * fault), and in *len the place of its terminator among them, or 64 when the
 * terminator is not among them. Bytes after the terminator may be loaded, as
 * the C library's own string functions load them; they are never used. */
__attribute__((target("avx512f,avx512bw,bmi,bmi2"), no_sanitize_address)) inline __m512i
load_short(const unsigned char *s, size_t *len)
{
    const uintptr_t room = 4096 - (reinterpret_cast<uintptr_t>(s) & 4095);
    const unsigned readable = static_cast<unsigned>(room < 64 ? room : 64);
    const __mmask64 in_page = _bzhi_u64(~uint64_t{0}, readable);
    const __m512i bytes = _mm512_maskz_loadu_epi8(in_page, s);
    const uint64_t ends = _mm512_mask_cmpeq_epi8_mask(in_page, bytes, _mm512_setzero_si512());
    *len = ends ? static_cast<size_t>(_tzcnt_u64(ends)) : 64;
    return bytes;
}

/* The one-word path for a single pair on processors with 64-byte compares: both
 * strings are measured by load_short, with no branch on their lengths; the
 * longer one stays in a register, and the match vector of each byte of the
 * shorter one is its compare with all of the longer one's bytes. False, with
 * nothing computed, when either string does not end within 64 bytes of its
 * start and its page. */
__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"))) bool
similarity_avx512(const unsigned char *a, const unsigned char *b, int32_t *score)
{
    size_t la, lb;
    const __m512i va = load_short(a, &la), vb = load_short(b, &lb);
    if (__builtin_expect(la == 64 || lb == 64, 0))
        return false;
    const bool swap = la < lb;
    const __m512i longer = _mm512_mask_blend_epi8(swap ? ~__mmask64{0} : 0, va, vb);
    const unsigned char *walked = swap ? a : b;
    const size_t ll = swap ? lb : la, lw = swap ? la : lb;
    const __mmask64 keep = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(ll));
    uint64_t v = ~uint64_t{0};
    for (size_t k = 0; k < lw; ++k) {
        const uint64_t x = _mm512_mask_cmpeq_epi8_mask(
            keep, longer, _mm512_set1_epi8(static_cast<char>(walked[k])));
        v = (v + (v & x)) | (v & ~x);
    }
    *score = score_of_short(static_cast<uint32_t>(ll), static_cast<uint32_t>(lw),
                            static_cast<uint32_t>(__builtin_popcountll(~v)));
    return true;
}
#endif

/* Similarity of the prepared pattern a and the string b, both of them not empty. */
int32_t similarity_to(const lcs_pattern &pattern, const unsigned char *a, size_t la,
                      const unsigned char *b, size_t lb)
{
    if (la == lb && std::memcmp(a, b, la) == 0)
        return 100;
    return similarity_score(la, lb, pattern.lcs_length(b, lb));
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" OCRK_API int32_t str_similarity(const char *a, const char *b)
{
    if (!a || !b || !*a || !*b)
        return 0;
    const auto *ua = reinterpret_cast<const unsigned char *>(a);
    const auto *ub = reinterpret_cast<const unsigned char *>(b);
#if defined(OCRK_SIMILARITY_AVX512)
    /* With 64-byte compares, both strings ending within 64 bytes. */
    int32_t score;
    if (__builtin_cpu_supports("avx512bw") && similarity_avx512(ua, ub, &score))
        return score;
#endif
    /* The one-word path when both strings end within 64 bytes: measuring them
     * clears the match vectors of their bytes on the way. */
    uint64_t m[256];
    size_t la = clear_to_end(m, ua), lb = la <= 64 ? clear_to_end(m, ub) : 0;
    if (la <= 64 && lb <= 64) { /* the longer one along the bits, the shorter walked */
        if (la < lb) {
            std::swap(ua, ub);
            std::swap(la, lb);
        }
        set_word_masks(m, ua, la);
        return score_of_short(static_cast<uint32_t>(la), static_cast<uint32_t>(lb),
                              static_cast<uint32_t>(lcs_word(m, ub, lb)));
    }
    la = std::strlen(a);
    lb = std::strlen(b);
    if (la > lb) { /* the shorter string goes along the bits */
        std::swap(ua, ub);
        std::swap(la, lb);
    }
    lcs_pattern pattern;
    if (!pattern.prepare(ua, la, ub, lb))
        return -1;
    return similarity_to(pattern, ua, la, ub, lb);
}

extern "C" OCRK_API int most_similar_str_in_db(const char *query, const char *table, int32_t size,
                                               int32_t first, int32_t last, int32_t offset,
                                               int32_t *out)
{
    if (!query || !table || !out || size <= 0 || first < 0 || last < 0 || offset < 0)
        return -1;
    const size_t lq = std::strlen(query);
    if (lq == 0 || static_cast<size_t>(offset) >= lq)
        return -1;
    const auto *uq = reinterpret_cast<const unsigned char *>(query);
    const auto *records = reinterpret_cast<const unsigned char *>(table);
    int32_t best = 0;
    int best_record = first;
    if (lq <= 64) {
        uint64_t m[256] = {};
        set_word_masks(m, uq, lq);
        for (int64_t k = first; k <= last && best < 100; ++k) {
            size_t ls;
            const uint64_t common = lcs_word_to_end(m, records + k * size + offset, &ls);
            const int32_t s = ls == 0 ? 0 : score_of(lq, ls, common);
            if (s > best) {
                best = s;
                best_record = static_cast<int>(k);
            }
        }
        *out = best;
        return best_record;
    }
    lcs_pattern pattern;
    if (!pattern.prepare(uq, lq))
        return -1;
    for (int64_t k = first; k <= last && best < 100; ++k) {
        const unsigned char *str = records + k * size + offset;
        const size_t ls = std::strlen(reinterpret_cast<const char *>(str));
        const int32_t s = ls == 0 ? 0 : similarity_to(pattern, uq, lq, str, ls);
        if (s > best) {
            best = s;
            best_record = static_cast<int>(k);
        }
    }
    *out = best;
    return best_record;
}
