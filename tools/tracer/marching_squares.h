#pragma once

#include <cstdint>
#include <vector>

#include "point2.h"

namespace orvenna {

// One closed boundary of a mask, with the inside on its left: an outer boundary runs
// counter-clockwise, a hole's boundary clockwise. Points are in pixel coordinates with
// y up: the picture spans 0..width in x and 0..height in y, pixel centres lie at
// half-integers, and (0, 0) is the bottom-left corner of the picture.
struct BoundaryLoop {
    std::vector<Point2> points;
    std::int64_t insidePixel = -1;  // a pixel just inside the boundary (row-major, top row first)
    std::int64_t outsidePixel = -1; // a pixel just outside it, -1 when that is beyond the picture's edge
};

// Traces every boundary of the mask { field > 0 } (field: one value per pixel, rows
// from the top) by marching squares over the pixel centres, the picture surrounded by
// outside. A boundary point lies on the segment between an inside and an outside
// pixel centre where the field, interpolated linearly, is zero (half-way to a centre
// beyond the picture's edge). Diagonal inside neighbours are joined, as
// labelComponents does, so each boundary separates one inside part from one outside
// part. Loops come in the order in which their first crossing is met, the cells
// scanned from the bottom row up and left to right, and each starts at that crossing.
std::vector<BoundaryLoop> traceBoundaries(const std::vector<float>& field, int width, int height);

} // namespace orvenna
