#include "simplify/crossing_guard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "geometry/triangle_contact.h"

namespace orvenna {

namespace {

struct Bounds {
    Vec3 min;
    Vec3 max;
};

Bounds boundsOf(const std::array<Vec3, 3>& p) {
    return {{std::min({p[0].x, p[1].x, p[2].x}), std::min({p[0].y, p[1].y, p[2].y}),
             std::min({p[0].z, p[1].z, p[2].z})},
            {std::max({p[0].x, p[1].x, p[2].x}), std::max({p[0].y, p[1].y, p[2].y}),
             std::max({p[0].z, p[1].z, p[2].z})}};
}

bool overlap(const Bounds& l, const Bounds& r) {
    return !(l.max.x < r.min.x || r.max.x < l.min.x || l.max.y < r.min.y || r.max.y < l.min.y ||
             l.max.z < r.min.z || r.max.z < l.min.z);
}

bool finite(const std::array<Vec3, 3>& p) {
    for (const Vec3& v : p)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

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

// Cells of a box along each axis beyond which a face or a question goes to the list
// of large ones instead.
constexpr std::int64_t kMostCellsPerAxis = 16;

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

// A well-mixed hash of a cell key (the finaliser of splitmix64).
std::uint64_t hashed(std::uint64_t key) {
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    return key ^ (key >> 31);
}

void link(std::size_t index) {
    CellEntry& e = gGrid.entries[index];
    std::int32_t& head = gGrid.heads[hashed(e.key) & (gGrid.heads.size() - 1)];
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

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / gGrid.cell)); }

// The cell (i, j, k) as one number: 21 bits of each index (cells 2^21 apart share a key,
// which only adds candidates).
std::uint64_t cellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
    constexpr std::uint64_t kBits = 0x1FFFFF;
    return (static_cast<std::uint64_t>(i) & kBits) << 42 | (static_cast<std::uint64_t>(j) & kBits) << 21 |
           (static_cast<std::uint64_t>(k) & kBits);
}

struct CellRange {
    std::int64_t lo[3];
    std::int64_t hi[3];
    bool small;
};

CellRange rangeOf(const Bounds& b) {
    CellRange r{{cellOf(b.min.x), cellOf(b.min.y), cellOf(b.min.z)},
                {cellOf(b.max.x), cellOf(b.max.y), cellOf(b.max.z)},
                true};
    for (int k = 0; k < 3; ++k)
        if (r.hi[k] - r.lo[k] >= kMostCellsPerAxis) r.small = false;
    return r;
}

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
                    for (std::int32_t at = gGrid.heads[hashed(key) & (gGrid.heads.size() - 1)]; at != -1;) {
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
