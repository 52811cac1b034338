#pragma once

// Strokes and scenes the benchmarks share: circles of a given point count, overlapping
// strokes of different colours, a small sketch with a difference. Every stroke is
// described once and can be added to a Scene directly or through the library's C
// entry points, so that both roads build the same model.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/quaternion.h"
#include "geometry/vec3.h"

namespace orvenna {
class Scene;
}

namespace orvenna::bench {

// Sets the library's thread count from $ORVENNA_BENCH_THREADS (0 .. 64; unset or
// anything else keeps the default, the processor count up to 8) and returns the count
// the calls use, so that one benchmark program measures each setting in turn.
std::int32_t applyBenchThreadSetting();

// One stroke as a host sends it: points in the plane z = 0 (each coordinate already a
// float, as the C entry point receives it), the view orientation, the combine mode of
// its history entry (0 union, 1 intersection, 2 carves what was drawn before) and a
// colour 0..255 per channel.
struct StrokeSpec {
    std::vector<Vec3> points;
    Quaternion orientation;
    std::int32_t mode = 0;
    std::int32_t red = 204;
    std::int32_t green = 204;
    std::int32_t blue = 204;
};

// A named list of strokes for one group, drawn in order.
struct SketchSpec {
    std::string name;
    std::vector<StrokeSpec> strokes;
    std::int32_t resolution = 40; // lattice cells per unit of the group
};

// count points on the circle of the given radius around centre, counter-clockwise,
// point k at angle 2 pi k / count, coordinates rounded to float.
std::vector<Vec3> circlePoints(const Vec3& centre, double radius, int count);

// The radius at which count points lie spacing apart along the circle.
double radiusForSpacing(int count, double spacing);

// count circles of radius 0.3 (40 points) whose centres lie evenly on a ring of
// radius 0.3 about the origin (a single one at the origin), so that every stroke
// overlaps its neighbours and the middle; each has its own colour; all joined by union.
SketchSpec overlappingStrokes(int count);

// Five overlapping strokes of different colours, the last one carving a bite out of
// the others (mode 2).
SketchSpec fiveStrokesWithDifference();

// A circle of radius 0.5 and a circle of radius 0.3 at (0.4, 0) that carves it.
SketchSpec twoStrokeDifference();

// Adds the strokes to the current group of scene in order (addStroke, then colour
// and combine mode of the new entry) and sets the group's resolution after the first
// stroke. Resets the library's rand first, so that every run triangulates alike.
// Builds the previews (addStroke does), not the final level.
void addSketch(Scene& scene, const SketchSpec& sketch);

} // namespace orvenna::bench
