// glb files as the Khronos glTF validator and assimp read them.
#include <gtest/gtest.h>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// The assignment before node sets the variable for that one process only. readerScript already
// returns a quoted path, so quoting it again here would break the command.
CommandResult validate(const std::string& path) {
    return runCommand("GLTF_VALIDATOR=" + shellQuoted(kGltfValidator) + " node " + readerScript("gltf_validate.js") +
                      " " + shellQuoted(path));
}

// No issue of any severity, and the validator's totals.
void expectCleanReport(const CommandResult& run, long long vertices, long long triangles, long long attributes) {
    // A failing ASSERT leaves only this helper, not the test that called it, so the caller's loop
    // goes on with the next fixture.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const KeyValues report(run.out);
    for (const char* severity : {"errors", "warnings", "infos", "hints"}) {
        EXPECT_EQ(report.count(severity), 0) << severity << "\n" << run.out;
    }
    EXPECT_EQ(report.text("generator"), "Orvenna Designer");
    EXPECT_EQ(report.count("drawcalls"), triangles > 0 ? 1 : 0);
    EXPECT_EQ(report.count("vertices"), vertices);
    EXPECT_EQ(report.count("triangles"), triangles);
    EXPECT_EQ(report.count("attributes"), attributes);
}

TEST(GltfReaders, TheValidatorFindsNoIssueAndEveryTriangle) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Counts n = countsOf(fixture.mesh);
        const std::string path = writeFixture(6, fixture, "validator", "glb");
        // A quad counts as two triangles. A mesh without faces is expected to give no draw call,
        // vertices or attributes, even if it has positions; otherwise the three attributes are
        // position, normal and colour.
        expectCleanReport(validate(path), n.faces > 0 ? n.vertices : 0, n.split, n.faces > 0 ? 3 : 0);
    }
}

TEST(GltfReaders, AssimpFindsThePositionsNormalsAndLinearColours) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Counts n = countsOf(fixture.mesh);
        const std::string path = writeFixture(6, fixture, "assimp", "glb");
        const auto run = runAssimpInfo(path);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const AssimpInfo info = parseAssimpInfo(run.out);
        EXPECT_TRUE(info.imported);
        EXPECT_EQ(info.meshes, n.faces > 0 ? 1 : 0);
        EXPECT_EQ(info.faces, n.split);
        expectBoxNear(info.bounds, n.faces > 0 ? meshBounds(fixture.mesh, false) : Box3(), kPrintedTolerance);
        // Without faces there is no mesh in the file, so meshes[0] below would not exist.
        if (n.faces == 0) continue;
        const auto meshes = readWithAssimp(path);
        ASSERT_EQ(meshes.size(), 1u);
        // Vertices stay shared between faces here: the count is one per position, not one per face
        // corner.
        EXPECT_EQ(static_cast<long long>(meshes[0].corners.size()), n.vertices);
        expectCornersMatchMesh(meshes[0].corners, fixture.mesh, {false, true, true, true});
    }
}

TEST(GltfReaders, NormalsThatAreNotUnitVectorsAreLeftOut) {
    // A vertex normal of zero (a vertex whose faces are all degenerate) is no valid
    // glTF normal: the primitive then carries no NORMAL and viewers compute their own.
    ExportFixture fixture{"zero_normal", quadBox({0, 0, 0}, {1, 1, 1}), 1};
    // One bad normal among eight is enough to drop the normals of the whole primitive.
    fixture.mesh.vertexNormals[3] = Vec3(0, 0, 0);
    const std::string path = writeFixture(6, fixture, "validator", "glb");
    // The box keeps its 8 vertices, its 6 quads become 12 triangles, and the attributes fall from
    // 3 to 2 because NORMAL is gone.
    expectCleanReport(validate(path), 8, 12, 2);
}

} // namespace
} // namespace orvenna
