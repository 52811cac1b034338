#pragma once

#include <string>
#include <vector>

#include "geometry/box3.h"
#include "geometry/vec3.h"
#include "mesh/display_mesh.h"

namespace orvenna::testing_support {

// Adds a gtest failure unless both boxes are empty, or both are valid with every
// corner coordinate within tolerance.
void expectBoxNear(const Box3& actual, const Box3& expected, double tolerance);

// One vertex of a mesh as assimp holds it (scripts assimp_corners.py).
struct ReadCorner {
    Vec3 position;
    bool hasNormal = false;
    Vec3 normal;
    bool hasColour = false;
    Vec3 colour; // 0..1
};

struct ReadMesh {
    long long faces = 0;
    std::vector<ReadCorner> corners;
};

// The meshes of an assimp_corners.py report, in order.
std::vector<ReadMesh> parseReadMeshes(const std::string& text);

// How the written vertices relate to the model's.
struct CornerExpectation {
    bool turnedToZUp = false;  // positions and normals turned (x, -z, y)
    bool normals = false;      // the reader must report the mesh's vertex normals
    bool colours = false;      // the reader must report the mesh's vertex colours
    bool linearColours = false; // colours as linear values (sRGB decoded), as glTF holds them
};

// Every corner a reader reports must sit on a vertex of the mesh (within 1e-5 after
// the expected turn) and, where expected, carry that vertex's normal (within 1e-5)
// and colour (within half a step of 255). Every vertex of the mesh that a face uses
// must be reported at least once.
void expectCornersMatchMesh(const std::vector<ReadCorner>& corners, const DisplayMesh& mesh,
                            const CornerExpectation& expectation);

} // namespace orvenna::testing_support
