// What one stroke costs: the wait between the end of a stroke and its first gathered
// preview (Scene::addStroke, then Scene::gatherMesh(true), on the library's C++ core),
// the blob's own preview build, for the outline fixtures of the tests and for circles
// of 32 to 256 points, all of one size (radius 0.5: the closer points fall to the
// skeleton's de-duplication), of growing size (points 0.04 apart, none dropped) and of
// 64 and 256 points at radius 1.
// buildContourSkeleton alone on the same strokes: contour_skeleton_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "scene/scene.h"
#include "shapes/blob_shape.h"
#include "skeleton/contour_skeleton.h" // deduplicateContour
#include "support/bench_scenes.h"
#include "support/outlines.h"

namespace {

using namespace orvenna;
using Clock = std::chrono::steady_clock;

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

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void strokeCounters(benchmark::State& state, const std::vector<Vec3>& points) {
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["kept"] = static_cast<double>(deduplicateContour(points).size());
}

// AddStroke and the first gathering into a fresh scene; the scene is made and dropped
// outside the timing. The counters split the time between the two steps.
void strokeToPreview(benchmark::State& state, const std::vector<Vec3>& points) {
    double addMs = 0, gatherMs = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        resetCrtRand();
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        scene->addStroke(points, Quaternion());
        const Clock::time_point t1 = Clock::now();
        const DisplayMesh& mesh = scene->gatherMesh(true);
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(mesh.positions.data());
        state.PauseTiming();
        addMs += milliseconds(t1 - t0);
        gatherMs += milliseconds(t2 - t1);
        triangles = mesh.triangles.size();
        scene.reset();
        state.ResumeTiming();
    }
    strokeCounters(state, points);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["addStroke_ms"] = benchmark::Counter(addMs, benchmark::Counter::kAvgIterations);
    state.counters["gather_ms"] = benchmark::Counter(gatherMs, benchmark::Counter::kAvgIterations);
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
    strokeCounters(state, points);
    state.counters["spheres"] = static_cast<double>(spheres);
    state.counters["triangles"] = static_cast<double>(triangles);
}

const bool kRegistered = [] {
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
