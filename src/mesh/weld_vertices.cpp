#include "mesh/weld_vertices.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Grid cells eight tolerances wide: a query reads the neighbouring cells only near a
// face of its own.
constexpr double kWeldCell = 8 * kMeshTolerance;

double l1Distance(const Vec3& p, const Vec3& q) {
    return absolute(p.x - q.x) + absolute(p.y - q.y) + absolute(p.z - q.z);
}

// The index map's entry of every vertex a triangle uses: the vertex itself (referenced
// vertices are their own representatives); the others stay unreferenced.
void markReferenced(const Triangle* triangles, std::size_t triangleCount, std::int32_t* map) {
    for (std::size_t t = 0; t < triangleCount; ++t) {
        map[static_cast<std::size_t>(triangles[t].a)] = triangles[t].a;
        map[static_cast<std::size_t>(triangles[t].b)] = triangles[t].b;
        map[static_cast<std::size_t>(triangles[t].c)] = triangles[t].c;
    }
}

// Renumbers after the merge pass: a representative takes the next new index, and its
// position moves down to it (in place: the new index is never above the old one); a
// merged vertex takes the new index of the vertex it points to, which lies before it
// and is already renumbered (a representative, or a vertex that itself took its
// representative's new index). Then the triangles likewise in place, those that lose
// a corner dropped. Returns the new position count and sets triangleCount.
std::size_t renumber(Vec3* positions, std::size_t n, Triangle* triangles, std::size_t& triangleCount,
                     std::int32_t* map) {
    std::int32_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] == static_cast<std::int32_t>(i)) {
            positions[static_cast<std::size_t>(next)] = positions[i];
            map[i] = next++;
        } else if (map[i] != kUnreferenced) {
            map[i] = map[static_cast<std::size_t>(map[i])];
        }
    }
    std::size_t kept = 0;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const Triangle& o = triangles[t];
        const Triangle r(map[static_cast<std::size_t>(o.a)], map[static_cast<std::size_t>(o.b)],
                         map[static_cast<std::size_t>(o.c)]);
        if (r.a != r.b && r.b != r.c && r.c != r.a) triangles[kept++] = r;
    }
    triangleCount = kept;
    return static_cast<std::size_t>(next);
}

std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

bool sameBits(const Vec3& p, const Vec3& q) {
    return bitsOf(p.x) == bitsOf(q.x) && bitsOf(p.y) == bitsOf(q.y) && bitsOf(p.z) == bitsOf(q.z);
}

// Points every referenced vertex whose finite position has the bits of an earlier
// referenced vertex's at the first of them, before the merge pass, so that the
// neighbour search never sees it. The result is the merge pass's own: with f the
// first vertex at position P and j a later one at P, the vertex that absorbs f (f
// itself when f stays a representative) absorbs j at the same moment. A vertex k < f
// that absorbs j in the scan finds f at the same distance (the same bits) while f is
// still a representative, so it absorbs f too; and when f stays a representative, j is
// still one at f's turn and lies at distance 0. So j ends with f's representative and
// never scans (it is absorbed before its turn), and nothing else depends on it: the
// renumbering follows j -> f -> f's representative. Only finite positions: two equal
// infinities lie at a NaN distance and never merge. (Marching cubes gives most edge
// vertices in up to four cells, with the same bits in most of them.)
void pointExactRepeatsAtTheFirst(const std::vector<Vec3>& positions, std::int32_t* map) {
    const std::size_t n = positions.size();
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    std::vector<std::int32_t> slots(size, -1);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 4096 == 0) checkCancelled();
        if (map[i] != static_cast<std::int32_t>(i)) continue;
        const Vec3& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        std::uint64_t h = bitsOf(p.x) * 0x9E3779B97F4A7C15ull;
        h ^= (bitsOf(p.y) + (h >> 29)) * 0xC2B2AE3D27D4EB4Full;
        h ^= (bitsOf(p.z) + (h >> 32)) * 0x165667B19E3779F9ull;
        std::size_t s = static_cast<std::size_t>(h ^ (h >> 31)) & mask;
        while (slots[s] >= 0 && !sameBits(positions[static_cast<std::size_t>(slots[s])], p)) s = (s + 1) & mask;
        if (slots[s] >= 0)
            map[i] = slots[s];
        else
            slots[s] = static_cast<std::int32_t>(i);
    }
}

} // namespace

std::size_t weldSmallMesh(Vec3* positions, std::size_t n, Triangle* triangles, std::size_t& triangleCount) {
    std::array<std::int32_t, kWeldSmallMeshLimit> map;
    std::fill(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(n), kUnreferenced);
    markReferenced(triangles, triangleCount, map.data());
    // Each representative, in ascending order, absorbs the later representatives in
    // reach: every pair compared directly.
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] != static_cast<std::int32_t>(i)) continue;
        for (std::size_t j = i + 1; j < n; ++j)
            if (map[j] == static_cast<std::int32_t>(j) && l1Distance(positions[i], positions[j]) <= kMeshTolerance)
                map[j] = static_cast<std::int32_t>(i);
    }
    return renumber(positions, n, triangles, triangleCount, map.data());
}

void weldVertices(TriMesh& mesh, ThreadTeam* team) {
    const std::size_t n = mesh.positions.size();
    if (n <= kWeldSmallMeshLimit) {
        std::size_t triangleCount = mesh.triangles.size();
        const std::size_t kept = weldSmallMesh(mesh.positions.data(), n, mesh.triangles.data(), triangleCount);
        mesh.positions.resize(kept);
        mesh.triangles.resize(triangleCount);
        return;
    }
    std::vector<std::int32_t> largeMap(n, kUnreferenced);
    std::int32_t* const map = largeMap.data();
    markReferenced(mesh.triangles.data(), mesh.triangles.size(), map);
    pointExactRepeatsAtTheFirst(mesh.positions, map);

    // Merge pass: each representative, in ascending order, absorbs the later
    // representatives in reach. Whether j joins i depends only on i, j and j's entry at
    // that moment, so narrowing the candidates down with a grid makes exactly the
    // merges of the full scan (weldSmallMesh).
    auto tryMerge = [&](std::size_t i, std::size_t j) {
        if (j > i && map[j] == static_cast<std::int32_t>(j) &&
            l1Distance(mesh.positions[i], mesh.positions[j]) <= kMeshTolerance)
            map[j] = static_cast<std::int32_t>(i);
    };
    {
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

    std::size_t triangleCount = mesh.triangles.size();
    const std::size_t kept = renumber(mesh.positions.data(), n, mesh.triangles.data(), triangleCount, map);
    mesh.positions.resize(kept);
    mesh.triangles.resize(triangleCount);
    // A large mesh gives its spare room back, as new arrays of the kept size would.
    mesh.positions.shrink_to_fit();
    mesh.triangles.shrink_to_fit();
}

} // namespace orvenna
