#include "marching_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "outline_fitting.h"

namespace orvenna {
namespace {

// A field drawn as rows of text: '#' inside (+1), '.' outside (-1).
std::vector<float> fieldOf(const std::vector<std::string>& rows) {
    std::vector<float> f;
    for (const std::string& r : rows)
        for (char c : r)
            f.push_back(c == '#' ? 1.0f : -1.0f);
    return f;
}

TEST(MarchingSquares, OnePixelGivesADiamondThroughTheMidpointsCounterClockwise) {
    // A 3 x 3 picture whose middle pixel (centre (1.5, 1.5), y up) is inside.
    const auto loops = traceBoundaries(fieldOf({"...", ".#.", "..."}), 3, 3);
    ASSERT_EQ(loops.size(), 1u);
    const std::vector<Point2>& p = loops[0].points;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_DOUBLE_EQ(signedArea(p), 0.5);
    for (const Point2& q : p)
        EXPECT_DOUBLE_EQ(std::fabs(q.x - 1.5) + std::fabs(q.y - 1.5), 0.5);
    EXPECT_EQ(loops[0].insidePixel, 4);
}

TEST(MarchingSquares, CrossingsLieWhereTheFieldInterpolatesToZero) {
    // One row: inside values 3 and 1, outside -1 and -3: the boundary lies three
    // quarters of the way from the centre at 0.5 to the one at 1.5 on the left side...
    const std::vector<float> field = {-1.0f, 3.0f, 1.0f, -3.0f};
    const auto loops = traceBoundaries(field, 4, 1);
    ASSERT_EQ(loops.size(), 1u);
    double left = 10, right = -10;
    for (const Point2& q : loops[0].points) {
        if (q.y != 0.5) continue;
        left = std::min(left, q.x);
        right = std::max(right, q.x);
    }
    EXPECT_DOUBLE_EQ(left, 0.5 + 0.25);  // 1 / (1 + 3) of the way from the outside centre
    EXPECT_DOUBLE_EQ(right, 2.5 + 0.25); // 1 / (1 + 3) of the way from the inside centre
    // ...and above and below, against the ring beyond the picture, half-way: on its edge.
    for (const Point2& q : loops[0].points) {
        if (q.x == 1.5 || q.x == 2.5) {
            EXPECT_TRUE(q.y == 0.0 || q.y == 1.0) << q.y;
        }
    }
}

TEST(MarchingSquares, DiagonalNeighboursAreJoinedAndHolesRunClockwise) {
    struct Row {
        const char* name;
        std::vector<std::string> rows;
        int counterClockwise;
        int clockwise;
    };
    const Row rows[] = {
        {"diagonal pair", {"....", ".#..", "..#.", "...."}, 1, 0},
        {"two apart", {".....", ".#.#.", "....."}, 2, 0},
        {"ring", {".....", ".###.", ".#.#.", ".###.", "....."}, 1, 1},
        {"ring closed at its corners", {".....", "..#..", ".#.#.", "..#..", "....."}, 1, 1},
        {"full picture", {"##", "##"}, 1, 0},
        {"disc in a ring",
         {".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."},
         2,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int w = static_cast<int>(row.rows[0].size()), h = static_cast<int>(row.rows.size());
        const auto loops = traceBoundaries(fieldOf(row.rows), w, h);
        int ccw = 0, cw = 0;
        for (const BoundaryLoop& loop : loops) {
            const double a = signedArea(loop.points);
            ccw += a > 0;
            cw += a < 0;
            // The pixels named on either side are inside and outside.
            const std::size_t in = static_cast<std::size_t>(loop.insidePixel);
            EXPECT_EQ(row.rows[in / w][in % w], '#');
            if (loop.outsidePixel >= 0) {
                const std::size_t out = static_cast<std::size_t>(loop.outsidePixel);
                EXPECT_EQ(row.rows[out / w][out % w], '.');
            }
        }
        EXPECT_EQ(ccw, row.counterClockwise);
        EXPECT_EQ(cw, row.clockwise);
    }
}

TEST(MarchingSquares, AnEmptyFieldHasNoBoundary) {
    EXPECT_TRUE(traceBoundaries(fieldOf({"...", "..."}), 3, 2).empty());
}

} // namespace
} // namespace orvenna
