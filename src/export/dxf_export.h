#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// DXF R12 (AC1009) ASCII drawing of the mesh turned to z-up ((x, y, z) ->
// (x, -z, y)): a header with the drawing's extents, the CONTINUOUS line type and
// layer "0", and one 3DFACE entity on layer 0 per triangle (fourth corner repeating
// the third) and per quad. Colours and normals are not written.
std::string dxfText(const DisplayMesh& mesh);

} // namespace orvenna
