#pragma once

#include <array>

#include "view_fit.h"

namespace orvenna {

// A rectangle of the window in pixels, origin at the window's top left, y down.
struct ViewRect {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;

    bool contains(double px, double py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

using Vec2d = std::array<double, 2>;
using Vec3d = std::array<double, 3>;
using Quat = std::array<double, 4>; // w, x, y, z

// The Hamilton product a * b: the rotation b followed by a.
Quat multiplyQuaternions(const Quat& a, const Quat& b);
// q made a unit quaternion (the identity for a zero one).
Quat unitQuaternionOf(const Quat& q);
// The rotation of the unit quaternion q applied to p.
Vec3d rotated(const Quat& q, const Vec3d& p);
// The inverse rotation of a unit quaternion.
Quat conjugated(const Quat& q);

// How the studio looks at the scene: an orthographic view along the viewer's -z.
// The library draws every vertex p as (p - centre) / size, and the view turns it with
// orientation (the rotation from the scene's frame into the viewer's), so that the
// point centre + size * conjugate-rotation(v) is seen at the view point v; the
// shorter side of the view spans v = -1..1.
class ViewCamera {
  public:
    Quat orientation{1.0, 0.0, 0.0, 0.0};
    Vec3d centre{0.0, 0.0, 0.0};
    double size = 1.25;

    // The view point (x right, y up) of the pixel (px, py) of the view rectangle.
    Vec2d viewPoint(double px, double py, const ViewRect& rect) const;
    // The pixel at which the view point v is seen.
    Vec2d pixelOf(const Vec2d& v, const ViewRect& rect) const;
    // The scene point seen at view point v, at depth z of the view (in units of size).
    Vec3d scenePoint(const Vec2d& v, double z) const;
    // The view point and depth (x, y, z) at which the scene point p is seen.
    Vec3d viewOf(const Vec3d& p) const;

    // Turns the view as if the mouse dragged a ball filling the view from pixel
    // `from` to pixel `to` (an arcball): the point under the mouse follows it.
    void orbit(const Vec2d& from, const Vec2d& to, const ViewRect& rect);
    // Moves the view so that the scene follows the mouse by (dx, dy) pixels.
    void pan(double dx, double dy, const ViewRect& rect);
    // Zooms in (steps > 0) or out by 1.15 per step about the pixel (px, py), which
    // keeps showing the same scene point.
    void zoom(double steps, double px, double py, const ViewRect& rect);
    // Looks from a named side ("front", "back", "left", "right", "top", "bottom");
    // false for another name.
    bool lookFrom(const char* name);
    // Centres the box and sizes the view so that it fills 90 % of the shorter side
    // (nothing happens for an invalid box).
    void fit(const BoundsBox& box, const ViewRect& rect);
    // The depth the orthographic projection must reach (in units of size) to show
    // every corner of box: at least 2.
    double depthFor(const BoundsBox& box) const;
    // The half-width and half-height of the view in view units (the shorter one is 1).
    Vec2d halfExtent(const ViewRect& rect) const;
};

// The point of a stroke's own plane (the coordinates AddStroke takes) under the scene
// point p, for a stroke of the given orientation in a group with that offset and
// scale: the group's frame point (p - offset) / scale turned by the orientation,
// its x and y.
Vec2d strokePointOf(const Vec3d& p, const std::array<float, 4>& strokeOrientation,
                    const std::array<float, 3>& offset, float scale);

// The scene point of the point s of a stroke's own plane (z = 0 there): the inverse of
// strokePointOf for a point of that plane.
Vec3d scenePointOfStroke(const Vec2d& s, const std::array<float, 4>& strokeOrientation,
                         const std::array<float, 3>& offset, float scale);

} // namespace orvenna
