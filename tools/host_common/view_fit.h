#pragma once

#include <array>
#include <optional>

namespace orvenna {

// An axis-aligned box (the library's mesh bounds); valid = false for no mesh.
struct BoundsBox {
    bool valid = false;
    std::array<double, 3> min{0.0, 0.0, 0.0};
    std::array<double, 3> max{0.0, 0.0, 0.0};
};

// What the picture shows: the library draws every vertex as (p - centre) / size, the
// view rotation turns that into the viewer's frame, and the orthographic projection
// shows -halfWidth..halfWidth by -halfHeight..halfHeight of it, depth -depth..depth.
struct PictureView {
    std::array<double, 3> centre{0.0, 0.0, 0.0};
    double size = 1.0;
    std::array<double, 16> rotation{}; // column-major 4 x 4, for glLoadMatrixd
    double halfWidth = 1.0;
    double halfHeight = 1.0;
    double depth = 2.0;
};

// Rotates p by the quaternion (w, x, y, z) after normalising it.
std::array<double, 3> rotateByQuaternion(const std::array<double, 4>& q, const std::array<double, 3>& p);

// The view of a width x height picture: the shorter side spans -1..1. The centre and
// size are the given ones, or else fitted so that the turned box fills 90 % of the
// shorter side's span (centre of the box; size so that every turned corner lies
// inside). Without a valid box and without given values: centre 0, size 1. depth
// covers every turned corner with room to spare.
PictureView fitPictureView(const BoundsBox& box, const std::array<double, 4>& orientation, int width,
                           int height, const std::optional<std::array<double, 3>>& centre,
                           const std::optional<double>& size);

} // namespace orvenna
