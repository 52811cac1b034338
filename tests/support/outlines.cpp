/*
 * Builds the closed test outlines as lists of points in the plane z = 0. Shapes with straight
 * edges list their corners and pass them through resampleClosed, the circle is sampled directly,
 * and the dumbbell is joined from arcs and lines. Each piece includes its start and leaves out its
 * end, so the next piece supplies the shared point and the closing point is not repeated. Code
 * that adds a piece has to keep to this, or duplicate points appear at the joints.
 */
#include "support/outlines.h"

#include <cmath>

namespace orvenna::testing_support {

namespace {
constexpr double kSpacing = 0.06;
constexpr double kPi = 3.14159265358979323846;

// Goes from angle from (included) to angle to (excluded), in radians. Each disc of the dumbbell
// spans about 5.74 rad at radius 0.3, a length of 1.72, which gives 29 steps.
void appendArc(std::vector<Vec3>& out, Vec3 centre, double radius, double from, double to) {
    const double len = std::fabs(to - from) * radius;
    const int steps = std::max(1, static_cast<int>(std::lround(len / kSpacing)));
    for (int i = 0; i < steps; ++i) {
        const double a = from + (to - from) * i / steps;
        out.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0.0);
    }
}
// Points from a (included) towards b (excluded), about kSpacing apart.
void appendLine(std::vector<Vec3>& out, const Vec3& a, const Vec3& b) {
    const int steps = std::max(1, static_cast<int>(std::lround(length(b - a) / kSpacing)));
    for (int j = 0; j < steps; ++j) out.push_back(a + (b - a) * (static_cast<double>(j) / steps));
}
} // namespace

// Each edge is divided on its own, so the real distance varies slightly from edge to edge. A
// square of side 1 at spacing 0.1 gets 10 steps per edge and 40 points in all. No corners give an
// empty result; spacing must be positive.
std::vector<Vec3> resampleClosed(const std::vector<Vec3>& corners, double spacing) {
    std::vector<Vec3> out;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec3& a = corners[i];
        const Vec3& b = corners[(i + 1) % corners.size()];
        // At least one step, since an edge shorter than half the spacing would round to 0 and its
        // starting corner would be lost.
        const int steps = std::max(1, static_cast<int>(std::lround(length(b - a) / spacing)));
        for (int j = 0; j < steps; ++j) out.push_back(a + (b - a) * (static_cast<double>(j) / steps));
    }
    return out;
}

// The defaults put neighbouring points about 0.065 apart. A count of zero or less gives an empty
// outline.
std::vector<Vec3> circleOutline(double radius, int points) {
    std::vector<Vec3> out;
    for (int i = 0; i < points; ++i) {
        const double a = 2.0 * kPi * i / points;
        out.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    return out;
}

std::vector<Vec3> squareOutline() {
    return resampleClosed({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}, 0.1);
}

std::vector<Vec3> thinRectangleOutline() {
    return resampleClosed({{-0.8, -0.06, 0}, {0.8, -0.06, 0}, {0.8, 0.06, 0}, {-0.8, 0.06, 0}}, 0.08);
}

std::vector<Vec3> lOutline() {
    return resampleClosed({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, -0.2, 0}, {-0.2, -0.2, 0}, {-0.2, 0.6, 0},
                           {-0.5, 0.6, 0}},
                          kSpacing);
}

std::vector<Vec3> starOutline() {
    std::vector<Vec3> corners;
    for (int i = 0; i < 10; ++i) {
        // Starts at the top and turns 36 degrees per corner, with even corners on the outer radius
        // and odd ones on the inner.
        const double a = kPi / 2 + kPi * i / 5;
        const double r = i % 2 == 0 ? 0.6 : 0.25;
        corners.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    return resampleClosed(corners, kSpacing);
}

// The branches run at 45 degrees. Their end edges, such as (0.651, 0.481) to (0.481, 0.651), are
// about 0.24 long, the same as the width of the stem.
std::vector<Vec3> yOutline() {
    return resampleClosed({{-0.12, -0.8, 0},
                           {0.12, -0.8, 0},
                           {0.12, -0.05, 0},
                           {0.651, 0.481, 0},
                           {0.481, 0.651, 0},
                           {0.0, 0.17, 0},
                           {-0.481, 0.651, 0},
                           {-0.651, 0.481, 0},
                           {-0.12, -0.05, 0}},
                          kSpacing);
}

std::vector<Vec3> dumbbellOutline() {
    const double r = 0.3, neck = 0.08;
    // The angle at which the neck's edge meets a disc: asin(0.08 / 0.3) is about 0.27 rad. The
    // right arc ends at 3 pi - t, not pi - t, so that the angle grows and the arc runs
    // counter-clockwise the long way round.
    const double t = std::asin(neck / r);
    std::vector<Vec3> out;
    // Right disc from the bottom of the neck around to its top, then the top of the
    // neck, the left disc, and the bottom of the neck.
    appendArc(out, Vec3(0.5, 0, 0), r, kPi + t, 3 * kPi - t);
    // The ends are computed from the same angle as the arcs, so the line starts exactly where the
    // right arc stopped, at x of about 0.211, and runs to -0.211.
    appendLine(out, Vec3(0.5 + r * std::cos(kPi - t), neck, 0), Vec3(-0.5 + r * std::cos(t), neck, 0));
    appendArc(out, Vec3(-0.5, 0, 0), r, t, 2 * kPi - t);
    appendLine(out, Vec3(-0.5 + r * std::cos(t), -neck, 0), Vec3(0.5 + r * std::cos(kPi + t), -neck, 0));
    return out;
}

std::vector<OutlineFixture> outlineFixtures() {
    return {{"circle", circleOutline()},       {"square", squareOutline()}, {"thin rectangle", thinRectangleOutline()},
            {"L", lOutline()},                 {"star", starOutline()},     {"Y", yOutline()},
            {"dumbbell", dumbbellOutline()}};
}

} // namespace orvenna::testing_support
