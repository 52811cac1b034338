#pragma once

#include <vector>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// The outline points in order, without those whose squared 3D distance to a point
// already kept is below 0.001 (closer than about 0.0316): the first of close points
// survives.
std::vector<Vec3> deduplicateContour(const std::vector<Vec3>& contour);

// The skeleton spheres of a closed outline (drawing order, the last point joining the
// first; planar tests read x and y only): centres on the pruned, smoothed chordal axis
// and, per centre, its distance to the nearest vertex of the cleaned outline. Both
// outputs are emptied first and come out of equal length; they stay empty when fewer
// than three points survive the de-duplication (a point is dropped when its squared 3D
// distance to a point already kept is below 0.001, see deduplicateContour) or the
// cleaned triangulation is empty. Uses the module's shared pruning state: one run at a time.
void buildContourSkeleton(const std::vector<Vec3>& contour, std::vector<Vec3>& centres,
                          std::vector<float>& radii);

// The second half of buildContourSkeleton: from a cleaned triangulation of the outline
// (every index naming a position) to the spheres: prune, re-triangulate around the
// axis, smooth the spine and measure it. A mesh of three vertices gives one sphere at
// the centroid of its vertices, with the distance to the nearest of them; a mesh of
// fewer gives none. Both outputs are emptied first. The shared pruning state is
// reset at the start and emptied on return, also when the call fails.
void skeletonFromMesh(const TriMesh& mesh, std::vector<Vec3>& centres, std::vector<float>& radii);

} // namespace orvenna
