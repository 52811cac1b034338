// Time and file size of each of the ten exporters for the mesh of five overlapping
// strokes (five ellipsoids, 20,000 triangles, colours and normals).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "export/exporters.h"
#include "support/export_meshes.h"

namespace {

const char* const kNames[] = {"", "obj", "ply", "stl", "off", "wrl", "glb", "dae", "x3d", "dxf", "3mf"};

const orvenna::DisplayMesh& strokes() {
    static const orvenna::DisplayMesh mesh = orvenna::testing_support::fiveStrokeMesh();
    return mesh;
}

// flag1 and flag2 on: normals and colours where a format has them as options, the
// binary form of PLY and STL, Z_UP for COLLADA, colours and the build plate for 3MF.
void exportFormat(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("orvenna-bench.") + kNames[k])).string();
    const orvenna::DisplayMesh& mesh = strokes();
    for (auto _ : state) {
        if (!orvenna::exportMesh(k, mesh, path, true, true, k == 10 ? "" : "bench")) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size() + 2 * mesh.quads.size());
    state.SetLabel(kNames[k]);
    std::filesystem::remove(path);
}

// ASCII PLY and STL, the other setting of their flag.
void exportAsciiFormat(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("orvenna-bench-ascii.") + kNames[k])).string();
    const orvenna::DisplayMesh& mesh = strokes();
    for (auto _ : state) {
        if (!orvenna::exportMesh(k, mesh, path, false, true, "")) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.SetLabel(std::string(kNames[k]) + " ascii");
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(exportFormat)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(exportAsciiFormat)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
