#pragma once

#include <cstdint>
#include <vector>

#include "mesh/tri_mesh.h"

namespace orvenna {

// Calls add(u, v) for each of the six ordered vertex pairs that triangle t counts in an
// edge-use table, in the order (a, b), (b, a), (a, c), (c, a), (b, c), (c, b).
template <class Add> void forEachOrderedPair(const Triangle& t, Add&& add) {
    add(t.a, t.b);
    add(t.b, t.a);
    add(t.a, t.c);
    add(t.c, t.a);
    add(t.b, t.c);
    add(t.c, t.b);
}

// For a mesh of n vertices: how many triangles use each vertex pair, as a dense
// n x n table of 32-bit counts (row-major, width n). Every triangle (a, b, c) adds 1
// to (a, b), (b, a), (a, c), (c, a), (b, c) and (c, b). An edge used exactly once is
// a boundary edge.
class EdgeUseTable {
public:
    // Replaces the table by the counts of triangles over vertexCount vertices.
    // Every triangle index must lie in 0 .. vertexCount - 1.
    void build(std::int32_t vertexCount, const std::vector<Triangle>& triangles);
    // Empties the table; width back to 0.
    void clear();

    std::int32_t width() const { return width_; }
    bool empty() const { return width_ == 0; }
    // Count of the pair (u, v); both must lie in 0 .. width - 1.
    std::int32_t count(std::int32_t u, std::int32_t v) const {
        return counts_[static_cast<std::size_t>(u) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(v)];
    }
    bool isBoundary(std::int32_t u, std::int32_t v) const { return count(u, v) == 1; }

private:
    std::int32_t width_ = 0;
    std::vector<std::int32_t> counts_;
};

} // namespace orvenna
