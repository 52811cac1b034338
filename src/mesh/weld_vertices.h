#pragma once

#include <cstddef>

#include "mesh/tri_mesh.h"

namespace orvenna {

class ThreadTeam;

// Compacts a mesh in place: vertices that no triangle uses are dropped, vertices
// within kMeshTolerance (L1 distance |dx| + |dy| + |dz|, inclusive) of an earlier
// representative are merged into it, the survivors are renumbered densely in their
// old order and triangles that lose a corner are dropped; the others keep their
// corner order. Representatives are chosen by an ascending scan (the earliest one in
// reach wins, a merged vertex is never compared again), so merging is not transitive.
// NaN positions never merge. Every triangle index must lie in 0 .. positions.size()-1.
// With a team (not null), a large mesh's neighbour search runs on its threads; the
// merges then follow in the same ascending order, so the result is the same.
void weldVertices(TriMesh& mesh, ThreadTeam* team = nullptr);

// Meshes of up to this many positions are welded by comparing every pair.
inline constexpr std::size_t kWeldSmallMeshLimit = 64;

// weldVertices on arrays (positions[0 .. n-1], n at most kWeldSmallMeshLimit, and
// triangles[0 .. triangleCount-1]), in place, without allocating: returns the kept
// position count and sets triangleCount to the kept triangle count. For one
// marching-cubes cell.
std::size_t weldSmallMesh(Vec3* positions, std::size_t n, Triangle* triangles, std::size_t& triangleCount);

} // namespace orvenna
