/*
 * Copies the fetched mesh out of the library and counts the pairs of faces that cross. FetchMesh
 * must have run before, since the counts read here size the arrays that the copy calls then fill.
 */
#include "fetched_crossings.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "self_intersection.h"

namespace orvenna {

std::optional<std::int64_t> countFetchedCrossings(const OptionalDesignerApi& api) {
    if (!api.hasMeshCopies()) return std::nullopt;
    // A negative count becomes 0, because converting it to size_t directly would ask for an
    // enormous array.
    const auto count = [](std::int32_t n) { return static_cast<std::size_t>(std::max<std::int32_t>(0, n)); };
    std::vector<float> xyz(3 * count(api.GetFetchedVertexCount()));
    std::vector<std::int32_t> triangles(3 * count(api.GetFetchedTriangleCount()));
    std::vector<std::int32_t> quads(4 * count(api.GetFetchedQuadCount()));
    if (!xyz.empty()) api.CopyFetchedPositions(xyz.data());
    if (!triangles.empty()) api.CopyFetchedTriangles(triangles.data());
    if (!quads.empty()) api.CopyFetchedQuads(quads.data());
    std::vector<std::vector<std::int64_t>> faces;
    faces.reserve(triangles.size() / 3 + quads.size() / 4);
    // Triangles come first and quads after them in one face list; both index the same positions,
    // so no corner needs an offset.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        faces.push_back({triangles[i], triangles[i + 1], triangles[i + 2]});
    for (std::size_t i = 0; i + 3 < quads.size(); i += 4)
        faces.push_back({quads[i], quads[i + 1], quads[i + 2], quads[i + 3]});
    const std::vector<double> positions(xyz.begin(), xyz.end());
    return static_cast<std::int64_t>(selfIntersectingFacePairs(positions, faces).size());
}

} // namespace orvenna
