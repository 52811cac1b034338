/*
 * Runs outlines through the contour skeleton pipeline and checks the spheres it yields: how many,
 * where their centres lie and how far their radii reach. Most tests go through skeletonOf, which
 * sets the shared rand sequence to a known state before the build, because the triangulation
 * jitters its points from that sequence. Expected values come from plain recomputation beside the
 * pipeline: a quadratic de-duplication scan, an even-odd inside test, and an outline rebuilt by
 * the same cleanup steps. Two tests hand a ready mesh straight to skeletonFromMesh and also look
 * at the prune state it shares between runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "cleanup/cleanup_passes.h"
#include "geometry/crt_rand.h"
#include "skeleton/contour_skeleton.h"
#include "skeleton/contour_triangulation.h"
#include "skeleton/prune_branches.h"
#include "support/mesh_checks.h"
#include "support/outlines.h"
#include "support/skeleton_meshes.h"

namespace orvenna {
namespace {

using testing_support::outlineFixtures;

// Parallel arrays: radii[i] belongs to centres[i], so the tests compare their sizes before
// indexing both with one counter.
struct Spheres {
    std::vector<Vec3> centres;
    std::vector<float> radii;
};

// The result starts with one bogus sphere at (9, 9, 9), so a build that appended to its outputs,
// or returned early without clearing them, would fail the tests that expect no spheres or exactly
// one.
Spheres skeletonOf(const std::vector<Vec3>& contour, std::uint32_t randState = 1) {
    resetCrtRand(randState);
    Spheres s{{{9, 9, 9}}, {9.0f}};
    buildContourSkeleton(contour, s.centres, s.radii);
    return s;
}

// The vertices on the outline of the cleaned triangulation that the pipeline hands to
// skeletonFromMesh (those on an edge that one triangle uses), made by the same steps
// from the same point of the rand sequence. A vertex the cleanup left surrounded by
// triangles is not on that outline.
std::vector<Vec3> cleanedOutline(const std::vector<Vec3>& contour, std::uint32_t randState = 1) {
    // The triangulation draws two values per point from this sequence. Only the same state with
    // the same de-duplicated points gives the same jitter, and so the same triangles as the run
    // being checked.
    resetCrtRand(randState);
    TriMesh mesh;
    mesh.positions = deduplicateContour(contour);
    std::vector<Triangle> all;
    delaunayTriangulate(mesh.positions, all);
    // The polygon count is the whole vertex count, since every position at this stage is an
    // outline point in drawing order.
    keepInsideTriangles(mesh.positions, all, static_cast<std::int32_t>(mesh.positions.size()),
                        mesh.triangles);
    removeSliverTriangles(mesh, 0.3, 0.05, false);
    removeInteriorVertices(mesh);
    cleanMesh(mesh, false);
    // A vertex usually ends several one-use edges, so it is flagged first and collected once
    // afterwards.
    std::vector<bool> onOutline(mesh.positions.size(), false);
    for (const auto& [edge, uses] : testing_support::edgeUseCounts(mesh.triangles)) {
        if (uses != 1) continue;
        onOutline[static_cast<std::size_t>(edge.first)] = true;
        onOutline[static_cast<std::size_t>(edge.second)] = true;
    }
    // The points come out in mesh index order, which need not be a walk around the outline. That
    // is enough for nearest-vertex distances, but not for insidePolygon.
    std::vector<Vec3> outline;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        if (onOutline[i]) outline.push_back(mesh.positions[i]);
    return outline;
}

// Even-odd rule, ray toward +x.
bool insidePolygon(const std::vector<Vec3>& polygon, const Vec3& q) {
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the polygon. With no points the
    // start value wraps around, but the loop body never runs.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec3& a = polygon[i];
        const Vec3& b = polygon[j];
        // An edge counts only when exactly one end is above q, so a horizontal edge is skipped
        // before the division by b.y - a.y could be by zero. A vertex level with q counts as
        // below, so a ray through it is not counted twice where the outline passes from one side
        // to the other.
        if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (b.x - a.x) * (q.y - a.y) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

TEST(DeduplicateContour, DropsPointsStrictlyCloserThanTheBoundToAnyKeptPoint) {
    const struct {
        const char* name;
        std::vector<Vec3> contour;
        std::vector<Vec3> kept;
    } rows[] = {
        {"squared distance exactly 0.001 survives",
         {{0, 0, 0}, {0.01, 0.03, 0}},
         {{0, 0, 0}, {0.01, 0.03, 0}}},
        {"just closer is dropped", {{0, 0, 0}, {0.01, 0.0299, 0}}, {{0, 0, 0}}},
        {"duplicates anywhere, first occurrence kept",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.001, 0, 0}, {1, 0, 0.01}, {0, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"z counts", {{0, 0, 0}, {0, 0, 0.05}}, {{0, 0, 0}, {0, 0, 0.05}}},
        {"compared with kept points only",
         {{0, 0, 0}, {0.02, 0, 0}, {0.04, 0, 0}},
         {{0, 0, 0}, {0.04, 0, 0}}},
        {"empty", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(deduplicateContour(row.contour), row.kept);
    }
}

// The de-duplication written out plainly: every point against every kept point.
std::vector<Vec3> plainDeduplicate(const std::vector<Vec3>& contour) {
    std::vector<Vec3> kept;
    for (const Vec3& p : contour) {
        bool duplicate = false;
        // A NaN distance compares false, so points with a NaN coordinate are kept, even repeated
        // ones. The same holds for two points that are infinite in the same coordinate, whose
        // difference is NaN.
        for (const Vec3& k : kept)
            if (squaredLength(p - k) < 0.001) duplicate = true;
        if (!duplicate) kept.push_back(p);
    }
    return kept;
}

// Random outlines: dense and sparse circles, random walks with steps about the bound
// (0.0316), points exactly at squared distance 0.001 on a diagonal, repeats, NaN and
// infinite points, coordinates whose squares overflow and points in 3D: the same
// points kept as by the plain scan, bit for bit.
TEST(DeduplicateContour, KeepsThePointsThePlainScanKeeps) {
    std::mt19937 random(31);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<Vec3> contour;
        // Every twentieth round may reach 20000 points. Those rounds are even, so the large sets
        // occur only with kinds 0, 2 and 4.
        const int n = 1 + pick(round % 20 == 0 ? 20000 : 600);
        const int kind = round % 6;
        Vec3 p(real(-1, 1), real(-1, 1), 0);
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            switch (kind) {
            case 0:
                p = Vec3(std::cos(a), std::sin(a), 0) * real(0.2, 3);
                break;
            case 1:
                p = p + Vec3(real(-0.04, 0.04), real(-0.04, 0.04), 0);
                break;
            case 2:
                // The pattern repeats after 35 points (7 columns by 5 rows), so longer contours of
                // this kind consist largely of exact duplicates.
                p = Vec3(0.01 * (i % 7), 0.03 * (i % 5), 0);
                break; // squared distances of exactly 0.001 among them
            case 3:
                p = Vec3(real(-1, 1), real(-1, 1), real(-1, 1));
                break;
            case 4:
                // Squares of such x differences reach about 1e320, beyond the range of a double.
                // They become infinite, which is not below the bound, so the points stay.
                p = Vec3(real(-1, 1) * 1e160, real(-1, 1), 0);
                break;
            default:
                // Steps of at most 0.00003 along x and y let p drift slowly, so long runs of
                // points fall to the same kept point.
                p = p + Vec3(real(-0.03, 0.03), real(-0.03, 0.03), real(-0.01, 0.01)) * 1e-3;
                break;
            }
            contour.push_back(p);
            if (pick(10) == 0)
                contour.push_back(contour[static_cast<std::size_t>(pick(static_cast<int>(contour.size())))]);
        }
        // An index below n is valid, since the repeats only make the contour longer than n.
        if (pick(3) == 0)
            contour[static_cast<std::size_t>(pick(n))].x = std::numeric_limits<double>::quiet_NaN();
        if (pick(3) == 0)
            contour[static_cast<std::size_t>(pick(n))].y = std::numeric_limits<double>::infinity();
        const std::vector<Vec3> kept = deduplicateContour(contour);
        const std::vector<Vec3> plain = plainDeduplicate(contour);
        ASSERT_EQ(kept.size(), plain.size());
        // Bytes are compared because NaN differs from itself under ==, which would fail on points
        // kept correctly. The size check above must stop the test first, or this would read past
        // the shorter vector.
        EXPECT_EQ(std::memcmp(kept.data(), plain.data(), kept.size() * sizeof(Vec3)), 0);
    }
}

// The rows fail at different stages: the first three leave fewer than three points after
// de-duplication, as 1.001 lies within the bound of 1. The collinear points all survive it, but
// they span no area.
TEST(ContourSkeleton, TooFewDistinctPointsGiveNoSpheres) {
    const struct {
        const char* name;
        std::vector<Vec3> contour;
    } rows[] = {
        {"empty", {}},
        {"all within 0.0316 of the first", {{0, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0}, {-0.015, -0.02, 0.01}}},
        {"two distinct points", {{0, 0, 0}, {1, 0, 0}, {1.001, 0, 0}, {0, 0.001, 0}}},
        {"three collinear points", {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Spheres s = skeletonOf(row.contour);
        EXPECT_TRUE(s.centres.empty());
        EXPECT_TRUE(s.radii.empty());
    }
}

// The fourth point is at squared distance 0.000002 from the first and is dropped, which leaves a
// single triangle. Its centroid (1/3, 1/3, 0.2) is about 0.471 from the right-angle corner and
// 0.745 from the other two, so the radius is measured to contour[0].
TEST(ContourSkeleton, TriangleGivesOneSphereAtItsCentroid) {
    const std::vector<Vec3> contour{{0, 0, 0.2}, {1, 0, 0.2}, {0, 1, 0.2}, {0.001, 0.001, 0.2}};
    const Spheres s = skeletonOf(contour);
    const Vec3 g = (contour[0] + contour[1] + contour[2]) / 3.0;
    ASSERT_EQ(s.centres.size(), 1u);
    ASSERT_EQ(s.radii.size(), 1u);
    EXPECT_EQ(s.centres[0], g);
    EXPECT_EQ(s.radii[0], static_cast<float>(length(g - contour[0])));
}

TEST(ContourSkeleton, SmallMeshesSkipPruningAndLeaveTheStateEmpty) {
    const struct {
        const char* name;
        TriMesh mesh;
        std::size_t spheres;
    } rows[] = {
        {"triangle", {{{0, 0, 0}, {2, 0, 0}, {0, 2, 1}}, {{0, 1, 2}}}, 1},
        {"two vertices", {{{0, 0, 0}, {2, 0, 0}}, {}}, 0},
        {"nothing", {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Vec3> centres{{5, 5, 5}};
        std::vector<float> radii{5.0f};
        // Left-overs of an earlier run are reset, not read.
        sharedPruneState().vertexCount = 7;
        sharedPruneState().fanCentres.push_back({1, 1, 1});
        sharedPruneState().fanIndex = {0, 0};
        skeletonFromMesh(row.mesh, centres, radii);
        EXPECT_EQ(centres.size(), row.spheres);
        EXPECT_EQ(radii.size(), row.spheres);
        // For the tilted triangle the centroid is (2/3, 2/3, 1/3), at distance 1 from vertex 0 and
        // over 1.5 from the others.
        if (row.spheres == 1) {
            const auto& p = row.mesh.positions;
            const Vec3 g = (p[0] + p[1] + p[2]) / 3.0;
            EXPECT_EQ(centres[0], g);
            EXPECT_EQ(radii[0], static_cast<float>(std::fmin(length(g - p[0]),
                                                             std::fmin(length(g - p[1]), length(g - p[2])))));
        }
        const PruneState& state = sharedPruneState();
        EXPECT_EQ(state.vertexCount, 0);
        EXPECT_TRUE(state.edgeUse.empty());
        EXPECT_TRUE(state.fanIndex.empty());
        EXPECT_TRUE(state.junctionEdgeFlags.empty());
        EXPECT_TRUE(state.fanCentres.empty());
    }
}

TEST(ContourSkeleton, StripMeshGivesItsSharedCentre) {
    // The hand-made strip: one branch from tip to tip, re-triangulated as a fan around
    // the midpoint of A-B, which is the one interior vertex; smoothing has no interior
    // edge to move it along.
    const TriMesh mesh = testing_support::pentagonStrip();
    std::vector<Vec3> centres;
    std::vector<float> radii;
    skeletonFromMesh(mesh, centres, radii);
    const Vec3 m = (mesh.positions[0] + mesh.positions[2]) * 0.5;
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(centres[0], m);
    double nearest = 1e9;
    // The minimum runs over all vertices, because one off the edge A-B may be closer to its
    // midpoint than A and B are.
    for (const Vec3& p : mesh.positions)
        nearest = std::fmin(nearest, length(m - p));
    EXPECT_EQ(radii[0], static_cast<float>(nearest));
    EXPECT_TRUE(sharedPruneState().fanIndex.empty());
}

TEST(ContourSkeleton, EveryFixtureGivesSpheresInsideMeasuredToTheCleanedOutline) {
    for (const auto& fixture : outlineFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Spheres s = skeletonOf(fixture.points);
        ASSERT_FALSE(s.centres.empty());
        ASSERT_EQ(s.centres.size(), s.radii.size());
        // This resets the rand sequence itself, so the values already drawn by skeletonOf do not
        // matter.
        const std::vector<Vec3> outline = cleanedOutline(fixture.points);
        ASSERT_GE(outline.size(), 3u);
        for (std::size_t i = 0; i < s.centres.size(); ++i) {
            SCOPED_TRACE(i);
            const Vec3& c = s.centres[i];
            EXPECT_TRUE(insidePolygon(fixture.points, c)) << c.x << ", " << c.y;
            double nearest = 1e9;
            for (const Vec3& p : outline)
                nearest = std::fmin(nearest, length(c - p));
            // Exact equality works because the same distances are taken in double and narrowed to
            // float only at the end. Any difference between the rebuilt outline and the pipeline's
            // own mesh can show up here.
            EXPECT_EQ(s.radii[i], static_cast<float>(nearest));
            EXPECT_GT(s.radii[i], 0.0f);
        }
    }
}

TEST(ContourSkeleton, SameOutlineFromTheSameRandStateGivesIdenticalSpheres) {
    for (const auto& fixture : outlineFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Spheres first = skeletonOf(fixture.points, 1);
        const Spheres second = skeletonOf(fixture.points, 1);
        EXPECT_EQ(first.centres, second.centres);
        EXPECT_EQ(first.radii, second.radii);
    }
}

TEST(ContourSkeleton, CircleSkeletonIsWidestAtItsMiddle) {
    // The jittered triangulation of co-circular points is arbitrary, so spine pieces also
    // run toward the rim; but every sphere reaches the rim, and the widest one sits in the
    // middle and nearly fills the circle.
    const double radius = 0.5;
    const std::vector<Vec3> circle = testing_support::circleOutline(radius, 48);
    const Spheres s = skeletonOf(circle);
    ASSERT_FALSE(s.centres.empty());
    // A point at distance d from the middle is at least radius - d from every vertex and
    // at most the half chord 2 radius sin(3.75 deg) farther than that from the nearest.
    const double spacingSlack = 2 * radius * std::sin(3.75 * 3.14159265358979 / 180);
    std::size_t widest = 0;
    for (std::size_t i = 0; i < s.centres.size(); ++i) {
        SCOPED_TRACE(i);
        const double d = length(s.centres[i]);
        // The factor 1 - 1e-6 absorbs float rounding when a sphere sits right at the lower bound.
        EXPECT_GE(s.radii[i], static_cast<float>(radius - d) * (1 - 1e-6f));
        EXPECT_LE(s.radii[i], radius - d + spacingSlack);
        if (s.radii[i] > s.radii[widest]) widest = i;
    }
    EXPECT_LT(length(s.centres[widest]), 0.1);
    EXPECT_GT(s.radii[widest], 0.4f);
}

TEST(ContourSkeleton, ThinRectangleGivesSmallRadiiAlongItsLength) {
    const Spheres s = skeletonOf(testing_support::thinRectangleOutline());
    ASSERT_FALSE(s.centres.empty());
    // The limits start reversed, so the first centre sets both.
    double lo = 1e9, hi = -1e9;
    for (std::size_t i = 0; i < s.centres.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(s.radii[i], 0.08f);
        lo = std::fmin(lo, s.centres[i].x);
        hi = std::fmax(hi, s.centres[i].x);
    }
    EXPECT_GT(hi - lo, 1.0); // the spine runs along most of the 1.6 length
}

TEST(ContourSkeleton, YCentresReachIntoAllThreeBranches) {
    const Spheres s = skeletonOf(testing_support::yOutline());
    // No check for an empty result is needed: without centres all three flags stay false and the
    // test fails.
    bool stem = false, right = false, left = false;
    for (const Vec3& c : s.centres) {
        stem = stem || c.y < -0.4;
        right = right || (c.x > 0.3 && c.y > 0.3);
        left = left || (c.x < -0.3 && c.y > 0.3);
    }
    EXPECT_TRUE(stem);
    EXPECT_TRUE(right);
    EXPECT_TRUE(left);
}

// A common z cancels out of every difference between points and the jitter moves only x and y, so
// both runs must take the same decisions and agree exactly in x and y. The lifted z passes through
// averaging, which may round, hence the tolerances on z and radius.
TEST(ContourSkeleton, HeightOfAFlatOutlineOnlyLiftsTheCentres) {
    for (const auto& fixture : outlineFixtures()) {
        SCOPED_TRACE(fixture.name);
        std::vector<Vec3> raised = fixture.points;
        for (Vec3& p : raised)
            p.z = 0.375;
        const Spheres flat = skeletonOf(fixture.points);
        const Spheres lifted = skeletonOf(raised);
        ASSERT_EQ(flat.centres.size(), lifted.centres.size());
        for (std::size_t i = 0; i < flat.centres.size(); ++i) {
            EXPECT_EQ(flat.centres[i].x, lifted.centres[i].x);
            EXPECT_EQ(flat.centres[i].y, lifted.centres[i].y);
            EXPECT_NEAR(lifted.centres[i].z, 0.375, 1e-12);
            EXPECT_FLOAT_EQ(flat.radii[i], lifted.radii[i]);
        }
    }
}

} // namespace
} // namespace orvenna
