// The exact triangle-triangle test and the search for faces of a surface that cross.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "self_intersection.h"

namespace orvenna {
namespace {

using Triangle3 = std::array<SurfacePoint, 3>;

// Works on its own copy of the triangle, so the base passed in by the table stays in place.
Triangle3 translated(Triangle3 t, double dx, double dy, double dz) {
    for (SurfacePoint& p : t) {
        p[0] += dx;
        p[1] += dy;
        p[2] += dz;
    }
    return t;
}

TEST(TrianglesMeet, TableOfPlacements) {
    const Triangle3 base = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};
    struct Row {
        const char* name;
        Triangle3 other;
        bool meet;
    };
    // Contact at a single point counts as meeting. Coplanar triangles need an answer within the
    // plane, and where one lies inside the other no edges cross, so containment has to be found in
    // both directions. The triangle just beside the corner has only negative x, at most -1e-9,
    // while the base starts at x = 0. The segment from x = 5 to 7 is in line with a side that ends
    // at 4.
    const std::vector<Row> rows = {
        {"pierces the interior", {{{1, 1, -1}, {1, 1, 1}, {2, 1, 1}}}, true},
        {"above, parallel", translated(base, 0, 0, 1), false},
        {"crosses the plane outside", {{{5, 5, -1}, {5, 5, 1}, {6, 5, 1}}}, false},
        {"one corner touches the interior", {{{1, 1, 0}, {1, 1, 2}, {2, 1, 2}}}, true},
        {"one corner touches a side", {{{2, 0, 0}, {2, -1, 2}, {2, 1, 2}}}, true},
        {"edge across an edge", {{{2, -1, 0}, {2, 1, 0}, {2, 0, 3}}}, true},
        {"edge passes just beside a corner", {{{-1, 1e-9, -1}, {-1, 1e-9, 1}, {-1e-9, -1, 0}}}, false},
        {"coplanar overlap", {{{1, 1, 0}, {5, 1, 0}, {1, 5, 0}}}, true},
        {"coplanar, one inside the other", {{{0.5, 0.5, 0}, {1, 0.5, 0}, {0.5, 1, 0}}}, true},
        {"coplanar, the other inside this", {{{-1, -1, 0}, {9, -1, 0}, {-1, 9, 0}}}, true},
        {"coplanar, apart", {{{3, 3, 0}, {5, 3, 0}, {3, 5, 0}}}, false},
        {"coplanar, corners touch", {{{4, 0, 0}, {6, 0, 0}, {5, 1, 0}}}, true},
        {"degenerate segment through the interior", {{{1, 1, -1}, {1, 1, 1}, {1, 1, 0.5}}}, true},
        {"degenerate segment in the plane, outside", {{{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}}, false},
        {"degenerate segment in the plane, across", {{{-1, 1, 0}, {1, 1, 0}, {3, 1, 0}}}, true},
        {"a point in the interior", {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}}, true},
        {"a point just above", {{{1, 1, 1e-300}, {1, 1, 1e-300}, {1, 1, 1e-300}}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(trianglesMeet(base, row.other), row.meet);
        // Asked both ways round, because a piercing edge may belong to either triangle.
        EXPECT_EQ(trianglesMeet(row.other, base), row.meet);
    }
}

TEST(TrianglesMeet, DegenerateSegmentsMeetOnlyWhereTheyOverlap) {
    // The three corners lie on one line, so they span no plane and the orientation against any
    // fourth point is 0. Meeting has to be decided by the segments alone.
    const Triangle3 line = {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}};
    EXPECT_TRUE(trianglesMeet(line, {{{1, 0, 1}, {1, 2, 1}, {1, 2, 1}}}));        // crossing at (1, 1, 1)
    EXPECT_FALSE(trianglesMeet(line, {{{1, 0, 1.5}, {1, 2, 1.5}, {1, 2, 1.5}}})); // skew
    EXPECT_TRUE(trianglesMeet(line, {{{2, 2, 2}, {3, 3, 3}, {4, 4, 4}}}));        // end to end on one line
    // The same line again, but the first segment ends at 2 and this one starts at 2.5.
    EXPECT_FALSE(trianglesMeet(line, {{{2.5, 2.5, 2.5}, {3, 3, 3}, {4, 4, 4}}}));
}

// Corners on a lattice of 2^-20 with coordinates near 2^19: the determinants need far
// more than 53 bits, so rounded arithmetic cannot tell "in the plane" from "beside it".
TEST(TrianglesMeet, DecidesExactlyWhereRoundingCannot) {
    // Every corner below is a multiple of 2^-21 and smaller than 2^19, so a double holds it
    // exactly and any error would come from the determinant.
    const double unit = std::ldexp(1.0, -20);
    auto at = [unit](double i, double j, double k) {
        return SurfacePoint{i * unit + 412345.0, j * unit - 376543.0, k * unit + 298765.0};
    };
    const SurfacePoint a = at(0, 0, 0), b = at(3111111111, 1234567891, 2718281827),
                       c = at(1414213561, 2236067971, -1732050803);
    // (2a + b + c) / 4 in lattice units: inside abc, exactly in its plane.
    const SurfacePoint d = at(1131331168, 867658965.5, 246557756);
    EXPECT_EQ(orientation3d(a, b, c, d), 0);
    // 4096 steps are 2^-8, a clear distance to either side of the plane.
    const SurfacePoint above = at(1131331168, 867658965.5, 246557756 + 4096);
    const SurfacePoint below = at(1131331168, 867658965.5, 246557756 - 4096);
    EXPECT_EQ(orientation3d(a, b, c, above), -orientation3d(a, b, c, below));
    // Needed beside the line above, which would also hold if both results were 0.
    EXPECT_NE(orientation3d(a, b, c, above), 0);
    // Some 4e9 steps up and 9e5 steps sideways, so the other two corners stay well off the plane
    // and only the first corner can touch it.
    const SurfacePoint farAbove1 = at(1131331168 + 9e5, 867658965.5, 246557756 + 4e9);
    const SurfacePoint farAbove2 = at(1131331168, 867658965.5 + 9e5, 246557756 + 4e9);
    const Triangle3 abc = {a, b, c};
    EXPECT_TRUE(trianglesMeet(abc, {d, farAbove1, farAbove2})) << "a corner in the plane touches it";
    // Moves one step to the side on which farAbove1 lies: up if above has the same sign, down
    // otherwise. All three corners are then strictly on one side, and the triangles cannot meet.
    const SurfacePoint justAbove =
        at(1131331168, 867658965.5,
           246557756 + (orientation3d(a, b, c, above) == orientation3d(a, b, c, farAbove1) ? 1 : -1));
    EXPECT_FALSE(trianglesMeet(abc, {justAbove, farAbove1, farAbove2})) << "one lattice step off the plane";
}

// Two tetrahedra over eight vertices: the corners in positions, faces outward.
std::vector<std::vector<std::int64_t>> twoTetrahedra() {
    // Faces 0 to 3 use vertices 0 to 3, and faces 4 to 7 use vertices 4 to 7, so a face number
    // tells which tetrahedron it belongs to.
    return {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {4, 6, 5}, {4, 5, 7}, {4, 7, 6}, {5, 6, 7}};
}

// Appends a copy of the first four corners moved by offset in x and by 0.1 in y and z; the shift
// keeps the faces of the two out of common planes.
std::vector<double> tetrahedronPair(double offset) {
    std::vector<double> p = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The bound is the fixed 12, not the growing size, so only the original coordinates are
    // copied.
    for (int i = 0; i < 12; ++i)
        p.push_back(p[static_cast<std::size_t>(i)] + (i % 3 == 0 ? offset : 0.1));
    return p;
}

TEST(SelfIntersectingFacePairs, ApartTouchingAndInterpenetratingTetrahedra) {
    // The first tetrahedron spans x from 0 to 1 and the moved one from 3 to 4.
    EXPECT_TRUE(selfIntersectingFacePairs(tetrahedronPair(3.0), twoTetrahedra()).empty());
    // The corner (0.3, 0.1, 0.1) of the copy is inside the first tetrahedron, since 0.3 + 0.1 +
    // 0.1 is less than 1.
    const auto pairs = selfIntersectingFacePairs(tetrahedronPair(0.3), twoTetrahedra());
    ASSERT_FALSE(pairs.empty());
    for (const auto& [l, r] : pairs) {
        // Each pair has its smaller face number first, so a crossing between the two tetrahedra
        // gives l below 4 and r from 4 on.
        EXPECT_LT(l, 4) << "faces of one tetrahedron never cross";
        EXPECT_GE(r, 4);
    }
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
}

TEST(SelfIntersectingFacePairs, NeighboursSharingACornerNeverCount) {
    // A fan of two triangles folded flat onto each other around the shared corner 0,
    // and a quad split into two triangles: only the far triangle crosses.
    const std::vector<double> positions = {0,   0, 0, 2,   0,   0,  0,   2,   0, 2,   0.1, 0,
                                           0.1, 2, 0, 0.5, 0.5, -1, 0.5, 0.5, 1, 1.5, 0.5, 1};
    // Faces 0 and 1 overlap in z = 0 but share corner 0, so that pair is not reported. Face 2
    // passes through (0.5, 0.5, 0), inside both, and shares no corner with either. With eight
    // positions, corner 9 does not exist.
    const std::vector<std::vector<std::int64_t>> faces = {{0, 1, 2}, {0, 3, 4}, {5, 6, 7}, {0, 1, 9}, {1, 2}};
    const auto pairs = selfIntersectingFacePairs(positions, faces);
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{0, 2}, {1, 2}};
    EXPECT_EQ(pairs, expected) << "faces 3 (a corner out of range) and 4 (two corners) are left out";
}

TEST(SelfIntersectingFacePairs, QuadsCountOncePerPairOfFaces) {
    // A square in z = 0 as one quad and a small triangle piercing both of its halves.
    const std::vector<double> positions = {0, 0,   0,   2,  0,   0,   2,  2, 0, 0, 2,
                                           0, 0.5, 0.5, -1, 1.5, 1.5, -1, 1, 1, 1};
    const std::vector<std::vector<std::int64_t>> faces = {{0, 1, 2, 3}, {4, 5, 6}};
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{0, 1}};
    EXPECT_EQ(selfIntersectingFacePairs(positions, faces), expected);
}

} // namespace
} // namespace orvenna
