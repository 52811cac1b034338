#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// OFF text of the mesh in its own axes: "OFF", the vertex, face and edge counts
// (the edge count written as 0, which readers ignore), one "x y z" line per vertex,
// then "3 a b c" per triangle and "4 a b c d" per quad with 0-based indices.
// Every coordinate reads back through single precision to the same float.
std::string offText(const DisplayMesh& mesh);

} // namespace orvenna
