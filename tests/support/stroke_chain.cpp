/*
 * Wires the nodes of one stroke together from the outline to the history node, and makes circular
 * outlines to feed them.
 */
#include "support/stroke_chain.h"

#include <cmath>

namespace orvenna::testing_support {

StrokeChain::StrokeChain(const std::vector<Vec3>& points, const Quaternion& orientation, Shape* previous,
                         std::int32_t resolution) {
    blob.setStroke(points);
    blob.setResolution(resolution);
    placed.setInput(&blob);
    placed.setOrientation(orientation);
    mirror.setInput(&placed);
    stroke.setMode(4);
    stroke.setInputA(&placed);
    stroke.setInputB(&mirror);
    history.setInputA(&stroke);
    history.setInputB(previous);
    history.setResolution(resolution);
}

// Cuts the links while all five members still exist; otherwise they would be destroyed one after
// another, history first, with links still set.
StrokeChain::~StrokeChain() {
    placed.setInput(nullptr);
    mirror.setInput(nullptr);
    stroke.setInputB(nullptr);
    stroke.setInputA(nullptr);
    history.setInputA(nullptr);
    history.setInputB(nullptr);
}

std::vector<Vec3> circleAt(const Vec3& centre, double radius, int points) {
    std::vector<Vec3> out;
    for (int i = 0; i < points; ++i) {
        // Dividing by points leaves the start unrepeated: four points sit at 0, 90, 180 and 270
        // degrees.
        const double a = 2.0 * 3.14159265358979323846 * i / points;
        out.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0.0);
    }
    return out;
}

} // namespace orvenna::testing_support
