#include "simplify/decimation_weld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/triangle_contact.h"
#include "simplify/decimation_rules.h"
#include "simplify/grid_cells.h"

namespace orvenna {

namespace {

// How far the weld moves a vertex at most (onto its representative, within the reach
// of 1e-4 of display_mesh.h), with room to spare: a face's corners are now within this
// of where they were.
constexpr double kMostWeldMove = 2e-4;

// The merge test of the weld. Built on the first question: the triangles at each
// vertex; on the first that passes the fold rules, a grid of the triangles' boxes (as
// they were before the weld). Kept from one question to the next: the vertices merged
// so far into the representative being asked about.
class WeldFoldTest {
public:
    WeldFoldTest(const std::vector<Vec3>& positions, const std::vector<Triangle>& triangles)
        : positions_(positions), triangles_(triangles) {}

    bool mayMerge(std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map) {
        if (start_.empty()) buildVertexFaces(map.size());
        if (p != representative_) {
            representative_ = p;
            group_.assign({p});
        }
        if (folds(p, q, map) || crosses(p, q, map)) return false;
        group_.push_back(q);
        return true;
    }

private:
    void buildVertexFaces(std::size_t vertices) {
        start_.assign(vertices + 1, 0);
        for (const Triangle& t : triangles_)
            for (int k = 0; k < 3; ++k) ++start_[static_cast<std::size_t>(t[k]) + 1];
        for (std::size_t v = 0; v < vertices; ++v) start_[v + 1] += start_[v];
        faces_.resize(start_[vertices]);
        std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
        for (std::size_t f = 0; f < triangles_.size(); ++f)
            for (int k = 0; k < 3; ++k) faces_[next[static_cast<std::size_t>(triangles_[f][k])]++] = f;
        seen_.assign(triangles_.size(), 0);
    }

    // The grid of the triangles' boxes, built on the first crossing question.
    void buildGrid() {
        gridBuilt_ = true;
        // Cells about twice the mean extent of a triangle, as in the decimation's guard.
        double extents = 0.0;
        std::size_t counted = 0;
        for (const Triangle& t : triangles_) {
            const std::array<Vec3, 3> p = pointsOf(t);
            if (!finite(p)) continue;
            const Bounds b = boundsOf(p);
            extents += std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
            ++counted;
        }
        cell_ = counted > 0 ? 2.0 * extents / static_cast<double>(counted) : 1.0;
        if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
        for (std::size_t f = 0; f < triangles_.size(); ++f) {
            const std::array<Vec3, 3> p = pointsOf(triangles_[f]);
            if (!finite(p)) continue; // never asked
            const CellRange r = cellRangeOf(boundsOf(p), cell_);
            if (!r.small) {
                large_.push_back(f);
                continue;
            }
            for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
                for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
                    for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) cells_.emplace_back(cellKey(i, j, k), f);
        }
        std::sort(cells_.begin(), cells_.end());
    }

    std::array<Vec3, 3> pointsOf(const Triangle& t) const {
        return {positions_[static_cast<std::size_t>(t.a)], positions_[static_cast<std::size_t>(t.b)],
                positions_[static_cast<std::size_t>(t.c)]};
    }

    // The triangle f as the weld would leave it with the merges so far and, when q is
    // not -1, q merged into p.
    Triangle renamed(std::size_t f, std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map) const {
        auto name = [&](std::int32_t v) { return v == q ? p : map[static_cast<std::size_t>(v)]; };
        const Triangle& t = triangles_[f];
        return Triangle(name(t.a), name(t.b), name(t.c));
    }

    static bool degenerate(const Triangle& t) { return t.a == t.b || t.b == t.c || t.c == t.a; }

    // The ring at centre of the triangles of the vertices (each once), named with q
    // merged into p when q is not -1; triangles the merges make degenerate are left
    // out, as the weld drops them.
    void collectRing(const std::vector<std::int32_t>& vertices, std::int32_t p, std::int32_t q,
                     std::int32_t centre, const std::vector<std::int32_t>& map, std::vector<RingSide>& ring) {
        ring.clear();
        ++stamp_;
        for (const std::int32_t v : vertices) {
            const auto at = static_cast<std::size_t>(v);
            for (std::size_t i = start_[at]; i < start_[at + 1]; ++i) {
                const std::size_t f = faces_[i];
                if (seen_[f] == stamp_) continue;
                seen_[f] = stamp_;
                const Triangle t = renamed(f, p, q, map);
                RingSide side{};
                if (!degenerate(t) && sideOpposite(t, centre, side)) ring.push_back(side);
            }
        }
    }

    // The fold rules of the decimation's collapse, for q merged into p's group.
    bool folds(std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map) {
        merged_.assign(group_.begin(), group_.end());
        merged_.push_back(q);
        collectRing(merged_, p, q, p, map, after_);
        if (ringRepeatsAFaceOrAnEdge(after_)) return true;
        if (formsOneFan(after_, roots_)) return false;
        collectRing(group_, p, -1, p, map, before_);
        if (!formsOneFan(before_, roots_)) return false;
        collectRing({q}, p, -1, q, map, before_);
        return formsOneFan(before_, roots_);
    }

    // Whether a triangle of q, moved with q onto p, would meet (exactly; touching
    // counts) a triangle that stays and shares no corner with it.
    bool crosses(std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map) {
        moved_.clear();
        const auto at = static_cast<std::size_t>(q);
        Bounds reach{};
        for (std::size_t i = start_[at]; i < start_[at + 1]; ++i) {
            const Triangle t = renamed(faces_[i], p, q, map);
            if (degenerate(t)) continue;
            const std::array<Vec3, 3> points = pointsOf(t);
            if (!finite(points)) continue;
            const Bounds box = boundsOf(points);
            reach = moved_.empty() ? box : joined(reach, box);
            moved_.push_back({t, points, box});
        }
        if (moved_.empty()) return false;
        if (!gridBuilt_) buildGrid();
        const Vec3 margin(kMostWeldMove, kMostWeldMove, kMostWeldMove);
        const Bounds wide{reach.min - margin, reach.max + margin};
        ++stamp_;
        for (std::size_t i = start_[at]; i < start_[at + 1]; ++i) seen_[faces_[i]] = stamp_; // q's own
        auto ask = [&](std::size_t f) {
            if (seen_[f] == stamp_) return false;
            seen_[f] = stamp_;
            const Triangle t = renamed(f, p, -1, map);
            if (degenerate(t)) return false;
            const std::array<Vec3, 3> points = pointsOf(t);
            const Bounds box = boundsOf(points);
            for (const Moved& m : moved_) {
                if (!overlap(m.box, box)) continue;
                if (m.t.a == t.a || m.t.a == t.b || m.t.a == t.c || m.t.b == t.a || m.t.b == t.b ||
                    m.t.b == t.c || m.t.c == t.a || m.t.c == t.b || m.t.c == t.c)
                    continue;
                if (closedTrianglesMeet(m.points, points)) return true;
            }
            return false;
        };
        for (const std::size_t f : large_)
            if (ask(f)) return true;
        const CellRange r = cellRangeOf(wide, cell_);
        if (!r.small) {
            for (std::size_t f = 0; f < triangles_.size(); ++f)
                if (finite(pointsOf(triangles_[f])) && ask(f)) return true;
            return false;
        }
        for (std::int64_t i = r.lo[0]; i <= r.hi[0]; ++i)
            for (std::int64_t j = r.lo[1]; j <= r.hi[1]; ++j)
                for (std::int64_t k = r.lo[2]; k <= r.hi[2]; ++k) {
                    const std::uint64_t key = cellKey(i, j, k);
                    auto e = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(key, std::size_t{0}));
                    for (; e != cells_.end() && e->first == key; ++e)
                        if (ask(e->second)) return true;
                }
        return false;
    }

    struct Moved {
        Triangle t;
        std::array<Vec3, 3> points;
        Bounds box;
    };

    const std::vector<Vec3>& positions_;
    const std::vector<Triangle>& triangles_;
    std::vector<std::size_t> start_; // triangles of vertex v: faces_[start_[v] .. start_[v + 1])
    std::vector<std::size_t> faces_;
    bool gridBuilt_ = false;
    double cell_ = 1.0;
    std::vector<std::pair<std::uint64_t, std::size_t>> cells_; // (cell key, triangle), sorted
    std::vector<std::size_t> large_;                             // triangles whose box spans too many cells
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
    std::int32_t representative_ = -1;
    std::vector<std::int32_t> group_; // the representative and the vertices merged into it
    std::vector<std::int32_t> merged_;
    std::vector<RingSide> after_, before_;
    std::vector<std::size_t> roots_;
    std::vector<Moved> moved_;
};

} // namespace

void weldCoincidentVerticesWithoutFolds(DisplayMesh& mesh) {
    // The weld replaces the position and triangle arrays only after its last question.
    WeldFoldTest test(mesh.positions, mesh.triangles);
    weldCoincidentVertices(mesh, [&test](std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map) {
        return test.mayMerge(p, q, map);
    });
}

} // namespace orvenna
