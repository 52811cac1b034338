// COLLADA files as xmllint (against the 1.4.1 schema) and assimp read them.
#include <gtest/gtest.h>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

constexpr const char* kSchema = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";

// xmllint offline with the schema; its only words must be "FILE validates".
void expectValidAgainstTheSchema(const std::string& path) {
    const auto run = runCommand("XML_CATALOG_FILES=" + readerScript("collada-catalog.xml") +
                                " xmllint --nonet --noout --schema " + kSchema + " " + shellQuoted(path));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, path + " validates\n");
}

TEST(ColladaReaders, EveryFixtureIsValidAndAssimpFindsItInTheModelsAxes) {
    struct Variant {
        const char* name;
        bool zUp;
    };
    for (const ExportFixture& fixture : exportFixtures()) {
        for (const Variant& variant : {Variant{"y_up", false}, Variant{"z_up", true}}) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const Counts n = countsOf(fixture.mesh);
            const std::string path = writeFixture(7, fixture, variant.name, "dae", variant.zUp, false, "A. Author");
            expectValidAgainstTheSchema(path);
            if (n.faces == 0) continue; // assimp shows a scene without meshes as a placeholder bone mesh
            const auto run = runAssimpInfo(path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const AssimpInfo info = parseAssimpInfo(run.out);
            EXPECT_TRUE(info.imported);
            EXPECT_EQ(info.meshes, 1);
            EXPECT_EQ(info.vertices, n.corners);
            EXPECT_EQ(info.faces, n.faces);
            // assimp turns a Z_UP asset back to y-up: the scene's box is the model's own.
            expectBoxNear(info.bounds, meshBounds(fixture.mesh, false), kPrintedTolerance);
            const auto meshes = readWithAssimp(path);
            ASSERT_EQ(meshes.size(), 1u);
            EXPECT_EQ(static_cast<long long>(meshes[0].corners.size()), n.corners);
            expectCornersMatchMesh(meshes[0].corners, fixture.mesh, {variant.zUp, true, true, false});
        }
    }
}

TEST(ColladaReaders, TheAuthorIsDataOnOneLine) {
    struct Row {
        const char* name;
        std::string author;
        std::string read; // as an XML reader gives it back
    };
    const Row rows[] = {
        {"plain", "Ada Lovelace", "Ada Lovelace"},
        {"markup", "<b>Tom & \"Jerry\"</b> 'x'", "<b>Tom & \"Jerry\"</b> 'x'"},
        {"closing the element", "</author><evil/>", "</author><evil/>"},
        {"line breaks", "first\r\nsecond", "first  second"},
        {"not UTF-8", "Zo\xEB", "Zo\xEF\xBF\xBD"},
    };
    const ExportFixture fixture = exportFixtures().front();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writeFixture(7, fixture, "author", "dae", false, false, row.author);
        expectValidAgainstTheSchema(path);
        const auto run = runCommand("xmllint --nonet --xpath \"string(//*[local-name()='author'])\" " +
                                    shellQuoted(path));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, row.read + "\n"); // xmllint ends its answer with a line break
    }
    // No author: no author element, and still valid.
    const std::string path = writeFixture(7, fixture, "no_author", "dae", false, false, "");
    expectValidAgainstTheSchema(path);
    const auto run = runCommand("xmllint --nonet --xpath \"count(//*[local-name()='author'])\" " + shellQuoted(path));
    EXPECT_EQ(run.out, "0\n");
}

} // namespace
} // namespace orvenna
