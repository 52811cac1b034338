/*
 * Tests the adjacency mesh, a single shared working mesh whose vertices, edges and faces point at
 * one another. Vertices go in first, since faces name them by index; adding a face creates or
 * reuses its edges, and removing one releases the edges left without a face. The tests pin down
 * the order of the lists as well as their contents, the pools that recycle records, the cached
 * normals and boundary answers, and the errors thrown on misuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/internal_error.h"
#include "simplify/adjacency_mesh.h"

namespace orvenna {
namespace {

using EdgeEnds = std::pair<int, int>;

// Resets the shared working mesh before and after each test, so indices start at 0 and no records
// stay in use. The pools keep their allocated blocks across a reset, so block counts can depend on
// earlier tests.
class AdjacencyMeshTest : public ::testing::Test {
protected:
    void SetUp() override { resetAdjacencyMesh(); }
    void TearDown() override { resetAdjacencyMesh(); }

    static void addVertices(const std::vector<Vec3>& points) {
        for (const Vec3& p : points) addVertex(p.x, p.y, p.z);
    }

    // Keeps both the list order and the stored direction, so 1-2 and 2-1 compare as different
    // edges.
    static std::vector<EdgeEnds> edgeEnds() {
        std::vector<EdgeEnds> ends;
        for (const MeshEdge* e : workingMesh().edgeList) ends.emplace_back(e->from, e->to);
        return ends;
    }

    static std::vector<EdgeEnds> endsOf(const std::vector<MeshEdge*>& edges) {
        std::vector<EdgeEnds> ends;
        for (const MeshEdge* e : edges) ends.emplace_back(e->from, e->to);
        return ends;
    }

    static std::vector<MeshFace*> faces() {
        const auto& list = workingMesh().faceList;
        return {list.begin(), list.end()};
    }
};

//   3
//   | \        faces (0, 1, 2) and (2, 1, 3) share the side 1-2
//   2--1
//   | /
//   0   (drawn schematically; positions below)
const std::vector<Vec3> kTwoFacePoints = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0.5)};

TEST_F(AdjacencyMeshTest, TwoFacesMakeFiveEdgesAllNearTheBoundary) {
    addVertices(kTwoFacePoints);
    MeshFace* f0 = addFace(0, 1, 2);
    MeshFace* f1 = addFace(2, 1, 3);

    // A face (a, b, c) makes its sides in the order b-c, c-a, a-b. The second face asks for 2-1
    // last and finds the existing 1-2, which keeps its direction and its place in the list.
    EXPECT_EQ(edgeEnds(), (std::vector<EdgeEnds>{{1, 2}, {2, 0}, {0, 1}, {1, 3}, {3, 2}}));
    EXPECT_EQ(endsOf(f0->edges), (std::vector<EdgeEnds>{{1, 2}, {2, 0}, {0, 1}}));
    EXPECT_EQ(endsOf(f1->edges), (std::vector<EdgeEnds>{{1, 3}, {3, 2}, {1, 2}}));
    for (MeshEdge* e : workingMesh().edgeList) {
        SCOPED_TRACE(std::to_string(e->from) + "-" + std::to_string(e->to));
        const bool shared = (e->from == 1 && e->to == 2);
        EXPECT_EQ(e->faces.size(), shared ? 2u : 1u);
        // Even the shared edge, which has two faces, counts: other edges at its ends have only
        // one.
        EXPECT_TRUE(nearBoundary(e));
        EXPECT_DOUBLE_EQ(e->lengthSquared, squaredDistance(e->from, e->to));
    }
    // At a corner the side arriving comes before the side leaving, and edges already listed are
    // not repeated. Vertex 1 therefore has 0-1 before 1-2, although 1-2 was made first.
    const auto& v = workingMesh().vertices;
    EXPECT_EQ(endsOf(v[0].edges), (std::vector<EdgeEnds>{{2, 0}, {0, 1}}));
    EXPECT_EQ(endsOf(v[1].edges), (std::vector<EdgeEnds>{{0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(endsOf(v[2].edges), (std::vector<EdgeEnds>{{1, 2}, {2, 0}, {3, 2}}));
    EXPECT_EQ(endsOf(v[3].edges), (std::vector<EdgeEnds>{{1, 3}, {3, 2}}));
    EXPECT_EQ(v[1].faces, (std::vector<MeshFace*>{f0, f1}));
    EXPECT_EQ(faces(), (std::vector<MeshFace*>{f0, f1}));
    // The cross product of the sides 0-1 and 0-2, so counter-clockwise corners seen from +z give a
    // normal towards +z.
    EXPECT_EQ(f0->normal, Vec3(0, 0, 1));
}

TEST_F(AdjacencyMeshTest, FindEdgeAndOppositeVertex) {
    addVertices(kTwoFacePoints);
    MeshFace* f0 = addFace(0, 1, 2);
    MeshFace* f1 = addFace(2, 1, 3);
    MeshEdge* shared = findEdge(1, 2);
    ASSERT_NE(shared, nullptr);
    // The lookup ignores direction and returns the same record, not an equal one.
    EXPECT_EQ(findEdge(2, 1), shared);
    EXPECT_EQ(findEdge(0, 3), nullptr);

    struct Case {
        int edgeFrom, edgeTo, exclude, vertex;
        MeshFace* face;
    };
    // An exclusion of -1 excludes nothing, and the first face's vertex is returned. Edge 1-2
    // without vertex 0 goes on to vertex 3 in the second face. Edge 0-1 has only vertex 2
    // opposite, so excluding that gives -1 and a null face.
    const std::vector<Case> cases = {
        {1, 2, -1, 0, f0}, {1, 2, 0, 3, f1}, {1, 2, 3, 0, f0}, {0, 1, -1, 2, f0}, {0, 1, 2, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edgeFrom) + "-" + std::to_string(c.edgeTo) + " excluding " +
                     std::to_string(c.exclude));
        const OppositeVertex o = oppositeVertex(findEdge(c.edgeFrom, c.edgeTo), c.exclude);
        EXPECT_EQ(o.vertex, c.vertex);
        EXPECT_EQ(o.face, c.face);
    }
}

TEST_F(AdjacencyMeshTest, DuplicateFaceGivesItsEdgesTwoFaces) {
    addVertices(kTwoFacePoints);
    addFace(0, 1, 2);
    // The same corners again make a second face record but no new edges. Every edge then has two
    // faces, so nothing looks like a boundary although the surface is open.
    addFace(0, 1, 2);
    EXPECT_EQ(edgeEnds(), (std::vector<EdgeEnds>{{1, 2}, {2, 0}, {0, 1}}));
    for (MeshEdge* e : workingMesh().edgeList) {
        EXPECT_EQ(e->faces.size(), 2u);
        EXPECT_FALSE(nearBoundary(e));
    }
    EXPECT_EQ(workingMesh().vertices[0].faces.size(), 2u);
    EXPECT_EQ(workingMesh().vertices[0].edges.size(), 2u);
}

TEST_F(AdjacencyMeshTest, RemovingAFaceRemovesExactlyTheEdgesNoOtherFaceUses) {
    struct Case {
        std::string name;
        std::vector<std::vector<int>> faces;
        int removed; // index into faces
        std::vector<EdgeEnds> edgesLeft;
    };
    // Removing the first of two faces frees 2-0 and 0-1 but leaves 1-2, which the other face still
    // uses. The surviving edges keep their relative order.
    const std::vector<Case> cases = {
        {"first of two", {{0, 1, 2}, {2, 1, 3}}, 0, {{1, 2}, {1, 3}, {3, 2}}},
        {"second of two", {{0, 1, 2}, {2, 1, 3}}, 1, {{1, 2}, {2, 0}, {0, 1}}},
        {"one of a duplicate pair", {{0, 1, 2}, {0, 1, 2}}, 1, {{1, 2}, {2, 0}, {0, 1}}},
        {"the only face", {{0, 1, 2}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAdjacencyMesh();
        addVertices(kTwoFacePoints);
        std::vector<MeshFace*> added;
        for (const auto& f : c.faces) added.push_back(addFace(f[0], f[1], f[2]));
        // Taken as differences because the pools may already hold free records. In the first row
        // five edges become three, so the free count must rise by two.
        const std::size_t freeBefore = workingMesh().edgePool.freeCount();
        const std::size_t edgesBefore = workingMesh().edgeList.count();
        removeFace(added[c.removed]);
        EXPECT_EQ(edgeEnds(), c.edgesLeft);
        EXPECT_EQ(workingMesh().faceList.count(), c.faces.size() - 1);
        EXPECT_EQ(workingMesh().edgePool.freeCount() - freeBefore, edgesBefore - c.edgesLeft.size())
            << "released edges return to the free stack";
        for (std::size_t i = 0; i < workingMesh().vertices.size(); ++i) {
            const MeshVertex& v = workingMesh().vertices[i];
            // Only the address is compared; the removed face's record is back in the pool and must
            // not be read.
            for (const MeshFace* f : v.faces) EXPECT_NE(f, added[c.removed]) << "vertex " << i;
            for (const MeshEdge* e : v.edges) {
                EXPECT_FALSE(e->faces.empty()) << "vertex " << i;
                EXPECT_TRUE(e->from == static_cast<int>(i) || e->to == static_cast<int>(i));
            }
        }
    }
}

TEST_F(AdjacencyMeshTest, RecordsAreReusedAndANewBlockStartsPastTheLast) {
    // After a reset every record is free; filling exactly the blocks there are must
    // not allocate, one face more must allocate exactly one block of 1024.
    AdjacencyMesh& mesh = workingMesh();
    // This starting point comes from the reset in SetUp, while the number of blocks depends on
    // what ran before.
    ASSERT_EQ(mesh.facePool.freeCount(), mesh.facePool.blockCount() * 1024);
    // With no block yet, the first face allocates one, so the count to expect after filling is 1
    // rather than 0.
    const std::size_t blocks = std::max<std::size_t>(mesh.facePool.blockCount(), 1);
    const std::size_t capacity = blocks * 1024;

    // A strip of triangles over two rows of points.
    const std::size_t faceCount = capacity + 1;
    // For one block, 1025 faces need vertices up to index 1026; the loop makes 514 pairs, 1028
    // vertices.
    for (std::size_t i = 0; i < faceCount / 2 + 2; ++i) {
        addVertex(static_cast<double>(i), 0, 0);
        addVertex(static_cast<double>(i), 1, 0);
    }
    // Faces k and k + 1 share the square starting at i, for example (0, 2, 1) and then (1, 2, 3).
    // Starting at any k continues the same strip, which lets the last face be added on its own.
    auto addStrip = [&](std::size_t first, std::size_t count) {
        std::vector<MeshFace*> added;
        for (std::size_t k = first; k < first + count; ++k) {
            const auto i = static_cast<std::int32_t>(2 * (k / 2));
            added.push_back(k % 2 == 0 ? addFace(i, i + 2, i + 1) : addFace(i + 1, i + 2, i + 3));
        }
        return added;
    };
    std::vector<MeshFace*> added = addStrip(0, capacity);
    EXPECT_EQ(mesh.facePool.blockCount(), blocks);
    added.push_back(addStrip(capacity, 1).front());
    EXPECT_EQ(mesh.facePool.blockCount(), blocks + 1);

    std::vector<MeshFace*> firstUse = added;
    // std::includes needs both ranges sorted by the same order.
    std::sort(firstUse.begin(), firstUse.end());
    for (MeshFace* f : added) removeFace(f);
    EXPECT_EQ(mesh.edgeList.count(), 0u);
    EXPECT_EQ(mesh.facePool.freeCount(), (blocks + 1) * 1024);
    const std::size_t edgeBlocks = mesh.edgePool.blockCount();

    std::vector<MeshFace*> secondUse = addStrip(0, faceCount);
    EXPECT_EQ(mesh.facePool.blockCount(), blocks + 1) << "removed faces are taken again";
    EXPECT_EQ(mesh.edgePool.blockCount(), edgeBlocks) << "removed edges are taken again";
    std::sort(secondUse.begin(), secondUse.end());
    // Both strips have the same number of faces, so inclusion means the same set of records. The
    // pool also holds 1023 records this test has not touched, so the check shows that removed ones
    // are handed out before those.
    EXPECT_TRUE(std::includes(firstUse.begin(), firstUse.end(), secondUse.begin(), secondUse.end()));
}

TEST_F(AdjacencyMeshTest, RenumberingSkipsVerticesWithoutFacesOrQuads) {
    for (int i = 0; i < 7; ++i) addVertex(i, i % 2, 0);
    addFace(1, 2, 4);
    addFace(2, 3, 4);
    // Vertices 5 and 6 belong to this quad only, so they get numbers solely because quads count as
    // use.
    workingMesh().quadList.push_back(Quad(4, 2, 5, 6));
    removeFace(findEdge(2, 3)->faces.front()); // vertex 3 keeps its index, no faces
    renumberUsedVertices();
    std::vector<int> numbers;
    for (const MeshVertex& v : workingMesh().vertices) numbers.push_back(v.outputIndex);
    // Vertex 0 was never used and vertex 3 lost its only face, so both get -1; the others are
    // numbered 0 to 4 without gaps, in index order.
    EXPECT_EQ(numbers, (std::vector<int>{-1, 0, 1, -1, 2, 3, 4}));
    EXPECT_TRUE(workingMesh().vertices[3].faces.empty());
    EXPECT_TRUE(workingMesh().vertices[3].edges.empty());
}

TEST_F(AdjacencyMeshTest, DegenerateFaceHasZeroNormalAndCountsOnlyInTheMean) {
    // 0..2 a unit right triangle in z = 0; 3 lies on the line through 0 and 1.
    addVertices({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(2, 0, 0), Vec3(0, 0, 1)});
    // The corners lie on one line, so the cross product is zero. The face is still added and must
    // not lead to a division by zero length.
    MeshFace* degenerate = addFace(0, 1, 3);
    EXPECT_EQ(degenerate->normal, Vec3(0, 0, 0));
    EXPECT_EQ(vertexNormal(3), Vec3(0, 0, 0)) << "only degenerate faces: the zero normal";

    addFace(0, 1, 2);
    EXPECT_EQ(vertexNormal(1), Vec3(0, 0, 1)) << "(0, 0, 1) / 2, normalised";
    addFace(0, 1, 4); // normal (0, -1, 0)
    // The faces at vertex 0 contribute (0, 0, 0), (0, 0, 1) and (0, -1, 0). Their mean is (0, -1,
    // 1) / 3, which normalises to (0, -s, s).
    const Vec3 n = vertexNormal(0);
    const double s = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(n.x, 0.0, 1e-15);
    EXPECT_NEAR(n.y, -s, 1e-15);
    EXPECT_NEAR(n.z, s, 1e-15);
    EXPECT_EQ(vertexNormal(4), Vec3(0, -1, 0));
}

TEST_F(AdjacencyMeshTest, AddingAFaceInvalidatesCachesRemovingDoesNot) {
    // A tetrahedron: every edge has two faces.
    addVertices({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)});
    addFace(0, 2, 1);
    addFace(0, 1, 3);
    addFace(1, 2, 3);
    MeshFace* last = addFace(0, 3, 2);
    MeshEdge* e01 = findEdge(0, 1);
    MeshEdge* e23 = findEdge(2, 3);
    // This call also stores the answer in the edge, which the check after the removal relies on.
    EXPECT_FALSE(nearBoundary(e01));
    const double closed = normalAgreement(e01);
    EXPECT_EQ(closed, dot(vertexNormal(0), vertexNormal(1)));
    const double s = 1.0 / std::sqrt(3.0);
    // The three faces at vertex 0 look along -z, -y and -x, so the normalised mean has -1 /
    // sqrt(3) in each component.
    EXPECT_NEAR(vertexNormal(0).x, -s, 1e-15);
    EXPECT_NEAR(vertexNormal(0).y, -s, 1e-15);
    EXPECT_NEAR(vertexNormal(0).z, -s, 1e-15);

    removeFace(last);
    EXPECT_FALSE(nearBoundary(e01)) << "answer kept although the neighbourhood is now open";
    // Edge 2-3 survives because face (1, 2, 3) still uses it, but it now has a single face. It was
    // not asked before, so no older answer is stored.
    EXPECT_TRUE(nearBoundary(e23)) << "first computed after the removal";
    EXPECT_EQ(normalAgreement(e01), closed) << "removing a face leaves the cache alone";
    EXPECT_TRUE(e01->agreementValid);

    addFace(0, 3, 2);
    EXPECT_FALSE(e01->agreementValid) << "adding a face at vertex 0 invalidates its edges";
    EXPECT_FALSE(workingMesh().vertices[0].normalValid);
    // The face returns to the end of vertex 0's list, where it was before, so the sum runs in the
    // same order and the result can be compared exactly.
    EXPECT_EQ(normalAgreement(e01), closed);
}

TEST_F(AdjacencyMeshTest, BrokenInvariantsThrowInternalError) {
    struct Case {
        std::string name;
        std::function<void()> misuse;
    };
    const std::vector<Case> cases = {
        {"remove a null face", [] { removeFace(nullptr); }},
        {"remove a face twice",
         [] {
             MeshFace* f = addFace(0, 1, 2);
             removeFace(f);
             removeFace(f);
         }},
        {"face missing at a corner",
         [] {
             MeshFace* f = addFace(0, 1, 2);
             // Breaks the link from the vertex back to the face by hand, which removeFace() must
             // notice instead of carrying on.
             workingMesh().vertices[1].faces.clear();
             removeFace(f);
         }},
        {"face corner out of range", [] { addFace(0, 1, 4); }},
        {"negative face corner", [] { addFace(-1, 1, 2); }},
        {"reorder with a missing edge",
         [] {
             addFace(0, 1, 2);
             std::vector<MeshEdge*> edges = edgeListArray();
             edges.pop_back();
             rewriteEdgeList(edges);
         }},
        {"reorder with a foreign edge",
         [] {
             addFace(0, 1, 2);
             std::vector<MeshEdge*> edges = edgeListArray();
             MeshEdge stray;
             // The count stays right, so a check of the length alone would miss this; the pointer
             // itself has to be recognised as foreign.
             edges[1] = &stray;
             rewriteEdgeList(edges);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that throws may leave the mesh half changed, so each one starts from a fresh mesh
        // of four vertices, with 3 as the highest valid index.
        resetAdjacencyMesh();
        addVertices(kTwoFacePoints);
        EXPECT_THROW(c.misuse(), InternalError);
    }
}

TEST_F(AdjacencyMeshTest, RewritingTheEdgeListReordersItAndItsHandles) {
    addVertices(kTwoFacePoints);
    addFace(0, 1, 2);
    addFace(2, 1, 3);
    std::vector<MeshEdge*> edges = edgeListArray();
    std::reverse(edges.begin(), edges.end());
    rewriteEdgeList(edges);
    EXPECT_EQ(edgeEnds(), (std::vector<EdgeEnds>{{3, 2}, {1, 3}, {0, 1}, {2, 0}, {1, 2}}));
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // Each edge carries its slot in the list; a slot left over from the old order would make a
        // later removal take out the wrong entry.
        EXPECT_EQ(workingMesh().edgeList.slotOf(edges[i]), i);
        EXPECT_EQ(workingMesh().edgeList.at(i), edges[i]);
    }
    // Removal through the updated handles keeps the list consistent.
    removeFace(workingMesh().faceList.first());
    // Face (0, 1, 2) takes 0-1 and 2-0 with it, and the rest stay in the reversed order.
    EXPECT_EQ(edgeEnds(), (std::vector<EdgeEnds>{{3, 2}, {1, 3}, {1, 2}}));
}

TEST_F(AdjacencyMeshTest, ResetReturnsEveryRecordAndEmptiesTheContainers) {
    addVertices(kTwoFacePoints);
    addFace(0, 1, 2);
    addFace(2, 1, 3);
    workingMesh().quadList.push_back(Quad(0, 1, 3, 2));
    resetAdjacencyMesh();
    const AdjacencyMesh& mesh = workingMesh();
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(mesh.faceList.count(), 0u);
    EXPECT_EQ(mesh.edgeList.count(), 0u);
    EXPECT_TRUE(mesh.quadList.empty());
    // Every record is free again, yet the blocks themselves stay allocated for reuse.
    EXPECT_EQ(mesh.facePool.freeCount(), mesh.facePool.blockCount() * 1024);
    EXPECT_EQ(mesh.edgePool.freeCount(), mesh.edgePool.blockCount() * 1024);
    EXPECT_EQ(addVertex(5, 5, 5), 0) << "indices start again at 0";
}

} // namespace
} // namespace orvenna
