// The exported searches on hand-made matrices: the order in which points are
// reached, a buffer too small for the component, the masked search appending
// to a buffer, and the bounding box of a point buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/image.h"

namespace {

// A matrix drawn from text rows: a digit is that byte value, anything else 0.
// Every row is as long as the first.
class Matrix {
  public:
    explicit Matrix(const std::vector<std::string> &rows)
        : rows_(int(rows.size())), cols_(int(rows[0].size())),
          m_(reinterpret_cast<pixel_matrix>(AllocMatrix(rows_, cols_, 1))) {
        for (int y = 0; y < rows_; ++y)
            for (int x = 0; x < cols_; ++x) {
                const char c = rows[y][x];
                m_[y][x] = uint8_t(c >= '0' && c <= '9' ? c - '0' : 0);
            }
    }
    ~Matrix() { FreeMatrix(reinterpret_cast<void **>(m_)); }
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
    pixel_matrix get() const { return m_; }
    // the matrix drawn back, 0 as '.'
    std::vector<std::string> text() const {
        std::vector<std::string> out(rows_, std::string(cols_, '.'));
        for (int y = 0; y < rows_; ++y)
            for (int x = 0; x < cols_; ++x)
                if (m_[y][x]) out[y][x] = char('0' + m_[y][x]);
        return out;
    }

  private:
    int rows_, cols_;
    pixel_matrix m_;
};

using Points = std::vector<std::pair<int, int>>;

Points as_pairs(const std::vector<ocr_point> &p, int n) {
    Points out;
    for (int i = 0; i < n; ++i) out.push_back({p[i].x, p[i].y});
    return out;
}

const std::vector<std::string> blank5 = {".....", ".....", ".....", ".....", "....."};

TEST(FindAllNeighbor, TakesNeighboursInTheFixedOrder) {
    Matrix m({".....", ".111.", ".111.", ".111.", "....."});
    std::vector<ocr_point> p(9);
    int n = -1;
    ASSERT_EQ(FindAllNeighbor(m.get(), 2, 2, p.data(), 9, &n), 1);
    EXPECT_EQ(as_pairs(p, n), (Points{{2, 2}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(m.text(), blank5);
}

TEST(FindAllNeighbor, FirstInFirstOut) {
    Matrix m({"......", ".11...", ".1.1..", "..11..", "......"});
    std::vector<ocr_point> p(6);
    int n = -1;
    ASSERT_EQ(FindAllNeighbor(m.get(), 1, 1, p.data(), 6, &n), 1);
    // (2,1) and (1,2) are both reached from the seed before either is followed
    EXPECT_EQ(as_pairs(p, n), (Points{{1, 1}, {2, 1}, {1, 2}, {3, 2}, {2, 3}, {3, 3}}));
}

TEST(FindAllNeighbor, SeedIsTakenWhateverItsValue) {
    Matrix m({".....", ".....", "..07.", ".....", "....."});
    std::vector<ocr_point> p(2);
    int n = -1;
    ASSERT_EQ(FindAllNeighbor(m.get(), 2, 2, p.data(), 2, &n), 1);
    EXPECT_EQ(as_pairs(p, n), (Points{{2, 2}, {3, 2}}));
    EXPECT_EQ(m.text(), blank5);
}

TEST(FindAllNeighbor, FullBufferStopsStoringAndNeverReadsPastIt) {
    // a run of eight pixels, seed at its left end, room for three points: the
    // fourth pixel is cleared when reached but not stored, so the search stops
    // there and the rest of the run stays
    Matrix m({"..........", ".11111111.", ".........."});
    std::vector<ocr_point> p(3);  // exactly the capacity: a read past it is caught
    int n = -1;
    ASSERT_EQ(FindAllNeighbor(m.get(), 1, 1, p.data(), 3, &n), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(as_pairs(p, n), (Points{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(m.text(), (std::vector<std::string>{"..........", ".....1111.", ".........."}));
}

TEST(FindAllNeighbor, NoRoomAtAllStillClearsTheSeed) {
    Matrix m({".....", ".11..", "....."});
    ocr_point guard{77, 77};
    int n = -1;
    ASSERT_EQ(FindAllNeighbor(m.get(), 1, 1, &guard, 0, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(guard.x, 77);
    EXPECT_EQ(m.text(), (std::vector<std::string>{".....", "..1..", "....."}));
}

TEST(FindAllNeighbor, RefusesNullArguments) {
    Matrix m({"...", ".1.", "..."});
    ocr_point p[1];
    int n = -1;
    EXPECT_EQ(FindAllNeighbor(nullptr, 1, 1, p, 1, &n), 0);
    EXPECT_EQ(FindAllNeighbor(m.get(), 1, 1, nullptr, 1, &n), 0);
    EXPECT_EQ(FindAllNeighbor(m.get(), 1, 1, p, 1, nullptr), 0);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(m.text(), (std::vector<std::string>{"...", ".1.", "..."})) << "nothing was taken";
}

TEST(FindSpecificNeighbor, TakesMaskedNeighboursAndClearsThemWhole) {
    // mask 2: the 3 and the 2 are taken (and cleared to 0), the 1s are left
    Matrix m({"......", ".13...", "..12..", "......"});
    std::vector<ocr_point> p(4);
    int index = 0;
    ASSERT_EQ(FindSpecificNeighbor(m.get(), 1, 1, p.data(), 4, 0x102, &index), 1);
    EXPECT_EQ(as_pairs(p, index), (Points{{1, 1}, {2, 1}, {3, 2}}));
    EXPECT_EQ(m.text(), (std::vector<std::string>{"......", "......", "..1...", "......"}));
}

TEST(FindSpecificNeighbor, AppendsComponentsOneAfterAnother) {
    Matrix m({"........", ".11..1..", "......1.", "........"});
    std::vector<ocr_point> p(4);
    int index = -5;  // counts as 0
    ASSERT_EQ(FindSpecificNeighbor(m.get(), 1, 1, p.data(), 4, 0xFF, &index), 1);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(FindSpecificNeighbor(m.get(), 1, 5, p.data(), 4, 0xFF, &index), 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(as_pairs(p, index), (Points{{1, 1}, {2, 1}, {5, 1}, {6, 2}}));
    // a full buffer: the seed is cleared, nothing stored, the index stays
    Matrix more({"...", ".1.", "..."});
    ASSERT_EQ(FindSpecificNeighbor(more.get(), 1, 1, p.data(), 4, 0xFF, &index), 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(more.text(), (std::vector<std::string>{"...", "...", "..."}));
}

TEST(FindSpecificNeighbor, RefusesNullArguments) {
    Matrix m({"...", ".1.", "..."});
    ocr_point p[1];
    int index = 0;
    EXPECT_EQ(FindSpecificNeighbor(nullptr, 1, 1, p, 1, 1, &index), 0);
    EXPECT_EQ(FindSpecificNeighbor(m.get(), 1, 1, nullptr, 1, 1, &index), 0);
    EXPECT_EQ(FindSpecificNeighbor(m.get(), 1, 1, p, 1, 1, nullptr), 0);
    EXPECT_EQ(index, 0);
}

TEST(GetRegionSizeByPointBuffer, BoxesOfPointBuffers) {
    struct {
        const char *what;
        std::vector<ocr_point> points;
        int count;
        ocr_rect box;
        int width, height;
    } const cases[] = {
        {"no points: the empty rectangle", {{5, 5}}, 0, {32767, 32767, -32767, -32767}, -65533, -65533},
        {"a negative count is no points", {{5, 5}}, -3, {32767, 32767, -32767, -32767}, -65533, -65533},
        {"one point", {{7, 3}}, 1, {7, 3, 7, 3}, 1, 1},
        {"only the first count points", {{2, 9}, {4, 1}, {100, 100}}, 2, {2, 1, 4, 9}, 3, 9},
        // The box starts as the empty rectangle and takes a coordinate only
        // when it passes it strictly, so the start values stay where no point
        // passes them.
        {"one point at x = -32768: the largest x stays -32767", {{-32768, 0}}, 1,
         {-32768, 0, -32767, 0}, 2, 1},
        {"one point at y = -32768: the largest y stays -32767", {{0, -32768}}, 1,
         {0, -32768, 0, -32767}, 1, 2},
        {"one point at -32767, -32767: the start values themselves", {{-32767, -32767}}, 1,
         {-32767, -32767, -32767, -32767}, 1, 1},
        {"one point at 32767, 32767", {{32767, 32767}}, 1, {32767, 32767, 32767, 32767}, 1, 1},
        {"one point at 32768, 32768: the smallest x and y stay 32767", {{32768, 32768}}, 1,
         {32767, 32767, 32768, 32768}, 2, 2},
        {"coordinates past the empty rectangle's bounds", {{40000, -40000}, {40010, -39990}}, 2,
         {32767, -40000, 40010, -32767}, 7244, 7234},
        {"the int32 extremes: sizes modulo 2^32", {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}, 2,
         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0},
        {"one point at the int32 extremes", {{INT32_MIN, INT32_MAX}}, 1,
         {INT32_MIN, 32767, -32767, INT32_MAX}, 2147450882, 2147450881},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int w = 0, h = 0;
        ocr_rect r{1, 2, 3, 4};
        ASSERT_EQ(GetRegionSizeByPointBuffer(c.points.data(), c.count, &w, &h, &r), 1);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(r.left, c.box.left);
        EXPECT_EQ(r.top, c.box.top);
        EXPECT_EQ(r.right, c.box.right);
        EXPECT_EQ(r.bottom, c.box.bottom);
        ASSERT_EQ(GetRegionSizeByPointBuffer(c.points.data(), c.count, &w, &h, nullptr), 1)
            << "the rectangle is optional";
    }
}

TEST(GetRegionSizeByPointBuffer, RefusesNullArguments) {
    ocr_point p{1, 1};
    int w = 9, h = 9;
    EXPECT_EQ(GetRegionSizeByPointBuffer(nullptr, 1, &w, &h, nullptr), 0);
    EXPECT_EQ(GetRegionSizeByPointBuffer(&p, 1, nullptr, &h, nullptr), 0);
    EXPECT_EQ(GetRegionSizeByPointBuffer(&p, 1, &w, nullptr, nullptr), 0);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 9);
}

}  // namespace
