/*
 * Writes small OFF texts to a temporary file, imports them with importOff and compares the shared
 * working mesh with the expected vertices and faces. The import appends to that mesh, so it is
 * emptied around each test, and tests that loop over a table empty it again for each row. Several
 * tests pin down what stays in the mesh after a bad or short file, so the result flag and the
 * contents are checked separately.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "simplify/adjacency_mesh.h"
#include "simplify/off_import.h"
#include "support/temp_folder.h"

namespace orvenna {
namespace {

using testing_support::TempFolder;
using testing_support::writeWholeFile;

class OffImport : public ::testing::Test {
protected:
    void SetUp() override { resetAdjacencyMesh(); }
    void TearDown() override { resetAdjacencyMesh(); }

    // Writes text to a file in the temporary folder and imports it.
    bool importText(const std::string& text) {
        // The table tests reuse this one name, so each call has to replace the text of the row
        // before.
        const std::string path = folder_.file("mesh.off");
        // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not
        // compile in a function returning bool.
        EXPECT_TRUE(writeWholeFile(path, text));
        return importOff(path);
    }

    TempFolder folder_;
};

std::vector<Vec3> positions() {
    std::vector<Vec3> points;
    for (const MeshVertex& v : workingMesh().vertices)
        points.push_back(v.position);
    return points;
}

std::vector<Triangle> faces() {
    std::vector<Triangle> list;
    for (const MeshFace* f : workingMesh().faceList)
        list.emplace_back(f->a, f->b, f->c);
    return list;
}

// Kept without a header so that each row can put its own in front. The leading 3 on the last four
// lines is the corner count, not an index.
const char* const kTetrahedronBody = "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
const std::vector<Vec3> kTetrahedronPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<Triangle> kTetrahedronFaces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

TEST_F(OffImport, TetrahedronGivesFourVerticesFourFacesAndSixClosedEdges) {
    const struct {
        const char* name;
        std::string head;
    } rows[] = {
        {"counts on the next line", "OFF\n4 4 6\n"}, {"counts after a space", "OFF 4 4 6\n"},
        {"any edge count", "OFF\n4 4 0\n"},          {"keyword not checked", "abc 4 4 6\n"},
        {"any white space", "OFF\r\n\t4\n 4   99 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetAdjacencyMesh();
        // The last head ends in a space on purpose: without it, 99 and the body's first 0 would
        // join into 990.
        ASSERT_TRUE(importText(row.head + kTetrahedronBody));
        EXPECT_EQ(positions(), kTetrahedronPoints);
        EXPECT_EQ(faces(), kTetrahedronFaces);
        // Four triangles have 12 sides, and each edge is shared by two of them: 12 / 2 = 6.
        EXPECT_EQ(workingMesh().edgeList.count(), 6u);
        for (const MeshEdge* e : workingMesh().edgeList)
            EXPECT_EQ(e->faces.size(), 2u);
    }
}

TEST_F(OffImport, FourLetterKeywordLeavesEveryCountUnreadAndImportsNothing) {
    // The result is still true: counts that are not read act as zero, so there is nothing to fail
    // on.
    EXPECT_TRUE(importText(std::string("COFF 4 4 6\n") + kTetrahedronBody));
    EXPECT_TRUE(workingMesh().vertices.empty());
    EXPECT_TRUE(workingMesh().faceList.empty());
}

TEST_F(OffImport, CoordinatesPassThroughSinglePrecision) {
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so infinity below proves the
    // narrowing.
    ASSERT_TRUE(importText("OFF 1 0 0\n0.1234567891 -2.5e-3 1e39\n"));
    ASSERT_EQ(workingMesh().vertices.size(), 1u);
    const Vec3 p = workingMesh().vertices[0].position;
    EXPECT_EQ(p.x, static_cast<double>(0.1234567891f));
    EXPECT_NE(p.x, 0.1234567891);
    EXPECT_EQ(p.y, static_cast<double>(-2.5e-3f));
    EXPECT_TRUE(std::isinf(p.z)) << "beyond single precision";
}

TEST_F(OffImport, FailuresKeepWhatWasAddedBefore) {
    // Declares three faces but supplies one good one; each row using it appends the face that
    // fails. Where a valid face 3 1 2 3 follows, its absence from the result shows that reading
    // stops at the first bad face.
    const std::string head = "OFF 4 3 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n";
    const struct {
        const char* name;
        std::string text;
        std::size_t vertices;
        std::vector<Triangle> faces;
    } rows[] = {
        {"quadrilateral face", head + "4 0 1 2 3\n3 1 2 3\n", 4, {{0, 2, 1}}},
        {"corner count 2", head + "2 0 1\n", 4, {{0, 2, 1}}},
        {"index equal to the vertex count", head + "3 0 1 4\n", 4, {{0, 2, 1}}},
        {"negative index", head + "3 -1 1 2\n", 4, {{0, 2, 1}}},
        {"huge index", head + "3 0 2147483647 1\n", 4, {{0, 2, 1}}},
        {"index not a number", head + "3 0 x 1\n", 4, {{0, 2, 1}}},
        {"vertex named twice", head + "3 0 0 1\n3 1 2 3\n", 4, {{0, 2, 1}}},
        {"face index beyond the vertices read", "OFF 2 1 0\n0 0 0 1 0 0\n3 0 1 2\n0 1 0\n", 2, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetAdjacencyMesh();
        EXPECT_FALSE(importText(row.text));
        EXPECT_EQ(workingMesh().vertices.size(), row.vertices);
        EXPECT_EQ(faces(), row.faces);
    }
}

TEST_F(OffImport, TruncatedFilesReadMissingNumbersAsZeroOrFailAtTheNextFace) {
    const struct {
        const char* name;
        std::string text;
        // Missing vertices alone do not fail: three declared and one read still gives true. A
        // declared face that is missing or cut short gives false. The cut face 3 2 1 is not
        // completed with a zero, which would have given {2, 1, 0}, whereas the vertex 4 5 becomes
        // {4, 5, 0}.
        bool ok;
        std::vector<Vec3> points;
        std::vector<Triangle> faces;
    } rows[] = {
        {"empty file", "", true, {}, {}},
        {"keyword only", "OFF", true, {}, {}},
        {"ends inside a vertex", "OFF 2 0 0\n1 2 3\n4 5", true, {{1, 2, 3}, {4, 5, 0}}, {}},
        {"ends before the faces",
         "OFF 3 1 0\n1 0 0\n0 1 0\n0 0 1\n",
         false,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {}},
        {"ends inside a face",
         "OFF 3 2 0\n1 0 0 0 1 0 0 0 1\n3 0 1 2\n3 2 1",
         false,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {{0, 1, 2}}},
        {"ends inside the vertex list", "OFF 4 1 0\n1 0 0\n0 1 0\n", false, {{1, 0, 0}, {0, 1, 0}}, {}},
        {"stops at text in the vertex list", "OFF 3 0 0\n1 2 3\nabc\n", true, {{1, 2, 3}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetAdjacencyMesh();
        EXPECT_EQ(importText(row.text), row.ok);
        EXPECT_EQ(positions(), row.points);
        EXPECT_EQ(faces(), row.faces);
    }
}

TEST_F(OffImport, HugeCountsDoNotOutgrowTheFile) {
    // Storage must follow the numbers present, not the declared count: 2000000000 positions of
    // three doubles would take 48 GB.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        std::size_t vertices, faces;
    } rows[] = {
        {"vertex count", "OFF 2000000000 1 0\n0 0 0\n1 0 0\n", false, 2, 0},
        {"vertex count, no faces", "OFF 2147483647 0 0\n0 0 0\n", true, 1, 0},
        {"vertex count before text", "OFF 2000000000 0 0\n0 0 0\n# no more numbers", true, 1, 0},
        {"face count", "OFF 3 2000000000 0\n0 0 0 1 0 0 0 1 0\n3 0 1 2\n", false, 3, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetAdjacencyMesh();
        EXPECT_EQ(importText(row.text), row.ok);
        EXPECT_EQ(workingMesh().vertices.size(), row.vertices);
        EXPECT_EQ(workingMesh().faceList.count(), row.faces);
    }
}

TEST_F(OffImport, AddsToTheMeshItFinds) {
    // Takes index 0, so the file's vertices land at 1 to 3 and its face 1 2 3 names exactly those.
    // Face indices count from the start of the mesh and are not shifted.
    addVertex(9, 9, 9);
    // Index 3 is valid: the mesh holds four vertices when the face is read.
    ASSERT_TRUE(importText("OFF 3 1 0\n0 0 0 1 0 0 0 1 0\n3 1 2 3\n"));
    // The outer parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(positions(), (std::vector<Vec3>{{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(faces(), (std::vector<Triangle>{{1, 2, 3}}));
}

TEST_F(OffImport, MissingFileFailsAndAddsNothing) {
    EXPECT_FALSE(importOff(folder_.file("no-such.off")));
    EXPECT_FALSE(importOff(folder_.path())) << "a folder is not a mesh";
    // Neither is a FIFO (never waited on) nor a device.
    const std::string fifo = folder_.file("fifo.off");
    // Nothing ever writes to this FIFO, so an importer that opened it in the ordinary blocking way
    // would hang the test. Mode 0600 lets the owner read it, so permissions are not the cause of
    // the refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(importOff(fifo));
    // Reading this device never reaches an end of file.
    EXPECT_FALSE(importOff("/dev/zero"));
    EXPECT_TRUE(workingMesh().vertices.empty());
}

} // namespace
} // namespace orvenna
