#include "mesh/weld_vertices.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/call_control.h"
#include "control/thread_pool.h"
#include "geometry/point_grid.h"
#include "geometry/scalar.h"

namespace orvenna {
namespace {

// Index-map entry of a vertex that no triangle uses. Representatives and new indices
// are never negative.
constexpr std::int32_t kUnreferenced = -1;

// Up to this many positions the merge pass compares every pair directly.
constexpr std::size_t kFullScanLimit = 64;
// Grid cells eight tolerances wide: a query reads the neighbouring cells only near a
// face of its own.
constexpr double kWeldCell = 8 * kMeshTolerance;

double l1Distance(const Vec3& p, const Vec3& q) {
    return absolute(p.x - q.x) + absolute(p.y - q.y) + absolute(p.z - q.z);
}

} // namespace

void weldVertices(TriMesh& mesh, ThreadTeam* team) {
    const std::size_t n = mesh.positions.size();
    // Small meshes (one marching-cubes cell) keep the index map on the stack.
    std::array<std::int32_t, kFullScanLimit> smallMap;
    std::vector<std::int32_t> largeMap;
    if (n > kFullScanLimit) largeMap.resize(n);
    std::int32_t* const map = n > kFullScanLimit ? largeMap.data() : smallMap.data();
    std::fill(map, map + n, kUnreferenced);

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
        // An L1 distance within the tolerance bounds every coordinate difference by it
        // (and the grid's slack covers the rounding of the sum). A large mesh takes a
        // while: a cancelled call stops here (nothing is changed yet).
        PointGrid grid(kWeldCell, kMeshTolerance);
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 4096 == 0) checkCancelled();
            if (map[i] == static_cast<std::int32_t>(i)) grid.insert(static_cast<std::int32_t>(i), mesh.positions[i]);
        }
        if (team == nullptr || team->size() < 2) {
            for (std::size_t i = 0; i < n; ++i) {
                if (i % 4096 == 0) checkCancelled();
                if (map[i] != static_cast<std::int32_t>(i)) continue;
                grid.forEachNear(mesh.positions[i], [&](std::int32_t j) { tryMerge(i, static_cast<std::size_t>(j)); });
            }
        } else {
            // The threads find, for every representative i, the later representatives
            // in reach (the map as it is before any merge: a vertex that is not a
            // representative now never becomes one), each piece of i in ascending
            // order. The merges then run on this thread, piece after piece: i's pairs
            // come after those of every earlier vertex, so each test sees the map the
            // scan above would.
            struct Pair {
                std::int32_t i, j;
            };
            const std::int64_t pieceCount = 8 * static_cast<std::int64_t>(team->size());
            std::vector<std::vector<Pair>> pieces(static_cast<std::size_t>(pieceCount));
            const auto count = static_cast<std::int64_t>(n);
            team->run(pieceCount, [&](std::int64_t p) {
                std::vector<Pair>& pairs = pieces[static_cast<std::size_t>(p)];
                const auto begin = static_cast<std::size_t>(count * p / pieceCount);
                const auto end = static_cast<std::size_t>(count * (p + 1) / pieceCount);
                for (std::size_t i = begin; i < end; ++i) {
                    if ((i - begin) % 4096 == 0) checkCancelled();
                    if (map[i] != static_cast<std::int32_t>(i)) continue;
                    grid.forEachNear(mesh.positions[i], [&](std::int32_t j) {
                        const auto at = static_cast<std::size_t>(j);
                        if (at > i && map[at] == j &&
                            l1Distance(mesh.positions[i], mesh.positions[at]) <= kMeshTolerance)
                            pairs.push_back({static_cast<std::int32_t>(i), j});
                    });
                }
            });
            for (const std::vector<Pair>& pairs : pieces)
                for (const Pair& pair : pairs)
                    if (map[static_cast<std::size_t>(pair.i)] == pair.i) tryMerge(static_cast<std::size_t>(pair.i), static_cast<std::size_t>(pair.j));
        }
    }

    // Renumber: a representative takes the next new index, and its position moves down
    // to it (in place: the new index is never above the old one); a merged vertex takes
    // the new index of its representative (which lies before it and is already
    // renumbered).
    std::int32_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] == static_cast<std::int32_t>(i)) {
            mesh.positions[static_cast<std::size_t>(next)] = mesh.positions[i];
            map[i] = next++;
        } else if (map[i] != kUnreferenced) {
            map[i] = map[static_cast<std::size_t>(map[i])];
        }
    }
    mesh.positions.resize(static_cast<std::size_t>(next));

    // Triangles likewise in place, those that lose a corner dropped.
    std::size_t kept = 0;
    for (const Triangle& t : mesh.triangles) {
        const Triangle r(map[static_cast<std::size_t>(t.a)], map[static_cast<std::size_t>(t.b)],
                         map[static_cast<std::size_t>(t.c)]);
        if (r.a != r.b && r.b != r.c && r.c != r.a) mesh.triangles[kept++] = r;
    }
    mesh.triangles.resize(kept);
    // A large mesh gives its spare room back, as new arrays of the kept size would.
    if (n > kFullScanLimit) {
        mesh.positions.shrink_to_fit();
        mesh.triangles.shrink_to_fit();
    }
}

} // namespace orvenna
