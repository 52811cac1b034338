#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// Delaunay triangulation of the points' x-y coordinates, covering their convex hull.
// Each point is first jittered by two values of crtRand() (x, then y), each in
// [-0.001, 0.001), which breaks ties of co-circular and collinear points; the
// generator's sequence therefore advances by two per point, also for fewer than three
// points. out is emptied and receives the triangles ordered by smallest index, then
// second, then third; each starts with its smallest index and is clockwise (x right,
// y up). Examines every triple against every point: fourth order in the point count.
// A point with a NaN coordinate is in no triangle (it still draws its jitter).
void delaunayTriangulate(const std::vector<Vec3>& points, std::vector<Triangle>& out);

// Keeps the triangles that lie inside the closed polygon of the first polygonCount
// points: a triangle goes when one of its edges between two non-polygon points crosses
// a polygon edge (segmentsCross, clearance 1e-6) or when its centroid is outside the
// polygon (pointInPolygon); survivors keep their order and corner order, and then
// removeZeroAreaTriangles runs on them. out is emptied first. Needs
// 0 <= polygonCount <= points.size() and every triangle index in points.
void keepInsideTriangles(const std::vector<Vec3>& points, const std::vector<Triangle>& triangles,
                         std::int32_t polygonCount, std::vector<Triangle>& out);

// Whether the planar segments p1-p2 and q1-q2 cross properly: not parallel, the
// crossing at parameters s (along p) and t (along q) both within [0.01, 0.99], and the
// crossing farther than clearance from all four endpoints. When both parameters are in
// range, the crossing (z = 0) is written to crossing, whatever the result.
bool segmentsCross(const Vec3& p1, const Vec3& p2, const Vec3& q1, const Vec3& q2, double clearance, Vec3& crossing);

// Even-odd test of q against the closed polygon of the first n points (x and y only),
// with a ray towards +x; an edge counts over the half-open range of y from its lower
// end (included) to its upper end (excluded), so horizontal edges never count. False
// for n <= 0. Needs n <= points.size().
bool pointInPolygon(const std::vector<Vec3>& points, std::int32_t n, const Vec3& q);

// Removes, in place and keeping the order of the rest, every triangle whose corners
// span a zero cross product (in 3D, unjittered positions); a NaN area keeps the triangle.
void removeZeroAreaTriangles(const std::vector<Vec3>& points, std::vector<Triangle>& triangles);

} // namespace orvenna
