#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/internal_error.h"
#include "maps/warp_map.h"

namespace orvenna {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Vec3> ellipse(int n, double rx, double ry, double cx = 0.0, double cy = 0.0) {
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a), 0.0);
    }
    return points;
}

double pixelSize(const RasterMap& r) {
    return std::max((r.frame().max.x - r.frame().min.x) / r.width(),
                    (r.frame().max.y - r.frame().min.y) / r.height());
}

struct WarpCase {
    const char* name;
    std::vector<Vec3> sources, targets;
};

std::vector<WarpCase> warpCases() {
    return {
        {"circle grown by a fifth", ellipse(48, 1, 1), ellipse(48, 1.2, 1.2)},
        {"circle squeezed into an ellipse", ellipse(64, 1, 1), ellipse(64, 1.15, 0.85)},
        {"ellipse shifted", ellipse(40, 2, 1, 3, -1), ellipse(40, 2, 1, 3.25, -0.85)},
    };
}

TEST(WarpMap, ApplyMovesEachSourceOntoItsTargetWithinAPixel) {
    for (const WarpCase& row : warpCases()) {
        SCOPED_TRACE(row.name);
        WarpMap warp;
        warp.build(row.sources, row.targets);
        ASSERT_EQ(warp.dx.width(), 80);
        ASSERT_EQ(warp.dy.height(), 80);
        EXPECT_EQ(warp.dx.fixMask(), std::vector<std::int32_t>(80 * 80, 0)) << "nothing stays held";
        EXPECT_EQ(warp.dy.fixMask(), std::vector<std::int32_t>(80 * 80, 0)) << "nothing stays held";
        const double pixel = pixelSize(warp.dx);
        for (std::size_t i = 0; i < row.sources.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_GT(length(row.targets[i] - row.sources[i]), 2.0 * pixel) << "the case must need the warp";
            const Vec3 moved = warp.apply(row.sources[i]);
            EXPECT_LE(length(moved - row.targets[i]), pixel);
        }
    }
}

// Largest difference between two neighbouring pixels of a raster.
double largestNeighbourStep(const RasterMap& r) {
    double largest = 0.0;
    for (std::int32_t y = 0; y < r.height(); ++y) {
        for (std::int32_t x = 0; x < r.width(); ++x) {
            const double v = r.pixel(x + y * r.width());
            if (x + 1 < r.width()) largest = std::max(largest, std::abs(r.pixel(x + 1 + y * r.width()) - v));
            if (y + 1 < r.height())
                largest = std::max(largest, std::abs(r.pixel(x + (y + 1) * r.width()) - v));
        }
    }
    return largest;
}

TEST(WarpMap, ShiftedContourMovesItsInsideRigidlyAndFadesSmoothlyToTheBorder) {
    const WarpCase row = warpCases()[2]; // every target is its source + (0.25, 0.15)
    WarpMap warp;
    warp.build(row.sources, row.targets);
    const Vec3 inside[] = {{3, -1, 0}, {2, -1.2, 0}, {4, -0.6, 0}};
    for (const Vec3& p : inside) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        const Vec3 moved = warp.apply(p);
        EXPECT_NEAR(moved.x - p.x, 0.25, 1e-6);
        EXPECT_NEAR(moved.y - p.y, 0.15, 1e-6);
    }
    // From the contour's displacement to 0 at the border over many pixels: no pixel
    // differs from its neighbour by more than a quarter of the displacement.
    EXPECT_LE(largestNeighbourStep(warp.dx), 0.25 * 0.25);
    EXPECT_LE(largestNeighbourStep(warp.dy), 0.25 * 0.15);
}

TEST(WarpMap, PointsOutsideTheFrameAndOnItsBorderStayPut) {
    const WarpCase row = warpCases()[0];
    WarpMap warp;
    warp.build(row.sources, row.targets);
    // The frame is the bounds of all points (radius 1.2) doubled: -2.4 .. 2.4.
    EXPECT_EQ(warp.dx.frame().min.x, -2.4);
    EXPECT_EQ(warp.dy.frame().max.y, 2.4);
    const Vec3 points[] = {{100, -50, 3},  {-3, 0, 0},       {0, 2.5, -1},  {-2.4, -2.4, 0},
                           {2.39, 0.3, 0}, {-0.7, -2.39, 5}, {0.1, 2.39, 0}};
    for (const Vec3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        const Vec3 moved = warp.apply(p);
        EXPECT_EQ(moved.x, p.x);
        EXPECT_EQ(moved.y, p.y);
        EXPECT_EQ(moved.z, p.z);
    }
}

TEST(WarpMap, UnbuiltWarpIsTheIdentity) {
    WarpMap warp;
    const Vec3 p(0.3, -0.2, 0.7);
    EXPECT_EQ(warp.apply(p), p);
    warp.build(warpCases()[0].sources, warpCases()[0].targets);
    warp.reset();
    EXPECT_TRUE(warp.sources.empty());
    EXPECT_TRUE(warp.targets.empty());
    EXPECT_TRUE(warp.dx.isLazy());
    EXPECT_EQ(warp.apply(p), p);
}

TEST(WarpMap, RebuildingGivesTheSameMapsAsAFreshBuild) {
    const std::vector<WarpCase> rows = warpCases();
    WarpMap fresh;
    fresh.build(rows[1].sources, rows[1].targets);
    WarpMap reused;
    reused.build(rows[2].sources, rows[2].targets);
    reused.build(rows[1].sources, rows[1].targets);
    EXPECT_EQ(reused.dx.pixels(), fresh.dx.pixels());
    EXPECT_EQ(reused.dy.pixels(), fresh.dy.pixels());
    EXPECT_EQ(reused.dx.fixMask(), fresh.dx.fixMask());
}

TEST(WarpMap, SourcesAndTargetsOfDifferentLengthAreRefused) {
    WarpMap warp;
    EXPECT_THROW(warp.build(ellipse(8, 1, 1), ellipse(7, 1, 1)), InternalError);
    EXPECT_TRUE(warp.sources.empty());
    EXPECT_TRUE(warp.dx.isLazy());
}

TEST(WarpMap, DrawLineWritesInterpolatedValuesAndFixesThem) {
    RasterMap r;
    Box3 frame;
    frame.addPoint(Vec3(0, 0, 0));
    frame.addPoint(Vec3(4, 1, 0));
    r.init(4, 1, frame, 0.0);
    // 161 samples x = 3t from pixel 0 to pixel 3, value 1 + 3t; each pixel keeps the
    // last sample that falls in it: t = 26/160, 79/160 (x = 1.5 at t = 1/2 already
    // rounds into pixel 2), 133/160 and 1.
    drawLine(r, Vec3(0.0, 0.5, 0), 1.0, Vec3(3.0, 0.5, 7), 4.0);
    EXPECT_EQ(r.fixMask(), (std::vector<std::int32_t>{-1, -1, -1, -1}));
    const double expected[] = {1.4875, 2.48125, 3.49375, 4.0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.pixel(i), expected[i], 1e-6);
    }
}

} // namespace
} // namespace orvenna
