/*
 * Converts between window pixels, view points and scene points, and turns mouse movement into
 * changes of the camera's orientation, centre and size. A pixel becomes a view point through
 * viewPoint, then a scene point through scenePoint; viewOf and pixelOf lead back. orbit, pan and
 * zoom build on these same conversions, so the sign and scale conventions must stay matched across
 * them. The two free functions at the end do the similar mapping between the scene and a stroke's
 * plane.
 */
#include "view_camera.h"

#include <algorithm>
#include <cmath>

#include "outline_shapes.h"

namespace orvenna {

namespace {

constexpr double kZoomStep = 1.15;

// Lifts a view point onto the unit ball. Beyond the ball's outline it is pulled back to the rim at
// z = 0, so the result has length 1 either way and orbit can use plain dot and cross products.
Vec3d arcballPoint(const Vec2d& v) {
    const double d = v[0] * v[0] + v[1] * v[1];
    if (d <= 1.0) return {v[0], v[1], std::sqrt(1.0 - d)};
    const double n = std::sqrt(d);
    return {v[0] / n, v[1] / n, 0.0};
}

} // namespace

Quat multiplyQuaternions(const Quat& a, const Quat& b) {
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

Quat unitQuaternionOf(const Quat& q) {
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negated test so that a NaN length also yields the identity.
    if (!(n > 0.0)) return {1.0, 0.0, 0.0, 0.0};
    return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

Quat conjugated(const Quat& q) { return {q[0], -q[1], -q[2], -q[3]}; }

Vec3d rotated(const Quat& q, const Vec3d& p) { return rotateByQuaternion(q, p); }

Vec2d ViewCamera::halfExtent(const ViewRect& rect) const {
    const double w = std::max(1, rect.width), h = std::max(1, rect.height);
    // An 800 x 600 view gives {1.333, 1}, and a 600 x 800 one {1, 1.333}.
    return {w >= h ? w / h : 1.0, h > w ? h / w : 1.0};
}

Vec2d ViewCamera::viewPoint(double px, double py, const ViewRect& rect) const {
    const Vec2d half = halfExtent(rect);
    // The divisor is at least 1, so a collapsed view does not divide by zero.
    const double u = (px - rect.x) / std::max(1, rect.width);
    const double v = (py - rect.y) / std::max(1, rect.height);
    return {(2.0 * u - 1.0) * half[0], (1.0 - 2.0 * v) * half[1]};
}

Vec2d ViewCamera::pixelOf(const Vec2d& v, const ViewRect& rect) const {
    const Vec2d half = halfExtent(rect);
    return {rect.x + (v[0] / half[0] + 1.0) * 0.5 * rect.width,
            rect.y + (1.0 - v[1] / half[1]) * 0.5 * rect.height};
}

Vec3d ViewCamera::scenePoint(const Vec2d& v, double z) const {
    // The inverse of viewOf: scale, turn back, then add centre, the reverse of its order.
    const Vec3d d = rotated(conjugated(orientation), {v[0] * size, v[1] * size, z * size});
    return {centre[0] + d[0], centre[1] + d[1], centre[2] + d[2]};
}

Vec3d ViewCamera::viewOf(const Vec3d& p) const {
    const Vec3d r = rotated(orientation, {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]});
    return {r[0] / size, r[1] / size, r[2] / size};
}

void ViewCamera::orbit(const Vec2d& from, const Vec2d& to, const ViewRect& rect) {
    const Vec3d a = arcballPoint(viewPoint(from[0], from[1], rect));
    const Vec3d b = arcballPoint(viewPoint(to[0], to[1], rect));
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const Vec3d axis{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // For a = (0, 0, 1) and b = (1, 0, 0), dot is 0 and axis (0, 1, 0), giving a quarter turn
    // about y. Near dot = -1 both parts vanish and no axis is left, so the view stays as it is.
    if (!(1.0 + dot > 1e-9)) return; // opposite points: no single turn
    // The rotation taking a to b: half its angle is carried by (1 + a.b, a x b).
    const Quat turn = unitQuaternionOf({1.0 + dot, axis[0], axis[1], axis[2]});
    // The turn is measured in the viewer's frame, so it multiplies from the left, after the
    // present orientation. Normalising again stops rounding errors from building up over a long
    // drag.
    orientation = unitQuaternionOf(multiplyQuaternions(turn, orientation));
}

void ViewCamera::pan(double dx, double dy, const ViewRect& rect) {
    const double perPixel = 2.0 / std::max(1, std::min(rect.width, rect.height));
    // The centre moves against the mouse in x; dy keeps its sign because pixel y runs down and
    // view y up. With a shorter side of 600 and size 1.25, 30 pixels shift it by 0.125.
    const Vec3d shift = rotated(conjugated(orientation), {-dx * perPixel * size, dy * perPixel * size, 0.0});
    for (std::size_t k = 0; k < 3; ++k)
        centre[k] += shift[k];
}

void ViewCamera::zoom(double steps, double px, double py, const ViewRect& rect) {
    const Vec2d v = viewPoint(px, py, rect);
    const Vec3d before = scenePoint(v, 0.0);
    // At either limit size stops changing, so before equals after and the centre stays put too.
    size = std::clamp(size * std::pow(kZoomStep, -steps), 1e-4, 1e4);
    const Vec3d after = scenePoint(v, 0.0);
    for (std::size_t k = 0; k < 3; ++k)
        centre[k] += before[k] - after[k];
}

bool ViewCamera::lookFrom(const char* name) {
    const auto q = namedViewOrientation(name);
    if (!q) return false;
    orientation = *q;
    return true;
}

// Keeps the orientation and fits the box as seen from it, so choose the side with lookFrom first.
void ViewCamera::fit(const BoundsBox& box, const ViewRect& rect) {
    if (!box.valid) return;
    const PictureView view = fitPictureView(box, orientation, std::max(1, rect.width),
                                            std::max(1, rect.height), std::nullopt, std::nullopt);
    centre = view.centre;
    size = view.size;
}

double ViewCamera::depthFor(const BoundsBox& box) const {
    double reach = 0.0;
    if (box.valid)
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3d p{corner & 1 ? box.max[0] : box.min[0], corner & 2 ? box.max[1] : box.min[1],
                          corner & 4 ? box.max[2] : box.min[2]};
            reach = std::max(reach, std::fabs(viewOf(p)[2]));
        }
    // The margin keeps corners off the clipping limit: a reach of 2 gives 4. Reach is in units of
    // size, so it grows on zooming in.
    return std::max(2.0, reach * 1.5 + 1.0);
}

// The distance from the plane is dropped, so points along its normal give the same result. scale
// must not be zero. With no turn, offset (1, 0, 0) and scale 2, p = (3, 4, 0) gives (1, 2).
Vec2d strokePointOf(const Vec3d& p, const std::array<float, 4>& strokeOrientation,
                    const std::array<float, 3>& offset, float scale) {
    const Vec3d g{(p[0] - offset[0]) / scale, (p[1] - offset[1]) / scale, (p[2] - offset[2]) / scale};
    const Quat q{strokeOrientation[0], strokeOrientation[1], strokeOrientation[2], strokeOrientation[3]};
    const Vec3d s = rotated(q, g);
    return {s[0], s[1]};
}

Vec3d scenePointOfStroke(const Vec2d& s, const std::array<float, 4>& strokeOrientation,
                         const std::array<float, 3>& offset, float scale) {
    const Quat q{strokeOrientation[0], strokeOrientation[1], strokeOrientation[2], strokeOrientation[3]};
    const Vec3d g = rotated(conjugated(q), {s[0], s[1], 0.0});
    return {offset[0] + scale * g[0], offset[1] + scale * g[1], offset[2] + scale * g[2]};
}

} // namespace orvenna
