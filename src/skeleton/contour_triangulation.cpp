#include "skeleton/contour_triangulation.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Every triple is examined as the plain scan would, in the same order and with the
    // same arithmetic; only the search for a point that rejects it is ordered
    // differently. A triple is rejected when any point lies below its plane, whichever
    // point that is, so the result does not depend on the order of the search. The
    // point that rejected the last triple is tried first, then the outline neighbours
    // of k and j (the points come in outline order, and a triangle that is not
    // Delaunay usually has one of them in its circle), then every point in turn.
    void compute() {
        const auto n = static_cast<std::int32_t>(lifted_.size());
        const auto size = static_cast<std::size_t>(n);
        // Differences to point i, each computed once: (p_m - p_i) per coordinate.
        std::vector<double> dx(size), dy(size), dz(size);
        std::int32_t lastBlocker = -1;
        for (std::int32_t i = 0; i < n; ++i) {
            // The work left after row i falls with the cube of the points left.
            const double left = static_cast<double>(n - i) / n;
            reportProgress(1.0 - left * left * left);
            const Vec3& pi = lifted_[static_cast<std::size_t>(i)];
            for (std::size_t m = 0; m < size; ++m) {
                dx[m] = lifted_[m].x - pi.x;
                dy[m] = lifted_[m].y - pi.y;
                dz[m] = lifted_[m].z - pi.z;
            }
            for (std::int32_t j = i + 1; j < n; ++j) {
                // Each pair examines every triple with every point: a cancelled call
                // stops between pairs.
                checkCancelled();
                const auto uj = static_cast<std::size_t>(j);
                for (std::int32_t k = i + 1; k < n; ++k) {
                    // Past the triples that the last blocker rejects (or that are not
                    // clockwise), which is what the loop below would do with them.
                    k = nextUnsettled(dx, dy, dz, i, j, k, n, lastBlocker);
                    if (k >= n) break;
                    if (k == j) continue;
                    const auto uk = static_cast<std::size_t>(k);
                    // Only clockwise (and collinear) triples, zn <= 0. A triple with a NaN
                    // coordinate has a NaN zn and is skipped too: no point could reject
                    // it, so every such triple would be listed.
                    const double zn = dx[uj] * dy[uk] - dx[uk] * dy[uj];
                    if (!(zn <= 0)) continue;
                    const double xn = dy[uj] * dz[uk] - dy[uk] * dz[uj];
                    const double yn = dx[uk] * dz[uj] - dx[uj] * dz[uk];
                    auto rejects = [&](std::int32_t m) {
                        if (m == i || m == j || m == k) return false;
                        const auto um = static_cast<std::size_t>(m);
                        return dx[um] * xn + dy[um] * yn + dz[um] * zn > 0;
                    };
                    if (lastBlocker >= 0 && rejects(lastBlocker)) continue;
                    const std::int32_t neighbours[4] = {k == 0 ? n - 1 : k - 1, k == n - 1 ? 0 : k + 1,
                                                        j == 0 ? n - 1 : j - 1, j == n - 1 ? 0 : j + 1};
                    std::int32_t blocker = -1;
                    for (const std::int32_t m : neighbours) {
                        if (rejects(m)) {
                            blocker = m;
                            break;
                        }
                    }
                    for (std::int32_t m = 0; m < n && blocker < 0; ++m)
                        if (rejects(m)) blocker = m;
                    if (blocker >= 0)
                        lastBlocker = blocker;
                    else
                        records_.push_back({{pi, lifted_[uj], lifted_[uk]}, {i, j, k}});
                }
            }
        }
    }

    // The first k' >= k (below n) whose triple (i, j, k') the loop of compute cannot
    // settle without a search: k' == j, or a clockwise (or collinear, or NaN-free)
    // triple that the blocker b does not reject. Every triple before it is either not
    // clockwise (!(zn <= 0)) or rejected by b, with the arithmetic of compute, and only
    // a search changes b; n when there is none. Two triples at a time (SSE2), each
    // lane rounded as the scalar expressions are.
    static std::int32_t nextUnsettled(const std::vector<double>& dx, const std::vector<double>& dy,
                                      const std::vector<double>& dz, std::int32_t i, std::int32_t j,
                                      std::int32_t k, std::int32_t n, std::int32_t b) {
        // A blocker that is no other point of the triple rejects nothing here: b == i or
        // b == j (or none) leaves every clockwise triple to the search.
        if (b < 0 || b == i || b == j) b = -1;
        const auto uj = static_cast<std::size_t>(j);
        const double xj = dx[uj], yj = dy[uj], zj = dz[uj];
        const double xb = b < 0 ? 0.0 : dx[static_cast<std::size_t>(b)];
        const double yb = b < 0 ? 0.0 : dy[static_cast<std::size_t>(b)];
        const double zb = b < 0 ? 0.0 : dz[static_cast<std::size_t>(b)];
        auto settled = [&](std::int32_t m) {
            if (m == j || m == b) return false;
            const auto um = static_cast<std::size_t>(m);
            const double zn = xj * dy[um] - dx[um] * yj;
            if (!(zn <= 0)) return true;
            if (b < 0) return false;
            const double xn = yj * dz[um] - dy[um] * zj;
            const double yn = dx[um] * zj - xj * dz[um];
            return xb * xn + yb * yn + zb * zn > 0;
        };
        const auto lane = [&](std::int32_t m) { return m >= k && m < k + 2; };
        for (;;) {
#if defined(__SSE2__)
            if (b >= 0) {
                const __m128d vxj = _mm_set1_pd(xj), vyj = _mm_set1_pd(yj), vzj = _mm_set1_pd(zj);
                const __m128d vxb = _mm_set1_pd(xb), vyb = _mm_set1_pd(yb), vzb = _mm_set1_pd(zb);
                const __m128d zero = _mm_setzero_pd();
                // Pairs that hold neither j nor b, whose lanes need no index test.
                while (k + 2 <= n && !lane(j) && !lane(b)) {
                    const auto uk = static_cast<std::size_t>(k);
                    const __m128d xk = _mm_loadu_pd(&dx[uk]), yk = _mm_loadu_pd(&dy[uk]), zk = _mm_loadu_pd(&dz[uk]);
                    const __m128d zn = _mm_sub_pd(_mm_mul_pd(vxj, yk), _mm_mul_pd(xk, vyj));
                    const __m128d xn = _mm_sub_pd(_mm_mul_pd(vyj, zk), _mm_mul_pd(yk, vzj));
                    const __m128d yn = _mm_sub_pd(_mm_mul_pd(xk, vzj), _mm_mul_pd(vxj, zk));
                    const __m128d dot =
                        _mm_add_pd(_mm_add_pd(_mm_mul_pd(vxb, xn), _mm_mul_pd(vyb, yn)), _mm_mul_pd(vzb, zn));
                    // Open (not settled): zn <= 0 and not the blocker's dot above 0.
                    const __m128d open = _mm_andnot_pd(_mm_cmpgt_pd(dot, zero), _mm_cmple_pd(zn, zero));
                    const int mask = _mm_movemask_pd(open);
                    if (mask != 0) return (mask & 1) ? k : k + 1;
                    k += 2;
                }
            }
#endif
            // One at a time: the last triple, or a pair holding j or b.
            if (k >= n) return n;
            if (!settled(k)) return k;
            ++k;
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
