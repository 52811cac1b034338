#include "simplify/crossing_guard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "geometry/triangle_contact.h"
#include "simplify/grid_cells.h"

namespace orvenna {

namespace {

std::array<Vec3, 3> cornersOf(const MeshFace& face) {
    const auto& vertices = workingMesh().vertices;
    return {vertices[static_cast<std::size_t>(face.a)].position,
            vertices[static_cast<std::size_t>(face.b)].position,
            vertices[static_cast<std::size_t>(face.c)].position};
}

bool sharesCorner(const PlannedFace& planned, const MeshFace& face) {
    for (const std::int32_t c : planned.corners)
        if (c == face.a || c == face.b || c == face.c) return true;
    return false;
}

// A face as the grid holds it: it is still the face it was while its record is in the
// face list with the same serial.
struct GridEntry {
    const MeshFace* face;
    std::uint64_t serial;
    Bounds box; // of its corners, which never move
};

bool current(const GridEntry& entry) {
    return entry.face->listNode != nullptr && entry.face->serial == entry.serial;
}

// One face listed in one cell: a node of that cell's chain.
struct CellEntry {
    GridEntry entry;
    std::uint64_t key; // the cell's
    std::int32_t next; // the next entry of the chain, -1 at its end
};

// The faces of the working mesh by the grid cells their boxes overlap: a hash table
// of chains over one array of entries, so that the grid takes few allocations.
// Entries of faces removed since stay until the table is rebuilt, which drops them.
struct FaceGrid {
    std::uint64_t resets = std::numeric_limits<std::uint64_t>::max(); // of the mesh it indexes
    std::uint64_t indexedSerial = 0; // faces up to this serial are in the grid
    double cell = 1.0;
    std::vector<std::int32_t> heads; // first entry of each chain, -1 when empty (a power of two)
    std::vector<CellEntry> entries;
    std::vector<GridEntry> large; // faces whose box spans too many cells
};
FaceGrid gGrid;

void link(std::size_t index) {
    CellEntry& e = gGrid.entries[index];
    std::int32_t& head = gGrid.heads[hashedCellKey(e.key) & (gGrid.heads.size() - 1)];
    e.next = head;
    head = static_cast<std::int32_t>(index);
}

// Makes room for one more entry: when the entries outnumber the chains, the table is
// rebuilt with the current entries only, over twice as many chains as they need.
// Everything is allocated before the table changes, so a failure leaves it whole.
void reserveEntry() {
    if (gGrid.entries.size() < gGrid.heads.size()) return;
    std::size_t kept = 0;
    for (const CellEntry& e : gGrid.entries)
        kept += current(e.entry) ? 1 : 0;
    std::size_t chains = 1024;
    while (chains < 2 * kept + 2)
        chains *= 2;
    if (chains > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
    std::vector<std::int32_t> heads(chains, -1);
    std::vector<CellEntry> entries;
    entries.reserve(chains);
    for (const CellEntry& e : gGrid.entries)
        if (current(e.entry)) entries.push_back(e);
    gGrid.heads.swap(heads);
    gGrid.entries.swap(entries);
    for (std::size_t i = 0; i < gGrid.entries.size(); ++i)
        link(i);
}

CellRange rangeOf(const Bounds& b) { return cellRangeOf(b, gGrid.cell); }

void indexFace(const MeshFace* face) {
    const std::array<Vec3, 3> corners = cornersOf(*face);
    if (!finite(corners)) return; // never asked
    const Bounds box = boundsOf(corners);
    const CellRange r = rangeOf(box);
    const GridEntry entry{face, face->serial, box};
    if (!r.small) {
        gGrid.large.push_back(entry);
        return;
    }
    for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
        for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
            for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                reserveEntry();
                gGrid.entries.push_back({entry, cellKey(i, j, k), -1});
                link(gGrid.entries.size() - 1);
            }
}

// Brings the grid up to the working mesh: anew after a reset (cells about twice the
// mean extent of a face), else with the faces added since it was last brought up.
void updateGrid() {
    AdjacencyMesh& mesh = workingMesh();
    if (gGrid.resets != mesh.resets) {
        gGrid.heads.clear();
        gGrid.entries.clear();
        gGrid.large.clear();
        gGrid.indexedSerial = 0;
        gGrid.resets = mesh.resets;
        double extents = 0.0;
        std::size_t counted = 0;
        for (const MeshFace* face : mesh.faceList) {
            const std::array<Vec3, 3> corners = cornersOf(*face);
            if (!finite(corners)) continue;
            const Bounds b = boundsOf(corners);
            extents += std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
            ++counted;
        }
        gGrid.cell = counted > 0 ? 2.0 * extents / static_cast<double>(counted) : 1.0;
        if (!(gGrid.cell > 0.0) || !std::isfinite(gGrid.cell)) gGrid.cell = 1.0;
    }
    // The face list keeps the order of addition: the new faces are its tail.
    const MeshFace* face = mesh.faceList.last();
    while (face != nullptr && face->serial > gGrid.indexedSerial) {
        indexFace(face);
        const ListNode<MeshFace>* before = face->listNode->prev;
        face = before->item;
    }
    gGrid.indexedSerial = mesh.faceSerial;
}

// Scratch of one question: the planned faces with their boxes, the faces in reach.
struct PlannedBox {
    const PlannedFace* face;
    Bounds box;
};
std::vector<PlannedBox> gPlannedBoxes;
std::vector<GridEntry> gCandidates;

} // namespace

bool plannedFacesCrossNearby(const std::vector<PlannedFace>& planned,
                             const std::vector<const MeshFace*>& leaving) {
    updateGrid();
    // The faces in reach of the box around every planned face.
    gPlannedBoxes.clear();
    Bounds all{};
    bool any = false;
    for (const PlannedFace& p : planned) {
        if (!finite(p.points)) continue;
        const Bounds box = boundsOf(p.points);
        gPlannedBoxes.push_back({&p, box});
        all = any ? Bounds{{std::min(all.min.x, box.min.x), std::min(all.min.y, box.min.y),
                            std::min(all.min.z, box.min.z)},
                           {std::max(all.max.x, box.max.x), std::max(all.max.y, box.max.y),
                            std::max(all.max.z, box.max.z)}}
                  : box;
        any = true;
    }
    if (!any) return false;
    gCandidates.assign(gGrid.large.begin(), gGrid.large.end());
    const CellRange r = rangeOf(all);
    if (!r.small) {
        // Planned faces larger than the grid's reach: every current face is asked.
        for (const MeshFace* face : workingMesh().faceList) {
            const std::array<Vec3, 3> corners = cornersOf(*face);
            if (finite(corners)) gCandidates.push_back({face, face->serial, boundsOf(corners)});
        }
    } else {
        for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
            for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
                for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                    if (gGrid.heads.empty()) continue;
                    const std::uint64_t key = cellKey(i, j, k);
                    for (std::int32_t at = gGrid.heads[hashedCellKey(key) & (gGrid.heads.size() - 1)]; at != -1;) {
                        const CellEntry& e = gGrid.entries[static_cast<std::size_t>(at)];
                        if (e.key == key) gCandidates.push_back(e.entry);
                        at = e.next;
                    }
                }
    }
    // A face in several cells is asked several times: the answer is the same.
    for (const GridEntry& entry : gCandidates) {
        if (!overlap(all, entry.box) || !current(entry) ||
            std::find(leaving.begin(), leaving.end(), entry.face) != leaving.end())
            continue;
        for (const PlannedBox& p : gPlannedBoxes)
            if (overlap(p.box, entry.box) && !sharesCorner(*p.face, *entry.face) &&
                closedTrianglesMeet(p.face->points, cornersOf(*entry.face)))
                return true;
    }
    return false;
}

} // namespace orvenna
