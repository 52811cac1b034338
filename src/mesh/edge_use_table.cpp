#include "mesh/edge_use_table.h"

namespace orvenna {

void EdgeUseTable::build(std::int32_t vertexCount, const std::vector<Triangle>& triangles) {
    const auto n = static_cast<std::size_t>(vertexCount < 0 ? 0 : vertexCount);
    counts_.assign(n * n, 0);
    width_ = static_cast<std::int32_t>(n);
    auto add = [&](std::int32_t u, std::int32_t v) {
        ++counts_[static_cast<std::size_t>(u) * n + static_cast<std::size_t>(v)];
    };
    for (const Triangle& t : triangles)
        forEachOrderedPair(t, add);
}

void EdgeUseTable::clear() {
    counts_.clear();
    counts_.shrink_to_fit();
    width_ = 0;
}

} // namespace orvenna
