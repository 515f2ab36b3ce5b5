/* similarity.cpp - similarity of two strings from their longest common subsequence.
 *
 * Exported: str_similarity, most_similar_str_in_db.
 * Internal: lcs_pattern (lcs_length), similarity_score, similarity_to.
 *
 * The length of the longest common subsequence is computed bit-parallel: one
 * string (the pattern) is laid along the bits of 64-bit words, and for every
 * byte c of the other string the column vector V of the usual table's row is
 * advanced by V = (V + (V & M[c])) | (V & ~M[c]), where M[c] has a bit set for
 * every place of the pattern holding c. The zero bits of V count the common
 * subsequence. This is the plain table, 64 cells at a time, with no limit on the
 * lengths. Patterns of up to 256 bytes keep their match vectors in the call's
 * own storage; longer ones take a heap block for the call.
 */
#include <cstdint>
#include <cstring>
#include <utility>

#include "corral.h"
#include "strmatch/internal.h"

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
    size_t la = std::strlen(a), lb = std::strlen(b);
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
    lcs_pattern pattern;
    if (!pattern.prepare(uq, lq))
        return -1;
    const auto *records = reinterpret_cast<const unsigned char *>(table);
    int32_t best = 0;
    int best_record = first;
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
