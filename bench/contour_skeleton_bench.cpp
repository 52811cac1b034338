// Time of buildContourSkeleton on each outline fixture, with the sphere count it gives.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/crt_rand.h"
#include "skeleton/contour_skeleton.h"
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
    state.counters["spheres"] = static_cast<double>(centres.size());
}

const bool kRegistered = [] {
    for (const auto& fixture : orvenna::testing_support::outlineFixtures())
        benchmark::RegisterBenchmark(("contourSkeleton/" + fixture.name).c_str(), contourSkeleton,
                                     fixture.points)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
