#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// PLY of the mesh in its own axes, ASCII or binary little-endian: element vertex
// with float x, y, z, then float nx, ny, nz when withNormals and the mesh has
// normals, then uchar red, green, blue whenever the mesh has colours; element face
// with a uchar-counted int list per triangle and per quad. A non-empty comment
// becomes one "comment" line of the header (line breaks replaced by spaces).
std::string plyContent(const DisplayMesh& mesh, bool binary, bool withNormals, const std::string& comment);

} // namespace orvenna
