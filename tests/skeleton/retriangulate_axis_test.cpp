#include <gtest/gtest.h>

#include <vector>

#include "geometry/internal_error.h"
#include "skeleton/prune_branches.h"
#include "skeleton/retriangulate_axis.h"
#include "support/skeleton_meshes.h"

namespace orvenna {
namespace {

using testing_support::junctionWithTwoBranches;
using testing_support::kFatTipC;
using testing_support::kFatTipF;
using testing_support::pentagonStrip;
using testing_support::StripTips;

TriMesh retriangulated(const TriMesh& mesh) {
    PruneState state;
    state.reset(mesh);
    pruneBranches(mesh, state);
    TriMesh out;
    out.positions = {{9, 9, 9}};
    out.triangles = {{0, 0, 0}};
    retriangulateAxis(mesh, state, out);
    return out;
}

void expectOutlineKept(const TriMesh& mesh, const TriMesh& out) {
    ASSERT_GE(out.positions.size(), mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        EXPECT_EQ(out.positions[i], mesh.positions[i]) << i;
}

TEST(SplitQuad, ChoosesTheDiagonalOfMoreEqualHalvesAndBCOnATie) {
    const struct {
        const char* name;
        Vec3 a, b, c, d;
        std::vector<Triangle> expected;
    } rows[] = {
        // a-d and b-c both halve a rectangle.
        {"rectangle: tie", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, {{2, 0, 1}, {2, 3, 1}}},
        // b-c halves of 2 and 3, a-d halves of 1 and 4.
        {"b-c more even", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 2, 0}, {{2, 0, 1}, {2, 3, 1}}},
        // b-c halves of 4 and 1, a-d halves of 3 and 2.
        {"a-d more even", {0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {2, 1, 0}, {{0, 2, 3}, {0, 1, 3}}},
        // The same quadrilateral stood up in x-z: areas are 3D.
        {"a-d more even, vertical", {0, 0, 0}, {2, 0, 0}, {1, 0, 2}, {2, 0, 1}, {{0, 2, 3}, {0, 1, 3}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TriMesh out;
        out.positions = {row.a, row.b, row.c, row.d};
        out.triangles = {{0, 1, 2}};
        splitQuad(out, 0, 1, 2, 3);
        std::vector<Triangle> expected{{0, 1, 2}};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        EXPECT_EQ(out.triangles, expected);
    }
}

TEST(RetriangulateAxis, StripBranchesThatMeetShareOneCentreInEveryTriangle) {
    const TriMesh mesh = pentagonStrip();
    const TriMesh out = retriangulated(mesh);
    expectOutlineKept(mesh, out);
    ASSERT_EQ(out.positions.size(), 6u);
    EXPECT_EQ(out.positions[5], (mesh.positions[0] + mesh.positions[2]) * 0.5);
    // Pruned tips t0 (0, 3, 4) and t2 (rotated 2, 0, 1), then the pruned sleeve t1
    // (rotated 2, 3, 0).
    const std::vector<Triangle> expected{{4, 0, 5}, {4, 3, 5}, {1, 2, 5}, {1, 0, 5}, {2, 3, 5}};
    EXPECT_EQ(out.triangles, expected);
}

TEST(RetriangulateAxis, SleeveMidpointsCoincideWithTheCentresOfBranchesThatStopped) {
    const TriMesh mesh = pentagonStrip({kFatTipC, kFatTipF});
    const TriMesh out = retriangulated(mesh);
    expectOutlineKept(mesh, out);
    const Vec3 mAB = (mesh.positions[0] + mesh.positions[2]) * 0.5;
    const Vec3 mAD = (mesh.positions[0] + mesh.positions[3]) * 0.5;
    // The sleeve (rotated 2, 3, 0) adds the midpoints of B-A and D-A; the branches of the
    // two tips end on those very points.
    ASSERT_EQ(out.positions.size(), 7u);
    EXPECT_EQ(out.positions[5], mAB);
    EXPECT_EQ(out.positions[6], mAD);
    ASSERT_EQ(out.triangles.size(), 7u);
    EXPECT_EQ(out.triangles[0], Triangle(0, 5, 6));
    // The quadrilateral B, D, m(D,A), m(B,A) is split by splitQuad (two triangles), then
    // the tips: t0 rotated (0, 3, 4) around m(A,D), t2 rotated (2, 0, 1) around m(A,B).
    EXPECT_EQ(out.triangles[3], Triangle(4, 0, 6));
    EXPECT_EQ(out.triangles[4], Triangle(4, 3, 6));
    EXPECT_EQ(out.triangles[5], Triangle(1, 2, 5));
    EXPECT_EQ(out.triangles[6], Triangle(1, 0, 5));
    TriMesh quad;
    quad.positions = out.positions;
    splitQuad(quad, 2, 3, 5, 6);
    EXPECT_EQ(out.triangles[1], quad.triangles[0]);
    EXPECT_EQ(out.triangles[2], quad.triangles[1]);
}

TEST(RetriangulateAxis, UnprunedTipsFanAroundTheirInnerEdgeMidpoint) {
    // A square cut by its diagonal 0-2 into two tips, each with its tip on the circle on
    // that diagonal. Pruning takes both; with the tables cleared of their branches the
    // first pass handles them as unpruned tips.
    TriMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    PruneState state;
    state.reset(mesh);
    pruneBranches(mesh, state);
    EXPECT_EQ(state.fanIndex, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(state.fanCentres[0], state.fanCentres[1]);
    state.fanIndex = {-1, -1};
    TriMesh out;
    retriangulateAxis(mesh, state, out);
    expectOutlineKept(mesh, out);
    ASSERT_EQ(out.positions.size(), 5u);
    EXPECT_EQ(out.positions[4], Vec3(0.5, 0.5, 0));
    // (0, 1, 2) rotates to (2, 0, 1); (0, 2, 3) is (0, 2, 3).
    const std::vector<Triangle> expected{{1, 2, 4}, {1, 0, 4}, {3, 0, 4}, {3, 2, 4}};
    EXPECT_EQ(out.triangles, expected);
}

TEST(RetriangulateAxis, JunctionFansOnlyOverTheEdgeNoBranchArrivedThrough) {
    const TriMesh mesh = junctionWithTwoBranches();
    const TriMesh out = retriangulated(mesh);
    expectOutlineKept(mesh, out);
    const auto& p = mesh.positions;
    ASSERT_EQ(out.positions.size(), 8u);
    EXPECT_EQ(out.positions[6], (p[0] + p[1] + p[2]) / 3.0);
    EXPECT_EQ(out.positions[7], (p[0] + p[2]) * 0.5);
    const std::vector<Triangle> expected{
        {3, 1, 6}, {3, 0, 6}, // branch of t1, ending at the centroid
        {4, 2, 6}, {4, 1, 6}, // branch of t2, ending at the centroid
        {5, 0, 7}, {5, 2, 7}, // the fat tip t3, around the midpoint of 0-2
        {6, 7, 2}, {6, 7, 0}, // the junction's fan over its third edge (2, 0)
    };
    EXPECT_EQ(out.triangles, expected);
}

TEST(RetriangulateAxis, IsolatedTriangleGivesNothing) {
    TriMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    mesh.triangles = {{0, 1, 2}};
    const TriMesh out = retriangulated(mesh);
    EXPECT_EQ(out.positions, mesh.positions);
    EXPECT_TRUE(out.triangles.empty());
}

TEST(RetriangulateAxis, TablesNotBuiltForTheMeshAreRefused) {
    TriMesh small;
    small.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    small.triangles = {{0, 1, 2}};
    PruneState state;
    state.reset(small);
    pruneBranches(small, state); // three vertices: no edge-use table
    TriMesh out;
    EXPECT_THROW(retriangulateAxis(small, state, out), InternalError);
    const TriMesh strip = pentagonStrip();
    EXPECT_THROW(retriangulateAxis(strip, state, out), InternalError);
}

} // namespace
} // namespace orvenna
