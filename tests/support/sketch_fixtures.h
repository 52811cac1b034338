#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace orvenna::testing_support {

// One stroke as a host sends it: the outline as 32-bit floats and the settings the
// host applies after adding it. Settings left empty are not sent.
struct FixtureStroke {
    std::vector<float> xs;
    std::vector<float> ys;
    std::int32_t mode = 0; // combine mode 0..3
    std::optional<std::array<std::int32_t, 3>> colour;
    std::optional<float> depthOffset;
    std::optional<float> depthScale;
    std::optional<float> tiltX;
    std::optional<float> tiltY;
    std::optional<float> thickness;
    std::optional<std::int32_t> mirrorAxis; // mirrored on this axis (0 x, 1 y, 2 z) when set
    float mirrorPlane = 0.0f;               // where the mirror plane lies on that axis
};

// A sketch of one group: its strokes in drawing order and the resolution set after
// the first stroke (unset: the library's default).
struct FixtureSketch {
    std::optional<std::int32_t> resolution;
    std::vector<FixtureStroke> strokes;
};

// Appends the outline of an ellipse as the command-line host expands a sketch file's
// "circle" or "ellipse" (its own outline maker: spacing about 0.05, 20 to 80 points,
// the angle in degrees).
void appendEllipse(FixtureStroke& stroke, double cx, double cy, double rx, double ry,
                   double angleDegrees = 0.0);

// The teddy of examples/teddy.json: body, head, mirrored ears, arms and legs, muzzle.
FixtureSketch teddySketch();

// Twelve overlapping circles of radius 0.18 on a ring of radius 0.5, each its own
// colour, at resolution 35: one solid with a hole at the final level.
FixtureSketch strokeRingSketch();

// Sends the sketch into scene as the command-line host sends a sketch file through
// the C commands (after resetting the scene): add the stroke, set the resolution after
// the first one, then mode, colour, depth offset, depth scale, tilt, thickness and
// mirror (axis, twice the plane position, on). Strokes the scene refuses are skipped.
void loadSketch(Scene& scene, const FixtureSketch& sketch);

// The sketch in the command-line host's file format, so that `orvenna export` can
// build it again; coordinates are written exactly.
std::string sketchJson(const FixtureSketch& sketch);

} // namespace orvenna::testing_support
