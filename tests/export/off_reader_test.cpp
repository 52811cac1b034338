// OFF files as OpenSCAD imports them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export_test_files.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/off_import.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// The vertex count and the box of the vertices of an OFF file as OpenSCAD writes it
// ("OFF V F E" on the first line, then one "x y z" line per vertex).
struct OffSummary {
    long long vertices = -1;
    long long faces = -1;
    Box3 bounds;
};

OffSummary readOffSummary(const std::string& path) {
    OffSummary s;
    std::ifstream in(path);
    std::string keyword;
    long long edges = 0;
    if (!(in >> keyword >> s.vertices >> s.faces >> edges) || keyword != "OFF") return s;
    for (long long i = 0; i < s.vertices; ++i) {
        Vec3 p;
        if (!(in >> p.x >> p.y >> p.z)) return OffSummary{};
        s.bounds.addPoint(p);
    }
    return s;
}

TEST(OffReaders, OpenScadImportsEveryFixtureWithoutComplaint) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Counts n = countsOf(fixture.mesh);
        const std::string path = writeFixture(4, fixture, "openscad", "off");
        const std::string script = outputPath(fixture.name + "_import.scad");
        { std::ofstream(script) << "import(\"" << path << "\");\n"; }
        const std::string back = outputPath(fixture.name + "_openscad_back.off");
        std::remove(back.c_str());
        const auto run = runCommand("openscad -o " + shellQuoted(back) + " " + shellQuoted(script));
        const std::string said = run.out + run.err;
        EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
        EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
        if (n.faces == 0) {
            EXPECT_NE(said.find("Current top level object is empty."), std::string::npos) << said;
            continue;
        }
        ASSERT_EQ(run.status, 0) << said;
        EXPECT_EQ(countAfter(said, "Facets:"), n.faces) << said;
        const OffSummary summary = readOffSummary(back);
        EXPECT_EQ(summary.vertices, n.vertices);
        EXPECT_EQ(summary.faces, n.faces);
        // OpenSCAD writes its vertices with six significant digits.
        expectBoxNear(summary.bounds, meshBounds(fixture.mesh, false), 1e-5);
    }
}

} // namespace
} // namespace orvenna

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// A triangle-only OFF file read back through the library's own OFF reader gives the
// same vertices (through single precision) and the same faces, in order.
TEST(OffReaders, TriangleOnlyFileReadsBackThroughTheLibrarysOwnReader) {
    for (const ExportFixture& fixture : exportFixtures()) {
        if (!fixture.mesh.quads.empty() || fixture.mesh.positions.empty()) continue;
        SCOPED_TRACE(fixture.name);
        const std::string path = outputPath("roundtrip-" + fixture.name + ".off");
        ASSERT_TRUE(exportMesh(4, fixture.mesh, path, false, false, ""));
        resetAdjacencyMesh();
        ASSERT_TRUE(importOff(path));
        const AdjacencyMesh& read = workingMesh();
        ASSERT_EQ(read.vertices.size(), fixture.mesh.positions.size());
        for (std::size_t i = 0; i < read.vertices.size(); ++i) {
            const Vec3& p = fixture.mesh.positions[i];
            const Vec3 expected(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
            ASSERT_TRUE(read.vertices[i].position == expected) << "vertex " << i;
        }
        std::vector<Triangle> faces;
        for (const MeshFace* f : read.faceList) faces.emplace_back(f->a, f->b, f->c);
        EXPECT_EQ(faces, fixture.mesh.triangles);
        resetAdjacencyMesh();
    }
}

// A file with quads is read back as far as its first quad (the reader takes triangles
// only), which fails the import as it should.
TEST(OffReaders, QuadFileStopsTheLibrarysReaderAtTheFirstQuad) {
    for (const ExportFixture& fixture : exportFixtures()) {
        if (fixture.mesh.quads.empty()) continue;
        SCOPED_TRACE(fixture.name);
        const std::string path = outputPath("roundtrip-" + fixture.name + ".off");
        ASSERT_TRUE(exportMesh(4, fixture.mesh, path, false, false, ""));
        resetAdjacencyMesh();
        EXPECT_FALSE(importOff(path));
        EXPECT_EQ(workingMesh().vertices.size(), fixture.mesh.positions.size());
        resetAdjacencyMesh();
    }
}

} // namespace
} // namespace orvenna
