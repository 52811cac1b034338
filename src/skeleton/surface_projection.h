#pragma once

#include <vector>

#include "geometry/scalar.h"
#include "geometry/vec3.h"

namespace orvenna {

// surfaceDirection and projectToSurface over any reader of a field that is a function
// of the point (sphere_field.h gives both over a Shape's sample). A reader has
//   double value(const Vec3& p);
//   void gradientValues(const Vec3& px, const Vec3& py, const Vec3& pz, double& fx, double& fy, double& fz);
// the second giving value at the three points (the forward-difference reads of one
// direction, which do not depend on each other, so a reader may compute them together).

namespace surface_projection {

constexpr double kNearestCentreBound = 100000.0;
constexpr int kMarchSteps = 128;
constexpr int kBracketSteps = 8;

} // namespace surface_projection

// The unit direction toward the surface from p, whose value f0 is read already: the
// forward difference with step h, negated inside; in a flat region (a zero difference
// on every axis) toward the nearest centre whose value is positive, each centre read
// only when it is closer than the best one so far.
template <class Reader>
Vec3 surfaceDirectionBy(Reader& read, const Vec3& p, double f0, double h, const std::vector<Vec3>& centres) {
    double fx, fy, fz;
    read.gradientValues(p + Vec3(h, 0, 0), p + Vec3(0, h, 0), p + Vec3(0, 0, h), fx, fy, fz);
    const double gx = fx - f0;
    const double gy = fy - f0;
    const double gz = fz - f0;
    // NaN compares unequal to 0 and takes this branch too.
    if (gx != 0.0 || gy != 0.0 || gz != 0.0) {
        Vec3 g = normalized(Vec3(gx, gy, gz));
        if (f0 > 0) g = g * -1.0;
        return g;
    }
    double best = surface_projection::kNearestCentreBound;
    Vec3 target;
    for (const Vec3& c : centres) {
        const double d2 = squaredLength(c - p);
        if (d2 < best && read.value(c) > 0) {
            best = d2;
            target = c;
        }
    }
    return normalized(target - p);
}

// projectToSurface (sphere_field.h) reading the field through the reader.
template <class Reader>
Vec3 projectToSurfaceBy(Reader& read, const Vec3& p, int resolution, const std::vector<Vec3>& centres) {
    const double step = (1.0 / resolution) * 0.25;
    const double h = step / 200;
    const double f0 = read.value(p);
    if (f0 == 0.0) return p;

    // Each step starts where the last one ended, whose value it has read already: the
    // field is a function of the point, so reading it again would give the same value.
    Vec3 q = p;
    double f = f0;
    bool bracketed = false;
    for (int i = 1; i <= surface_projection::kMarchSteps; ++i) {
        const Vec3 d = surfaceDirectionBy(read, q, f, h, centres);
        q = q + d * step;
        f = read.value(q);
        if (f == 0.0) return q;
        if ((f0 > 0 && f < 0) || (f0 < 0 && f > 0)) {
            bracketed = true;
            break;
        }
    }
    if (!bracketed) return p;

    Vec3 s = p;
    double fs = f0;
    Vec3 e = q;
    double fe = f;
    for (int i = 0; i < surface_projection::kBracketSteps; ++i) {
        double t = absolute(fs) / (absolute(fs) + absolute(fe));
        if (t < 0.1) t = 0.1;
        if (t > 0.9) t = 0.9;
        const Vec3 m = s * (1.0 - t) + e * t;
        const double fm = read.value(m);
        if (fm == 0.0) return m;
        if (fs * fm < 0) {
            e = m;
            fe = fm;
        } else {
            s = m;
            fs = fm;
        }
    }
    return s;
}

} // namespace orvenna
