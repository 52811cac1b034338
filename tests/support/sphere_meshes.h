#pragma once

#include "geometry/vec3.h"
#include "mesh/display_mesh.h"

namespace orvenna::testing_support {

// A closed icosphere as the display mesh assembly leaves it: the icosahedron with
// every triangle split into four `subdivisions` times (20 * 4^s triangles,
// 10 * 4^s + 2 vertices), vertices on the sphere of the given radius about the
// origin, triangles counter-clockwise seen from outside, computed normals, texCoords
// ((x + 1) / 2, (y + 1) / 2, 0) and per-vertex colours that vary with the direction d:
// 255 * (0.55 + 0.45 * d) per channel, truncated (25 to 255; blue at least 140 on the
// half z >= 0 that faces a viewer on +z).
DisplayMesh icosphereMesh(int subdivisions, double radius);

// The same subdivided sphere scaled by radii along x, y and z (an ellipsoid with
// those semi-axes), coloured by the direction before scaling, with the normals and
// texture coordinates of its scaled shape.
DisplayMesh ellipsoidMesh(int subdivisions, const Vec3& radii);

} // namespace orvenna::testing_support
