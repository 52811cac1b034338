#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvenna {

// Exact tests of whether the triangles of a surface cross one another. Every sign is
// that of an exact determinant (orientation predicates evaluated in double precision,
// falling back to exact expansion arithmetic when the rounded value cannot decide), so
// a touching counts as a meeting and nothing depends on rounding. Shared by the
// tests' mesh checks and the command-line host's info command; it depends on nothing
// but the standard library.

using SurfacePoint = std::array<double, 3>;

// The sign (-1, 0 or 1) of the determinant of (b - a, c - a, d - a): 0 when the four
// points lie in one plane; swapping two arguments flips it.
int orientation3d(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c, const SurfacePoint& d);

// Whether the closed triangles abc and pqr have a point in common. Degenerate
// triangles (collinear or coincident corners) count as the segment or point they are.
// Coordinates must be finite.
bool trianglesMeet(const std::array<SurfacePoint, 3>& abc, const std::array<SurfacePoint, 3>& pqr);

// The pairs of faces (indices into faces, lower first, ascending) that meet although
// they have no corner in common: faces that share a vertex or an edge are neighbours
// and never count. positions holds x, y, z of each of the vertexCount vertices; a face
// is a list of corner indices (a polygon of more than three corners is split into a fan
// from its first corner). Faces with fewer than three corners, a corner out of range or
// a corner that is not finite are left out. Runs a uniform grid over the faces' boxes,
// so a surface of evenly sized faces takes about linear time.
std::vector<std::pair<std::int64_t, std::int64_t>>
selfIntersectingFacePairs(const std::vector<double>& positions,
                          const std::vector<std::vector<std::int64_t>>& faces);

} // namespace orvenna
