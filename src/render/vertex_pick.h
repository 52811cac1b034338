#pragma once

#include <cstdint>

#include "mesh/display_mesh.h"

namespace orvenna {

// The vertex of mesh under the mouse, in software. Each position is converted to
// float, normalised as (p - centre) / size in float, rotated by the quaternion
// (w, x, y, z) and mapped orthographically onto a width x height viewport (x = -1 to
// column 0, x = 1 to column width - 1, y = 1 to row 0, rounded half away from zero).
// Of the vertices within 24 pixels of (mouseX, mouseY) (squared distance <= 576)
// the one strictly nearest to (rx, ry, rz) in the rotated frame wins, the lowest
// index among equals; a squared distance of 1,000,000 or more never wins.
// Returns true and that vertex's position (mesh coordinates, as floats) in outX,
// outY, outZ; otherwise false with the three outputs 0.
bool pickVertex(const DisplayMesh& mesh, float cx, float cy, float cz, float size, float rx, float ry, float rz,
                std::int32_t mouseX, std::int32_t mouseY, float w, float x, float y, float z,
                std::int32_t width, std::int32_t height, float& outX, float& outY, float& outZ);

} // namespace orvenna
