#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/internal_error.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/decimate.h"
#include "support/mesh_checks.h"
#include "support/mesh_fixtures.h"

namespace orvenna {
namespace {

using testing_support::bicone;
using testing_support::geodesicSphere;
using testing_support::kPi;
using testing_support::manifoldReport;
using testing_support::torus;
using testing_support::uvSphere;
using testing_support::wavyPatch;

// What decimate makes of a mesh it does not simplify.
DisplayMesh droppedAndWelded(DisplayMesh mesh) {
    dropUnreferencedVertices(mesh);
    weldCoincidentVertices(mesh);
    return mesh;
}

void expectSameMesh(const DisplayMesh& actual, const DisplayMesh& expected) {
    EXPECT_EQ(actual.positions, expected.positions);
    EXPECT_EQ(actual.triangles, expected.triangles);
    EXPECT_EQ(actual.quads, expected.quads);
    EXPECT_EQ(actual.red, expected.red);
    EXPECT_EQ(actual.green, expected.green);
    EXPECT_EQ(actual.blue, expected.blue);
    EXPECT_EQ(actual.texCoords, expected.texCoords);
    EXPECT_EQ(actual.vertexNormals, expected.vertexNormals);
    EXPECT_EQ(actual.triangleNormals, expected.triangleNormals);
    EXPECT_EQ(actual.quadNormals, expected.quadNormals);
}

// Faces name existing vertices, no face repeats a corner.
void expectWellFormed(const DisplayMesh& mesh) {
    const auto n = static_cast<std::int32_t>(mesh.positions.size());
    for (const Triangle& t : mesh.triangles) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(t[k], 0);
            EXPECT_LT(t[k], n);
        }
        EXPECT_TRUE(t.a != t.b && t.b != t.c && t.a != t.c);
    }
}

// The edges used by exactly one triangle, each as its two end positions in order.
std::set<std::tuple<double, double, double, double, double, double>> borderEdges(const DisplayMesh& mesh) {
    std::set<std::tuple<double, double, double, double, double, double>> border;
    for (const auto& [edge, uses] : testing_support::edgeUseCounts(mesh.triangles)) {
        if (uses != 1) continue;
        Vec3 p = mesh.positions[edge.first];
        Vec3 q = mesh.positions[edge.second];
        if (std::tie(q.x, q.y, q.z) < std::tie(p.x, p.y, p.z)) std::swap(p, q);
        border.emplace(p.x, p.y, p.z, q.x, q.y, q.z);
    }
    return border;
}

// A thin triangle (u, w, x) with x just above the middle of u-w, and a fat one
// (w, u, y) below it, placed at offset. Indices start at first.
//        x
//   u ------- w
//        y
void appendSliverPair(DisplayMesh& mesh, const Vec3& offset) {
    const auto first = static_cast<std::int32_t>(mesh.positions.size());
    mesh.positions.push_back(offset + Vec3(0, 0, 0));   // u
    mesh.positions.push_back(offset + Vec3(2, 0, 0));   // w
    mesh.positions.push_back(offset + Vec3(1, 0.1, 0)); // x
    mesh.positions.push_back(offset + Vec3(1, -1, 0));  // y
    mesh.triangles.emplace_back(first, first + 1, first + 2);
    mesh.triangles.emplace_back(first + 1, first, first + 3);
}

// Sets a fault hook for the lifetime of the guard.
class HookGuard {
public:
    explicit HookGuard(DecimationFaultHook hook) { setDecimationFaultHook(hook); }
    ~HookGuard() { setDecimationFaultHook(nullptr); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;
};

// Loads mesh into the working mesh and prepares the decimation state as the loop does.
void loadForDecimation(const DisplayMesh& mesh) {
    resetAdjacencyMesh();
    for (const Vec3& p : mesh.positions) addVertex(p.x, p.y, p.z);
    for (const Triangle& t : mesh.triangles) addFace(t.a, t.b, t.c);
    DecimationState& state = decimationState();
    state.collapseLengthLimit = largestEdgeLengthSquared();
    state.resortPeriod = static_cast<std::int32_t>(workingMesh().faceList.count() / 64 + 2);
    state.resortCounter = 1;
}

DisplayMesh readBack() {
    DisplayMesh mesh;
    for (const MeshVertex& v : workingMesh().vertices) mesh.positions.push_back(v.position);
    for (const MeshFace* f : workingMesh().faceList) mesh.triangles.emplace_back(f->a, f->b, f->c);
    return mesh;
}

class DecimateTest : public ::testing::Test {
protected:
    void TearDown() override { resetAdjacencyMesh(); }
};

TEST_F(DecimateTest, RatioOfOneOrMoreCollapsesNothing) {
    for (const double ratio : {1.0, 1.5, 1e12}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const DisplayMesh input = geodesicSphere(4);
        DisplayMesh mesh = input;
        decimate(mesh, ratio);
        expectSameMesh(mesh, droppedAndWelded(input));
        EXPECT_EQ(mesh.triangles.size(), 320u);
        EXPECT_EQ(workingMesh().vertices.size(), 0u) << "the working mesh is reset afterwards";
    }
}

TEST_F(DecimateTest, SliverDiagonalIsFlippedWithoutAnyCollapse) {
    DisplayMesh mesh;
    appendSliverPair(mesh, Vec3());
    decimate(mesh, 1.0);
    // u = 0, w = 1, x = 2, y = 3: the diagonal u-w becomes x-y, in the thin face's turn.
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 3, 2}, {1, 2, 3}}));
    EXPECT_EQ(mesh.positions.size(), 4u);
}

TEST_F(DecimateTest, AtMost128SliversAreFlippedPerCall) {
    DisplayMesh mesh;
    for (int i = 0; i < 200; ++i) appendSliverPair(mesh, Vec3(3.0 * i, 0, 0));
    static int flips;
    flips = 0;
    HookGuard hook([](DecimationStage stage, std::int32_t) {
        if (stage == DecimationStage::flip) ++flips;
    });
    decimate(mesh, 1.0);
    EXPECT_EQ(flips, 128);
    int unflipped = 0;
    for (const auto& [edge, uses] : testing_support::edgeUseCounts(mesh.triangles)) {
        const Vec3 d = mesh.positions[edge.second] - mesh.positions[edge.first];
        if (uses == 2 && std::fabs(d.x) == 2.0 && d.y == 0.0) ++unflipped; // a u-w diagonal
    }
    EXPECT_EQ(unflipped, 200 - 128);
}

TEST_F(DecimateTest, HundredTrianglesAtRatioPointFourStopAtFortyOrFewer) {
    DisplayMesh mesh = uvSphere(10, 6);
    ASSERT_EQ(mesh.triangles.size(), 100u);
    static std::vector<std::size_t> facesBeforeCollapse;
    facesBeforeCollapse.clear();
    HookGuard hook([](DecimationStage stage, std::int32_t) {
        if (stage == DecimationStage::collapse) facesBeforeCollapse.push_back(runningMesh().triangles.size());
    });
    decimate(mesh, 0.4);
    EXPECT_LE(mesh.triangles.size(), 40u);
    EXPECT_GT(mesh.triangles.size(), 0u);
    ASSERT_FALSE(facesBeforeCollapse.empty());
    for (std::size_t faces : facesBeforeCollapse) EXPECT_GT(faces, 40u) << "collapsed although at the target";
}

TEST_F(DecimateTest, ClosedMeshesStayClosedAndKeepTheirGenus) {
    struct Case {
        std::string name;
        DisplayMesh mesh;
        long euler;
    };
    const std::vector<Case> cases = {
        {"geodesic sphere 320", geodesicSphere(4), 2},
        {"geodesic sphere 1280", geodesicSphere(8), 2},
        {"uv sphere 40 x 20", uvSphere(40, 20), 2},
        {"torus 48 x 16", torus(48, 16), 0},
        {"bicone", bicone(32, {0.2, 0.4, 0.6, 0.8, 0.95}, 1.0), 2},
        // Thin tubes: collapses along them would soon join both ends of an edge to a
        // third vertex of the tube, and are refused.
        {"torus 12 x 4", torus(12, 4), 0},
        {"torus 24 x 8", torus(24, 8), 0},
    };
    for (const Case& c : cases) {
        for (const double ratio : {0.4, 0.1}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(ratio));
            ASSERT_EQ(manifoldReport(c.mesh.triangles).eulerCharacteristic, c.euler);
            DisplayMesh mesh = c.mesh;
            decimate(mesh, ratio);
            testing_support::expectClosedManifold(mesh);
            testing_support::expectClosedTwoManifold(mesh);
            EXPECT_EQ(manifoldReport(mesh.triangles).eulerCharacteristic, c.euler);
            EXPECT_LT(mesh.triangles.size(), c.mesh.triangles.size() / 2);
            expectWellFormed(mesh);
        }
    }
}

TEST_F(DecimateTest, OpenMeshKeepsItsBorder) {
    for (const double amplitude : {0.1, 0.6}) {
        SCOPED_TRACE("amplitude " + std::to_string(amplitude));
        const DisplayMesh input = wavyPatch(30, amplitude);
        DisplayMesh mesh = input;
        decimate(mesh, 0.4);
        EXPECT_LE(mesh.triangles.size(), 720u);
        EXPECT_EQ(borderEdges(mesh), borderEdges(input));
        EXPECT_EQ(manifoldReport(mesh.triangles).crowdedEdges, 0u);
        EXPECT_EQ(manifoldReport(mesh.triangles).eulerCharacteristic, 1);
    }
}

TEST_F(DecimateTest, EdgeAcrossACreaseIsSuitableOnlyWhileItsNormalsAgree) {
    // Edges from a rim vertex of the bicone to the next ring up: the rim normal lies
    // about in the rim plane, the ring's leans out of it by the tilt, so the
    // agreement is about cos(tilt), and 0.8 is cos(36.87 degrees).
    struct Case {
        double tiltDegrees;
        bool suitable;
    };
    for (const Case& c : {Case{25.0, true}, Case{35.0, true}, Case{37.0, false}, Case{50.0, false}}) {
        SCOPED_TRACE("tilt " + std::to_string(c.tiltDegrees));
        const double height = 1.0 / std::tan(c.tiltDegrees * kPi / 180.0);
        loadForDecimation(bicone(32, {0.5, 0.95}, height));
        int crossing = 0;
        for (MeshEdge* e : workingMesh().edgeList) {
            const double za = workingMesh().vertices[e->from].position.z;
            const double zb = workingMesh().vertices[e->to].position.z;
            if ((za == 0.0) == (zb == 0.0) || za < 0.0 || zb < 0.0) continue;
            ++crossing;
            EXPECT_EQ(suitableForCollapse(e), normalAgreement(e) >= 0.8);
            EXPECT_EQ(suitableForCollapse(e), c.suitable) << "agreement " << normalAgreement(e);
        }
        EXPECT_GE(crossing, 32);
    }
}

TEST_F(DecimateTest, SharpCreaseSurvivesSoftCreaseIsMerged) {
    // Triangles with corners on both sides of the rim plane show a merge across the
    // crease; the rim's 32 vertices stay where they are while the crease holds.
    struct Case {
        double tiltDegrees;
        bool survives;
    };
    for (const Case& c : {Case{60.0, true}, Case{20.0, false}}) {
        SCOPED_TRACE("tilt " + std::to_string(c.tiltDegrees));
        const double height = 1.0 / std::tan(c.tiltDegrees * kPi / 180.0);
        DisplayMesh mesh = bicone(32, {0.2, 0.4, 0.6, 0.8, 0.95}, height);
        const std::size_t before = mesh.triangles.size();
        decimate(mesh, 0.4);
        EXPECT_LE(mesh.triangles.size(), static_cast<std::size_t>(0.4 * static_cast<double>(before) + 0.5));
        int spanning = 0;
        for (const Triangle& t : mesh.triangles) {
            bool above = false, below = false;
            for (int k = 0; k < 3; ++k) {
                above = above || mesh.positions[t[k]].z > 0.0;
                below = below || mesh.positions[t[k]].z < 0.0;
            }
            if (above && below) ++spanning;
        }
        int rim = 0;
        for (const Vec3& p : mesh.positions)
            if (p.z == 0.0 && std::fabs(std::hypot(p.x, p.y) - 1.0) < 1e-12) ++rim;
        if (c.survives) {
            EXPECT_EQ(spanning, 0);
            EXPECT_EQ(rim, 32);
        } else {
            EXPECT_GT(spanning, 0);
        }
    }
}

TEST_F(DecimateTest, MeshWithAttributesOrQuadsComesBackUnsimplified) {
    struct Case {
        std::string name;
        void (*decorate)(DisplayMesh&);
    };
    const std::vector<Case> cases = {
        {"vertex colours",
         [](DisplayMesh& m) {
             m.red.assign(m.positions.size(), 200);
             m.green.assign(m.positions.size(), 100);
             m.blue.assign(m.positions.size(), 50);
         }},
        {"a red array alone", [](DisplayMesh& m) { m.red.assign(3, 1); }},
        {"texture coordinates", [](DisplayMesh& m) { m.texCoords.assign(m.positions.size(), Vec3(0.5, 0.5, 0)); }},
        {"a quad",
         [](DisplayMesh& m) {
             const auto n = static_cast<std::int32_t>(m.positions.size());
             m.positions.insert(m.positions.end(), {Vec3(5, 0, 0), Vec3(6, 0, 0), Vec3(6, 1, 0), Vec3(5, 1, 0)});
             m.quads.emplace_back(n, n + 1, n + 2, n + 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayMesh input = geodesicSphere(4);
        c.decorate(input);
        computeNormals(input);
        DisplayMesh mesh = input;
        decimate(mesh, 0.4);
        expectSameMesh(mesh, droppedAndWelded(input));
        EXPECT_EQ(mesh.triangles.size(), 320u);
        EXPECT_TRUE(mesh.red.empty() && mesh.green.empty() && mesh.blue.empty() && mesh.texCoords.empty());
        EXPECT_TRUE(mesh.vertexNormals.empty() && mesh.triangleNormals.empty());
    }
}

TEST_F(DecimateTest, FailureInsideRestoresTheInput) {
    struct Case {
        std::string name;
        DecimationStage stage;
        std::int32_t count;
        bool allocation; // throw std::bad_alloc instead of InternalError
    };
    const std::vector<Case> cases = {
        {"internal error after loading", DecimationStage::loaded, 0, false},
        {"internal error at the first collapse", DecimationStage::collapse, 0, false},
        {"allocation failure at the sixth collapse", DecimationStage::collapse, 5, true},
        {"internal error at the first flip", DecimationStage::flip, 0, false},
        {"allocation failure after writing back", DecimationStage::writtenBack, 0, true},
    };
    static const Case* current;
    static bool thrown;
    DisplayMesh input = geodesicSphere(4);
    appendSliverPair(input, Vec3(5, 0, 0));
    computeNormals(input);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        thrown = false;
        DisplayMesh mesh = input;
        {
            HookGuard hook([](DecimationStage stage, std::int32_t count) {
                if (stage != current->stage || count != current->count) return;
                thrown = true;
                if (current->allocation) throw std::bad_alloc();
                throw InternalError("injected");
            });
            // Running out of memory fails the call that decimates (with the input
            // given back whole); an internal error leaves the input dropped and welded.
            if (c.allocation)
                EXPECT_THROW(decimate(mesh, 0.4), std::bad_alloc);
            else
                EXPECT_NO_THROW(decimate(mesh, 0.4));
        }
        EXPECT_TRUE(thrown) << "the stage was reached";
        if (c.allocation)
            expectSameMesh(mesh, input);
        else
            expectSameMesh(mesh, droppedAndWelded(input));
        EXPECT_EQ(workingMesh().vertices.size(), 0u);
        EXPECT_EQ(workingMesh().faceList.count(), 0u);
        EXPECT_EQ(workingMesh().edgeList.count(), 0u);
    }
    DisplayMesh undisturbed = input;
    decimate(undisturbed, 0.4);
    EXPECT_LT(undisturbed.triangles.size(), 200u) << "without a failure the mesh is simplified";
}

TEST_F(DecimateTest, SameInputGivesTheSameOutput) {
    const DisplayMesh input = torus(48, 16);
    DisplayMesh first = input;
    decimate(first, 0.4);
    DisplayMesh other = geodesicSphere(8); // leaves the pools in a different state
    decimate(other, 0.2);
    DisplayMesh second = input;
    decimate(second, 0.4);
    expectSameMesh(second, first);
    EXPECT_LT(first.triangles.size(), input.triangles.size());
}

TEST_F(DecimateTest, EmptyAndMalformedInputsAreHandled) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        DisplayMesh input;
        bool untouched; // comes back exactly as it went in
    };
    std::vector<Case> cases;
    cases.push_back({"empty", DisplayMesh(), true});
    {
        DisplayMesh points;
        points.positions = {Vec3(0, 0, 0), Vec3(1, 0, 0)};
        cases.push_back({"vertices without faces", points, false});
    }
    {
        DisplayMesh m = geodesicSphere(4);
        m.triangles[7].b = static_cast<std::int32_t>(m.positions.size());
        m.red.assign(m.positions.size(), 9);
        cases.push_back({"face naming a missing vertex", m, true});
    }
    {
        DisplayMesh m = geodesicSphere(4);
        m.triangles[3].c = -1;
        cases.push_back({"negative face index", m, true});
    }
    {
        DisplayMesh m = geodesicSphere(4);
        m.triangles[5].b = m.triangles[5].a;
        m.triangles[9] = Triangle(3, 3, 3);
        cases.push_back({"faces repeating a corner", m, false});
    }
    {
        DisplayMesh m = geodesicSphere(4);
        m.positions[7].x = nan;
        cases.push_back({"a NaN position", m, false});
    }
    {
        DisplayMesh m = geodesicSphere(4);
        m.triangles.push_back(m.triangles[0]);
        m.triangles.push_back(m.triangles[0]);
        cases.push_back({"a face three times", m, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayMesh mesh = c.input;
        EXPECT_NO_THROW(decimate(mesh, 0.4));
        if (c.untouched) {
            expectSameMesh(mesh, c.input);
        } else {
            expectWellFormed(mesh);
        }
        if (c.name == "vertices without faces") {
            EXPECT_TRUE(mesh.positions.empty());
        }
    }
}

TEST_F(DecimateTest, ValenceThreeVertexIsDissolvedBeforeTheCollapse) {
    // An octahedron whose face (P, Q, y) = (0, 2, 4) is split at its centre x = 6.
    DisplayMesh mesh;
    mesh.positions = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
    mesh.triangles = {{0, 4, 3}, {3, 4, 1}, {1, 4, 2}, {0, 5, 2}, {2, 5, 1}, {1, 5, 3}, {3, 5, 0}};
    mesh.positions.push_back(Vec3(1, 1, 1) * (1.0 / 3.0));
    mesh.triangles.insert(mesh.triangles.end(), {{0, 2, 6}, {2, 4, 6}, {4, 0, 6}});
    ASSERT_EQ(manifoldReport(mesh.triangles).openEdges, 0u);
    loadForDecimation(mesh);

    MeshEdge* pq = findEdge(0, 2);
    ASSERT_NE(pq, nullptr);
    dissolveValenceThree(pq);
    DisplayMesh dissolved = readBack();
    ASSERT_EQ(dissolved.triangles.size(), 8u);
    EXPECT_EQ(dissolved.triangles.back(), Triangle(0, 2, 4)) << "the face of x's face on P-Q, x replaced by y";
    EXPECT_TRUE(workingMesh().vertices[6].faces.empty());
    testing_support::expectClosedManifold(dissolved);

    EXPECT_TRUE(collapseEdge(findEdge(0, 2)));
    DisplayMesh collapsed = readBack();
    EXPECT_EQ(collapsed.triangles.size(), 6u);
    testing_support::expectClosedManifold(collapsed);
    EXPECT_EQ(manifoldReport(collapsed.triangles).eulerCharacteristic, 2);
    EXPECT_EQ(workingMesh().vertices.back().position, Vec3(0.5, 0.5, 0)) << "the midpoint of P and Q";
}

TEST_F(DecimateTest, SortPutsSuitableEdgesFirstByLengthKeepingTies) {
    loadForDecimation(wavyPatch(12));
    std::vector<MeshEdge*> before = edgeListArray();
    sortCollapseCandidates();
    const std::vector<MeshEdge*> after = edgeListArray();
    ASSERT_EQ(after.size(), before.size());
    auto position = [&](const MeshEdge* e) { return std::find(before.begin(), before.end(), e) - before.begin(); };
    std::size_t i = 0;
    for (; i < after.size() && suitableForCollapse(after[i]); ++i) {
        if (i == 0) continue;
        EXPECT_LE(after[i - 1]->lengthSquared, after[i]->lengthSquared);
        if (after[i - 1]->lengthSquared == after[i]->lengthSquared) {
            EXPECT_LT(position(after[i - 1]), position(after[i])) << "equal lengths keep their order";
        }
    }
    EXPECT_GT(i, 0u);
    for (; i < after.size(); ++i) EXPECT_FALSE(suitableForCollapse(after[i])) << "position " << i;
}

TEST_F(DecimateTest, SelectionResortsOnceWhenTheFirstEdgeIsUnsuitable) {
    loadForDecimation(geodesicSphere(4));
    DecimationState& state = decimationState();
    sortCollapseCandidates();
    MeshEdge* first = selectCollapseEdge();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, workingMesh().edgeList.first());
    EXPECT_EQ(state.resortCounter, 2);

    state.collapseLengthLimit = -1.0; // nothing is short enough now
    EXPECT_EQ(selectCollapseEdge(), nullptr);
    EXPECT_EQ(state.resortCounter, 1) << "reset to 0, re-sorted, counted once more";
}

} // namespace
} // namespace orvenna

namespace orvenna {
namespace {

// The sliver search as the algorithm states it: before every flip, ask every edge from
// the first one (passing over the flips that would fold or cross). The oracle for the search
// that skips edges known not to be slivers.
int flipSliversAskingEveryEdge() {
    int flips = 0;
    for (; flips < 128; ++flips) {
        MeshEdge* found = nullptr;
        for (MeshEdge* edge : workingMesh().edgeList) {
            found = findSliverEdge(edge);
            if (found != nullptr && !flipWouldFold(found) && !flipWouldCross(found)) break;
            found = nullptr;
        }
        if (found == nullptr) break;
        flipEdge(found);
    }
    return flips;
}

std::vector<std::pair<std::int32_t, std::int32_t>> edgeListOrder() {
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    for (const MeshEdge* e : workingMesh().edgeList) order.emplace_back(e->from, e->to);
    return order;
}

// A grid of two triangles per square in which many vertices are pulled onto (or next
// to) the diagonal of a neighbouring square, so that slivers sit side by side and one
// flip changes what its neighbours' edges answer.
DisplayMesh sliverGrid(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DisplayMesh mesh;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            Vec3 p(i, j, 0.02 * unit(rng));
            if (i > 0 && j > 0 && i < n && j < n && unit(rng) < 0.45) {
                // Next to the diagonal from (i - 1, j) to (i, j + 1) of the square on the
                // left, which makes that square's first triangle a sliver.
                const double t = 0.5 + 0.4 * (unit(rng) - 0.5);
                const double d = 0.03 * (unit(rng) - 0.5);
                p = Vec3(i - 1 + t + d, j + t - d, p.z);
            }
            mesh.positions.push_back(p);
        }
    auto at = [n](int i, int j) { return static_cast<std::int32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            mesh.triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

// Triangles over points strewn close to two crossing lines: nearly every triangle is a
// sliver, edges are shared by several faces, and each flip makes new slivers.
DisplayMesh sliverTangle(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DisplayMesh mesh;
    for (int i = 0; i < 24; ++i) {
        const double t = 4 * unit(rng);
        const double off = 0.05 * (unit(rng) - 0.5);
        mesh.positions.push_back(i % 2 == 0 ? Vec3(t, off, 0) : Vec3(off, t, 0.01 * unit(rng)));
    }
    std::uniform_int_distribution<int> pick(0, 23);
    while (mesh.triangles.size() < 60) {
        const int a = pick(rng), b = pick(rng), c = pick(rng);
        if (a != b && b != c && a != c) mesh.triangles.emplace_back(a, b, c);
    }
    return mesh;
}

TEST_F(DecimateTest, SliverSearchSkippingKnownEdgesFlipsExactlyLikeAskingEveryEdge) {
    int totalFlips = 0;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        const DisplayMesh mesh = seed % 2 == 0 ? sliverGrid(seed, 14) : sliverTangle(seed);
        loadForDecimation(mesh);
        const int flips = flipSliversAskingEveryEdge();
        const DisplayMesh expected = readBack();
        const auto expectedOrder = edgeListOrder();

        loadForDecimation(mesh);
        flipSlivers();
        const DisplayMesh actual = readBack();
        EXPECT_EQ(actual.triangles, expected.triangles);
        EXPECT_EQ(edgeListOrder(), expectedOrder);
        totalFlips += flips;
    }
    EXPECT_GT(totalFlips, 24 * 20) << "the meshes must make the search work";
}

} // namespace
} // namespace orvenna

namespace orvenna {
namespace {

using testing_support::geodesicSphere;
using testing_support::meshTopology;
using testing_support::torus;

std::set<std::int32_t> neighbours(std::int32_t v) {
    std::set<std::int32_t> out;
    for (const MeshEdge* e : workingMesh().vertices[static_cast<std::size_t>(v)].edges)
        out.insert(e->from == v ? e->to : e->from);
    return out;
}

// The link condition of a closed two-manifold, from the vertex neighbourhoods: the
// ends of the edge share no neighbour but the two vertices opposite it, and those two
// are not joined (else the four make a tetrahedron, which would collapse to one face
// twice).
bool linkConditionHolds(const MeshEdge* e) {
    const OppositeVertex x = oppositeVertex(e, -1);
    const OppositeVertex y = oppositeVertex(e, x.vertex);
    std::set<std::int32_t> common;
    const std::set<std::int32_t> at = neighbours(e->to);
    for (std::int32_t v : neighbours(e->from))
        if (at.count(v) != 0) common.insert(v);
    return common == std::set<std::int32_t>{x.vertex, y.vertex} && findEdge(x.vertex, y.vertex) == nullptr;
}

TEST_F(DecimateTest, CollapseFoldsExactlyWhereTheLinkConditionFails) {
    struct Case {
        std::string name;
        DisplayMesh mesh;
    };
    const std::vector<Case> cases = {
        {"torus 8 x 3", torus(8, 3)},
        {"torus 12 x 4", torus(12, 4)},
        {"geodesic sphere 320", geodesicSphere(4)},
    };
    int folding = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadForDecimation(c.mesh);
        for (const MeshEdge* e : workingMesh().edgeList) {
            EXPECT_EQ(collapseWouldFold(e), !linkConditionHolds(e)) << "edge " << e->from << "-" << e->to;
            if (collapseWouldFold(e)) ++folding;
        }
    }
    EXPECT_GT(folding, 0);
}

TEST_F(DecimateTest, RefusedCollapseChangesNothingAndWaitsForItsEndsToChange) {
    // Selection and collapse as the loop runs them on a thin torus, up to the first
    // refusal that no valence-3 dissolve preceded.
    loadForDecimation(torus(12, 4));
    sortCollapseCandidates();
    MeshEdge* refused = nullptr;
    while (refused == nullptr && workingMesh().faceList.count() > 38) {
        MeshEdge* e = selectCollapseEdge();
        if (e == nullptr) {
            decimationState().collapseLengthLimit = largestEdgeLengthSquared();
            e = selectCollapseEdge();
        }
        ASSERT_NE(e, nullptr);
        const DisplayMesh before = readBack();
        if (collapseEdge(e)) continue;
        const DisplayMesh after = readBack();
        if (after.triangles.size() != before.triangles.size()) continue; // a dissolve went first
        EXPECT_EQ(after.positions, before.positions);
        EXPECT_EQ(after.triangles, before.triangles);
        EXPECT_FALSE(linkConditionHolds(e));
        refused = e;
    }
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(suitableForCollapse(refused)) << "a refused edge is passed over";

    // Once a face is added at one of its ends (and taken away again) the edge is
    // judged afresh.
    const OppositeVertex x = oppositeVertex(refused, -1);
    const OppositeVertex y = oppositeVertex(refused, x.vertex);
    removeFace(addFace(refused->from, x.vertex, y.vertex));
    EXPECT_TRUE(suitableForCollapse(refused));
}

TEST_F(DecimateTest, ThinTorusDecimatedFarStaysATorus) {
    for (const double ratio : {0.4, 0.1, 0.02}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        DisplayMesh mesh = torus(12, 4);
        decimate(mesh, ratio);
        testing_support::expectClosedTwoManifold(mesh);
        EXPECT_EQ(meshTopology(mesh).eulerCharacteristic, 0);
        EXPECT_GT(decimationState().refusedCollapses, 0);
        EXPECT_LT(mesh.triangles.size(), 96u);
    }
}

// A tetrahedron whose corner x lies just off the middle of the edge u-w, which makes
// u-w a sliver edge; its other diagonal x-y is an edge already.
//        x
//   u ------- w      y below, away from the others
DisplayMesh sliverTetrahedron(const Vec3& offset) {
    DisplayMesh mesh;
    mesh.positions = {offset + Vec3(0, 0, 0), offset + Vec3(2, 0, 0), offset + Vec3(1, 0.1, 0.05),
                      offset + Vec3(1, -1, -1)};
    mesh.triangles = {{0, 1, 2}, {1, 0, 3}, {0, 2, 3}, {2, 1, 3}};
    return mesh;
}

TEST_F(DecimateTest, SliverFlipOntoAnExistingDiagonalIsPassedOver) {
    DisplayMesh mesh = sliverTetrahedron(Vec3());
    testing_support::expectClosedTwoManifold(mesh);
    appendSliverPair(mesh, Vec3(5, 0, 0));
    loadForDecimation(mesh);
    MeshEdge* tetrahedronSliver = findEdge(0, 1);
    MeshEdge* pairSliver = findEdge(4, 5);
    ASSERT_EQ(findSliverEdge(tetrahedronSliver), tetrahedronSliver);
    ASSERT_EQ(findSliverEdge(pairSliver), pairSliver);
    EXPECT_TRUE(flipWouldFold(tetrahedronSliver));
    EXPECT_FALSE(flipWouldFold(pairSliver));
    resetAdjacencyMesh();

    decimate(mesh, 1.0);
    EXPECT_EQ(decimationState().refusedFlips, 1);
    // The tetrahedron keeps its faces; the pair beside it is flipped as before.
    EXPECT_EQ(std::vector<Triangle>(mesh.triangles.begin(), mesh.triangles.begin() + 4),
              (std::vector<Triangle>{{0, 1, 2}, {1, 0, 3}, {0, 2, 3}, {2, 1, 3}}));
    EXPECT_EQ(std::vector<Triangle>(mesh.triangles.begin() + 4, mesh.triangles.end()),
              (std::vector<Triangle>{{4, 7, 6}, {5, 6, 7}}));
}

TEST_F(DecimateTest, DissolveDoublesAFaceOnlyOnALoneTetrahedronWhichItsCollapseRemoves) {
    // The valence-3 dissolve replaces the three faces around a vertex by one. Beside a
    // suitable edge every edge has two faces, so the new face's sides keep their face
    // counts; it repeats a face only when the edge's other face has the same third
    // corner, that is on a lone tetrahedron, and the collapse then removes both.
    DisplayMesh mesh = sliverTetrahedron(Vec3());
    mesh.positions[2] = Vec3(1, 1, 0.5); // no sliver: only the collapse acts
    decimate(mesh, 0.4);
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_EQ(decimationState().refusedCollapses, 0);
}

} // namespace
} // namespace orvenna

namespace orvenna {
namespace {

using testing_support::bicone;
using testing_support::geodesicSphere;
using testing_support::torus;
using testing_support::uvSphere;
using testing_support::wavyPatch;

// ---- decimate against decimatePlain, its oracle ----

using EdgeOrder = std::vector<std::pair<std::int32_t, std::int32_t>>;
std::vector<EdgeOrder>* gRecordedOrders = nullptr;

// The edge order after every re-sort of a decimation.
void recordOrder(DecimationStage stage, std::int32_t) {
    if (stage != DecimationStage::sorted || gRecordedOrders == nullptr) return;
    gRecordedOrders->push_back(runningEdgeOrder());
}

struct DecimationRun {
    DisplayMesh mesh;
    std::vector<EdgeOrder> orders;
    DecimationState state;
};

DecimationRun runDecimation(const DisplayMesh& input, double ratio, void (*how)(DisplayMesh&, double),
                            bool recordOrders) {
    DecimationRun run;
    run.mesh = input;
    gRecordedOrders = recordOrders ? &run.orders : nullptr;
    {
        HookGuard hook(recordOrder);
        how(run.mesh, ratio);
    }
    gRecordedOrders = nullptr;
    run.state = decimationState();
    return run;
}

// The same triangles and the same position bits out of both; with recordOrders also
// the same edge order after every re-sort.
void expectSameAsPlain(const DisplayMesh& input, double ratio, bool recordOrders = true) {
    const DecimationRun plain = runDecimation(input, ratio, decimatePlain, recordOrders);
    const DecimationRun fast = runDecimation(input, ratio, decimate, recordOrders);
    EXPECT_TRUE(testing_support::samePositionBits(fast.mesh.positions, plain.mesh.positions));
    EXPECT_EQ(fast.mesh.triangles, plain.mesh.triangles);
    EXPECT_EQ(fast.orders.size(), plain.orders.size());
    EXPECT_TRUE(fast.orders == plain.orders) << "the edge order after a re-sort differs";
    EXPECT_EQ(fast.state.refusedCollapses, plain.state.refusedCollapses);
    EXPECT_EQ(fast.state.refusedFlips, plain.state.refusedFlips);
    EXPECT_EQ(fast.state.collapseLengthLimit, plain.state.collapseLengthLimit);
}

// mesh with every position moved by up to noise along each axis.
DisplayMesh jittered(DisplayMesh mesh, std::mt19937& rng, double noise) {
    std::uniform_real_distribution<double> offset(-noise, noise);
    for (Vec3& p : mesh.positions)
        p = p + Vec3(offset(rng), offset(rng), offset(rng));
    return mesh;
}

// mesh with every coordinate rounded to a multiple of step: many equal edge lengths.
DisplayMesh snapped(DisplayMesh mesh, double step) {
    for (Vec3& p : mesh.positions)
        p = Vec3(std::round(p.x / step) * step, std::round(p.y / step) * step, std::round(p.z / step) * step);
    return mesh;
}

// Random triangles over random points: repeated corners, repeated faces, edges of
// many faces, open borders.
DisplayMesh triangleSoup(std::mt19937& rng, int points, int faces) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, points - 1);
    DisplayMesh mesh;
    for (int i = 0; i < points; ++i)
        mesh.positions.emplace_back(unit(rng), unit(rng), 0.1 * unit(rng));
    for (int f = 0; f < faces; ++f)
        mesh.triangles.emplace_back(pick(rng), pick(rng), pick(rng));
    return mesh;
}

// mesh without a random share of its faces.
DisplayMesh holed(DisplayMesh mesh, std::mt19937& rng, double share) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Triangle> kept;
    for (const Triangle& t : mesh.triangles)
        if (unit(rng) >= share) kept.push_back(t);
    mesh.triangles = kept;
    return mesh;
}

TEST_F(DecimateTest, IncrementalUpkeepMatchesThePlainDecimationOnFixtures) {
    struct Case {
        std::string name;
        DisplayMesh mesh;
    };
    std::vector<Case> cases = {
        {"geodesic sphere 320 (ties by symmetry)", geodesicSphere(4)},
        {"geodesic sphere 2000", geodesicSphere(10)},
        {"uv sphere 40 x 20", uvSphere(40, 20)},
        {"torus 48 x 16", torus(48, 16)},
        {"thin torus 12 x 4 (refused collapses)", torus(12, 4)},
        {"thin torus 24 x 3", torus(24, 3)},
        {"bicone with a crease", bicone(32, {0.2, 0.4, 0.6, 0.8, 0.95}, 1.0)},
        {"flat grid (every length tied)", wavyPatch(16, 0.0)},
        {"wavy patch (open, the limit is raised)", wavyPatch(30, 0.6)},
        {"sliver tetrahedron", sliverTetrahedron(Vec3())},
        {"empty", DisplayMesh()},
    };
    for (unsigned seed = 1; seed <= 6; ++seed)
        cases.push_back({"sliver grid " + std::to_string(seed), sliverGrid(seed, 14)});
    for (unsigned seed = 7; seed <= 12; ++seed)
        cases.push_back({"sliver tangle " + std::to_string(seed), sliverTangle(seed)});
    for (const Case& c : cases) {
        for (const double ratio : {0.4, 0.1, 0.0, 1.0}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(ratio));
            expectSameAsPlain(c.mesh, ratio);
        }
    }
}

TEST_F(DecimateTest, IncrementalUpkeepMatchesThePlainDecimationOnRandomMeshes) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 48; ++i) {
        DisplayMesh mesh;
        std::string name;
        switch (i % 8) {
        case 0:
            name = "jittered sphere";
            mesh = jittered(geodesicSphere(4 + i % 5), rng, 0.02 * unit(rng));
            break;
        case 1:
            name = "snapped sphere";
            mesh = snapped(geodesicSphere(6 + i % 4), 0.05 + 0.1 * unit(rng));
            break;
        case 2:
            name = "jittered torus";
            mesh = jittered(torus(8 + i % 20, 3 + i % 9), rng, 0.05 * unit(rng));
            break;
        case 3:
            name = "snapped torus";
            mesh = snapped(torus(20 + i % 12, 6 + i % 5), 0.1 * unit(rng) + 0.02);
            break;
        case 4:
            name = "triangle soup";
            mesh = triangleSoup(rng, 10 + i, 20 + 4 * i);
            break;
        case 5:
            name = "holed sphere";
            mesh = holed(jittered(geodesicSphere(6), rng, 0.01), rng, 0.05 * unit(rng));
            break;
        case 6:
            name = "snapped wavy patch";
            mesh = snapped(wavyPatch(10 + i % 10, unit(rng)), 0.05);
            break;
        default:
            name = "sphere with a NaN and doubled faces";
            mesh = jittered(geodesicSphere(5), rng, 0.01);
            mesh.positions[static_cast<std::size_t>(i) % mesh.positions.size()].y = nan;
            mesh.triangles.push_back(mesh.triangles[3]);
            mesh.triangles.push_back(Triangle(1, 1, 2));
            break;
        }
        const double ratio = i % 3 == 0 ? 0.4 : unit(rng);
        SCOPED_TRACE(std::to_string(i) + ": " + name + " at " + std::to_string(ratio));
        expectSameAsPlain(mesh, ratio);
    }
}

// A vertex whose position is NaN gives every vertex around it a NaN normal, so the
// edges among those neighbours have a NaN normal agreement although their lengths are
// finite. With the neighbours pulled close to it those edges are the shortest of the
// mesh: ranked as suitable they would come first, the selection would find the first
// edge unsuitable twice and the loop would stop far above its target.
TEST_F(DecimateTest, NaNNormalAgreementRanksUnsuitableSoTheDecimationReachesItsTarget) {
    DisplayMesh mesh = geodesicSphere(8);
    const std::int32_t centre = mesh.triangles[0].a;
    std::set<std::int32_t> ring;
    for (const Triangle& t : mesh.triangles)
        for (int k = 0; k < 3; ++k)
            if (t[k] == centre)
                for (int j = 0; j < 3; ++j)
                    if (t[j] != centre) ring.insert(t[j]);
    const Vec3 at = mesh.positions[static_cast<std::size_t>(centre)];
    for (const std::int32_t v : ring)
        mesh.positions[static_cast<std::size_t>(v)] =
            at + (mesh.positions[static_cast<std::size_t>(v)] - at) * 0.1;
    mesh.positions[static_cast<std::size_t>(centre)].x = std::numeric_limits<double>::quiet_NaN();

    loadForDecimation(mesh);
    sortCollapseCandidates();
    MeshEdge* first = workingMesh().edgeList.first();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(suitableForCollapse(first)) << "the NaN edges rank after every suitable edge";
    resetAdjacencyMesh();

    const std::size_t target =
        static_cast<std::size_t>(0.4 * static_cast<double>(mesh.triangles.size()) + 0.5);
    DisplayMesh plain = mesh;
    decimatePlain(plain, 0.4);
    DisplayMesh fast = mesh;
    decimate(fast, 0.4);
    EXPECT_LE(plain.triangles.size(), target);
    EXPECT_EQ(fast.triangles, plain.triangles);
    EXPECT_TRUE(testing_support::samePositionBits(fast.positions, plain.positions));
}

TEST_F(DecimateTest, IncrementalUpkeepMatchesThePlainDecimationOnALargeSphere) {
    // Many re-sorts with thousands of edges each; orders are not recorded.
    std::mt19937 rng(7);
    expectSameAsPlain(jittered(geodesicSphere(40), rng, 0.002), 0.1, false);
    expectSameAsPlain(geodesicSphere(40), 0.4, false);
}

TEST_F(DecimateTest, LaterDecimationsTakeThePooledRecordsFromTheStartAgain) {
    DisplayMesh large = geodesicSphere(30);
    decimate(large, 0.4);
    const DisplayMesh small = geodesicSphere(6);
    DisplayMesh first = small;
    decimate(first, 0.4);
    // After the reset at its end the next run takes records in pool order again.
    loadForDecimation(small);
    std::uint32_t highest = 0;
    for (const MeshEdge* e : workingMesh().edgeList)
        highest = std::max(highest, e->poolId);
    EXPECT_EQ(highest + 1, workingMesh().edgeList.count()) << "edges numbered 0 .. count - 1";
    resetAdjacencyMesh();
    DisplayMesh second = small;
    decimate(second, 0.4);
    EXPECT_EQ(second.triangles, first.triangles);
    EXPECT_TRUE(testing_support::samePositionBits(second.positions, first.positions));
}

} // namespace
} // namespace orvenna
