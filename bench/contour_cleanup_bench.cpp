// Cost of the contour triangulation and the cleanup passes on the outline fixtures,
// and of the weld on a lattice of duplicated vertices.
#include <benchmark/benchmark.h>

#include <vector>

#include "cleanup/cleanup_passes.h"
#include "geometry/crt_rand.h"
#include "mesh/weld_vertices.h"
#include "skeleton/contour_triangulation.h"
#include "support/outlines.h"

namespace {

using namespace orvenna;


void BM_DelaunayTriangulate(benchmark::State& state) {
    const std::vector<Vec3> points = testing_support::circleOutline(0.5, static_cast<int>(state.range(0)));
    std::vector<Triangle> out;
    for (auto _ : state) {
        resetCrtRand();
        delaunayTriangulate(points, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DelaunayTriangulate)->RangeMultiplier(2)->Range(16, 256)->Complexity();

// Triangulation, inside filter and the three cleanup steps of the skeleton, per fixture.
void BM_TriangulateAndClean(benchmark::State& state) {
    const auto fixtures = testing_support::outlineFixtures();
    const auto& fixture = fixtures[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(fixture.name + " (" + std::to_string(fixture.points.size()) + " points)");
    for (auto _ : state) {
        resetCrtRand();
        TriMesh mesh;
        mesh.positions = fixture.points;
        std::vector<Triangle> all;
        delaunayTriangulate(mesh.positions, all);
        keepInsideTriangles(mesh.positions, all, static_cast<std::int32_t>(mesh.positions.size()), mesh.triangles);
        removeSliverTriangles(mesh, 0.3, 0.05, false);
        removeInteriorVertices(mesh);
        cleanMesh(mesh, false);
        benchmark::DoNotOptimize(mesh.triangles.data());
    }
}
BENCHMARK(BM_TriangulateAndClean)->DenseRange(0, static_cast<int>(testing_support::outlineFixtures().size()) - 1);

// A grid of n x n quads whose four corners are stored per quad, so that most vertices
// come four times.
void BM_WeldVertices(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TriMesh grid;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const auto base = static_cast<std::int32_t>(grid.positions.size());
            grid.positions.insert(grid.positions.end(), {Vec3(i, j, 0), Vec3(i + 1, j, 0), Vec3(i + 1, j + 1, 0),
                                                         Vec3(i, j + 1, 0)});
            grid.triangles.push_back({base, base + 1, base + 2});
            grid.triangles.push_back({base, base + 2, base + 3});
        }
    for (auto _ : state) {
        TriMesh mesh = grid;
        weldVertices(mesh);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    state.SetComplexityN(static_cast<long>(grid.positions.size()));
}
BENCHMARK(BM_WeldVertices)->RangeMultiplier(2)->Range(8, 64)->Complexity();

} // namespace

BENCHMARK_MAIN();
