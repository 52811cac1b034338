/*
 * Describes strokes as plain data and replays them into a Scene. The sketch builders compose
 * circleStroke, which samples 40 points through circlePoints, and no scene is touched until
 * addSketch walks the finished list. There each stroke is added before its colour and mode are
 * set, because those setters take no stroke argument and apply to the newest entry.
 */
#include "support/bench_scenes.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "control/thread_pool.h"
#include "geometry/crt_rand.h"
#include "scene/scene.h"

namespace orvenna::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;

StrokeSpec circleStroke(double cx, double cy, double radius, std::int32_t mode, std::int32_t red,
                        std::int32_t green, std::int32_t blue) {
    StrokeSpec s;
    s.points = circlePoints(Vec3(cx, cy, 0.0), radius, 40);
    s.mode = mode;
    s.red = red;
    s.green = green;
    s.blue = blue;
    return s;
}

} // namespace

std::int32_t applyBenchThreadSetting() {
    // An empty value is skipped here because strtol would return 0 with end at the terminator,
    // which would pass the test below as a setting of 0.
    if (const char* text = std::getenv("ORVENNA_BENCH_THREADS"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // Trailing text such as "8x" leaves end short of the terminator and is ignored. The range
        // is tested on the long, before the cast could narrow it.
        if (*end == '\0' && value >= 0 && value <= kMaxThreadCount) setThreadCount(static_cast<std::int32_t>(value));
    }
    return threadCount();
}

std::vector<Vec3> circlePoints(const Vec3& centre, double radius, int count) {
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // k stops at count - 1, so the first point is not repeated: with 40 points the last lies
        // at 351 degrees.
        const double a = 2.0 * kPi * k / count;
        points.emplace_back(static_cast<float>(centre.x + radius * std::cos(a)),
                            static_cast<float>(centre.y + radius * std::sin(a)), 0.0);
    }
    return points;
}

// Spacing is arc length, not chord: 40 points 0.05 apart give a circumference of 2 and a radius of
// about 0.318.
double radiusForSpacing(int count, double spacing) { return count * spacing / (2.0 * kPi); }

SketchSpec overlappingStrokes(int count) {
    SketchSpec sketch;
    sketch.name = std::to_string(count) + " strokes";
    for (int k = 0; k < count; ++k) {
        const double a = 2.0 * kPi * k / count;
        // Colours walk around the hue circle so that neighbours differ.
        const auto channel = [&](double phase) {
            // Maps the cosine's -1..1 onto 0..255; at a = 0 the three phases give 255, 64, 64.
            return static_cast<std::int32_t>(std::lround(127.5 + 127.5 * std::cos(a + phase)));
        };
        sketch.strokes.push_back(circleStroke(count == 1 ? 0.0 : 0.3 * std::cos(a),
                                              count == 1 ? 0.0 : 0.3 * std::sin(a), 0.3, 0, channel(0.0),
                                              channel(2.0 * kPi / 3.0), channel(4.0 * kPi / 3.0)));
    }
    return sketch;
}

SketchSpec fiveStrokesWithDifference() {
    SketchSpec sketch;
    sketch.name = "five strokes, one difference";
    sketch.strokes.push_back(circleStroke(0.0, 0.0, 0.45, 0, 200, 150, 90));
    sketch.strokes.push_back(circleStroke(-0.45, 0.15, 0.25, 0, 90, 160, 210));
    sketch.strokes.push_back(circleStroke(0.45, 0.15, 0.25, 0, 120, 200, 100));
    sketch.strokes.push_back(circleStroke(0.0, 0.5, 0.3, 0, 220, 220, 120));
    // Centred about 0.39 from the origin, this circle crosses the edge of the 0.45 one and misses
    // the other three outlines.
    sketch.strokes.push_back(circleStroke(0.25, -0.3, 0.2, 2, 180, 80, 80));
    return sketch;
}

SketchSpec twoStrokeDifference() {
    SketchSpec sketch;
    sketch.name = "two-stroke difference";
    sketch.strokes.push_back(circleStroke(0.0, 0.0, 0.5, 0, 200, 150, 90));
    sketch.strokes.push_back(circleStroke(0.4, 0.0, 0.3, 2, 180, 80, 80));
    return sketch;
}

void addSketch(Scene& scene, const SketchSpec& sketch) {
    resetCrtRand();
    bool first = true;
    for (const StrokeSpec& s : sketch.strokes) {
        scene.addStroke(s.points, s.orientation);
        scene.setShapeColour(static_cast<float>(s.red) / 255.0f, static_cast<float>(s.green) / 255.0f,
                             static_cast<float>(s.blue) / 255.0f);
        scene.setCombineMode(s.mode);
        // Set once, since the resolution belongs to the group; an empty sketch leaves it
        // untouched.
        if (first) scene.setResolution(sketch.resolution);
        first = false;
    }
}

} // namespace orvenna::bench
