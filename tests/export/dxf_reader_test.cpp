// DXF files as ezdxf reads and audits them.
#include <gtest/gtest.h>

#include "export_test_files.h"

namespace orvenna {
namespace {

using namespace export_tests;
using namespace testing_support;

TEST(DxfReaders, EzdxfReadsAnR12DrawingWithOneFacePerFaceOnLayerZero) {
    for (const ExportFixture& fixture : exportFixtures()) {
        SCOPED_TRACE(fixture.name);
        const Counts n = countsOf(fixture.mesh);
        const std::string path = writeFixture(9, fixture, "ezdxf", "dxf");
        const auto run = runPythonReader("dxf_check.py", path);
        // An ASSERT, because the checks below parse the script's output; a failure also ends the
        // loop over the remaining fixtures.
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const KeyValues found(run.out);
        EXPECT_EQ(found.text("version"), "AC1009");
        EXPECT_EQ(found.count("logged"), 0) << run.out;
        EXPECT_EQ(found.count("auditerrors"), 0) << run.out;
        EXPECT_EQ(found.count("auditfixes"), 0) << run.out;
        // Equal entity and face counts mean the drawing holds nothing besides its faces.
        EXPECT_EQ(found.count("entities"), n.faces);
        EXPECT_EQ(found.count("faces"), n.faces);
        // A fixture without faces leaves no entity to name a layer, so the list is empty and the
        // box below is a default Box3.
        EXPECT_EQ(found.text("layers"), n.faces > 0 ? "0" : "");
        expectBoxNear(boxOf(found), n.faces > 0 ? meshBounds(fixture.mesh, true) : Box3(), 1e-6);
    }
}

} // namespace
} // namespace orvenna
