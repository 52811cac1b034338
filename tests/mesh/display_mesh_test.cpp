/*
 * Exercises DisplayMesh and the free functions that check, weld, prune, shade and move it. Tests
 * build a small mesh by hand, run an operation that changes it in place, then compare vertex
 * order, face indices and attribute arrays with worked values. Order matters throughout, because
 * faces refer to vertices by position in the array. The weld is also run on random dense clusters
 * and compared with weldPairwise, a slow reference in this file that applies the same rule to
 * every pair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "mesh/display_mesh.h"

namespace orvenna {
namespace {

// Fills only positions and triangles, so the result counts as a mesh without colours, texture
// coordinates or normals until giveAllAttributes is called on it.
DisplayMesh triangleMesh(std::vector<Vec3> positions, std::vector<Triangle> triangles) {
    DisplayMesh m;
    m.positions = std::move(positions);
    m.triangles = std::move(triangles);
    return m;
}

// Call this once positions and faces are in place: the arrays take their length from the current
// vertex count, and computeNormals works from the current faces.
void giveAllAttributes(DisplayMesh& m) {
    const std::size_t n = m.positions.size();
    m.red.assign(n, 1);
    m.green.assign(n, 2);
    m.blue.assign(n, 3);
    m.texCoords.assign(n, Vec3(0.5, 0.5, 0));
    computeNormals(m);
}

TEST(DisplayMesh, ConsistencyTests) {
    DisplayMesh empty;
    EXPECT_TRUE(coloursConsistent(empty));
    EXPECT_TRUE(normalsConsistent(empty));
    EXPECT_TRUE(texCoordsConsistent(empty));

    // Two vertices with no attribute entries fail all three checks, whereas the empty mesh passes
    // them because there is nothing to match.
    DisplayMesh points;
    points.positions = {Vec3(), Vec3(1, 0, 0)};
    EXPECT_FALSE(coloursConsistent(points));
    EXPECT_FALSE(normalsConsistent(points)) << "vertices but no face";
    EXPECT_FALSE(texCoordsConsistent(points)) << "vertices but no face";

    DisplayMesh tri = triangleMesh({Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}});
    giveAllAttributes(tri);
    EXPECT_TRUE(coloursConsistent(tri));
    EXPECT_TRUE(normalsConsistent(tri));
    EXPECT_TRUE(texCoordsConsistent(tri));
    // One channel that is too short, 2 greens for 3 vertices, makes the colours as a whole
    // inconsistent.
    tri.green.pop_back();
    EXPECT_FALSE(coloursConsistent(tri));
}

TEST(DisplayMesh, AppendOffsetsFacesByTheReceiversVertexCount) {
    DisplayMesh a = triangleMesh({Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}});
    DisplayMesh b = triangleMesh({Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(0, 1, 1), Vec3(1, 1, 1)}, {{0, 1, 2}});
    // Indices here are local to b. Since a already holds 3 vertices, each rises by 3 on append, so
    // (0, 1, 3, 2) becomes (3, 4, 6, 5) with the corner order kept.
    b.quads = {Quad(0, 1, 3, 2)};
    a.append(b);
    ASSERT_EQ(a.positions.size(), 7u);
    ASSERT_EQ(a.triangles.size(), 2u);
    EXPECT_EQ(a.triangles[0], Triangle(0, 1, 2));
    EXPECT_EQ(a.triangles[1], Triangle(3, 4, 5));
    ASSERT_EQ(a.quads.size(), 1u);
    EXPECT_EQ(a.quads[0], Quad(3, 4, 6, 5));
    EXPECT_EQ(a.positions[3], Vec3(0, 0, 1));
}

TEST(DisplayMesh, AppendKeepsOnlyAttributesBothMeshesHold) {
    DisplayMesh full = triangleMesh({Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}});
    giveAllAttributes(full);
    DisplayMesh bare = triangleMesh({Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}});

    DisplayMesh both = full;
    both.append(full);
    EXPECT_EQ(both.red.size(), 6u);
    EXPECT_EQ(both.vertexNormals.size(), 6u);
    EXPECT_EQ(both.triangleNormals.size(), 2u);
    EXPECT_EQ(both.texCoords.size(), 6u);

    // Only the receiver has attributes here. Keeping them would leave 3 colours for 6 vertices, so
    // append empties the arrays rather than leaving them short.
    DisplayMesh mixed = full;
    mixed.append(bare);
    EXPECT_TRUE(mixed.red.empty());
    EXPECT_TRUE(mixed.green.empty());
    EXPECT_TRUE(mixed.blue.empty());
    EXPECT_TRUE(mixed.vertexNormals.empty());
    EXPECT_TRUE(mixed.triangleNormals.empty());
    EXPECT_TRUE(mixed.quadNormals.empty());
    EXPECT_TRUE(mixed.texCoords.empty());

    // Into an empty mesh (which passes every test) attributes arrive with the mesh.
    DisplayMesh into;
    into.append(full);
    EXPECT_EQ(into.red.size(), 3u);
    EXPECT_EQ(into.texCoords.size(), 3u);
}

TEST(DisplayMesh, AssignAndClearAreDeep) {
    DisplayMesh a = triangleMesh({Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 1, 2}});
    giveAllAttributes(a);
    DisplayMesh b;
    b.assign(a);
    // Changing the source after the copy shows that b has its own storage: its first position must
    // still be the origin.
    a.positions[0] = Vec3(9, 9, 9);
    EXPECT_EQ(b.positions[0], Vec3());
    EXPECT_EQ(b.blue.size(), 3u);
    b.clear();
    EXPECT_TRUE(b.positions.empty() && b.triangles.empty() && b.quads.empty() && b.red.empty() &&
                b.green.empty() && b.blue.empty() && b.texCoords.empty() && b.vertexNormals.empty() &&
                b.triangleNormals.empty() && b.quadNormals.empty());
}

TEST(DisplayMesh, WeldReachIsOneTenThousandth) {
    // The squared gaps are 0.81e-8 and 1.21e-8, one on each side of the squared reach 1e-8. In the
    // first row vertex 3 joins vertex 0 and three vertices remain; in the second all four do.
    const struct {
        double gap;
        std::size_t vertices;
    } rows[] = {{0.9e-4, 3}, {1.1e-4, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gap);
        DisplayMesh m = triangleMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(row.gap, 0, 0)},
                                     {{0, 1, 2}, {3, 2, 1}});
        weldCoincidentVertices(m);
        EXPECT_EQ(m.positions.size(), row.vertices);
        EXPECT_EQ(m.triangles.size(), 2u);
    }
}

TEST(DisplayMesh, WeldDoesNotFollowChains) {
    // p < q < r on a line: p-q and q-r within reach, p-r not.
    DisplayMesh m = triangleMesh(
        {Vec3(0, 0, 0), Vec3(0.6e-4, 0, 0), Vec3(1.2e-4, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        {{0, 3, 4}, {1, 3, 4}, {2, 3, 4}});
    // Vertex 1 joins vertex 0 and from then on takes no others, so vertex 2, at squared distance
    // 1.44e-8 from vertex 0, has nothing to join. Old vertices 0, 2, 3, 4 become 0, 1, 2, 3, which
    // turns triangle (2, 3, 4) into (1, 2, 3).
    weldCoincidentVertices(m);
    ASSERT_EQ(m.positions.size(), 4u) << "q joins p, r stays separate";
    EXPECT_EQ(m.positions[0], Vec3(0, 0, 0));
    EXPECT_EQ(m.positions[1], Vec3(1.2e-4, 0, 0));
    // Triangles 0 and 1 coincide now but are not degenerate: both survive.
    ASSERT_EQ(m.triangles.size(), 3u);
    EXPECT_EQ(m.triangles[0], Triangle(0, 2, 3));
    EXPECT_EQ(m.triangles[1], Triangle(0, 2, 3));
    EXPECT_EQ(m.triangles[2], Triangle(1, 2, 3));
}

TEST(DisplayMesh, WeldAsksItsMergeTestInAscendingOrderWithTheMergesSoFar) {
    // Three vertices within reach of vertex 0, numbered against the order of their
    // distances, and the corners of one far triangle.
    DisplayMesh m = triangleMesh({Vec3(0, 0, 0), Vec3(0.7e-4, 0, 0), Vec3(0, 0.3e-4, 0), Vec3(0, 0, 0.5e-4),
                                  Vec3(1, 0, 0), Vec3(0, 1, 0)},
                                 {{0, 4, 5}, {1, 4, 5}, {2, 4, 5}, {3, 4, 5}});
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::vector<std::int32_t> mergedBefore; // how many of 1..3 had joined 0 at each question
    // The callback is asked before each merge and receives the map as it stands, where map[i] == 0
    // means that vertex i has already joined vertex 0. Returning true accepts the merge.
    weldCoincidentVertices(m, [&](std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map) {
        asked.emplace_back(p, q);
        mergedBefore.push_back((map[1] == 0) + (map[2] == 0) + (map[3] == 0));
        return true;
    });
    // The questions follow vertex numbers, not distances of 0.7e-4, 0.3e-4 and 0.5e-4. Pairs such
    // as (1, 2) are not asked, because vertex 1 has already been merged by then.
    EXPECT_EQ(asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(mergedBefore, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(m.positions.size(), 3u);
}

TEST(DisplayMesh, AVertexWhoseMergeIsRefusedStaysItsOwnAndTakesLaterOnes) {
    // p < q < r on a line: p-q and q-r within reach, p-r not (as in WeldDoesNotFollowChains).
    DisplayMesh m = triangleMesh(
        {Vec3(0, 0, 0), Vec3(0.6e-4, 0, 0), Vec3(1.2e-4, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        {{0, 3, 4}, {1, 3, 4}, {2, 3, 4}});
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    weldCoincidentVertices(m, [&](std::int32_t p, std::int32_t q, const std::vector<std::int32_t>&) {
        asked.emplace_back(p, q);
        // Refuses only the pair (0, 1), which leaves vertex 1 free to act as a merge target
        // itself.
        return !(p == 0 && q == 1);
    });
    // The pair (0, 2) is missing because it is out of reach: the callback is consulted only for
    // pairs that pass the distance test.
    EXPECT_EQ(asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {1, 2}}));
    ASSERT_EQ(m.positions.size(), 4u) << "q stays its own and takes r";
    EXPECT_EQ(m.positions[1], Vec3(0.6e-4, 0, 0));
    ASSERT_EQ(m.triangles.size(), 3u);
    EXPECT_EQ(m.triangles[1], Triangle(1, 2, 3));
    EXPECT_EQ(m.triangles[2], Triangle(1, 2, 3));
}

TEST(DisplayMesh, WeldDropsDegenerateFacesAndKeepsQuadsWithOppositeCornersEqual) {
    DisplayMesh m;
    m.positions = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(1e-5, 0, 0),
                   Vec3(7, 7, 7)}; // vertex 5 is named by no face
    // Vertex 4 lies 1e-5 from vertex 0 and joins it, so the first triangle becomes (0, 1, 0) and
    // is dropped.
    m.triangles = {{0, 1, 4}, {0, 1, 2}};
    // The first quad becomes (0, 0, 2, 3), with two equal neighbours, and goes. The third repeats
    // vertex 1 only at opposite corners and stays.
    m.quads = {Quad(0, 4, 2, 3), Quad(0, 1, 2, 3), Quad(1, 2, 1, 3)};
    // Valid colours go in so that the final check proves the weld discards attributes instead of
    // carrying them over.
    m.red.assign(6, 1);
    weldCoincidentVertices(m);
    EXPECT_EQ(m.positions.size(), 4u);
    ASSERT_EQ(m.triangles.size(), 1u);
    EXPECT_EQ(m.triangles[0], Triangle(0, 1, 2));
    ASSERT_EQ(m.quads.size(), 2u) << "the quad with equal neighbouring corners goes";
    EXPECT_EQ(m.quads[0], Quad(0, 1, 2, 3));
    EXPECT_EQ(m.quads[1], Quad(1, 2, 1, 3)) << "opposite corners may coincide";
    EXPECT_TRUE(m.red.empty());
}

// The weld defined pair by pair: the oracle for the indexed implementation.
DisplayMesh weldPairwise(DisplayMesh m) {
    const auto n = static_cast<std::int32_t>(m.positions.size());
    // An entry is -1 for a vertex no face names, its own index for one that stands for itself, and
    // a lower index for one that has been merged.
    std::vector<std::int32_t> map(n, -1);
    for (const Triangle& t : m.triangles) map[t.a] = t.a, map[t.b] = t.b, map[t.c] = t.c;
    for (const Quad& q : m.quads)
        for (int k = 0; k < 4; ++k) map[q[k]] = q[k];
    for (std::int32_t p = 0; p < n; ++p) {
        // Skips unused and already merged vertices, so a merged vertex never pulls in others and
        // chains are not followed.
        if (map[p] != p) continue;
        for (std::int32_t q = p + 1; q < n; ++q)
            if (map[q] == q && squaredLength(m.positions[p] - m.positions[q]) <= 1e-8) map[q] = p;
    }
    DisplayMesh out;
    std::int32_t k = 0;
    // Turns old indices into new ones in a single ascending pass. A merged vertex points to a
    // lower index, whose entry has therefore already been renumbered: {-1, 1, 1, 3} becomes {-1,
    // 0, 0, 1}.
    for (std::int32_t i = 0; i < n; ++i) {
        if (map[i] == i) {
            out.positions.push_back(m.positions[i]);
            map[i] = k++;
        } else if (map[i] >= 0) {
            map[i] = map[map[i]];
        }
    }
    for (const Triangle& t : m.triangles) {
        Triangle r(map[t.a], map[t.b], map[t.c]);
        if (r.a != r.b && r.b != r.c && r.a != r.c) out.triangles.push_back(r);
    }
    for (const Quad& q : m.quads) {
        Quad r(map[q[0]], map[q[1]], map[q[2]], map[q[3]]);
        // Compares neighbouring corners around the loop, including last with first, but not the
        // two diagonals.
        if (r[0] != r[1] && r[1] != r[2] && r[2] != r[3] && r[3] != r[0]) out.quads.push_back(r);
    }
    return out;
}

TEST(DisplayMesh, IndexedWeldEqualsPairwiseRuleOnDenseClusters) {
    // The fixed seed makes a failing trial repeatable, while sharing one generator across trials
    // gives each its own mesh.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> cluster(-1.0, 1.0);
    std::uniform_real_distribution<double> jitter(-1.2e-4, 1.2e-4);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        DisplayMesh m;
        // Few cluster centres, many points around each: lots of near-coincident pairs,
        // chains and points just outside the reach; some exact cell boundaries too.
        std::vector<Vec3> centres;
        for (int c = 0; c < 30; ++c) centres.emplace_back(cluster(rng), cluster(rng), cluster(rng));
        centres.emplace_back(2e-4, 4e-4, 0.0);
        for (int i = 0; i < 1500; ++i) {
            const Vec3& c = centres[i % centres.size()];
            m.positions.emplace_back(c.x + jitter(rng), c.y + jitter(rng), c.z + jitter(rng));
        }
        // Distances involving NaN, or between the two equal infinities, come out as NaN and fail
        // the <= test, so these vertices must stay separate and must not upset the indexed search.
        m.positions.emplace_back(NAN, 0, 0);
        m.positions.emplace_back(INFINITY, 0, 0);
        m.positions.emplace_back(INFINITY, 0, 0);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(m.positions.size()) - 1);
        for (int t = 0; t < 1200; ++t) m.triangles.emplace_back(pick(rng), pick(rng), pick(rng));
        for (int q = 0; q < 200; ++q) m.quads.emplace_back(pick(rng), pick(rng), pick(rng), pick(rng));
        // The reference takes its mesh by value and has to run first, because the weld then
        // overwrites m.
        const DisplayMesh expected = weldPairwise(m);
        weldCoincidentVertices(m);
        ASSERT_EQ(m.positions.size(), expected.positions.size());
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            const Vec3& a = m.positions[i];
            const Vec3& b = expected.positions[i];
            // NaN never equals itself, so a surviving NaN vertex needs its own test; infinities
            // compare equal as usual.
            const bool same = (a == b) || (std::isnan(a.x) && std::isnan(b.x));
            ASSERT_TRUE(same) << "position " << i;
        }
        EXPECT_EQ(m.triangles, expected.triangles);
        EXPECT_EQ(m.quads, expected.quads);
    }
}

TEST(DisplayMesh, DropUnreferencedKeepsOrderAndRewritesIndices) {
    DisplayMesh m;
    m.positions = {Vec3(0, 0, 0), Vec3(5, 5, 5), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(6, 6, 6), Vec3(1, 1, 0)};
    // Vertices 1 and 4 are unused. Old indices 0, 2, 3, 5 become 0, 1, 2, 3, so the quad (0, 2, 5,
    // 3) turns into (0, 1, 3, 2).
    m.triangles = {{0, 2, 3}};
    m.quads = {Quad(0, 2, 5, 3)};
    m.texCoords.assign(6, Vec3());
    dropUnreferencedVertices(m);
    ASSERT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(m.positions[1], Vec3(1, 0, 0));
    EXPECT_EQ(m.triangles[0], Triangle(0, 1, 2));
    EXPECT_EQ(m.quads[0], Quad(0, 1, 3, 2));
    EXPECT_TRUE(m.texCoords.empty());
}

TEST(DisplayMesh, NormalsOfRegularAndDegenerateFaces) {
    DisplayMesh m;
    m.positions = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 2, 0), Vec3(2, 2, 0),
                   Vec3(5, 0, 0), Vec3(6, 0, 0), Vec3(7, 0, 0), Vec3(9, 9, 9)};
    m.triangles = {{0, 1, 2}, {4, 5, 6}}; // the second is collinear
    m.quads = {Quad(0, 1, 3, 2)};
    computeNormals(m);
    EXPECT_EQ(m.triangleNormals[0], Vec3(0, 0, 1));
    // A collinear face has a zero cross product, and its normal must stay zero rather than become
    // NaN from a division by zero length.
    EXPECT_EQ(m.triangleNormals[1], Vec3(0, 0, 0));
    EXPECT_EQ(m.quadNormals[0], Vec3(0, 0, 1));
    EXPECT_EQ(m.vertexNormals[0], Vec3(0, 0, 1));
    EXPECT_EQ(m.vertexNormals[5], Vec3(0, 0, 0)) << "only degenerate faces";
    EXPECT_EQ(m.vertexNormals[7], Vec3(0, 0, 0)) << "no face";
}

TEST(DisplayMesh, VertexNormalsAreUnweightedFaceSums) {
    // A big and a small triangle folded at a right angle along the x axis share
    // vertices 0 and 1: their normal is the mean direction whatever the areas.
    DisplayMesh m;
    m.positions = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 100, 0), Vec3(0, 0, -0.01)};
    // The face normals are +z and -y, with areas 50 and 0.005. Their unit sum (0, -1, 1)
    // normalises to y = -0.707 and z = 0.707; weighting by area would give almost pure +z.
    m.triangles = {{0, 1, 2}, {0, 3, 1}};
    computeNormals(m);
    const double r = std::sqrt(0.5);
    EXPECT_NEAR(m.vertexNormals[0].y, -r, 1e-12);
    EXPECT_NEAR(m.vertexNormals[0].z, r, 1e-12);
}

TEST(DisplayMesh, TransformMovesPositionsAndTextureCoordinates) {
    DisplayMesh m;
    m.positions = {Vec3(0.5, 0, 0)};
    m.texCoords = {Vec3((0.5 + 1) * 0.5, (0 + 1) * 0.5, 0)};
    m.vertexNormals = {Vec3(0, 0, 1)};
    m.red = {10};
    // Scaling comes before the offset: 0.5 * 2 + 1 = 2, whereas the other order would give 3.
    transform(m, Vec3(1, 0, 0), 2.0f);
    EXPECT_EQ(m.positions[0], Vec3(2, 0, 0));
    // Texture space follows the geometry: model x 0.5 -> 2 means u 0.75 -> 1.5.
    EXPECT_DOUBLE_EQ(m.texCoords[0].x, 1.5);
    EXPECT_DOUBLE_EQ(m.texCoords[0].y, 0.5);
    // Uniform scaling and translation leave directions unchanged, so the normal keeps its unit
    // length and is not scaled.
    EXPECT_EQ(m.vertexNormals[0], Vec3(0, 0, 1));
    EXPECT_EQ(m.red[0], 10);

    DisplayMesh id;
    id.positions = {Vec3(0.3, -0.7, 2)};
    id.texCoords = {Vec3(0.25, 0.75, 0.5)};
    transform(id, Vec3(), 1.0f);
    EXPECT_EQ(id.positions[0], Vec3(0.3, -0.7, 2));
    EXPECT_DOUBLE_EQ(id.texCoords[0].x, 0.25);
    EXPECT_DOUBLE_EQ(id.texCoords[0].y, 0.75);
    // Even the identity transform rewrites the third texture coordinate to 0, so a value stored
    // there does not survive.
    EXPECT_EQ(id.texCoords[0].z, 0.0);
}

} // namespace
} // namespace orvenna
