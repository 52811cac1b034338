#include <benchmark/benchmark.h>

#include "simplify/decimate.h"
#include "support/mesh_fixtures.h"

namespace {

using orvenna::DisplayMesh;

// decimate at the polygoniser's ratio 0.4 on a geodesic sphere of 20 * f^2 triangles:
// f = 22, 71 and 224 give about ten thousand, a hundred thousand and a million.
void decimateSphere(benchmark::State& state) {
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

BENCHMARK(decimateSphere)->Arg(22)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
