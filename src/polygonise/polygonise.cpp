#include "polygonise/polygonise.h"

#include <cmath>
#include <utility>
#include <vector>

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

    const auto offset = static_cast<std::int32_t>(mesh.positions.size());
    for (const Triangle& t : cell.triangles) mesh.triangles.emplace_back(t.a + offset, t.b + offset, t.c + offset);
    mesh.positions.insert(mesh.positions.end(), cell.positions.begin(), cell.positions.end());
    return count;
}

void polygoniseShape(Shape& shape, const Box3& box, DisplayMesh& mesh) {
    mesh.clear();
    const std::int32_t n = shape.resolution();
    const double h = 1.0 / n;
    const std::int32_t i0 = gridIndexFloor(box.min.x, n), j0 = gridIndexFloor(box.min.y, n);
    std::int32_t k = gridIndexFloor(box.min.z, n);
    const std::int32_t i1 = gridIndexCeil(box.max.x, n), j1 = gridIndexCeil(box.max.y, n),
                       k1 = gridIndexCeil(box.max.z, n);
    // An empty box (or one whose indices do not fit) has no cells.
    if (i0 == INT32_MIN || j0 == INT32_MIN || k == INT32_MIN || i1 == INT32_MIN || j1 == INT32_MIN ||
        k1 == INT32_MIN)
        return;
    const std::int64_t width = static_cast<std::int64_t>(i1) - i0 + 1;
    const std::int64_t height = static_cast<std::int64_t>(j1) - j0 + 1;
    if (width < 1 || height < 1 || k > k1) return;
    const auto w = static_cast<std::size_t>(width);
    const auto layerSize = w * static_cast<std::size_t>(height);

    std::vector<float> lower(layerSize), upper(layerSize);
    auto fillLayer = [&](std::vector<float>& layer, std::int32_t kk) {
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i)
                layer[static_cast<std::size_t>(j - j0) * w + static_cast<std::size_t>(i - i0)] =
                    static_cast<float>(shape.sampleCell(i, j, kk));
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
                polygoniseCell(corners, values, mesh);
            }
        }
        std::swap(lower, upper);
    }

    TriMesh whole;
    whole.positions = std::move(mesh.positions);
    whole.triangles = std::move(mesh.triangles);
    weldVertices(whole);
    mesh.positions = std::move(whole.positions);
    mesh.triangles = std::move(whole.triangles);
    decimate(mesh, kDecimationRatio);
}

} // namespace orvenna
