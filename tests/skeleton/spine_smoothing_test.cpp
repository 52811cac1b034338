#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "skeleton/spine_smoothing.h"
#include "support/skeleton_meshes.h"

namespace orvenna {
namespace {

using testing_support::straightSpine;
using EdgeList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The straight spine with its inner points pushed off the line, so that smoothing has
// something to straighten.
TriMesh jaggedSpine() {
    TriMesh m = straightSpine();
    m.positions[1] = {1.1, 0.3, 0.2};
    m.positions[2] = {1.8, -0.25, -0.1};
    return m;
}

TEST(SpineSmoothing, InteriorVerticesHaveEveryEdgeUsedTwice) {
    TriMesh m = straightSpine();
    m.positions.push_back({7, 7, 7}); // used by no triangle
    const std::vector<bool> flags = interiorVertexFlags(m.positions, m.triangles);
    std::vector<bool> expected(15, false);
    expected[0] = expected[1] = expected[2] = expected[3] = true;
    expected[14] = true;
    EXPECT_EQ(flags, expected);

    // An edge used three times makes its ends non-interior.
    TriMesh crowded;
    crowded.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    crowded.triangles = {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}};
    EXPECT_EQ(interiorVertexFlags(crowded.positions, crowded.triangles), std::vector<bool>(5, false));
}

TEST(SpineSmoothing, InteriorEdgesAreListedOnceInTheOrderFirstMet) {
    const TriMesh m = straightSpine();
    EXPECT_EQ(interiorEdges(m.positions, m.triangles), (EdgeList{{0, 1}, {1, 2}, {2, 3}}));

    // Within a triangle the edges are taken as pairs (b, c), (c, a), (a, b), in this
    // order and with these directions.
    TriMesh turned = m;
    turned.triangles[0] = {5, 0, 1}; // (t1, s0, s1): met as (b, c) = (0, 1)
    EXPECT_EQ(interiorEdges(turned.positions, turned.triangles), (EdgeList{{0, 1}, {1, 2}, {2, 3}}));
    turned.triangles[0] = {1, 5, 0}; // (s1, t1, s0): met as (c, a) = (0, 1)
    EXPECT_EQ(interiorEdges(turned.positions, turned.triangles), (EdgeList{{0, 1}, {1, 2}, {2, 3}}));
    turned.triangles[0] = {1, 0, 5}; // (s1, s0, t1): met as (a, b) = (1, 0)
    EXPECT_EQ(interiorEdges(turned.positions, turned.triangles), (EdgeList{{1, 0}, {1, 2}, {2, 3}}));
}

// The edge listing written out plainly, with its n x n table of sightings.
EdgeList plainInteriorEdges(const std::vector<Vec3>& positions, const std::vector<Triangle>& triangles) {
    const std::vector<bool> interior = interiorVertexFlags(positions, triangles);
    const std::size_t n = positions.size();
    std::vector<std::int32_t> seen(n * n, 0);
    EdgeList edges;
    auto consider = [&](std::int32_t f, std::int32_t e) {
        if (!interior[static_cast<std::size_t>(f)] || !interior[static_cast<std::size_t>(e)]) return;
        const auto fi = static_cast<std::size_t>(f), ei = static_cast<std::size_t>(e);
        ++seen[fi * n + ei];
        ++seen[ei * n + fi];
        if (seen[fi * n + ei] == 1) edges.emplace_back(f, e);
    };
    for (const Triangle& t : triangles) {
        consider(t.b, t.c);
        consider(t.c, t.a);
        consider(t.a, t.b);
    }
    return edges;
}

// Random closed surfaces (a double fan: two apexes over one closed rim, every edge used
// twice), some with a hole, with triangles that repeat a corner or are given twice
// added: the same edges in the same order as the plain listing.
TEST(SpineSmoothing, InteriorEdgesEqualThePlainListing) {
    std::mt19937 random(23);
    auto pick = [&](int n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(random); };
    int listed = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t rim = 3 + pick(50);
        const std::int32_t n = rim + 2; // apexes 0 and n - 1, rim 1 .. rim
        std::vector<Vec3> positions(static_cast<std::size_t>(n));
        std::vector<Triangle> triangles;
        for (std::int32_t i = 1; i <= rim; ++i) {
            const std::int32_t next = i == rim ? 1 : i + 1;
            triangles.emplace_back(0, i, next);
            triangles.emplace_back(n - 1, next, i);
        }
        std::shuffle(triangles.begin(), triangles.end(), random);
        if (pick(3) == 0) triangles.pop_back(); // a hole
        const int extra = pick(4);
        for (int t = 0; t < extra; ++t) {
            Triangle tri(pick(n), pick(n), pick(n));
            if (pick(2) == 0) tri.c = tri.b;
            triangles.push_back(tri);
        }
        if (pick(4) == 0) triangles.push_back(triangles.front());
        const EdgeList edges = interiorEdges(positions, triangles);
        EXPECT_EQ(edges, plainInteriorEdges(positions, triangles));
        if (!edges.empty()) ++listed;
    }
    EXPECT_GT(listed, 50) << "most rounds must list edges";
}

TEST(SpineSmoothing, StraightSpineKeepsInnerPointsAndEndsMoveHalfway) {
    TriMesh m = straightSpine();
    const std::vector<Vec3> before = m.positions;
    smoothSpineStep(m.positions, m.triangles);
    EXPECT_EQ(m.positions[0], Vec3(0.5, 0, 0));
    EXPECT_EQ(m.positions[1], Vec3(1, 0, 0));
    EXPECT_EQ(m.positions[2], Vec3(2, 0, 0));
    EXPECT_EQ(m.positions[3], Vec3(2.5, 0, 0));
    for (std::size_t i = 4; i < before.size(); ++i)
        EXPECT_EQ(m.positions[i], before[i]) << i;
}

TEST(SpineSmoothing, TenStepsContractTheSpineAndLeaveTheOutline) {
    TriMesh m = jaggedSpine();
    TriMesh stepped = m;
    for (int i = 0; i < 10; ++i)
        smoothSpineStep(stepped.positions, stepped.triangles);
    const std::vector<Vec3> before = m.positions;
    smoothSpine(m.positions, m.triangles);
    EXPECT_EQ(m.positions, stepped.positions);
    for (std::size_t i = 4; i < before.size(); ++i)
        EXPECT_EQ(m.positions[i], before[i]) << i;
    // Straighter: the inner points are nearer the line through the ends than before.
    auto offLine = [](const std::vector<Vec3>& p, int i) {
        const Vec3 dir = normalized(p[3] - p[0]);
        const Vec3 v = p[i] - p[0];
        return length(v - dir * dot(v, dir));
    };
    EXPECT_LT(offLine(m.positions, 1), offLine(before, 1));
    EXPECT_LT(offLine(m.positions, 2), offLine(before, 2));
    // Shorter: the free ends have moved inward.
    EXPECT_LT(length(m.positions[3] - m.positions[0]), length(before[3] - before[0]));
}

TEST(SpineSmoothing, ResultDoesNotDependOnVertexNumbering) {
    // Number the vertices backwards; triangles keep their order and corner order, so the
    // only difference is the order in which vertices are updated.
    const TriMesh m = jaggedSpine();
    const auto n = static_cast<std::int32_t>(m.positions.size());
    auto renumber = [n](std::int32_t v) { return n - 1 - v; };
    TriMesh reversed;
    for (std::int32_t i = 0; i < n; ++i)
        reversed.positions.push_back(m.positions[static_cast<std::size_t>(n - 1 - i)]);
    for (const Triangle& t : m.triangles)
        reversed.triangles.emplace_back(renumber(t.a), renumber(t.b), renumber(t.c));
    TriMesh forward = m;
    smoothSpine(forward.positions, forward.triangles);
    smoothSpine(reversed.positions, reversed.triangles);
    for (std::int32_t i = 0; i < n; ++i)
        EXPECT_EQ(forward.positions[static_cast<std::size_t>(i)],
                  reversed.positions[static_cast<std::size_t>(renumber(i))])
            << i;
    EXPECT_NE(forward.positions[1], m.positions[1]);
}

TEST(SpineSmoothing, RadiiAreDistancesToTheNearestOutlineVertex) {
    TriMesh m = jaggedSpine();
    m.positions.push_back({0.5, 0.25, 0}); // used by no triangle
    std::vector<Vec3> centres{{-1, -1, -1}};
    std::vector<float> radii{-1.0f};
    spineRadii(m.positions, m.triangles, centres, radii);
    ASSERT_EQ(centres.size(), 6u);
    ASSERT_EQ(radii.size(), 6u);
    EXPECT_EQ(centres[0], Vec3(-1, -1, -1));
    EXPECT_EQ(radii[0], -1.0f);
    const std::vector<std::size_t> interior{0, 1, 2, 3, 14};
    for (std::size_t k = 0; k < interior.size(); ++k) {
        const std::size_t i = interior[k];
        SCOPED_TRACE(i);
        EXPECT_EQ(centres[k + 1], m.positions[i]);
        double nearest = 1e9;
        for (std::size_t j = 4; j < 14; ++j)
            nearest = std::fmin(nearest, length(m.positions[i] - m.positions[j]));
        EXPECT_EQ(radii[k + 1], static_cast<float>(nearest));
    }
    // The spine's ends are one unit from their caps and from the outline beside them.
    EXPECT_EQ(radii[1], 1.0f);
    EXPECT_EQ(radii[4], 1.0f);
}

TEST(SpineSmoothing, WithoutInteriorVerticesNothingMovesAndNoSphereComes) {
    const struct {
        const char* name;
        TriMesh mesh;
        std::vector<float> radii;
    } rows[] = {
        {"one triangle", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}, {}},
        {"two triangles", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}}, {}},
        // No outline vertex at all: the radius stays at its starting bound.
        {"a lone unused vertex", {{{3, 4, 5}}, {}}, {100000.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Vec3> positions = row.mesh.positions;
        smoothSpine(positions, row.mesh.triangles);
        EXPECT_EQ(positions, row.mesh.positions);
        std::vector<Vec3> centres;
        std::vector<float> radii;
        spineRadii(positions, row.mesh.triangles, centres, radii);
        EXPECT_EQ(radii, row.radii);
        EXPECT_EQ(centres.size(), row.radii.size());
    }
}

} // namespace
} // namespace orvenna
