// Peak memory of a BuildAll: builds one sketch in a fresh process and prints the
// process's peak resident set size (getrusage's ru_maxrss) before the first stroke,
// after the previews have been gathered and after BuildAll and the gathering that
// shows it, as one JSON object per line. The peak only grows, so every sketch needs a
// process of its own:
//   buildall_peak_memory --list           the sketches: benchmark names, example files
//   buildall_peak_memory NAME             a benchmark sketch, on the C++ core (Scene)
//   buildall_peak_memory FILE.json        an example sketch, read by the command-line
//                                         host's reader and built through the C entry
//                                         points in process, as the host builds it
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "frame/module_state.h"
#include "orvenna/designer.h"
#include "scene/scene.h"
#include "support/bench_scenes.h"
#include "support/example_sketches.h"

namespace {

using namespace orvenna;

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

std::vector<bench::SketchSpec> sketches() {
    std::vector<bench::SketchSpec> out;
    for (std::int32_t resolution : {40, 80}) {
        bench::SketchSpec s = bench::fiveStrokesWithDifference();
        s.name = "fiveStrokesOneDifference/res" + std::to_string(resolution);
        s.resolution = resolution;
        out.push_back(s);
    }
    bench::SketchSpec twenty = bench::overlappingStrokes(20);
    twenty.name = "overlapping20/res40";
    out.push_back(twenty);
    return out;
}

void report(const std::string& name, std::size_t strokes, std::int32_t resolution, std::size_t triangles,
            long baseline, long previews, long built, double seconds) {
    std::printf("{\"name\": \"%s\", \"strokes\": %zu, \"resolution\": %d, \"triangles\": %zu, "
                "\"baselineKiB\": %ld, \"afterPreviewsKiB\": %ld, \"afterBuildAllKiB\": %ld, "
                "\"buildAllSeconds\": %.3f}\n",
                name.c_str(), strokes, resolution, triangles, baseline, previews, built, seconds);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int measureExample(const std::string& path) {
    const long baseline = peakKiB();
    const Sketch sketch = readSketchFile(path);
    bench::loadExample(sketch);
    moduleState().scene.gatherMesh(true);
    const long previews = peakKiB();
    const auto t0 = std::chrono::steady_clock::now();
    BuildAll();
    const DisplayMesh& mesh = moduleState().scene.gatherMesh(true);
    const double seconds = secondsSince(t0);
    const long built = peakKiB();
    if (TakeErrorFlag()) {
        std::fprintf(stderr, "%s: the library raised its error flag\n", path.c_str());
        return 1;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    report("example " + name, strokeCount(sketch), sketch.resolution.value_or(GetResolution()),
           mesh.triangles.size(), baseline, previews, built, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<bench::SketchSpec> all = sketches();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& s : all)
            std::printf("%s\n", s.name.c_str());
        for (const auto& e : bench::exampleSketches())
            std::printf("%s\n", e.path.c_str());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s --list | NAME | FILE.json\n", argv[0]);
        return 2;
    }
    const std::string argument = argv[1];
    if (argument.size() > 5 && argument.compare(argument.size() - 5, 5, ".json") == 0) {
        try {
            return measureExample(argument);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    for (const auto& sketch : all) {
        if (sketch.name != argument) continue;
        const long baseline = peakKiB();
        Scene scene;
        bench::addSketch(scene, sketch);
        scene.gatherMesh(true);
        const long previews = peakKiB();
        const auto t0 = std::chrono::steady_clock::now();
        scene.buildAll();
        const DisplayMesh& mesh = scene.gatherMesh(true);
        const double seconds = secondsSince(t0);
        report(sketch.name, sketch.strokes.size(), sketch.resolution, mesh.triangles.size(), baseline,
               previews, peakKiB(), seconds);
        return 0;
    }
    std::fprintf(stderr, "unknown sketch %s (see --list)\n", argv[1]);
    return 2;
}
