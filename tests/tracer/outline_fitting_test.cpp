#include "outline_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvenna {
namespace {

std::vector<Point2> circle(double r, int n, double cx = 0.0, double cy = 0.0) {
    std::vector<Point2> p;
    for (int k = 0; k < n; ++k) {
        const double t = 2.0 * std::numbers::pi * k / n;
        p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return p;
}

// The corners of a polygon with points placed along its edges about step apart.
std::vector<Point2> densePolygon(const std::vector<Point2>& corners, double step) {
    std::vector<Point2> p;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point2& a = corners[i];
        const Point2& b = corners[(i + 1) % corners.size()];
        const int n = std::max(1, static_cast<int>(std::lround(std::hypot(b.x - a.x, b.y - a.y) / step)));
        for (int k = 0; k < n; ++k)
            p.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
    }
    return p;
}

double smallestDistance(const std::vector<Point2>& p) {
    double d = 1e9;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            d = std::min(d, std::hypot(p[i].x - p[j].x, p[i].y - p[j].y));
    return d;
}

TEST(OutlineFitting, AreaAndLengthOfASquare) {
    const std::vector<Point2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_DOUBLE_EQ(signedArea(square), 4.0);
    EXPECT_DOUBLE_EQ(signedArea({square.rbegin(), square.rend()}), -4.0);
    EXPECT_DOUBLE_EQ(loopLength(square), 8.0);
}

TEST(OutlineFitting, ResamplingSpacesPointsEquallyFromTheFirst) {
    const std::vector<Point2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<Point2> p = resampleLoop(square, 16);
    ASSERT_EQ(p.size(), 16u);
    EXPECT_DOUBLE_EQ(p[0].x, 0.0);
    EXPECT_DOUBLE_EQ(p[1].x, 0.5);
    EXPECT_DOUBLE_EQ(p[5].x, 2.0);
    EXPECT_DOUBLE_EQ(p[5].y, 0.5);
    EXPECT_DOUBLE_EQ(p[15].y, 0.5);
    EXPECT_DOUBLE_EQ(p[15].x, 0.0);
}

TEST(OutlineFitting, SmoothingEvensStepsAndKeepsCornersClose) {
    // A pixel staircase along a diagonal becomes nearly straight; a right-angled
    // corner of a large square moves in by well under a step.
    const std::vector<Point2> square = densePolygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 1.0);
    const std::vector<Point2> smooth = smoothLoop(square, 2);
    ASSERT_EQ(smooth.size(), square.size());
    EXPECT_DOUBLE_EQ(smooth[0].x, smooth[0].y); // the corner moves in along the diagonal
    EXPECT_GT(smooth[0].x, 0.0);
    EXPECT_LT(std::hypot(smooth[0].x, smooth[0].y), 0.6);
    EXPECT_DOUBLE_EQ(smooth[10].y, 0.0); // a point mid-edge stays
}

TEST(OutlineFitting, CornersAreFoundWhereTheOutlineTurnsSharply) {
    const std::vector<Point2> l = densePolygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}, 0.1);
    const std::vector<std::size_t> corners = findCorners(l, 0.2, std::numbers::pi / 4);
    ASSERT_EQ(corners.size(), 6u);
    const std::vector<Point2> expected = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        EXPECT_NEAR(l[corners[k]].x, expected[k].x, 1e-9);
        EXPECT_NEAR(l[corners[k]].y, expected[k].y, 1e-9);
    }
    EXPECT_TRUE(findCorners(circle(1.0, 200), 0.05, std::numbers::pi / 4).empty());

    const std::vector<Point2> kept = resampleBetweenCorners(l, corners, 0.5);
    // Edges 4, 1, 3, 2, 1 and 3 long: 8 + 2 + 6 + 4 + 2 + 6 points, each corner kept.
    ASSERT_EQ(kept.size(), 28u);
    EXPECT_DOUBLE_EQ(kept[8].x, 4.0);
    EXPECT_DOUBLE_EQ(kept[8].y, 0.0);
    EXPECT_DOUBLE_EQ(kept[10].x, 4.0);
    EXPECT_DOUBLE_EQ(kept[10].y, 1.0);
}

TEST(OutlineFitting, InscribedRadiusOfKnownShapes) {
    // Within a thousandth of the narrower side.
    EXPECT_NEAR(inscribedRadius(circle(0.7, 400, 3, -2)), 0.7, 0.0014);
    EXPECT_NEAR(inscribedRadius({{0, 0}, {4, 0}, {4, 1}, {0, 1}}), 0.5, 0.001);
    // An L of arms 1 wide: the largest disc sits where the arms meet, touching both
    // outer sides and the inner corner: r = sqrt(2) (1 - r).
    EXPECT_NEAR(inscribedRadius({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}),
                std::sqrt(2.0) / (1 + std::sqrt(2.0)), 0.003);
    EXPECT_EQ(inscribedRadius({{0, 0}, {1, 1}, {2, 2}}), 0.0);
}

// A dumbbell: two discs of radius 0.3 joined by a neck of the given width.
std::vector<Point2> dumbbell(double neck) {
    std::vector<Point2> p;
    const double half = neck / 2, a = std::asin(half / 0.3);
    for (int k = 0; k <= 40; ++k) { // the right disc, from the neck's lower edge round to its upper
        const double t = -std::numbers::pi + a + (2 * std::numbers::pi - 2 * a) * k / 40;
        p.push_back({0.5 + 0.3 * std::cos(t), 0.3 * std::sin(t)});
    }
    for (int k = 0; k <= 40; ++k) { // the left disc, from the neck's upper edge round to its lower
        const double t = a + (2 * std::numbers::pi - 2 * a) * k / 40;
        p.push_back({-0.5 + 0.3 * std::cos(t), 0.3 * std::sin(t)});
    }
    return p;
}

TEST(OutlineFitting, SeparationSplitsAThinNeckAndDropsTwists) {
    struct Row {
        const char* name;
        std::vector<Point2> loop;
        std::size_t parts;
    };
    std::vector<Point2> figureEight = {{0, 0}, {1, 1}, {1.2, 0.5}, {1, 0}, {0, 1}, {-0.2, 0.5}};
    const Row rows[] = {
        {"smooth disc", resampleLoop(circle(0.5, 400), 63), 1},
        {"wide neck", resampleLoop(dumbbell(0.2), 60), 1},
        {"thin neck", resampleLoop(dumbbell(0.02), 60), 2},
        // One lobe runs clockwise: only the other is kept.
        {"figure of eight", resampleLoop(figureEight, 60), 1},
        {"clockwise", resampleLoop(densePolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0.05), 80), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parts = separateLoop(row.loop, 0.035, 6);
        ASSERT_EQ(parts.size(), row.parts);
        for (const auto& part : parts) {
            EXPECT_GT(signedArea(part), 0.0);
            EXPECT_GE(smallestDistance(part), 0.035);
            EXPECT_GE(part.size(), 6u);
        }
    }
}

TEST(OutlineFitting, SeparationMergesCloseNeighbours) {
    std::vector<Point2> loop = resampleLoop(circle(0.5, 400), 60);
    loop.insert(loop.begin() + 1, {(loop[0].x + loop[1].x) / 2 + 1e-4, (loop[0].y + loop[1].y) / 2});
    const auto parts = separateLoop(loop, 0.035, 6);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].size(), 60u);
    EXPECT_GE(smallestDistance(parts[0]), 0.035);
}

} // namespace
} // namespace orvenna
