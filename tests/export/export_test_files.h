#pragma once

// Where the export tests write their files and find their reader scripts.

#include <filesystem>
#include <string>

#include "export/exporters.h"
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

} // namespace orvenna::export_tests
