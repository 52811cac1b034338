// Time of decimate on closed meshes of ten thousand to a million triangles, of a
// small one after a large one and of the fifth large one in the same process, and of
// the surface a 64-point circle stroke hands to the decimation; the plain decimation
// (decimatePlain, the oracle of decimate's faster upkeep) on the same meshes.
#include <benchmark/benchmark.h>

#include "geometry/crt_rand.h"
#include "shapes/blob_shape.h"
#include "simplify/decimate.h"
#include "support/bench_scenes.h"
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

// The million-triangle sphere (f = 224) decimated after four decimations of it in the
// same process: the fifth and later.
void decimateSphereAfterFour(benchmark::State& state) {
    const DisplayMesh sphere = orvenna::testing_support::geodesicSphere(static_cast<int>(state.range(0)));
    for (int i = 0; i < 4; ++i) {
        DisplayMesh mesh = sphere;
        orvenna::decimate(mesh, 0.4);
    }
    timeSphereDecimation(state);
}

BENCHMARK(decimateSphereAfterFour)->Arg(224)->Unit(benchmark::kMillisecond);

// The plain decimation of the geodesic spheres of decimateSphere.
void decimatePlainSphere(benchmark::State& state) {
    const DisplayMesh sphere = orvenna::testing_support::geodesicSphere(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DisplayMesh mesh = sphere;
        state.ResumeTiming();
        orvenna::decimatePlain(mesh, 0.4);
        benchmark::DoNotOptimize(mesh.triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(sphere.triangles.size());
}

BENCHMARK(decimatePlainSphere)->Arg(22)->Arg(224)->Unit(benchmark::kMillisecond);

// The welded marching-cubes surface of a 64-point circle stroke of radius 0.5 (the
// blob's preview at resolution 40), as the polygoniser hands it to decimate.
DisplayMesh* gCaptured = nullptr;

void captureDecimationInput(orvenna::DecimationStage stage, std::int32_t) {
    if (stage != orvenna::DecimationStage::loaded || gCaptured == nullptr) return;
    *gCaptured = orvenna::runningMesh();
}

const DisplayMesh& circleStrokeSurface() {
    static const DisplayMesh surface = [] {
        DisplayMesh captured;
        gCaptured = &captured;
        orvenna::setDecimationFaultHook(captureDecimationInput);
        orvenna::resetCrtRand();
        orvenna::BlobShape blob;
        blob.setStroke(orvenna::bench::circlePoints(orvenna::Vec3(), 0.5, 64));
        blob.setResolution(orvenna::kDefaultResolution);
        benchmark::DoNotOptimize(blob.mesh().positions.data());
        orvenna::setDecimationFaultHook(nullptr);
        gCaptured = nullptr;
        return captured;
    }();
    return surface;
}

void timeStrokeSurface(benchmark::State& state, void (*how)(DisplayMesh&, double)) {
    const DisplayMesh& surface = circleStrokeSurface();
    for (auto _ : state) {
        state.PauseTiming();
        DisplayMesh mesh = surface;
        state.ResumeTiming();
        how(mesh, 0.4);
        benchmark::DoNotOptimize(mesh.triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(surface.triangles.size());
}

void decimateCircleStrokeSurface(benchmark::State& state) { timeStrokeSurface(state, orvenna::decimate); }
void decimatePlainCircleStrokeSurface(benchmark::State& state) {
    timeStrokeSurface(state, orvenna::decimatePlain);
}

BENCHMARK(decimateCircleStrokeSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(decimatePlainCircleStrokeSurface)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
