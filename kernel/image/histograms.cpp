/* histograms.cpp - comparing two-value histogram summaries.
 *
 * Exported: GetTypeOfHistogram, GetDifferencesBetweenHistogramInfo.
 *
 * A summary holds two values and a type that says in which order they may be
 * read: straight (value1 first), crossed (value2 first), or either. The type of
 * a pair of counts is straight-only when the second is more than three times the
 * first, crossed-only when the first is more than three times the second, and
 * either otherwise. Two summaries are compared by the smallest differences of
 * their first and of their second values over every pair of readings their types
 * allow; a straight-only and a crossed-only summary are not compared at all. */
#include <cstdint>

#include "ocrkernel/image.h"

namespace {

constexpr uint8_t straight = 1;
constexpr uint8_t crossed = 2;
constexpr int no_difference = 32767;

/* A summary read one way: its first and second values. */
struct reading {
    int first, second;
};

int distance(int a, int b)
{
    return a > b ? a - b : b - a;
}

} // namespace

extern "C" {

OCRK_API uint8_t GetTypeOfHistogram(int first, int second)
{
    const int64_t a = first, b = second;
    if (b > 3 * a)
        return straight;
    if (a > 3 * b)
        return crossed;
    return straight | crossed;
}

OCRK_API int GetDifferencesBetweenHistogramInfo(const histogram_info *a, const histogram_info *b,
                                                int *first_diff, int *second_diff)
{
    if (!a || !b || !first_diff || !second_diff)
        return 0;
    *first_diff = no_difference;
    *second_diff = no_difference;
    if ((a->type == straight && b->type == crossed) || (a->type == crossed && b->type == straight))
        return 1;
    const reading a_ways[2] = {{a->value1, a->value2}, {a->value2, a->value1}};
    const reading b_ways[2] = {{b->value1, b->value2}, {b->value2, b->value1}};
    for (int i = 0; i < 2; ++i) {
        if (!(a->type & (1u << i)))
            continue;
        for (int j = 0; j < 2; ++j) {
            if (!(b->type & (1u << j)))
                continue;
            const int d1 = distance(a_ways[i].first, b_ways[j].first);
            const int d2 = distance(a_ways[i].second, b_ways[j].second);
            if (d1 <= *first_diff)
                *first_diff = d1;
            if (d2 <= *second_diff)
                *second_diff = d2;
        }
    }
    return 1;
}

} // extern "C"
