#include "geometry/quaternion.h"

namespace orvenna {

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
