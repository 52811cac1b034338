/*
 * Checks how a mesh is flattened into plain arrays. One small mesh with a quad, a triangle and
 * out-of-range colours is built once with its normals, then flattened whole, with some attributes
 * missing, or replaced by an empty mesh. Positions, normals and colours take three consecutive
 * entries per vertex, while faces become runs of vertex indices.
 */
#include <gtest/gtest.h>

#include "mesh/flat_mesh.h"

namespace orvenna {
namespace {

//   3 ---- 2 ---- 4
//   |  q0  |  t0 /
//   0 ---- 1 --/
DisplayMesh squareAndTriangle() {
    DisplayMesh m;
    m.positions = {Vec3(0, 0, 0.1), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(2, 1, 0)};
    m.triangles = {{1, 4, 2}};
    m.quads = {{0, 1, 2, 3}};
    m.red = {0, 255, -5, 300, 17};
    m.green = {1, 2, 3, 4, 5};
    m.blue = {9, 8, 7, 6, 5};
    computeNormals(m);
    return m;
}

TEST(FlatMesh, ArraysFollowTheMeshOrderWithClampedColours) {
    const DisplayMesh m = squareAndTriangle();
    const FlatMesh flat = flattenMesh(m);
    EXPECT_EQ(flat.vertexCount(), 5u);
    EXPECT_EQ(flat.triangleCount(), 1u);
    EXPECT_EQ(flat.quadCount(), 1u);
    EXPECT_EQ(flat.triangles, (std::vector<std::int32_t>{1, 4, 2}));
    EXPECT_EQ(flat.quads, (std::vector<std::int32_t>{0, 1, 2, 3}));
    // Red, green and blue are interleaved by vertex: vertex 2 has red -5 and gives 0, 3, 7; vertex
    // 3 has red 300 and gives 255, 4, 6.
    EXPECT_EQ(flat.colours, (std::vector<std::int32_t>{0, 1, 9, 255, 2, 8, 0, 3, 7, 255, 4, 6, 17, 5, 5}));
    ASSERT_EQ(flat.positions.size(), 15u);
    EXPECT_EQ(flat.positions[2], 0.1f) << "the double rounded to the nearest float";
    EXPECT_EQ(flat.positions[12], 2.0f);
    ASSERT_EQ(flat.normals.size(), 15u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Exact equality holds because each normal component is only narrowed to float, with no
        // rescaling afterwards.
        EXPECT_EQ(flat.normals[3 * i + 0], static_cast<float>(m.vertexNormals[i].x));
        EXPECT_EQ(flat.normals[3 * i + 1], static_cast<float>(m.vertexNormals[i].y));
        EXPECT_EQ(flat.normals[3 * i + 2], static_cast<float>(m.vertexNormals[i].z));
    }
}

TEST(FlatMesh, MissingNormalsAndColoursBecomeZeros) {
    DisplayMesh m = squareAndTriangle();
    m.vertexNormals.clear();
    // Four blues for five vertices also zero the complete red and green, yet the array keeps its 3
    // * 5 entries.
    m.blue.pop_back(); // colours are kept only when all three are complete
    const FlatMesh flat = flattenMesh(m);
    EXPECT_EQ(flat.normals, std::vector<float>(15, 0.0f));
    EXPECT_EQ(flat.colours, std::vector<std::int32_t>(15, 0));
    EXPECT_EQ(flat.vertexCount(), 5u);
}

TEST(FlatMesh, EmptyMeshGivesEmptyArrays) {
    const FlatMesh flat = flattenMesh(DisplayMesh());
    EXPECT_TRUE(flat.positions.empty() && flat.normals.empty() && flat.colours.empty());
    EXPECT_TRUE(flat.triangles.empty() && flat.quads.empty());
    EXPECT_EQ(flat.vertexCount(), 0u);
}

} // namespace
} // namespace orvenna
