/*
 * Checks display meshes for tests, by counting edge uses, comparing raw bytes, or passing faces to
 * the surface topology and self-intersection routines. The edge-count path splits quads into
 * triangles and ignores winding. The topology path keeps quads whole and also checks orientation.
 * The expect functions turn these results into gtest failures, while the others return them to the
 * caller.
 */
#include "support/mesh_checks.h"

#include <cstdint>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

namespace orvenna::testing_support {

std::map<std::pair<int, int>, int> edgeUseCounts(const std::vector<Triangle>& triangles) {
    std::map<std::pair<int, int>, int> uses;
    for (const Triangle& t : triangles) {
        const int v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            int a = v[k], b = v[(k + 1) % 3];
            // Ordering the ends gives both directions one key, so (5, 2) and (2, 5) count together
            // and winding is lost. A triangle {1, 1, 2} counts (1, 2) twice and (1, 1) once.
            if (a > b) std::swap(a, b);
            ++uses[{a, b}];
        }
    }
    return uses;
}

ManifoldReport manifoldReport(const std::vector<Triangle>& triangles, const std::vector<Quad>& quads) {
    std::vector<Triangle> all = triangles;
    for (const Quad& q : quads) {
        // The two halves use the diagonal once each, so it does not show up as open. Each split
        // adds one edge and one face, which cancel in the Euler characteristic: a cube of six
        // quads gives 8 - 18 + 12 = 2.
        all.emplace_back(q[0], q[1], q[2]);
        all.emplace_back(q[0], q[2], q[3]);
    }
    ManifoldReport report;
    const auto uses = edgeUseCounts(all);
    std::set<int> vertices;
    for (const Triangle& t : all) vertices.insert({t.a, t.b, t.c});
    report.edges = uses.size();
    for (const auto& [edge, count] : uses) {
        if (count == 1) ++report.openEdges;
        if (count >= 3) ++report.crowdedEdges;
    }
    // The sizes are unsigned, so they are cast before subtracting; the intermediate or final value
    // can be negative.
    report.eulerCharacteristic =
        static_cast<long>(vertices.size()) - static_cast<long>(uses.size()) + static_cast<long>(all.size());
    return report;
}

void expectClosedManifold(const DisplayMesh& mesh) {
    const ManifoldReport r = manifoldReport(mesh.triangles, mesh.quads);
    // Without this check an empty mesh would pass, having no open or crowded edges.
    EXPECT_GT(r.edges, 0u) << "no faces";
    EXPECT_EQ(r.openEdges, 0u) << "edges used by one face only";
    EXPECT_EQ(r.crowdedEdges, 0u) << "edges used by three or more faces";
}

namespace {

template <class T>
std::string arrayDifference(const char* name, const std::vector<T>& a, const std::vector<T>& b) {
    // Equal lengths are established first, so the loop can index b with a's range.
    if (a.size() != b.size())
        return std::string(name) + ": " + std::to_string(a.size()) + " against " + std::to_string(b.size()) +
               " elements";
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return std::string(name) + "[" + std::to_string(i) + "]";
    return "";
}

} // namespace

std::string firstDifference(const DisplayMesh& a, const DisplayMesh& b) {
    const std::string differences[] = {
        arrayDifference("positions", a.positions, b.positions),
        arrayDifference("triangles", a.triangles, b.triangles),
        arrayDifference("quads", a.quads, b.quads),
        arrayDifference("red", a.red, b.red),
        arrayDifference("green", a.green, b.green),
        arrayDifference("blue", a.blue, b.blue),
        arrayDifference("texCoords", a.texCoords, b.texCoords),
        arrayDifference("vertexNormals", a.vertexNormals, b.vertexNormals),
        arrayDifference("triangleNormals", a.triangleNormals, b.triangleNormals),
        arrayDifference("quadNormals", a.quadNormals, b.quadNormals),
    };
    for (const std::string& d : differences)
        if (!d.empty()) return d;
    return "";
}

bool samePositionBits(const std::vector<Vec3>& l, const std::vector<Vec3>& r) {
    // An empty vector's data() may be null, which memcmp must not be given even for zero bytes.
    return l.size() == r.size() &&
           (l.empty() || std::memcmp(l.data(), r.data(), l.size() * sizeof(Vec3)) == 0);
}

SurfaceTopology meshTopology(const DisplayMesh& mesh) {
    std::vector<std::vector<std::int64_t>> faces;
    faces.reserve(mesh.triangles.size() + mesh.quads.size());
    for (const Triangle& t : mesh.triangles)
        faces.push_back({t.a, t.b, t.c});
    // Face number i at or above triangles.size() is therefore quad i - triangles.size().
    for (const Quad& q : mesh.quads)
        faces.push_back({q[0], q[1], q[2], q[3]});
    return surfaceTopology(static_cast<std::int64_t>(mesh.positions.size()), faces);
}

std::vector<std::pair<std::int64_t, std::int64_t>> selfIntersections(const DisplayMesh& mesh) {
    std::vector<std::vector<std::int64_t>> faces;
    faces.reserve(mesh.triangles.size() + mesh.quads.size());
    for (const Triangle& t : mesh.triangles)
        faces.push_back({t.a, t.b, t.c});
    for (const Quad& q : mesh.quads)
        faces.push_back({q[0], q[1], q[2], q[3]});
    std::vector<double> positions;
    positions.reserve(3 * mesh.positions.size());
    // Flattened so that vertex i starts at 3 * i, keeping the indices in faces valid.
    for (const Vec3& p : mesh.positions) {
        positions.push_back(p.x);
        positions.push_back(p.y);
        positions.push_back(p.z);
    }
    return selfIntersectingFacePairs(positions, faces);
}

void expectClosedTwoManifold(const DisplayMesh& mesh) {
    const SurfaceTopology t = meshTopology(mesh);
    EXPECT_TRUE(t.closedTwoManifold() && t.misorientedEdges == 0) << describeSurface(t);
}

} // namespace orvenna::testing_support
