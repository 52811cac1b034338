/*
 * Turns a few shape parameters into closed outlines of float points, and view names into
 * orientation quaternions. For a shape, the perimeter leads to a point count, and that count to
 * the sampled ellipse. Nothing is kept between calls.
 */
#include "outline_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvenna {

int defaultOutlinePointCount(double perimeter) {
    const double spacing = 0.05;
    // A circle of radius 0.2 has perimeter 1.257, and 1.257 / 0.05 rounds to 25 points. The value
    // is limited while still a double, so a huge perimeter cannot overflow the cast to int.
    const double wanted = std::round(perimeter / spacing);
    if (!(wanted >= 20.0)) return 20; // also for NaN
    return static_cast<int>(std::min(wanted, 80.0));
}

double ellipsePerimeter(double a, double b) {
    // h is 0 for a circle, which leaves pi * (a + b), the exact 2 pi r.
    const double h = ((a - b) * (a - b)) / ((a + b) * (a + b));
    return std::numbers::pi * (a + b) * (1.0 + 3.0 * h / (10.0 + std::sqrt(4.0 - 3.0 * h)));
}

Outline ellipseOutline(double cx, double cy, double rx, double ry, double angleDegrees, int count) {
    Outline outline;
    outline.xs.reserve(static_cast<std::size_t>(count));
    outline.ys.reserve(static_cast<std::size_t>(count));
    const double turn = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    for (int k = 0; k < count; ++k) {
        // k stays below count, so the last point does not repeat the first: 4 points lie at 0, 90,
        // 180 and 270 degrees.
        const double t = 2.0 * std::numbers::pi * k / count;
        const double u = rx * std::cos(t);
        const double v = ry * std::sin(t);
        outline.xs.push_back(static_cast<float>(cx + c * u - s * v));
        outline.ys.push_back(static_cast<float>(cy + s * u + c * v));
    }
    return outline;
}

std::optional<std::array<double, 4>> namedViewOrientation(const std::string& name) {
    // rotate(q, p) takes a scene point into the viewer's frame, whose +z points at the
    // viewer: for "right" the scene's +x must become +z, a quarter turn about -y.
    const double h = std::sqrt(0.5);
    if (name == "front") return std::array<double, 4>{1.0, 0.0, 0.0, 0.0};
    if (name == "back") return std::array<double, 4>{0.0, 0.0, 1.0, 0.0};
    if (name == "right") return std::array<double, 4>{h, 0.0, -h, 0.0};
    if (name == "left") return std::array<double, 4>{h, 0.0, h, 0.0};
    if (name == "top") return std::array<double, 4>{h, h, 0.0, 0.0};
    if (name == "bottom") return std::array<double, 4>{h, -h, 0.0, 0.0};
    return std::nullopt;
}

const char* namedViewList() { return "front, back, left, right, top, bottom"; }

} // namespace orvenna
