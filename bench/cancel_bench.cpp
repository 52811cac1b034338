// How soon a cancelled call returns: the time from CancelRunningCall, made by another
// thread once the running call has reached a given progress, to the return of that
// call (BuildAll, or an AddStroke), which then has put the scene back as it was. The
// library promises about 50 ms. This program links the frame's objects and calls the
// C entry points in process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "orvenna/designer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Outline {
    std::vector<float> xs, ys;
};

Outline ellipse(double rx, double ry, int n) {
    Outline o;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        o.xs.push_back(static_cast<float>(rx * std::cos(a)));
        o.ys.push_back(static_cast<float>(ry * std::sin(a)));
    }
    return o;
}

// One measured call per iteration: setup (not timed) prepares the scene, call runs on
// this thread, and a second thread cancels once the progress passes atProgress. The
// time counted runs from the cancel to the call's return.
void cancelLatency(benchmark::State& state, const std::function<void()>& setup,
                   const std::function<void()>& call, float atProgress) {
    double worst = 0.0;
    for (auto _ : state) {
        setup();
        std::atomic<bool> done{false};
        Clock::time_point cancelled{};
        std::thread canceller([&] {
            while (!done.load() && !(GetCallProgress() >= atProgress && GetCallProgress() < 1.0f))
                std::this_thread::yield();
            cancelled = Clock::now();
            CancelRunningCall();
        });
        call();
        const Clock::time_point returned = Clock::now();
        done.store(true);
        canceller.join();
        if (!TakeErrorFlag()) {
            state.SkipWithError("the call ended before it was cancelled");
            return;
        }
        const double seconds = std::chrono::duration<double>(returned - cancelled).count();
        worst = seconds > worst ? seconds : worst;
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1e3;
}

// A stroke across the drawing area stretched eightfold in depth: its final surface
// fills a lattice cache and samples about two million nodes.
void buildAll(benchmark::State& state) {
    const Outline o = ellipse(0.8, 0.75, 60);
    const auto setup = [&] {
        ResetScene();
        AddStroke(static_cast<int32_t>(o.xs.size()), o.xs.data(), o.ys.data(), 1, 0, 0, 0);
        SetDepthScale(8);
        float b[6];
        GetShapeBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]); // the preview, built
    };
    cancelLatency(
        state, setup, [] { BuildAll(); }, static_cast<float>(state.range(0)) / 100.0f);
}
// Each measured call first runs until the progress is reached: a fixed, small number
// of iterations keeps the program's run short. The surface's sampling runs to about
// 89 %, the weld to 90 %, its decimation from there to the end: 92 to 99 cancel
// during the decimation (its loading, first sort and crossing grid near 92, its
// collapses after).
BENCHMARK(buildAll)
    ->Arg(1)
    ->Arg(30)
    ->Arg(60)
    ->Arg(90)
    ->Arg(92)
    ->Arg(94)
    ->Arg(96)
    ->Arg(98)
    ->Arg(99)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A stroke of 400 distinct points: its triangulation examines 400^4 quadruples. It is
// cancelled once the triangulation shows progress.
void addStrokeOfManyPoints(benchmark::State& state) {
    const Outline o = ellipse(3.0, 3.0, 400);
    cancelLatency(
        state, [] { ResetScene(); },
        [&] { AddStroke(static_cast<int32_t>(o.xs.size()), o.xs.data(), o.ys.data(), 1, 0, 0, 0); }, 0.001f);
}
BENCHMARK(addStrokeOfManyPoints)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A large stroke near the work limit: its surface samples some 25 million nodes.
void addLargeStroke(benchmark::State& state) {
    const Outline o = ellipse(1.7, 1.6, 80);
    cancelLatency(
        state, [] { ResetScene(); },
        [&] { AddStroke(static_cast<int32_t>(o.xs.size()), o.xs.data(), o.ys.data(), 1, 0, 0, 0); },
        static_cast<float>(state.range(0)) / 100.0f);
}
BENCHMARK(addLargeStroke)->Arg(30)->Arg(60)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
