#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// STL of the mesh turned to z-up ((x, y, z) -> (x, -z, y)), ASCII or binary. Every
// triangle is one facet and every quad two, split (0, 1, 2) and (0, 2, 3); each
// facet's normal is the unit normal of its turned corners ((b - a) x (c - a)), zero
// for a degenerate facet. Colours and vertex normals are not written.
std::string stlContent(const DisplayMesh& mesh, bool binary);

} // namespace orvenna
