/*
 * Makes coloured spheres and ellipsoids by refining an icosahedron. subdividedIcosahedron works on
 * unit directions alone, and meshOnSphere then scales them by the radii and derives colours and
 * texture coordinates. Both public functions run these two steps, so a sphere is an ellipsoid with
 * three equal radii.
 */
#include "support/sphere_meshes.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace orvenna::testing_support {

namespace {

struct UnitSphere {
    std::vector<Vec3> directions;
    std::vector<Triangle> triangles;
};

// Each level turns one triangle into four and adds one vertex per edge: 0 subdivisions give 12
// vertices and 20 triangles, 1 gives 42 and 80.
UnitSphere subdividedIcosahedron(int subdivisions) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    UnitSphere s;
    const double corners[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& c : corners) s.directions.push_back(normalized(Vec3(c[0], c[1], c[2])));
    // Counter-clockwise seen from outside.
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (const auto& f : faces) s.triangles.emplace_back(f[0], f[1], f[2]);

    for (int level = 0; level < subdivisions; ++level) {
        // Remembers the midpoint of each edge during one level, so that the two triangles on an
        // edge share a vertex instead of getting one each.
        std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> midpoints;
        auto midpoint = [&](std::int32_t a, std::int32_t b) {
            // Neighbours run along their common edge in opposite directions; sorting the ends
            // gives (0, 5) and (5, 0) the same key.
            const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            const auto it = midpoints.find(key);
            if (it != midpoints.end()) return it->second;
            const auto index = static_cast<std::int32_t>(s.directions.size());
            s.directions.push_back(normalized((s.directions[a] + s.directions[b]) * 0.5));
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<Triangle> finer;
        finer.reserve(s.triangles.size() * 4);
        for (const Triangle& tri : s.triangles) {
            const std::int32_t ab = midpoint(tri.a, tri.b);
            const std::int32_t bc = midpoint(tri.b, tri.c);
            const std::int32_t ca = midpoint(tri.c, tri.a);
            // Three corner triangles and the middle one, all with the winding of the parent.
            finer.emplace_back(tri.a, ab, ca);
            finer.emplace_back(tri.b, bc, ab);
            finer.emplace_back(tri.c, ca, bc);
            finer.emplace_back(ab, bc, ca);
        }
        s.triangles = std::move(finer);
    }
    return s;
}

// Maps a component from -1 to 1 into the range of a colour channel, cutting off fractions: -1
// gives 25, 0 gives 140 and 1 gives 255.
std::int32_t channel(double directionComponent) {
    return static_cast<std::int32_t>(255.0 * (0.55 + 0.45 * directionComponent));
}

DisplayMesh meshOnSphere(const UnitSphere& sphere, const Vec3& radii) {
    DisplayMesh mesh;
    mesh.triangles = sphere.triangles;
    for (const Vec3& d : sphere.directions) {
        const Vec3 p(d.x * radii.x, d.y * radii.y, d.z * radii.z);
        mesh.positions.push_back(p);
        // Colours come from the direction, not the scaled point, so they do not depend on the
        // radii.
        mesh.red.push_back(channel(d.x));
        mesh.green.push_back(channel(d.y));
        mesh.blue.push_back(channel(d.z));
        // x and y from -1 to 1 map to 0 to 1; radii above 1 lead outside that range.
        mesh.texCoords.emplace_back((p.x + 1.0) * 0.5, (p.y + 1.0) * 0.5, 0.0);
    }
    // Comes last because normals depend on the finished positions and triangles.
    computeNormals(mesh);
    return mesh;
}

} // namespace

DisplayMesh icosphereMesh(int subdivisions, double radius) {
    return meshOnSphere(subdividedIcosahedron(subdivisions), Vec3(radius, radius, radius));
}

DisplayMesh ellipsoidMesh(int subdivisions, const Vec3& radii) {
    return meshOnSphere(subdividedIcosahedron(subdivisions), radii);
}

} // namespace orvenna::testing_support
