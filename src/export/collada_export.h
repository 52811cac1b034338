#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// COLLADA 1.4.1 document of the mesh, valid against the 1.4.1 schema. With zUp the
// positions and normals are turned to z-up ((x, y, z) -> (x, -z, y)) and the asset
// says Z_UP, otherwise they keep the model's axes and the asset says Y_UP. author
// (escaped, one line) is the contributor's author, left out when empty; timestamp
// (an xs:dateTime such as "2024-05-01T12:00:00Z") is the created and modified time.
// One geometry holds the positions, per-vertex normals and colours (0..1) when the
// mesh has them, and one polylist of every triangle and quad; one visual scene node
// instances it. A mesh without faces gives a scene with one empty node.
std::string colladaText(const DisplayMesh& mesh, bool zUp, const std::string& author, const std::string& timestamp);

} // namespace orvenna
