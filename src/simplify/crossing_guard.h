#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "simplify/adjacency_mesh.h"

namespace orvenna {

// Stands for the vertex a planned change would add (a collapse's midpoint).
constexpr std::int32_t kPlannedVertex = -2;

// A face that a change of the working mesh would add: its corners (vertex indices, or
// kPlannedVertex) and their positions.
struct PlannedFace {
    std::array<std::int32_t, 3> corners;
    std::array<Vec3, 3> points;
};

// Whether a planned face would meet (exactly: touching counts) a face of the working
// mesh, so that the change would make the surface cross itself. Faces in leaving
// (those the change removes), faces that share a corner with the planned face and
// faces with a corner that is not finite are not asked; nor is a planned face with a
// corner that is not finite. The faces are found through a grid of their boxes that
// is kept beside the working mesh: built when first asked after a reset, then added
// to with the faces added since (positions never move, so a face's box stays), so a
// question costs about the faces near the planned ones. Changes nothing in the mesh.
bool plannedFacesCrossNearby(const std::vector<PlannedFace>& planned,
                             const std::vector<const MeshFace*>& leaving);

} // namespace orvenna
