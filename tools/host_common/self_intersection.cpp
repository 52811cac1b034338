/*
 * Finds the pairs of faces that touch or cross although they have no corner in common. Each usable
 * face is split into a fan of triangles, the triangles are entered by their boxes into a uniform
 * grid, and triangles that share a cell are compared. Cheap filters run ahead of the exact contact
 * test. The grid arithmetic is rounded, but it only chooses candidates; the verdict on a pair
 * comes from the exact predicate.
 */
#include "self_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/triangle_contact.h"

namespace orvenna {

namespace {

// The library's exact predicates (src/geometry/triangle_contact, compiled in here as
// well) take its Vec3; the conversion is exact.
Vec3 vec(const SurfacePoint& p) { return {p[0], p[1], p[2]}; }

struct Box {
    SurfacePoint min;
    SurfacePoint max;
};

// Boxes that only touch count as overlapping: x ranges 0..1 and 1..2 pass, because 1 < 1 is false.
// Rejecting equal bounds would drop touching triangles before the exact test sees them.
bool boxesOverlap(const Box& l, const Box& r) {
    for (int k = 0; k < 3; ++k)
        if (l.max[k] < r.min[k] || r.max[k] < l.min[k]) return false;
    return true;
}

struct GridTriangle {
    std::array<SurfacePoint, 3> corners;
    std::array<std::int64_t, 3> vertices;
    std::int64_t face;
    Box box;
};

// Compares vertex indices, not coordinates, so two vertices at the same place under different
// indices are not a shared corner.
bool shareVertex(const GridTriangle& l, const GridTriangle& r) {
    for (const std::int64_t v : l.vertices)
        if (v == r.vertices[0] || v == r.vertices[1] || v == r.vertices[2]) return true;
    return false;
}

} // namespace

int orientation3d(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c,
                  const SurfacePoint& d) {
    return exactOrientation(vec(a), vec(b), vec(c), vec(d));
}

bool trianglesMeet(const std::array<SurfacePoint, 3>& abc, const std::array<SurfacePoint, 3>& pqr) {
    return closedTrianglesMeet({vec(abc[0]), vec(abc[1]), vec(abc[2])},
                               {vec(pqr[0]), vec(pqr[1]), vec(pqr[2])});
}

std::vector<std::pair<std::int64_t, std::int64_t>>
selfIntersectingFacePairs(const std::vector<double>& positions,
                          const std::vector<std::vector<std::int64_t>>& faces) {
    // The division drops an incomplete last triple, so 3 * v + k stays inside positions for each
    // accepted v.
    const auto vertexCount = static_cast<std::int64_t>(positions.size() / 3);
    std::vector<GridTriangle> triangles;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::vector<std::int64_t>& face = faces[f];
        if (face.size() < 3) continue;
        bool usable = true;
        // One bad corner drops the whole face, not just the fan triangles that use it. The range
        // check has to come before positions is read.
        for (const std::int64_t v : face) {
            if (v < 0 || v >= vertexCount) {
                usable = false;
                break;
            }
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(positions[static_cast<std::size_t>(3 * v + k)])) usable = false;
        }
        if (!usable) continue;
        // A face 7, 8, 9, 10 gives the triangles 7-8-9 and 7-9-10; n corners give n - 2 triangles.
        for (std::size_t i = 1; i + 1 < face.size(); ++i) {
            GridTriangle t;
            t.vertices = {face[0], face[i], face[i + 1]};
            t.face = static_cast<std::int64_t>(f);
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    t.corners[c][k] = positions[static_cast<std::size_t>(3 * t.vertices[c] + k)];
            for (int k = 0; k < 3; ++k) {
                t.box.min[k] = std::min({t.corners[0][k], t.corners[1][k], t.corners[2][k]});
                t.box.max[k] = std::max({t.corners[0][k], t.corners[1][k], t.corners[2][k]});
            }
            triangles.push_back(t);
        }
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    if (triangles.size() < 2) return pairs;

    // A grid whose cells are about as large as a typical triangle's box.
    Box all = triangles[0].box;
    double extentSum = 0.0;
    for (const GridTriangle& t : triangles) {
        double extent = 0.0;
        for (int k = 0; k < 3; ++k) {
            all.min[k] = std::min(all.min[k], t.box.min[k]);
            all.max[k] = std::max(all.max[k], t.box.max[k]);
            extent = std::max(extent, t.box.max[k] - t.box.min[k]);
        }
        extentSum += extent;
    }
    // Twice the mean of the boxes' longest sides: sides of 1, 2 and 3 give 2 * 6 / 3 = 4.
    double cell = 2.0 * extentSum / static_cast<double>(triangles.size());
    std::int64_t dims[3];
    for (;;) {
        std::int64_t total = 1;
        bool fits = cell > 0.0 && std::isfinite(cell);
        for (int k = 0; k < 3 && fits; ++k) {
            const double span = (all.max[k] - all.min[k]) / cell;
            // Limits each dimension to 1e6 cells, so the product of three is at most 1e18 and fits
            // in 64 bits. The negated form also turns away a NaN.
            if (!(span < 1e6)) {
                fits = false;
                break;
            }
            dims[k] = static_cast<std::int64_t>(span) + 1;
            total *= dims[k];
        }
        // Cells double in size until the grid is small enough; 100 triangles allow 864 cells.
        if (fits && total <= 8 * static_cast<std::int64_t>(triangles.size()) + 64) break;
        if (!(cell > 0.0) || !std::isfinite(cell)) {
            // If each triangle is a single point, cell is 0 and doubling would never enlarge it,
            // so the search restarts from the surface's longest side, or 1 if that is larger.
            cell = std::max({all.max[0] - all.min[0], all.max[1] - all.min[1], all.max[2] - all.min[2], 1.0});
            continue;
        }
        cell *= 2.0;
    }
    auto cellIndex = [&](double value, int k) {
        const auto i = static_cast<std::int64_t>((value - all.min[k]) / cell);
        return std::clamp<std::int64_t>(i, 0, dims[k] - 1);
    };
    auto key = [&](std::int64_t i, std::int64_t j, std::int64_t k) {
        return (i * dims[1] + j) * dims[2] + k;
    };

    std::vector<std::pair<std::int64_t, std::size_t>> entries; // (cell, triangle)
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Box& b = triangles[t].box;
        for (std::int64_t i = cellIndex(b.min[0], 0); i <= cellIndex(b.max[0], 0); ++i)
            for (std::int64_t j = cellIndex(b.min[1], 1); j <= cellIndex(b.max[1], 1); ++j)
                for (std::int64_t k = cellIndex(b.min[2], 2); k <= cellIndex(b.max[2], 2); ++k)
                    entries.emplace_back(key(i, j, k), t);
    }
    // Brings the entries of one cell together, so that each run from s to e holds the triangles of
    // that cell.
    std::sort(entries.begin(), entries.end());
    for (std::size_t s = 0; s < entries.size();) {
        std::size_t e = s + 1;
        while (e < entries.size() && entries[e].first == entries[s].first)
            ++e;
        for (std::size_t x = s; x < e; ++x) {
            const GridTriangle& l = triangles[entries[x].second];
            for (std::size_t y = x + 1; y < e; ++y) {
                const GridTriangle& r = triangles[entries[y].second];
                if (l.face == r.face || !boxesOverlap(l.box, r.box) || shareVertex(l, r)) continue;
                // Each pair once: in the cell of the low corner of the boxes' overlap.
                const std::int64_t own = key(cellIndex(std::max(l.box.min[0], r.box.min[0]), 0),
                                             cellIndex(std::max(l.box.min[1], r.box.min[1]), 1),
                                             cellIndex(std::max(l.box.min[2], r.box.min[2]), 2));
                // The low corner lies in both boxes, so both triangles were entered in its cell.
                // Along one axis with cell 2, boxes 0..5 and 3..9 share cells 1 and 2; the corner
                // 3 lies in cell 1, so only that cell tests them.
                if (own != entries[s].first) continue;
                if (trianglesMeet(l.corners, r.corners))
                    pairs.emplace_back(std::min(l.face, r.face), std::max(l.face, r.face));
            }
        }
        s = e;
    }
    std::sort(pairs.begin(), pairs.end());
    // Two polygons can meet in several of their triangles, which enters the same pair of faces
    // repeatedly.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Faces of several triangles: a pair of faces that share a corner is neighbours.
    std::erase_if(pairs, [&faces](const std::pair<std::int64_t, std::int64_t>& p) {
        // Quads 0 1 2 3 and 4 5 6 3 share corner 3, yet their triangles 0-1-2 and 4-5-6 do not, so
        // shareVertex alone would let the pair through.
        for (const std::int64_t v : faces[static_cast<std::size_t>(p.first)])
            if (std::find(faces[static_cast<std::size_t>(p.second)].begin(),
                          faces[static_cast<std::size_t>(p.second)].end(),
                          v) != faces[static_cast<std::size_t>(p.second)].end())
                return true;
        return false;
    });
    return pairs;
}

} // namespace orvenna
