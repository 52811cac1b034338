#include "mesh/weld_vertices.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "control/call_control.h"
#include "geometry/point_grid.h"
#include "geometry/scalar.h"

namespace orvenna {
namespace {

// Index-map entry of a vertex that no triangle uses. Representatives and new indices
// are never negative.
constexpr std::int32_t kUnreferenced = -1;

// Up to this many positions the merge pass compares every pair directly.
constexpr std::size_t kFullScanLimit = 64;

double l1Distance(const Vec3& p, const Vec3& q) {
    return absolute(p.x - q.x) + absolute(p.y - q.y) + absolute(p.z - q.z);
}

} // namespace

void weldVertices(TriMesh& mesh) {
    const std::size_t n = mesh.positions.size();
    std::vector<std::int32_t> map(n, kUnreferenced);

    // Referenced vertices are their own representatives.
    for (const Triangle& t : mesh.triangles) {
        map[static_cast<std::size_t>(t.a)] = t.a;
        map[static_cast<std::size_t>(t.b)] = t.b;
        map[static_cast<std::size_t>(t.c)] = t.c;
    }

    // Merge pass: each representative, in ascending order, absorbs the later
    // representatives in reach. Whether j joins i depends only on i, j and j's entry at
    // that moment, so narrowing the candidates down with a grid (for meshes where the
    // full scan would cost) makes exactly the merges of the full scan.
    auto tryMerge = [&](std::size_t i, std::size_t j) {
        if (j > i && map[j] == static_cast<std::int32_t>(j) &&
            l1Distance(mesh.positions[i], mesh.positions[j]) <= kMeshTolerance)
            map[j] = static_cast<std::int32_t>(i);
    };
    if (n <= kFullScanLimit) {
        for (std::size_t i = 0; i < n; ++i) {
            if (map[i] != static_cast<std::int32_t>(i)) continue;
            for (std::size_t j = i + 1; j < n; ++j) tryMerge(i, j);
        }
    } else {
        // An L1 distance within the tolerance bounds every coordinate difference by it.
        // A large mesh takes a while: a cancelled call stops here (nothing is changed yet).
        PointGrid grid(2 * kMeshTolerance);
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 4096 == 0) checkCancelled();
            if (map[i] == static_cast<std::int32_t>(i)) grid.insert(static_cast<std::int32_t>(i), mesh.positions[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 4096 == 0) checkCancelled();
            if (map[i] != static_cast<std::int32_t>(i)) continue;
            grid.forEachNear(mesh.positions[i], [&](std::int32_t j) { tryMerge(i, static_cast<std::size_t>(j)); });
        }
    }

    std::vector<Vec3> positions;
    for (std::size_t i = 0; i < n; ++i)
        if (map[i] == static_cast<std::int32_t>(i)) positions.push_back(mesh.positions[i]);

    // Renumber: a representative takes the next new index, a merged vertex the new
    // index of its representative (which lies before it and is already renumbered).
    std::int32_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] == static_cast<std::int32_t>(i))
            map[i] = next++;
        else if (map[i] != kUnreferenced)
            map[i] = map[static_cast<std::size_t>(map[i])];
    }

    std::vector<Triangle> triangles;
    triangles.reserve(mesh.triangles.size());
    for (const Triangle& t : mesh.triangles) {
        const Triangle r(map[static_cast<std::size_t>(t.a)], map[static_cast<std::size_t>(t.b)],
                         map[static_cast<std::size_t>(t.c)]);
        if (r.a != r.b && r.b != r.c && r.c != r.a) triangles.push_back(r);
    }

    mesh.positions = std::move(positions);
    mesh.triangles = std::move(triangles);
}

} // namespace orvenna
