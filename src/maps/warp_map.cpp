#include "maps/warp_map.h"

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

} // namespace

void drawLine(RasterMap& raster, const Vec3& p0, double value0, const Vec3& p1, double value1) {
    for (int i = 0; i <= kLineSteps; ++i) {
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
    for (const Vec3& s : sources) {
        checkCancelled();
        dx.seedAt(s);
        dy.seedAt(s);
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
