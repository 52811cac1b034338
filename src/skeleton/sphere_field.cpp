#include "skeleton/sphere_field.h"

#include <cmath>
#include <mutex>

#include "field/shape.h"
#include "geometry/scalar.h"

namespace orvenna {

namespace {

std::once_flag gSupportOnce;
double gSupport = 0.0;

constexpr double kNearestCentreBound = 100000.0;
constexpr int kMarchSteps = 128;
constexpr int kBracketSteps = 8;

} // namespace

double kSphereSupport() {
    std::call_once(gSupportOnce, [] {
        const double root = 1.0 / std::sqrt(1.0 - std::pow(0.5, 0.125));
        gSupport = root * root;
    });
    return gSupport;
}

double sphereFieldSum(const std::vector<Vec3>& centres, const std::vector<float>& weights, const Vec3& p) {
    const double support = kSphereSupport();
    double sum = 0.0;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double reach = support * weights[i];
        const double d2 = squaredLength(p - centres[i]);
        if (reach > d2) {
            const double t = d2 / reach - 1.0;
            const double t2 = t * t;
            const double t4 = t2 * t2;
            sum += t4 * t4;
        }
    }
    return sum;
}

double sphereFieldLevel(const std::vector<Vec3>& centres, const std::vector<float>& weights, const Vec3& p) {
    return sphereFieldSum(centres, weights, p) - 0.5;
}

Box3 sphereBounds(const std::vector<Vec3>& centres, const std::vector<float>& radii, double factor) {
    Box3 box;
    box.reset();
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Vec3& c = centres[i];
        const double a = factor * radii[i];
        box.addPoint(c + Vec3(a, 0, 0));
        box.addPoint(c - Vec3(a, 0, 0));
        box.addPoint(c + Vec3(0, a, 0));
        box.addPoint(c - Vec3(0, a, 0));
        box.addPoint(c + Vec3(0, 0, a));
        box.addPoint(c - Vec3(0, 0, a));
    }
    return box;
}

namespace {

// surfaceDirection with the value f0 of the source at p already read.
Vec3 directionFrom(Shape& source, const Vec3& p, double f0, double h, const std::vector<Vec3>& centres) {
    const double gx = source.sample(p + Vec3(h, 0, 0)) - f0;
    const double gy = source.sample(p + Vec3(0, h, 0)) - f0;
    const double gz = source.sample(p + Vec3(0, 0, h)) - f0;
    // NaN compares unequal to 0 and takes this branch too.
    if (gx != 0.0 || gy != 0.0 || gz != 0.0) {
        Vec3 g = normalized(Vec3(gx, gy, gz));
        if (f0 > 0) g = g * -1.0;
        return g;
    }
    // Flat: aim at the nearest centre inside the solid. A centre is evaluated only when
    // it is closer than the best one so far.
    double best = kNearestCentreBound;
    Vec3 target;
    for (const Vec3& c : centres) {
        const double d2 = squaredLength(c - p);
        if (d2 < best && source.sample(c) > 0) {
            best = d2;
            target = c;
        }
    }
    return normalized(target - p);
}

} // namespace

Vec3 surfaceDirection(Shape& source, const Vec3& p, double h, const std::vector<Vec3>& centres) {
    return directionFrom(source, p, source.sample(p), h, centres);
}

Vec3 projectToSurface(Shape& source, const Vec3& p, int resolution, const std::vector<Vec3>& centres) {
    const double step = (1.0 / resolution) * 0.25;
    const double h = step / 200;
    const double f0 = source.sample(p);
    if (f0 == 0.0) return p;

    // Each step starts where the last one ended, whose value it has read already: the
    // field is a function of the point, so reading it again would give the same value.
    Vec3 q = p;
    double f = f0;
    bool bracketed = false;
    for (int i = 1; i <= kMarchSteps; ++i) {
        const Vec3 d = directionFrom(source, q, f, h, centres);
        q = q + d * step;
        f = source.sample(q);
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
    for (int i = 0; i < kBracketSteps; ++i) {
        double t = absolute(fs) / (absolute(fs) + absolute(fe));
        if (t < 0.1) t = 0.1;
        if (t > 0.9) t = 0.9;
        const Vec3 m = s * (1.0 - t) + e * t;
        const double fm = source.sample(m);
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
