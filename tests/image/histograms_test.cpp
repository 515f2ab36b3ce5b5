// histograms_test.cpp - histogram summaries compared, and component boxes
// turned into working coordinates: the types of pairs of counts, the smallest
// differences over the readings two types allow, the rotation parameters and
// their double negation, and working boxes at 0, at +-pi/4 and for boxes that
// came from turning a known rectangle.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "ocrkernel/image.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// four bytes in order, the same on every ABI
static_assert(sizeof(histogram_info) == 4, "histogram_info is four bytes");
static_assert(offsetof(histogram_info, type) == 0 && offsetof(histogram_info, reserved) == 1 &&
                  offsetof(histogram_info, value1) == 2 && offsetof(histogram_info, value2) == 3,
              "histogram_info fields in order");

TEST(Histograms, TypeOfAPairOfCounts) {
    struct Case {
        int first, second;
        int type;
    } const cases[] = {
        {10, 30, 3}, {10, 31, 1}, {31, 10, 2}, {30, 10, 3},
        {0, 0, 3},   {0, 1, 1},   {1, 0, 2},   {-5, -20, 2},  // -5 > -60
        {INT_MAX, 1, 2}, {1, INT_MAX, 1},                     // no 32-bit wrap in 3 x
        {INT_MAX, INT_MAX, 3}, {INT_MIN, INT_MIN, 1},  // INT_MIN > 3 x INT_MIN
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetTypeOfHistogram(c.first, c.second), c.type) << c.first << ", " << c.second;
}

TEST(Histograms, SmallestDifferencesOverTheAllowedReadings) {
    struct Case {
        const char *why;
        histogram_info a, b;
        int first, second;
    } const cases[] = {
        {"straight and crossed only: not compared", {1, 0, 10, 50}, {2, 0, 10, 50}, 32767, 32767},
        {"crossed and straight only", {2, 0, 10, 50}, {1, 0, 10, 50}, 32767, 32767},
        {"straight with straight", {1, 0, 10, 50}, {1, 0, 14, 41}, 4, 9},
        {"crossed with crossed", {2, 0, 10, 50}, {2, 0, 14, 41}, 9, 4},
        // a read straight (10, 50) against b straight (45, 12) and crossed (12, 45)
        {"straight against both", {1, 0, 10, 50}, {3, 0, 45, 12}, 2, 5},
        {"both against straight", {3, 0, 45, 12}, {1, 0, 10, 50}, 2, 5},
        // the two outputs come from different pairings: a straight (20, 60) with
        // b straight (25, 100) gives 5, 40; a crossed (60, 20) with b crossed
        // (100, 25) gives 40, 5
        {"outputs minimised separately", {3, 0, 20, 60}, {3, 0, 25, 100}, 5, 5},
        {"a type with neither bit allows no reading", {0, 0, 10, 50}, {3, 0, 10, 50}, 32767, 32767},
        // 5 is not exactly 1: read straight and compared with b crossed
        {"other bits do not count", {5, 0, 10, 50}, {2, 0, 50, 10}, 0, 0},
        {"the byte after the type is not read", {1, 99, 10, 50}, {1, 7, 10, 50}, 0, 0},
        {"values of a full byte", {1, 0, 0, 255}, {1, 0, 255, 0}, 255, 255},
    };
    for (const Case &c : cases) {
        int first = -1, second = -1;
        EXPECT_EQ(GetDifferencesBetweenHistogramInfo(&c.a, &c.b, &first, &second), 1) << c.why;
        EXPECT_EQ(first, c.first) << c.why;
        EXPECT_EQ(second, c.second) << c.why;
    }
    const histogram_info h{3, 0, 1, 2};
    int first = -1, second = -1;
    EXPECT_EQ(GetDifferencesBetweenHistogramInfo(nullptr, &h, &first, &second), 0);
    EXPECT_EQ(GetDifferencesBetweenHistogramInfo(&h, nullptr, &first, &second), 0);
    EXPECT_EQ(GetDifferencesBetweenHistogramInfo(&h, &h, nullptr, &second), 0);
    EXPECT_EQ(GetDifferencesBetweenHistogramInfo(&h, &h, &first, nullptr), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
}

struct Params {
    float angle, co, si, ca, sa, d;
    int call() { return get_sin_cos_parameter(&angle, &co, &si, &ca, &sa, &d); }
};

TEST(Rotation, ParametersOfTheNegatedAngle) {
    for (float angle : {0.0f, 0.3f, -0.3f, 1.2f, -2.5f}) {
        Params p{angle, 9, 9, 9, 9, 9};
        EXPECT_EQ(p.call(), 0);
        const double t = -double(angle);
        EXPECT_EQ(p.angle, -angle);
        EXPECT_EQ(p.co, float(std::cos(t))) << angle;
        EXPECT_EQ(p.si, float(std::sin(t))) << angle;
        EXPECT_EQ(p.ca, float(std::cos(std::fabs(t)))) << angle;
        EXPECT_EQ(p.sa, float(std::sin(std::fabs(t)))) << angle;
        EXPECT_EQ(p.d, p.sa * p.sa - p.ca * p.ca) << angle;
        // a second call on the same variable gives the original angle's parameters
        Params q = p;
        EXPECT_EQ(q.call(), 0);
        EXPECT_EQ(q.angle, angle);
        EXPECT_EQ(q.co, float(std::cos(double(angle)))) << angle;
        EXPECT_EQ(q.si, float(std::sin(double(angle)))) << angle;
        EXPECT_EQ(q.ca, p.ca);
        EXPECT_EQ(q.sa, p.sa);
        EXPECT_EQ(q.d, p.d);
    }
    Params z{0.0f, 9, 9, 9, 9, 9};
    z.call();
    EXPECT_TRUE(z.co == 1 && z.si == 0 && z.ca == 1 && z.sa == 0 && z.d == -1);
    float angle = 0.5f, v = 9;
    EXPECT_EQ(get_sin_cos_parameter(&angle, &v, &v, &v, &v, nullptr), 0);
    EXPECT_EQ(angle, 0.5f) << "nothing is touched when a pointer is NULL";
    EXPECT_EQ(v, 9);
}

cpnt_node component(int left, int right, int top, int bottom) {
    cpnt_node c{};
    c.ori_left = left;
    c.ori_right = right;
    c.ori_top = top;
    c.ori_bottom = bottom;
    return c;
}

void rotate(cpnt_node &c, float angle) {
    Params p{angle, 0, 0, 0, 0, 0};
    p.call();
    rotate_single_component(&c, &p.co, &p.si, &p.ca, &p.sa, &p.d);
}

TEST(Rotation, AngleZeroKeepsTheBox) {
    cpnt_node c = component(95, 105, 40, 60);
    rotate(c, 0.0f);
    EXPECT_EQ(c.coord_left, 95);
    EXPECT_EQ(c.coord_right, 105);
    EXPECT_EQ(c.coord_top, 40);
    EXPECT_EQ(c.coord_bottom, 60);
    EXPECT_TRUE(c.ori_left == 95 && c.ori_right == 105 && c.ori_top == 40 && c.ori_bottom == 60);
}

// At +-pi/4 the bounding box says nothing of the size (d is 0): the box keeps
// its own half sizes around the turned centre.
TEST(Rotation, QuarterPiKeepsTheBoxSize) {
    const float quarter = float(pi / 4);
    for (float angle : {quarter, -quarter}) {
        Params p{angle, 0, 0, 0, 0, 0};
        p.call();
        ASSERT_EQ(p.d, 0.0f);
        cpnt_node c = component(95, 105, 40, 60);
        EXPECT_EQ(rotate_single_component(&c, &p.co, &p.si, &p.ca, &p.sa, &p.d), 0);
        const int nx = int(100.0f * p.co - 50.0f * p.si), ny = int(50.0f * p.co + 100.0f * p.si);
        EXPECT_EQ(c.coord_left, nx - 5) << angle;
        EXPECT_EQ(c.coord_right, nx + 5) << angle;
        EXPECT_EQ(c.coord_top, ny - 10) << angle;
        EXPECT_EQ(c.coord_bottom, ny + 10) << angle;
    }
}

// The box of a w x h rectangle turned by t gives back w and h (to a pixel), and
// a centre turned back by t.
TEST(Rotation, RecoversTheRectangleBeforeTurning) {
    struct Case {
        float angle;
        int w, h, cx, cy;
    } const cases[] = {
        {0.05f, 40, 12, 300, 200}, {-0.05f, 40, 12, 300, 200}, {0.2f, 100, 30, 1200, 800},
        {-0.35f, 18, 60, 50, 900}, {1.2f, 30, 70, 500, 500},
    };
    for (const Case &c : cases) {
        const double t = std::fabs(double(c.angle));
        const int bw = int(std::lround(c.w * std::cos(t) + c.h * std::sin(t)));
        const int bh = int(std::lround(c.w * std::sin(t) + c.h * std::cos(t)));
        cpnt_node k = component(c.cx - bw / 2, c.cx - bw / 2 + bw - 1, c.cy - bh / 2, c.cy - bh / 2 + bh - 1);
        rotate(k, c.angle);
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle);
        EXPECT_NEAR(k.coord_right - k.coord_left, c.w, 2);
        EXPECT_NEAR(k.coord_bottom - k.coord_top, c.h, 2);
        const double ox = (k.ori_left + k.ori_right) / 2, oy = (k.ori_top + k.ori_bottom) / 2;
        const double a = -double(c.angle);
        EXPECT_NEAR((k.coord_left + k.coord_right) / 2.0, ox * std::cos(a) - oy * std::sin(a), 1.5);
        EXPECT_NEAR((k.coord_top + k.coord_bottom) / 2.0, oy * std::cos(a) + ox * std::sin(a), 1.5);
    }
}

// Degenerate parameters give defined boxes: sizes near pi/4 and boxes at the
// ends of the 32-bit range saturate, a NaN counts as 0.
TEST(Rotation, DegenerateInputsStayDefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = 1e-30f, one = 1, zero = 0;
    cpnt_node c = component(0, 1000, 0, 10);
    // d tiny: int(-1001 / d) saturates, and its half is the half width
    EXPECT_EQ(rotate_single_component(&c, &one, &zero, &one, &zero, &tiny), 0);
    EXPECT_EQ(c.coord_left, 500 - 1073741824);
    EXPECT_EQ(c.coord_right, 500 + 1073741824);
    // a centre at the end of the range: the box is cut at INT32_MAX
    c = component(INT32_MAX - 10, INT32_MAX, 0, 10);
    const float minus_one = -1;
    EXPECT_EQ(rotate_single_component(&c, &one, &zero, &one, &zero, &minus_one), 0);
    EXPECT_EQ(c.coord_left, INT32_MAX - 5);
    EXPECT_EQ(c.coord_right, INT32_MAX);
    EXPECT_EQ(c.coord_top, 0);
    EXPECT_EQ(c.coord_bottom, 10);
    c = component(INT32_MIN, INT32_MAX, 0, 0);  // a width of 2^32 needs no 33rd bit
    EXPECT_EQ(rotate_single_component(&c, &one, &zero, &one, &zero, &minus_one), 0);
    EXPECT_EQ(c.coord_left, -1073741823);
    EXPECT_EQ(c.coord_right, 1073741823);
    c = component(10, 20, 10, 20);
    EXPECT_EQ(rotate_single_component(&c, &nan, &nan, &nan, &nan, &nan), 0);
    EXPECT_TRUE(c.coord_left == 0 && c.coord_right == 0 && c.coord_top == 0 && c.coord_bottom == 0);
    cpnt_node d = component(10, 20, 10, 20);
    d.coord_left = 77;
    EXPECT_EQ(rotate_single_component(&d, &one, &zero, &one, &zero, nullptr), 0);
    EXPECT_EQ(rotate_single_component(nullptr, &one, &zero, &one, &zero, &minus_one), 0);
    EXPECT_EQ(d.coord_left, 77) << "nothing is written when a pointer is NULL";
}

}  // namespace
