#include "simplify/crossing_guard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>

#include "geometry/triangle_contact.h"

namespace orvenna {

namespace {

struct Bounds {
    Vec3 min;
    Vec3 max;
};

Bounds boundsOf(const std::array<Vec3, 3>& p) {
    return {{std::min({p[0].x, p[1].x, p[2].x}), std::min({p[0].y, p[1].y, p[2].y}), std::min({p[0].z, p[1].z, p[2].z})},
            {std::max({p[0].x, p[1].x, p[2].x}), std::max({p[0].y, p[1].y, p[2].y}), std::max({p[0].z, p[1].z, p[2].z})}};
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
    return {vertices[static_cast<std::size_t>(face.a)].position, vertices[static_cast<std::size_t>(face.b)].position,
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

bool current(const GridEntry& entry) { return entry.face->listNode != nullptr && entry.face->serial == entry.serial; }

// Cells of a box along each axis beyond which a face or a question goes to the list
// of large ones instead.
constexpr std::int64_t kMostCellsPerAxis = 16;

// The faces of the working mesh by the grid cells their boxes overlap.
struct FaceGrid {
    std::uint64_t resets = std::numeric_limits<std::uint64_t>::max(); // of the mesh it indexes
    std::uint64_t indexedSerial = 0; // faces up to this serial are in the grid
    double cell = 1.0;
    std::unordered_map<std::uint64_t, std::vector<GridEntry>> cells;
    std::vector<GridEntry> large; // faces whose box spans too many cells
};
FaceGrid gGrid;

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / gGrid.cell)); }

std::uint64_t cellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
    return static_cast<std::uint64_t>(i) * 73856093u ^ static_cast<std::uint64_t>(j) * 19349663u ^
           static_cast<std::uint64_t>(k) * 83492791u;
}

struct CellRange {
    std::int64_t lo[3];
    std::int64_t hi[3];
    bool small;
};

CellRange rangeOf(const Bounds& b) {
    CellRange r{{cellOf(b.min.x), cellOf(b.min.y), cellOf(b.min.z)}, {cellOf(b.max.x), cellOf(b.max.y), cellOf(b.max.z)}, true};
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
            for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k)
                gGrid.cells[cellKey(i, j, k)].push_back(entry);
}

// Brings the grid up to the working mesh: anew after a reset (cells about twice the
// mean extent of a face), else with the faces added since it was last brought up.
void updateGrid() {
    AdjacencyMesh& mesh = workingMesh();
    if (gGrid.resets != mesh.resets) {
        gGrid.cells.clear();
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

bool plannedFacesCrossNearby(const std::vector<PlannedFace>& planned, const std::vector<const MeshFace*>& leaving) {
    updateGrid();
    // The faces in reach of the box around every planned face.
    gPlannedBoxes.clear();
    Bounds all{};
    bool any = false;
    for (const PlannedFace& p : planned) {
        if (!finite(p.points)) continue;
        const Bounds box = boundsOf(p.points);
        gPlannedBoxes.push_back({&p, box});
        all = any ? Bounds{{std::min(all.min.x, box.min.x), std::min(all.min.y, box.min.y), std::min(all.min.z, box.min.z)},
                           {std::max(all.max.x, box.max.x), std::max(all.max.y, box.max.y), std::max(all.max.z, box.max.z)}}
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
                    const auto found = gGrid.cells.find(cellKey(i, j, k));
                    if (found == gGrid.cells.end()) continue;
                    std::vector<GridEntry>& entries = found->second;
                    // Faces removed since they were indexed are dropped as they are met.
                    std::erase_if(entries, [](const GridEntry& e) { return !current(e); });
                    gCandidates.insert(gCandidates.end(), entries.begin(), entries.end());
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
