// Time of decimate on closed meshes of ten thousand to a million triangles, and of a
// small one after a large one in the same process.
#include <benchmark/benchmark.h>

#include "simplify/decimate.h"
#include "support/mesh_fixtures.h"

namespace {

using orvenna::DisplayMesh;

// Decimates a fresh copy of the geodesic sphere of state.range(0) subdivisions to 40 %
// per iteration (the copy is not timed).
void timeSphereDecimation(benchmark::State& state) {
    const DisplayMesh sphere = orvenna::testing_support::geodesicSphere(static_cast<int>(state.range(0)));
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DisplayMesh mesh = sphere;
        state.ResumeTiming();
        orvenna::decimate(mesh, 0.4);
        kept = mesh.triangles.size();
        benchmark::DoNotOptimize(mesh.triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(sphere.triangles.size());
    state.counters["kept"] = static_cast<double>(kept);
}

// decimate at the polygoniser's ratio 0.4 on a geodesic sphere of 20 * f^2 triangles:
// f = 22, 39, 71, 122 and 224 give about ten thousand, thirty thousand, a hundred
// thousand, three hundred thousand and a million.
void decimateSphere(benchmark::State& state) {
    timeSphereDecimation(state);
}

BENCHMARK(decimateSphere)->Arg(22)->Arg(39)->Arg(71)->Arg(122)->Arg(224)->Unit(benchmark::kMillisecond);

// The same small sphere (f = 22) decimated after one decimation of the hundred-thousand
// triangle sphere in the same process: the working mesh keeps the records it pooled for
// the large mesh, and the small one is then built from records spread over that memory.
void decimateSphereAfterLarger(benchmark::State& state) {
    {
        DisplayMesh large = orvenna::testing_support::geodesicSphere(71);
        orvenna::decimate(large, 0.4);
    }
    timeSphereDecimation(state);
}

BENCHMARK(decimateSphereAfterLarger)->Arg(22)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
