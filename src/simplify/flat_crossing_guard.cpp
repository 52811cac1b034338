#include "simplify/flat_crossing_guard.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <new>

#include "control/call_control.h"
#include "geometry/bit_cast.h"
#include "geometry/triangle_contact.h"
#include "simplify/grid_cells.h"

namespace orvenna {

namespace {

std::array<Vec3, 3> cornersOf(const WorkingMesh& mesh, const FlatFace& face) {
    return {mesh.position(face.a), mesh.position(face.b), mesh.position(face.c)};
}

bool sharesCorner(const PlannedFace& planned, const FlatFace& face) {
    for (const std::int32_t c : planned.corners)
        if (c == face.a || c == face.b || c == face.c) return true;
    return false;
}

// The next float towards minus infinity (plus infinity for up) of f, which is not NaN
// nor already the infinity in that direction: what std::nextafter gives, without a
// call into the maths library.
float stepDown(float f) {
    if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
    const auto bits = bitCast<std::uint32_t>(f);
    return bitCast<float>(f > 0.0f ? bits - 1 : bits + 1);
}

float stepUp(float f) {
    if (f == 0.0f) return std::numeric_limits<float>::denorm_min();
    const auto bits = bitCast<std::uint32_t>(f);
    return bitCast<float>(f > 0.0f ? bits + 1 : bits - 1);
}

float below(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v) f = stepDown(f);
    return f;
}

float above(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = stepUp(f);
    return f;
}

// The grid's cell, in mean face extents: a face is listed in about two cells, a
// question reads some eight (the cell decides nothing, only the cost).
constexpr double kCellFactor = 4.0;

// Faces indexed between two polls of the call's cancel flag.
constexpr std::size_t kIndexStride = 4096;

} // namespace

FlatCrossingGuard::FloatBox FlatCrossingGuard::floatBoxOf(const Bounds& b) {
    return {{below(b.min.x), below(b.min.y), below(b.min.z)}, {above(b.max.x), above(b.max.y), above(b.max.z)}};
}

void FlatCrossingGuard::reset() noexcept {
    built_ = false;
    cell_ = 1.0;
    asked_.clear();
    question_ = 0;
    cells_.clear();
    usedCells_ = 0;
    entries_.clear();
    abandoned_ = 0;
    large_.clear();
}

FlatCrossingGuard::Cell* FlatCrossingGuard::findCell(std::uint64_t key) {
    if (cells_.empty()) return nullptr;
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t at = hashedCellKey(key) & mask;; at = (at + 1) & mask) {
        Cell& cell = cells_[at];
        if (cell.key == key) return &cell;
        if (cell.key == kEmptyCell) return nullptr;
    }
}

// Doubles the table (1024 places at first), placing every cell anew.
void FlatCrossingGuard::growTable() {
    std::vector<Cell> cells(cells_.empty() ? 1024 : 2 * cells_.size(), Cell{kEmptyCell, 0, 0, 0});
    const std::size_t mask = cells.size() - 1;
    for (const Cell& cell : cells_) {
        if (cell.key == kEmptyCell) continue;
        std::size_t at = hashedCellKey(cell.key) & mask;
        while (cells[at].key != kEmptyCell)
            at = (at + 1) & mask;
        cells[at] = cell;
    }
    cells_.swap(cells);
}

FlatCrossingGuard::Cell& FlatCrossingGuard::cellFor(std::uint64_t key) {
    if (Cell* cell = findCell(key)) return *cell;
    if (2 * (usedCells_ + 1) > cells_.size()) growTable();
    const std::size_t mask = cells_.size() - 1;
    std::size_t at = hashedCellKey(key) & mask;
    while (cells_[at].key != kEmptyCell)
        at = (at + 1) & mask;
    const auto offset = static_cast<std::uint32_t>(entries_.size());
    if (entries_.size() + 4 > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    entries_.resize(entries_.size() + 4);
    cells_[at] = {key, offset, 0, 4};
    ++usedCells_;
    return cells_[at];
}

// Appends entry to cell; a full cell first drops the entries of faces removed since
// they were listed, then moves to the end of entries_ with twice the room.
void FlatCrossingGuard::push(const WorkingMesh& mesh, Cell& cell, const Entry& entry) {
    if (cell.count == cell.capacity) {
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < cell.count; ++i)
            if (current(mesh, entries_[cell.offset + i])) entries_[cell.offset + kept++] = entries_[cell.offset + i];
        cell.count = kept;
    }
    if (cell.count == cell.capacity && abandoned_ > entries_.size() / 2) compact(mesh);
    if (cell.count == cell.capacity) {
        abandoned_ += cell.capacity;
        const std::size_t offset = entries_.size();
        if (offset + 2 * cell.capacity > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        entries_.resize(offset + 2 * cell.capacity);
        std::copy_n(entries_.begin() + cell.offset, cell.count, entries_.begin() + static_cast<std::ptrdiff_t>(offset));
        cell.offset = static_cast<std::uint32_t>(offset);
        cell.capacity *= 2;
    }
    entries_[cell.offset + cell.count++] = entry;
}

// Moves every cell's current entries to a new array, each cell with room for twice
// their number (four at least).
void FlatCrossingGuard::compact(const WorkingMesh& mesh) {
    std::size_t total = 0;
    for (Cell& cell : cells_) {
        if (cell.key == kEmptyCell) continue;
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < cell.count; ++i)
            if (current(mesh, entries_[cell.offset + i])) entries_[cell.offset + kept++] = entries_[cell.offset + i];
        cell.count = kept;
        total += std::max<std::size_t>(4, 2 * static_cast<std::size_t>(kept));
    }
    if (total > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    std::vector<Entry> entries(total);
    std::size_t offset = 0;
    for (Cell& cell : cells_) {
        if (cell.key == kEmptyCell) continue;
        std::copy_n(entries_.begin() + cell.offset, cell.count, entries.begin() + static_cast<std::ptrdiff_t>(offset));
        cell.offset = static_cast<std::uint32_t>(offset);
        cell.capacity = static_cast<std::uint32_t>(std::max<std::size_t>(4, 2 * static_cast<std::size_t>(cell.count)));
        offset += cell.capacity;
    }
    entries_.swap(entries);
    abandoned_ = 0;
}

void FlatCrossingGuard::indexFace(const WorkingMesh& mesh, std::int32_t f) {
    const FlatFace& face = mesh.face(f);
    const std::array<Vec3, 3> corners = cornersOf(mesh, face);
    if (!face.listed || !finite(corners)) return; // never asked
    const Bounds box = boundsOf(corners);
    const Entry entry{{below(box.min.x), below(box.min.y), below(box.min.z)},
                      {above(box.max.x), above(box.max.y), above(box.max.z)},
                      f,
                      face.serial};
    const CellRange r = cellRangeOf(box, cell_);
    if (!r.small) {
        large_.push_back(entry);
        return;
    }
    for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
        for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
            for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                push(mesh, cellFor(cellKey(i, j, k)), entry);
            }
}

// Brings the grid up to the mesh: anew when first asked (cells of kCellFactor mean
// face extents), else with the faces added since.
void FlatCrossingGuard::update(WorkingMesh& mesh) {
    std::vector<std::int32_t>& added = mesh.addedFaces();
    if (!built_) {
        double extents = 0.0;
        std::size_t counted = 0;
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f) {
            const FlatFace& face = mesh.face(static_cast<std::int32_t>(f));
            if (!face.listed) continue;
            const std::array<Vec3, 3> corners = cornersOf(mesh, face);
            if (!finite(corners)) continue;
            const Bounds b = boundsOf(corners);
            extents += std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
            ++counted;
        }
        cell_ = counted > 0 ? kCellFactor * extents / static_cast<double>(counted) : 1.0;
        if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
        asked_.assign(mesh.faceSlots(), 0);
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f) {
            indexFace(mesh, static_cast<std::int32_t>(f));
            if ((f + 1) % kIndexStride == 0) checkCancelled();
        }
        added.clear();
        built_ = true;
        return;
    }
    if (added.empty()) return;
    if (asked_.size() < mesh.faceSlots()) asked_.resize(mesh.faceSlots(), 0);
    // A number added twice since (freed and taken again) is indexed for its face now;
    // an entry made for it at first would hold its new face's serial, which is one.
    for (const std::int32_t f : added)
        indexFace(mesh, f);
    added.clear();
}

bool FlatCrossingGuard::meets(const WorkingMesh& mesh, const Entry& entry, const std::vector<PlannedFace>& planned,
                              const std::vector<std::int32_t>& leaving) {
    if (!current(mesh, entry)) return false;
    const auto at = static_cast<std::size_t>(entry.face);
    if (asked_[at] == question_) return false; // a face in several cells: the answer is the same
    asked_[at] = question_;
    const FlatFace& face = mesh.face(entry.face);
    if (std::find(leaving.begin(), leaving.end(), entry.face) != leaving.end()) return false;
    // Boxes only pass over pairs that cannot meet; the exact test decides the rest.
    for (std::size_t k = 0; k < plannedFloat_.size(); ++k) {
        const PlannedFace& p = planned[askedPlanned_[k]];
        if (!apart(plannedFloat_[k], entry) && !sharesCorner(p, face) &&
            closedTrianglesMeet(p.points, cornersOf(mesh, face)))
            return true;
    }
    return false;
}

bool FlatCrossingGuard::plannedFacesCross(WorkingMesh& mesh, const std::vector<PlannedFace>& planned,
                                          const std::vector<std::int32_t>& leaving) {
    update(mesh);
    plannedFloat_.clear();
    askedPlanned_.clear();
    Bounds all{};
    bool any = false;
    for (std::size_t k = 0; k < planned.size(); ++k) {
        const PlannedFace& p = planned[k];
        if (!finite(p.points)) continue; // never asked
        const Bounds box = boundsOf(p.points);
        plannedFloat_.push_back(floatBoxOf(box));
        askedPlanned_.push_back(k);
        all = any ? joined(all, box) : box;
        any = true;
    }
    if (!any) return false;
    allFloat_ = floatBoxOf(all);
    if (++question_ == 0) { // the counter wrapped: no face counts as asked
        std::fill(asked_.begin(), asked_.end(), 0);
        question_ = 1;
    }
    for (const Entry& entry : large_)
        if (nearSomePlanned(entry) && meets(mesh, entry, planned, leaving)) return true;
    const CellRange r = cellRangeOf(all, cell_);
    if (!r.small) {
        // Planned faces larger than the grid's reach: every listed face is asked.
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f) {
            const FlatFace& face = mesh.face(static_cast<std::int32_t>(f));
            const std::array<Vec3, 3> corners = cornersOf(mesh, face);
            if (!face.listed || !finite(corners)) continue;
            const Bounds box = boundsOf(corners);
            const Entry entry{{below(box.min.x), below(box.min.y), below(box.min.z)},
                              {above(box.max.x), above(box.max.y), above(box.max.z)},
                              static_cast<std::int32_t>(f),
                              face.serial};
            if (nearSomePlanned(entry) && meets(mesh, entry, planned, leaving)) return true;
        }
        return false;
    }
    for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
        for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
            for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                const Cell* cell = findCell(cellKey(i, j, k));
                if (cell == nullptr) continue;
                // The box tests first, on the cell's entries in a row.
                const Entry* first = entries_.data() + cell->offset;
                for (const Entry* e = first; e != first + cell->count; ++e)
                    if (nearSomePlanned(*e) && meets(mesh, *e, planned, leaving)) return true;
            }
    return false;
}

std::size_t FlatCrossingGuard::heldBytes() const {
    return asked_.capacity() * 4 + cells_.capacity() * sizeof(Cell) + entries_.capacity() * sizeof(Entry) +
           large_.capacity() * sizeof(Entry);
}

} // namespace orvenna
