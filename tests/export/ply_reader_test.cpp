// PLY files as assimp and meshio read them.
#include <gtest/gtest.h>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// The two switches stand in the order in which exporter 2 takes its flags: binary first, then
// normals. The name becomes part of the output file's name.
struct Variant {
    const char* name;
    bool binary;
    bool normals;
};
// All four combinations of the two switches. Colours have no switch, and both tests expect them in
// every variant with faces.
const Variant kVariants[] = {{"ascii", false, false}, {"ascii_normals", false, true}, {"binary", true, false},
                             {"binary_normals", true, true}};

// meshio's "Number of cells" lines: "triangle: N", "quad: N" (0 when absent).
long long cellCount(const std::string& report, const std::string& kind) {
    // The leading space and the colon tie the match to the whole word. A negative result means the
    // kind is not listed, and becomes 0 so that it compares equal to a mesh without such faces.
    const long long n = countAfter(report, " " + kind + ":");
    return n < 0 ? 0 : n;
}

TEST(PlyReaders, AssimpFindsEveryFaceVertexNormalAndColour) {
    for (const ExportFixture& fixture : exportFixtures()) {
        const Counts n = countsOf(fixture.mesh);
        // assimp refuses a PLY file without vertices ("Unable to extract mesh data");
        // meshio reads the empty fixture below.
        if (n.vertices == 0) continue;
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const std::string path =
                writeFixture(2, fixture, variant.name, "ply", variant.binary, variant.normals, "made by a test");
            const auto run = runAssimpInfo(path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const AssimpInfo info = parseAssimpInfo(run.out);
            EXPECT_TRUE(info.imported);
            // Unlike the OBJ import, vertices stay shared: a box of 6 quads counts 8 here, not 24.
            EXPECT_EQ(info.vertices, n.vertices);
            EXPECT_EQ(info.faces, n.faces);
            expectBoxNear(info.bounds, meshBounds(fixture.mesh, false), kPrintedTolerance);

            const auto meshes = readWithAssimp(path);
            ASSERT_EQ(meshes.size(), 1u);
            // Fixtures without vertices were skipped above, so once the sizes agree corners[0]
            // exists.
            ASSERT_EQ(static_cast<long long>(meshes[0].corners.size()), n.vertices);
            EXPECT_EQ(meshes[0].corners[0].hasNormal, variant.normals);
            expectCornersMatchMesh(meshes[0].corners, fixture.mesh, {false, variant.normals, true, false});
        }
    }
}

TEST(PlyReaders, MeshioFindsThePointsCellsAndPointData) {
    for (const ExportFixture& fixture : exportFixtures()) {
        const Counts n = countsOf(fixture.mesh);
        for (const Variant& variant : kVariants) {
            // meshio 7.0 cannot read an ASCII PLY file of zero vertices (numpy's
            // genfromtxt refuses to read zero rows); the binary empty file is read.
            if (n.vertices == 0 && !variant.binary) continue;
            SCOPED_TRACE(fixture.name + " " + variant.name);
            // The prefix keeps these files apart from those of the assimp test, which uses the
            // same fixtures and variant names.
            const std::string path =
                writeFixture(2, fixture, std::string("meshio_") + variant.name, "ply", variant.binary, variant.normals);
            const auto run = runCommand("meshio info " + shellQuoted(path));
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            // The line break ends the number; without it, an expected 8 would also match a report
            // of 80.
            EXPECT_NE(run.out.find("Number of points: " + std::to_string(n.vertices) + "\n"), std::string::npos)
                << run.out;
            // Triangles and quads are listed as separate kinds, so a quad is not counted as two
            // triangles.
            EXPECT_EQ(cellCount(run.out, "triangle"), n.triangles) << run.out;
            EXPECT_EQ(cellCount(run.out, "quad"), n.quads) << run.out;
            // The report is expected to say so when there are no cells, and the point data is then
            // not compared.
            if (n.faces == 0) {
                EXPECT_NE(run.out.find("No cells."), std::string::npos) << run.out;
                continue;
            }
            // The text runs from the label to the line break, so normals that were not asked for
            // would fail the match too. The coordinates count as points and are not listed here.
            const std::string data = variant.normals ? "Point data: nx, ny, nz, red, green, blue\n"
                                                     : "Point data: red, green, blue\n";
            EXPECT_NE(run.out.find(data), std::string::npos) << run.out;
        }
    }
}

} // namespace
} // namespace orvenna
