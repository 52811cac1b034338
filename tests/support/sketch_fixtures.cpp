/*
 * Builds sketches as plain data and then takes them down one of two routes: a replay into a Scene,
 * or JSON text. The ready-made sketches start from a stroke that already carries its colour and
 * settings, append an ellipse outline to it and store it. Both routes read the same stroke fields,
 * so a setting added to the stroke has to be handled in both for them to go on describing the same
 * solid.
 */
#include "support/sketch_fixtures.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "outline_shapes.h"

namespace orvenna::testing_support {

namespace {

FixtureStroke coloured(std::int32_t r, std::int32_t g, std::int32_t b) {
    FixtureStroke stroke;
    stroke.colour = std::array<std::int32_t, 3>{r, g, b};
    return stroke;
}

// Nine significant digits bring any finite 32-bit float back unchanged when read again: 0.1f is
// written as 0.100000001. The longest such text, for example -1.17549435e-38, has 15 characters,
// well within the buffer.
std::string exact(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

} // namespace

void appendEllipse(FixtureStroke& stroke, double cx, double cy, double rx, double ry, double angleDegrees) {
    // The point count follows from the perimeter. The points go after those the stroke already
    // holds, so a second call on the same stroke extends one outline and does not begin another.
    const Outline outline =
        ellipseOutline(cx, cy, rx, ry, angleDegrees, defaultOutlinePointCount(ellipsePerimeter(rx, ry)));
    stroke.xs.insert(stroke.xs.end(), outline.xs.begin(), outline.xs.end());
    stroke.ys.insert(stroke.ys.end(), outline.ys.begin(), outline.ys.end());
}

FixtureSketch teddySketch() {
    FixtureSketch sketch;
    sketch.resolution = 40;
    auto add = [&sketch](FixtureStroke stroke, double cx, double cy, double rx, double ry, double angle) {
        appendEllipse(stroke, cx, cy, rx, ry, angle);
        sketch.strokes.push_back(std::move(stroke));
    };
    // The mirror plane keeps its default position 0, so the ear drawn around x = -0.22 gets its
    // twin around x = 0.22.
    auto mirroredX = [](FixtureStroke stroke) {
        stroke.mirrorAxis = 0;
        return stroke;
    };
    add(coloured(176, 118, 66), 0, -0.2, 0.34, 0.4, 0);                  // body
    add(coloured(176, 118, 66), 0, 0.4, 0.27, 0.27, 0);                  // head
    add(mirroredX(coloured(150, 96, 52)), -0.22, 0.64, 0.12, 0.12, 0);   // ears
    add(mirroredX(coloured(165, 108, 60)), -0.38, -0.06, 0.22, 0.1, 35); // arms
    add(mirroredX(coloured(165, 108, 60)), -0.2, -0.6, 0.13, 0.19, 0);   // legs
    FixtureStroke muzzle = coloured(226, 190, 142);
    // Must come before add, which takes the stroke by value; a later change to muzzle would not
    // reach the sketch.
    muzzle.depthOffset = 0.18f;
    add(muzzle, 0, 0.32, 0.13, 0.1, 0);
    return sketch;
}

FixtureSketch strokeRingSketch() {
    const std::int32_t colours[12][3] = {{230, 60, 60},  {230, 140, 50}, {230, 210, 60}, {150, 210, 60},
                                         {60, 190, 90},  {60, 200, 190}, {60, 150, 230}, {80, 90, 230},
                                         {150, 80, 230}, {210, 70, 200}, {230, 80, 140}, {180, 120, 90}};
    FixtureSketch sketch;
    sketch.resolution = 35;
    for (int k = 0; k < 12; ++k) {
        // k = 3 gives a quarter turn and the centre (0, 0.5). Neighbouring centres lie 2 * 0.5 *
        // sin(15 degrees), about 0.26, apart, less than the diameter 0.36, so the circles overlap.
        // They reach inwards only to 0.5 - 0.18 = 0.32 from the origin, which leaves the hole
        // open.
        const double t = 2.0 * std::numbers::pi * k / 12;
        FixtureStroke stroke = coloured(colours[k][0], colours[k][1], colours[k][2]);
        appendEllipse(stroke, 0.5 * std::cos(t), 0.5 * std::sin(t), 0.18, 0.18);
        sketch.strokes.push_back(std::move(stroke));
    }
    return sketch;
}

void loadSketch(Scene& scene, const FixtureSketch& sketch) {
    scene.reset();
    bool first = true;
    for (const FixtureStroke& stroke : sketch.strokes) {
        std::vector<Vec3> points;
        for (std::size_t i = 0; i < stroke.xs.size(); ++i)
            points.emplace_back(stroke.xs[i], stroke.ys[i], 0.0);
        // The change in the shape count tells whether the stroke was taken. The setters below name
        // no stroke, so they may run only after one went in.
        const std::int32_t before = scene.shapeCount();
        scene.addStroke(points, Quaternion());
        if (scene.shapeCount() != before + 1) continue;
        // Only an accepted stroke clears first: if the scene refuses stroke 0, the resolution
        // follows stroke 1 instead.
        if (first && sketch.resolution) scene.setResolution(*sketch.resolution);
        first = false;
        scene.setCombineMode(stroke.mode);
        if (stroke.colour) {
            const auto& c = *stroke.colour;
            scene.setShapeColour(static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                                 static_cast<float>(c[2]) / 255.0f);
        }
        if (stroke.depthOffset) scene.setDepthOffset(*stroke.depthOffset);
        if (stroke.depthScale) scene.setDepthScale(*stroke.depthScale);
        if (stroke.tiltX) scene.setTiltX(*stroke.tiltX);
        if (stroke.tiltY) scene.setTiltY(*stroke.tiltY);
        if (stroke.thickness) scene.setThickness(*stroke.thickness);
        if (stroke.mirrorAxis) {
            scene.setMirrorAxis(*stroke.mirrorAxis);
            // The scene is given twice the plane's position, so a plane at 0.25 is sent as 0.5;
            // the JSON keeps the plain 0.25.
            scene.setMirrorPlane(2.0f * stroke.mirrorPlane);
            scene.setMirrorEnabled(true);
        }
    }
}

std::string sketchJson(const FixtureSketch& sketch) {
    static const char* const kModes[4] = {"union", "intersection", "subtract", "subtract-from"};
    static const char* const kAxes[3] = {"x", "y", "z"};
    std::string json = "{\n";
    if (sketch.resolution) json += "  \"resolution\": " + std::to_string(*sketch.resolution) + ",\n";
    json += "  \"strokes\": [";
    for (std::size_t s = 0; s < sketch.strokes.size(); ++s) {
        const FixtureStroke& stroke = sketch.strokes[s];
        json += s == 0 ? "\n    {\"points\": [" : ",\n    {\"points\": [";
        for (std::size_t i = 0; i < stroke.xs.size(); ++i)
            json += (i == 0 ? "[" : ", [") + exact(stroke.xs[i]) + ", " + exact(stroke.ys[i]) + "]";
        json += "]";
        // The range check also guards the table lookup; a mode outside 0..3 leaves the key out.
        if (stroke.mode >= 0 && stroke.mode <= 3)
            json += ", \"mode\": \"" + std::string(kModes[stroke.mode]) + "\"";
        if (stroke.colour) {
            const auto& c = *stroke.colour;
            json += ", \"colour\": [" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
                    std::to_string(c[2]) + "]";
        }
        if (stroke.depthOffset) json += ", \"depthOffset\": " + exact(*stroke.depthOffset);
        if (stroke.depthScale) json += ", \"depthScale\": " + exact(*stroke.depthScale);
        // The format holds both tilts in one pair, so when only one is set the other is written as
        // 0.
        if (stroke.tiltX || stroke.tiltY)
            json += ", \"tilt\": [" + exact(stroke.tiltX.value_or(0.0f)) + ", " +
                    exact(stroke.tiltY.value_or(0.0f)) + "]";
        if (stroke.thickness) json += ", \"thickness\": " + exact(*stroke.thickness);
        if (stroke.mirrorAxis && *stroke.mirrorAxis >= 0 && *stroke.mirrorAxis <= 2)
            json += ", \"mirror\": {\"axis\": \"" + std::string(kAxes[*stroke.mirrorAxis]) +
                    "\", \"plane\": " + exact(stroke.mirrorPlane) + "}";
        json += "}";
    }
    json += "\n  ]\n}\n";
    return json;
}

} // namespace orvenna::testing_support
