#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "surface/tri_mesh.h"

namespace orvenna {

// Index of the first position exactly equal to point (x, y and z compare equal, so
// 0.0 matches -0.0 and a NaN matches nothing); otherwise point is appended and its new
// index returned.
std::int32_t findOrAddVertex(std::vector<Vec3>& positions, const Vec3& point);

} // namespace orvenna
