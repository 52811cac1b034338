/*
 * Works out how a box should be framed in a picture of a given shape. An orientation is made a
 * unit quaternion, then a matrix, which both fills the view's rotation and turns the box corners.
 * The corners' largest distances from the centre along the turned axes then give the size and the
 * depth. The functions share no state, so calls may come in any order.
 */
#include "view_fit.h"

#include <algorithm>
#include <cmath>

namespace orvenna {

namespace {

// A zero length, or one that is NaN, fails the n > 0 test and gives the identity rotation instead
// of a division by zero.
std::array<double, 4> normalisedQuaternion(const std::array<double, 4>& q) {
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(n > 0.0)) return {1.0, 0.0, 0.0, 0.0};
    return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

// The rotation matrix of a unit quaternion, row r, column c at m[r][c].
std::array<std::array<double, 3>, 3> rotationMatrix(const std::array<double, 4>& unit) {
    const double w = unit[0], x = unit[1], y = unit[2], z = unit[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

} // namespace

std::array<double, 3> rotateByQuaternion(const std::array<double, 4>& q, const std::array<double, 3>& p) {
    const auto m = rotationMatrix(normalisedQuaternion(q));
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2];
    return out;
}

PictureView fitPictureView(const BoundsBox& box, const std::array<double, 4>& orientation, int width,
                           int height, const std::optional<std::array<double, 3>>& centre,
                           const std::optional<double>& size) {
    PictureView view;
    const auto m = rotationMatrix(normalisedQuaternion(orientation));
    view.rotation.fill(0.0);
    // OpenGL reads the 16 values column by column, so row r, column c goes to c * 4 + r; m[0][2],
    // for example, lands at index 8.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            view.rotation[static_cast<std::size_t>(c * 4 + r)] = m[r][c];
    view.rotation[15] = 1.0;
    // The cast comes first so that the division is not done in integers: 640 x 480 gives halfWidth
    // 1.333 and halfHeight 1. Both sides must be above zero.
    view.halfWidth = width >= height ? static_cast<double>(width) / height : 1.0;
    view.halfHeight = height > width ? static_cast<double>(height) / width : 1.0;

    if (box.valid)
        for (int k = 0; k < 3; ++k)
            view.centre[static_cast<std::size_t>(k)] = (box.min[k] + box.max[k]) * 0.5;
    // This must come before the corners are measured, because the reaches are taken from the final
    // centre; a centre off the middle of the box therefore gives a larger fitted size.
    if (centre) view.centre = *centre;

    // The turned corners, relative to the centre.
    double reachX = 0.0, reachY = 0.0, reachZ = 0.0;
    if (box.valid) {
        // The three bits of corner pick max or min for x, y and z: corner 5 is max x, min y, max
        // z.
        for (int corner = 0; corner < 8; ++corner) {
            const std::array<double, 3> p{(corner & 1 ? box.max[0] : box.min[0]) - view.centre[0],
                                          (corner & 2 ? box.max[1] : box.min[1]) - view.centre[1],
                                          (corner & 4 ? box.max[2] : box.min[2]) - view.centre[2]};
            const auto t = rotateByQuaternion(orientation, p);
            reachX = std::max(reachX, std::fabs(t[0]));
            reachY = std::max(reachY, std::fabs(t[1]));
            reachZ = std::max(reachZ, std::fabs(t[2]));
        }
    }
    if (size) {
        view.size = *size;
    } else {
        // With reaches 2 and 1 in a 640 x 480 picture, the larger of 1.5 and 1 divided by 0.9
        // gives size 1.667.
        const double fit = std::max(reachX / view.halfWidth, reachY / view.halfHeight) / 0.9;
        view.size = fit > 0.0 ? fit : 1.0;
    }
    // Depth is measured after division by size, like the picture itself, so it must follow the
    // choice of size: reachZ 3 at size 1.5 gives 5.
    view.depth = std::max(2.0, 2.0 * reachZ / view.size + 1.0);
    return view;
}

} // namespace orvenna
