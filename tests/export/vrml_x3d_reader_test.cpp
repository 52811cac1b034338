// VRML97 and X3D files as Castle Game Engine's tovrmlx3d and assimp read them.
#include <gtest/gtest.h>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// Converts a file with tovrmlx3d to X3D XML (which reads it whole and reports every
// problem on standard error) and checks what the conversion holds.
void expectTovrmlx3dReadsEverything(const std::string& path, const ExportFixture& fixture) {
    const Counts n = countsOf(fixture.mesh);
    const std::string converted = path + ".converted.x3d";
    // The converted document goes to a file and standard error stays apart, so run.err holds
    // messages alone.
    const auto run = runCommand("tovrmlx3d " + shellQuoted(path) + " --encoding xml > " + shellQuoted(converted));
    // An ASSERT in a helper leaves only the helper, so the caller's loop still goes on to the next
    // fixture.
    ASSERT_EQ(run.status, 0) << run.err;
    // The exit status alone would let through a warning that did not stop the conversion, so the
    // error stream must be empty as well.
    EXPECT_EQ(run.err, "") << "tovrmlx3d reported problems";
    const auto counts = runPythonReader("x3d_counts.py", converted);
    ASSERT_EQ(counts.status, 0) << counts.err;
    const KeyValues found(counts.out);
    EXPECT_EQ(found.count("shapes"), n.faces > 0 ? 1 : 0) << counts.out;
    EXPECT_EQ(found.count("points"), n.faces > 0 ? n.vertices : 0) << counts.out;
    // The quads stay whole in these formats, so this is the number of faces and not of split
    // triangles.
    EXPECT_EQ(found.count("faces"), n.faces) << counts.out;
    // Indices start at 0, so a model with 8 vertices must reach 7. A lower number would mean that
    // the last vertices are not used by any face. Without faces the script is expected to report
    // -1.
    EXPECT_EQ(found.count("maxindex"), n.faces > 0 ? n.vertices - 1 : -1) << counts.out;
    EXPECT_EQ(found.count("colours"), n.faces > 0 ? n.vertices : 0) << counts.out;
    EXPECT_EQ(found.count("normals"), n.faces > 0 ? n.vertices : 0) << counts.out;
    // The bounds are taken with false, not with the true that the STL and 3MF tests pass, so the
    // model is expected in its own axes. Without faces the box must be empty, whatever positions
    // the mesh holds.
    expectBoxNear(boxOf(found), n.faces > 0 ? meshBounds(fixture.mesh, false) : Box3(), 1e-6);
}

TEST(Vrml97Readers, Tovrmlx3dReadsEveryFixtureWithoutAMessage) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        expectTovrmlx3dReadsEverything(writeFixture(5, fixture, "castle", "wrl"), fixture);
    }
}

TEST(X3dReaders, Tovrmlx3dReadsEveryFixtureWithoutAMessage) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        // The file is written before the helper is called, and the helper leaves its converted
        // copy beside it under a longer name.
        expectTovrmlx3dReadsEverything(writeFixture(8, fixture, "castle", "x3d"), fixture);
    }
}

TEST(X3dReaders, AssimpFindsEveryFaceVertexNormalAndColour) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Counts n = countsOf(fixture.mesh);
        const std::string path = writeFixture(8, fixture, "assimp", "x3d");
        const auto run = runAssimpInfo(path);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const AssimpInfo info = parseAssimpInfo(run.out);
        EXPECT_TRUE(info.imported);
        EXPECT_EQ(info.meshes, n.faces > 0 ? 1 : 0);
        // Positions, normals and colours go together per vertex, so the reader should not have to
        // duplicate a vertex to keep them apart.
        EXPECT_EQ(info.vertices, n.faces > 0 ? n.vertices : 0);
        EXPECT_EQ(info.faces, n.faces);
        expectBoxNear(info.bounds, n.faces > 0 ? meshBounds(fixture.mesh, false) : Box3(), kPrintedTolerance);
        // Without faces there is no mesh to take from the second reading, and meshes[0] below
        // needs one.
        if (n.faces == 0) continue;
        const auto meshes = readWithAssimp(path);
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(static_cast<long long>(meshes[0].corners.size()), n.vertices);
        // This compares the corners themselves with the mesh, which the counts and the box above
        // cannot do.
        expectCornersMatchMesh(meshes[0].corners, fixture.mesh, {false, true, true, false});
    }
}

} // namespace
} // namespace orvenna
