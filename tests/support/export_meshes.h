#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/box3.h"
#include "geometry/vec3.h"
#include "mesh/display_mesh.h"

namespace orvenna::testing_support {

struct Rgb {
    std::int32_t r = 204;
    std::int32_t g = 204;
    std::int32_t b = 204;
};

// A closed icosphere: the icosahedron with each triangle split into four
// `subdivisions` times, vertices on the sphere, faces counter-clockwise seen from
// outside; 20 * 4^subdivisions triangles, one colour on every vertex, normals
// computed by computeNormals.
DisplayMesh icosphere(int subdivisions, const Vec3& centre, double radius, Rgb colour);

// A closed ellipsoid of latitude rings: slices * 2 * (stacks - 1) triangles around
// two pole vertices, faces counter-clockwise seen from outside, one colour,
// computeNormals normals.
DisplayMesh uvEllipsoid(int slices, int stacks, const Vec3& centre, const Vec3& radii, Rgb colour);

// A closed box with corners lo and hi: five quad sides and a top (+y) side of two
// triangles, faces counter-clockwise seen from outside, a different colour per
// corner, computeNormals normals.
DisplayMesh quadBox(const Vec3& lo, const Vec3& hi);

// The export fixtures, each a closed surface (or nothing) with what it holds.
struct ExportFixture {
    std::string name;
    DisplayMesh mesh;
    int parts = 0; // separate closed surfaces
};

// "circle": a coloured icosphere (one stroke); "two_strokes": two disjoint
// icospheres of different colours (the union of two strokes); "two_groups": two
// icospheres each moved by its own group transform (offset and scale); "quads": a
// box of quads and two triangles; "empty": no vertex at all.
std::vector<ExportFixture> exportFixtures();

// Five overlapping ellipsoids of 4,000 triangles each, the kind of mesh five strokes
// drawn across each other give.
DisplayMesh fiveStrokeMesh();

// The box of the mesh's vertices, as written by a format that keeps the model's axes
// (turned false) or as turned to z-up ((x, y, z) -> (x, -z, y)).
Box3 meshBounds(const DisplayMesh& mesh, bool turned);

// Enclosed volume of the closed mesh (divergence theorem over the faces, quads split
// (0, 1, 2), (0, 2, 3)); positive when the faces wind counter-clockwise outwards.
double enclosedVolume(const DisplayMesh& mesh);

} // namespace orvenna::testing_support
