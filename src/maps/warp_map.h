#pragma once

#include <vector>

#include "geometry/vec3.h"
#include "maps/raster_map.h"

namespace orvenna {

// A smooth displacement of the xy plane that moves a closed contour of sample points
// (sources) onto given targets: one raster of x displacements and one of y
// displacements, 80 x 80 pixels over twice the bounds of sources and targets.
struct WarpMap {
    std::vector<Vec3> sources; // contour samples, in order around the contour
    std::vector<Vec3> targets; // where each source must move
    RasterMap dx;
    RasterMap dy;

    // Empties both lists and resets both rasters.
    void reset();

    // Fits the displacement: copies both lists (which must have the same length;
    // otherwise throws InternalError and changes nothing), frames both rasters on the
    // bounds of all points scaled by 2 about their centre, holds the border at 0, draws
    // each contour segment's displacement as a fixed line, fills every free pixel from
    // the nearest seed, smooths 25 passes with the lines held, then 2 passes with
    // nothing held.
    void build(const std::vector<Vec3>& sources, const std::vector<Vec3>& targets);

    // (p.x + dx.lookup(p), p.y + dy.lookup(p), p.z): points outside the frame, and every
    // point of an unbuilt warp, are returned unchanged.
    Vec3 apply(const Vec3& p) const;
};

// Writes a line of 161 samples (t = i / 160, i = 0 .. 160) from p0 to p1 into raster,
// interpolating value0 .. value1, and fixes every pixel it writes. Only x and y of the
// points are used; samples outside the raster's frame are skipped.
void drawLine(RasterMap& raster, const Vec3& p0, double value0, const Vec3& p1, double value1);

} // namespace orvenna
