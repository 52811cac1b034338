/*
 * Builds small hand-numbered meshes with known skeletons; the triangle order and vertex indices
 * are part of what the header promises, and with the default tips every triangle runs
 * counter-clockwise seen from +z.
 */
#include "support/skeleton_meshes.h"

namespace orvenna::testing_support {

TriMesh pentagonStrip(const StripTips& tips, double zA, double zB, double zD) {
    TriMesh m;
    m.positions = {{-1.03, 0.11, zA}, tips.c, {0.97, -0.07, zB}, {0.5, 0.8, zD}, tips.f};
    m.triangles = {{0, 3, 4}, {0, 2, 3}, {0, 1, 2}};
    return m;
}

TriMesh junctionWithTwoBranches() {
    TriMesh m;
    // Vertex 5 is the fat tip: the circle on edge (2, 0) has its centre at (0.25, 0.45) and radius
    // about 0.51, and the vertex lies about 1.46 away.
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0.5, 0.9, 0}, {0.5, -0.3, 0}, {1.0, 0.7, 0}, {-1.0, 1.2, 0}};
    m.triangles = {{0, 1, 2}, {1, 0, 3}, {2, 1, 4}, {0, 2, 5}};
    return m;
}

TriMesh straightSpine() {
    TriMesh m;
    for (int i = 0; i < 4; ++i)
        m.positions.emplace_back(i, 0, 0);
    for (int i = 0; i < 4; ++i)
        m.positions.emplace_back(i, 1, 0);
    for (int i = 0; i < 4; ++i)
        m.positions.emplace_back(i, -1, 0);
    m.positions.emplace_back(-1, 0, 0);
    m.positions.emplace_back(4, 0, 0);
    auto s = [](int i) { return i; };
    auto t = [](int i) { return 4 + i; };
    auto b = [](int i) { return 8 + i; };
    const int left = 12, right = 13;
    // Each unit square above the spine is cut along s(i) - t(i+1); i = 0 gives (0, 1, 5) and (0,
    // 5, 4).
    for (int i = 0; i < 3; ++i) {
        m.triangles.emplace_back(s(i), s(i + 1), t(i + 1));
        m.triangles.emplace_back(s(i), t(i + 1), t(i));
    }
    for (int i = 0; i < 3; ++i) {
        m.triangles.emplace_back(s(i), b(i), b(i + 1));
        m.triangles.emplace_back(s(i), b(i + 1), s(i + 1));
    }
    // The caps close the ring around both ends, which makes s0 and s3 interior too.
    m.triangles.emplace_back(s(0), t(0), left);
    m.triangles.emplace_back(s(0), left, b(0));
    m.triangles.emplace_back(s(3), b(3), right);
    m.triangles.emplace_back(s(3), right, t(3));
    return m;
}

} // namespace orvenna::testing_support
