// The renderer and the picker on a closed mesh of 20,480 triangles (a five times
// subdivided icosphere): drawing for real into Mesa's software OpenGL offscreen,
// drawing into a table of functions that do nothing (the renderer's own cost), and
// picking the vertex in the middle of the view.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "render/gl_api.h"
#include "render/renderer.h"
#include "render/vertex_pick.h"
#include "support/do_nothing_gl.h"
#include "support/offscreen_gl.h"
#include "support/sphere_meshes.h"

namespace {

using orvenna::DisplayMesh;

const DisplayMesh& benchMesh() {
    static const DisplayMesh mesh = orvenna::testing_support::icosphereMesh(5, 0.8);
    return mesh;
}

void BM_DrawSceneOffscreen(benchmark::State& state) {
    const auto type = static_cast<std::int32_t>(state.range(0));
    orvenna::OffscreenGl gl(512, 512);
    const DisplayMesh& mesh = benchMesh();
    for (auto _ : state) {
        gl.clear(0.0f, 0.25f, 0.5f);
        orvenna::drawScene(mesh, false, false, type, 0, 0, 0, 1);
        glFinish(); // the frame is drawn, not only queued
    }
    state.SetLabel(gl.renderer() + ", 512 x 512");
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}
BENCHMARK(BM_DrawSceneOffscreen)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_DrawSceneDoNothingGl(benchmark::State& state) {
    const auto type = static_cast<std::int32_t>(state.range(0));
    const orvenna::GlApi* previous = orvenna::installGlApi(&orvenna::bench::doNothingGlApi());
    const DisplayMesh& mesh = benchMesh();
    for (auto _ : state)
        orvenna::drawScene(mesh, false, false, type, 0, 0, 0, 1);
    orvenna::installGlApi(previous);
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}
BENCHMARK(BM_DrawSceneDoNothingGl)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PickVertex(benchmark::State& state) {
    const DisplayMesh& mesh = benchMesh();
    for (auto _ : state) {
        float x = 0, y = 0, z = 0;
        const bool found =
            orvenna::pickVertex(mesh, 0, 0, 0, 1, 0, 0, 10, 400, 300, 1, 0, 0, 0, 800, 600, x, y, z);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(x);
    }
    state.counters["vertices"] = static_cast<double>(mesh.positions.size());
}
BENCHMARK(BM_PickVertex)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
