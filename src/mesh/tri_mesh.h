#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// Three vertex indices; all three -1 is the unset value.
struct Triangle {
    std::int32_t a = -1;
    std::int32_t b = -1;
    std::int32_t c = -1;

    constexpr Triangle() = default;
    constexpr Triangle(std::int32_t ia, std::int32_t ib, std::int32_t ic) : a(ia), b(ib), c(ic) {}
    std::int32_t& operator[](int i) { return i == 0 ? a : (i == 1 ? b : c); }
    std::int32_t operator[](int i) const { return i == 0 ? a : (i == 1 ? b : c); }
    friend bool operator==(const Triangle&, const Triangle&) = default;
};

// Four vertex indices in order around the face.
struct Quad {
    std::int32_t v[4] = {-1, -1, -1, -1};

    constexpr Quad() = default;
    constexpr Quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) : v{a, b, c, d} {}
    std::int32_t& operator[](int i) { return v[i]; }
    std::int32_t operator[](int i) const { return v[i]; }
    friend bool operator==(const Quad& l, const Quad& r) {
        return l.v[0] == r.v[0] && l.v[1] == r.v[1] && l.v[2] == r.v[2] && l.v[3] == r.v[3];
    }
};

// Positions and triangles: the working mesh of the contour skeleton and the cleanup
// passes, changed in place by them.
struct TriMesh {
    std::vector<Vec3> positions;
    std::vector<Triangle> triangles;
};

// Distance tolerance of the weld (L1) and short-edge length of the cleanup passes.
inline constexpr double kMeshTolerance = 1e-6;

} // namespace orvenna
