#pragma once

#include <vector>

#include "sketch.h"

namespace orvenna {

// The relief raster of a stroke, painted with dabs: width x height floats, row by row
// (cell (column, row) at index column + row * width). The raster covers the bounding
// box of the outline (xs, ys) grown by 10 % about its centre, row 0 at the smallest y;
// cell (j, i) stands for the point (min.x + (max.x - min.x) * j / width,
// min.y + (max.y - min.y) * i / height), as the library lays its raster out. Each
// cell holds the sum of the dabs at its point, taken in order, an erasing dab taking
// its amount off the sum towards 0; cells no dab reaches hold 0.
// width and height are the library's raster size for the stroke (both > 0).
std::vector<float> paintReliefCells(const std::vector<float>& xs, const std::vector<float>& ys, int width,
                                    int height, const std::vector<ReliefDab>& dabs);

} // namespace orvenna
