// What one stroke costs: the wait between the end of a stroke and its first gathered
// preview (Scene::addStroke, then Scene::gatherMesh(true), on the library's C++ core),
// the blob's own preview build, for the outline fixtures of the tests and for circles
// of 32 to 256 points, all of one size (radius 0.5: the closer points fall to the
// skeleton's de-duplication), of growing size (points 0.04 apart, none dropped) and of
// 64 and 256 points at radius 1.
// buildContourSkeleton alone on the same strokes: contour_skeleton_bench.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "scene/scene.h"
#include "shapes/blob_shape.h"
#include "support/bench_scenes.h"
#include "support/outlines.h"
#include "support/stroke_timing.h"

namespace {

using namespace orvenna;

struct NamedStroke {
    std::string name;
    std::vector<Vec3> points;
};

std::vector<NamedStroke> strokes() {
    std::vector<NamedStroke> out;
    for (const auto& fixture : testing_support::outlineFixtures())
        out.push_back({fixture.name, fixture.points});
    for (int n : {32, 64, 128, 256})
        out.push_back({"circle" + std::to_string(n) + "/sameSize", bench::circlePoints(Vec3(), 0.5, n)});
    for (int n : {32, 64, 128, 256})
        out.push_back({"circle" + std::to_string(n) + "/growing",
                       bench::circlePoints(Vec3(), bench::radiusForSpacing(n, 0.04), n)});
    for (int n : {64, 256})
        out.push_back({"circle" + std::to_string(n) + "/radius1", bench::circlePoints(Vec3(), 1.0, n)});
    return out;
}

void strokeToPreview(benchmark::State& state, const std::vector<Vec3>& points) {
    bench::timeStrokeToPreview(state, points);
}

// The blob alone: stroke set, resolution 40, preview built (skeleton, warp fit,
// polygonisation with weld and decimation).
void blobPreview(benchmark::State& state, const std::vector<Vec3>& points) {
    std::size_t triangles = 0, spheres = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto blob = std::make_unique<BlobShape>();
        resetCrtRand();
        state.ResumeTiming();
        blob->setStroke(points);
        blob->setResolution(kDefaultResolution);
        const DisplayMesh& mesh = blob->mesh();
        benchmark::DoNotOptimize(mesh.positions.data());
        state.PauseTiming();
        triangles = mesh.triangles.size();
        spheres = blob->centres().size();
        blob.reset();
        state.ResumeTiming();
    }
    bench::strokeCounters(state, points);
    state.counters["spheres"] = static_cast<double>(spheres);
    state.counters["triangles"] = static_cast<double>(triangles);
}

const bool kRegistered = [] {
    benchmark::AddCustomContext("threads", std::to_string(bench::applyBenchThreadSetting()));
    for (const NamedStroke& s : strokes()) {
        benchmark::RegisterBenchmark(("strokeToPreview/" + s.name).c_str(), strokeToPreview, s.points)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("blobPreview/" + s.name).c_str(), blobPreview, s.points)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
