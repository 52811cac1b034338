// Exact output of the text formats for a tiny hand-made mesh:
//
//        4           a triangle (3, 2, 4) on top of
//       / \          a quad (0, 1, 2, 3), all in the plane z = 0
//      3---2         except vertex 4 at z = 0.25
//      |   |
//      0---1
#include <gtest/gtest.h>

#include <string>

#include "export/dxf_export.h"
#include "export/obj_export.h"
#include "export/off_export.h"
#include "export/ply_export.h"
#include "export/stl_export.h"

namespace orvenna {
namespace {

// The mesh has one face of each kind and per-vertex colours and normals, so one small model
// reaches every branch of the expected texts below.
DisplayMesh tinyMesh() {
    DisplayMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 2, 0.25}};
    // The quad runs along the shared edge from 2 to 3 and the triangle from 3 to 2. Opposite
    // directions on a shared edge mean that both faces show the same side.
    mesh.triangles = {{3, 2, 4}};
    mesh.quads = {{0, 1, 2, 3}};
    // The values are multiples of 51, so the fractions OBJ prints are short: 51 / 255 = 0.2, 102 /
    // 255 = 0.4, 153 / 255 = 0.6 and 204 / 255 = 0.8.
    mesh.red = {255, 0, 51, 102, 204};
    mesh.green = {0, 255, 51, 153, 204};
    mesh.blue = {0, 0, 255, 0, 204};
    mesh.vertexNormals.assign(5, Vec3(0, 0, 1));
    return mesh;
}

TEST(ObjText, VerticesColoursNormalsAndOneBasedFaces) {
    // The line break and the space in the name become underscores, since a raw line break would
    // end the "o" statement early. Indices are one higher than in the mesh, so triangle (3, 2, 4)
    // is written as 4, 3, 5. The empty place between the two slashes is that of the texture
    // coordinate.
    EXPECT_EQ(objText(tinyMesh(), true, true, "part\nA b"),
              "# Orvenna Designer\n"
              "o part_A_b\n"
              "v 0 0 0 1 0 0\n"
              "v 1 0 0 0 1 0\n"
              "v 1 1 0 0.2 0.2 1\n"
              "v 0 1 0 0.4 0.6 0\n"
              "v 0.5 2 0.25 0.8 0.8 0.8\n"
              "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
              "f 4//4 3//3 5//5\n"
              "f 1//1 2//2 3//3 4//4\n");
}

TEST(ObjText, FlagsAndNameLeaveOutWhatIsNotAsked) {
    EXPECT_EQ(objText(tinyMesh(), false, false, ""),
              "# Orvenna Designer\n"
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0.25\n"
              "f 4 3 5\n"
              "f 1 2 3 4\n");
    // Asked for, but the mesh has neither: plain vertices and faces.
    DisplayMesh bare = tinyMesh();
    // Colours and normals count only when there is one for each vertex. Here one of the three
    // colour arrays is empty and 4 normals stand against 5 positions, so both are left out, though
    // both are asked for.
    bare.red.clear();
    bare.vertexNormals.pop_back();
    EXPECT_EQ(objText(bare, true, true, ""), objText(tinyMesh(), false, false, ""));
    EXPECT_EQ(objText(DisplayMesh(), true, true, ""), "# Orvenna Designer\n");
}

TEST(OffText, CountsVerticesTrianglesThenQuads) {
    // The header counts 5 vertices and 2 faces, and the edge count is written as 0. Each face line
    // starts with its number of corners, and the indices start at 0, unlike those of OBJ.
    EXPECT_EQ(offText(tinyMesh()), "OFF\n5 2 0\n"
                                   "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 2 0.25\n"
                                   "3 3 2 4\n"
                                   "4 0 1 2 3\n");
    EXPECT_EQ(offText(DisplayMesh()), "OFF\n0 0 0\n");
}

TEST(PlyText, AsciiHeaderPropertiesAndFaces) {
    // The line break in the comment becomes a space, because the PLY header is read line by line
    // and "lines" would otherwise stand there as a keyword of its own. Each vertex row follows the
    // order of the declared properties, with colours as whole bytes and not as fractions.
    EXPECT_EQ(plyContent(tinyMesh(), false, true, "two\nlines"),
              "ply\nformat ascii 1.0\ncomment Orvenna Designer\ncomment two lines\n"
              "element vertex 5\n"
              "property float x\nproperty float y\nproperty float z\n"
              "property float nx\nproperty float ny\nproperty float nz\n"
              "property uchar red\nproperty uchar green\nproperty uchar blue\n"
              "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
              "0 0 0 0 0 1 255 0 0\n"
              "1 0 0 0 0 1 0 255 0\n"
              "1 1 0 0 0 1 51 51 255\n"
              "0 1 0 0 0 1 102 153 0\n"
              "0.5 2 0.25 0 0 1 204 204 204\n"
              "3 3 2 4\n"
              "4 0 1 2 3\n");
}

TEST(PlyText, BinaryBodyIsLittleEndianFloatsBytesAndIntLists) {
    const std::string ply = plyContent(tinyMesh(), true, false, "");
    const std::string header = "ply\nformat binary_little_endian 1.0\ncomment Orvenna Designer\n"
                               "element vertex 5\n"
                               "property float x\nproperty float y\nproperty float z\n"
                               "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                               "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
    ASSERT_EQ(ply.substr(0, header.size()), header);
    const std::string body = ply.substr(header.size());
    // Each vertex takes 12 bytes for three floats and 3 for its colour. A face takes one count
    // byte and 4 bytes per index, so the body has 75 + 13 + 17 = 105 bytes.
    ASSERT_EQ(body.size(), 5 * (12 + 3) + (1 + 12) + (1 + 16));
    // Vertex 4: 0.5, 2, 0.25 as floats, then the colour bytes 204 204 204.
    EXPECT_EQ(body.substr(4 * 15, 15), std::string("\x00\x00\x00\x3F\x00\x00\x00\x40\x00\x00\x80\x3E\xCC\xCC\xCC", 15));
    // The triangle: count 3, then 3, 2, 4 as 32-bit integers.
    EXPECT_EQ(body.substr(75, 13), std::string("\x03\x03\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00", 13));
}

TEST(StlText, AsciiFacetsAreTurnedToZUpWithUnitNormals) {
    DisplayMesh mesh;
    // The turn maps (x, y, z) to (x, -z, y), so (0, 0, -2) becomes (0, 2, 0) and a facet that
    // faces +y comes out with the normal 0 0 1.
    mesh.positions = {{0, 0, 0}, {2, 0, 0}, {0, 0, -2}}; // counter-clockwise seen from +y
    mesh.triangles = {{0, 1, 2}};
    // The "-0" comes from negating a z of 0. The text is compared exactly, so a writer that
    // printed a plain 0 there would fail.
    EXPECT_EQ(stlContent(mesh, false), "solid orvenna\n"
                                       "  facet normal 0 0 1\n"
                                       "    outer loop\n"
                                       "      vertex 0 -0 0\n"
                                       "      vertex 2 -0 0\n"
                                       "      vertex 0 2 0\n"
                                       "    endloop\n"
                                       "  endfacet\n"
                                       "endsolid orvenna\n");
}

TEST(StlText, BinaryHasItsHeaderCountAndFiftyBytesPerFacet) {
    const std::string stl = stlContent(tinyMesh(), true);
    // The 84 bytes are an 80-byte header and a 4-byte count. The quad is split in two, which makes
    // 3 facets, each with 12 floats and 2 more bytes.
    ASSERT_EQ(stl.size(), 84u + 3 * 50);
    EXPECT_NE(stl.substr(0, 5), "solid"); // or readers take it for ASCII
    EXPECT_EQ(stl.substr(80, 4), std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(stlContent(DisplayMesh(), true).size(), 84u);
}

TEST(DxfText, OneThreeDFacePerFaceWithTheThirdCornerRepeated) {
    const std::string dxf = dxfText(tinyMesh());
    std::size_t faces = 0;
    // The line break in front of the word makes the search match a whole line, and each search
    // starts one character after the former match, so no face is counted twice.
    for (std::size_t at = dxf.find("\n3DFACE\n"); at != std::string::npos; at = dxf.find("\n3DFACE\n", at + 1)) ++faces;
    EXPECT_EQ(faces, 2u);
    // The triangle (3, 2, 4) turned to z-up: (0, -0, 1), (1, -0, 1), (0.5, -0.25, 2), (0.5, -0.25, 2).
    EXPECT_NE(dxf.find("0\n3DFACE\n8\n0\n10\n0\n20\n-0\n30\n1\n11\n1\n21\n-0\n31\n1\n"
                       "12\n0.5\n22\n-0.25\n32\n2\n13\n0.5\n23\n-0.25\n33\n2\n"),
              std::string::npos)
        << dxf;
    // Those 7 characters are the end marker, and nothing may follow it.
    EXPECT_EQ(dxf.substr(dxf.size() - 7), "\n0\nEOF\n");
}

} // namespace
} // namespace orvenna
