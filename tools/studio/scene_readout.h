#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "designer_library.h"
#include "view_fit.h"

namespace orvenna {

// The studio's own copy of the display mesh the library last gathered (FetchMesh),
// which the window draws while a worker is inside the library: positions and unit
// vertex normals (3 floats a vertex), colours (3 integers 0..255 a vertex), corner
// indices (3 a triangle, 4 a quad), in the library's order.
struct MeshSnapshot {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::int32_t> colours;
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> quads;
    bool empty() const { return positions.empty(); }
};

// What the studio reads back from the library after a change: the counts of the
// gathered mesh, whether every group is built, the current stroke's relief raster,
// the mesh's box and its copy.
struct SceneReadout {
    std::optional<std::int64_t> triangles; // of the gathered mesh, when known
    std::optional<std::int64_t> quads;
    std::optional<std::int64_t> crossingPairs; // faces that cross, counted after a final build
    bool built = false;
    std::vector<float> reliefImage;
    std::int32_t reliefWidth = 0;
    std::int32_t reliefHeight = 0;
    BoundsBox bounds;
    MeshSnapshot mesh; // empty when the library lacks the entry points that copy the mesh
    bool failed = false; // the library set its error flag while being read
};

// Gathers the scene's mesh (every group) and reads it back as above; the relief
// raster only when hasCurrentStroke. Calls the library: on the thread that owns it
// at the time (the window's, or the worker's while that runs).
SceneReadout readScene(const DesignerApi& api, const OptionalDesignerApi& optional, bool hasCurrentStroke);

} // namespace orvenna
