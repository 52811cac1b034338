#pragma once

#include "geometry/vec3.h"

namespace orvenna {

// A rotation as four doubles (w the scalar part). A rotation is exact only for a unit
// quaternion; the library makes the orientations it receives unit quaternions
// (unitOrientation) and otherwise never normalises one.
struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Quaternion() = default;
    constexpr Quaternion(double aw, double ax, double ay, double az) : w(aw), x(ax), y(ay), z(az) {}
};

// The orientation q stands for, as a unit quaternion: q itself when its squared norm
// is within 1e-5 of 1 (a unit quaternion carried in floats), else q divided by its
// norm. False (out untouched) when a component is not finite or all four are 0.
bool unitOrientation(const Quaternion& q, Quaternion& out);

// True when w, x, y and z are each exactly equal.
bool equal(const Quaternion& a, const Quaternion& b);
// (w, -x, -y, -z).
Quaternion conjugate(const Quaternion& q);
// The Hamilton product a (x) b.
Quaternion hamilton(const Quaternion& a, const Quaternion& b);
// Vector part of q (x) (0, p) (x) conjugate(q), evaluated as t = (0, p) (x) conjugate(q), then q (x) t.
Vec3 rotate(const Quaternion& q, const Vec3& p);

} // namespace orvenna
