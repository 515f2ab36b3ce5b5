// reset_rect, the start of every running union of boxes, which the exported
// interface shows only through the boxes of lines.
#include <gtest/gtest.h>

#include "records/internal.h"

using ocrk::detail::reset_rect;

namespace {

TEST(ResetRect, GivesTheEmptyRectangleAndIgnoresNull) {
    ocr_rect r{1, 2, 3, 4};
    EXPECT_EQ(reset_rect(&r), 1);
    EXPECT_EQ(r.left, 32767);
    EXPECT_EQ(r.top, 32767);
    EXPECT_EQ(r.right, -32767);
    EXPECT_EQ(r.bottom, -32767);
    EXPECT_EQ(reset_rect(nullptr), 1);
}

}  // namespace
