// reference_similarity.h - string similarity done with the plain table of the
// longest common subsequence, cell by cell, and the record scan over it: the peer
// that the tests and the benchmark hold the bit-parallel version against.
#ifndef OCRK_TESTS_REFERENCE_SIMILARITY_H
#define OCRK_TESTS_REFERENCE_SIMILARITY_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace ocrk_ref {

// The table T of (la + 1) rows by (lb + 1) columns, kept one row at a time.
inline long long reference_lcs(const unsigned char *a, size_t la, const unsigned char *b,
                               size_t lb) {
    std::vector<long long> prev(lb + 1, 0), row(lb + 1, 0);
    for (size_t i = 1; i <= la; ++i) {
        for (size_t j = 1; j <= lb; ++j)
            row[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1
                                          : (prev[j] > row[j - 1] ? prev[j] : row[j - 1]);
        prev.swap(row);
    }
    return static_cast<long long>(prev[lb]);
}

inline int reference_similarity(const char *a, const char *b) {
    if (!a || !b || !*a || !*b) return 0;
    long long la = static_cast<long long>(std::strlen(a));
    long long lb = static_cast<long long>(std::strlen(b));
    long long d = 0;
    if (la == lb) {
        if (std::strcmp(a, b) == 0) return 100;
    } else {
        d = la > lb ? la - lb : lb - la;
    }
    long long k = reference_lcs(reinterpret_cast<const unsigned char *>(a), la,
                                reinterpret_cast<const unsigned char *>(b), lb);
    long long s = k * 200 / (la + lb);
    if (d != 0) s = s * (la + lb - d) / (la + lb);
    return static_cast<int>(s);
}

inline int reference_most_similar(const char *query, const char *table, int size, int first,
                                  int last, int offset, int *out) {
    if (!query || !table || !out || size <= 0 || first < 0 || last < 0 || offset < 0) return -1;
    if (!*query || static_cast<size_t>(offset) >= std::strlen(query)) return -1;
    int best = 0, best_record = first;
    for (long long k = first; k <= last; ++k) {
        int s = reference_similarity(query, table + k * size + offset);
        if (s > best) {
            best = s;
            best_record = static_cast<int>(k);
        }
        if (best >= 100) break;
    }
    *out = best;
    return best_record;
}

}  // namespace ocrk_ref

#endif
