#pragma once

#include <cstdint>
#include <string>

#include "mesh/display_mesh.h"
#include "scene/scene.h"

namespace orvenna::testing_support {

// A digest of everything a command can change in the Scene without building anything:
// the groups (transform, current entry, history order and links), every node of every
// chain (level, surface, box, resolution, settings, and the blob's outline, skeleton and
// relief) and the library's rand state. Two scenes with the same digest answer every
// command alike. Leaves the current group as it found it.
std::uint64_t sceneDigest(Scene& scene);

// What is inconsistent in the Scene, one line each; empty when nothing is: the current
// group and entries in range, every history node reading the one before it, and every
// node's surface whole (faces naming only its vertices, attributes empty or as long as
// what they describe, nothing at level 0). Builds nothing.
std::string sceneProblems(Scene& scene);

// The same surface checks for one mesh; name starts each line.
std::string meshProblems(const DisplayMesh& mesh, const std::string& name);

// Adds the bytes of a value or an array to a 64-bit FNV-1a digest.
void addToDigest(std::uint64_t& digest, const void* data, std::size_t bytes);
template <class T> void addToDigest(std::uint64_t& digest, const std::vector<T>& values) {
    const std::uint64_t n = values.size();
    addToDigest(digest, &n, sizeof n);
    if (!values.empty()) addToDigest(digest, values.data(), sizeof(T) * values.size());
}
void addMeshToDigest(std::uint64_t& digest, const DisplayMesh& mesh);

} // namespace orvenna::testing_support
