/*
 * Passes the faces through surfaceTopology and returns describeSurface's text for the result.
 */
#include "mesh_topology.h"

#include "support/surface_topology.h"

namespace orvenna {

std::string meshTopologyLine(std::int64_t vertexCount, const std::vector<std::vector<std::int64_t>>& faces) {
    return describeSurface(surfaceTopology(vertexCount, faces));
}

} // namespace orvenna
