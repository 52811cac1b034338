#include "maps/warp_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "control/call_control.h"
#include "geometry/box3.h"
#include "geometry/internal_error.h"

namespace orvenna {

namespace {

constexpr std::int32_t kWarpPixels = 80;
constexpr std::int32_t kFarMask = 10000;       // "far from everything" before seeding
constexpr std::int32_t kHeldSmoothPasses = 25; // with the contour lines fixed
constexpr std::int32_t kFreeSmoothPasses = 2;  // after the lines are released
constexpr int kLineSteps = 160;
// Relative slack on the bounds of a line's samples: 2^-50, eight units of the last
// place of a double (the rounding of a sample is at most three).
constexpr double kLineSlack = 1.0 / 1125899906842624.0;

// Whether every sample of the line from p0 to p1 falls into one pixel of raster. A
// sample's x is p1.x * t + p0.x * (1 - t) for some t in [0, 1], rounded: it lies
// between p0.x and p1.x but for a few units of the last place, which the slack
// covers (and an absolute one for results near the smallest numbers); y likewise.
// The pixel of a point never decreases (or never increases) with either coordinate,
// so when both corners of the slackened box fall into the same pixel, every sample
// does.
bool lineInOnePixel(const RasterMap& raster, const Vec3& p0, const Vec3& p1) {
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y))
        return false;
    auto range = [](double a, double b, double& lo, double& hi) {
        const double slack = (std::fabs(a) + std::fabs(b)) * kLineSlack + 1e-300;
        lo = std::min(a, b) - slack;
        hi = std::max(a, b) + slack;
    };
    double x0, x1, y0, y1;
    range(p0.x, p1.x, x0, x1);
    range(p0.y, p1.y, y0, y1);
    const std::int32_t first = raster.pixelOf(Vec3(x0, y0, 0.0));
    return first >= 0 && first == raster.pixelOf(Vec3(x1, y1, 0.0));
}

} // namespace

void drawLine(RasterMap& raster, const Vec3& p0, double value0, const Vec3& p1, double value1) {
    // A line within one pixel of a raster that has its pixels: each sample overwrites
    // the one before, so the last sample alone gives the same pixel and mask.
    const int first = !raster.isLazy() && lineInOnePixel(raster, p0, p1) ? kLineSteps : 0;
    for (int i = first; i <= kLineSteps; ++i) {
        const double t = static_cast<double>(i) / kLineSteps;
        const Vec3 q(p1.x * t + p0.x * (1 - t), p1.y * t + p0.y * (1 - t), 0.0);
        raster.writeAt(q, value0 * (1 - t) + value1 * t);
        raster.fixAt(q, true);
    }
}

void WarpMap::reset() {
    sources.clear();
    targets.clear();
    dx.reset();
    dy.reset();
}

void WarpMap::build(const std::vector<Vec3>& newSources, const std::vector<Vec3>& newTargets) {
    if (newSources.size() != newTargets.size())
        throw InternalError("warp map: sources and targets differ in length");
    sources = newSources;
    targets = newTargets;

    Box3 bounds;
    bounds.addPoints(sources);
    bounds.addPoints(targets);
    const Box3 frame = scaledAboutCentre(bounds, 2.0, 2.0, 2.0);

    for (RasterMap* raster : {&dx, &dy}) {
        raster->reset();
        raster->init(kWarpPixels, kWarpPixels, frame, 0.0);
    }
    dx.fillFreeMask(kFarMask);
    dy.fillFreeMask(kFarMask);
    dx.fixBorder();
    dy.fixBorder();

    const std::size_t n = sources.size();
    for (std::size_t b = 0; b < n; ++b) {
        checkCancelled();
        const std::size_t c = (b + 1) % n;
        drawLine(dx, sources[b], targets[b].x - sources[b].x, sources[c], targets[c].x - sources[c].x);
        drawLine(dy, sources[b], targets[b].y - sources[b].y, sources[c], targets[c].y - sources[c].y);
    }
    // Seeding a pixel seeded before (with only seeds in between) changes nothing: every
    // free pixel already holds a squared distance no greater than its distance to that
    // pixel. Both rasters share frame and size, so a point has the same pixel in both.
    std::vector<bool> seeded(static_cast<std::size_t>(kWarpPixels) * kWarpPixels, false);
    for (const Vec3& s : sources) {
        checkCancelled();
        const std::int32_t i = dx.pixelOf(s);
        if (i < 0 || seeded[static_cast<std::size_t>(i)]) continue;
        seeded[static_cast<std::size_t>(i)] = true;
        dx.seedIndex(i);
        dy.seedIndex(i);
    }

    dx.fillFreeMask(0);
    dy.fillFreeMask(0);
    dx.smooth(kHeldSmoothPasses);
    dy.smooth(kHeldSmoothPasses);

    dx.fillFreeMask(0);
    dy.fillFreeMask(0);
    dx.clearMask();
    dy.clearMask();
    dx.smooth(kFreeSmoothPasses);
    dy.smooth(kFreeSmoothPasses);
}

Vec3 WarpMap::apply(const Vec3& p) const { return {p.x + dx.lookup(p), p.y + dy.lookup(p), p.z}; }

} // namespace orvenna
