#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// The one mesh record of the system: geometry (positions, triangles, quads) and
// per-vertex or per-face attributes. Attribute arrays are either empty or as long
// as the array they describe. Copies are deep.
struct DisplayMesh {
    std::vector<Vec3> positions;
    std::vector<Triangle> triangles;
    std::vector<Quad> quads;
    std::vector<std::int32_t> red;
    std::vector<std::int32_t> green;
    std::vector<std::int32_t> blue;
    std::vector<Vec3> texCoords;
    std::vector<Vec3> vertexNormals;
    std::vector<Vec3> triangleNormals;
    std::vector<Vec3> quadNormals;

    // Empties all ten arrays.
    void clear();
    // Each array becomes a copy of other's.
    void assign(const DisplayMesh& other);
    // Adds other's faces (indices offset by this mesh's vertex count), positions and
    // those attributes that both meshes hold consistently; inconsistent attribute
    // groups are emptied in this mesh.
    void append(const DisplayMesh& other);
};

// Makes room in v for extra more elements (at least doubling the capacity when it
// grows), so that the appends that follow cannot fail.
template <class T>
void reserveRoom(std::vector<T>& v, std::size_t extra) {
    const std::size_t needed = v.size() + extra;
    if (needed > v.capacity()) v.reserve(needed > 2 * v.capacity() ? needed : 2 * v.capacity());
}

// True without vertices; else red, green and blue all as long as positions.
bool coloursConsistent(const DisplayMesh& mesh);
// True without vertices; false with vertices but no face; else the three normal
// arrays match the vertex, triangle and quad counts.
bool normalsConsistent(const DisplayMesh& mesh);
// True without vertices; false with vertices but no face; else texCoords matches.
bool texCoordsConsistent(const DisplayMesh& mesh);

// Merges used vertices within a distance of 1e-4 (squared distance <= 1e-8) into the
// lowest representative, drops unused vertices, renumbers densely and drops faces that
// became degenerate (quads only when neighbouring corners coincide). Empties every
// attribute array.
void weldCoincidentVertices(DisplayMesh& mesh);

// Asked by the weld below before it merges a used vertex q into the representative p:
// whether it may. map holds the merges so far (a representative's own index, a merged
// vertex's representative, a negative value for an unused vertex). The q of one p are
// asked in ascending order, and a q refused stays its own: a later representative
// within reach may take it, and it takes later vertices itself.
using WeldMergeTest = std::function<bool(std::int32_t p, std::int32_t q, const std::vector<std::int32_t>& map)>;
// weldCoincidentVertices, each merge made only when mayMerge allows it.
void weldCoincidentVertices(DisplayMesh& mesh, const WeldMergeTest& mayMerge);

// Removes vertices that no face names, keeping the order of the others, and rewrites
// the face indices. Empties every attribute array.
void dropUnreferencedVertices(DisplayMesh& mesh);

// Unit normal of every triangle ((b - a) x (c - a), zero when degenerate).
void computeTriangleNormals(DisplayMesh& mesh);
// Unit normal of every quad (sum of its four corner cross products, normalised).
void computeQuadNormals(DisplayMesh& mesh);
// Unit normal of every vertex: the unweighted sum of its face normals, normalised.
void computeVertexNormals(DisplayMesh& mesh);
// The three above, triangles, quads, then vertices.
void computeNormals(DisplayMesh& mesh);

// Positions become p * s + t; texture coordinates are moved as model space [-1, 1]
// in x and y and mapped back ((2u - 1) * s + t.x + 1) / 2, third component 0.
// Normals and colours are not touched.
void transform(DisplayMesh& mesh, const Vec3& offset, float scale);

} // namespace orvenna
