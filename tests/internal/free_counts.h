// free_counts.h - the nine pools' free counts at one moment, for tests that show
// a call took back every record it took.
#ifndef OCRK_TESTS_INTERNAL_FREE_COUNTS_H
#define OCRK_TESTS_INTERNAL_FREE_COUNTS_H

#include <array>

#include "records/internal.h"

namespace ocrk_test {

using Counts = std::array<int, ocrk::detail::POOL_KINDS>;

inline Counts free_counts() {
    Counts c{};
    for (int k = 0; k < ocrk::detail::POOL_KINDS; ++k)
        c[k] = ocrk::detail::pool_free_count(static_cast<ocrk::detail::pool_kind>(k));
    return c;
}

}  // namespace ocrk_test

#endif
