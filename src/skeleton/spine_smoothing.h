#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// One flag per position: true when every edge at the vertex is used by exactly two
// triangles. A vertex on an edge used once (the outline) or more than twice is not
// interior; a vertex that no triangle uses counts as interior. Only the number of
// positions is read. Every triangle index must name a position.
std::vector<bool> interiorVertexFlags(const std::vector<Vec3>& positions,
                                      const std::vector<Triangle>& triangles);

// The edges whose two ends are both interior, each undirected edge once, as pairs
// (f, e) in the order first met: triangles in order, and within each the edges
// (b, c), (c, a), (a, b).
std::vector<std::pair<std::int32_t, std::int32_t>> interiorEdges(const std::vector<Vec3>& positions,
                                                                 const std::vector<Triangle>& triangles);

// One smoothing step: every interior vertex with interior neighbours (along edges whose
// ends are both interior) moves halfway toward the mean of those neighbours, all means
// taken from the positions before the step. Other vertices stay.
void smoothSpineStep(std::vector<Vec3>& positions, const std::vector<Triangle>& triangles);

// Straightens the spine: ten steps, each moving every interior vertex that has interior
// neighbours halfway toward the mean of their positions before the step. Outline
// vertices never move; the triangles are only read.
void smoothSpine(std::vector<Vec3>& positions, const std::vector<Triangle>& triangles);

// Appends every interior vertex, in ascending order, to centres, and its Euclidean
// distance to the nearest vertex that is not interior (100000 when there is none), as
// a 32-bit float, to radii.
void spineRadii(const std::vector<Vec3>& positions, const std::vector<Triangle>& triangles,
                std::vector<Vec3>& centres, std::vector<float>& radii);

} // namespace orvenna
