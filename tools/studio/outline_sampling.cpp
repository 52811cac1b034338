/*
 * Turns a drawn point list into an evenly spaced closed outline by walking once around its
 * perimeter, then judges the result by point count and enclosed area. outlineProblem expects an
 * outline that has been resampled, because only then does the number of points stand for a length.
 * Everything is computed from the arguments alone, with no shared state.
 */
#include "outline_sampling.h"

#include <algorithm>
#include <cmath>

namespace orvenna {

namespace {

constexpr std::size_t kMinOutlinePoints = 8;
constexpr double kMinOutlineArea = 0.01;

} // namespace

Outline resampleClosedOutline(const std::vector<double>& xs, const std::vector<double>& ys) {
    std::vector<double> px, py;
    // A longer list is cut to the shorter one. Only exact repeats in a row are dropped; a point
    // the outline passes again later stays.
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        if (!px.empty() && px.back() == xs[i] && py.back() == ys[i]) continue;
        px.push_back(xs[i]);
        py.push_back(ys[i]);
    }
    while (px.size() > 1 && px.back() == px.front() && py.back() == py.front()) {
        px.pop_back();
        py.pop_back();
    }
    Outline out;
    const std::size_t n = px.size();
    if (n < 2) return out;
    double length = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        length += std::hypot(px[(i + 1) % n] - px[i], py[(i + 1) % n] - py[i]);
    // A length of 1.02 gives 20.4, so 20 points lie 0.051 apart; a length of 30 would give 600, so
    // it is held at 200 points 0.15 apart. The lower limit of 1 keeps the division below from
    // dividing by zero.
    const int count =
        std::max(1, std::min(kMaxOutlinePoints, static_cast<int>(std::lround(length / kOutlineSpacing))));
    const double step = length / count;
    // Point k lies k * step along the closed polyline from its first point.
    std::size_t segment = 0;
    double segmentStart = 0.0; // distance along the polyline where the segment starts
    for (int k = 0; k < count; ++k) {
        const double wanted = step * k;
        double seg = std::hypot(px[(segment + 1) % n] - px[segment], py[(segment + 1) % n] - py[segment]);
        // wanted grows with k, so the segment only moves forward. The test against n stops
        // rounding from carrying the walk beyond the closing segment.
        while (segmentStart + seg < wanted && segment + 1 < n) {
            segmentStart += seg;
            ++segment;
            seg = std::hypot(px[(segment + 1) % n] - px[segment], py[(segment + 1) % n] - py[segment]);
        }
        const double t = seg > 0.0 ? std::clamp((wanted - segmentStart) / seg, 0.0, 1.0) : 0.0;
        const std::size_t next = (segment + 1) % n;
        out.xs.push_back(static_cast<float>(px[segment] + (px[next] - px[segment]) * t));
        out.ys.push_back(static_cast<float>(py[segment] + (py[next] - py[segment]) * t));
    }
    return out;
}

double enclosedArea(const Outline& outline) {
    double twice = 0.0;
    const std::size_t n = outline.xs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // Each edge adds a signed cross product, so the sum is twice the area, negative for one
        // direction of drawing.
        twice += static_cast<double>(outline.xs[i]) * outline.ys[j] -
                 static_cast<double>(outline.xs[j]) * outline.ys[i];
    }
    return std::fabs(twice) * 0.5;
}

std::string outlineProblem(const Outline& outline) {
    if (outline.xs.size() < kMinOutlinePoints)
        return "The outline is too short to make a solid: draw a closed outline at least 0.4 long "
               "(about a fifth of the view's height).";
    if (enclosedArea(outline) < kMinOutlineArea)
        return "The outline encloses too small an area to make a solid: draw it wider.";
    return {};
}

} // namespace orvenna
