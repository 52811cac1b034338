#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/crt_rand.h"
#include "skeleton/contour_triangulation.h"
#include "support/mesh_printers.h"
#include "support/outlines.h"

namespace orvenna {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Twice the signed planar area; negative for a clockwise triangle.
double signedDoubleArea(const std::vector<Vec3>& p, const Triangle& t) {
    const Vec3& a = p[static_cast<std::size_t>(t.a)];
    const Vec3& b = p[static_cast<std::size_t>(t.b)];
    const Vec3& c = p[static_cast<std::size_t>(t.c)];
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

double polygonArea(const std::vector<Vec3>& p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec3& a = p[i];
        const Vec3& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

double coveredArea(const std::vector<Vec3>& p, const std::vector<Triangle>& triangles) {
    double twice = 0;
    for (const Triangle& t : triangles) twice += std::fabs(signedDoubleArea(p, t));
    return twice / 2;
}

// Every triangle starts with its smallest index, is clockwise, and the list is sorted
// by first, second and third index without repeats. Triangles over collinear points
// (flat but for rounding, their orientation set by the jitter) are allowed where
// flatAllowed.
void expectTriangulationOrder(const std::vector<Vec3>& p, const std::vector<Triangle>& triangles,
                              bool flatAllowed = false) {
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        EXPECT_LT(t.a, t.b) << "triangle " << i;
        EXPECT_LT(t.a, t.c) << "triangle " << i;
        EXPECT_LT(signedDoubleArea(p, t), flatAllowed ? 1e-12 : 0.0) << "triangle " << i << " is not clockwise";
        if (i > 0) {
            const Triangle& s = triangles[i - 1];
            EXPECT_TRUE(std::tie(s.a, s.b, s.c) < std::tie(t.a, t.b, t.c)) << "triangles " << i - 1 << ", " << i;
        }
    }
}

std::vector<Vec3> regularPolygon(int n, double radius) {
    std::vector<Vec3> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(radius * std::cos(2 * kPi * i / n), radius * std::sin(2 * kPi * i / n), 0.0);
    return p;
}

TEST(DelaunayTriangulate, FewerThanThreePointsGiveNoneButDrawTwoRandomValuesEach) {
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(std::to_string(n) + " points");
        resetCrtRand();
        for (std::size_t i = 0; i < 2 * n; ++i) crtRand();
        const int expectedNext = crtRand();

        resetCrtRand();
        std::vector<Triangle> out = {{0, 1, 2}};
        delaunayTriangulate(std::vector<Vec3>(n, Vec3(0.5, 0.5, 0)), out);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(crtRand(), expectedNext);
    }
}

// A square of side 2 with an inner point 4 well off its centre: the inner point joins
// all four corners, whatever the jitter.
TEST(DelaunayTriangulate, GivesClockwiseTrianglesSmallestIndexFirstInIndexOrder) {
    const std::vector<Vec3> p = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 2, 0), Vec3(0, 2, 0), Vec3(0.7, 1.1, 0)};
    for (std::uint32_t seed : {1u, 2u, 77u, 123456u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        resetCrtRand(seed);
        std::vector<Triangle> out;
        delaunayTriangulate(p, out);
        EXPECT_EQ(out, (std::vector<Triangle>{{0, 3, 4}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}}));
    }
}

// The jitter decides the diagonal: the square's points moved by the generator's values
// (x then y per point, ((r % 1024) / 1024 * 2 - 1) * 0.001) give the diagonal 1-3 when
// point 3 falls inside the circle through points 0, 1 and 2, else 0-2.
TEST(DelaunayTriangulate, UnitSquareGivesTwoTrianglesOnTheDiagonalTheJitterSelects) {
    const std::vector<Vec3> p = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)};
    const std::vector<Triangle> diagonal02 = {{0, 2, 1}, {0, 3, 2}};
    const std::vector<Triangle> diagonal13 = {{0, 3, 1}, {1, 3, 2}};
    int seen02 = 0;
    int seen13 = 0;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        resetCrtRand(seed);
        std::vector<Vec3> moved;
        for (const Vec3& q : p) {
            const double jx = ((crtRand() % 1024) / 1024.0 * 2 - 1) * 0.001;
            const double jy = ((crtRand() % 1024) / 1024.0 * 2 - 1) * 0.001;
            moved.emplace_back(q.x + jx, q.y + jy, 0);
        }
        // In-circle determinant of point 3 against the counter-clockwise 0, 1, 2.
        auto row = [&](int i) {
            const double dx = moved[i].x - moved[3].x;
            const double dy = moved[i].y - moved[3].y;
            return std::array<double, 3>{dx, dy, dx * dx + dy * dy};
        };
        const auto a = row(0), b = row(1), c = row(2);
        const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                           a[2] * (b[0] * c[1] - b[1] * c[0]);
        ASSERT_GT(std::fabs(det), 1e-9) << "the fixture needs a clear decision";

        resetCrtRand(seed);
        std::vector<Triangle> out;
        delaunayTriangulate(p, out);
        EXPECT_EQ(out, det > 0 ? diagonal13 : diagonal02);
        EXPECT_EQ(coveredArea(p, out), 1.0);
        ++(det > 0 ? seen13 : seen02);
    }
    EXPECT_GT(seen02, 0);
    EXPECT_GT(seen13, 0);
}

TEST(DelaunayTriangulate, ConvexPointsGiveNMinusTwoTriangles) {
    struct Row {
        std::string name;
        std::vector<Vec3> points;
    };
    std::vector<Row> rows;
    for (int n : {3, 5, 6, 8, 12, 17}) rows.push_back({"regular " + std::to_string(n) + "-gon", regularPolygon(n, 0.5)});
    rows.push_back({"circle outline", testing_support::circleOutline()});
    rows.push_back({"irregular convex", {Vec3(0, 0, 0), Vec3(3, -0.5, 0), Vec3(4, 1, 0), Vec3(3.5, 3, 0),
                                         Vec3(1, 3.2, 0), Vec3(-0.8, 1.5, 0)}});
    resetCrtRand();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Triangle> out;
        delaunayTriangulate(row.points, out);
        ASSERT_EQ(out.size(), row.points.size() - 2);
        expectTriangulationOrder(row.points, out);
        EXPECT_NEAR(coveredArea(row.points, out), polygonArea(row.points), 1e-12);
    }
}

// A NaN point could be rejected by no other point; it is left out of every triangle
// instead of joining every pair of the others, and the rest triangulate as without it.
TEST(DelaunayTriangulate, PointsWithANanCoordinateAreInNoTriangle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Vec3> square = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 2, 0), Vec3(0, 2, 0), Vec3(0.7, 1.1, 0)};
    struct Row {
        std::string name;
        std::size_t at;
        Vec3 bad;
    };
    const std::vector<Row> rows = {
        {"NaN x first", 0, Vec3(nan, 0.5, 0)},
        {"NaN y in the middle", 2, Vec3(0.5, nan, 0)},
        {"NaN x and y last", 5, Vec3(nan, nan, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Vec3> p = square;
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(row.at), row.bad);
        std::vector<Triangle> expected = {{0, 3, 4}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}};
        for (Triangle& t : expected)
            for (int c = 0; c < 3; ++c)
                if (t[c] >= static_cast<std::int32_t>(row.at)) ++t[c];
        resetCrtRand();
        std::vector<Triangle> out;
        delaunayTriangulate(p, out);
        EXPECT_EQ(out, expected);
    }

    resetCrtRand();
    std::vector<Triangle> out;
    delaunayTriangulate(std::vector<Vec3>(20, Vec3(nan, nan, 0)), out);
    EXPECT_TRUE(out.empty());
}

TEST(DelaunayTriangulate, RepeatsForTheSameGeneratorStateAndContinuesTheSequence) {
    const std::vector<Vec3> p = testing_support::circleOutline(0.5, 24);
    resetCrtRand(99);
    std::vector<Triangle> first;
    delaunayTriangulate(p, first);
    const int next = crtRand();

    resetCrtRand(99);
    for (std::size_t i = 0; i < 2 * p.size(); ++i) crtRand();
    EXPECT_EQ(crtRand(), next) << "two values per point";

    resetCrtRand(99);
    std::vector<Triangle> second;
    delaunayTriangulate(p, second);
    EXPECT_EQ(first, second);
}

// Points 0 .. 3 are placed at y = -jy, so that the jitter moves them exactly onto the
// line y = 0; apex 4 lies above. A collinear triple is examined in both orders: the
// order whose plane has the apex above it is kept, since the other line points lie
// exactly on that plane and do not reject it; the reverse order is rejected by the apex.
TEST(DelaunayTriangulate, CollinearTriplesAreKeptInTheOrderTheOtherPointsDoNotReject) {
    const std::uint32_t seed = 2024;
    resetCrtRand(seed);
    std::vector<Vec3> p;
    for (double x : {0.0, 0.5, 1.0, 1.5}) {
        crtRand();
        const double jy = ((crtRand() % 1024) / 1024.0 * 2 - 1) * 0.001;
        p.emplace_back(x, -jy, 0);
    }
    p.emplace_back(0.75, 1, 0);

    resetCrtRand(seed);
    std::vector<Triangle> out;
    delaunayTriangulate(p, out);
    EXPECT_EQ(out, (std::vector<Triangle>{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {0, 4, 1}, {1, 2, 3}, {1, 4, 2}, {2, 4, 3}}));
}

// Polygon 0 (0,0), 1 (2,0), 2 (2,2), 3 (1,0.8), 4 (0,2): the notch between 2, 3 and 4
// is inside the convex hull that the triangulation covers.
// The triangulation written out plainly: the jitter drawn per point (x, then y), every
// triple against every other point in index order.
std::vector<Triangle> plainDelaunay(const std::vector<Vec3>& points) {
    std::vector<Vec3> lifted;
    for (const Vec3& p : points) {
        const double jx = (static_cast<double>(crtRand() % 1024) / 1024.0 * 2 - 1) * 0.001;
        const double jy = (static_cast<double>(crtRand() % 1024) / 1024.0 * 2 - 1) * 0.001;
        const double x = p.x + jx, y = p.y + jy;
        lifted.emplace_back(x, y, x * x + y * y);
    }
    std::vector<Triangle> out;
    const auto n = static_cast<std::int32_t>(lifted.size());
    for (std::int32_t i = 0; i < n; ++i) {
        const Vec3& pi = lifted[static_cast<std::size_t>(i)];
        for (std::int32_t j = i + 1; j < n; ++j) {
            const Vec3& pj = lifted[static_cast<std::size_t>(j)];
            for (std::int32_t k = i + 1; k < n; ++k) {
                if (k == j) continue;
                const Vec3& pk = lifted[static_cast<std::size_t>(k)];
                const double zn = (pj.x - pi.x) * (pk.y - pi.y) - (pk.x - pi.x) * (pj.y - pi.y);
                if (!(zn <= 0)) continue;
                const double xn = (pj.y - pi.y) * (pk.z - pi.z) - (pk.y - pi.y) * (pj.z - pi.z);
                const double yn = (pk.x - pi.x) * (pj.z - pi.z) - (pj.x - pi.x) * (pk.z - pi.z);
                bool empty = true;
                for (std::int32_t m = 0; m < n && empty; ++m) {
                    if (m == i || m == j || m == k) continue;
                    const Vec3& pm = lifted[static_cast<std::size_t>(m)];
                    if ((pm.x - pi.x) * xn + (pm.y - pi.y) * yn + (pm.z - pi.z) * zn > 0) empty = false;
                }
                if (empty) out.emplace_back(i, j, k);
            }
        }
    }
    return out;
}

// Random point sets: noisy outlines in drawing order, shuffled clouds, grids, points
// repeated, points on a line, NaN and infinite coordinates, and coordinates of 1e14
// (where the jitter rounds away, so that points tie exactly and lie exactly on lines
// and circles) and of 1e160 (whose lifted z overflows): the same triangles as the
// plain scan, and the generator left in the same state.
TEST(DelaunayTriangulate, GivesThePlainScanOnRandomPointSets) {
    std::mt19937 random(777);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int n = round < 20 ? round % 6 : 3 + pick(round % 10 == 0 ? 120 : 40);
        std::vector<Vec3> points;
        const int kind = pick(7);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            switch (kind) {
            case 0: // a noisy outline
                points.emplace_back((1 + real(-0.3, 0.3)) * std::cos(a), (1 + real(-0.3, 0.3)) * std::sin(a), 0);
                break;
            case 1: // a cloud
                points.emplace_back(real(-1, 1), real(-1, 1), real(-1, 1));
                break;
            case 2: // a grid, its points 0.1 or 1e14 apart
                points.emplace_back((i % 5) * (round % 2 ? 1e14 : 0.1), (i / 5) * (round % 2 ? 1e14 : 0.1), 0);
                break;
            case 3: // a circle at 1e14: exact ties of the lifted points
                points.emplace_back(std::round(4 * std::cos(a)) * 1e14, std::round(4 * std::sin(a)) * 1e14, 0);
                break;
            case 4: // points on a line and beside it
                points.emplace_back(real(-1, 1), i % 3 == 0 ? 0.5 : 0.5 + real(-0.01, 0.01), 0);
                break;
            case 5: // huge: the lifted z overflows
                points.emplace_back(real(-1, 1) * 1e160, real(-1, 1) * 1e160, 0);
                break;
            default: // an outline with repeats
                points.emplace_back(std::cos(a), std::sin(a), 0);
                if (i % 4 == 0 && points.size() < static_cast<std::size_t>(n)) points.push_back(points.back());
            }
        }
        if (n > 4 && pick(4) == 0) points[static_cast<std::size_t>(pick(n))].x = pick(2) ? nan : inf;
        if (n > 4 && pick(4) == 0) points[static_cast<std::size_t>(pick(n))] = points[0];
        const std::uint32_t state = static_cast<std::uint32_t>(random());
        resetCrtRand(state);
        std::vector<Triangle> fast;
        delaunayTriangulate(points, fast);
        const int nextFast = crtRand();
        resetCrtRand(state);
        const std::vector<Triangle> plain = plainDelaunay(points);
        EXPECT_EQ(crtRand(), nextFast);
        ASSERT_EQ(fast, plain);
    }
    resetCrtRand();
}

TEST(KeepInsideTriangles, ConcaveOutlineLosesTheNotchTriangle) {
    const std::vector<Vec3> p = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 2, 0), Vec3(1, 0.8, 0), Vec3(0, 2, 0)};
    resetCrtRand();
    std::vector<Triangle> all;
    delaunayTriangulate(p, all);
    ASSERT_EQ(all, (std::vector<Triangle>{{0, 3, 1}, {0, 4, 3}, {1, 3, 2}, {2, 3, 4}}));
    std::vector<Triangle> inside = {{9, 9, 9}};
    keepInsideTriangles(p, all, 5, inside);
    EXPECT_EQ(inside, (std::vector<Triangle>{{0, 3, 1}, {0, 4, 3}, {1, 3, 2}}));
}

TEST(KeepInsideTriangles, OutlineFixturesAreFilledExactly) {
    resetCrtRand();
    for (const auto& fixture : testing_support::outlineFixtures()) {
        SCOPED_TRACE(fixture.name);
        const auto& p = fixture.points;
        std::vector<Triangle> all;
        delaunayTriangulate(p, all);
        std::vector<Triangle> inside;
        keepInsideTriangles(p, all, static_cast<std::int32_t>(p.size()), inside);
        // Straight runs of the outline give flat triangles that are not exactly of zero
        // area and stay; the others triangulate the polygon.
        expectTriangulationOrder(p, inside, true);
        EXPECT_NEAR(coveredArea(p, inside), polygonArea(p), 1e-9);
        const auto proper = std::count_if(inside.begin(), inside.end(),
                                          [&](const Triangle& t) { return std::fabs(signedDoubleArea(p, t)) > 1e-12; });
        EXPECT_EQ(static_cast<std::size_t>(proper), p.size() - 2);
    }
}

// A U of side 3 whose notch (x in 1..2, y above 2) cuts the top; points 8 and 9 sit
// in the arms and 10, 11 in the base, none of them a polygon corner.
TEST(KeepInsideTriangles, InnerEdgesCrossingTheOutlineDropTheirTriangle) {
    const std::vector<Vec3> p = {Vec3(0, 0, 0),     Vec3(3, 0, 0),     Vec3(3, 3, 0),     Vec3(2, 3, 0),
                                 Vec3(2, 2, 0),     Vec3(1, 2, 0),     Vec3(1, 3, 0),     Vec3(0, 3, 0),
                                 Vec3(0.5, 2.5, 0), Vec3(2.5, 2.5, 0), Vec3(1.5, 0.5, 0), Vec3(1.5, 0.2, 0)};
    const std::vector<Triangle> triangles = {
        {8, 9, 10}, // centroid inside, but the edge 8-9 crosses the notch
        {8, 10, 0}, // edge 8-10 passes below the notch corner
        {8, 2, 11}, // edge 8-2 crosses the notch too, but 2 is a polygon corner
        {9, 3, 2},  // inside the right arm
        {8, 6, 5},  // inside the left arm
        {5, 4, 3},  // centroid in the notch
    };
    std::vector<Triangle> out;
    keepInsideTriangles(p, triangles, 8, out);
    EXPECT_EQ(out, (std::vector<Triangle>{{8, 10, 0}, {8, 2, 11}, {9, 3, 2}, {8, 6, 5}}));
}

// Points 0, 1, 2 lie on the x axis, 3 above: the jittered triangulation may list the
// flat triangle 0-1-2, whose centroid (1, 0) counts as inside the polygon (the
// half-open rule); the zero-area test drops it.
TEST(KeepInsideTriangles, DropsTrianglesFlatInTheUnjitteredPositions) {
    const std::vector<Vec3> p = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(1, 1, 0)};
    ASSERT_TRUE(pointInPolygon(p, 4, Vec3(1, 0, 0)));
    int producedFlat = 0;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        resetCrtRand(seed);
        std::vector<Triangle> all;
        delaunayTriangulate(p, all);
        if (std::find(all.begin(), all.end(), Triangle(0, 1, 2)) != all.end()) ++producedFlat;
        std::vector<Triangle> inside;
        keepInsideTriangles(p, all, 4, inside);
        EXPECT_EQ(inside, (std::vector<Triangle>{{0, 3, 1}, {1, 3, 2}}));
    }
    EXPECT_GT(producedFlat, 0) << "no seed produced the flat triangle";
}

TEST(PointInPolygon, EvenOddRuleWithHalfOpenEdges) {
    const std::vector<Vec3> square = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)};
    const std::vector<Vec3> clockwiseSquare = {Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(1, 0, 0)};
    const std::vector<Vec3> notched = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 2, 0), Vec3(1, 0.8, 0), Vec3(0, 2, 0)};
    struct Row {
        std::string name;
        const std::vector<Vec3>* polygon;
        std::int32_t n;
        Vec3 q;
        bool inside;
    };
    const std::vector<Row> rows = {
        {"centre", &square, 4, Vec3(0.5, 0.5, 0), true},
        {"right of the square", &square, 4, Vec3(1.5, 0.5, 0), false},
        {"on the bottom edge", &square, 4, Vec3(0.5, 0, 0), true},
        {"on the top edge", &square, 4, Vec3(0.5, 1, 0), false},
        {"on the left edge", &square, 4, Vec3(0, 0.5, 0), true},
        {"on the right edge", &square, 4, Vec3(1, 0.5, 0), false},
        {"z is ignored", &square, 4, Vec3(0.5, 0.5, 7), true},
        {"first three points only", &square, 3, Vec3(0.2, 0.8, 0), false},
        {"inside the first three points", &square, 3, Vec3(0.8, 0.2, 0), true},
        {"no points", &square, 0, Vec3(0.5, 0.5, 0), false},
        {"negative count", &square, -1, Vec3(0.5, 0.5, 0), false},
        {"clockwise: centre", &clockwiseSquare, 4, Vec3(0.5, 0.5, 0), true},
        {"clockwise: on the bottom edge", &clockwiseSquare, 4, Vec3(0.5, 0, 0), true},
        {"clockwise: on the top edge", &clockwiseSquare, 4, Vec3(0.5, 1, 0), false},
        {"clockwise: on the left edge", &clockwiseSquare, 4, Vec3(0, 0.5, 0), true},
        {"clockwise: on the right edge", &clockwiseSquare, 4, Vec3(1, 0.5, 0), false},
        {"in the notch", &notched, 5, Vec3(1, 1.5, 0), false},
        {"beside the notch", &notched, 5, Vec3(0.3, 1.5, 0), true},
        {"below the notch", &notched, 5, Vec3(1, 0.5, 0), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pointInPolygon(*row.polygon, row.n, row.q), row.inside);
    }
}

TEST(SegmentsCross, ProperCrossingsOnlyAwayFromTheEnds) {
    struct Row {
        std::string name;
        Vec3 p1, p2, q1, q2;
        double clearance;
        bool crosses;
        Vec3 crossing; // expected output when the parameters are in range
        bool written;
    };
    const Vec3 unset(-7, -7, -7);
    const std::vector<Row> rows = {
        {"diagonals", Vec3(0, 0, 3), Vec3(2, 2, 3), Vec3(0, 2, 3), Vec3(2, 0, 3), 1e-6, true, Vec3(1, 1, 0), true},
        {"parallel", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0), 1e-6, false, unset, false},
        {"collinear overlapping", Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(1, 0, 0), Vec3(3, 0, 0), 1e-6, false, unset,
         false},
        {"shared endpoint", Vec3(0, 0, 0), Vec3(1, 1, 0), Vec3(1, 1, 0), Vec3(2, 0, 0), 1e-6, false, unset, false},
        {"s below 0.01", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.005, -1, 0), Vec3(0.005, 1, 0), 1e-6, false, unset,
         false},
        {"s above 0.99", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.995, -1, 0), Vec3(0.995, 1, 0), 1e-6, false, unset,
         false},
        {"t below 0.01", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.5, -0.005, 0), Vec3(0.5, 0.995, 0), 1e-6, false, unset,
         false},
        {"t above 0.99", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.5, -0.995, 0), Vec3(0.5, 0.005, 0), 1e-6, false, unset,
         false},
        {"s exactly 0.01", Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), 1e-6, true, Vec3(1, 0, 0),
         true},
        {"s exactly 0.99", Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(99, -1, 0), Vec3(99, 1, 0), 1e-6, true,
         Vec3(99, 0, 0), true},
        {"crossing at the clearance from an end", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.5, -0.5, 0),
         Vec3(0.5, 0.5, 0), 0.5, false, Vec3(0.5, 0, 0), true},
        {"crossing beyond the clearance", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.5, -0.5, 0), Vec3(0.5, 0.5, 0), 0.49,
         true, Vec3(0.5, 0, 0), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vec3 crossing = unset;
        EXPECT_EQ(segmentsCross(row.p1, row.p2, row.q1, row.q2, row.clearance, crossing), row.crosses);
        EXPECT_EQ(crossing, row.written ? row.crossing : unset);
    }
}

TEST(RemoveZeroAreaTriangles, DropsFlatTrianglesAndKeepsTheOrderOfTheRest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0, 1, 2 collinear in 3D; 3 above; 4 has a NaN coordinate; 5 lifts 2 out of the
    // line in z; 6 is off the line by 1e-20 only.
    const std::vector<Vec3> p = {Vec3(0, 0, 0),    Vec3(1, 0, 0), Vec3(2, 0, 0),    Vec3(1, 1, 0),
                                 Vec3(nan, 0, 0), Vec3(2, 0, 1), Vec3(0, 1e-20, 0)};
    std::vector<Triangle> triangles = {{0, 1, 3}, {0, 1, 2}, {1, 3, 2}, {0, 0, 3},
                                       {0, 1, 4}, {0, 1, 5}, {2, 1, 0}, {0, 1, 6}};
    removeZeroAreaTriangles(p, triangles);
    EXPECT_EQ(triangles, (std::vector<Triangle>{{0, 1, 3}, {1, 3, 2}, {0, 1, 4}, {0, 1, 5}, {0, 1, 6}}));
}

} // namespace
} // namespace orvenna
