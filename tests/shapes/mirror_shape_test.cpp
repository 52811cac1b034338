/*
 * Checks MirrorShape against a stub input with a known field, colours and mesh, so a reflected
 * answer can be compared with the input at the mirrored point. The Mirrored fixture connects the
 * two shapes and disconnects them before destruction. The tests cover point queries, the reflected
 * surface, refused settings and an empty input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "shapes/mirror_shape.h"

namespace orvenna {
namespace {

// An input with a field that tells points apart, and a fixed one-triangle, one-quad mesh.
class MarkedShape : public Shape {
public:
    double valueAt(const Vec3& p) override { return p.x + 10 * p.y + 100 * p.z; }
    void build(ShapeLevel) override {
        mesh_.clear();
        mesh_.positions = {Vec3(0, 0, 0.5), Vec3(1, 0, 0.5), Vec3(1, 1, 0.5), Vec3(0, 1, 0.5)};
        mesh_.triangles = {{0, 1, 2}};
        mesh_.quads = {Quad(0, 1, 2, 3)};
        box_.reset();
        box_.addPoints(mesh_.positions);
    }
    void colourAt(const Vec3& p, double& r, double& g, double& b) override {
        r = p.x;
        g = p.y;
        b = p.z;
    }
};

struct Mirrored {
    MarkedShape input;
    MirrorShape mirror;
    Mirrored() { mirror.setInput(&input); }
    // This body runs before the members are destroyed, so the mirror lets go of the input while
    // both still exist.
    ~Mirrored() { mirror.setInput(nullptr); }
};

TEST(MirrorShape, DefaultPlaneIsZEqualsZero) {
    Mirrored m;
    EXPECT_EQ(m.mirror.axis(), 2);
    EXPECT_EQ(m.mirror.planeValue(), 0.0f);
    EXPECT_EQ(m.mirror.valueAt(Vec3(0.3, 0.2, 0.1)), m.input.sample(Vec3(0.3, 0.2, -0.1)));
}

TEST(MirrorShape, PlaneValueTwoOnAxisZeroReflectsAboutXEqualsOne) {
    Mirrored m;
    // The value is twice the plane's position: x goes to 2 - x, so 0.5 is read at 1.5.
    m.mirror.setPlaneValue(2.0f);
    m.mirror.setAxis(0);
    EXPECT_EQ(m.mirror.valueAt(Vec3(0.5, 1, 1)), m.input.sample(Vec3(1.5, 1, 1)));
    double r, g, b;
    m.mirror.colourAt(Vec3(0.5, 1, 1), r, g, b);
    EXPECT_EQ(r, 1.5);
}

TEST(MirrorShape, SurfaceIsReflectedWithWindingReversed) {
    Mirrored m;
    const DisplayMesh& mesh = m.mirror.mesh();
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.positions[0], Vec3(0, 0, -0.5));
    // Corner 0 stays first and the other two swap; the quad is listed backwards.
    EXPECT_EQ(mesh.triangles[0], Triangle(0, 2, 1));
    EXPECT_EQ(mesh.quads[0], Quad(3, 2, 1, 0));
    const Box3 box = m.mirror.bounds();
    EXPECT_EQ(box.min.z, -0.5);
    EXPECT_EQ(box.max.z, -0.5);
}

TEST(MirrorShape, InvalidAxesAndPlanesAreIgnored) {
    Mirrored m;
    // Building first puts the level at 1, so the last check shows whether a refused value dropped
    // the surface.
    m.mirror.mesh();
    m.mirror.setAxis(3);
    m.mirror.setAxis(-1);
    EXPECT_EQ(m.mirror.axis(), 2);
    m.mirror.setPlaneValue(std::numeric_limits<float>::quiet_NaN());
    m.mirror.setPlaneValue(std::numeric_limits<float>::infinity());
    // Finite, but too close to the stored 0 to count as a change.
    m.mirror.setPlaneValue(5e-8f);
    EXPECT_EQ(m.mirror.planeValue(), 0.0f);
    EXPECT_EQ(m.mirror.level(), 1) << "nothing invalidated";
}

TEST(MirrorShape, EmptyInputBoxLeavesTheMirrorBoxEmpty) {
    Shape empty;
    MirrorShape mirror;
    mirror.setInput(&empty);
    EXPECT_FALSE(mirror.bounds().isValid());
    mirror.setInput(nullptr);
}

} // namespace
} // namespace orvenna
