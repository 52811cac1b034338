#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mesh/vertex_collapse.h"
#include "support/mesh_printers.h"

namespace orvenna {
namespace {

void expectSameMesh(const TriMesh& actual, const TriMesh& expected) {
    EXPECT_EQ(actual.positions, expected.positions);
    EXPECT_EQ(actual.triangles, expected.triangles);
}

// A regular hexagon r0 .. r5 of radius 1 around a centre stored at index 3, between
// r2 and r3, so that the ring indices above it shift on its removal. Vertex 7 lies
// outside and makes one triangle (6, 5, 7) that does not touch the centre.
//
//   positions: 0 r0, 1 r1, 2 r2, 3 centre, 4 r3, 5 r4, 6 r5, 7 outside
TriMesh hexagonFan(const Vec3& centre) {
    TriMesh m;
    const double s = std::sqrt(3.0) / 2;
    m.positions = {Vec3(1, 0, 0), Vec3(0.5, s, 0), Vec3(-0.5, s, 0), centre,
                   Vec3(-1, 0, 0), Vec3(-0.5, -s, 0), Vec3(0.5, -s, 0), Vec3(0.5, -2, 0)};
    m.triangles = {{3, 0, 1}, {3, 1, 2}, {3, 2, 4}, {3, 4, 5}, {3, 5, 6}, {3, 6, 0}, {6, 5, 7}};
    return m;
}

TEST(CollapseVertex, MergingAValenceSixVertexRemovesTheTwoTrianglesOnTheEdgeAndShiftsIndices) {
    TriMesh mesh = hexagonFan(Vec3(0, 0, 0));
    TriMesh expected = mesh;
    expected.positions.erase(expected.positions.begin() + 3);
    // (3, 0, 1) and (3, 6, 0) go; 0 replaces 3 elsewhere; indices above 3 drop by one.
    expected.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {5, 4, 6}};
    ASSERT_TRUE(collapseVertex(mesh, 3, 0));
    expectSameMesh(mesh, expected);
}

TEST(CollapseVertex, RefusesSelfMergeAndVerticesWithoutASharedTriangle) {
    struct Row {
        std::string name;
        TriMesh mesh;
        std::int32_t a;
        std::int32_t b;
    };
    const std::vector<Row> rows = {
        {"into itself", hexagonFan(Vec3(0, 0, 0)), 3, 3},
        {"ring vertices across the fan", hexagonFan(Vec3(0, 0, 0)), 1, 5},
        {"close but in separate triangles",
         {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1e-9, 0, 0), Vec3(-1, 0, 0), Vec3(0, -1, 0)},
          {{0, 1, 2}, {3, 4, 5}}},
         0,
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TriMesh mesh = row.mesh;
        EXPECT_FALSE(collapseVertex(mesh, row.a, row.b));
        expectSameMesh(mesh, row.mesh);
    }
}

// Vertex 0 = (0, 1) shares triangle (0, 1, 2) with vertex 1 = (0, h) and also forms
// (0, 3, 4) with d = (-1, 0) and e = (1, 0). Merging 0 into 1 turns the latter into
// (1, 3, 4), whose corner 1 lies h from the side d-e: refused when h * h < 1e-6.
TEST(CollapseVertex, RefusesAMergeThatPutsACornerNearTheOppositeSide) {
    struct Row {
        double h;
        bool accepted;
    };
    const std::vector<Row> rows = {{0.0, false}, {0.9e-3, false}, {-0.9e-3, false}, {1.1e-3, true}, {0.5, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE("h = " + std::to_string(row.h));
        const TriMesh before{{Vec3(0, 1, 0), Vec3(0, row.h, 0), Vec3(1, 1, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)},
                             {{0, 1, 2}, {0, 3, 4}}};
        TriMesh mesh = before;
        ASSERT_EQ(collapseVertex(mesh, 0, 1), row.accepted);
        if (row.accepted)
            expectSameMesh(mesh, {{Vec3(0, row.h, 0), Vec3(1, 1, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)}, {{0, 2, 3}}});
        else
            expectSameMesh(mesh, before);
    }
}

TEST(CollapseToNearestNeighbour, KeepMirrorPlaneProtectsVerticesWithinOneTenthOfAMicron) {
    struct Row {
        double z;
        bool keepMirrorPlane;
        bool collapses;
    };
    const std::vector<Row> rows = {
        {5e-8, true, false}, {-5e-8, true, false}, {0.0, true, false},
        {2e-7, true, true},  {-2e-7, true, true},  {5e-8, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("z = " + std::to_string(row.z) + (row.keepMirrorPlane ? " keep" : " free"));
        const TriMesh before = hexagonFan(Vec3(0.1, 0, row.z));
        for (std::int32_t target : {-1, 0}) {
            SCOPED_TRACE("target " + std::to_string(target));
            TriMesh mesh = before;
            EXPECT_EQ(collapseToNearestNeighbour(mesh, 3, target, row.keepMirrorPlane), row.collapses);
            EXPECT_EQ(mesh.positions.size(), row.collapses ? 7u : 8u);
            if (!row.collapses) expectSameMesh(mesh, before);
        }
    }
}

// Diamond fan: centre 0, ring 1 = (r, 0), 2 = (0, r), 3 = (-r, 0), 4 = (0, -r); the
// neighbours are met in the order 1, 2, 3, 4. The nearest wins, the first met on a tie
// and when every squared distance is at least 1e8.
TEST(CollapseToNearestNeighbour, MergesIntoTheNearestNeighbourFirstMetOnATie) {
    struct Row {
        std::string name;
        double r;
        Vec3 centre;
        std::int32_t into;
    };
    const std::vector<Row> rows = {
        {"nearer to 3", 1, Vec3(-0.3, 0, 0), 3},
        {"all at the same distance", 1, Vec3(0, 0, 0), 1},
        {"3 is nearer but all beyond 1e4", 2e4, Vec3(-5000, 0, 0), 1},
        {"3 within 1e4", 2e4, Vec3(-15000, 0, 0), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double r = row.r;
        TriMesh mesh{{row.centre, Vec3(r, 0, 0), Vec3(0, r, 0), Vec3(-r, 0, 0), Vec3(0, -r, 0)},
                     {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}}};
        ASSERT_TRUE(collapseToNearestNeighbour(mesh, 0, -1, false));
        EXPECT_EQ(mesh.positions.size(), 4u);
        const std::vector<Triangle> expected = row.into == 1 ? std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}}
                                                              : std::vector<Triangle>{{2, 0, 1}, {2, 3, 0}};
        EXPECT_EQ(mesh.triangles, expected);
    }
}

// Key 0 = (0, 0.5). Its nearest neighbour 1 = (0, 0) lies on the side d-e of the key's
// triangle (0, 3, 4), so that merge is refused; the next nearest, 2 = (0.4, 0.9), takes it.
TEST(CollapseToNearestNeighbour, FallsBackToFartherNeighboursWhenTheNearestIsRefused) {
    TriMesh mesh{{Vec3(0, 0.5, 0), Vec3(0, 0, 0), Vec3(0.4, 0.9, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)},
                 {{0, 1, 2}, {0, 3, 4}}};
    ASSERT_TRUE(collapseToNearestNeighbour(mesh, 0, -1, false));
    expectSameMesh(mesh, {{Vec3(0, 0, 0), Vec3(0.4, 0.9, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)}, {{1, 2, 3}}});
}

TEST(CollapseToNearestNeighbour, FailsWithoutNeighboursOrWhenEveryMergeIsRefused) {
    struct Row {
        std::string name;
        TriMesh mesh;
        std::int32_t key;
    };
    const std::vector<Row> rows = {
        {"unused vertex", {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(5, 5, 0)}, {{0, 1, 2}}}, 3},
        // The key's triangles (0, 1, 2) and (0, 3, 4) have their other corners on one
        // line, so every merge flattens the triangle that survives it.
        {"every merge flattens a triangle",
         {{Vec3(0, 1, 0), Vec3(-2, 0, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0)}, {{0, 1, 2}, {0, 3, 4}}},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TriMesh mesh = row.mesh;
        EXPECT_FALSE(collapseToNearestNeighbour(mesh, row.key, -1, false));
        expectSameMesh(mesh, row.mesh);
    }
}

// Triangle 0 is (a = 0, f = 1, g = 2); triangle 1 = (0, 3, 4) shows where a went.
TEST(CollapseTriangleCorner, MergesIntoTheNearerOtherCornerFirst) {
    struct Row {
        std::string name;
        Vec3 f;
        Vec3 g;
        std::int32_t into; // old index of the corner that replaces a, or -1 for a refusal
    };
    const std::vector<Row> rows = {
        {"f nearer", Vec3(0, -0.5, 0), Vec3(0.5, -0.8, 0), 1},
        {"g nearer", Vec3(0, -0.9, 0), Vec3(0.5, -0.5, 0), 2},
        {"equal distances: g first", Vec3(-0.3, -0.4, 0), Vec3(0.3, -0.4, 0), 2},
        // f nearer, but merging into f puts f on the side 3-4 of triangle 1.
        {"nearer refused", Vec3(0, 0, 0), Vec3(0.5, -0.8, 0), 2},
        {"both refused", Vec3(0, 0, 0), Vec3(0.5, 0, 0), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TriMesh before{{Vec3(0, 0.5, 0), row.f, row.g, Vec3(-1, 0, 0), Vec3(1, 0, 0)}, {{0, 1, 2}, {0, 3, 4}}};
        TriMesh mesh = before;
        EXPECT_EQ(collapseTriangleCorner(mesh, 0, 0, false), row.into != -1);
        if (row.into == -1) {
            expectSameMesh(mesh, before);
            continue;
        }
        ASSERT_EQ(mesh.triangles.size(), 1u);
        EXPECT_EQ(mesh.triangles[0], Triangle(row.into - 1, 2, 3));
    }
}

TEST(CollapseTriangleCorner, RefusesAVertexThatIsNotACorner) {
    const TriMesh before = hexagonFan(Vec3(0, 0, 0));
    TriMesh mesh = before;
    EXPECT_FALSE(collapseTriangleCorner(mesh, 0, 2, false));
    expectSameMesh(mesh, before);
}

TEST(CollapseTriangleCorner, TriangleWithARepeatedCornerMergesIntoTheOther) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 0, 1}, {0, 1, 2}}};
    ASSERT_TRUE(collapseTriangleCorner(mesh, 0, 0, false));
    expectSameMesh(mesh, {{Vec3(1, 0, 0), Vec3(0, 1, 0)}, {}});
}

// One triangle (A, B, C). Corners on the plane z = 0 are refused as keys under
// keepMirrorPlane (the others sit at z = 1e-3), so the corner that goes tells the order
// of the tries. order names the corners by strictly increasing sum of the squared
// lengths of their two sides (sA, sB, sC); the fixture checks it.
TEST(RemoveSmallTriangle, TriesCornersInOrderOfTheirAdjacentSides) {
    auto corner = [](double x, double y, bool onPlane) { return Vec3(x, y, onPlane ? 0.0 : 1e-3); };
    struct Row {
        std::string order;
        Vec3 a, b, c;
        int removed; // 0, 1, 2 for A, B, C; -1 when no try succeeds
    };
    const std::vector<Row> rows = {
        {"ACB", corner(0, 0, false), corner(-0.2, 1.2, false), corner(1, 0, false), 0},
        {"ACB", corner(0, 0, true), corner(-0.2, 1.2, false), corner(1, 0, false), 2},
        // A, then C; B is not tried although it would go.
        {"ACB", corner(0, 0, true), corner(-0.2, 1.2, false), corner(1, 0, true), -1},
        {"ABC", corner(0, 0, true), corner(1, 0, false), corner(-0.2, 1.2, false), 1},
        {"ABC", corner(0, 0, true), corner(1, 0, true), corner(-0.2, 1.2, false), 2},
        {"BCA", corner(-0.2, 1.2, false), corner(0, 0, true), corner(1, 0, false), 2},
        {"BCA", corner(-0.2, 1.2, false), corner(0, 0, true), corner(1, 0, true), 0},
        // B, then A; C is not tried.
        {"BAC", corner(1, 0, false), corner(0, 0, true), corner(-0.2, 1.2, false), 0},
        {"BAC", corner(1, 0, true), corner(0, 0, true), corner(-0.2, 1.2, false), -1},
        {"CAB", corner(1, 0, true), corner(-0.2, 1.2, false), corner(0, 0, true), 1},
        {"CAB", corner(1, 0, false), corner(-0.2, 1.2, false), corner(0, 0, true), 0},
        // C, then B; A is not tried.
        {"CBA", corner(-0.2, 1.2, false), corner(1, 0, false), corner(0, 0, true), 1},
        {"CBA", corner(-0.2, 1.2, false), corner(1, 0, true), corner(0, 0, true), -1},
        // Equilateral: every sum is 4; A goes first, then B.
        {"", Vec3(0, 0, 0), Vec3(1, 0, 1), Vec3(0, 1, 1), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.order + " removing " + std::to_string(row.removed));
        const std::vector<Vec3> p = {row.a, row.b, row.c};
        const double ab = squaredLength(row.a - row.b);
        const double bc = squaredLength(row.b - row.c);
        const double ca = squaredLength(row.c - row.a);
        const double sums[3] = {ab + ca, ab + bc, ca + bc};
        if (row.order.empty()) {
            ASSERT_EQ(sums[0], sums[1]);
            ASSERT_EQ(sums[1], sums[2]);
        } else {
            ASSERT_LT(sums[row.order[0] - 'A'], sums[row.order[1] - 'A']);
            ASSERT_LT(sums[row.order[1] - 'A'], sums[row.order[2] - 'A']);
        }

        const TriMesh before{p, {{0, 1, 2}}};
        TriMesh mesh = before;
        EXPECT_EQ(removeSmallTriangle(mesh, 0, -1, true), row.removed != -1);
        if (row.removed == -1) {
            expectSameMesh(mesh, before);
            continue;
        }
        std::vector<Vec3> left = p;
        left.erase(left.begin() + row.removed);
        expectSameMesh(mesh, {left, {}});
    }
}

TEST(RemoveSmallTriangle, GivenCornerIsTheOnlyOneTried) {
    const TriMesh before{{Vec3(0, 0, 1), Vec3(-0.2, 1.2, 1), Vec3(1, 0, 0)}, {{0, 1, 2}}};
    TriMesh mesh = before;
    ASSERT_TRUE(removeSmallTriangle(mesh, 0, 1, true));
    expectSameMesh(mesh, {{Vec3(0, 0, 1), Vec3(1, 0, 0)}, {}});

    mesh = before;
    EXPECT_FALSE(removeSmallTriangle(mesh, 0, 2, true)) << "corner 2 lies on the mirror plane";
    expectSameMesh(mesh, before);
}

TEST(RemoveSmallTriangle, SideLengthThatIsNotANumberRefuses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TriMesh before{{Vec3(nan, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}}};
    TriMesh mesh = before;
    EXPECT_FALSE(removeSmallTriangle(mesh, 0, -1, false));
    EXPECT_EQ(mesh.triangles, before.triangles);
    EXPECT_EQ(mesh.positions.size(), 3u);
}

} // namespace
} // namespace orvenna
