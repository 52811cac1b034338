#pragma once

#include <cstdint>
#include <vector>

#include "simplify/crossing_guard.h"
#include "simplify/flat_mesh.h"

namespace orvenna {

// The crossing guard of the flat mesh: answers what plannedFacesCrossNearby answers
// for the pointer mesh (a planned face meets, exactly, a listed face that is not
// leaving, shares no corner with it and has finite corners), through a grid of face
// numbers. Faces are only appended to a flat mesh and positions never move, so a face
// is indexed once, its box kept by its number; a removed face is passed over through
// the mesh's listed flag. Built when first asked after reset, then brought up to the
// faces added since. Owned by one decimation.
class FlatCrossingGuard {
public:
    void reset() noexcept;
    bool plannedFacesCross(const FlatMesh& mesh, const std::vector<PlannedFace>& planned,
                           const std::vector<std::int32_t>& leaving);
    std::size_t heldBytes() const;

    struct Box {
        Vec3 min;
        Vec3 max;
    };

private:
    struct Entry {
        std::uint64_t key; // the cell's
        std::int32_t face;
        std::int32_t next; // the next entry of the chain, -1 at its end
    };
    void update(const FlatMesh& mesh);
    void indexFace(const FlatMesh& mesh, std::int32_t face);
    void reserveEntry(const FlatMesh& mesh);
    void link(std::size_t index);

    bool built_ = false;
    std::size_t indexed_ = 0;          // faces below this number are indexed
    double cell_ = 1.0;
    std::vector<Box> boxes_;           // by face number (indexed faces with finite corners)
    std::vector<std::uint8_t> finite_; // by face number: corners finite
    std::vector<std::int32_t> heads_;  // first entry of each chain, -1 when empty (a power of two)
    std::vector<Entry> entries_;
    std::vector<std::int32_t> large_;  // faces whose box spans too many cells
    // Scratch of one question.
    std::vector<Box> plannedBoxes_;
    std::vector<std::int32_t> candidates_;
};

} // namespace orvenna
