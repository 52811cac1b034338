#pragma once

#include <filesystem>
#include <string>

namespace orvenna::testing_support {

// A fresh, empty folder for one test's files, at path (e.g. "tracer/files") under the
// build folder's test output (ORVENNA_TEST_OUTPUT_DIR, which every test program
// that includes this header defines).
inline std::filesystem::path freshOutputFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / path;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace orvenna::testing_support
