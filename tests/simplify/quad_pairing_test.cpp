#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/internal_error.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/quad_pairing.h"

namespace orvenna {
namespace {

constexpr double kPi = 3.14159265358979323846;

class QuadPairing : public ::testing::Test {
protected:
    void SetUp() override { resetAdjacencyMesh(); }
    void TearDown() override { resetAdjacencyMesh(); }
};

void addVertices(const std::vector<Vec3>& points) {
    for (const Vec3& p : points)
        addVertex(p.x, p.y, p.z);
}

void addFaces(const std::vector<Triangle>& faces) {
    for (const Triangle& t : faces)
        addFace(t.a, t.b, t.c);
}

std::vector<Triangle> remainingFaces() {
    std::vector<Triangle> faces;
    for (const MeshFace* f : workingMesh().faceList)
        faces.emplace_back(f->a, f->b, f->c);
    return faces;
}

// The unit square split along its diagonal 0-2, in counter-clockwise order:
//   3---2
//   | / |
//   0---1
const std::vector<Vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Triangle> kSquareFaces = {{0, 1, 2}, {0, 2, 3}};

TEST_F(QuadPairing, UnitSquareAcrossItsDiagonalCostsOneAndBecomesOneQuad) {
    addVertices(kSquare);
    addFaces(kSquareFaces);
    MeshEdge* diagonal = findEdge(0, 2);
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(quadCost(diagonal), 1.0);

    pairTrianglesIntoQuads();
    // The shared edge runs 2 -> 0 (the side (c, a) of the first face); the quad starts
    // there and keeps the faces' counter-clockwise orientation.
    EXPECT_EQ(workingMesh().quadList, (std::vector<Quad>{Quad(2, 3, 0, 1)}));
    EXPECT_TRUE(workingMesh().faceList.empty());
    EXPECT_TRUE(workingMesh().edgeList.empty()) << "every edge lost its last face";
}

// The square with corner 3 turned about the diagonal 0-2 by the given angle: the two
// face normals then meet at that angle.
std::vector<Vec3> foldedSquare(double degrees) {
    const double a = degrees * kPi / 180.0;
    const double h = std::sqrt(0.5); // distance of corner 3 from the diagonal
    const Vec3 mid(0.5, 0.5, 0);
    const Vec3 across(-std::sqrt(0.5), std::sqrt(0.5), 0); // unit, from the diagonal to 3
    const Vec3 up(0, 0, 1);
    const Vec3 corner = mid + across * (h * std::cos(a)) + up * (h * std::sin(a));
    return {kSquare[0], kSquare[1], kSquare[2], corner};
}

TEST_F(QuadPairing, FoldAcrossTheDiagonalBeyondAbout26DegreesIsRefused) {
    const struct {
        double degrees;
        bool paired;
    } rows[] = {{0, true}, {10, true}, {25, true}, {26, false}, {45, false}, {90, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.degrees);
        resetAdjacencyMesh();
        addVertices(foldedSquare(row.degrees));
        addFaces(kSquareFaces);
        pairTrianglesIntoQuads();
        EXPECT_EQ(workingMesh().quadList.size(), row.paired ? 1u : 0u);
        EXPECT_EQ(workingMesh().faceList.count(), row.paired ? 0u : 2u);
    }
}

// A planar rhombus with unit sides and the given corner angle at vertex 0, split along
// one of its diagonals.
//   3-----2
//    \     \       (corner angle at 0 and 2)
//     0-----1
std::vector<Vec3> rhombus(double degrees) {
    const double a = degrees * kPi / 180.0;
    const Vec3 side(std::cos(a), std::sin(a), 0);
    return {{0, 0, 0}, {1, 0, 0}, Vec3(1, 0, 0) + side, side};
}

TEST_F(QuadPairing, RhombusOf70DegreesIsPairedAndOf60DegreesRefused) {
    // Diagonals of a unit rhombus with corner angle a: 2 + 2 cos a and 2 - 2 cos a
    // (squared), so the cost is (1 + cos a) / (1 - cos a): about 2.04 for 70 degrees.
    // At 60 degrees every corner quotient is sin^2(60) sin^2(120) = 0.5625 <= 0.64.
    const struct {
        const char* name;
        double degrees;
        std::vector<Triangle> faces;
        int a, b; // the shared diagonal
        bool paired;
    } rows[] = {
        {"70/110 across the long diagonal", 70, {{0, 1, 2}, {0, 2, 3}}, 0, 2, true},
        {"70/110 across the short diagonal", 70, {{0, 1, 3}, {1, 2, 3}}, 1, 3, true},
        {"80/100", 80, {{0, 1, 2}, {0, 2, 3}}, 0, 2, true},
        {"60/120 across the long diagonal", 60, {{0, 1, 2}, {0, 2, 3}}, 0, 2, false},
        {"60/120 across the short diagonal", 60, {{0, 1, 3}, {1, 2, 3}}, 1, 3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetAdjacencyMesh();
        addVertices(rhombus(row.degrees));
        addFaces(row.faces);
        MeshEdge* diagonal = findEdge(row.a, row.b);
        ASSERT_NE(diagonal, nullptr);
        const double c = std::cos(row.degrees * kPi / 180.0);
        EXPECT_NEAR(quadCost(diagonal), row.paired ? (1 + c) / (1 - c) : -1.0, 1e-12);
        pairTrianglesIntoQuads();
        EXPECT_EQ(workingMesh().quadList.size(), row.paired ? 1u : 0u);
    }
}

TEST_F(QuadPairing, NonConvexPairCostsMinusOneAndStaysTriangles) {
    // The second face's corner 3 lies so far right that the quad 0, 2, 1, 3 turns back
    // at corner 1 (an arrowhead).
    addVertices({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, -0.5, 0}});
    addFaces({{0, 1, 2}, {0, 3, 1}});
    MeshEdge* shared = findEdge(0, 1);
    ASSERT_EQ(shared->faces.size(), 2u);
    EXPECT_EQ(quadCost(shared), -1.0);
    pairTrianglesIntoQuads();
    EXPECT_TRUE(workingMesh().quadList.empty());
    EXPECT_EQ(remainingFaces(), (std::vector<Triangle>{{0, 1, 2}, {0, 3, 1}}));
}

TEST_F(QuadPairing, BoundaryEdgesAreNeverPaired) {
    addVertices(kSquare);
    addFace(0, 1, 2);
    pairTrianglesIntoQuads();
    EXPECT_TRUE(workingMesh().quadList.empty());
    EXPECT_EQ(remainingFaces(), (std::vector<Triangle>{{0, 1, 2}}));
    EXPECT_THROW(quadCost(findEdge(0, 2)), InternalError) << "one face has no quad";
}

TEST_F(QuadPairing, DisagreeingEndVertexNormalsAreNotPaired) {
    // The square, and at each end of its diagonal a wall (touching only that vertex)
    // that tilts the vertex normal: (-1, 0, 2) at 0 and (1, 0, 2) at 2, agreement 0.6.
    // The two square faces stay coplanar and would make a perfect quad.
    const struct {
        const char* name;
        bool walls;
    } rows[] = {{"flat square", false}, {"walls at both diagonal ends", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetAdjacencyMesh();
        addVertices(kSquare);
        addVertices({{0, -1, 1}, {0, -1, -1}, {1, 2, 1}, {1, 2, -1}});
        addFaces(kSquareFaces);
        if (row.walls) addFaces({{0, 5, 4}, {2, 7, 6}});
        EXPECT_NEAR(normalAgreement(findEdge(0, 2)), row.walls ? 0.6 : 1.0, 1e-12);
        pairTrianglesIntoQuads();
        EXPECT_EQ(workingMesh().quadList.size(), row.walls ? 0u : 1u);
    }
}

//   1-------3
//    \    /  \        T1 = (0, 2, 1), T2 = (2, 3, 1), T3 = (2, 4, 3)
//     \  /    \       T1 + T2 cost 1.8; T2 + T3 cost 3.94 / 2.5 = 1.576
//  0---2-------4
TEST_F(QuadPairing, StripPairsTheSquarestPairFirstAndEachTriangleOnce) {
    addVertices({{0, 0, 0}, {0.5, 1.5, 0}, {1, 0, 0}, {1.5, 1.5, 0}, {1.8, 0, 0}});
    addFaces({{0, 2, 1}, {2, 3, 1}, {2, 4, 3}});
    EXPECT_NEAR(quadCost(findEdge(1, 2)), 1.8, 1e-12);
    EXPECT_NEAR(quadCost(findEdge(2, 3)), 3.94 / 2.5, 1e-12);
    pairTrianglesIntoQuads();
    EXPECT_EQ(workingMesh().quadList, (std::vector<Quad>{Quad(2, 4, 3, 1)}));
    EXPECT_EQ(remainingFaces(), (std::vector<Triangle>{{0, 2, 1}}));
}

TEST_F(QuadPairing, GridOfSquaresBecomesOneQuadPerSquare) {
    // 3 x 2 unit squares, each split along a diagonal that alternates, so that every
    // triangle has one partner of cost 1 and the cross pairs are worse.
    const int nx = 3;
    const int ny = 2;
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x)
            addVertex(x, y, 0);
    auto at = [&](int x, int y) { return x + y * (nx + 1); };
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            const int a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
            if ((x + y) % 2 == 0) {
                addFaces({{a, b, c}, {a, c, d}});
            } else {
                addFaces({{a, b, d}, {b, c, d}});
            }
        }
    }
    pairTrianglesIntoQuads();
    EXPECT_TRUE(workingMesh().faceList.empty());
    ASSERT_EQ(workingMesh().quadList.size(), 6u);
    for (const Quad& q : workingMesh().quadList) {
        // Four distinct corners of one unit square, in counter-clockwise order.
        double area = 0;
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = workingMesh().vertices[q[k]].position;
            const Vec3& n = workingMesh().vertices[q[(k + 1) % 4]].position;
            area += p.x * n.y - n.x * p.y;
        }
        EXPECT_EQ(area / 2, 1.0);
    }
}

TEST_F(QuadPairing, CostIsCachedUntilTheNextPairingSortsAgain) {
    addVertices(kSquare);
    addFaces(kSquareFaces);
    MeshEdge* diagonal = findEdge(0, 2);
    ASSERT_EQ(quadCost(diagonal), 1.0);
    // Pull corner 3 across the diagonal: the pair is no longer convex.
    workingMesh().vertices[3].position = Vec3(0.9, 0.2, 0);
    EXPECT_EQ(quadCost(diagonal), 1.0) << "cached";
    pairTrianglesIntoQuads();
    EXPECT_TRUE(workingMesh().quadList.empty()) << "the pairing recomputes every cost";
}

TEST_F(QuadPairing, DuplicateFaceHasNoSecondOppositeVertex) {
    addVertices(kSquare);
    addFaces({{0, 1, 2}, {0, 1, 2}});
    EXPECT_THROW(quadCost(findEdge(0, 2)), InternalError);
    EXPECT_THROW(pairTrianglesIntoQuads(), InternalError);
    EXPECT_EQ(workingMesh().faceList.count(), 2u) << "nothing merged";
}

} // namespace
} // namespace orvenna
