#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvenna {

// A closed outline as two parallel coordinate lists, in drawing order.
struct Outline {
    std::vector<float> xs;
    std::vector<float> ys;
};

// The number of points that puts them about 0.05 apart along a closed curve of the
// given length, kept within 20 .. 80 (fewer points give a coarse solid; more make the
// triangulation, which grows with the fourth power of the count, slow).
int defaultOutlinePointCount(double perimeter);

// Approximate perimeter of an ellipse with semi-axes a and b (Ramanujan's second
// formula; exact for a circle).
double ellipsePerimeter(double a, double b);

// count points on the ellipse with centre (cx, cy), semi-axes rx (along x before the
// turn) and ry, turned counter-clockwise by angleDegrees: point k lies at parameter
// 2 pi k / count, counter-clockwise from the end of the rx axis. The caller provides
// count >= 3 and positive radii.
Outline ellipseOutline(double cx, double cy, double rx, double ry, double angleDegrees, int count);

// The orientation quaternion (w, x, y, z) of a named view: the rotation from the
// scene's frame into the frame of a person looking at it from that side, as a
// stroke's orientation and the render view use it. "front" looks along -z (the
// identity), "back" along +z, "left" from -x, "right" from +x, "top" from +y (down),
// "bottom" from -y. Empty for any other name.
std::optional<std::array<double, 4>> namedViewOrientation(const std::string& name);

// The names namedViewOrientation knows, for messages: "front, back, left, right, top, bottom".
const char* namedViewList();

} // namespace orvenna
