#include "polygonise/polygonise.h"

#include <cmath>
#include <utility>
#include <vector>

#include "control/call_control.h"
#include "control/work_limit.h"
#include "field/shape.h"
#include "geometry/scalar.h"
#include "mesh/weld_vertices.h"
#include "polygonise/marching_cubes_tables.h"
#include "simplify/decimate.h"

namespace orvenna {

namespace {

constexpr double kIndexTolerance = 1e-7;
constexpr double kEdgeTolerance = 1e-5;
constexpr double kDecimationRatio = 0.4;

// Corner pairs of the twelve cell edges; the first corner is the edge's first endpoint.
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

std::int32_t gridIndexFloor(double x, std::int32_t cellsPerUnit) {
    const double c = x / (1.0 / cellsPerUnit);
    const double t = std::trunc(c);
    const double f = std::fabs(c - t);
    if (c >= 0) return truncToInt32(t);
    return truncToInt32(f >= kIndexTolerance ? t - 1.0 : t);
}

std::int32_t gridIndexCeil(double x, std::int32_t cellsPerUnit) {
    const double c = x / (1.0 / cellsPerUnit);
    const double t = std::trunc(c);
    const double f = std::fabs(c - t);
    if (c >= 0) return truncToInt32(f >= kIndexTolerance ? t + 1.0 : t);
    return truncToInt32(t);
}

Vec3 interpolateEdgeVertex(double iso, const Vec3& p1, double f1, const Vec3& p2, double f2) {
    if (std::fabs(iso - f1) < kEdgeTolerance) return p1;
    if (std::fabs(iso - f2) < kEdgeTolerance) return p2;
    if (std::fabs(f1 - f2) < kEdgeTolerance) return (p1 + p2) / 2.0;
    const double mu = (iso - f1) / (f2 - f1);
    return {p1.x + mu * (p2.x - p1.x), p1.y + mu * (p2.y - p1.y), p1.z + mu * (p2.z - p1.z)};
}

int polygoniseCell(const Vec3 corners[8], const float values[8], DisplayMesh& mesh) {
    int cube = 0;
    for (int n = 0; n < 8; ++n)
        if (values[n] < 0) cube |= 1 << n;
    const int count = kTriangleCount[cube];
    if (count == 0) return 0;

    TriMesh cell;
    cell.positions.assign(12, Vec3());
    const unsigned edges = kEdgeTable[cube];
    for (int e = 0; e < 12; ++e) {
        if ((edges & (1u << e)) == 0) continue;
        const int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
        cell.positions[e] = interpolateEdgeVertex(0.0, corners[a], values[a], corners[b], values[b]);
    }
    for (int t = 0; t < count; ++t) {
        const std::int8_t* row = &kTriangleTable[cube][3 * t];
        cell.triangles.emplace_back(row[0], row[1], row[2]);
    }
    weldVertices(cell);

    // Room for both first, so that the cell's faces and vertices arrive together or
    // not at all.
    reserveRoom(mesh.positions, cell.positions.size());
    reserveRoom(mesh.triangles, cell.triangles.size());
    const auto offset = static_cast<std::int32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), cell.positions.begin(), cell.positions.end());
    for (const Triangle& t : cell.triangles) mesh.triangles.emplace_back(t.a + offset, t.b + offset, t.c + offset);
    return count;
}

namespace {

bool isFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A lattice index that gridIndexFloor or gridIndexCeil gave, refused when it does not
// fit (INT32_MIN) or lies beyond the index bound.
std::int32_t boundedIndex(std::int32_t index) {
    if (index == INT32_MIN || index < -kLatticeIndexBound || index > kLatticeIndexBound)
        throw WorkLimitExceeded("the region to polygonise lies too far out on the lattice");
    return index;
}

} // namespace

void polygoniseShape(Shape& shape, const Box3& box, DisplayMesh& mesh) {
    // The surface is made in a mesh of its own and handed over complete: when anything
    // fails (memory, the work limit, a cancelled call), mesh is left as it was.
    DisplayMesh out;
    if (!box.isValid()) {
        mesh = std::move(out);
        return;
    }
    // A box that is not finite comes from a placement the lattice cannot hold.
    if (!isFinite(box.min) || !isFinite(box.max))
        throw WorkLimitExceeded("the region to polygonise is not finite");
    const std::int32_t n = shape.resolution();
    const double h = 1.0 / n;
    const std::int32_t i0 = boundedIndex(gridIndexFloor(box.min.x, n)), j0 = boundedIndex(gridIndexFloor(box.min.y, n));
    std::int32_t k = boundedIndex(gridIndexFloor(box.min.z, n));
    const std::int32_t i1 = boundedIndex(gridIndexCeil(box.max.x, n)), j1 = boundedIndex(gridIndexCeil(box.max.y, n)),
                       k1 = boundedIndex(gridIndexCeil(box.max.z, n));
    const std::int64_t width = static_cast<std::int64_t>(i1) - i0 + 1;
    const std::int64_t height = static_cast<std::int64_t>(j1) - j0 + 1;
    const std::int64_t depth = static_cast<std::int64_t>(k1) - k + 1;
    if (width < 1 || height < 1 || depth < 1) {
        mesh = std::move(out);
        return;
    }
    // Refused before anything is allocated or sampled.
    const std::int64_t nodes = checkedLatticeSize(width, height, depth, "the lattice to polygonise");
    const auto w = static_cast<std::size_t>(width);
    const auto layerSize = w * static_cast<std::size_t>(height);

    std::vector<float> lower(layerSize), upper(layerSize);
    {
        // Sampling and the cells take most of the time; welding and decimating the rest.
        const ProgressSpan sampling(0.0, 0.85);
        WorkMeter meter(nodes);
        auto fillLayer = [&](std::vector<float>& layer, std::int32_t kk) {
            for (std::int32_t j = j0; j <= j1; ++j)
                for (std::int32_t i = i0; i <= i1; ++i) {
                    layer[static_cast<std::size_t>(j - j0) * w + static_cast<std::size_t>(i - i0)] =
                        static_cast<float>(shape.sampleCell(i, j, kk));
                    meter.step();
                }
        };
        fillLayer(lower, k);

        Vec3 corners[8];
        float values[8];
        while (k < k1) {
            const double z0 = k * h, z1 = h + z0;
            ++k;
            fillLayer(upper, k);
            for (std::int32_t j = j0; j < j1; ++j) {
                const double y0 = j * h, y1 = h + y0;
                for (std::int32_t i = i0; i < i1; ++i) {
                    const double x0 = i * h, x1 = h + x0;
                    const std::size_t o = static_cast<std::size_t>(j - j0) * w + static_cast<std::size_t>(i - i0);
                    values[0] = lower[o];
                    values[1] = lower[o + 1];
                    values[2] = lower[o + w + 1];
                    values[3] = lower[o + w];
                    values[4] = upper[o];
                    values[5] = upper[o + 1];
                    values[6] = upper[o + w + 1];
                    values[7] = upper[o + w];
                    corners[0] = {x0, y0, z0};
                    corners[1] = {x1, y0, z0};
                    corners[2] = {x1, y1, z0};
                    corners[3] = {x0, y1, z0};
                    corners[4] = {x0, y0, z1};
                    corners[5] = {x1, y0, z1};
                    corners[6] = {x1, y1, z1};
                    corners[7] = {x0, y1, z1};
                    polygoniseCell(corners, values, out);
                }
                checkCancelled();
            }
            std::swap(lower, upper);
        }
    }
    std::vector<float>().swap(lower);
    std::vector<float>().swap(upper);

    {
        const ProgressSpan welding(0.85, 0.9);
        TriMesh whole;
        whole.positions = std::move(out.positions);
        whole.triangles = std::move(out.triangles);
        weldVertices(whole);
        out.positions = std::move(whole.positions);
        out.triangles = std::move(whole.triangles);
    }
    checkCancelled();
    {
        const ProgressSpan decimating(0.9, 1.0);
        decimate(out, kDecimationRatio);
    }
    // The decimation keeps its input when it is stopped (it restores it on any
    // failure): a cancelled call stops here.
    checkCancelled();
    mesh = std::move(out);
}

} // namespace orvenna
