#pragma once

// Where the export tests write their files and find their reader scripts.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "export/exporters.h"
#include "support/export_checks.h"
#include "support/export_meshes.h"
#include "support/reader_output.h"

namespace orvenna::export_tests {

// The interpreter of the Python readers: Debian's own, with Debian's packages.
inline constexpr const char* kPython = "/usr/bin/python3";
// The Khronos validator that scripts/deps/export.sh installs.
inline constexpr const char* kGltfValidator = "/opt/orvenna-tools/gltf-validator/node_modules/gltf-validator";

// A file name under the build folder's test output (the folder is created).
inline std::string outputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "export";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// The reader script of that name, quoted for the shell.
inline std::string readerScript(const std::string& name) {
    return testing_support::shellQuoted(std::string(ORVENNA_SOURCE_DIR) + "/tests/export/readers/" + name);
}

// Runs a Python reader script on a file.
inline testing_support::CommandResult runPythonReader(const std::string& script, const std::string& file) {
    return testing_support::runCommand(std::string(kPython) + " " + readerScript(script) + " " +
                                       testing_support::shellQuoted(file));
}

// `assimp info FILE -r`.
inline testing_support::CommandResult runAssimpInfo(const std::string& file) {
    return testing_support::runCommand("assimp info " + testing_support::shellQuoted(file) + " -r");
}

// Writes a fixture with exporter k to "<fixture>_<variant>.<extension>" in the test
// output and returns the path (a gtest failure when the exporter reports failure).
inline std::string writeFixture(int exporter, const testing_support::ExportFixture& fixture,
                                const std::string& variant, const std::string& extension, bool flag1 = false,
                                bool flag2 = false, const std::string& text = "") {
    const std::string path = outputPath(fixture.name + "_" + variant + "." + extension);
    EXPECT_TRUE(exportMesh(exporter, fixture.mesh, path, flag1, flag2, text)) << path;
    return path;
}

// The sizes that readers report, from the mesh as written.
struct Counts {
    long long vertices = 0;  // positions
    long long triangles = 0; // triangles as given
    long long quads = 0;
    long long faces = 0;     // triangles + quads
    long long split = 0;     // triangles once every quad is split in two
    long long corners = 0;   // 3 per triangle, 4 per quad
};

inline Counts countsOf(const DisplayMesh& mesh) {
    Counts c;
    c.vertices = static_cast<long long>(mesh.positions.size());
    c.triangles = static_cast<long long>(mesh.triangles.size());
    c.quads = static_cast<long long>(mesh.quads.size());
    c.faces = c.triangles + c.quads;
    c.split = c.triangles + 2 * c.quads;
    c.corners = 3 * c.triangles + 4 * c.quads;
    return c;
}

// Runs assimp_corners.py on a file and returns its meshes (a failure when assimp
// could not read it).
inline std::vector<testing_support::ReadMesh> readWithAssimp(const std::string& file) {
    const auto run = runPythonReader("assimp_corners.py", file);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return testing_support::parseReadMeshes(run.out);
}

// Tolerance for boxes that readers print with six decimals.
inline constexpr double kPrintedTolerance = 2e-6;

} // namespace orvenna::export_tests
