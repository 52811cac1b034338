#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// What a node answered at one point: its field (sample) and its colour (colourAt),
// each present once it has been asked for.
struct PointLookup {
    double field = 0.0;
    double colour[3] = {0.0, 0.0, 0.0};
    bool hasField = false;
    bool hasColour = false;
};

// Answers kept per point, keyed on the exact bits of the point's three coordinates
// (so -0.0 and +0.0 are different points, and a NaN is found again only with the same
// bits). An open-addressing table that grows as it fills; clear frees it.
class PointMemo {
  public:
    // The entry of p, or null when p has none.
    PointLookup* find(const Vec3& p);
    // The entry of p, made (with nothing present) when p has none. The reference is
    // valid until the next insert or clear.
    PointLookup& insert(const Vec3& p);
    // Drops every entry and the table's memory.
    void clear();
    std::size_t size() const { return count_; }
    // The bytes the table takes (its slots and their flags).
    std::size_t heldBytes() const;
    // The most a table may take while entries are put in it: it doubles at three
    // quarters full, so it has fewer than 8 / 3 slots an entry after (or its first
    // size), and while it grows the table of half as many is held as well.
    static std::size_t mostHeldBytes(std::size_t entries);

  private:
    struct Slot {
        std::uint64_t key[3] = {0, 0, 0};
        PointLookup value;
    };

    // The slot of key, or the empty slot where it would go.
    std::size_t slotOf(const std::uint64_t key[3]) const;
    void grow();

    std::vector<Slot> slots_;
    std::vector<std::uint8_t> used_; // 1 for each slot that holds an entry
    std::size_t count_ = 0;
};

} // namespace orvenna
