#pragma once

#include <array>

#include "geometry/vec3.h"

namespace orvenna {

// Exact predicates on points of doubles: each sign is that of the exact determinant
// (evaluated in double precision, then in exact expansion arithmetic when rounding
// cannot decide), so the answers never depend on rounding. Coordinates must be finite.

// The sign (-1, 0 or 1) of the determinant of (b - a, c - a, d - a): 0 when the four
// points lie in one plane.
int exactOrientation(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);

// Whether the closed triangles abc and pqr have a point in common (touching counts).
// A degenerate triangle counts as the segment or point it is.
bool closedTrianglesMeet(const std::array<Vec3, 3>& abc, const std::array<Vec3, 3>& pqr);

} // namespace orvenna
