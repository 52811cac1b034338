// The flat working mesh and its crossing guard against the pointer mesh and its guard
// (the plain decimation's), on the same random operations; decimations on several
// threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/internal_error.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/crossing_guard.h"
#include "simplify/decimate.h"
#include "simplify/flat_crossing_guard.h"
#include "simplify/flat_mesh.h"
#include "support/mesh_checks.h"
#include "support/mesh_fixtures.h"

namespace orvenna {
namespace {

// The same mesh in both forms, changed by the same operations. Faces are named by the
// order they were added in (the pointer mesh's records and the flat mesh's numbers
// differ).
struct TwinMeshes {
    WorkingMesh flat;
    std::vector<MeshFace*> pointerFaces; // by order of addition; null once removed
    std::vector<std::int32_t> flatFaces;

    explicit TwinMeshes(const std::vector<Vec3>& points) {
        resetAdjacencyMesh();
        flat.reset(points.size(), 0);
        for (const Vec3& p : points) {
            addVertex(p.x, p.y, p.z);
            flat.addVertex(p);
        }
    }
    ~TwinMeshes() { resetAdjacencyMesh(); }

    void add(std::int32_t a, std::int32_t b, std::int32_t c) {
        pointerFaces.push_back(addFace(a, b, c));
        flatFaces.push_back(flat.addFace(a, b, c));
    }
    // A face with a repeated corner may fail to be removed (a loop edge is listed once
    // at its vertex): then both forms fail, and the meshes are done with.
    bool broken = false;
    void remove(std::size_t added) {
        bool pointerFailed = false, flatFailed = false;
        try {
            removeFace(pointerFaces[added]);
        } catch (const InternalError&) {
            pointerFailed = true;
        }
        try {
            flat.removeFace(flatFaces[added]);
        } catch (const InternalError&) {
            flatFailed = true;
        }
        EXPECT_EQ(flatFailed, pointerFailed);
        broken = broken || pointerFailed || flatFailed;
        pointerFaces[added] = nullptr;
        flatFaces[added] = -1;
    }
};

// Every order the decimation reads, and the cached answers, alike in both.
void expectSameOrders(TwinMeshes& twins) {
    AdjacencyMesh& pointer = workingMesh();
    ASSERT_EQ(pointer.faceList.count(), twins.flat.faceCount());
    std::vector<std::int32_t> listed, scratch;
    twins.flat.listedFaces(listed, scratch);
    std::size_t k = 0;
    for (const MeshFace* f : pointer.faceList) {
        const FlatFace& g = twins.flat.face(listed[k++]);
        EXPECT_EQ(Triangle(f->a, f->b, f->c), Triangle(g.a, g.b, g.c)) << "the face list's order";
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> pointerEdges, flatEdges;
    for (const MeshEdge* e : pointer.edgeList) pointerEdges.emplace_back(e->from, e->to);
    for (std::size_t slot = 0; slot < twins.flat.edgeList().slotCount(); ++slot)
        if (const std::int32_t e = twins.flat.edgeList().at(slot); e >= 0)
            flatEdges.emplace_back(twins.flat.edge(e).from, twins.flat.edge(e).to);
    EXPECT_EQ(flatEdges, pointerEdges) << "the edge list's order";
    for (std::size_t v = 0; v < pointer.vertices.size(); ++v) {
        const auto index = static_cast<std::int32_t>(v);
        std::vector<Triangle> pointerRing, flatRing;
        for (const MeshFace* f : pointer.vertices[v].faces) pointerRing.emplace_back(f->a, f->b, f->c);
        for (const std::int32_t f : twins.flat.vertexFaces(index))
            flatRing.emplace_back(twins.flat.face(f).a, twins.flat.face(f).b, twins.flat.face(f).c);
        EXPECT_EQ(flatRing, pointerRing) << "the faces of vertex " << v;
        EXPECT_TRUE(testing_support::samePositionBits({twins.flat.vertexNormal(index)}, {vertexNormal(index)}))
            << "the normal of vertex " << v;
        EXPECT_EQ(twins.flat.vertex(index).faceRevision, pointer.vertices[v].faceRevision);
    }
}

TEST(FlatMeshTest, OperationsKeepThePointerMeshsOrdersAndCaches) {
    std::mt19937 rng(31);
    int compared = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const int points = 6 + round;
        std::uniform_int_distribution<int> pick(0, points - 1);
        std::vector<Vec3> positions;
        for (int i = 0; i < points; ++i) positions.emplace_back(unit(rng), unit(rng), 0.2 * unit(rng));
        TwinMeshes twins(positions);
        // Faces added and removed at random: repeated faces, edges of many faces;
        // normals read between the changes (a removal leaves them cached).
        for (int step = 0; step < 120 && !twins.broken; ++step) {
            std::vector<std::size_t> present;
            for (std::size_t i = 0; i < twins.flatFaces.size(); ++i)
                if (twins.flatFaces[i] != -1) present.push_back(i);
            if (!present.empty() && unit(rng) < 0.4) {
                twins.remove(present[static_cast<std::size_t>(unit(rng) * present.size()) % present.size()]);
            } else {
                // Distinct corners: a repeated corner makes a loop edge, which
                // neither form can remove again.
                const int a = pick(rng), b = (a + 1 + pick(rng) % (points - 2)) % points;
                int c = pick(rng);
                while (c == a || c == b) c = (c + 1) % points;
                if (unit(rng) < 0.1 && !twins.flatFaces.empty()) {
                    const FlatFace& again = twins.flat.face(twins.flat.faceSlots() - 1);
                    if (again.listed) twins.add(again.a, again.b, again.c); // a repeated face
                    continue;
                }
                twins.add(a, b, c);
            }
            if (step % 7 == 0)
                for (int v = 0; v < points; ++v) {
                    vertexNormal(v);
                    twins.flat.vertexNormal(v);
                }
        }
        if (twins.broken) continue;
        expectSameOrders(twins);
        ++compared;
    }
    EXPECT_GE(compared, 10) << "most rounds run to their end";
}

// A planned face near the mesh: corners drawn around a point of it, some of them
// vertices of the mesh (shared corners), now and then a NaN or a huge face.
PlannedFace randomPlanned(std::mt19937& rng, const std::vector<Vec3>& positions) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(positions.size()) - 1);
    PlannedFace planned{};
    const Vec3 centre = positions[static_cast<std::size_t>(pick(rng))];
    const double reach = unit(rng) < 0.05 ? 50.0 : 0.3;
    for (int k = 0; k < 3; ++k) {
        if (unit(rng) < 0.4) {
            const int v = pick(rng);
            planned.corners[k] = v;
            planned.points[k] = positions[static_cast<std::size_t>(v)];
        } else {
            planned.corners[k] = kPlannedVertex;
            planned.points[k] = centre + Vec3(reach * (unit(rng) - 0.5), reach * (unit(rng) - 0.5),
                                              reach * (unit(rng) - 0.5));
        }
    }
    if (unit(rng) < 0.03) planned.points[1].x = std::numeric_limits<double>::quiet_NaN();
    return planned;
}

TEST(FlatCrossingGuardTest, DecidesAsThePointerMeshsGuardWhileFacesComeAndGo) {
    std::mt19937 rng(25);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int crossings = 0, clear = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DisplayMesh sphere = testing_support::geodesicSphere(3 + round % 4);
        for (Vec3& p : sphere.positions) p = p + Vec3(0.05 * unit(rng), 0.05 * unit(rng), 0.05 * unit(rng));
        if (round % 3 == 2) sphere.positions[0].y = std::numeric_limits<double>::infinity();
        // A vertex far off: faces on it span more cells than the grid lists a face in
        // (the guard keeps those apart, and must drop them when they are removed).
        const auto far = static_cast<std::int32_t>(sphere.positions.size());
        sphere.positions.emplace_back(60.0, 0.3 * unit(rng), 0.3 * unit(rng));
        TwinMeshes twins(sphere.positions);
        for (const Triangle& t : sphere.triangles) twins.add(t.a, t.b, t.c);
        FlatCrossingGuard guard;
        guard.reset();
        std::uniform_int_distribution<int> pick(0, static_cast<int>(sphere.positions.size()) - 1);
        for (int question = 0; question < 300; ++question) {
            // Between questions faces leave and come (numbers of the flat mesh reused),
            // so that the grids hold entries of faces that are gone.
            if (question % 10 == 5) {
                for (int k = 0; k < 3; ++k) {
                    const std::size_t at = static_cast<std::size_t>(unit(rng) * twins.flatFaces.size());
                    if (at < twins.flatFaces.size() && twins.flatFaces[at] != -1) twins.remove(at);
                    const int a = pick(rng), b = (a + 1 + pick(rng) % 5) % static_cast<int>(sphere.positions.size());
                    const int c = (b + 1 + pick(rng) % 5) % static_cast<int>(sphere.positions.size());
                    if (c != a) twins.add(a, b, c);
                }
                if (question % 20 == 5) {
                    const int a = pick(rng) % far;
                    twins.add(a, (a + 1) % far, far);
                }
            }
            std::vector<PlannedFace> planned;
            const int count = 1 + question % 4;
            for (int k = 0; k < count; ++k) planned.push_back(randomPlanned(rng, sphere.positions));
            std::vector<const MeshFace*> pointerLeaving;
            std::vector<std::int32_t> flatLeaving;
            for (std::size_t i = 0; i < twins.flatFaces.size(); ++i) {
                if (twins.flatFaces[i] == -1 || unit(rng) > 0.1) continue;
                pointerLeaving.push_back(twins.pointerFaces[i]);
                flatLeaving.push_back(twins.flatFaces[i]);
            }
            const bool expected = plannedFacesCrossNearby(planned, pointerLeaving);
            EXPECT_EQ(guard.plannedFacesCross(twins.flat, planned, flatLeaving), expected) << "question " << question;
            EXPECT_TRUE(guard.listsOnlyListedFaces(twins.flat)) << "question " << question;
            (expected ? crossings : clear) += 1;
        }
    }
    EXPECT_GT(crossings, 100) << "the questions find crossings";
    EXPECT_GT(clear, 100) << "and clear moves";
}

TEST(FlatDecimationTest, DecimationsOnSeveralThreadsAtOnceEqualOneAlone) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> unit(-0.01, 0.01);
    std::vector<DisplayMesh> inputs;
    for (int i = 0; i < 4; ++i) {
        DisplayMesh mesh = i % 2 == 0 ? testing_support::geodesicSphere(14 + i) : testing_support::torus(30 + i, 12);
        for (Vec3& p : mesh.positions) p = p + Vec3(unit(rng), unit(rng), unit(rng));
        inputs.push_back(mesh);
    }
    std::vector<DisplayMesh> alone = inputs;
    for (DisplayMesh& mesh : alone) decimate(mesh, 0.3);
    std::vector<DisplayMesh> together = inputs;
    std::vector<std::thread> threads;
    for (DisplayMesh& mesh : together)
        threads.emplace_back([&mesh] {
            for (int repeat = 0; repeat < 3; ++repeat) {
                DisplayMesh copy = mesh;
                decimate(copy, 0.3);
                if (repeat == 2) mesh = copy;
            }
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("mesh " + std::to_string(i));
        EXPECT_LT(alone[i].triangles.size(), inputs[i].triangles.size());
        EXPECT_EQ(together[i].triangles, alone[i].triangles);
        EXPECT_TRUE(testing_support::samePositionBits(together[i].positions, alone[i].positions));
    }
}

} // namespace
} // namespace orvenna
