// Peak memory of a BuildAll: builds one benchmark sketch in a fresh process on the
// library's C++ core (Scene) and prints the process's peak resident set size
// (getrusage's ru_maxrss) before the first stroke, after the previews have been
// gathered and after BuildAll and the gathering that shows it, as one JSON object
// per line. The peak only grows, so every sketch needs a process of its own:
//   buildall_peak_memory --list           names of the sketches
//   buildall_peak_memory NAME             measures that sketch
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "support/bench_scenes.h"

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

} // namespace

int main(int argc, char** argv) {
    const std::vector<bench::SketchSpec> all = sketches();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& s : all)
            std::printf("%s\n", s.name.c_str());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s --list | NAME\n", argv[0]);
        return 2;
    }
    for (const auto& sketch : all) {
        if (sketch.name != argv[1]) continue;
        const long baseline = peakKiB();
        Scene scene;
        bench::addSketch(scene, sketch);
        scene.gatherMesh(true);
        const long previews = peakKiB();
        const auto t0 = std::chrono::steady_clock::now();
        scene.buildAll();
        const DisplayMesh& mesh = scene.gatherMesh(true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long built = peakKiB();
        std::printf("{\"name\": \"%s\", \"strokes\": %zu, \"resolution\": %d, \"triangles\": %zu, "
                    "\"baselineKiB\": %ld, \"afterPreviewsKiB\": %ld, \"afterBuildAllKiB\": %ld, "
                    "\"buildAllSeconds\": %.3f}\n",
                    sketch.name.c_str(), sketch.strokes.size(), sketch.resolution, mesh.triangles.size(),
                    baseline, previews, built, seconds);
        return 0;
    }
    std::fprintf(stderr, "unknown sketch %s (see --list)\n", argv[1]);
    return 2;
}
