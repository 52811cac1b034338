#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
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

// The line written out plainly: all 161 samples, each written and fixed.
void plainDrawLine(RasterMap& raster, const Vec3& p0, double value0, const Vec3& p1, double value1) {
    for (int i = 0; i <= 160; ++i) {
        const double t = static_cast<double>(i) / 160;
        const Vec3 q(p1.x * t + p0.x * (1 - t), p1.y * t + p0.y * (1 - t), 0.0);
        raster.writeAt(q, value0 * (1 - t) + value1 * t);
        raster.fixAt(q, true);
    }
}

// The warp fit written out plainly: every line drawn sample by sample, every source
// seeded (repeats included).
void plainBuild(WarpMap& warp, const std::vector<Vec3>& sources, const std::vector<Vec3>& targets) {
    warp.sources = sources;
    warp.targets = targets;
    Box3 bounds;
    bounds.addPoints(sources);
    bounds.addPoints(targets);
    const Box3 frame = scaledAboutCentre(bounds, 2.0, 2.0, 2.0);
    for (RasterMap* raster : {&warp.dx, &warp.dy}) {
        raster->reset();
        raster->init(80, 80, frame, 0.0);
        raster->fillFreeMask(10000);
    }
    warp.dx.fixBorder();
    warp.dy.fixBorder();
    const std::size_t n = sources.size();
    for (std::size_t b = 0; b < n; ++b) {
        const std::size_t c = (b + 1) % n;
        plainDrawLine(warp.dx, sources[b], targets[b].x - sources[b].x, sources[c],
                      targets[c].x - sources[c].x);
        plainDrawLine(warp.dy, sources[b], targets[b].y - sources[b].y, sources[c],
                      targets[c].y - sources[c].y);
    }
    for (const Vec3& s : sources) {
        warp.dx.seedAt(s);
        warp.dy.seedAt(s);
    }
    for (RasterMap* raster : {&warp.dx, &warp.dy}) {
        raster->fillFreeMask(0);
        raster->smooth(25);
    }
    for (RasterMap* raster : {&warp.dx, &warp.dy}) {
        raster->fillFreeMask(0);
        raster->clearMask();
        raster->smooth(2);
    }
}

std::vector<std::uint32_t> floatBits(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

void expectSameRaster(const RasterMap& a, const RasterMap& b) {
    EXPECT_EQ(a.isLazy(), b.isLazy());
    EXPECT_EQ(floatBits(a.pixels()), floatBits(b.pixels()));
    EXPECT_EQ(a.fixMask(), b.fixMask());
}

// Lines short and long, within one pixel, across a pixel edge by one unit of the last
// place, exactly on pixel edges, outside the frame, through NaN and infinite ends and
// between huge and tiny coordinates, into lazy and filled rasters with frames of
// either orientation: the same pixels and masks as the plain line, bit for bit.
TEST(WarpMap, DrawLineGivesThePlainLineOnRandomLines) {
    std::mt19937 random(1224);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t w = 1 + pick(90), h = 1 + pick(90);
        Box3 frame;
        frame.addPoint(Vec3(real(-3, 0), real(-3, 0), 0));
        frame.addPoint(Vec3(real(0.1, 3), real(0.1, 3), 0));
        if (round % 7 == 0) std::swap(frame.min.x, frame.max.x); // x runs backwards
        if (round % 11 == 0) frame.max.y = frame.min.y;          // no height
        RasterMap base;
        base.init(w, h, frame, round % 3 == 0 ? 0.5 : 0.0);
        if (round % 4 != 0) base.fillFreeMask(10000); // lazy otherwise
        // Two neighbouring doubles on either side of a pixel edge of x: near the point where
        // ((x - min) * w) / extent is c + 0.5, stepped to where the pixel changes.
        double below = frame.min.x + (frame.max.x - frame.min.x) * (pick(w) + 0.5) / w;
        const double y = frame.min.y + (frame.max.y - frame.min.y) * 0.5;
        const std::int32_t start = base.pixelOf(Vec3(below, y, 0));
        for (int k = 0; k < 64 && base.pixelOf(Vec3(below, y, 0)) == start; ++k)
            below = std::nextafter(below, -inf);
        const double edge = std::nextafter(below, inf);
        Vec3 p0(real(-4, 4), real(-4, 4), 0), p1;
        switch (pick(8)) {
        case 0:
            p1 = Vec3(real(-4, 4), real(-4, 4), 0);
            break; // anywhere
        case 1:
            p1 = p0 + Vec3(real(-1e-3, 1e-3), real(-1e-3, 1e-3), 0);
            break; // short
        case 2:
            p0.x = edge;
            p1 = Vec3(std::nextafter(edge, -inf), p0.y, 0);
            break; // one ulp across
        case 3:
            p0.x = edge;
            p1 = Vec3(edge, p0.y + real(-1e-3, 1e-3), 0);
            break; // on the edge
        case 4:
            p1 = p0;
            break; // a point
        case 5:
            p1 = Vec3(pick(2) ? nan : inf, p0.y, 0);
            break; // not finite
        case 6:
            p0 = Vec3(1e300, -1e300, 0);
            p1 = Vec3(-1e300, 1e300, 0);
            break; // huge
        default:
            p0 = Vec3(4e-320, -1e-310, 0);
            p1 = Vec3(-4e-320, 1e-310, 0);
            break; // subnormal
        }
        if (pick(2)) std::swap(p0, p1);
        const double v0 = pick(4) == 0 ? base.defaultValue() : real(-1, 1);
        const double v1 = pick(4) == 0 ? base.defaultValue() : real(-1, 1);
        RasterMap fast = base, plain = base;
        drawLine(fast, p0, v0, p1, v1);
        plainDrawLine(plain, p0, v0, p1, v1);
        expectSameRaster(fast, plain);
        if (testing::Test::HasFailure()) break;
    }
}

// Random contours, dense and sparse (a hundred thousand points on a circle, the
// points of a random walk, repeated points, a NaN point, points beyond the frame of the
// rest): the rasters of the warp fit equal those of the plain fit bit for bit.
TEST(WarpMap, BuildGivesThePlainFitOnRandomContours) {
    std::mt19937 random(2412);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    struct Contour {
        const char* name;
        std::vector<Vec3> sources, targets;
    };
    std::vector<Contour> contours;
    contours.push_back({"100000-point circle", ellipse(100000, 0.5, 0.5), ellipse(100000, 0.52, 0.49)});
    for (int k = 0; k < 12; ++k) {
        Contour c{"random walk", {}, {}};
        const int n = 3 + static_cast<int>(real(0, 600));
        const double step = k % 2 ? 1e-3 : 0.05;
        Vec3 p(real(-1, 1), real(-1, 1), 0);
        for (int i = 0; i < n; ++i) {
            p = p + Vec3(real(-step, step), real(-step, step), 0);
            c.sources.push_back(p);
            if (k % 3 == 0 && i % 5 == 0) c.sources.push_back(p); // a repeated point
            c.targets.push_back(p * real(0.9, 1.1));
            if (c.targets.size() < c.sources.size()) c.targets.push_back(c.targets.back());
        }
        contours.push_back(std::move(c));
    }
    Contour odd = contours[1];
    odd.name = "with a NaN point";
    odd.sources[2].x = std::numeric_limits<double>::quiet_NaN();
    contours.push_back(odd);
    for (const Contour& c : contours) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.sources.size(), c.targets.size());
        WarpMap fast, plain;
        fast.build(c.sources, c.targets);
        plainBuild(plain, c.sources, c.targets);
        expectSameRaster(fast.dx, plain.dx);
        expectSameRaster(fast.dy, plain.dy);
    }
}

} // namespace
} // namespace orvenna
