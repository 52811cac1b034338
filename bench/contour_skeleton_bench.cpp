// Time of buildContourSkeleton on each outline fixture and on circles of 32 to 256
// points, of one size (radius 0.5) and of growing size (points 0.04 apart), with the
// sphere count it gives.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "skeleton/contour_skeleton.h"
#include "support/bench_scenes.h"
#include "support/outlines.h"

namespace {

void contourSkeleton(benchmark::State& state, std::vector<orvenna::Vec3> outline) {
    std::vector<orvenna::Vec3> centres;
    std::vector<float> radii;
    for (auto _ : state) {
        // The same jitter on every run, as a test would see it.
        orvenna::resetCrtRand();
        orvenna::buildContourSkeleton(outline, centres, radii);
        benchmark::DoNotOptimize(centres.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = static_cast<double>(outline.size());
    state.counters["kept"] = static_cast<double>(orvenna::deduplicateContour(outline).size());
    state.counters["spheres"] = static_cast<double>(centres.size());
}

const bool kRegistered = [] {
    for (const auto& fixture : orvenna::testing_support::outlineFixtures())
        benchmark::RegisterBenchmark(("contourSkeleton/" + fixture.name).c_str(), contourSkeleton,
                                     fixture.points)
            ->Unit(benchmark::kMillisecond);
    for (int n : {32, 64, 128, 256}) {
        benchmark::RegisterBenchmark(("contourSkeleton/circle" + std::to_string(n) + "/sameSize").c_str(),
                                     contourSkeleton, orvenna::bench::circlePoints(orvenna::Vec3(), 0.5, n))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("contourSkeleton/circle" + std::to_string(n) + "/growing").c_str(), contourSkeleton,
            orvenna::bench::circlePoints(orvenna::Vec3(), orvenna::bench::radiusForSpacing(n, 0.04), n))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
