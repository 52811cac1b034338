// Wavefront OBJ files as assimp reads them.
#include <gtest/gtest.h>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

TEST(ObjReaders, AssimpFindsEveryFaceVertexNormalAndColour) {
    struct Variant {
        const char* name;
        bool normals;
        bool colours;
    };
    // For exporter 1 the first flag switches normals and the second colours; colours are tried
    // only together with normals.
    const Variant variants[] = {{"plain", false, false}, {"normals", true, false}, {"normals_colours", true, true}};
    for (const ExportFixture& fixture : exportFixtures()) {
        for (const Variant& variant : variants) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const std::string path = writeFixture(1, fixture, variant.name, "obj", variant.normals, variant.colours,
                                                  "stroke <1>");
            const Counts n = countsOf(fixture.mesh);
            const auto run = runAssimpInfo(path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const AssimpInfo info = parseAssimpInfo(run.out);
            EXPECT_TRUE(info.imported) << run.out;
            // assimp's OBJ import gives every face its own corners.
            EXPECT_EQ(info.vertices, n.corners);
            // Quads are not split: a box of 6 quads is expected to give 6 faces and 24 corners.
            EXPECT_EQ(info.faces, n.faces);
            expectBoxNear(info.bounds, meshBounds(fixture.mesh, false), kPrintedTolerance);
            // The empty fixture must still import with zero counts, but it has no mesh to index
            // below.
            if (n.faces == 0) continue;

            const auto meshes = readWithAssimp(path);
            ASSERT_EQ(meshes.size(), 1u);
            EXPECT_EQ(meshes[0].faces, n.faces);
            // This has to be an ASSERT, since the next lines read corners[0].
            ASSERT_EQ(static_cast<long long>(meshes[0].corners.size()), n.corners);
            EXPECT_EQ(meshes[0].corners[0].hasNormal, variant.normals);
            EXPECT_EQ(meshes[0].corners[0].hasColour, variant.colours);
            // The flags follow the variant, so normals and colours are compared only when they
            // were written.
            expectCornersMatchMesh(meshes[0].corners, fixture.mesh, {false, variant.normals, variant.colours, false});
        }
    }
}

TEST(ObjReaders, TheWholeObjectNameReachesAssimpAsOneToken) {
    const ExportFixture fixture = exportFixtures().front();
    // A raw line break would end the name's line in the file and leave "wing tip" as a line of its
    // own; both the break and the space are expected to turn into underscores.
    const std::string path = writeFixture(1, fixture, "named", "obj", false, false, "left\nwing tip");
    const auto run = runAssimpInfo(path);
    ASSERT_EQ(run.status, 0) << run.err;
    // The closing bracket right after "tip" shows that the end of the name was not cut off.
    EXPECT_NE(run.out.find("(left_wing_tip)"), std::string::npos) << run.out;
}

} // namespace
} // namespace orvenna
