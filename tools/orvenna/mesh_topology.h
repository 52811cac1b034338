#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvenna {

// The info command's account of a mesh's surface, e.g. "closed two-manifold, 1 part,
// V - E + F = 2, genus 0", or what keeps it from being one ("not closed two-manifold:
// 1 edge with more than two faces, ..."). faces holds each face's corner indices into
// vertexCount vertices numbered from 0.
std::string meshTopologyLine(std::int64_t vertexCount, const std::vector<std::vector<std::int64_t>>& faces);

} // namespace orvenna
