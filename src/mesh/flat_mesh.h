#pragma once

#include <cstdint>
#include <vector>

#include "mesh/display_mesh.h"

namespace orvenna {

// A display mesh as the flat arrays a host copies out: three floats per vertex for
// positions and for vertex normals, three integers 0..255 per vertex for the colour,
// three indices per triangle and four per quad, each array in the mesh's own order.
struct FlatMesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::int32_t> colours;
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> quads;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return triangles.size() / 3; }
    std::size_t quadCount() const { return quads.size() / 4; }
};

// The flat arrays of mesh. Coordinates are rounded to the nearest float (the value
// the exporters write); colour components are clamped to 0..255. A mesh without one
// vertex normal per vertex gets zero normals, one without a full set of colours gets
// black (0, 0, 0) vertices, so that every per-vertex array has the vertex count.
FlatMesh flattenMesh(const DisplayMesh& mesh);

} // namespace orvenna
