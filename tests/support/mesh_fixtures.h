#pragma once

// Triangle mesh fixtures: closed smooth meshes of genus 0 and 1, a shape with a
// circular crease, and an open height-field patch. Header-only because the
// benchmarks use them as well and link no test support library.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/display_mesh.h"

namespace orvenna::testing_support {

inline constexpr double kPi = 3.14159265358979323846;

// The unit sphere as an icosahedron whose faces are each cut into frequency^2
// triangles, the points pushed out onto the sphere: 20 * frequency^2 triangles,
// outward orientation, closed, genus 0. Points on the icosahedron's edges are shared.
inline DisplayMesh geodesicSphere(int frequency) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const std::array<Vec3, 12> corners = {
        Vec3(-1, t, 0), Vec3(1, t, 0), Vec3(-1, -t, 0), Vec3(1, -t, 0), Vec3(0, -1, t), Vec3(0, 1, t),
        Vec3(0, -1, -t), Vec3(0, 1, -t), Vec3(t, 0, -1), Vec3(t, 0, 1), Vec3(-t, 0, -1), Vec3(-t, 0, 1)};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const int n = frequency;
    DisplayMesh mesh;
    // A lattice point is a weighted sum of icosahedron corners; the key lists the
    // (corner, weight) pairs with non-zero weight in corner order, so that a point
    // shared by neighbouring faces is found again and computed identically.
    using Key = std::vector<std::pair<int, int>>;
    std::map<Key, std::int32_t> index;
    auto point = [&](const int f[3], int i, int j) {
        const int weights[3] = {n - i - j, i, j};
        Key key;
        for (int k = 0; k < 3; ++k)
            if (weights[k] != 0) key.emplace_back(f[k], weights[k]);
        std::sort(key.begin(), key.end());
        const auto found = index.find(key);
        if (found != index.end()) return found->second;
        Vec3 p;
        for (const auto& [corner, weight] : key) p += corners[static_cast<std::size_t>(corner)] * weight;
        const auto id = static_cast<std::int32_t>(mesh.positions.size());
        mesh.positions.push_back(normalized(p));
        index.emplace(std::move(key), id);
        return id;
    };
    for (const auto& f : faces) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; i + j < n; ++j) {
                mesh.triangles.emplace_back(point(f, i, j), point(f, i + 1, j), point(f, i, j + 1));
                if (i + j + 1 < n)
                    mesh.triangles.emplace_back(point(f, i + 1, j), point(f, i + 1, j + 1), point(f, i, j + 1));
            }
        }
    }
    return mesh;
}

// A sphere of radius 1 from two poles and stacks - 1 rings of slices points:
// 2 * slices * (stacks - 1) triangles, outward, closed, genus 0.
inline DisplayMesh uvSphere(int slices, int stacks) {
    DisplayMesh mesh;
    mesh.positions.emplace_back(0, 0, 1);
    for (int s = 1; s < stacks; ++s) {
        const double polar = kPi * s / stacks;
        for (int k = 0; k < slices; ++k) {
            const double around = 2.0 * kPi * k / slices;
            mesh.positions.emplace_back(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                                        std::cos(polar));
        }
    }
    mesh.positions.emplace_back(0, 0, -1);
    const auto south = static_cast<std::int32_t>(mesh.positions.size() - 1);
    auto ring = [slices](int s, int k) { return 1 + (s - 1) * slices + (k % slices); };
    for (int k = 0; k < slices; ++k) mesh.triangles.emplace_back(0, ring(1, k), ring(1, k + 1));
    for (int s = 1; s + 1 < stacks; ++s) {
        for (int k = 0; k < slices; ++k) {
            mesh.triangles.emplace_back(ring(s, k), ring(s + 1, k), ring(s + 1, k + 1));
            mesh.triangles.emplace_back(ring(s, k), ring(s + 1, k + 1), ring(s, k + 1));
        }
    }
    for (int k = 0; k < slices; ++k) mesh.triangles.emplace_back(south, ring(stacks - 1, k + 1), ring(stacks - 1, k));
    return mesh;
}

// A torus around the z axis (tube radius minor around a circle of radius major),
// around x tube segments: 2 * around * tube triangles, outward, closed, genus 1.
inline DisplayMesh torus(int around, int tube, double major = 1.0, double minor = 0.4) {
    DisplayMesh mesh;
    for (int i = 0; i < around; ++i) {
        const double u = 2.0 * kPi * i / around;
        for (int j = 0; j < tube; ++j) {
            const double v = 2.0 * kPi * j / tube;
            const double r = major + minor * std::cos(v);
            mesh.positions.emplace_back(r * std::cos(u), r * std::sin(u), minor * std::sin(v));
        }
    }
    auto at = [around, tube](int i, int j) { return (i % around) * tube + (j % tube); };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            mesh.triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return mesh;
}

// Two cones sharing the unit circle in z = 0 as their rim, apexes at z = +-height:
// closed, genus 0, with a crease along the rim. Each cone has one ring of slices
// points per entry of radii (ascending, below 1), then the rim. The cone's surface
// normal leans atan(1 / height) out of the rim plane, so the faces meet at twice
// that angle.
inline DisplayMesh bicone(int slices, const std::vector<double>& radii, double height) {
    std::vector<double> rings = radii;
    rings.push_back(1.0);
    for (std::size_t i = radii.size(); i-- > 0;) rings.push_back(radii[i]);
    const std::size_t upper = radii.size() + 1; // rings with z >= 0
    DisplayMesh mesh;
    mesh.positions.emplace_back(0, 0, height);
    for (std::size_t s = 0; s < rings.size(); ++s) {
        const double z = (s < upper ? height : -height) * (1.0 - rings[s]);
        for (int k = 0; k < slices; ++k) {
            const double around = 2.0 * kPi * k / slices;
            mesh.positions.emplace_back(rings[s] * std::cos(around), rings[s] * std::sin(around), z);
        }
    }
    mesh.positions.emplace_back(0, 0, -height);
    const auto bottom = static_cast<std::int32_t>(mesh.positions.size() - 1);
    const auto last = static_cast<int>(rings.size()) - 1;
    auto ring = [slices](int s, int k) { return 1 + s * slices + (k % slices); };
    for (int k = 0; k < slices; ++k) mesh.triangles.emplace_back(0, ring(0, k), ring(0, k + 1));
    for (int s = 0; s < last; ++s) {
        for (int k = 0; k < slices; ++k) {
            mesh.triangles.emplace_back(ring(s, k), ring(s + 1, k), ring(s + 1, k + 1));
            mesh.triangles.emplace_back(ring(s, k), ring(s + 1, k + 1), ring(s, k + 1));
        }
    }
    for (int k = 0; k < slices; ++k) mesh.triangles.emplace_back(bottom, ring(last, k + 1), ring(last, k));
    return mesh;
}

// An open, gently curved patch over [0, 1]^2: cells x cells squares of two triangles,
// z = amplitude * sin(pi x) sin(pi y).
inline DisplayMesh wavyPatch(int cells, double amplitude = 0.1) {
    DisplayMesh mesh;
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const double x = static_cast<double>(i) / cells;
            const double y = static_cast<double>(j) / cells;
            mesh.positions.emplace_back(x, y, amplitude * std::sin(kPi * x) * std::sin(kPi * y));
        }
    }
    auto at = [cells](int i, int j) { return j * (cells + 1) + i; };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            mesh.triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return mesh;
}

} // namespace orvenna::testing_support
