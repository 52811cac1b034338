// Peak memory and time of one decimation of the million-triangle geodesic sphere
// (f = 224) to 40 %, in a fresh process: prints the process's peak resident set size
// (getrusage's ru_maxrss) once the input and its copy exist and after the decimation,
// and their difference (what the decimation added at its peak), as one JSON object.
// With --plain the plain decimation (decimatePlain) runs instead.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "simplify/decimate.h"
#include "support/mesh_fixtures.h"

namespace {

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    const orvenna::DisplayMesh sphere = orvenna::testing_support::geodesicSphere(224);
    orvenna::DisplayMesh mesh = sphere;
    const long before = peakKiB();
    const auto start = std::chrono::steady_clock::now();
    if (plain)
        orvenna::decimatePlain(mesh, 0.4);
    else
        orvenna::decimate(mesh, 0.4);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = peakKiB();
    std::printf("{\"decimation\": \"%s\", \"triangles\": %zu, \"kept\": %zu, \"seconds\": %.3f, "
                "\"peak_before_MiB\": %.1f, \"peak_after_MiB\": %.1f, \"added_MiB\": %.1f}\n",
                plain ? "plain" : "flat", sphere.triangles.size(), mesh.triangles.size(), seconds, before / 1024.0,
                after / 1024.0, (after - before) / 1024.0);
    return 0;
}
