// 3MF packages as lib3mf (through the small checker program), assimp and unzip
// read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// Both the program and the file path are quoted, so a space in either does not split it into two
// arguments. The caller has to look at the exit status.
CommandResult check(const std::string& path) {
    return runCommand(shellQuoted(ORVENNA_3MF_CHECKER) + " " + shellQuoted(path));
}

// The box of the turned model, moved onto the build plate when asked.
Box3 expectedBox(const DisplayMesh& mesh, bool onPlate) {
    Box3 box = meshBounds(mesh, true);
    // A box without points has no centre to move, so it is returned as it is.
    if (!onPlate || !box.valid) return box;
    // The shift brings the middle of x and y to 0 and the lowest z to 0. A box from (0, 0, 1) to
    // (4, 2, 5) is shifted by (-2, -1, -1) and ends up from (-2, -1, 0) to (2, 1, 4). It is worked
    // out before either corner changes, since it depends on both.
    const Vec3 shift(-0.5 * (box.min.x + box.max.x), -0.5 * (box.min.y + box.max.y), -box.min.z);
    box.min = box.min + shift;
    box.max = box.max + shift;
    return box;
}

TEST(ThreeMfReaders, Lib3mfFindsAManifoldOutwardModelWithItsColours) {
    struct Variant {
        const char* name;
        bool colours;
        bool onPlate;
    };
    // Placing on the plate is tried only together with colours.
    const Variant variants[] = {{"plain", false, false}, {"colours", true, false}, {"plate_colours", true, true}};
    for (const ExportFixture& fixture : exportFixtures()) {
        for (const Variant& variant : variants) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const Counts n = countsOf(fixture.mesh);
            const std::string path = writeFixture(10, fixture, variant.name, "3mf", variant.colours, variant.onPlate);
            const auto run = check(path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const KeyValues found(run.out);
            EXPECT_EQ(found.count("warnings"), 0) << run.out;
            EXPECT_EQ(found.text("unit"), "millimeter");
            // A mesh without faces must still give a package that reads without warnings, but one
            // with no object, no build item and no vertices.
            const bool solid = n.faces > 0;
            EXPECT_EQ(found.count("builditems"), solid ? 1 : 0);
            EXPECT_EQ(found.count("objects"), solid ? 1 : 0);
            EXPECT_EQ(found.count("vertices"), solid ? n.vertices : 0);
            EXPECT_EQ(found.count("triangles"), n.split);
            EXPECT_EQ(found.count("manifold"), 1);
            const double volume = enclosedVolume(fixture.mesh);
            // The small absolute part keeps the bound above 0 when the volume is 0, where a purely
            // relative one would allow no difference at all.
            EXPECT_NEAR(found.numbers("volume").at(0), volume, 1e-5 * volume + 1e-9);
            expectBoxNear(boxOf(found), expectedBox(fixture.mesh, variant.onPlate), 1e-6);

            EXPECT_EQ(found.count("colouredtriangles"), variant.colours ? n.split : 0);
            EXPECT_EQ(found.count("colourconflicts"), 0);
            if (!variant.colours) continue;
            const auto& colours = found.all("vertexcolour");
            // The loop below indexes the list by vertex, so a wrong length has to stop the test
            // here.
            ASSERT_EQ(static_cast<long long>(colours.size()), n.vertices);
            for (long long i = 0; i < n.vertices; ++i) {
                // The expected line is the vertex index and the colour as six hex digits, such as
                // "4 FF8000" for red 255, green 128 and blue 0 at vertex 4. The longest possible
                // text has 27 characters, so 32 bytes are enough with the closing zero.
                char expected[32];
                std::snprintf(expected, sizeof expected, "%lld %02X%02X%02X", i, fixture.mesh.red[i],
                              fixture.mesh.green[i], fixture.mesh.blue[i]);
                EXPECT_EQ(colours[i], expected);
            }
        }
    }
}

TEST(ThreeMfReaders, EveryUnitReachesTheReaderAndEmptyMeansMillimeter) {
    // The fixture is copied, so it stays usable whether or not the list it came from is a
    // temporary.
    const ExportFixture fixture = exportFixtures().front();
    for (const std::string unit : {"micron", "millimeter", "centimeter", "inch", "foot", "meter", ""}) {
        SCOPED_TRACE("unit '" + unit + "'");
        const std::string path = writeFixture(10, fixture, "unit_" + unit, "3mf", false, false, unit);
        const auto run = check(path);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(KeyValues(run.out).text("unit"), unit.empty() ? "millimeter" : unit);
    }
}

TEST(ThreeMfReaders, AssimpFindsTheTrianglesAndUnzipTheIntactParts) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Counts n = countsOf(fixture.mesh);
        // The file is written in inches, yet the box below is expected in the mesh's own numbers.
        // This holds the writer to naming the unit without scaling the coordinates.
        const std::string path = writeFixture(10, fixture, "assimp", "3mf", true, false, "inch");
        const auto run = runAssimpInfo(path);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const AssimpInfo info = parseAssimpInfo(run.out);
        EXPECT_TRUE(info.imported);
        EXPECT_EQ(info.meshes, n.faces > 0 ? 1 : 0);
        // Triangles refer to shared vertices here, so the reader finds the mesh's own vertex count
        // and not three per triangle as with STL.
        EXPECT_EQ(info.vertices, n.faces > 0 ? n.vertices : 0);
        EXPECT_EQ(info.faces, n.split);
        expectBoxNear(info.bounds, expectedBox(fixture.mesh, false), kPrintedTolerance);

        // The -t option makes unzip extract each entry in memory and compare its checksum, and q
        // keeps the report short.
        const auto test = runCommand("unzip -tq " + shellQuoted(path));
        EXPECT_EQ(test.status, 0) << test.out << test.err;
        EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;
        const auto names = runCommand("unzip -Z1 " + shellQuoted(path));
        // The -Z1 option prints bare names in the order of the archive, so this fixes both the set
        // of parts and their order.
        EXPECT_EQ(names.out, "[Content_Types].xml\n_rels/.rels\n3D/3dmodel.model\n");
    }
}

} // namespace
} // namespace orvenna
