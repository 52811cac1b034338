#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cleanup/cleanup_passes.h"
#include "mesh/edge_use_table.h"
#include "mesh/vertex_collapse.h"
#include "support/mesh_printers.h"

namespace orvenna {
namespace {

void expectSameMesh(const TriMesh& actual, const TriMesh& expected) {
    EXPECT_EQ(actual.positions, expected.positions);
    EXPECT_EQ(actual.triangles, expected.triangles);
}

const Vec3 kR0(1, 0, 0), kR1(0, 1, 0), kR2(-1, 0, 0), kR3(0, -1, 0);

// A diamond r0 .. r3 around a centre that is stored twice, at 0 and 2, joined by the
// zero-length edge (0, 2), which the triangles (0, 3, 2) and (2, 5, 0) use.
//   positions: 0 centre, 1 r0, 2 centre again, 3 r1, 4 r2, 5 r3
TriMesh diamondWithDoubledCentre() {
    return {{Vec3(0, 0, 0), kR0, Vec3(0, 0, 0), kR1, kR2, kR3},
            {{0, 1, 3}, {0, 3, 2}, {2, 3, 4}, {2, 4, 5}, {2, 5, 0}, {0, 5, 1}}};
}

// The same diamond after the two centres became one.
TriMesh diamondFan() {
    return {{Vec3(0, 0, 0), kR0, kR1, kR2, kR3}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}}};
}

TEST(CollapseShortEdges, MeshWithoutShortEdgesIsUnchanged) {
    const std::vector<TriMesh> meshes = {
        {},
        diamondFan(),
        // An edge of length 1e-6 (squared 1e-12) is not short.
        {{Vec3(0, 0, 0), Vec3(1e-6, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}}},
    };
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE("mesh " + std::to_string(i));
        TriMesh mesh = meshes[i];
        collapseShortEdges(mesh);
        expectSameMesh(mesh, meshes[i]);
    }
}

TEST(CollapseShortEdges, MergesCoincidentVerticesJoinedByAnEdge) {
    TriMesh mesh = diamondWithDoubledCentre();
    collapseShortEdges(mesh);
    expectSameMesh(mesh, diamondFan());
}

TEST(CollapseShortEdges, MergesEveryShortEdgeOverSeveralTriangles) {
    // Two far-apart copies of the doubled-centre diamond, the second shifted by 10.
    TriMesh mesh = diamondWithDoubledCentre();
    const TriMesh copy = diamondWithDoubledCentre();
    for (const Vec3& p : copy.positions) mesh.positions.push_back(p + Vec3(10, 0, 0));
    for (const Triangle& t : copy.triangles) mesh.triangles.push_back({t.a + 6, t.b + 6, t.c + 6});
    collapseShortEdges(mesh);

    TriMesh expected = diamondFan();
    for (const Vec3& p : diamondFan().positions) expected.positions.push_back(p + Vec3(10, 0, 0));
    for (const Triangle& t : diamondFan().triangles) expected.triangles.push_back({t.a + 5, t.b + 5, t.c + 5});
    expectSameMesh(mesh, expected);
}

TEST(CleanMesh, FlagChoosesShortEdgeCollapseOrWeld) {
    TriMesh input = diamondWithDoubledCentre();
    input.positions.push_back(Vec3(7, 7, 7)); // used by no triangle

    TriMesh collapsed = input;
    cleanMesh(collapsed, true);
    TriMesh expectedCollapsed = diamondFan();
    expectedCollapsed.positions.push_back(Vec3(7, 7, 7)); // the collapse leaves unused vertices
    expectSameMesh(collapsed, expectedCollapsed);

    TriMesh welded = input;
    cleanMesh(welded, false);
    expectSameMesh(welded, diamondFan());
}

TEST(RemoveInteriorVertices, CollapsesVerticesOffTheOutlineOnly) {
    const double s = std::sqrt(3.0) / 2;
    const std::vector<Vec3> hexagon = {Vec3(1, 0, 0),   Vec3(0.5, s, 0),   Vec3(-0.5, s, 0),
                                       Vec3(-1, 0, 0), Vec3(-0.5, -s, 0), Vec3(0.5, -s, 0)};
    const TriMesh hexagonFromCorner{hexagon, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}};
    struct Row {
        std::string name;
        TriMesh input;
        TriMesh expected;
    };
    const std::vector<Row> rows = {
        {"all vertices on the outline", hexagonFromCorner, hexagonFromCorner},
        // The unit square with an inner point stored at index 2; it goes into its
        // nearest corner, (0, 0).
        {"inner point of a square",
         {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.4, 0.45, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)},
          {{2, 0, 1}, {2, 1, 3}, {2, 3, 4}, {2, 4, 0}}},
         {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)}, {{0, 1, 2}, {0, 2, 3}}}},
        {"doubled centre: short edge first, then the centre",
         diamondWithDoubledCentre(),
         {{kR0, kR1, kR2, kR3}, {{0, 1, 2}, {0, 2, 3}}}},
        {"unused vertex stays",
         {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(5, 5, 0)}, {{0, 1, 2}}},
         {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(5, 5, 0)}, {{0, 1, 2}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TriMesh mesh = row.input;
        removeInteriorVertices(mesh);
        expectSameMesh(mesh, row.expected);
    }
}

// Two inner points of a hexagon at indices 0 and 1: the first goes into the second,
// which moves to index 0; the scan starts again there and takes it too, leaving a
// triangulation of the outline alone.
TEST(RemoveInteriorVertices, RemovesEveryInnerPoint) {
    const double s = std::sqrt(3.0) / 2;
    TriMesh mesh{{Vec3(0.3, 0, 0), Vec3(-0.3, 0, 0), Vec3(1, 0, 0), Vec3(0.5, s, 0), Vec3(-0.5, s, 0),
                  Vec3(-1, 0, 0), Vec3(-0.5, -s, 0), Vec3(0.5, -s, 0)},
                 {{0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 6}, {1, 6, 7}, {1, 7, 0}, {0, 7, 2}}};
    removeInteriorVertices(mesh);
    ASSERT_EQ(mesh.positions.size(), 6u);
    EXPECT_EQ(mesh.triangles.size(), 4u);
    for (const Vec3& p : mesh.positions) EXPECT_NEAR(length(p), 1.0, 1e-12);
}

// The interior-vertex pass written out plainly: the edge-use table built anew for every
// vertex examined.
void plainRemoveInteriorVertices(TriMesh& mesh) {
    collapseShortEdges(mesh);
    EdgeUseTable edges;
    std::size_t i = 0;
    while (i < mesh.positions.size()) {
        edges.build(static_cast<std::int32_t>(mesh.positions.size()), mesh.triangles);
        const auto v = static_cast<std::int32_t>(i);
        bool onBoundary = false;
        for (std::int32_t j = 0; j < edges.width(); ++j)
            if (edges.count(v, j) == 1) onBoundary = true;
        if (!onBoundary && collapseToNearestNeighbour(mesh, v, -1, false))
            i = 0;
        else
            ++i;
    }
}

void expectSameBits(const TriMesh& actual, const TriMesh& expected) {
    ASSERT_EQ(actual.positions.size(), expected.positions.size());
    EXPECT_EQ(std::memcmp(actual.positions.data(), expected.positions.data(),
                          actual.positions.size() * sizeof(Vec3)),
              0);
    EXPECT_EQ(actual.triangles, expected.triangles);
}

// A jittered grid of w x h points cut into triangles (each quad by a random diagonal):
// its inner points are interior vertices. Some points are stored twice (a short edge
// between the copies), some triangles repeat a corner, some vertices are unused, one
// position may be NaN.
TriMesh randomGridMesh(std::mt19937& random) {
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const int w = 2 + pick(7), h = 2 + pick(7);
    TriMesh mesh;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mesh.positions.emplace_back(x + real(-0.3, 0.3), y + real(-0.3, 0.3), real(-0.1, 0.1));
    auto at = [&](int x, int y) { return static_cast<std::int32_t>(x + y * w); };
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            if (pick(2)) {
                mesh.triangles.emplace_back(at(x, y), at(x + 1, y), at(x + 1, y + 1));
                mesh.triangles.emplace_back(at(x, y), at(x + 1, y + 1), at(x, y + 1));
            } else {
                mesh.triangles.emplace_back(at(x, y), at(x + 1, y), at(x, y + 1));
                mesh.triangles.emplace_back(at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
            }
        }
    const int doubled = pick(4);
    for (int d = 0; d < doubled; ++d) {
        // Triangle t's first corner gets a copy 1e-7 away that takes its place there.
        const auto t = static_cast<std::size_t>(pick(static_cast<int>(mesh.triangles.size())));
        mesh.positions.push_back(mesh.positions[static_cast<std::size_t>(mesh.triangles[t].a)] +
                                 Vec3(1e-7, 0, 0));
        mesh.triangles[t].a = static_cast<std::int32_t>(mesh.positions.size() - 1);
    }
    if (pick(3) == 0) mesh.triangles.emplace_back(at(0, 0), at(0, 0), at(1, 0));
    if (pick(3) == 0) mesh.positions.emplace_back(50, 50, 0);
    if (pick(5) == 0)
        mesh.positions[static_cast<std::size_t>(pick(w * h))].y = std::numeric_limits<double>::quiet_NaN();
    return mesh;
}

TEST(RemoveInteriorVertices, GivesThePlainPassOnRandomMeshes) {
    std::mt19937 random(4242);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const TriMesh input = randomGridMesh(random);
        TriMesh fast = input, plain = input;
        removeInteriorVertices(fast);
        plainRemoveInteriorVertices(plain);
        expectSameBits(fast, plain);
        if (testing::Test::HasFailure()) break;
    }
}

// Two reference triangles of doubled area 1 (far away) and the triangle under test.
TEST(RemoveSliverTriangles, RemovesTrianglesThatAreSmallAndNeedleShaped) {
    struct Row {
        std::string name;
        Vec3 a, b, c;
        double areaFraction;
        bool keepMirrorPlane;
        bool removed;
    };
    const double h = std::sqrt(3.0) / 2 * 0.1;
    const std::vector<Row> rows = {
        {"large needle", Vec3(0, 0, 1), Vec3(10, 0, 1), Vec3(10, 0.2, 1), 0.3, false, false},
        {"small equilateral", Vec3(0, 0, 1), Vec3(0.1, 0, 1), Vec3(0.05, h, 1), 0.3, false, false},
        {"small needle", Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 0.01, 1), 0.3, false, true},
        // Doubled area exactly 1, the mean of the three triangles.
        {"needle at the size limit", Vec3(0, 0, 1), Vec3(10, 0, 1), Vec3(10, 0.1, 1), 1.0, false, false},
        {"needle just below the size limit", Vec3(0, 0, 1), Vec3(10, 0, 1), Vec3(10, 0.1, 1), 1.01, false, true},
        {"small needle on the mirror plane", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0.01, 0), 0.3, true, false},
        {"small needle touching the mirror plane", Vec3(0, 0, 2e-6), Vec3(1, 0, 5e-7), Vec3(1, 0.01, 2e-6), 0.3,
         true, false},
        {"small needle just off the mirror plane", Vec3(0, 0, 2e-6), Vec3(1, 0, 2e-6), Vec3(1, 0.01, 2e-6), 0.3,
         true, true},
        {"small needle off the mirror plane", Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 0.01, 1), 0.3, true, true},
        // With fraction 0 a zero-area triangle goes at once, even one whose edges pass
        // the shape test; any other is left to the mirror and shape tests alone.
        {"fraction 0, zero area, even edges", Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(2, 0, 1), 0.0, false, true},
        {"fraction 0, large needle", Vec3(0, 0, 1), Vec3(10, 0, 1), Vec3(10, 0.2, 1), 0.0, false, true},
        {"fraction 0, small equilateral", Vec3(0, 0, 1), Vec3(0.1, 0, 1), Vec3(0.05, h, 1), 0.0, false, false},
        {"fraction 0, large needle on the mirror plane", Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0.2, 0), 0.0, true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TriMesh input{{Vec3(-10, -10, 1), Vec3(-9, -10, 1), Vec3(-10, -9, 1), Vec3(-20, -10, 1),
                             Vec3(-19, -10, 1), Vec3(-20, -9, 1), row.a, row.b, row.c},
                            {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}};
        TriMesh mesh = input;
        removeSliverTriangles(mesh, row.areaFraction, 0.05, row.keepMirrorPlane);
        if (!row.removed) {
            expectSameMesh(mesh, input);
            continue;
        }
        ASSERT_EQ(mesh.positions.size(), 8u);
        EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {3, 4, 5}}));
    }
}

// The threshold compares with each edge's share of the perimeter, strictly: the 3-4-5
// triangle's shortest share is exactly 0.25. A far reference triangle of doubled area
// 1000 makes it small.
TEST(RemoveSliverTriangles, ShapeThresholdIsAStrictShareOfThePerimeter) {
    for (const auto& [threshold, removed] : std::vector<std::pair<double, bool>>{{0.26, true}, {0.25, false}}) {
        SCOPED_TRACE("threshold " + std::to_string(threshold));
        const TriMesh input{{Vec3(-100, -100, 1), Vec3(-50, -100, 1), Vec3(-100, -80, 1), Vec3(0, 0, 1),
                             Vec3(3, 0, 1), Vec3(0, 4, 1)},
                            {{0, 1, 2}, {3, 4, 5}}};
        TriMesh mesh = input;
        removeSliverTriangles(mesh, 0.3, threshold, false);
        EXPECT_EQ(mesh.triangles.size(), removed ? 1u : 2u);
        EXPECT_EQ(mesh.triangles[0], Triangle(0, 1, 2));
    }
}

TEST(RemoveSliverTriangles, RemovesEverySliverAfterRestarting) {
    // The second sliver moves into the slot of the first when that one goes.
    TriMesh mesh{{Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 0.01, 1), Vec3(-10, -10, 1), Vec3(-9, -10, 1),
                  Vec3(-10, -9, 1), Vec3(5, 5, 1), Vec3(6, 5, 1), Vec3(6, 5.01, 1)},
                 {{3, 4, 5}, {0, 1, 2}, {6, 7, 8}}};
    removeSliverTriangles(mesh, 0.3, 0.05, false);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.positions.size(), 7u);
    const Triangle& t = mesh.triangles[0];
    EXPECT_EQ(mesh.positions[static_cast<std::size_t>(t.a)], Vec3(-10, -10, 1));
    EXPECT_EQ(mesh.positions[static_cast<std::size_t>(t.b)], Vec3(-9, -10, 1));
    EXPECT_EQ(mesh.positions[static_cast<std::size_t>(t.c)], Vec3(-10, -9, 1));
}

TEST(RemoveSliverTriangles, EmptyMeshStaysEmpty) {
    TriMesh mesh;
    removeSliverTriangles(mesh, 0.3, 0.05, false);
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.triangles.empty());
}

} // namespace
} // namespace orvenna
