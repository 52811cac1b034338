/*
 * Merges exactly equal points by a linear scan, so adding n distinct points takes about n^2/2
 * comparisons.
 */
#include "surface/vertex_collapse.h"

namespace orvenna {

std::int32_t findOrAddVertex(std::vector<Vec3>& positions, const Vec3& point) {
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] == point) return static_cast<std::int32_t>(i);
    positions.push_back(point);
    return static_cast<std::int32_t>(positions.size() - 1);
}

} // namespace orvenna
