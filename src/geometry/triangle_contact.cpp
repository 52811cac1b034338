#include "geometry/triangle_contact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace orvenna {

// The predicates of the decimation's crossing guard and of the hosts' surface check
// (tools/host_common/self_intersection compiles this file too).
namespace {

using SurfacePoint = std::array<double, 3>;
int orientation3dOf(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c,
                    const SurfacePoint& d);

// ---- exact arithmetic on expansions (sums of non-overlapping doubles, smallest first)

using Expansion = std::vector<double>;

void twoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bVirtual = x - a;
    const double aVirtual = x - bVirtual;
    y = (a - aVirtual) + (b - bVirtual);
}

void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a; // 2^27 + 1
    const double big = c - a;
    hi = c - big;
    lo = a - hi;
}

void twoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    double ahi, alo, bhi, blo;
    split(a, ahi, alo);
    split(b, bhi, blo);
    const double err1 = x - ahi * bhi;
    const double err2 = err1 - alo * bhi;
    const double err3 = err2 - ahi * blo;
    y = alo * blo - err3;
}

Expansion difference(double a, double b) {
    double x, y;
    twoSum(a, -b, x, y);
    Expansion e;
    if (y != 0.0) e.push_back(y);
    if (x != 0.0) e.push_back(x);
    return e;
}

// e + b, zero components dropped.
Expansion grow(const Expansion& e, double b) {
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (const double component : e) {
        double sum, err;
        twoSum(q, component, sum, err);
        q = sum;
        if (err != 0.0) h.push_back(err);
    }
    if (q != 0.0 || h.empty()) h.push_back(q);
    if (h.size() == 1 && h[0] == 0.0) h.clear();
    return h;
}

Expansion add(const Expansion& e, const Expansion& f) {
    Expansion h = e;
    for (const double component : f)
        h = grow(h, component);
    return h;
}

Expansion negated(Expansion e) {
    for (double& component : e)
        component = -component;
    return e;
}

// e * b, zero components dropped.
Expansion scale(const Expansion& e, double b) {
    Expansion h;
    if (e.empty() || b == 0.0) return h;
    double q, err;
    twoProduct(e[0], b, q, err);
    if (err != 0.0) h.push_back(err);
    for (std::size_t i = 1; i < e.size(); ++i) {
        double product, productErr;
        twoProduct(e[i], b, product, productErr);
        double sum, sumErr;
        twoSum(q, productErr, sum, sumErr);
        if (sumErr != 0.0) h.push_back(sumErr);
        double next, nextErr;
        twoSum(product, sum, next, nextErr);
        if (nextErr != 0.0) h.push_back(nextErr);
        q = next;
    }
    if (q != 0.0) h.push_back(q);
    return h;
}

Expansion multiply(const Expansion& e, const Expansion& f) {
    Expansion h;
    for (const double component : f)
        h = add(h, scale(e, component));
    return h;
}

int sign(const Expansion& e) {
    for (std::size_t i = e.size(); i-- > 0;)
        if (e[i] != 0.0) return e[i] > 0.0 ? 1 : -1;
    return 0;
}

int sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// ---- orientation predicates

// Above any rounding error of the double evaluation (which is at most about
// 8e-16 times the permanent for three-by-three and 3.3e-16 for two-by-two).
constexpr double kFilterFactor = 1e-14;

int orientation2dExact(double ax, double ay, double bx, double by, double cx, double cy) {
    const Expansion acx = difference(ax, cx), acy = difference(ay, cy);
    const Expansion bcx = difference(bx, cx), bcy = difference(by, cy);
    return sign(add(multiply(acx, bcy), negated(multiply(acy, bcx))));
}

// The sign of (a - c) x (b - c) in the plane.
int orientation2d(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    const double bound = kFilterFactor * (std::fabs(left) + std::fabs(right));
    if (det > bound || -det > bound) return sign(det);
    return orientation2dExact(ax, ay, bx, by, cx, cy);
}

int orientation3dExact(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c,
                       const SurfacePoint& d) {
    Expansion ad[3], bd[3], cd[3];
    for (int k = 0; k < 3; ++k) {
        ad[k] = difference(a[k], d[k]);
        bd[k] = difference(b[k], d[k]);
        cd[k] = difference(c[k], d[k]);
    }
    auto minor = [](const Expansion& p, const Expansion& q, const Expansion& r, const Expansion& s) {
        return add(multiply(p, q), negated(multiply(r, s)));
    };
    const Expansion t1 = multiply(ad[0], minor(bd[1], cd[2], bd[2], cd[1]));
    const Expansion t2 = multiply(bd[0], minor(cd[1], ad[2], cd[2], ad[1]));
    const Expansion t3 = multiply(cd[0], minor(ad[1], bd[2], ad[2], bd[1]));
    return sign(add(add(t1, t2), t3));
}

// ---- the geometry

// The plane coordinates of p with axis k dropped.
struct Flat {
    double u;
    double v;
};
Flat flat(const SurfacePoint& p, int k) { return {p[(k + 1) % 3], p[(k + 2) % 3]}; }

int orientation2d(const Flat& a, const Flat& b, const Flat& c) {
    return orientation2d(a.u, a.v, b.u, b.v, c.u, c.v);
}

// Whether c, collinear with a and b, lies on the closed segment ab.
bool withinCollinear(const Flat& a, const Flat& b, const Flat& c) {
    return std::min(a.u, b.u) <= c.u && c.u <= std::max(a.u, b.u) && std::min(a.v, b.v) <= c.v &&
           c.v <= std::max(a.v, b.v);
}

// Whether the closed segments pq and ab of the plane meet.
bool segmentsMeet2d(const Flat& p, const Flat& q, const Flat& a, const Flat& b) {
    const int o1 = orientation2d(p, q, a), o2 = orientation2d(p, q, b);
    const int o3 = orientation2d(a, b, p), o4 = orientation2d(a, b, q);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    if (o1 == 0 && withinCollinear(p, q, a)) return true;
    if (o2 == 0 && withinCollinear(p, q, b)) return true;
    if (o3 == 0 && withinCollinear(a, b, p)) return true;
    if (o4 == 0 && withinCollinear(a, b, q)) return true;
    return false;
}

// Whether p lies in the closed triangle abc of the plane, whose orientation is turn (not 0).
bool insideTriangle2d(const Flat& p, const Flat& a, const Flat& b, const Flat& c, int turn) {
    return orientation2d(a, b, p) * turn >= 0 && orientation2d(b, c, p) * turn >= 0 &&
           orientation2d(c, a, p) * turn >= 0;
}

// The axis along which abc projects to a triangle of non-zero area, or -1 when its
// corners are collinear.
int projectionAxis(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c) {
    for (int k = 0; k < 3; ++k)
        if (orientation2d(flat(a, k), flat(b, k), flat(c, k)) != 0) return k;
    return -1;
}

// Whether the closed segments pq and ab of space meet.
bool segmentsMeet3d(const SurfacePoint& p, const SurfacePoint& q, const SurfacePoint& a,
                    const SurfacePoint& b) {
    if (orientation3dOf(p, q, a, b) != 0) return false;
    // In one plane: project along an axis that keeps that plane's triangles triangles.
    for (const auto& [x, y, z] : {std::array{p, q, a}, std::array{p, q, b}, std::array{a, b, p}}) {
        const int k = projectionAxis(x, y, z);
        if (k >= 0) return segmentsMeet2d(flat(p, k), flat(q, k), flat(a, k), flat(b, k));
    }
    // All four on one line: compare the intervals on every axis.
    for (int k = 0; k < 3; ++k)
        if (std::max(p[k], q[k]) < std::min(a[k], b[k]) || std::max(a[k], b[k]) < std::min(p[k], q[k]))
            return false;
    return true;
}

// Whether the closed segment pq meets the closed triangle abc.
bool segmentMeetsTriangle(const SurfacePoint& p, const SurfacePoint& q, const SurfacePoint& a,
                          const SurfacePoint& b, const SurfacePoint& c) {
    const int k = projectionAxis(a, b, c);
    if (k < 0) // a degenerate triangle is the union of its sides
        return segmentsMeet3d(p, q, a, b) || segmentsMeet3d(p, q, b, c) || segmentsMeet3d(p, q, c, a);
    const int sp = orientation3dOf(a, b, c, p), sq = orientation3dOf(a, b, c, q);
    if (sp * sq > 0) return false;
    if (sp == 0 && sq == 0) {
        const Flat fa = flat(a, k), fb = flat(b, k), fc = flat(c, k), fp = flat(p, k), fq = flat(q, k);
        const int turn = orientation2d(fa, fb, fc);
        return insideTriangle2d(fp, fa, fb, fc, turn) || insideTriangle2d(fq, fa, fb, fc, turn) ||
               segmentsMeet2d(fp, fq, fa, fb) || segmentsMeet2d(fp, fq, fb, fc) ||
               segmentsMeet2d(fp, fq, fc, fa);
    }
    // pq reaches the plane; the point where its line pierces it lies in the triangle
    // when the line passes no side of it on the outside.
    const int s1 = orientation3dOf(p, q, a, b), s2 = orientation3dOf(p, q, b, c),
              s3 = orientation3dOf(p, q, c, a);
    const bool anyPositive = s1 > 0 || s2 > 0 || s3 > 0;
    const bool anyNegative = s1 < 0 || s2 < 0 || s3 < 0;
    return !(anyPositive && anyNegative);
}

// Whether every corner of pqr lies strictly on one side of the plane of abc (which
// must not be degenerate for this to say anything).
bool strictlyOnOneSide(const std::array<SurfacePoint, 3>& abc, const std::array<SurfacePoint, 3>& pqr) {
    const int s0 = orientation3dOf(abc[0], abc[1], abc[2], pqr[0]);
    if (s0 == 0) return false;
    return orientation3dOf(abc[0], abc[1], abc[2], pqr[1]) == s0 &&
           orientation3dOf(abc[0], abc[1], abc[2], pqr[2]) == s0;
}

int orientation3dOf(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c,
                    const SurfacePoint& d) {
    const double adx = a[0] - d[0], ady = a[1] - d[1], adz = a[2] - d[2];
    const double bdx = b[0] - d[0], bdy = b[1] - d[1], bdz = b[2] - d[2];
    const double cdx = c[0] - d[0], cdy = c[1] - d[1], cdz = c[2] - d[2];
    const double bc = bdy * cdz, cb = bdz * cdy;
    const double ca = cdy * adz, ac = cdz * ady;
    const double ab = ady * bdz, ba = adz * bdy;
    const double det = adx * (bc - cb) + bdx * (ca - ac) + cdx * (ab - ba);
    const double permanent = std::fabs(adx) * (std::fabs(bc) + std::fabs(cb)) +
                             std::fabs(bdx) * (std::fabs(ca) + std::fabs(ac)) +
                             std::fabs(cdx) * (std::fabs(ab) + std::fabs(ba));
    const double bound = kFilterFactor * permanent;
    if (det > bound || -det > bound) return sign(det);
    return orientation3dExact(a, b, c, d);
}

bool trianglesMeetOf(const std::array<SurfacePoint, 3>& abc, const std::array<SurfacePoint, 3>& pqr) {
    if (projectionAxis(abc[0], abc[1], abc[2]) >= 0 && strictlyOnOneSide(abc, pqr)) return false;
    if (projectionAxis(pqr[0], pqr[1], pqr[2]) >= 0 && strictlyOnOneSide(pqr, abc)) return false;
    // Two closed convex pieces of a plane or of space that meet have a point of the
    // border of one in the other.
    for (int i = 0; i < 3; ++i)
        if (segmentMeetsTriangle(abc[i], abc[(i + 1) % 3], pqr[0], pqr[1], pqr[2])) return true;
    for (int i = 0; i < 3; ++i)
        if (segmentMeetsTriangle(pqr[i], pqr[(i + 1) % 3], abc[0], abc[1], abc[2])) return true;
    return false;
}

} // namespace

int exactOrientation(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    return orientation3dOf({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}, {d.x, d.y, d.z});
}

bool closedTrianglesMeet(const std::array<Vec3, 3>& abc, const std::array<Vec3, 3>& pqr) {
    std::array<SurfacePoint, 3> l, r;
    for (int i = 0; i < 3; ++i) {
        l[static_cast<std::size_t>(i)] = {abc[static_cast<std::size_t>(i)].x,
                                          abc[static_cast<std::size_t>(i)].y,
                                          abc[static_cast<std::size_t>(i)].z};
        r[static_cast<std::size_t>(i)] = {pqr[static_cast<std::size_t>(i)].x,
                                          pqr[static_cast<std::size_t>(i)].y,
                                          pqr[static_cast<std::size_t>(i)].z};
    }
    return trianglesMeetOf(l, r);
}

} // namespace orvenna
