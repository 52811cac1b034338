#pragma once

#include <cstdint>

#include "geometry/box3.h"
#include "mesh/display_mesh.h"

namespace orvenna {

// The memory a surface sampled over box at resolution cells per unit will take while
// it is made (the two layers of samples and their column states, the cells' faces and
// vertices as they grow, the weld and the decimation's working mesh), estimated from
// the lattice before anything is allocated: faces in proportion to the areas of the
// box's sides in cells. 0 for an empty box and for a lattice past the work limit
// (which the polygoniser refuses before it allocates anything).
std::int64_t estimatedSurfaceBytes(const Box3& box, std::int32_t resolution);

// Charges estimatedSurfaceBytes against the memory limit (chargeCallBytes): throws
// MemoryLimitExceeded naming what when the command would pass it.
void chargeSurfaceMemory(const Box3& box, std::int32_t resolution, const char* what);

// The bytes the arrays of mesh take (their capacity, every array counted).
std::int64_t estimatedMeshBytes(const DisplayMesh& mesh);

} // namespace orvenna
