#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// Index of the first position exactly equal to point (x, y and z compare equal, so
// 0.0 matches -0.0 and a NaN matches nothing); otherwise point is appended and its new
// index returned.
std::int32_t findOrAddVertex(std::vector<Vec3>& positions, const Vec3& point);

// Merges vertex a into vertex b along an edge they share: the triangles naming both
// are erased, b replaces a in the others, vertex a is erased and every vertex index
// above a drops by one. Refused (false, mesh unchanged) when a = b, when a and b share
// no triangle, or when some other triangle of a would, with b in place of a, have a
// corner whose squared distance to the opposite side is below 1e-6.
// a and b must be vertex indices of the mesh; triangle indices are not checked.
bool collapseVertex(TriMesh& mesh, std::int32_t a, std::int32_t b);

// Merges key into target with collapseVertex; with target = -1, into the nearest
// neighbour of key (sharing a triangle with it) that accepts the merge, trying farther
// neighbours when a merge is refused. With keepMirrorPlane, a key with |z| < 1e-7 is
// never moved. True when a merge was made; false leaves the mesh unchanged.
bool collapseToNearestNeighbour(TriMesh& mesh, std::int32_t key, std::int32_t target, bool keepMirrorPlane);

// Merges vertex a, a corner of triangle t, into the nearer of the triangle's other two
// corners, or into the farther one when that is refused. False (mesh unchanged) when a
// is not a corner of t or no merge is accepted. t must be a triangle index.
bool collapseTriangleCorner(TriMesh& mesh, std::int32_t t, std::int32_t a, bool keepMirrorPlane);

// Removes triangle t by merging one of its corners into another: corner a when a is
// not -1, otherwise the corners in the order of the smallest sum of squared lengths
// of the two sides that meet there. True when a merge was made; false leaves the mesh
// unchanged (also when a side length is not a number). t must be a triangle index.
bool removeSmallTriangle(TriMesh& mesh, std::int32_t t, std::int32_t a, bool keepMirrorPlane);

} // namespace orvenna
