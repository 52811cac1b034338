#pragma once

#include <filesystem>
#include <string>

namespace orvenna {

// A fresh, empty folder for one test's files: test-output/tracer/name in the build
// folder.
inline std::filesystem::path outputFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "tracer" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace orvenna
