#pragma once

#include <cstddef>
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

// Counts of ordered vertex pairs, kept in one flat open-addressing table: only pairs
// that were counted take room (a power of two of slots, at most half of them used), so
// the memory grows with the pairs, not with the square of the vertices.
class PairCounts {
  public:
    // Adds 1 to the count of (u, v) and returns the new count.
    std::int32_t add(std::int32_t u, std::int32_t v);
    // The count of (u, v); 0 for a pair never counted.
    std::int32_t count(std::int32_t u, std::int32_t v) const;
    // Makes room for this many distinct pairs without growing.
    void reserve(std::size_t pairs);
    // Every count back to 0; the room is released.
    void clear();

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::int32_t count = 0; // 0 while the slot is free
    };
    static std::uint64_t keyOf(std::int32_t u, std::int32_t v) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(u)) << 32 |
               static_cast<std::uint32_t>(v);
    }
    std::size_t find(std::uint64_t key) const;
    void grow(std::size_t slots);

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// For a mesh of n vertices: how many triangles use each vertex pair. Every triangle
// (a, b, c) adds 1 to (a, b), (b, a), (a, c), (c, a), (b, c) and (c, b). An edge used
// exactly once is a boundary edge. Only the pairs that occur are stored (PairCounts);
// every other pair counts 0.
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
    std::int32_t count(std::int32_t u, std::int32_t v) const { return counts_.count(u, v); }
    bool isBoundary(std::int32_t u, std::int32_t v) const { return count(u, v) == 1; }

  private:
    std::int32_t width_ = 0;
    PairCounts counts_;
};

} // namespace orvenna
