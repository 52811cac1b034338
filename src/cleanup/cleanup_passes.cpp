#include "cleanup/cleanup_passes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/scalar.h"
#include "mesh/edge_use_table.h"
#include "mesh/vertex_collapse.h"
#include "mesh/weld_vertices.h"

namespace orvenna {
namespace {

// An edge is short when its squared length is below kMeshTolerance squared.
constexpr double kShortEdgeSquared = 1e-12;
// A triangle with a corner this close to z = 0 touches the mirror plane.
constexpr double kMirrorPlaneDistance = 1e-6;

const Vec3& position(const TriMesh& mesh, std::int32_t v) { return mesh.positions[static_cast<std::size_t>(v)]; }

bool isShort(const TriMesh& mesh, std::int32_t u, std::int32_t v) {
    return squaredLength(difference(position(mesh, u), position(mesh, v))) < kShortEdgeSquared;
}

double doubledArea(const TriMesh& mesh, const Triangle& t) {
    const Vec3& a = position(mesh, t.a);
    return length(cross(difference(position(mesh, t.b), a), difference(position(mesh, t.c), a)));
}

// For every vertex, whether it lies on a boundary edge: whether some vertex j has a
// use count of exactly 1 with it in the edge-use table of the triangles. The table is
// not built: every triangle adds 1 to the counts of its six ordered pairs
// (forEachOrderedPair), so the pairs that occur exactly once are the entries of 1.
std::vector<bool> boundaryVertices(std::size_t vertexCount, const std::vector<Triangle>& triangles) {
    std::vector<std::uint64_t> pairs;
    pairs.reserve(6 * triangles.size());
    auto add = [&](std::int32_t u, std::int32_t v) {
        pairs.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(u)) << 32 |
                        static_cast<std::uint32_t>(v));
    };
    for (const Triangle& t : triangles)
        forEachOrderedPair(t, add);
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> onBoundary(vertexCount, false);
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t end = i + 1;
        while (end < pairs.size() && pairs[end] == pairs[i])
            ++end;
        if (end - i == 1) onBoundary[static_cast<std::size_t>(pairs[i] >> 32)] = true;
        i = end;
    }
    return onBoundary;
}

// Whether triangle t is small and needle-shaped enough to be removed; minArea is the
// area fraction times the mean doubled area.
bool isSliverCandidate(const TriMesh& mesh, const Triangle& t, double minArea, double shapeThreshold,
                       bool keepMirrorPlane) {
    const double area = doubledArea(mesh, t);
    if (minArea != 0) {
        if (minArea <= area) return false;
    } else if (area == 0) {
        return true;
    }

    const Vec3& pa = position(mesh, t.a);
    const Vec3& pb = position(mesh, t.b);
    const Vec3& pc = position(mesh, t.c);
    if (keepMirrorPlane && (absolute(pa.z) < kMirrorPlaneDistance || absolute(pb.z) < kMirrorPlaneDistance ||
                            absolute(pc.z) < kMirrorPlaneDistance))
        return false;

    const double l1 = length(difference(pb, pa));
    const double l2 = length(difference(pc, pb));
    const double l3 = length(difference(pa, pc));
    const double perimeter = l1 + l2 + l3;
    return perimeter != 0 &&
           (shapeThreshold > l1 / perimeter || shapeThreshold > l2 / perimeter || shapeThreshold > l3 / perimeter);
}

} // namespace

void cleanMesh(TriMesh& mesh, bool collapse) {
    if (collapse)
        collapseShortEdges(mesh);
    else
        weldVertices(mesh);
}

void collapseShortEdges(TriMesh& mesh) {
    bool changed = true;
    while (changed) {
        changed = false;
        // A merge shifts the triangle array: the count is read again for every slot.
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            const Triangle tri = mesh.triangles[t];
            if (isShort(mesh, tri.a, tri.b) && collapseToNearestNeighbour(mesh, tri.a, tri.b, false))
                changed = true;
            else if (isShort(mesh, tri.b, tri.c) && collapseToNearestNeighbour(mesh, tri.b, tri.c, false))
                changed = true;
            else if (isShort(mesh, tri.c, tri.a) && collapseToNearestNeighbour(mesh, tri.c, tri.a, false))
                changed = true;
        }
    }
}

void removeInteriorVertices(TriMesh& mesh) {
    collapseShortEdges(mesh);
    // Which vertices lie on a boundary edge changes only with the triangles, that is
    // after a collapse; the flags are taken anew then.
    std::vector<bool> onBoundary = boundaryVertices(mesh.positions.size(), mesh.triangles);
    std::size_t i = 0;
    while (i < mesh.positions.size()) {
        if (!onBoundary[i] && collapseToNearestNeighbour(mesh, static_cast<std::int32_t>(i), -1, false)) {
            onBoundary = boundaryVertices(mesh.positions.size(), mesh.triangles);
            i = 0;
        } else {
            ++i;
        }
    }
}

void removeSliverTriangles(TriMesh& mesh, double areaFraction, double shapeThreshold, bool keepMirrorPlane) {
    collapseShortEdges(mesh);
    if (mesh.triangles.empty()) return;

    double total = 0;
    for (const Triangle& t : mesh.triangles) total += doubledArea(mesh, t);
    const double minArea = areaFraction * (total / static_cast<double>(mesh.triangles.size()));

    std::size_t i = 0;
    while (i < mesh.triangles.size()) {
        if (isSliverCandidate(mesh, mesh.triangles[i], minArea, shapeThreshold, keepMirrorPlane) &&
            removeSmallTriangle(mesh, static_cast<std::int32_t>(i), -1, keepMirrorPlane))
            i = 0;
        else
            ++i;
    }
}

} // namespace orvenna
