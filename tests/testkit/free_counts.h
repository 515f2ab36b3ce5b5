// free_counts.h - the nine pools' free counts at one moment, for tests that show
// a call took back every record it took, and a pool run dry for tests of what a
// call does when it cannot take a record.
#ifndef OCRK_TESTS_INTERNAL_FREE_COUNTS_H
#define OCRK_TESTS_INTERNAL_FREE_COUNTS_H

#include <array>
#include <vector>

#include "pool_fixture.h"

#include "records/pools.h"

namespace ocrk_test {

using Counts = std::array<int, ocrk::detail::POOL_KINDS>;

inline Counts free_counts() {
    Counts c{};
    for (int k = 0; k < ocrk::detail::POOL_KINDS; ++k)
        c[k] = ocrk::detail::pool_free_count(static_cast<ocrk::detail::pool_kind>(k));
    return c;
}

// How a pool is made to fail: every record of its ten banks taken, or every free
// record taken with no further bank to be had.
enum Mode { EXHAUSTED, NO_BANK };

// Takes records of pool k into held until none is free and no more can come.
// Call it under ASSERT_NO_FATAL_FAILURE.
inline void run_pool_dry(const PoolCase &pool, ocrk::detail::pool_kind k, Mode mode,
                         std::vector<void *> &held) {
    if (mode == EXHAUSTED) {
        for (void *r; (r = pool.alloc()) != OCRK_BAD_PTR;) held.push_back(r);
        ASSERT_EQ(ocrk::detail::pool_bank_count(k), 10);
    } else {
        while (ocrk::detail::pool_free_count(k) > 0) held.push_back(pool.alloc());
        corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
    }
}

}  // namespace ocrk_test

#endif
