#include <gtest/gtest.h>

#include <cmath>

#include "geometry/crt_rand.h"
#include "shapes/combine_shape.h"
#include "support/mesh_checks.h"
#include "support/stroke_chain.h"

namespace orvenna {
namespace {

using testing_support::circleAt;
using testing_support::StrokeChain;

// An input with a constant field and colour.
class ConstantShape : public Shape {
public:
    ConstantShape(double value, double grey) : value_(value), grey_(grey) {}
    double valueAt(const Vec3&) override { return value_; }
    void colourAt(const Vec3&, double& r, double& g, double& b) override { r = g = b = grey_; }
    void colourAtCell(std::int32_t, std::int32_t, std::int32_t, double& r, double& g, double& b) override {
        r = g = b = grey_;
    }

private:
    double value_;
    double grey_;
};

struct Combined {
    ConstantShape a, b;
    CombineShape node;
    Combined(double fa, double fb, std::int32_t mode) : a(fa, 0.1), b(fb, 0.9) {
        node.setInputA(&a);
        node.setInputB(&b);
        node.setMode(mode);
    }
    ~Combined() {
        node.setInputA(nullptr);
        node.setInputB(nullptr);
    }
};

TEST(CombineShape, ModeTable) {
    const struct {
        std::int32_t mode;
        double fa, fb, expected;
    } rows[] = {
        {0, 0.3, -0.2, 0.3}, {1, 0.3, -0.2, -0.2}, {2, 0.3, 0.2, -0.3}, {2, 0.9, 0.2, -0.5},
        {3, 0.2, -0.5, 0.2}, {3, 0.2, 0.4, -0.4}, {4, 0.3, 0.4, 0.3},  {5, 0.3, 0.4, 0.4},
        {7, 0.3, 0.4, -0.5}, {-1, 0.3, 0.4, -0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        Combined c(row.fa, row.fb, row.mode);
        // A point off the lattice is evaluated by valueAt; a node by valueAtCell.
        EXPECT_DOUBLE_EQ(c.node.valueAt(Vec3(0.0123, 0.2, 0.3)), row.expected);
        EXPECT_DOUBLE_EQ(c.node.valueAtCell(1, 2, 3), row.expected);
    }
}

TEST(CombineShape, UnionWithEmptySpaceIsTheOtherField) {
    Combined c(0.37, -0.5, 0);
    EXPECT_EQ(c.node.valueAt(Vec3(0.1, 0.1, 0.1)), 0.37);
}

TEST(CombineShape, OneInputIsReadWhateverTheMode) {
    for (std::int32_t mode : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(mode);
        ConstantShape only(0.25, 0.5);
        CombineShape node;
        node.setMode(mode);
        node.setInputB(&only);
        EXPECT_EQ(node.valueAt(Vec3(0.3, 0.01, 0)), 0.25);
        node.setInputB(nullptr);
    }
    CombineShape none;
    EXPECT_EQ(none.valueAt(Vec3()), -0.5);
    none.setMode(4);
    EXPECT_EQ(none.valueAt(Vec3()), -0.5) << "mode 4 without input A";
}

TEST(CombineShape, ColourOfTheNearerInputAndEmptySpaceNeverWins) {
    const struct {
        double fa, fb, expected;
    } rows[] = {
        {-0.2, 0.1, 0.9},  // |fA| is not below |fB|: B
        {0.05, 0.3, 0.1},  // A nearer
        {-0.5, 0.01, 0.9}, // A is empty space
        {0.4, -0.5, 0.1},  // B is empty space
        {-0.5, -0.5, 0.5}, // both: the mean
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fa);
        Combined c(row.fa, row.fb, 0);
        double r, g, b;
        c.node.colourAt(Vec3(0.0123, 0.2, 0.3), r, g, b);
        EXPECT_DOUBLE_EQ(r, row.expected);
    }
    // On a lattice node the colour comes from colourAtCell: B unless |fB| > |fA|.
    Combined onNode(0.05, 0.3, 0);
    double r, g, b;
    onNode.node.colourAt(Vec3(0.025, 0.05, 0.075), r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.1);
    Combined mode4(0.05, 0.3, 4);
    mode4.node.colourAt(Vec3(0.0123, 0, 0), r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.1);
}

TEST(CombineShape, SettingTheSameModeDoesNotInvalidate) {
    ConstantShape a(0.1, 0.1);
    CombineShape node;
    node.setInputA(&a);
    node.mesh();
    ASSERT_EQ(node.level(), 1);
    node.setMode(0);
    EXPECT_EQ(node.level(), 1);
    node.setMode(1);
    EXPECT_EQ(node.level(), 0);
    node.setInputA(nullptr);
}

TEST(CombineShape, ModeSevenBuildsNoSurface) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(), 0.4));
    StrokeChain second(circleAt(Vec3(0.3, 0, 0), 0.4), Quaternion(), &first.history);
    second.history.setMode(7);
    second.history.ensureLevel(2);
    EXPECT_TRUE(second.history.mesh().positions.empty());
}

// Whether the vertical line through (x, y) meets a triangle of the mesh.
bool lineAlongZHits(const DisplayMesh& m, double x, double y) {
    for (const Triangle& t : m.triangles) {
        const Vec3 &a = m.positions[t.a], &b = m.positions[t.b], &c = m.positions[t.c];
        const double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(CombineShape, FinalUnionOfTwoOverlappingCirclesIsOneClosedSurface) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.35));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.35), Quaternion(), &first.history);
    second.history.ensureLevel(2);
    const DisplayMesh& mesh = second.history.mesh();
    const auto report = testing_support::manifoldReport(mesh.triangles);
    EXPECT_EQ(report.openEdges, 0u);
    EXPECT_EQ(report.crowdedEdges, 0u);
    EXPECT_EQ(report.eulerCharacteristic, 2) << "one closed surface of genus 0";
    EXPECT_TRUE(lineAlongZHits(mesh, 0.0, 0.0)) << "the overlap is solid";
}

TEST(CombineShape, PreviewShowsBothSurfacesWhateverTheMode) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.35));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.35), Quaternion(), &first.history);
    second.history.setMode(2);
    const std::size_t both = first.history.mesh().positions.size() + second.stroke.mesh().positions.size();
    EXPECT_EQ(second.history.mesh().positions.size(), both);
}

TEST(CombineShape, DifferenceCarvesTheNewerStrokeOutOfTheOlder) {
    resetCrtRand();
    StrokeChain older(circleAt(Vec3(0, 0, 0), 0.5));
    StrokeChain newer(circleAt(Vec3(0.35, 0, 0), 0.3), Quaternion(), &older.history);
    newer.history.setMode(2); // B (the older object) minus A (the new stroke)
    newer.history.ensureLevel(2);
    const DisplayMesh& mesh = newer.history.mesh();
    ASSERT_FALSE(mesh.triangles.empty());
    EXPECT_FALSE(lineAlongZHits(mesh, 0.4, 0.0)) << "the carved region is empty";
    EXPECT_TRUE(lineAlongZHits(mesh, -0.3, 0.0)) << "the rest of the older solid stays";
    const auto report = testing_support::manifoldReport(mesh.triangles);
    EXPECT_EQ(report.openEdges, 0u);
}

TEST(CombineShape, IntersectionKeepsOnlyTheOverlap) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.35));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.35), Quaternion(), &first.history);
    second.history.setMode(1);
    second.history.ensureLevel(2);
    Box3 box;
    box.addPoints(second.history.mesh().positions);
    ASSERT_TRUE(box.isValid());
    EXPECT_GT(box.min.x, -0.2);
    EXPECT_LT(box.max.x, 0.2);
    EXPECT_TRUE(lineAlongZHits(second.history.mesh(), 0.0, 0.0));
}

TEST(CombineShape, UnionWhoseSolidsAllVanishFailsButAnEmptyIntersectionIsAResult) {
    const double cell = 1.0 / 40;
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.3));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.3), Quaternion(), &first.history);
    // Both solids squeezed between two planes of lattice nodes (see PlacedShape).
    for (StrokeChain* c : {&first, &second}) {
        c->placed.setDepthScale(1e-5);
        c->placed.setDepthOffset(0.5 * cell);
    }
    ASSERT_FALSE(second.history.mesh().positions.empty());
    EXPECT_THROW(second.history.ensureLevel(kLevelFinal), VanishedSurface);

    // Disjoint solids: their intersection is empty, and that is not a failure.
    resetCrtRand();
    StrokeChain left(circleAt(Vec3(-0.5, 0, 0), 0.2));
    StrokeChain right(circleAt(Vec3(0.5, 0, 0), 0.2), Quaternion(), &left.history);
    right.history.setMode(1);
    EXPECT_NO_THROW(right.history.ensureLevel(kLevelFinal));
    EXPECT_TRUE(right.history.mesh().positions.empty());
}

TEST(CombineShape, ExportedSpheresAreThoseInsideTheCombinedSolid) {
    resetCrtRand();
    StrokeChain older(circleAt(Vec3(0, 0, 0), 0.5));
    StrokeChain newer(circleAt(Vec3(0.35, 0, 0), 0.3), Quaternion(), &older.history);
    newer.history.mesh(); // the blobs find their spheres when they build
    std::vector<Vec3> unionCentres, carvedCentres;
    std::vector<float> r1, r2;
    newer.history.exportSpheres(unionCentres, r1);
    newer.history.setMode(2);
    newer.history.exportSpheres(carvedCentres, r2);
    EXPECT_EQ(unionCentres.size(), r1.size());
    EXPECT_EQ(carvedCentres.size(), r2.size());
    EXPECT_LT(carvedCentres.size(), unionCentres.size());
    for (const Vec3& c : carvedCentres) EXPECT_GE(newer.history.sample(c), 0.0);
}

} // namespace
} // namespace orvenna
