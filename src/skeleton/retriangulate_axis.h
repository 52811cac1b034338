#pragma once

#include <cstdint>

#include "mesh/tri_mesh.h"
#include "skeleton/prune_branches.h"

namespace orvenna {

// Triangulates the outline of mesh anew around its pruned chordal axis, from the
// tables that pruneBranches left in state for this mesh. out is replaced: its positions
// start as a copy of mesh's (every outline vertex keeps its index), new points
// (midpoints, fan centres, centroids) are appended once each through findOrAddVertex,
// and its triangles come from five passes over mesh's triangles in ascending order:
// unpruned tips, unpruned sleeves, pruned tips, pruned sleeves, junctions. Triangles
// with three boundary edges produce nothing. out must be another mesh than mesh.
// Throws InternalError when state was not built for mesh.
void retriangulateAxis(const TriMesh& mesh, const PruneState& state, TriMesh& out);

// Appends to out the two triangles that split the quadrilateral a, b, d, c (a and b the
// ends of an outline edge, c and d the points across from a and b) along the diagonal
// whose halves have the more nearly equal 3D areas: (a, c, d) and (a, b, d) for the
// diagonal a-d when its imbalance is strictly smaller, otherwise (c, a, b) and
// (c, d, b). All four indices name positions of out.
void splitQuad(TriMesh& out, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

} // namespace orvenna
