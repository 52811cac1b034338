#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvenna {

// What became of one input of a batch: a line of the manifest.
struct BatchResult {
    std::string input;
    std::string output; // relative to the output folder
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
    bool closed = false; // the surface is a closed two-manifold
    double seconds = 0.0;
    std::optional<std::string> error; // why the input failed; none when it was converted
};

// The name of the manifest in the output folder.
inline constexpr const char* kManifestName = "manifest.jsonl";

// One manifest line (JSON, no line break) with the keys input, output, vertices,
// triangles, closed, seconds and error (null when none).
std::string manifestLine(const BatchResult& result);

// The lines of an earlier manifest that say an input was converted (no error), as
// read back; lines that are not such records (a torn last line after a crash, a
// failure) are left out.
std::vector<BatchResult> readFinishedResults(const std::string& manifestPath);

} // namespace orvenna
