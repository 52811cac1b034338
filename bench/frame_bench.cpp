// What a frame and a pick cost as a host sees them: the library's C entry points
// DrawScene and PickVertex called in process (this program links the frame's
// objects, whose load routine builds the module state), on sketches built through
// AddStroke, SetShapeColour, SetCombineMode and BuildAll. Each call gathers the
// display mesh from the scene, then draws it (into a table of OpenGL functions that
// do nothing, or for real into Mesa's software OpenGL offscreen) or picks a vertex;
// on the 20 strokes also the first frame and the first pick after an edit.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <string>

#include "frame/module_state.h"
#include "orvenna/designer.h"
#include "render/gl_api.h"
#include "support/bench_entry_points.h"
#include "support/bench_scenes.h"
#include "support/do_nothing_gl.h"
#include "support/offscreen_gl.h"

namespace {

using namespace orvenna;

// Builds the sketch in the module's scene, to the final level when final, and gathers
// it once, so that every node the frame reads is built before the timing; false (with
// the benchmark skipped) when the library raised its error flag.
bool prepare(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    bool ok = bench::addSketchThroughEntryPoints(sketch);
    if (ok && final) {
        BuildAll();
        ok = !TakeErrorFlag();
    }
    if (ok) moduleState().scene.gatherMesh(true);
    if (!ok) state.SkipWithError("the library raised its error flag while building the sketch");
    return ok;
}

void counters(benchmark::State& state, const bench::SketchSpec& sketch) {
    state.counters["strokes"] = static_cast<double>(sketch.strokes.size());
    state.counters["triangles"] = static_cast<double>(moduleState().scene.displayMesh().triangles.size());
}

// One frame (renderer type 0 unless the argument says otherwise) into the table of
// OpenGL functions that do nothing: the gathering and the renderer's own walk.
void drawSceneDoNothingGl(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    if (!prepare(state, sketch, final)) return;
    const auto type = static_cast<std::int32_t>(state.range(0));
    const GlApi* previous = installGlApi(&bench::doNothingGlApi());
    for (auto _ : state)
        DrawScene(0, false, false, type, 0.0f, 0.0f, 0.0f, 1.0f);
    installGlApi(previous);
    counters(state, sketch);
}

// One frame drawn for real into a 512 x 512 offscreen context, cleared before and
// finished (glFinish) after every frame.
void drawSceneOffscreen(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    if (!prepare(state, sketch, final)) return;
    const auto type = static_cast<std::int32_t>(state.range(0));
    OffscreenGl gl(512, 512);
    for (auto _ : state) {
        gl.clear(0.0f, 0.25f, 0.5f);
        DrawScene(0, false, false, type, 0.0f, 0.0f, 0.0f, 1.0f);
        glFinish();
    }
    state.SetLabel(gl.renderer() + ", 512 x 512");
    counters(state, sketch);
}

// A pick in the middle of an 800 x 600 view seen from the front, over all groups.
void pickVertex(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    if (!prepare(state, sketch, final)) return;
    bool found = false;
    for (auto _ : state) {
        float x = 0, y = 0, z = 0;
        found = PickVertex(0, 0, 0, 1, 0, 0, 10, 400, 300, 1, 0, 0, 0, 800, 600, true, &x, &y, &z);
        benchmark::DoNotOptimize(x);
    }
    counters(state, sketch);
    state.counters["found"] = found ? 1 : 0;
}

// Recolours the current stroke through SetShapeColour, to one of two colours by the
// parity of edit, outside the timing: its nodes and every history node after it drop
// their surfaces, and the next frame rebuilds and gathers them.
void editCurrentStroke(benchmark::State& state, std::int64_t edit) {
    state.PauseTiming();
    if (edit % 2 == 0)
        SetShapeColour(30, 140, 220);
    else
        SetShapeColour(220, 90, 40);
    state.ResumeTiming();
}

// The first frame after an edit: each timed frame follows a recolouring of the
// current stroke, the last one drawn, or with the argument 1 the first one (selected,
// and the scene gathered once, before the timing), below every other history entry.
void drawSceneAfterEdit(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    if (!prepare(state, sketch, final)) return;
    if (state.range(0) == 1) {
        SelectShape(1);
        moduleState().scene.gatherMesh(true);
    }
    const GlApi* previous = installGlApi(&bench::doNothingGlApi());
    std::int64_t edit = 0;
    for (auto _ : state) {
        editCurrentStroke(state, edit++);
        DrawScene(0, false, false, 0, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    installGlApi(previous);
    counters(state, sketch);
}

// The first pick after an edit, as drawSceneAfterEdit.
void pickVertexAfterEdit(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    if (!prepare(state, sketch, final)) return;
    if (state.range(0) == 1) {
        SelectShape(1);
        moduleState().scene.gatherMesh(true);
    }
    bool found = false;
    std::int64_t edit = 0;
    for (auto _ : state) {
        editCurrentStroke(state, edit++);
        float x = 0, y = 0, z = 0;
        found = PickVertex(0, 0, 0, 1, 0, 0, 10, 400, 300, 1, 0, 0, 0, 800, 600, true, &x, &y, &z);
        benchmark::DoNotOptimize(x);
    }
    counters(state, sketch);
    state.counters["found"] = found ? 1 : 0;
}

const bool kRegistered = [] {
    struct Case {
        std::string name;
        bench::SketchSpec sketch;
        bool final;
    };
    const Case cases[] = {
        {"fiveStrokesOneDifference/final", bench::fiveStrokesWithDifference(), true},
        {"fiveStrokesOneDifference/preview", bench::fiveStrokesWithDifference(), false},
        {"overlapping20/preview", bench::overlappingStrokes(20), false},
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(("DrawScene/doNothingGl/" + c.name).c_str(), drawSceneDoNothingGl,
                                     c.sketch, c.final)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DrawScene/offscreen/" + c.name).c_str(), drawSceneOffscreen, c.sketch,
                                     c.final)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickVertex/" + c.name).c_str(), pickVertex, c.sketch, c.final)
            ->Unit(benchmark::kMillisecond);
    }
    // The 20 strokes again, each frame and pick just after an edit of the last stroke
    // (argument 0) or of the first (1).
    benchmark::RegisterBenchmark("DrawScene/doNothingGl/overlapping20/preview/afterEdit", drawSceneAfterEdit,
                                 bench::overlappingStrokes(20), false)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PickVertex/overlapping20/preview/afterEdit", pickVertexAfterEdit,
                                 bench::overlappingStrokes(20), false)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    // The other renderer types on the built sketch: 2 cartoon outline, 4 wireframe.
    benchmark::RegisterBenchmark("DrawScene/offscreen/fiveStrokesOneDifference/final/types",
                                 drawSceneOffscreen, bench::fiveStrokesWithDifference(), true)
        ->Arg(2)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
