#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// Wavefront OBJ text of the mesh in its own axes: one "v x y z" per vertex (with
// " r g b" in 0..1 when withColours and the mesh has colours), one "vn" per vertex
// when withNormals and the mesh has normals, then one "f" per triangle and per quad
// with 1-based indices ("a//a" when normals are written). A non-empty objectName
// becomes the "o" line as one token (blanks and line breaks replaced by '_').
std::string objText(const DisplayMesh& mesh, bool withNormals, bool withColours, const std::string& objectName);

} // namespace orvenna
