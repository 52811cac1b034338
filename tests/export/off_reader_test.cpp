// OFF files as OpenSCAD imports them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export_test_files.h"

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
