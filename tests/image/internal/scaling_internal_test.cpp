// scaling_internal_test.cpp - the per-axis scale of the smoothing code: the
// corner sizes for the quotients the engine uses, and the float-to-integer step
// that keeps every conversion defined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/scaling.h"

namespace {

using ocrk::detail::scale_axis_for;
using ocrk::detail::to_int32;

TEST(ScaleAxis, CornerSizesForTheUsualQuotients) {
    struct Case {
        int dst, src;
        float s, s1, m, a, b;
        int int_a, int_b, int_s1_less_1;
    } const cases[] = {
        {3, 2, 1.5f, 0.5f, 0.25f, -0.75f, -0.75f, 0, 0, 0},
        {200, 100, 2.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0, 0, 0},
        {300, 100, 3.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0, 0, 1},
        {400, 100, 4.0f, 3.0f, 1.5f, 1.5f, 0.5f, 1, 0, 2},
        {500, 100, 5.0f, 4.0f, 2.0f, 1.0f, 1.0f, 1, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dst << " / " << c.src);
        const auto ax = scale_axis_for(c.dst, c.src);
        // Exact comparison works because these quotients and the values derived from them are
        // exact in binary: 3 / 2 gives s 1.5, s1 0.5 and m 0.25.
        EXPECT_EQ(ax.s, c.s);
        EXPECT_EQ(ax.s1, c.s1);
        EXPECT_EQ(ax.m, c.m);
        EXPECT_EQ(ax.a, c.a);
        EXPECT_EQ(ax.b, c.b);
        // Truncation, not rounding down: -0.75 gives 0, where a floor would give -1.
        EXPECT_EQ(to_int32(ax.a), c.int_a);
        EXPECT_EQ(to_int32(ax.b), c.int_b);
        EXPECT_EQ(to_int32(double(ax.s1) - 1.0), c.int_s1_less_1);
    }
}

TEST(ToInt32, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(to_int32(2.9), 2);
    EXPECT_EQ(to_int32(-2.9), -2);
    EXPECT_EQ(to_int32(-0.5), 0);
    // This value is in range once its fraction is cut off, while 1e30 is not: C++ leaves
    // converting such a double undefined, so it has to be caught before the cast.
    EXPECT_EQ(to_int32(2147483647.5), INT32_MAX);
    EXPECT_EQ(to_int32(1e30), INT32_MAX);
    EXPECT_EQ(to_int32(-2147483648.0), INT32_MIN);
    EXPECT_EQ(to_int32(-1e30), INT32_MIN);
    EXPECT_EQ(to_int32(std::numeric_limits<double>::infinity()), INT32_MAX);
    // NaN compares false against any bound, so range checks written as comparisons must still lead
    // it to 0.
    EXPECT_EQ(to_int32(std::nan("")), 0);
}

}  // namespace
