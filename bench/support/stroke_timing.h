#pragma once

// The wait a person has after drawing one stroke, as the stroke benchmarks time it:
// Scene::addStroke and the first gathering (Scene::gatherMesh(true)) into a fresh
// scene, with the library's rand reset first so that every run triangulates alike.
// The scene is made and dropped outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "geometry/crt_rand.h"
#include "geometry/quaternion.h"
#include "scene/scene.h"
#include "skeleton/contour_skeleton.h" // deduplicateContour

namespace orvenna::bench {

// Counters of a stroke: its points and how many the skeleton's de-duplication keeps.
inline void strokeCounters(benchmark::State& state, const std::vector<Vec3>& points) {
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["kept"] = static_cast<double>(deduplicateContour(points).size());
}

// Times addStroke(points, orientation) and the first gathering; the counters split the
// time between the two steps and give the triangles gathered.
inline void timeStrokeToPreview(benchmark::State& state, const std::vector<Vec3>& points,
                                const Quaternion& orientation = Quaternion()) {
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    double addMs = 0, gatherMs = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        resetCrtRand();
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        scene->addStroke(points, orientation);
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

} // namespace orvenna::bench
