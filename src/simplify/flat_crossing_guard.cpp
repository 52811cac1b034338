#include "simplify/flat_crossing_guard.h"

#include <algorithm>
#include <climits>
#include <new>

#include "control/call_control.h"
#include "geometry/triangle_contact.h"
#include "simplify/grid_cells.h"

namespace orvenna {

namespace {

std::array<Vec3, 3> cornersOf(const FlatMesh& mesh, const FlatFace& face) {
    return {mesh.position(face.a), mesh.position(face.b), mesh.position(face.c)};
}

bool sharesCorner(const PlannedFace& planned, const FlatFace& face) {
    for (const std::int32_t c : planned.corners)
        if (c == face.a || c == face.b || c == face.c) return true;
    return false;
}

Bounds asBounds(const FlatCrossingGuard::Box& box) { return {box.min, box.max}; }

// Faces indexed between two polls of the call's cancel flag.
constexpr std::size_t kIndexStride = 4096;

} // namespace

void FlatCrossingGuard::reset() noexcept {
    built_ = false;
    indexed_ = 0;
    cell_ = 1.0;
    boxes_.clear();
    finite_.clear();
    heads_.clear();
    entries_.clear();
    large_.clear();
}

void FlatCrossingGuard::link(std::size_t index) {
    Entry& e = entries_[index];
    std::int32_t& head = heads_[hashedCellKey(e.key) & (heads_.size() - 1)];
    e.next = head;
    head = static_cast<std::int32_t>(index);
}

// Makes room for one more entry: when the entries outnumber the chains, the table is
// rebuilt with the entries of listed faces only, over twice as many chains as they
// need. Everything is allocated before the table changes.
void FlatCrossingGuard::reserveEntry(const FlatMesh& mesh) {
    if (entries_.size() < heads_.size()) return;
    std::size_t kept = 0;
    for (const Entry& e : entries_)
        kept += mesh.face(e.face).listed ? 1 : 0;
    std::size_t chains = 1024;
    while (chains < 2 * kept + 2)
        chains *= 2;
    if (chains > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
    std::vector<std::int32_t> heads(chains, -1);
    std::vector<Entry> entries;
    entries.reserve(chains);
    for (const Entry& e : entries_)
        if (mesh.face(e.face).listed) entries.push_back(e);
    heads_.swap(heads);
    entries_.swap(entries);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        link(i);
}

void FlatCrossingGuard::indexFace(const FlatMesh& mesh, std::int32_t f) {
    const FlatFace& face = mesh.face(f);
    const std::array<Vec3, 3> corners = cornersOf(mesh, face);
    const auto at = static_cast<std::size_t>(f);
    if (!face.listed || !finite(corners)) return; // never asked
    finite_[at] = 1;
    const Bounds box = boundsOf(corners);
    boxes_[at] = {box.min, box.max};
    const CellRange r = cellRangeOf(box, cell_);
    if (!r.small) {
        large_.push_back(f);
        return;
    }
    for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
        for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
            for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                reserveEntry(mesh);
                entries_.push_back({cellKey(i, j, k), f, -1});
                link(entries_.size() - 1);
            }
}

// Brings the grid up to the mesh: anew when first asked (cells about twice the mean
// extent of a face), else with the faces added since.
void FlatCrossingGuard::update(const FlatMesh& mesh) {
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
        cell_ = counted > 0 ? 2.0 * extents / static_cast<double>(counted) : 1.0;
        if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
        built_ = true;
    }
    const std::size_t count = mesh.faceSlots();
    if (indexed_ == count) return;
    boxes_.resize(count);
    finite_.resize(count, 0);
    for (std::size_t f = indexed_; f < count; ++f) {
        indexFace(mesh, static_cast<std::int32_t>(f));
        if ((f + 1) % kIndexStride == 0) checkCancelled();
    }
    indexed_ = count;
}

bool FlatCrossingGuard::plannedFacesCross(const FlatMesh& mesh, const std::vector<PlannedFace>& planned,
                                          const std::vector<std::int32_t>& leaving) {
    update(mesh);
    plannedBoxes_.clear();
    Bounds all{};
    bool any = false;
    for (const PlannedFace& p : planned) {
        const Bounds box = finite(p.points) ? boundsOf(p.points) : Bounds{};
        plannedBoxes_.push_back({box.min, box.max});
        if (!finite(p.points)) continue;
        all = any ? joined(all, box) : box;
        any = true;
    }
    if (!any) return false;
    candidates_.assign(large_.begin(), large_.end());
    const CellRange r = cellRangeOf(all, cell_);
    if (!r.small) {
        // Planned faces larger than the grid's reach: every listed face is asked.
        for (std::size_t f = 0; f < mesh.faceSlots(); ++f)
            if (mesh.face(static_cast<std::int32_t>(f)).listed && finite_[f] != 0)
                candidates_.push_back(static_cast<std::int32_t>(f));
    } else if (!heads_.empty()) {
        for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
            for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
                for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                    const std::uint64_t key = cellKey(i, j, k);
                    for (std::int32_t at = heads_[hashedCellKey(key) & (heads_.size() - 1)]; at != -1;) {
                        const Entry& e = entries_[static_cast<std::size_t>(at)];
                        if (e.key == key) candidates_.push_back(e.face);
                        at = e.next;
                    }
                }
    }
    // A face in several cells is asked several times: the answer is the same.
    for (const std::int32_t f : candidates_) {
        const Bounds box = asBounds(boxes_[static_cast<std::size_t>(f)]);
        if (!overlap(all, box)) continue;
        const FlatFace& face = mesh.face(f);
        if (!face.listed || std::find(leaving.begin(), leaving.end(), f) != leaving.end()) continue;
        for (std::size_t p = 0; p < planned.size(); ++p) {
            if (!finite(planned[p].points)) continue;
            if (overlap(asBounds(plannedBoxes_[p]), box) && !sharesCorner(planned[p], face) &&
                closedTrianglesMeet(planned[p].points, cornersOf(mesh, face)))
                return true;
        }
    }
    return false;
}

std::size_t FlatCrossingGuard::heldBytes() const {
    return boxes_.capacity() * sizeof(Box) + finite_.capacity() + heads_.capacity() * 4 +
           entries_.capacity() * sizeof(Entry) + large_.capacity() * 4;
}

} // namespace orvenna
