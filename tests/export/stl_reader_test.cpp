// STL files as assimp, admesh and numpy-stl read them.
#include <gtest/gtest.h>

#include <cmath>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

// The name goes into the failure trace and the name given to writeFixture, and the flag picks the
// ASCII or the binary form of the file.
struct Variant {
    const char* name;
    bool binary;
};
const Variant kVariants[] = {{"ascii", false}, {"binary", true}};

// A number that follows label in admesh's report (-1 when absent).
double admeshValue(const std::string& report, const std::string& label) {
    double value = 0;
    // The -1 also makes a missing line fail the checks that expect 0, because a report without
    // "Edges fixed" gives -1 and not 0.
    return numberAfter(report, label, value) ? value : -1;
}

// admesh's "Min X = a, Max X = b" lines as a box.
Box3 admeshBox(const std::string& report) {
    Box3 box;
    double lo[3], hi[3];
    const char* axes[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        // One missing label ends the search with a box that holds no point, so the entries of lo
        // and hi that were not filled are not used.
        if (!numberAfter(report, std::string("Min ") + axes[k], lo[k]) ||
            !numberAfter(report, std::string("Max ") + axes[k], hi[k]))
            return box;
    }
    // Two opposite corners are enough to span the whole box.
    box.addPoint({lo[0], lo[1], lo[2]});
    box.addPoint({hi[0], hi[1], hi[2]});
    return box;
}

TEST(StlReaders, AssimpFindsEveryFacetTurnedToZUp) {
    for (const ExportFixture& fixture : exportFixtures()) {
        const Counts n = countsOf(fixture.mesh);
        if (n.faces == 0) continue; // assimp refuses an STL file without facets; numpy-stl reads it below
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const std::string path = writeFixture(3, fixture, variant.name, "stl", variant.binary);
            const auto run = runAssimpInfo(path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const AssimpInfo info = parseAssimpInfo(run.out);
            EXPECT_TRUE(info.imported);
            // STL has no shared vertices, so each triangle brings three of its own. A single quad
            // is split into 2 facets and is read back as 6 vertices.
            EXPECT_EQ(info.vertices, 3 * n.split);
            EXPECT_EQ(info.faces, n.split);
            expectBoxNear(info.bounds, meshBounds(fixture.mesh, true), kPrintedTolerance);
        }
    }
}

TEST(StlReaders, AdmeshFindsAClosedModelWithCorrectNormalsAndVolume) {
    for (const ExportFixture& fixture : exportFixtures()) {
        const Counts n = countsOf(fixture.mesh);
        if (n.faces == 0) continue; // admesh stops at an empty file ("The input is an empty file")
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const std::string path = writeFixture(3, fixture, std::string("admesh_") + variant.name, "stl",
                                                  variant.binary);
            const auto run = runCommand("admesh " + shellQuoted(path));
            // A failed ASSERT leaves the whole test, so the fixtures and variants that would
            // follow are not run.
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const std::string& r = run.out;
            EXPECT_NE(r.find(variant.binary ? "Binary STL file" : "ASCII STL file"), std::string::npos) << r;
            // The report's numbers arrive as doubles, but counts of this kind are whole numbers
            // that a double holds exactly, so equality is fine here.
            EXPECT_EQ(admeshValue(r, "Number of facets"), n.split) << r;
            EXPECT_EQ(admeshValue(r, "Total disconnected facets"), 0) << r;
            EXPECT_EQ(admeshValue(r, "Number of parts"), fixture.parts) << r;
            // Each of these lines counts something admesh found wrong or had to repair. All of
            // them must be present and 0, which means the file was right as written.
            for (const char* repair : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                                       "Facets reversed", "Backwards edges", "Normals fixed"}) {
                EXPECT_EQ(admeshValue(r, repair), 0) << repair << "\n" << r;
            }
            const double volume = enclosedVolume(fixture.mesh);
            // The bound has a relative and an absolute part. For a volume of 8 it is 8e-5 + 1e-6 =
            // 8.1e-5, and for a volume near 0 the 1e-6 still leaves room for rounding in the
            // printed number. The fabs keeps the bound positive whatever the sign of the volume.
            EXPECT_NEAR(admeshValue(r, "Volume"), volume, 1e-5 * std::fabs(volume) + 1e-6) << r;
            expectBoxNear(admeshBox(r), meshBounds(fixture.mesh, true), kPrintedTolerance);
        }
    }
}

TEST(StlReaders, NumpyStlFindsAClosedPositiveVolumeWithMatchingNormals) {
    for (const ExportFixture& fixture : exportFixtures()) {
        const Counts n = countsOf(fixture.mesh);
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(fixture.name + " " + variant.name);
            const std::string path = writeFixture(3, fixture, std::string("numpy_") + variant.name, "stl",
                                                  variant.binary);
            const auto run = runPythonReader("stl_check.py", path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const KeyValues found(run.out);
            EXPECT_EQ(found.count("facets"), n.split) << run.out;
            // A file without facets must still be read and counted as 0, but the volume, normal
            // and box checks below are made only when there are facets.
            if (n.split == 0) continue;
            EXPECT_EQ(found.count("closed"), 1) << run.out;
            const double volume = enclosedVolume(fixture.mesh);
            // The tolerance on the next check is purely relative, so it needs a volume above 0. A
            // positive volume also means that the fixture's own faces point outward.
            ASSERT_GT(volume, 0);
            EXPECT_NEAR(found.numbers("volume").at(0), volume, 1e-5 * volume) << run.out;
            EXPECT_LT(found.numbers("normalerror").at(0), 1e-6) << run.out;
            expectBoxNear(boxOf(found), meshBounds(fixture.mesh, true), 1e-6);
        }
    }
}

} // namespace
} // namespace orvenna
