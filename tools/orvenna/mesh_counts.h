#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvenna {

// How many vertices and faces a mesh has, faces split by their corner count.
struct MeshCounts {
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
    std::int64_t quads = 0;
    std::int64_t otherFaces = 0; // faces of more than four corners
};

// Reads the counts from an OFF file (as the library's OFF exporter writes it): the
// keyword "OFF" (optionally with C, N or 4 prefixes of the OFF family), then the
// vertex, face and edge counts, the vertex lines, and one line per face starting
// with its corner count. '#' starts a comment. Throws std::runtime_error when the
// text is not such a file or ends early. With faceCorners given, it also receives the
// corner indices of every face, in file order (a corner that cannot be read ends the
// face's list early).
MeshCounts readOffCounts(std::istream& in, std::vector<std::vector<std::int64_t>>* faceCorners = nullptr);

} // namespace orvenna
