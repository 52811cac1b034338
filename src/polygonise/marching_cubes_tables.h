#pragma once

#include <cstdint>

namespace orvenna {

// For each cube index (bit n set when corner n lies outside, value < 0): the 12-bit
// mask of the cell edges the surface crosses.
extern const std::uint16_t kEdgeTable[256];
// For each cube index: up to five triangles as triples of edge numbers, in table
// order, ended (and padded) by -1.
extern const std::int8_t kTriangleTable[256][16];
// For each cube index: the number of triangles its row of kTriangleTable lists.
extern const std::uint8_t kTriangleCount[256];

} // namespace orvenna
