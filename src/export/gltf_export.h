#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// glTF 2.0 binary (.glb) of the mesh in its own axes (glTF is y-up like the model):
// a JSON chunk (asset generator "Orvenna Designer") and a binary chunk holding one
// mesh with one triangle primitive: POSITION (float, with min and max), NORMAL
// (float, written when the mesh has normals and every one is of unit length),
// COLOR_0 (float RGB, the 0..255 sRGB colours turned linear as glTF requires) when
// the mesh has colours, and 32-bit indices with every quad split (0, 1, 2),
// (0, 2, 3). A mesh without faces gives an asset with one empty scene. Returns false
// (out empty) when the file would reach the 4 GiB that its length field can count.
bool glbContent(const DisplayMesh& mesh, std::string& out);

} // namespace orvenna
