// The example sketches (examples/*.json), read by the command-line host's reader:
// each example stroke alone from its end to its first gathered preview
// (Scene::addStroke + Scene::gatherMesh(true) on the library's C++ core, without the
// stroke's later settings), every example loaded stroke by stroke with its settings
// as the host does it, BuildAll of every example after its previews, and one frame
// (DrawScene) and one pick (PickVertex) of the built examples through the library's
// C entry points, in process.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frame/module_state.h"
#include "geometry/crt_rand.h"
#include "orvenna/designer.h"
#include "render/gl_api.h"
#include "scene/scene.h"
#include "support/bench_scenes.h"
#include "support/do_nothing_gl.h"
#include "support/example_sketches.h"
#include "support/offscreen_gl.h"

namespace {

using namespace orvenna;

std::vector<Vec3> strokePoints(const SketchStroke& stroke) {
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < stroke.xs.size(); ++i)
        points.emplace_back(stroke.xs[i], stroke.ys[i], 0.0);
    return points;
}

Quaternion orientationOf(const SketchStroke& stroke) {
    const auto& q = stroke.orientation;
    return Quaternion(q[0], q[1], q[2], q[3]);
}

void sketchCounters(benchmark::State& state, const Sketch& sketch) {
    state.counters["strokes"] = static_cast<double>(strokeCount(sketch));
    state.counters["triangles"] = static_cast<double>(moduleState().scene.displayMesh().triangles.size());
}

// One example stroke into a fresh scene: AddStroke and the first gathering.
void strokeToPreview(benchmark::State& state, const SketchStroke& stroke) {
    const std::vector<Vec3> points = strokePoints(stroke);
    const Quaternion q = orientationOf(stroke);
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        resetCrtRand();
        state.ResumeTiming();
        scene->addStroke(points, q);
        const DisplayMesh& mesh = scene->gatherMesh(true);
        benchmark::DoNotOptimize(mesh.positions.data());
        state.PauseTiming();
        triangles = mesh.triangles.size();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetLabel(stroke.where + " (" + stroke.outlineKind + ")");
}

// The whole sketch through the entry points (strokes, settings, previews) and the
// gathering of the next frame.
void loadAndGather(benchmark::State& state, const Sketch& sketch) {
    for (auto _ : state) {
        bench::loadExample(sketch);
        benchmark::DoNotOptimize(moduleState().scene.gatherMesh(true).positions.data());
    }
    sketchCounters(state, sketch);
}

// BuildAll alone, after the sketch has been loaded and its previews gathered
// (outside the timing); gather_ms is the next frame's gathering.
void buildAll(benchmark::State& state, const Sketch& sketch) {
    double gatherMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::loadExample(sketch);
        moduleState().scene.gatherMesh(true);
        state.ResumeTiming();
        BuildAll();
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        moduleState().scene.gatherMesh(true);
        gatherMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    if (TakeErrorFlag()) state.SkipWithError("the library raised its error flag");
    sketchCounters(state, sketch);
    state.counters["gather_ms"] = benchmark::Counter(gatherMs, benchmark::Counter::kAvgIterations);
}

// The sketch loaded, built to the final level and gathered once before the timing.
void loadBuilt(const Sketch& sketch) {
    bench::loadExample(sketch);
    BuildAll();
    moduleState().scene.gatherMesh(true);
}

// One frame of the built sketch (renderer type 0) into OpenGL functions that do nothing.
void drawSceneDoNothingGl(benchmark::State& state, const Sketch& sketch) {
    loadBuilt(sketch);
    const GlApi* previous = installGlApi(&bench::doNothingGlApi());
    for (auto _ : state)
        DrawScene(0, false, false, 0, 0.0f, 0.0f, 0.0f, 1.0f);
    installGlApi(previous);
    sketchCounters(state, sketch);
}

// One frame of the built sketch drawn for real into a 512 x 512 offscreen context.
void drawSceneOffscreen(benchmark::State& state, const Sketch& sketch) {
    loadBuilt(sketch);
    OffscreenGl gl(512, 512);
    for (auto _ : state) {
        gl.clear(0.0f, 0.25f, 0.5f);
        DrawScene(0, false, false, 0, 0.0f, 0.0f, 0.0f, 1.0f);
        glFinish();
    }
    state.SetLabel(gl.renderer() + ", 512 x 512");
    sketchCounters(state, sketch);
}

// One pick in the middle of an 800 x 600 front view of the built sketch.
void pickVertex(benchmark::State& state, const Sketch& sketch) {
    loadBuilt(sketch);
    bool found = false;
    for (auto _ : state) {
        float x = 0, y = 0, z = 0;
        found = PickVertex(0, 0, 0, 1, 0, 0, 10, 400, 300, 1, 0, 0, 0, 800, 600, true, &x, &y, &z);
        benchmark::DoNotOptimize(x);
    }
    sketchCounters(state, sketch);
    state.counters["found"] = found ? 1 : 0;
}

const bool kRegistered = [] {
    benchmark::AddCustomContext("threads", std::to_string(bench::applyBenchThreadSetting()));
    const std::vector<bench::ExampleSketch> examples = bench::exampleSketches();
    for (const auto& example : examples) {
        std::size_t k = 0;
        for (const SketchGroup& group : example.sketch.groups)
            for (const SketchStroke& stroke : group.strokes)
                benchmark::RegisterBenchmark(
                    ("strokeToPreview/" + example.name + "/" + std::to_string(k++)).c_str(), strokeToPreview,
                    stroke)
                    ->Unit(benchmark::kMillisecond);
    }
    for (const auto& example : examples)
        benchmark::RegisterBenchmark(("loadSketch/" + example.name).c_str(), loadAndGather, example.sketch)
            ->Unit(benchmark::kMillisecond);
    for (const auto& example : examples)
        benchmark::RegisterBenchmark(("buildAll/" + example.name).c_str(), buildAll, example.sketch)
            ->Unit(benchmark::kMillisecond);
    for (const auto& example : examples) {
        benchmark::RegisterBenchmark(("DrawScene/doNothingGl/" + example.name).c_str(), drawSceneDoNothingGl,
                                     example.sketch)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DrawScene/offscreen/" + example.name).c_str(), drawSceneOffscreen,
                                     example.sketch)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickVertex/" + example.name).c_str(), pickVertex, example.sketch)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
