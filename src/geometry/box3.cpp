/*
 * Gathers points into axis-aligned bounds and derives new boxes from them. The empty state's
 * corners are inverted, so the first point needs no special case when widening, and the valid flag
 * tells empty from filled. The free functions leave their inputs alone and return a fresh box.
 */
#include "geometry/box3.h"

#include "geometry/scalar.h"

namespace orvenna {

void Box3::reset() {
    valid = false;
    min = Vec3(1e9, 1e9, 1e9);
    max = min * -1.0;
}

void Box3::addPoint(const Vec3& p) {
    valid = true;
    min = componentMin(p, min);
    max = componentMax(p, max);
}

void Box3::addPoints(const std::vector<Vec3>& points) {
    for (const Vec3& p : points) addPoint(p);
}

void Box3::addBox(const Box3& other) {
    // Taken as points, the inverted corners of an empty box would stretch this one to 1e9 both
    // ways.
    if (!other.valid) return;
    addPoint(other.min);
    addPoint(other.max);
}

bool Box3::contains(const Vec3& p) const {
    if (!valid) return false;
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z &&
           p.z <= max.z;
}

Box3 intersection(const Box3& a, const Box3& b) {
    const Vec3 lo = componentMax(a.min, b.min);
    const Vec3 hi = componentMin(a.max, b.max);
    Box3 result;
    // Strict, so boxes that only touch give a valid flat box: 0..2 and 2..5 meet in 2..2.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return result;
    result.valid = true;
    result.min = lo;
    result.max = hi;
    return result;
}

bool intersects(const Box3& a, const Box3& b) {
    if (!a.valid || !b.valid) return false;
    return intersection(a, b).valid;
}

Box3 grown(const Box3& box, const Vec3& margin) {
    Box3 result;
    if (!box.valid) return result;
    const Vec3 m(absolute(margin.x), absolute(margin.y), absolute(margin.z));
    result.valid = true;
    result.min = box.min - m;
    result.max = box.max + m;
    return result;
}

Box3 scaledAboutCentre(const Box3& box, double fx, double fy, double fz) {
    Box3 result;
    if (!box.valid) return result;
    // Each side takes half the change: length 4 with factor 1.5 moves both faces by 1, giving 6.
    const Vec3 d((fx - 1.0) * 0.5 * (box.max.x - box.min.x), (fy - 1.0) * 0.5 * (box.max.y - box.min.y),
                 (fz - 1.0) * 0.5 * (box.max.z - box.min.z));
    result.valid = true;
    result.min = box.min - d;
    result.max = box.max + d;
    return result;
}

} // namespace orvenna
