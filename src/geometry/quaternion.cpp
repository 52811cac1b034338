#include "geometry/quaternion.h"

#include <cmath>
#include <initializer_list>

namespace orvenna {

namespace {
// A quaternion this close to unit length (squared) is taken as it is: floats carry a
// unit quaternion to within about 1e-7, and the rotation it makes then scales lengths
// by less than 1e-5.
constexpr double kUnitTolerance = 1e-5;
} // namespace

bool unitOrientation(const Quaternion& q, Quaternion& out) {
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
    // Scaled by the largest component first, so that neither tiny nor huge components
    // lose the norm to underflow or overflow.
    double largest = 0.0;
    for (const double c : {q.w, q.x, q.y, q.z})
        if (std::fabs(c) > largest) largest = std::fabs(c);
    if (largest == 0.0) return false;
    const double squared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (std::fabs(squared - 1.0) <= kUnitTolerance) {
        out = q;
        return true;
    }
    const Quaternion s(q.w / largest, q.x / largest, q.y / largest, q.z / largest);
    const double norm = std::sqrt(s.w * s.w + s.x * s.x + s.y * s.y + s.z * s.z);
    out = Quaternion(s.w / norm, s.x / norm, s.y / norm, s.z / norm);
    return true;
}

bool equal(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Quaternion conjugate(const Quaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

Quaternion hamilton(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Vec3 rotate(const Quaternion& q, const Vec3& p) {
    const Quaternion t = hamilton(Quaternion(0.0, p.x, p.y, p.z), conjugate(q));
    const Quaternion r = hamilton(q, t);
    return {r.x, r.y, r.z};
}

} // namespace orvenna
