#include "simplify/flat_crossing_guard.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <new>

#include "control/call_control.h"
#include "geometry/internal_error.h"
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

// A cell's room for count entries: a quarter more, four at least.
std::size_t roomFor(std::size_t count) { return std::max<std::size_t>(4, count + count / 4); }

// Faces indexed between two polls of the call's cancel flag.
constexpr std::size_t kIndexStride = 4096;

} // namespace

inline FlatCrossingGuard::FloatBox FlatCrossingGuard::floatBoxOf(const Bounds& b) {
    return {{below(b.min.x), below(b.min.y), below(b.min.z)}, {above(b.max.x), above(b.max.y), above(b.max.z)}};
}

void FlatCrossingGuard::reset() noexcept {
    built_ = false;
    cell_ = 1.0;
    perCell_ = 1.0;
    marks_.clear();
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
    cells_[at] = {key, 0, 0, 0}; // no room yet
    ++usedCells_;
    return cells_[at];
}

// Appends entry to cell; a full cell moves to the end of entries_ with twice the room,
// four at least (after the entries are packed anew, when more than a quarter of them
// were left behind).
void FlatCrossingGuard::push(Cell& cell, const Entry& entry) {
    if (cell.count == cell.capacity && abandoned_ > entries_.size() / 4) compact();
    if (cell.count == cell.capacity) {
        const std::size_t offset = entries_.size();
        const std::size_t capacity = std::max<std::size_t>(4, 2 * static_cast<std::size_t>(cell.capacity));
        if (offset + capacity > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        entries_.resize(offset + capacity);
        std::copy_n(entries_.begin() + cell.offset, cell.count, entries_.begin() + static_cast<std::ptrdiff_t>(offset));
        abandoned_ += cell.capacity;
        cell.offset = static_cast<std::uint32_t>(offset);
        cell.capacity = static_cast<std::uint32_t>(capacity);
    }
    entries_[cell.offset + cell.count++] = entry;
}

// Room in each cell for the entries counted in it, and a quarter more (then none
// counted): the first build places each cell's entries once.
void FlatCrossingGuard::placeCounted() {
    std::size_t total = 0;
    for (const Cell& cell : cells_)
        if (cell.key != kEmptyCell) total += roomFor(cell.count);
    if (total > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    entries_.clear();
    entries_.reserve(total + total / 2); // moved cells first take pages not yet written
    entries_.resize(total);
    std::size_t offset = 0;
    for (Cell& cell : cells_) {
        if (cell.key == kEmptyCell) continue;
        cell.offset = static_cast<std::uint32_t>(offset);
        cell.capacity = static_cast<std::uint32_t>(roomFor(cell.count));
        cell.count = 0;
        offset += cell.capacity;
    }
    abandoned_ = 0;
}

// Moves every cell's entries to a new array, each cell with room for a quarter more
// than their number.
void FlatCrossingGuard::compact() {
    std::size_t total = 0;
    for (const Cell& cell : cells_)
        if (cell.key != kEmptyCell) total += roomFor(cell.count);
    if (total > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    std::vector<Entry> entries;
    entries.reserve(total + total / 2);
    entries.resize(total);
    std::size_t offset = 0;
    for (Cell& cell : cells_) {
        if (cell.key == kEmptyCell) continue;
        std::copy_n(entries_.begin() + cell.offset, cell.count, entries.begin() + static_cast<std::ptrdiff_t>(offset));
        cell.offset = static_cast<std::uint32_t>(offset);
        cell.capacity = static_cast<std::uint32_t>(roomFor(cell.count));
        offset += cell.capacity;
    }
    entries_.swap(entries);
    abandoned_ = 0;
}

void FlatCrossingGuard::indexFace(const WorkingMesh& mesh, std::int32_t f, bool countOnly) {
    const FlatFace& face = mesh.face(f);
    FaceMark& mark = marks_[static_cast<std::size_t>(f)];
    if (!face.listed || mark.indexed == face.serial) return; // gone, or listed already
    const std::array<Vec3, 3> corners = cornersOf(mesh, face);
    if (!finite(corners)) return; // never asked
    const Bounds box = boundsOf(corners);
    const CellRange r = cellRangeScaled(box, perCell_);
    if (countOnly) {
        if (r.small)
            for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
                for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
                    for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k)
                        ++cellFor(cellKey(i, j, k)).count;
        return;
    }
    const FloatBox b = floatBoxOf(box);
    const Entry entry{{b.lo[0], b.lo[1], b.lo[2]}, {b.hi[0], b.hi[1], b.hi[2]}, f};
    if (!r.small) {
        large_.push_back(entry);
    } else {
        for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
            for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
                for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k)
                    push(cellFor(cellKey(i, j, k)), entry);
    }
    mark.indexed = face.serial;
}

// Takes the entries of a removed face out of the cells its corners' box reaches (the
// cells it was listed in, positions never moving).
void FlatCrossingGuard::unindexFace(const WorkingMesh& mesh, const WorkingMesh::RemovedFace& removed) {
    const auto f = static_cast<std::size_t>(removed.face);
    if (marks_[f].indexed != removed.serial) return; // never listed
    marks_[f].indexed = 0;
    const std::array<Vec3, 3> corners = {mesh.position(removed.a), mesh.position(removed.b), mesh.position(removed.c)};
    const Bounds box = boundsOf(corners);
    auto take = [&removed](Entry* first, std::uint32_t& count) {
        for (std::uint32_t n = 0; n < count; ++n)
            if (first[n].face == removed.face) {
                first[n] = first[--count];
                return true;
            }
        return false;
    };
    const CellRange r = cellRangeScaled(box, perCell_);
    if (!r.small) {
        std::uint32_t count = static_cast<std::uint32_t>(large_.size());
        if (!take(large_.data(), count)) throw InternalError("crossing guard: a removed face is not listed");
        large_.pop_back();
        return;
    }
    for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
        for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
            for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                Cell* cell = findCell(cellKey(i, j, k));
                if (cell == nullptr || !take(entries_.data() + cell->offset, cell->count))
                    throw InternalError("crossing guard: a removed face is not listed");
            }
}

// Brings the grid up to the mesh: anew when first asked (cells of kCellFactor mean
// face extents), else with the faces removed since, then those added since.
void FlatCrossingGuard::update(WorkingMesh& mesh) {
    std::vector<std::int32_t>& added = mesh.addedFaces();
    std::vector<WorkingMesh::RemovedFace>& removed = mesh.removedFaces();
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
        perCell_ = 1.0 / cell_;
        if (!(perCell_ > 0.0) || !std::isfinite(perCell_)) cell_ = perCell_ = 1.0;
        marks_.assign(mesh.faceSlots(), FaceMark{});
        // Counted first, so that every cell gets its room at once.
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f) {
            indexFace(mesh, static_cast<std::int32_t>(f), true);
            if ((f + 1) % kIndexStride == 0) checkCancelled();
        }
        placeCounted();
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f) {
            indexFace(mesh, static_cast<std::int32_t>(f), false);
            if ((f + 1) % kIndexStride == 0) checkCancelled();
        }
        added.clear();
        removed.clear();
        built_ = true;
        return;
    }
    if (marks_.size() < mesh.faceSlots()) marks_.resize(mesh.faceSlots());
    // Removals first: a number freed and taken again since is then listed for the face
    // that holds it now (and once, however often it was added).
    for (const WorkingMesh::RemovedFace& r : removed)
        unindexFace(mesh, r);
    removed.clear();
    for (const std::int32_t f : added)
        indexFace(mesh, f, false);
    added.clear();
}

bool FlatCrossingGuard::meets(const WorkingMesh& mesh, const Entry& entry, const std::vector<PlannedFace>& planned,
                              const std::vector<std::int32_t>& leaving) {
    FaceMark& mark = marks_[static_cast<std::size_t>(entry.face)];
    if (mark.asked == question_) return false; // a face in several cells: the answer is the same
    mark.asked = question_;
    if (std::find(leaving.begin(), leaving.end(), entry.face) != leaving.end()) return false;
    const FlatFace& face = mesh.face(entry.face);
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
        for (FaceMark& mark : marks_) mark.asked = 0;
        question_ = 1;
    }
    for (const Entry& entry : large_)
        if (nearSomePlanned(entry) && meets(mesh, entry, planned, leaving)) return true;
    const CellRange r = cellRangeScaled(all, perCell_);
    if (!r.small) {
        // Planned faces larger than the grid's reach: every listed face is asked.
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f) {
            const FlatFace& face = mesh.face(static_cast<std::int32_t>(f));
            const std::array<Vec3, 3> corners = cornersOf(mesh, face);
            if (!face.listed || !finite(corners)) continue;
            const FloatBox b = floatBoxOf(boundsOf(corners));
            const Entry entry{{b.lo[0], b.lo[1], b.lo[2]}, {b.hi[0], b.hi[1], b.hi[2]}, static_cast<std::int32_t>(f)};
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

bool FlatCrossingGuard::listsOnlyListedFaces(const WorkingMesh& mesh) const {
    auto holds = [&mesh](const Entry& e) {
        const FlatFace& face = mesh.face(e.face);
        if (!face.listed) return false;
        for (const Vec3& p : cornersOf(mesh, face))
            if (p.x < e.lo[0] || p.x > e.hi[0] || p.y < e.lo[1] || p.y > e.hi[1] || p.z < e.lo[2] || p.z > e.hi[2])
                return false;
        return true;
    };
    for (const Entry& e : large_)
        if (!holds(e)) return false;
    for (const Cell& cell : cells_)
        if (cell.key != kEmptyCell)
            for (std::uint32_t n = 0; n < cell.count; ++n)
                if (!holds(entries_[cell.offset + n])) return false;
    return true;
}

std::size_t FlatCrossingGuard::heldBytes() const {
    return marks_.capacity() * sizeof(FaceMark) + cells_.capacity() * sizeof(Cell) +
           entries_.capacity() * sizeof(Entry) + large_.capacity() * sizeof(Entry);
}

} // namespace orvenna
