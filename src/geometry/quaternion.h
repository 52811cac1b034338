#pragma once

#include "geometry/vec3.h"

namespace orvenna {

// A rotation as four doubles (w the scalar part). Never normalised by the library:
// a rotation is exact only for a unit quaternion.
struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Quaternion() = default;
    constexpr Quaternion(double aw, double ax, double ay, double az) : w(aw), x(ax), y(ay), z(az) {}
};

// True when w, x, y and z are each exactly equal.
bool equal(const Quaternion& a, const Quaternion& b);
// (w, -x, -y, -z).
Quaternion conjugate(const Quaternion& q);
// The Hamilton product a (x) b.
Quaternion hamilton(const Quaternion& a, const Quaternion& b);
// Vector part of q (x) (0, p) (x) conjugate(q), evaluated as t = (0, p) (x) conjugate(q), then q (x) t.
Vec3 rotate(const Quaternion& q, const Vec3& p);

} // namespace orvenna
