/*
 * Compares the complete text of the VRML writers' files, byte for byte, with expected strings for
 * a triangle and quad mesh, a raster and three polylines. The mesh writer reads a global working
 * mesh that the tests fill beforehand, the raster writer gets its raster as an argument, and the
 * polyline writer depends on a global switch and on TMPDIR. The fixtures therefore reset or
 * restore that shared state around each test. Failure cases check how an error is reported and
 * that no file is left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "maps/vrml_writers.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/quad_pairing.h"
#include "support/temp_folder.h"

namespace orvenna {
namespace {

using testing_support::readWholeFile;
using testing_support::TempFolder;

// Uses lstat, so a symbolic link counts as a file even when its target is absent.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// With this frame pixel (x, y) of a w by h raster sits at (x / w, y / h).
Box3 unitFrame() {
    Box3 box;
    box.addPoint(Vec3(0, 0, 0));
    box.addPoint(Vec3(1, 1, 0));
    return box;
}

// Values fill pixels in row order, index x + y * w; pixels past the end of the list keep the
// default. The list must not be longer than w * h.
RasterMap rasterWith(std::int32_t w, std::int32_t h, double defaultValue, const std::vector<double>& values) {
    RasterMap r;
    r.init(w, h, unitFrame(), defaultValue);
    for (std::size_t i = 0; i < values.size(); ++i)
        r.setPixel(static_cast<std::int32_t>(i), values[i]);
    return r;
}

// The tests name vertices by literal numbers, which hold only if the global mesh starts empty.
class MeshVrml : public testing::Test {
protected:
    void SetUp() override { resetAdjacencyMesh(); }
    void TearDown() override { resetAdjacencyMesh(); }
    TempFolder folder_;
};

const char* const kMeshHead = "#VRML V1.0 ascii\nSeparator {\nCoordinate3 {\npoint [\n";
const char* const kMeshMiddle = "]\n}\nIndexedFaceSet {\ncoordIndex [\n";
const char* const kMeshTail = "]\n}\n}\n";

// Adding and removing one face leaves three vertices that no face uses. They get output index -1
// and no point line.
TEST_F(MeshVrml, MeshWithoutFacesStillWritesTheWholeNodeStructure) {
    addVertex(1, 2, 3);
    addVertex(4, 5, 6);
    addVertex(7, 8, 9);
    removeFace(addFace(0, 1, 2));
    const std::string path = folder_.file("mesh.wrl");
    writeMeshVrml(path);
    EXPECT_EQ(readWholeFile(path), std::string(kMeshHead) + kMeshMiddle + kMeshTail);
    EXPECT_EQ(workingMesh().vertices[0].outputIndex, -1);
}

TEST_F(MeshVrml, WritesUsedVerticesThenTrianglesThenQuadsByOutputNumber) {
    // Vertex 1 is used by nothing; the square 0, 2, 3, 4 becomes the quad (3, 4, 0, 2)
    // and the triangle (5, 6, 7) stays.
    const Vec3 points[] = {{0, 0, 0}, {5, 5, 5},      {1, 0, 0},   {1, 1, 0},
                           {0, 1, 0}, {2, 0.5, 0.25}, {3, 0.5, 0}, {2.5, 1e-7, -1.5}};
    for (const Vec3& p : points)
        addVertex(p.x, p.y, p.z);
    addFace(0, 2, 3);
    addFace(0, 3, 4);
    addFace(5, 6, 7);
    pairTrianglesIntoQuads();
    // The expected text depends on which corner the quad starts with, so the pairing result is
    // pinned before writing.
    ASSERT_EQ(workingMesh().quadList, (std::vector<Quad>{Quad(3, 4, 0, 2)}));

    const std::string path = folder_.file("mesh.wrl");
    writeMeshVrml(path);
    // Skipping vertex 1 renumbers 0, 2, 3, 4, 5, 6, 7 as 0 to 6. Triangle (5, 6, 7) is thus
    // written as 4, 5, 6 and quad (3, 4, 0, 2) as 2, 3, 0, 1.
    EXPECT_EQ(readWholeFile(path), std::string(kMeshHead) +
                                       "  0 0 0,\n  1 0 0,\n  1 1 0,\n  0 1 0,\n  2 0.5 0.25,\n  3 0.5 0,\n"
                                       "  2.5 1e-07 -1.5,\n" +
                                       kMeshMiddle + "  4, 5, 6, -1,\n  2, 3, 0, 1, -1,\n" + kMeshTail);
}

TEST_F(MeshVrml, UnopenableFileRaisesAnErrorAndWritesNothing) {
    addVertex(0, 0, 0);
    addVertex(1, 0, 0);
    addVertex(0, 1, 0);
    addFace(0, 1, 2);
    const std::string path = folder_.file("missing/mesh.wrl");
    EXPECT_THROW(writeMeshVrml(path), std::system_error);
    EXPECT_FALSE(fileExists(path));
}

const char* const kRasterHead = "#VRML V1.0 ascii\n\nSeparator\n{\nCoordinate3\n{\npoint [\n";
const char* const kRasterMiddle = "]\n}\nIndexedFaceSet\n{\ncoordIndex [\n";
const char* const kRasterTail = "]\n}\n}\n";

// A point's height is ten times its pixel, so 0.25 gives 2.5. The block at index i gives the quad
// i, i + w, i + w + 1, i + 1: for w = 3 and i = 1 that is 1, 4, 5, 2. A single row or column has
// no block.
TEST(RasterVrml, WritesPointsRowByRowAndOneQuadPerPixelBlock) {
    const struct {
        const char* name;
        RasterMap raster;
        std::string points, quads;
    } rows[] = {
        {"2 x 2: one quad 0, 2, 3, 1", rasterWith(2, 2, 0.0, {0.0, 0.1, 0.25, -1.0}),
         "  0 0 0,\n  0.5 0 1,\n  0 0.5 2.5,\n  0.5 0.5 -10,\n", "  0, 2, 3, 1, -1,\n"},
        {"3 x 2: quads along the row", rasterWith(3, 2, 0.0, {1, 2, 3, 4, 5, 6}),
         "  0 0 10,\n  0.333333 0 20,\n  0.666667 0 30,\n  0 0.5 40,\n  0.333333 0.5 50,\n  0.666667 0.5 "
         "60,\n",
         "  0, 3, 4, 1, -1,\n  1, 4, 5, 2, -1,\n"},
        {"width 1: points, no quad", rasterWith(1, 3, 0.5, {}),
         "  0 0 5,\n  0 0.333333 5,\n  0 0.666667 5,\n", ""},
        {"height 1: points, no quad", rasterWith(3, 1, 0.0, {0, 0, 0.5}),
         "  0 0 0,\n  0.333333 0 0,\n  0.666667 0 5,\n", ""},
        {"reset raster: empty lists", RasterMap(), "", ""},
    };
    TempFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one path, so text left over from a longer earlier file would show up in
        // the comparison.
        const std::string path = folder.file("raster.wrl");
        ASSERT_TRUE(writeRasterVrml(row.raster, path));
        EXPECT_EQ(readWholeFile(path), kRasterHead + row.points + kRasterMiddle + row.quads + kRasterTail);
    }
}

// Pixel 1 is written at x = 0.5, its index over the width, although the frame runs from -5 to -3.
TEST(RasterVrml, HeightsIgnoreTheFrame) {
    RasterMap r;
    Box3 frame;
    frame.addPoint(Vec3(-5, 10, 0));
    frame.addPoint(Vec3(-3, 30, 0));
    r.init(2, 1, frame, 0.0);
    r.setPixel(1, 1.5);
    TempFolder folder;
    const std::string path = folder.file("framed.wrl");
    ASSERT_TRUE(writeRasterVrml(r, path));
    EXPECT_EQ(readWholeFile(path),
              std::string(kRasterHead) + "  0 0 0,\n  0.5 0 15,\n" + kRasterMiddle + kRasterTail);
}

TEST(RasterVrml, UnopenableFileReportsFailureAndWritesNothing) {
    TempFolder folder;
    const std::string path = folder.file("missing/raster.wrl");
    EXPECT_FALSE(writeRasterVrml(rasterWith(2, 2, 0.0, {}), path));
    EXPECT_FALSE(fileExists(path));
}

// Opening /dev/full succeeds but writing to it fails. With buffered output the error may surface
// as late as the flush or close.
TEST(RasterVrml, FailedWriteIsReportedAsFailure) {
    ASSERT_TRUE(fileExists("/dev/full")) << "the test writes into /dev/full, which every Linux system has";
    EXPECT_FALSE(writeRasterVrml(rasterWith(2, 2, 0.0, {}), "/dev/full"));
}

class PolylineVrml : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        if (hadTmp_) oldTmp_ = old;
        ::setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    // An unset TMPDIR is removed again rather than set to an empty string, and the switch returns
    // to -1, which the first polyline test expects.
    void TearDown() override {
        setDiagnosticSwitch(-1);
        if (hadTmp_)
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TempFolder folder_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

const std::vector<Vec3> kA = {{1, 2, 3}, {4, 5, 6}};
const std::vector<Vec3> kB = {{0.5, 0, 0}, {0, 0.5, 0}};
const std::vector<Vec3> kC = {{7, 8, 9}, {-1, -2, -3}};

TEST_F(PolylineVrml, WritesNothingWhileTheSwitchIsOff) {
    ASSERT_EQ(diagnosticSwitch(), -1) << "off from load on";
    EXPECT_EQ(polylineVrmlPath(), folder_.file("polylines.wrl"));
    // Being switched off counts as success, not as a failed write.
    EXPECT_TRUE(writePolylinesVrml(kA, kB, kC));
    EXPECT_FALSE(fileExists(polylineVrmlPath()));
}

TEST_F(PolylineVrml, WritesRungsThenTheThreeClosedLoops) {
    setDiagnosticSwitch(0);
    ASSERT_TRUE(writePolylinesVrml(kA, kB, kC));
    // Point i of the three polylines gets the numbers 3i, 3i + 1 and 3i + 2, and the third
    // polyline's z is replaced by 0.01. The rungs join the first two polylines; each loop then
    // runs from point to point and back to its start, such as 0 to 3 and 3 to 0.
    EXPECT_EQ(readWholeFile(polylineVrmlPath()),
              "#VRML V1.0 ascii\n\nSeparator\n{\n\nCoordinate3\n{\npoint\n[\n"
              "  1 2 3, 0.5 0 0, 7 8 0.01,\n"
              "  4 5 6, 0 0.5 0, -1 -2 0.01,\n"
              "]\n}\n\nInfo { }\n\n\nIndexedLineSet\n{\ncoordIndex\n[\n"
              "  0, 1, -1, \n  3, 4, -1, \n"
              "  0, 3, -1, \n  3, 0, -1, \n"
              "  1, 4, -1, \n  4, 1, -1, \n"
              "  2, 5, -1, \n  5, 2, -1, \n"
              "]\n}\n}\n");
    struct stat st {};
    ASSERT_EQ(::stat(polylineVrmlPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PolylineVrml, EmptyPolylinesStillWriteTheNodes) {
    setDiagnosticSwitch(1);
    ASSERT_TRUE(writePolylinesVrml({}, {}, {}));
    EXPECT_EQ(readWholeFile(polylineVrmlPath()),
              "#VRML V1.0 ascii\n\nSeparator\n{\n\nCoordinate3\n{\npoint\n[\n"
              "]\n}\n\nInfo { }\n\n\nIndexedLineSet\n{\ncoordIndex\n[\n"
              "]\n}\n}\n");
}

// The second and third polylines need as many points as the first.
TEST_F(PolylineVrml, RefusesShortArraysAndALinkAtTheFixedName) {
    setDiagnosticSwitch(0);
    EXPECT_FALSE(writePolylinesVrml(kA, {kB[0]}, kC));
    EXPECT_FALSE(writePolylinesVrml(kA, kB, {}));
    // This also ensures the name is free, since symlink fails on an existing one.
    EXPECT_FALSE(fileExists(polylineVrmlPath()));

    const std::string victim = folder_.file("victim.txt");
    ASSERT_TRUE(testing_support::writeWholeFile(victim, "keep me"));
    ASSERT_EQ(::symlink(victim.c_str(), polylineVrmlPath().c_str()), 0);
    EXPECT_FALSE(writePolylinesVrml(kA, kB, kC));
    EXPECT_EQ(readWholeFile(victim), "keep me");
}

} // namespace
} // namespace orvenna
