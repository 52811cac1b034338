#include "skeleton/contour_triangulation.h"

#include <algorithm>
#include <cstddef>

#include "control/call_control.h"
#include "geometry/crt_rand.h"

namespace orvenna {
namespace {

// Largest jitter applied to a coordinate before triangulating.
constexpr double kJitter = 0.001;
// Clearance of an inner edge from the polygon outline.
constexpr double kOutlineClearance = 1e-6;
// Crossings within 1 % of a segment's end do not count.
constexpr double kSegmentStart = 0.01;
constexpr double kSegmentEnd = 0.99;

double jitter() { return (static_cast<double>(crtRand() % 1024) / 1024.0 * 2 - 1) * kJitter; }

// Delaunay triangulation by lifting: a triple of planar points is a triangle when no
// other lifted point (x, y, x^2 + y^2) lies below the plane through the three lifted
// points on the paraboloid.
class PlanarTriangulator {
public:
    struct Record {
        Vec3 p[3];
        std::int32_t index[3];
    };

    // Adds the lifted point of (x, y); discards an earlier result.
    void addPoint(double x, double y) {
        lifted_.emplace_back(x, y, x * x + y * y);
        triangulated_ = false;
        records_.clear();
    }

    // The triangles over the points added so far; computed once.
    const std::vector<Record>& triangulate() {
        if (!triangulated_) {
            compute();
            triangulated_ = true;
        }
        return records_;
    }

private:
    void compute() {
        const auto n = static_cast<std::int32_t>(lifted_.size());
        for (std::int32_t i = 0; i < n; ++i) {
            // The work left after row i falls with the cube of the points left.
            const double left = static_cast<double>(n - i) / n;
            reportProgress(1.0 - left * left * left);
            const Vec3& pi = lifted_[static_cast<std::size_t>(i)];
            for (std::int32_t j = i + 1; j < n; ++j) {
                // Each pair examines every triple with every point: a cancelled call
                // stops between pairs.
                checkCancelled();
                const Vec3& pj = lifted_[static_cast<std::size_t>(j)];
                for (std::int32_t k = i + 1; k < n; ++k) {
                    if (k == j) continue;
                    const Vec3& pk = lifted_[static_cast<std::size_t>(k)];
                    // Only clockwise (and collinear) triples, zn <= 0. A triple with a NaN
                    // coordinate has a NaN zn and is skipped too: no point could reject
                    // it, so every such triple would be listed.
                    const double zn = (pj.x - pi.x) * (pk.y - pi.y) - (pk.x - pi.x) * (pj.y - pi.y);
                    if (!(zn <= 0)) continue;
                    const double xn = (pj.y - pi.y) * (pk.z - pi.z) - (pk.y - pi.y) * (pj.z - pi.z);
                    const double yn = (pk.x - pi.x) * (pj.z - pi.z) - (pj.x - pi.x) * (pk.z - pi.z);
                    bool empty = true;
                    for (std::int32_t m = 0; m < n && empty; ++m) {
                        if (m == i || m == j || m == k) continue;
                        const Vec3& pm = lifted_[static_cast<std::size_t>(m)];
                        if ((pm.x - pi.x) * xn + (pm.y - pi.y) * yn + (pm.z - pi.z) * zn > 0) empty = false;
                    }
                    if (empty) records_.push_back({{pi, pj, pk}, {i, j, k}});
                }
            }
        }
    }

    std::vector<Vec3> lifted_;
    std::vector<Record> records_;
    bool triangulated_ = false;
};

const Vec3& point(const std::vector<Vec3>& points, std::int32_t v) { return points[static_cast<std::size_t>(v)]; }

double planarSquaredDistance(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Whether the segment u-v crosses some edge of the closed polygon of the first p points.
bool crossesOutline(const std::vector<Vec3>& points, std::int32_t p, std::int32_t u, std::int32_t v) {
    Vec3 crossing;
    for (std::int32_t q = 0; q < p; ++q)
        if (segmentsCross(point(points, u), point(points, v), point(points, q), point(points, (q + 1) % p),
                          kOutlineClearance, crossing))
            return true;
    return false;
}

} // namespace

void delaunayTriangulate(const std::vector<Vec3>& points, std::vector<Triangle>& out) {
    out.clear();
    PlanarTriangulator triangulator;
    for (const Vec3& p : points) {
        const double jx = jitter();
        const double jy = jitter();
        triangulator.addPoint(p.x + jx, p.y + jy);
    }
    for (const PlanarTriangulator::Record& r : triangulator.triangulate())
        out.emplace_back(r.index[0], r.index[1], r.index[2]);
}

void keepInsideTriangles(const std::vector<Vec3>& points, const std::vector<Triangle>& triangles,
                         std::int32_t polygonCount, std::vector<Triangle>& out) {
    out.clear();
    const std::int32_t p = polygonCount;
    for (const Triangle& t : triangles) {
        const std::int32_t edges[3][2] = {{t.a, t.b}, {t.b, t.c}, {t.c, t.a}};
        bool crosses = false;
        for (const auto& e : edges) {
            if (e[0] >= p && e[1] >= p && crossesOutline(points, p, e[0], e[1])) {
                crosses = true;
                break;
            }
        }
        if (crosses) continue;
        const Vec3 centroid = (point(points, t.a) + point(points, t.b) + point(points, t.c)) / 3;
        if (!pointInPolygon(points, p, centroid)) continue;
        out.push_back(t);
    }
    removeZeroAreaTriangles(points, out);
}

bool segmentsCross(const Vec3& p1, const Vec3& p2, const Vec3& q1, const Vec3& q2, double clearance, Vec3& crossing) {
    const double d = (q2.x - q1.x) * (p2.y - p1.y) - (q2.y - q1.y) * (p2.x - p1.x);
    if (d == 0) return false;
    const double s = -((q2.y - q1.y) * (q1.x - p1.x) - (q2.x - q1.x) * (q1.y - p1.y)) / d;
    if (s < kSegmentStart || s > kSegmentEnd) return false;
    const double t = ((p2.x - p1.x) * (q1.y - p1.y) - (q1.x - p1.x) * (p2.y - p1.y)) / d;
    if (t < kSegmentStart || t > kSegmentEnd) return false;
    crossing = Vec3(p1.x + s * (p2.x - p1.x), p1.y + s * (p2.y - p1.y), 0);
    const double c2 = clearance * clearance;
    return planarSquaredDistance(crossing, p1) > c2 && planarSquaredDistance(crossing, p2) > c2 &&
           planarSquaredDistance(crossing, q1) > c2 && planarSquaredDistance(crossing, q2) > c2;
}

bool pointInPolygon(const std::vector<Vec3>& points, std::int32_t n, const Vec3& q) {
    if (n <= 0) return false;
    bool inside = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const Vec3& pi = point(points, i);
        const Vec3& pj = point(points, i == 0 ? n - 1 : i - 1);
        const bool spans = (q.y >= pi.y && q.y < pj.y) || (q.y >= pj.y && q.y < pi.y);
        if (spans && q.x < pi.x + (pj.x - pi.x) * (q.y - pi.y) / (pj.y - pi.y)) inside = !inside;
    }
    return inside;
}

void removeZeroAreaTriangles(const std::vector<Vec3>& points, std::vector<Triangle>& triangles) {
    const auto flat = [&](const Triangle& t) {
        const Vec3& a = point(points, t.a);
        return squaredLength(cross(difference(point(points, t.b), a), difference(point(points, t.c), a))) == 0;
    };
    triangles.erase(std::remove_if(triangles.begin(), triangles.end(), flat), triangles.end());
}

} // namespace orvenna
