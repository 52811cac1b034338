// What a build and a frame's gathering cost, on the library's C++ core (Scene):
// BuildAll of the benchmark sketches after their previews have been seen, the
// gathering of one frame for 1 to 20 overlapping strokes of different colours (each
// vertex's colour is looked up through the whole history), and polygoniseShape alone
// at resolutions 20, 40 and 80; and the final polygonisation of a composed node (the
// top of a chain of unions, some strokes mirrored), with the column shortcut and
// sampling every node.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "polygonise/polygonise.h"
#include "scene/scene.h"
#include "shapes/blob_shape.h"
#include "support/bench_scenes.h"
#include "support/outlines.h"
#include "support/stroke_chain.h"

namespace {

using namespace orvenna;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A scene holding sketch with its previews gathered, as a user sees it before
// asking for the build.
std::unique_ptr<Scene> previewedScene(const bench::SketchSpec& sketch) {
    auto scene = std::make_unique<Scene>();
    bench::addSketch(*scene, sketch);
    scene->gatherMesh(true);
    return scene;
}

// BuildAll alone is timed; the scene is made (previews included) and dropped outside
// the timing. gather_ms is the gathering of the next frame, which shows the result.
void buildAll(benchmark::State& state, const bench::SketchSpec& sketch) {
    double gatherMs = 0;
    std::size_t previewTriangles = 0, triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Scene> scene = previewedScene(sketch);
        previewTriangles = scene->displayMesh().triangles.size();
        state.ResumeTiming();
        scene->buildAll();
        state.PauseTiming();
        const Clock::time_point t0 = Clock::now();
        const DisplayMesh& mesh = scene->gatherMesh(true);
        gatherMs += milliseconds(Clock::now() - t0);
        triangles = mesh.triangles.size();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["strokes"] = static_cast<double>(sketch.strokes.size());
    state.counters["resolution"] = sketch.resolution;
    state.counters["previewTriangles"] = static_cast<double>(previewTriangles);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["gather_ms"] = benchmark::Counter(gatherMs, benchmark::Counter::kAvgIterations);
}

// gatherMesh(true) of one frame on a scene whose surfaces are built (previews, or
// the final level after BuildAll): copying, colouring, normals, group transform.
void gatherFrame(benchmark::State& state, const bench::SketchSpec& sketch, bool final) {
    std::unique_ptr<Scene> scene = previewedScene(sketch);
    if (final) scene->buildAll();
    std::size_t triangles = 0;
    for (auto _ : state) {
        const DisplayMesh& mesh = scene->gatherMesh(true);
        benchmark::DoNotOptimize(mesh.positions.data());
        triangles = mesh.triangles.size();
    }
    state.counters["strokes"] = static_cast<double>(sketch.strokes.size());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["vertices"] = static_cast<double>(scene->displayMesh().positions.size());
}

// polygoniseShape of a built blob's field over the blob's box, at the blob's
// resolution: sampling, marching cubes, weld, decimation to 40 %.
void polygoniseBlob(benchmark::State& state, const std::vector<Vec3>& outline) {
    const auto resolution = static_cast<std::int32_t>(state.range(0));
    BlobShape blob;
    resetCrtRand();
    blob.setStroke(outline);
    blob.setResolution(resolution);
    const Box3 box = blob.bounds(); // builds the blob
    DisplayMesh mesh;
    for (auto _ : state) {
        polygoniseShape(blob, box, mesh);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    // The lattice nodes polygoniseShape samples: every node of the cells that cover the box.
    const auto nodes = [&](double lo, double hi) {
        return static_cast<double>(gridIndexCeil(hi, resolution)) - gridIndexFloor(lo, resolution) + 1;
    };
    state.counters["resolution"] = resolution;
    state.counters["latticeNodes"] =
        nodes(box.min.x, box.max.x) * nodes(box.min.y, box.max.y) * nodes(box.min.z, box.max.z);
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

// The top node of count overlapping circle strokes joined by union (every other one
// mirrored across x = 0 and joined to its mirror image), polygonised over its inputs'
// boxes as its final level does, with the column shortcut (known) or every node read
// (plain). Each pass builds the chain's previews afresh outside the timing, so the
// placed nodes' lattice caches start empty as in a real build.
void polygoniseComposed(benchmark::State& state, int count, bool known) {
    std::size_t triangles = 0;
    bool shortcut = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<testing_support::StrokeChain>> chains;
        for (int n = 0; n < count; ++n) {
            const double a = 2.0 * 3.14159265358979323846 * n / count;
            const Vec3 centre = count == 1 ? Vec3() : Vec3(0.3 * std::cos(a), 0.3 * std::sin(a), 0.0);
            Shape* previous = chains.empty() ? nullptr : &chains.back()->history;
            chains.push_back(std::make_unique<testing_support::StrokeChain>(
                bench::circlePoints(centre, 0.3, 40), Quaternion(), previous, 40));
            if (n % 2 == 1) {
                chains.back()->mirror.setAxis(0);
                chains.back()->stroke.setMode(0);
            }
        }
        resetCrtRand();
        CombineShape& top = chains.back()->history;
        Box3 box;
        box.reset();
        box.addBox(top.inputA()->bounds());
        if (top.inputB() != nullptr) box.addBox(top.inputB()->bounds());
        shortcut = top.knowsInsideLayers();
        DisplayMesh mesh;
        state.ResumeTiming();
        if (known)
            polygoniseShape(top, box, mesh, shortcut ? LatticeField::knownColumns : LatticeField::general);
        else
            polygoniseShapePlain(top, box, mesh);
        state.PauseTiming();
        triangles = mesh.triangles.size();
        while (!chains.empty()) chains.pop_back();
        state.ResumeTiming();
    }
    state.counters["strokes"] = count;
    state.counters["shortcut"] = shortcut ? 1 : 0;
    state.counters["triangles"] = static_cast<double>(triangles);
}

const bool kRegistered = [] {
    benchmark::AddCustomContext("threads", std::to_string(bench::applyBenchThreadSetting()));
    for (std::int32_t resolution : {20, 40, 80}) {
        bench::SketchSpec sketch = bench::fiveStrokesWithDifference();
        sketch.resolution = resolution;
        benchmark::RegisterBenchmark(
            ("buildAll/fiveStrokesOneDifference/res" + std::to_string(resolution)).c_str(), buildAll, sketch)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("buildAll/twoStrokeDifference/res40", buildAll, bench::twoStrokeDifference())
        ->Unit(benchmark::kMillisecond);
    for (int n : {1, 5, 10, 20})
        benchmark::RegisterBenchmark(("buildAll/overlapping/" + std::to_string(n)).c_str(), buildAll,
                                     bench::overlappingStrokes(n))
            ->Unit(benchmark::kMillisecond);

    for (bool final : {false, true})
        for (int n : {1, 5, 10, 20})
            benchmark::RegisterBenchmark(
                ("gatherMesh/" + std::string(final ? "final/" : "preview/") + std::to_string(n) + "strokes")
                    .c_str(),
                gatherFrame, bench::overlappingStrokes(n), final)
                ->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("polygoniseShape/circle", polygoniseBlob, testing_support::circleOutline())
        ->Arg(20)
        ->Arg(40)
        ->Arg(80)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("polygoniseShape/Y", polygoniseBlob, testing_support::yOutline())
        ->Arg(20)
        ->Arg(40)
        ->Arg(80)
        ->Unit(benchmark::kMillisecond);
    for (int count : {2, 6, 20})
        for (bool known : {true, false})
            benchmark::RegisterBenchmark(("polygoniseShape/composed/" + std::to_string(count) + "strokes/" +
                                          (known ? "known" : "plain"))
                                             .c_str(),
                                         polygoniseComposed, count, known)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
