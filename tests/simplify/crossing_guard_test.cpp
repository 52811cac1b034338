// The decimation's refusal of collapses and flips that would make the surface cross
// itself. Each fixture is the neighbourhood (four rings) of the move that made a
// final surface cross itself before the refusal, cut from the working mesh just
// before that move: tests/data/crossings/<name>.txt holds the move ("collapse" or
// "flip" and the edge's ends), the vertex and face counts, the positions (hexadecimal
// floating point, exact) and the faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "simplify/adjacency_mesh.h"
#include "simplify/crossing_guard.h"
#include "simplify/decimate.h"
#include "support/mesh_checks.h"

namespace orvenna {
namespace {

struct MoveFixture {
    std::string move;
    std::int32_t from = -1;
    std::int32_t to = -1;
    DisplayMesh mesh;
};

MoveFixture readFixture(const std::string& name) {
    const std::string path = std::string(ORVENNA_TEST_DATA_DIR) + "/crossings/" + name + ".txt";
    MoveFixture fixture;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path;
        return fixture;
    }
    char move[16] = {};
    std::size_t vertices = 0, faces = 0;
    bool ok =
        std::fscanf(file, "%15s %d %d %zu %zu", move, &fixture.from, &fixture.to, &vertices, &faces) == 5;
    fixture.move = move;
    for (std::size_t i = 0; ok && i < vertices; ++i) {
        double x, y, z;
        ok = std::fscanf(file, "%la %la %la", &x, &y, &z) == 3;
        fixture.mesh.positions.emplace_back(x, y, z);
    }
    for (std::size_t i = 0; ok && i < faces; ++i) {
        int a, b, c;
        ok = std::fscanf(file, "%d %d %d", &a, &b, &c) == 3;
        fixture.mesh.triangles.emplace_back(a, b, c);
    }
    std::fclose(file);
    EXPECT_TRUE(ok) << path << " is cut short";
    return fixture;
}

void load(const DisplayMesh& mesh) {
    resetAdjacencyMesh();
    for (const Vec3& p : mesh.positions)
        addVertex(p.x, p.y, p.z);
    for (const Triangle& t : mesh.triangles)
        addFace(t.a, t.b, t.c);
}

DisplayMesh readBack() {
    DisplayMesh mesh;
    for (const MeshVertex& v : workingMesh().vertices)
        mesh.positions.push_back(v.position);
    for (const MeshFace* f : workingMesh().faceList)
        mesh.triangles.emplace_back(f->a, f->b, f->c);
    return mesh;
}

Vec3 unitNormal(const DisplayMesh& mesh, const Triangle& t) {
    const Vec3 u = mesh.positions[t.b] - mesh.positions[t.a];
    const Vec3 v = mesh.positions[t.c] - mesh.positions[t.a];
    const Vec3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length > 0.0 ? n / length : n;
}

// mesh with the edge a-b collapsed into its midpoint as collapseEdge does it: faces
// naming both ends dropped, the others renamed to the new vertex (appended). Also
// returns the least cosine between a renamed face's normal and its normal before.
DisplayMesh collapsedByHand(const DisplayMesh& mesh, std::int32_t a, std::int32_t b, double& leastCosine) {
    DisplayMesh out = mesh;
    const auto m = static_cast<std::int32_t>(out.positions.size());
    out.positions.push_back(scaled(sum(mesh.positions[a], mesh.positions[b]), 0.5));
    out.triangles.clear();
    leastCosine = 1.0;
    for (const Triangle& t : mesh.triangles) {
        Triangle renamed = t;
        int hits = 0;
        for (int k = 0; k < 3; ++k)
            if (t[k] == a || t[k] == b) {
                renamed[k] = m;
                ++hits;
            }
        if (hits == 2) continue;
        out.triangles.push_back(renamed);
        if (hits == 1)
            leastCosine = std::min(leastCosine, dot(unitNormal(mesh, t), unitNormal(out, renamed)));
    }
    return out;
}

class CrossingGuardTest : public ::testing::Test {
  protected:
    void TearDown() override { resetAdjacencyMesh(); }
};

// Which fixtures the cheap guard (refuse a move that turns a face by more than 90
// degrees) would have caught: two of the four moves turn no face that far.
struct FixtureRow {
    const char* name;
    bool turnsAFaceOver;
};

TEST_F(CrossingGuardTest, CollapsesThatWouldCrossANearbyFaceAreRefusedAndChangeNothing) {
    for (const FixtureRow row :
         {FixtureRow{"teddy80_collapse", true}, FixtureRow{"fish_picture_collapse", false}}) {
        SCOPED_TRACE(row.name);
        const MoveFixture fixture = readFixture(row.name);
        ASSERT_EQ(fixture.move, "collapse");
        EXPECT_TRUE(testing_support::selfIntersections(fixture.mesh).empty()) << "the neighbourhood is clean";
        load(fixture.mesh);
        MeshEdge* edge = findEdge(fixture.from, fixture.to);
        ASSERT_NE(edge, nullptr);
        // What the collapse does first, then the collapse by hand: it would cross.
        dissolveValenceThree(edge);
        const DisplayMesh dissolved = readBack();
        edge = findEdge(fixture.from, fixture.to);
        ASSERT_NE(edge, nullptr);
        double leastCosine = 1.0;
        const DisplayMesh crossed = collapsedByHand(dissolved, fixture.from, fixture.to, leastCosine);
        EXPECT_FALSE(testing_support::selfIntersections(crossed).empty());
        EXPECT_EQ(leastCosine < 0.0, row.turnsAFaceOver) << "least cosine " << leastCosine;

        EXPECT_FALSE(collapseWouldFold(edge)) << "the fold rules alone let it pass";
        EXPECT_TRUE(collapseWouldCross(edge));
        EXPECT_FALSE(collapseEdge(edge));
        EXPECT_TRUE(edge->collapseRefused);
        const DisplayMesh after = readBack();
        EXPECT_EQ(after.triangles, dissolved.triangles);
        EXPECT_TRUE(testing_support::samePositionBits(after.positions, dissolved.positions));
    }
}

TEST_F(CrossingGuardTest, SliverFlipsThatWouldCrossANearbyFaceArePassedOver) {
    for (const FixtureRow row : {FixtureRow{"teddy_flip", false}, FixtureRow{"twelve_flip", false}}) {
        SCOPED_TRACE(row.name);
        const MoveFixture fixture = readFixture(row.name);
        ASSERT_EQ(fixture.move, "flip");
        EXPECT_TRUE(testing_support::selfIntersections(fixture.mesh).empty()) << "the neighbourhood is clean";
        load(fixture.mesh);
        MeshEdge* edge = findEdge(fixture.from, fixture.to);
        ASSERT_NE(edge, nullptr);
        EXPECT_FALSE(flipWouldFold(edge)) << "the fold rule alone lets it pass";
        EXPECT_TRUE(flipWouldCross(edge));

        // The flip done anyway crosses, although it turns no face over.
        std::vector<Triangle> old(fixture.mesh.triangles.begin(), fixture.mesh.triangles.end());
        flipEdge(edge);
        const DisplayMesh flipped = readBack();
        EXPECT_FALSE(testing_support::selfIntersections(flipped).empty());
        double leastCosine = 1.0;
        for (const Triangle& t : flipped.triangles) {
            if (std::find(old.begin(), old.end(), t) != old.end()) continue;
            for (const Triangle& o : old) {
                int shared = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        shared += t[i] == o[j];
                const bool removed = std::find(flipped.triangles.begin(), flipped.triangles.end(), o) ==
                                     flipped.triangles.end();
                if (removed && shared == 2)
                    leastCosine =
                        std::min(leastCosine, dot(unitNormal(flipped, t), unitNormal(fixture.mesh, o)));
            }
        }
        EXPECT_EQ(leastCosine < 0.0, row.turnsAFaceOver) << "least cosine " << leastCosine;
    }
}

TEST_F(CrossingGuardTest, DecimatingAFixtureLeavesNoCrossingAndEqualsThePlainDecimation) {
    for (const char* name : {"teddy80_collapse", "fish_picture_collapse", "teddy_flip", "twelve_flip"}) {
        SCOPED_TRACE(name);
        const MoveFixture fixture = readFixture(name);
        for (const double ratio : {0.4, 0.1}) {
            DisplayMesh plain = fixture.mesh;
            decimatePlain(plain, ratio);
            DisplayMesh fast = fixture.mesh;
            decimate(fast, ratio);
            EXPECT_EQ(fast.triangles, plain.triangles);
            EXPECT_TRUE(testing_support::samePositionBits(fast.positions, plain.positions));
            EXPECT_TRUE(testing_support::selfIntersections(fast).empty()) << "at ratio " << ratio;
        }
    }
}

// A square of two faces, a face (2, 4, 1) rising from it to 4 and a loose face
// (4, 5, 6) at height 0.5 hanging from 4. A planned face standing on the side 3-0
// passes through (4, 5, 6).
TEST_F(CrossingGuardTest, PlannedFacesAreAskedAgainstEveryCurrentFaceTheyMayMeet) {
    //  3 --- 2
    //  |   / |   (2, 4, 1) rises to 4 = (0.5, 0.5, 0.5)
    //  0 --- 1
    load({});
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(0.5, 0.5, 0.5),
                          Vec3(0.1, 0.2, 0.5), Vec3(0.1, 0.6, 0.5), Vec3(0.1, 0.2, 0.7), Vec3(0.1, 0.6, 0.7),
                          Vec3(0.5, 0.5, 0.7)})
        addVertex(p.x, p.y, p.z);
    addFace(0, 1, 2);
    addFace(0, 2, 3);
    MeshFace* hanging = addFace(4, 5, 6);
    addFace(2, 4, 1);
    const PlannedFace up{{3, kPlannedVertex, 0}, {Vec3(0, 1, 0), Vec3(0.3, 0.3, 1.0), Vec3(0, 0, 0)}};
    EXPECT_TRUE(plannedFacesCrossNearby({up}, {}));
    EXPECT_FALSE(plannedFacesCrossNearby({up}, {hanging})) << "a face the change removes is not asked";
    PlannedFace sharing = up;
    sharing.corners = {3, 6, 0};
    EXPECT_FALSE(plannedFacesCrossNearby({sharing}, {})) << "a face sharing a corner is a neighbour";
    PlannedFace beside = up;
    beside.points[1] = Vec3(-0.3, 0.3, 1.0);
    EXPECT_FALSE(plannedFacesCrossNearby({beside}, {})) << "leaning the other way it misses";

    // Faces removed and added after the first question: the grid follows the mesh.
    removeFace(hanging);
    EXPECT_FALSE(plannedFacesCrossNearby({up}, {}));
    addFace(9, 7, 8); // flat at height 0.7, where the planned face passes too
    EXPECT_TRUE(plannedFacesCrossNearby({up}, {}));
    // After a reset the grid is built again for the new mesh.
    load({});
    EXPECT_FALSE(plannedFacesCrossNearby({up}, {}));
}

} // namespace
} // namespace orvenna
