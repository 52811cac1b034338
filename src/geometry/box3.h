#pragma once

#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// Axis-aligned box that can be empty. The reset (empty) state has
// min = (1e9, 1e9, 1e9) and max = -min, so the first added point sets both corners.
struct Box3 {
    bool valid = false;
    Vec3 min{1e9, 1e9, 1e9};
    Vec3 max{-1e9, -1e9, -1e9};

    // Back to the empty state.
    void reset();
    // valid = true; min and max widened to p (componentMin/componentMax with p first).
    void addPoint(const Vec3& p);
    // addPoint for every entry, in order.
    void addPoints(const std::vector<Vec3>& points);
    // Nothing when other is empty; otherwise adds other.min and then other.max.
    void addBox(const Box3& other);
    // False for an empty box; otherwise min <= p <= max on every axis (inclusive).
    bool contains(const Vec3& p) const;
    bool isValid() const { return valid; }
    // The mean of the two corners.
    Vec3 centre() const { return (min + max) * 0.5; }
};

// lo = max of minima, hi = min of maxima; empty when lo > hi on any axis, otherwise valid.
Box3 intersection(const Box3& a, const Box3& b);
// False if either box is empty; otherwise whether their intersection is valid.
bool intersects(const Box3& a, const Box3& b);
// Empty stays empty; otherwise the corners move out by |margin| componentwise.
Box3 grown(const Box3& box, const Vec3& margin);
// Empty stays empty; otherwise each axis grows by d = (f - 1) * 0.5 * extent on both sides.
Box3 scaledAboutCentre(const Box3& box, double fx, double fy, double fz);

} // namespace orvenna
