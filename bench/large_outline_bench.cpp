// Outlines with many points: a circle of 100,000 points of radius 0.5 (the skeleton's
// de-duplication keeps about a hundred of them), a circle of 5,000 points of radius 3
// (about six hundred kept) and circles of 256 points of radius 1 and 1.63 (every point
// kept). Each is timed from AddStroke to its first gathered preview on the C++ core
// (with the split between Scene::addStroke and the gathering), and the 5,000-point
// circle also through BuildAll; beside them the stroke-side stages alone on the same
// points: the de-duplication, the contour skeleton and the warp map of the blob's
// contour samples.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "maps/warp_map.h"
#include "scene/scene.h"
#include "shapes/blob_shape.h"
#include "skeleton/contour_skeleton.h"
#include "support/bench_scenes.h"
#include "support/stroke_timing.h"

namespace {

using namespace orvenna;

struct LargeOutline {
    std::string name;
    double radius;
    int count;
};

const std::vector<LargeOutline>& outlines() {
    static const std::vector<LargeOutline> list = {
        {"circle100000/radius0.5", 0.5, 100000},
        {"circle5000/radius3", 3.0, 5000},
        {"circle256/radius1", 1.0, 256},
        {"circle256/radius1.63", bench::radiusForSpacing(256, 0.04), 256},
    };
    return list;
}

std::vector<Vec3> pointsOf(const LargeOutline& o) { return bench::circlePoints(Vec3(), o.radius, o.count); }

void strokeToPreview(benchmark::State& state, const LargeOutline& outline) {
    bench::timeStrokeToPreview(state, pointsOf(outline));
}

// BuildAll alone, after the stroke's preview has been built and gathered.
void buildAll(benchmark::State& state, const LargeOutline& outline) {
    const std::vector<Vec3> points = pointsOf(outline);
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        resetCrtRand();
        scene->addStroke(points, Quaternion());
        scene->gatherMesh(true);
        state.ResumeTiming();
        scene->buildAll();
        state.PauseTiming();
        triangles = scene->gatherMesh(true).triangles.size();
        scene.reset();
        state.ResumeTiming();
    }
    bench::strokeCounters(state, points);
    state.counters["triangles"] = static_cast<double>(triangles);
}

void deduplicate(benchmark::State& state, const LargeOutline& outline) {
    const std::vector<Vec3> points = pointsOf(outline);
    for (auto _ : state)
        benchmark::DoNotOptimize(deduplicateContour(points).data());
    bench::strokeCounters(state, points);
}

void contourSkeleton(benchmark::State& state, const LargeOutline& outline) {
    const std::vector<Vec3> points = pointsOf(outline);
    std::vector<Vec3> centres;
    std::vector<float> radii;
    for (auto _ : state) {
        resetCrtRand();
        buildContourSkeleton(points, centres, radii);
        benchmark::DoNotOptimize(centres.data());
    }
    bench::strokeCounters(state, points);
    state.counters["spheres"] = static_cast<double>(centres.size());
}

// The warp map of the blob's contour samples (every point and every edge midpoint),
// with targets moved 1 % outward: the raster work of the warp fit without the surface
// projection.
void warpBuild(benchmark::State& state, const LargeOutline& outline) {
    const std::vector<Vec3> points = pointsOf(outline);
    std::vector<Vec3> samples, targets;
    for (std::size_t j = 0; j < points.size(); ++j) {
        samples.push_back(points[j]);
        samples.push_back((points[j] + points[(j + 1) % points.size()]) * 0.5);
    }
    for (const Vec3& s : samples)
        targets.push_back(s * 1.01);
    WarpMap warp;
    for (auto _ : state) {
        warp.build(samples, targets);
        benchmark::DoNotOptimize(warp.dx.pixels().data());
    }
    state.counters["samples"] = static_cast<double>(samples.size());
}

const bool kRegistered = [] {
    benchmark::AddCustomContext("threads", std::to_string(bench::applyBenchThreadSetting()));
    for (const LargeOutline& o : outlines()) {
        benchmark::RegisterBenchmark(("largeStrokeToPreview/" + o.name).c_str(), strokeToPreview, o)
            ->Unit(benchmark::kMillisecond);
        if (o.count == 5000)
            benchmark::RegisterBenchmark(("largeBuildAll/" + o.name).c_str(), buildAll, o)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("largeDeduplicate/" + o.name).c_str(), deduplicate, o)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("largeContourSkeleton/" + o.name).c_str(), contourSkeleton, o)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("largeWarpBuild/" + o.name).c_str(), warpBuild, o)
            ->Unit(benchmark::kMillisecond);
    }
    // One AddStroke's worth of points: the de-duplication of 5,000,000 points on a
    // circle of radius 0.9 (whose warp samples the work limit refuses at once).
    const LargeOutline fiveMillion{"circle5000000/radius0.9", 0.9, 5000000};
    benchmark::RegisterBenchmark(("largeDeduplicate/" + fiveMillion.name).c_str(), deduplicate, fiveMillion)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
