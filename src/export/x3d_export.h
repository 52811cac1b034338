#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// X3D 3.3 (XML encoding, Interchange profile) of the mesh in its own axes: one Shape
// whose IndexedFaceSet holds every triangle and quad as a -1-terminated coordIndex
// run, a Coordinate node, a per-vertex Color in 0..1 when the mesh has colours and a
// per-vertex Normal when it has normals. Faces are drawn from both sides
// (solid="false"). A mesh without faces gives a Scene with no Shape.
std::string x3dText(const DisplayMesh& mesh);

} // namespace orvenna
