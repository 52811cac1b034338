// The weld that ends every decimation, on the neighbourhoods where it once glued two
// sheets of a surface: tests/data/welds/<name>.off is cut (a few rings of faces) from
// a decimation's output, the weld's own input, of the letter A traced with its hole
// (testing_support::drawnPictures) at 60 and 100 cells per unit. Marching cubes left
// the sheets within the weld's reach (1e-4) where they pass a lattice node closely.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "simplify/decimation_weld.h"
#include "support/mesh_checks.h"

namespace orvenna {
namespace {

using testing_support::meshTopology;
using testing_support::selfIntersections;

DisplayMesh readOff(const std::string& name) {
    const std::string path = std::string(ORVENNA_TEST_DATA_DIR) + "/welds/" + name + ".off";
    std::ifstream in(path);
    DisplayMesh mesh;
    std::string keyword;
    std::size_t vertices = 0, faces = 0, edges = 0;
    in >> keyword >> vertices >> faces >> edges;
    for (std::size_t i = 0; in && i < vertices; ++i) {
        double x = 0, y = 0, z = 0;
        in >> x >> y >> z;
        mesh.positions.emplace_back(x, y, z);
    }
    for (std::size_t i = 0; in && i < faces; ++i) {
        int corners = 0, a = 0, b = 0, c = 0;
        in >> corners >> a >> b >> c;
        EXPECT_EQ(corners, 3);
        mesh.triangles.emplace_back(a, b, c);
    }
    EXPECT_TRUE(in && keyword == "OFF") << path << " cannot be read whole";
    return mesh;
}

bool holds(const DisplayMesh& mesh, const Vec3& p) {
    for (const Vec3& q : mesh.positions)
        if (q == p) return true;
    return false;
}

struct WeldFixture {
    const char* name;
    std::size_t plainVertices;   // after the plain weld
    std::size_t guardedVertices; // after the weld that refuses folds and crossings
};

TEST(DecimationWeld, NearlyTouchingSheetsAreNotGluedIntoEdgesOfMoreThanTwoFaces) {
    for (const WeldFixture row : {WeldFixture{"letter_a_60", 57, 59}, WeldFixture{"letter_a_100", 11, 12}}) {
        SCOPED_TRACE(row.name);
        const DisplayMesh input = readOff(row.name);
        ASSERT_FALSE(input.triangles.empty());
        const SurfaceTopology before = meshTopology(input);
        // A piece cut out of a closed surface: open at its rim only.
        EXPECT_EQ(before.crowdedEdges + before.repeatedFaces + before.pinchedVertices + before.badFaces, 0)
            << describeSurface(before);
        EXPECT_TRUE(selfIntersections(input).empty());

        DisplayMesh plain = input;
        weldCoincidentVertices(plain);
        const SurfaceTopology glued = meshTopology(plain);
        EXPECT_GT(glued.crowdedEdges, 0) << "the fixture no longer shows the fault: " << describeSurface(glued);
        EXPECT_EQ(plain.positions.size(), row.plainVertices);

        DisplayMesh welded = input;
        weldCoincidentVerticesWithoutFolds(welded);
        const SurfaceTopology after = meshTopology(welded);
        EXPECT_EQ(after.crowdedEdges, 0) << describeSurface(after);
        EXPECT_EQ(after.repeatedFaces, 0) << describeSurface(after);
        EXPECT_EQ(after.pinchedVertices, 0) << describeSurface(after);
        EXPECT_EQ(after.misorientedEdges, 0) << describeSurface(after);
        EXPECT_EQ(after.openEdges, before.openEdges) << describeSurface(after);
        EXPECT_TRUE(selfIntersections(welded).empty());
        EXPECT_EQ(welded.positions.size(), row.guardedVertices);
    }
}

TEST(DecimationWeld, AMergeThatWouldPushOneSheetThroughTheOtherIsRefused) {
    // At 100 cells per unit vertex 1 lies within reach of vertex 0 along an edge of
    // theirs; the fold rules let that merge pass, but moving vertex 1's faces onto
    // vertex 0 would make them cross the other sheet (vertex 3's), so vertex 1 stays.
    const DisplayMesh input = readOff("letter_a_100");
    ASSERT_GT(input.positions.size(), 3u);
    DisplayMesh plain = input;
    weldCoincidentVertices(plain);
    EXPECT_FALSE(holds(plain, input.positions[1]));
    EXPECT_FALSE(selfIntersections(plain).empty());

    DisplayMesh welded = input;
    weldCoincidentVerticesWithoutFolds(welded);
    EXPECT_TRUE(holds(welded, input.positions[0]));
    EXPECT_TRUE(holds(welded, input.positions[1]));
    EXPECT_TRUE(selfIntersections(welded).empty());
}

// An octahedron whose edge 0-1 is split by a vertex s 5e-5 from vertex 0: welding s
// into 0 folds nothing, so the result is the plain weld's, the octahedron again.
TEST(DecimationWeld, AMergeThatFoldsNothingIsThePlainWelds) {
    DisplayMesh m;
    m.positions = {Vec3(1, 0, 0),  Vec3(0, 1, 0),  Vec3(-1, 0, 0),      Vec3(0, -1, 0),
                   Vec3(0, 0, 1),  Vec3(0, 0, -1), Vec3(1 - 5e-5, 5e-5, 0)};
    // The faces of edge 0-1, (0, 1, 4) and (1, 0, 5), split at s = 6.
    m.triangles = {{0, 6, 4}, {6, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4},
                   {6, 0, 5}, {1, 6, 5}, {2, 1, 5}, {3, 2, 5}, {0, 3, 5}};
    m.red.assign(m.positions.size(), 1.0f);
    DisplayMesh plain = m;
    weldCoincidentVertices(plain);
    weldCoincidentVerticesWithoutFolds(m);
    EXPECT_EQ(m.triangles, plain.triangles);
    EXPECT_EQ(m.positions, plain.positions);
    EXPECT_EQ(m.positions.size(), 6u);
    EXPECT_EQ(m.triangles.size(), 8u);
    EXPECT_TRUE(m.red.empty());
    const SurfaceTopology t = meshTopology(m);
    EXPECT_TRUE(t.closedTwoManifold()) << describeSurface(t);
}

} // namespace
} // namespace orvenna
