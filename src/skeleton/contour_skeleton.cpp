#include "skeleton/contour_skeleton.h"

#include "cleanup/cleanup_passes.h"
#include "control/call_control.h"
#include "geometry/point_grid.h"
#include "skeleton/contour_triangulation.h"
#include "skeleton/prune_branches.h"
#include "skeleton/retriangulate_axis.h"
#include "skeleton/spine_smoothing.h"

namespace orvenna {

namespace {

// Outline points closer than this (squared, 3D) to a kept point are dropped.
constexpr double kDuplicateSquaredDistance = 0.001;
// A squared distance below 0.001 bounds every coordinate difference by its root,
// 0.0316227..., and a little for the rounding: the reach of the search grid, whose
// cells are four reaches wide.
constexpr double kDuplicateReach = 0.0317;
constexpr double kDuplicateCell = 4 * kDuplicateReach;
// Cleanup of the triangulation: sliver area fraction and shape threshold.
constexpr double kSliverAreaFraction = 0.3;
constexpr double kSliverShapeThreshold = 0.05;
// Starting bound of the nearest-outline-vertex search (as in spineRadii).
constexpr double kNoOutlineDistance = 100000.0;

// Empties the shared pruning state when the run ends, however it ends.
struct PruneStateRelease {
    PruneState& state;
    ~PruneStateRelease() { state.clear(); }
};

// The skeleton of a triangle: pruning and re-triangulation have nothing to work on
// (no edge-use table is built for three vertices), so the skeleton is one sphere at
// the centroid, measured like a spine vertex.
void triangleSkeleton(const std::vector<Vec3>& p, std::vector<Vec3>& centres, std::vector<float>& radii) {
    const Vec3 g = centroid(p[0], p[1], p[2]);
    double r = kNoOutlineDistance;
    for (const Vec3& v : p) {
        const double d = length(g - v);
        if (d < r) r = d;
    }
    centres.push_back(g);
    radii.push_back(static_cast<float>(r));
}

} // namespace

std::vector<Vec3> deduplicateContour(const std::vector<Vec3>& contour) {
    // Whether a point is dropped depends only on whether some kept point is that close,
    // not on which one, so the search may look where such a point is likely: first at
    // the point kept last (outline points come in drawing order), then among the kept
    // points of the grid cells within reach.
    std::vector<Vec3> kept;
    PointGrid grid(kDuplicateCell, kDuplicateReach);
    auto close = [&](const Vec3& p, const Vec3& k) {
        return squaredLength(p - k) < kDuplicateSquaredDistance;
    };
    for (const Vec3& p : contour) {
        checkCancelled();
        if (!kept.empty() && close(p, kept.back())) continue;
        bool duplicate = false;
        grid.forEachNear(p, [&](std::int32_t k) {
            if (!duplicate && close(p, kept[static_cast<std::size_t>(k)])) duplicate = true;
        });
        if (duplicate) continue;
        grid.insert(static_cast<std::int32_t>(kept.size()), p);
        kept.push_back(p);
    }
    return kept;
}

void skeletonFromMesh(const TriMesh& mesh, std::vector<Vec3>& centres, std::vector<float>& radii) {
    centres.clear();
    radii.clear();
    PruneState& state = sharedPruneState();
    const PruneStateRelease release{state};
    state.reset(mesh);

    if (mesh.positions.size() <= 3) {
        if (mesh.positions.size() == 3) triangleSkeleton(mesh.positions, centres, radii);
        return;
    }
    pruneBranches(mesh, state);
    TriMesh axis;
    retriangulateAxis(mesh, state, axis);
    std::vector<Vec3> smoothed = axis.positions;
    smoothSpine(smoothed, axis.triangles);
    spineRadii(smoothed, axis.triangles, centres, radii);
}

void buildContourSkeleton(const std::vector<Vec3>& contour, std::vector<Vec3>& centres,
                          std::vector<float>& radii) {
    centres.clear();
    radii.clear();
    TriMesh mesh;
    mesh.positions = deduplicateContour(contour);
    if (mesh.positions.size() <= 2) return;

    std::vector<Triangle> all;
    delaunayTriangulate(mesh.positions, all);
    keepInsideTriangles(mesh.positions, all, static_cast<std::int32_t>(mesh.positions.size()),
                        mesh.triangles);
    removeSliverTriangles(mesh, kSliverAreaFraction, kSliverShapeThreshold, false);
    removeInteriorVertices(mesh);
    cleanMesh(mesh, false);
    skeletonFromMesh(mesh, centres, radii);
}

} // namespace orvenna
