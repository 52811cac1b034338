#pragma once

#include <cstdint>
#include <vector>

#include "simplify/crossing_guard.h"
#include "simplify/flat_mesh.h"
#include "simplify/grid_cells.h"

namespace orvenna {

// The crossing guard of the flat mesh: answers what plannedFacesCrossNearby answers
// for the pointer mesh (a planned face meets, exactly, a listed face that is not
// leaving, shares no corner with it and has finite corners), through a grid of face
// numbers. Positions never move, so a face is indexed once, when it is added, and its
// entries are taken out when it is removed (found again through its corners): the
// grid holds the listed faces only. Built when first asked after reset, then brought
// up to the faces removed and added since. Owned by one decimation.
class FlatCrossingGuard {
public:
    void reset() noexcept;
    // Takes the mesh's removed and added faces (and empties those lists).
    bool plannedFacesCross(WorkingMesh& mesh, const std::vector<PlannedFace>& planned,
                           const std::vector<std::int32_t>& leaving);
    std::size_t heldBytes() const;
    // Whether every entry of the grid names a listed face whose corners lie in the
    // entry's box, as after every question (tests).
    bool listsOnlyListedFaces(const WorkingMesh& mesh) const;

private:
    // A face listed in a cell, with its box in floats rounded outward (it holds the
    // exact box): boxes only choose which faces the exact test is asked about, and
    // faces that meet have overlapping boxes, so a larger box decides the same.
    struct Entry {
        float lo[3];
        float hi[3];
        std::int32_t face;
    };
    // One grid cell: its key and its entries, a run [offset, offset + count) of
    // entries_ with room for capacity, in no particular order. The table is
    // open-addressed with linear probing; kEmptyCell marks a free place.
    struct Cell {
        std::uint64_t key;
        std::uint32_t offset;
        std::uint32_t count;
        std::uint32_t capacity;
    };
    // By face number: the serial of the face whose entries the grid holds under that
    // number (0 for none), and the question that last asked it.
    struct FaceMark {
        std::uint32_t indexed = 0;
        std::uint32_t asked = 0;
    };
    static constexpr std::uint64_t kEmptyCell = ~std::uint64_t{0};
    void update(WorkingMesh& mesh);
    // Lists face in the cells its box reaches (countOnly: counts it there instead).
    void indexFace(const WorkingMesh& mesh, std::int32_t face, bool countOnly);
    void unindexFace(const WorkingMesh& mesh, const WorkingMesh::RemovedFace& removed);
    Cell* findCell(std::uint64_t key);
    Cell& cellFor(std::uint64_t key);
    void growTable();
    void push(Cell& cell, const Entry& entry);
    void compact();
    void placeCounted();
    // A box in floats rounded outward (it holds the exact box of a planned face, or of
    // all of them): two such boxes apart are surely apart in doubles, so a test on them
    // passes over only faces the exact test would find apart.
    struct FloatBox {
        float lo[3];
        float hi[3];
    };
    static FloatBox floatBoxOf(const Bounds& b);
    static bool apart(const FloatBox& b, const Entry& e) {
        return b.hi[0] < e.lo[0] || e.hi[0] < b.lo[0] || b.hi[1] < e.lo[1] || e.hi[1] < b.lo[1] ||
               b.hi[2] < e.lo[2] || e.hi[2] < b.lo[2];
    }
    // Whether entry's box overlaps the box of some planned face (floats only, no read
    // of the mesh): the cheap rejection before the face is asked.
    bool nearSomePlanned(const Entry& e) const {
        if (apart(allFloat_, e)) return false;
        for (const FloatBox& b : plannedFloat_)
            if (!apart(b, e)) return true;
        return false;
    }
    // Asks the face of entry (once per question, after nearSomePlanned) against the
    // planned faces; true when one meets it.
    bool meets(const WorkingMesh& mesh, const Entry& entry, const std::vector<PlannedFace>& planned,
               const std::vector<std::int32_t>& leaving);

    bool built_ = false;
    double cell_ = 1.0;
    double perCell_ = 1.0; // 1 / cell_
    std::vector<FaceMark> marks_;
    std::uint32_t question_ = 0;
    std::vector<Cell> cells_;          // a power of two places, at most half of them used
    std::size_t usedCells_ = 0;
    std::vector<Entry> entries_;
    std::size_t abandoned_ = 0;        // entries left behind by cells that moved
    std::vector<Entry> large_;         // faces whose box spans too many cells
    // Scratch of one question.
    std::vector<FloatBox> plannedFloat_;     // the finite planned faces' boxes
    std::vector<std::size_t> askedPlanned_;  // and their places in the question's list
    FloatBox allFloat_{};                    // around all of them
};

} // namespace orvenna
