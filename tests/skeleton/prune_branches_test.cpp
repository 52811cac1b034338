/*
 * Checks how tips of a triangulated outline are grown into branches, from the small geometric
 * helpers up to whole meshes. A PruneState is reset for a mesh, then pruneBranches fills it: a
 * branch number for each triangle taken, one centre per branch, and flags for the junction edges
 * that branches arrived through. The small meshes are worked out by hand, so triangle order and
 * branch order are part of what is expected. The last tests cover the life of the state: reset
 * first, prune, then clear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/internal_error.h"
#include "skeleton/prune_branches.h"
#include "support/skeleton_meshes.h"

namespace orvenna {
namespace {

using testing_support::junctionWithTwoBranches;
using testing_support::kFatTipC;
using testing_support::kFatTipF;
using testing_support::pentagonStrip;
using testing_support::StripTips;

// The reset has to come first: it sizes the tables for this mesh, and pruneBranches throws
// InternalError on a state that was not reset for it.
PruneState prunedState(const TriMesh& mesh) {
    PruneState state;
    state.reset(mesh);
    pruneBranches(mesh, state);
    return state;
}

// The two rows around 1e-7 pin the slack to the squared radius. Were it added to the radius
// itself, the limit would be about 1 + 2e-7 squared and the 1.1e-7 row would pass. The row at z =
// 100 has a planar squared distance of 0.25 + 0.25 = 0.5, so height must not count.
TEST(PruneBranches, SemicircleTestIsPlanarWithSlackOnTheSquaredRadius) {
    const Vec3 a(0, 0, 0), b(2, 0, 0); // circle of radius 1 about (1, 0)
    const struct {
        const char* name;
        Vec3 c;
        bool within;
    } rows[] = {
        {"on the circle", {1, 1, 0}, true},
        {"squared distance 1 + 0.9e-7", {1, std::sqrt(1 + 0.9e-7), 0}, true},
        {"squared distance 1 + 1.1e-7", {1, std::sqrt(1 + 1.1e-7), 0}, false},
        {"inside, far off in z", {1.5, 0.5, 100}, true},
        {"outside in the plane", {3.1, 0, 0}, false},
        {"an end of the diameter", {0, 0, -5}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withinSemicircle(a, b, row.c), row.within);
        EXPECT_EQ(withinSemicircle(b, a, row.c), row.within);
    }
}

// The comparisons are exact because later tests compare branch centres with midpoints bit by bit,
// and two branches may reach the same edge from opposite ends.
TEST(PruneBranches, MidpointsAndCentroidsAreSymmetric) {
    const Vec3 a(0.1, -0.7, 0.3), b(1.0 / 3, 0.2, -0.9), c(-0.45, 0.61, 0.07);
    EXPECT_EQ(midpoint(a, b), midpoint(b, a));
    EXPECT_EQ(midpoint(a, b), (a + b) * 0.5);
    EXPECT_EQ(centroid(a, b, c), (a + b + c) / 3.0);
}

TEST(PruneBranches, ClassesAndRotationsKeepTheCyclicOrder) {
    // The strip: t0 and t2 are tips, t1 a sleeve whose outline edge is B(2)-D(3).
    const TriMesh strip = pentagonStrip();
    EdgeUseTable uses;
    uses.build(5, strip.triangles);
    const struct {
        const char* name;
        Triangle stored;
        TriangleClass kind;
        // Expected from terminalRotation, which turns the first inner edge in stored order to the
        // front. For the sleeve stored as (2, 3, 0), edge 2-3 is outline and 3-0 is inner, giving
        // (3, 0, 2).
        Triangle terminal;
        // Expected from sleeveRotation, which puts the first outline edge in front. A tip has two
        // of those, so its result depends on how it is stored: (0, 3, 4) gives (3, 4, 0), but (4,
        // 0, 3) stays as it is.
        Triangle sleeve;
    } rows[] = {
        {"tip, inner edge (a, b)", {0, 3, 4}, TriangleClass::Terminal, {0, 3, 4}, {3, 4, 0}},
        {"tip, inner edge (b, c)", {4, 0, 3}, TriangleClass::Terminal, {0, 3, 4}, {4, 0, 3}},
        {"tip, inner edge (c, a)", {3, 4, 0}, TriangleClass::Terminal, {0, 3, 4}, {3, 4, 0}},
        {"sleeve, outline edge (b, c)", {0, 2, 3}, TriangleClass::Sleeve, {0, 2, 3}, {2, 3, 0}},
        {"sleeve, outline edge (a, b)", {2, 3, 0}, TriangleClass::Sleeve, {3, 0, 2}, {2, 3, 0}},
        {"sleeve, outline edge (c, a)", {3, 0, 2}, TriangleClass::Sleeve, {3, 0, 2}, {2, 3, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classifyTriangle(uses, row.stored), row.kind);
        Triangle r;
        EXPECT_TRUE(terminalRotation(uses, row.stored, r));
        EXPECT_EQ(r, row.terminal);
        Triangle s;
        EXPECT_TRUE(sleeveRotation(uses, row.stored, s));
        EXPECT_EQ(s, row.sleeve);
    }

    // A junction has no sleeve rotation; an isolated triangle has neither.
    const TriMesh junction = junctionWithTwoBranches();
    // The same table is rebuilt for another mesh, so uses left from the strip must not show
    // through.
    uses.build(6, junction.triangles);
    Triangle r(-1, -1, -1);
    EXPECT_EQ(classifyTriangle(uses, junction.triangles[0]), TriangleClass::Junction);
    EXPECT_FALSE(sleeveRotation(uses, junction.triangles[0], r));
    uses.build(3, {{0, 1, 2}});
    EXPECT_EQ(classifyTriangle(uses, {0, 1, 2}), TriangleClass::Isolated);
    EXPECT_FALSE(terminalRotation(uses, {0, 1, 2}, r));
    // After a refusal the output equals a default Triangle, so no stale rotation is left in it.
    EXPECT_EQ(r, Triangle());
}

// Pair 1-2 is shared by triangles 0, 1 and 2, so the lowest index that is not excluded wins:
// excluding 0 gives 1, excluding 1 gives 0. The result also carries the vertex off the pair, and
// both fields are -1 when nothing is found.
TEST(PruneBranches, NeighbourAcrossIsTheFirstOtherTriangleOnThePair) {
    const std::vector<Triangle> triangles{{0, 1, 2}, {2, 1, 3}, {1, 2, 4}, {5, 6, 7}};
    const struct {
        const char* name;
        std::int32_t exclude, u, v;
        EdgeNeighbour expected;
    } rows[] = {
        {"either direction", 0, 1, 2, {1, 3}},     {"reversed pair", 0, 2, 1, {1, 3}},
        {"first is excluded", 1, 1, 2, {0, 0}},    {"no other triangle", 3, 5, 6, {-1, -1}},
        {"no triangle at all", 0, 0, 7, {-1, -1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EdgeNeighbour n = neighbourAcross(triangles, row.exclude, row.u, row.v);
        EXPECT_EQ(n.triangle, row.expected.triangle);
        EXPECT_EQ(n.opposite, row.expected.opposite);
    }
}

TEST(PruneBranches, StripBranchesGrowUntilTheyStop) {
    const TriMesh plain = pentagonStrip();
    // The expected centres come from the plain strip but serve each row, since moving the tips C
    // and F leaves A, B and D where they are.
    const Vec3& a = plain.positions[0];
    const Vec3 mAB = (a + plain.positions[2]) * 0.5;
    const Vec3 mAD = (a + plain.positions[3]) * 0.5;
    const struct {
        const char* name;
        StripTips tips;
        // One entry per triangle: the index in fanCentres of the branch that took it, or -1. In
        // {0, -1, 1} the two tips are branches 0 and 1 and the sleeve between them was left over.
        std::vector<std::int32_t> fanIndex;
        std::vector<Vec3> centres;
    } rows[] = {
        // Both branches end on the edge A-B, the second one at once (its neighbour is
        // taken): equal centres.
        {"every sleeve within the circles", {}, {0, 0, 1}, {mAB, mAB}},
        // t0's tip is outside the circle on A-D: a one-triangle branch. The branch from
        // t2 absorbs the sleeve although B lies outside the circle on A-D, and stops
        // behind it, on the same edge as the first.
        {"fat tip first", {StripTips().c, kFatTipF}, {0, 1, 1}, {mAD, mAD}},
        {"both tips fat: the sleeve stays", {kFatTipC, kFatTipF}, {0, -1, 1}, {mAD, mAB}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TriMesh mesh = pentagonStrip(row.tips);
        const PruneState state = prunedState(mesh);
        EXPECT_EQ(state.fanIndex, row.fanIndex);
        ASSERT_EQ(state.fanCentres.size(), row.centres.size());
        for (std::size_t i = 0; i < row.centres.size(); ++i)
            EXPECT_EQ(state.fanCentres[i], row.centres[i]);
        // Three flags per triangle, nine in total; a strip has no junction, so none may be set.
        EXPECT_EQ(state.junctionEdgeFlags, std::vector<bool>(9, false));
        EXPECT_EQ(state.edgeUse.width(), 5);
        EXPECT_TRUE(state.builtFor(mesh));
    }
}

// Triangle 0 is the junction and stays at -1. Flags 0 and 1 stand for its edges 0-1 and 1-2, where
// two branches arrived and took the centroid as centre. The third branch stops at the midpoint of
// edge 2-0, so flag 2 stays false.
TEST(PruneBranches, BranchesIntoAJunctionSetOneFlagEachAndEndAtItsCentroid) {
    const TriMesh mesh = junctionWithTwoBranches();
    const PruneState state = prunedState(mesh);
    const auto& p = mesh.positions;
    const Vec3 g = (p[0] + p[1] + p[2]) / 3.0;
    EXPECT_EQ(state.fanIndex, (std::vector<std::int32_t>{-1, 0, 1, 2}));
    ASSERT_EQ(state.fanCentres.size(), 3u);
    EXPECT_EQ(state.fanCentres[0], g);
    EXPECT_EQ(state.fanCentres[1], g);
    EXPECT_EQ(state.fanCentres[2], (p[0] + p[2]) * 0.5);
    const std::vector<bool> flags{true,  true,  false, false, false, false,
                                  false, false, false, false, false, false};
    EXPECT_EQ(state.junctionEdgeFlags, flags);
}

TEST(PruneBranches, HeightsDoNotChangeThePruning) {
    for (const StripTips& tips :
         {StripTips(), StripTips{StripTips().c, kFatTipF}, StripTips{kFatTipC, kFatTipF}}) {
        SCOPED_TRACE(tips.f.x);
        const TriMesh flat = pentagonStrip(tips, 0, 0, 0);
        StripTips raised = tips;
        raised.c.z = 7.5;
        raised.f.z = -3.25;
        // No two of the three heights passed here average to 0 (the pairs give 0.5, 1.25 and
        // -0.25), so a centre that takes its z from an edge must differ from the flat mesh's.
        const TriMesh lifted = pentagonStrip(raised, 2.0, -1.0, 0.5);
        const PruneState a = prunedState(flat);
        const PruneState b = prunedState(lifted);
        EXPECT_EQ(a.fanIndex, b.fanIndex);
        EXPECT_EQ(a.junctionEdgeFlags, b.junctionEdgeFlags);
        ASSERT_EQ(a.fanCentres.size(), b.fanCentres.size());
        for (std::size_t i = 0; i < a.fanCentres.size(); ++i) {
            EXPECT_EQ(a.fanCentres[i].x, b.fanCentres[i].x);
            EXPECT_EQ(a.fanCentres[i].y, b.fanCentres[i].y);
            EXPECT_NE(a.fanCentres[i].z, b.fanCentres[i].z);
        }
    }
}

// Pruning returns without building the edge-use table, which is why builtFor stays false and a
// later step can tell that there is nothing to work on.
TEST(PruneBranches, MeshOfThreeVerticesIsLeftAlone) {
    TriMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}};
    PruneState state;
    state.reset(mesh);
    pruneBranches(mesh, state);
    EXPECT_TRUE(state.edgeUse.empty());
    EXPECT_TRUE(state.fanCentres.empty());
    EXPECT_EQ(state.fanIndex, std::vector<std::int32_t>{-1});
    EXPECT_FALSE(state.builtFor(mesh));
}

TEST(PruneBranches, StateIsResetForTheMeshAndClearedAfterwards) {
    const TriMesh mesh = junctionWithTwoBranches();
    PruneState state;
    // A leftover centre from earlier use: reset must drop it, or branch numbers would no longer
    // match the list.
    state.fanCentres.push_back({1, 2, 3});
    state.reset(mesh);
    EXPECT_EQ(state.vertexCount, 6);
    EXPECT_TRUE(state.fanCentres.empty());
    // Four triangles give four branch numbers and twelve edge flags. The edge-use table stays
    // empty until pruneBranches builds it.
    EXPECT_EQ(state.fanIndex, std::vector<std::int32_t>(4, -1));
    EXPECT_EQ(state.junctionEdgeFlags, std::vector<bool>(12, false));
    EXPECT_TRUE(state.edgeUse.empty());
    pruneBranches(mesh, state);
    state.clear();
    EXPECT_EQ(state.vertexCount, 0);
    EXPECT_EQ(state.edgeUse.width(), 0);
    EXPECT_TRUE(state.fanCentres.empty());
    EXPECT_TRUE(state.fanIndex.empty());
    EXPECT_TRUE(state.junctionEdgeFlags.empty());
}

TEST(PruneBranches, StateNotResetForTheMeshIsRefused) {
    const TriMesh mesh = junctionWithTwoBranches();
    PruneState state;
    EXPECT_THROW(pruneBranches(mesh, state), InternalError);
}

} // namespace
} // namespace orvenna
