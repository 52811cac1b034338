#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// VRML97 (VRML 2.0, utf8) text of the mesh in its own axes: one Shape whose
// IndexedFaceSet holds the vertices (Coordinate), a per-vertex Color in 0..1 when
// the mesh has colours, a per-vertex Normal when it has normals, and every triangle
// and quad as a -1-terminated coordIndex run. Faces are drawn from both sides
// (solid FALSE). A mesh without faces gives a file with no Shape.
std::string vrml97Text(const DisplayMesh& mesh);

} // namespace orvenna
