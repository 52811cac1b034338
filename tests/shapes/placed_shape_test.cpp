/*
 * Tests PlacedShape, which reads another shape and turns, tilts, thickens, scales and shifts it.
 * Most tests wrap a blob in the Placed fixture, change settings and then compare either field
 * values with the blob's own or the extents of the built meshes. The preview moves the input's
 * vertices, while the final build works on a lattice of 40 nodes per unit, so final extents are
 * compared with tolerances of a cell or more. Later tests cover refused settings, the lattice
 * cache, its work limit and the agreement between cached and single reads.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "control/work_limit.h"
#include "geometry/crt_rand.h"
#include "shapes/blob_shape.h"
#include "shapes/placed_shape.h"
#include "support/outlines.h"

namespace orvenna {
namespace {

// Lattice spacing: cell index i lies at coordinate i / 40. It also serves as the tolerance for
// surfaces built on the lattice.
constexpr double kCell = 1.0 / 40;

// A placed node reading a blob of the given outline, disconnected before destruction.
struct Placed {
    BlobShape blob;
    PlacedShape placed;
    explicit Placed(const std::vector<Vec3>& outline) {
        // Reset before the stroke is set, so the state of the random sequence at this point does
        // not depend on the tests that ran earlier.
        resetCrtRand();
        blob.setStroke(outline);
        placed.setInput(&blob);
    }
    // The input is cleared while both members are still alive; they are destroyed only after this
    // body.
    ~Placed() { placed.setInput(nullptr); }
    // Measures whatever surface the node holds now, which is the preview only if no final build
    // came first. Call it before finalBox(), which leaves the final mesh in place.
    Box3 previewBox() {
        Box3 b;
        b.addPoints(placed.mesh().positions);
        return b;
    }
    Box3 finalBox() {
        placed.ensureLevel(2);
        Box3 b;
        b.addPoints(placed.mesh().positions);
        return b;
    }
};

TEST(PlacedShape, DefaultsPassTheBlobFieldThrough) {
    Placed p(testing_support::circleOutline(0.5));
    // Points near the middle, one on lattice nodes (cells 1, 2, -3), one towards the rim and one
    // far outside. The comparison is exact, so default settings must not add even a rounding
    // error.
    const Vec3 points[] = {{0, 0, 0}, {0.1, -0.2, 0.13}, {0.025, 0.05, -0.075}, {0.44, 0.1, 0.02}, {2, 2, 2}};
    for (const Vec3& q : points) {
        SCOPED_TRACE(q.x);
        EXPECT_EQ(p.placed.valueAt(q), p.blob.sample(q));
    }
}

TEST(PlacedShape, DepthOffsetMovesTheSurfaceAlongTheViewAxis) {
    Placed base(testing_support::circleOutline(0.5));
    Placed moved(testing_support::circleOutline(0.5));
    moved.placed.setDepthOffset(0.25);
    const Box3 a = base.finalBox(), b = moved.finalBox();
    // The offset is ten whole cells; one cell of slack allows for the lattice build.
    EXPECT_NEAR(b.min.z - a.min.z, 0.25, kCell);
    EXPECT_NEAR(b.max.z - a.max.z, 0.25, kCell);
    EXPECT_NEAR(b.min.x, a.min.x, kCell);
}

TEST(PlacedShape, QuarterTurnTurnsTheSolid) {
    Placed p(testing_support::thinRectangleOutline()); // long along x, thin in z
    // A quaternion holds the cosine and sine of half the angle. For 90 degrees both are those of
    // 45 degrees, sqrt(0.5).
    const double h = std::sqrt(0.5);
    p.placed.setOrientation(Quaternion(h, 0, h, 0)); // a quarter turn about y
    // The preview must be measured first, because finalBox() raises the level and mesh() would
    // then return the final surface.
    const Box3 preview = p.previewBox();
    const Box3 box = p.finalBox();
    for (const Box3& b : {preview, box}) {
        EXPECT_GT(b.max.z - b.min.z, 1.4) << "the long axis now runs along z";
        EXPECT_LT(b.max.x - b.min.x, 0.25);
    }
}

TEST(PlacedShape, ThicknessAddsAFlatBand) {
    Placed base(testing_support::circleOutline(0.5));
    Placed thick(testing_support::circleOutline(0.5));
    thick.placed.setThickness(0.2);
    const Box3 a = base.finalBox(), b = thick.finalBox();
    // The front and back halves each move out by the thickness, so the depth grows by 2 * 0.2 =
    // 0.4.
    EXPECT_NEAR((b.max.z - b.min.z) - (a.max.z - a.min.z), 0.4, 2 * kCell);
    // Inside the band the field is the blob's middle plane.
    EXPECT_EQ(thick.placed.valueAt(Vec3(0.1, 0.1, 0.15)), thick.blob.sample(Vec3(0.1, 0.1, 0.0)));
}

// An input whose surface is a fixed mesh.
class FixedMeshShape : public Shape {
public:
    explicit FixedMeshShape(DisplayMesh m) : fixed_(std::move(m)) {}
    // Gives the same mesh at whatever level is asked for. No field is defined here, so the class
    // suits tests of moved preview vertices rather than of a final build.
    void build(ShapeLevel) override {
        mesh_.assign(fixed_);
        box_.reset();
        box_.addPoints(mesh_.positions);
    }

private:
    DisplayMesh fixed_;
};

TEST(PlacedShape, ThicknessWithDepthScale) {
    Placed p(testing_support::circleOutline(0.5));
    p.placed.setThickness(0.2);
    p.placed.setDepthScale(2.0);
    // |z| <= thickness / scale after the scale maps to the middle plane.
    EXPECT_EQ(p.placed.valueAt(Vec3(0.1, 0, 0.19)), p.blob.sample(Vec3(0.1, 0, 0.0)));
    // In the blob's depth this is 0.3 / 2 = 0.15, beyond the band's 0.2 / 2 = 0.1. The point is
    // therefore read 0.05 off the middle plane and gives another value.
    EXPECT_NE(p.placed.valueAt(Vec3(0.1, 0, 0.3)), p.blob.sample(Vec3(0.1, 0, 0.0)));
    p.placed.setThickness(-1.0);
    EXPECT_EQ(p.placed.thickness(), 0.0) << "a negative thickness is stored as 0";
}

TEST(PlacedShape, PreviewPutsMiddleVerticesOnThePositiveSide) {
    DisplayMesh m;
    // One vertex on the middle plane, one behind it and one in front. With half band 0.2 / 2 =
    // 0.1, scale 2 and offset 1 they end at z = 1.2, -0.2 and 2.2: the band is added first, then
    // the scale, then the offset.
    m.positions = {Vec3(0, 0, 0), Vec3(1, 0, -0.5), Vec3(0, 1, 0.5)};
    m.triangles = {{0, 1, 2}};
    FixedMeshShape input(m);
    PlacedShape placed;
    placed.setInput(&input);
    placed.setThickness(0.2);
    placed.setDepthScale(2.0);
    placed.setDepthOffset(1.0);
    const DisplayMesh& out = placed.mesh();
    ASSERT_EQ(out.positions.size(), 3u);
    EXPECT_DOUBLE_EQ(out.positions[0].z, (0 + 0.1) * 2 + 1.0) << "z = 0 goes to +t, never -t";
    EXPECT_DOUBLE_EQ(out.positions[1].z, (-0.5 - 0.1) * 2 + 1.0);
    EXPECT_DOUBLE_EQ(out.positions[2].z, (0.5 + 0.1) * 2 + 1.0);
    placed.setInput(nullptr);
}

TEST(PlacedShape, TiltSlopesTheDepth) {
    Placed p(testing_support::circleOutline(0.5));
    p.placed.setTiltX(0.5);
    // The blob's box is centred at the origin: the shift is 0.5 * x.
    EXPECT_NEAR(p.placed.tilt(Vec3(0.4, 0.3, 0)), 0.2, 1e-12);
    const Box3 box = p.finalBox();
    EXPECT_GT(box.max.z, 0.2 + 0.1) << "the side at x > 0 comes forward";
    // The front surface's depth grows with x.
    double zLeft = -1e9, zRight = -1e9;
    // Only a strip around y = 0 counts, and the largest z on each side picks the front surface. On
    // a symmetric blob the tilt parts the two sides by at least 0.5 * 0.4 = 0.2, so 0.15 leaves
    // two cells of slack.
    for (const Vec3& v : p.placed.mesh().positions) {
        if (std::fabs(v.y) > 0.1) continue;
        if (v.x < -0.2) zLeft = std::max(zLeft, v.z);
        if (v.x > 0.2) zRight = std::max(zRight, v.z);
    }
    EXPECT_GT(zRight - zLeft, 0.15);
}

TEST(PlacedShape, TiltFormulaWithAnOffCentreBox) {
    // A blob whose box is centred at (1, 0, 0): tilt(q) = 0.5 * (q.x - 1).
    std::vector<Vec3> outline = testing_support::circleOutline(0.4);
    for (Vec3& v : outline) v.x += 1.0;
    Placed p(outline);
    p.placed.setTiltX(0.5);
    const Box3 b = p.blob.bounds();
    // The centre is taken from the box the blob really has, since that is only near 1; the strict
    // 1e-12 comparison below would fail with a fixed 1.0.
    const double cx = (b.min.x + b.max.x) * 0.5;
    EXPECT_NEAR(cx, 1.0, 0.02);
    // With a centre of exactly (1, 0, 0) this would be 0.5 * 0.6 = 0.3. The second term vanishes
    // when the box is symmetric about z = 0.
    EXPECT_NEAR(p.placed.tilt(Vec3(1.6, 0.2, 0.0)), 0.5 * (1.6 - cx) + ((b.min.z + b.max.z) * 0.5) * 0.25, 1e-12);
}

TEST(PlacedShape, SettersBelowTheirToleranceDoNotInvalidate) {
    Placed p(testing_support::circleOutline(0.5));
    p.placed.mesh();
    ASSERT_EQ(p.placed.level(), 1);
    // A refused change is not stored either, so small steps are measured from the old value and do
    // not add up unseen.
    p.placed.setDepthOffset(5e-7);
    EXPECT_EQ(p.placed.level(), 1);
    EXPECT_EQ(p.placed.depthOffset(), 0.0);
    // Differs from the default blue of 0.8 by only 5e-8.
    p.placed.setColour(0.8, 0.8, 0.80000005);
    EXPECT_EQ(p.placed.level(), 1);
    p.placed.setTiltX(5e-8);
    EXPECT_EQ(p.placed.level(), 1);
    p.placed.setOrientation(Quaternion());
    EXPECT_EQ(p.placed.level(), 1);
    p.placed.setDepthOffset(2e-6);
    EXPECT_EQ(p.placed.level(), 0);
    EXPECT_EQ(p.placed.depthOffset(), 2e-6);
}

TEST(PlacedShape, ValuesThatWouldMakeTheFieldUndefinedAreRefused) {
    Placed p(testing_support::circleOutline(0.5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs its own row because comparisons with it are false, so a plain range or difference
    // test can let it through.
    for (double bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        p.placed.setDepthOffset(bad);
        p.placed.setDepthScale(bad);
        p.placed.setTiltX(bad);
        p.placed.setTiltY(bad);
        p.placed.setThickness(bad);
        p.placed.setColour(bad, 0.1, 0.1);
        p.placed.setOrientation(Quaternion(bad, 0, 0, 0));
        p.placed.setOrientation(Quaternion(1, 0, bad, 0));
    }
    // Zero is finite but still refused: the field maps depth back by dividing by the scale.
    p.placed.setDepthScale(0.0);
    EXPECT_EQ(p.placed.depthOffset(), 0.0);
    EXPECT_EQ(p.placed.depthScale(), 1.0);
    EXPECT_EQ(p.placed.tiltX(), 0.0);
    EXPECT_EQ(p.placed.tiltY(), 0.0);
    EXPECT_EQ(p.placed.thickness(), 0.0);
    float r, g, b;
    p.placed.colourFloats(r, g, b);
    EXPECT_EQ(r, 0.8f);
    EXPECT_TRUE(equal(p.placed.orientation(), Quaternion()));
    // Allowed values behave as usual: a negative depth scale flips the depth.
    p.placed.setDepthScale(-1.0);
    EXPECT_EQ(p.placed.depthScale(), -1.0);
    p.placed.setDepthOffset(1e6);
    EXPECT_EQ(p.placed.depthOffset(), 1e6);
}

TEST(PlacedShape, LatticeCacheCoversTheBoxInOneSweep) {
    Placed p(testing_support::circleOutline(0.3));
    p.placed.mesh();
    const double v = p.placed.sampleCell(2, 3, 1);
    EXPECT_FALSE(p.placed.latticeCache().empty());
    // The cache holds single precision, so the direct value must be rounded to float before an
    // exact comparison can succeed.
    EXPECT_EQ(v, static_cast<double>(static_cast<float>(p.placed.valueAt(Vec3(2.0 / 40, 3.0 / 40, 1.0 / 40)))));
    // Cell 400 is x = 400 / 40 = 10, far beyond the blob, so the value keeps double precision and
    // needs no rounding here.
    EXPECT_EQ(p.placed.sampleCell(400, 0, 0), p.placed.valueAt(Vec3(10, 0, 0))) << "outside the cache";
    p.placed.setTiltY(0.1);
    EXPECT_TRUE(p.placed.latticeCache().empty()) << "a parameter change drops the cache";
}

TEST(PlacedShape, ASolidSqueezedBetweenLatticePlanesFailsItsFinalBuild) {
    // Depth scale 1e-5 flattens the blob to a few millionths; moved half a cell off
    // the plane z = 0 it lies between two planes of lattice nodes, none inside it.
    Placed p(testing_support::circleOutline(0.3));
    p.placed.setDepthScale(1e-5);
    // The offset is 0.0125, midway between the node planes z = 0 and z = 0.025.
    p.placed.setDepthOffset(0.5 * kCell);
    ASSERT_FALSE(p.placed.mesh().positions.empty()) << "the preview moves the blob's vertices";
    EXPECT_THROW(p.placed.ensureLevel(kLevelFinal), VanishedSurface);
    // The failed build does not fall back to the preview that existed before it; the level returns
    // to nothing.
    EXPECT_EQ(p.placed.level(), kLevelNothing);
    // On a lattice plane the same thin solid has a surface.
    p.placed.setDepthOffset(0.0);
    EXPECT_NO_THROW(p.placed.ensureLevel(kLevelFinal));
    EXPECT_FALSE(p.placed.mesh().positions.empty());
}

TEST(PlacedShape, LatticeCachePastTheWorkLimitIsNotMadeAndItsFinalBuildIsRefused) {
    const struct {
        const char* name;
        double depthScale;
    } rows[] = {
        {"depth scale 1000: a cache past 32 million nodes", 1000.0},
        {"depth scale 2e8: indices beyond 32 bits", 2e8},
    };
    // At scale 2e8 one unit of blob depth covers 2e8 * 40 = 8e9 cells, more than a 32-bit index
    // can hold, so the size check must work in a wider type.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Placed p(testing_support::circleOutline(0.5));
        p.placed.setDepthScale(row.depthScale);
        p.placed.mesh();
        // Nodes are then evaluated one by one, as outside a cache.
        EXPECT_EQ(p.placed.sampleCell(3, 2, 0), p.placed.valueAt(Vec3(3 * kCell, 2 * kCell, 0)));
        EXPECT_TRUE(p.placed.latticeCache().empty());
        EXPECT_THROW(p.placed.ensureLevel(kLevelFinal), WorkLimitExceeded);
        EXPECT_EQ(p.placed.level(), kLevelNothing);
    }
    // Below the limit the cache is filled as before.
    Placed p(testing_support::circleOutline(0.5));
    p.placed.setDepthScale(10.0);
    p.placed.mesh();
    // A single read is enough to fill the whole cache.
    p.placed.sampleCell(0, 0, 0);
    EXPECT_FALSE(p.placed.latticeCache().empty());
}

TEST(PlacedShape, ExportedSpheresFollowOffsetAndScaleButNotTilt) {
    Placed p(testing_support::circleOutline(0.5));
    p.placed.mesh(); // the blob finds its spheres when it builds
    std::vector<Vec3> raw, moved;
    std::vector<float> rawR, movedR;
    p.blob.exportSpheres(raw, rawR);
    p.placed.setDepthOffset(0.5);
    p.placed.setDepthScale(2.0);
    p.placed.setTiltX(0.3);
    p.placed.exportSpheres(moved, movedR);
    ASSERT_EQ(raw.size(), moved.size());
    ASSERT_FALSE(raw.empty());
    // Depth is scaled and then shifted, so z = 0.1 becomes 0.7. Radii stay as they are despite the
    // scale, and the tilt of 0.3 must leave no trace in z.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(moved[i].x, raw[i].x);
        EXPECT_EQ(moved[i].z, raw[i].z * 2.0 + 0.5);
        EXPECT_EQ(movedR[i], rawR[i]);
    }
}

TEST(PlacedShape, ACellReadInsideASampleMemoScopeIsTheFilledCachesValue) {
    // Random placements (turned by unit and non-unit quaternions, tilted, thickened,
    // stretched, moved): each lattice node read inside a scope with the cache empty is
    // computed alone and must give the bits the filled cache gives, inside the cache's
    // extent (single precision) and outside it (the field itself). The cache stays
    // empty while the scope reads.
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // The third turn has squared length 0.81 + 0.01 + 0.04 + 0.09 = 0.95, so it is the non-unit
    // one. The last is a turn of 120 degrees about the diagonal (1, 1, 1).
    const Quaternion turns[] = {Quaternion(), Quaternion(0.7071067811865476, 0, 0.7071067811865476, 0),
                                Quaternion(0.9, 0.1, -0.2, 0.3), Quaternion(0.5, 0.5, 0.5, 0.5)};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("placement " + std::to_string(n));
        Placed p(testing_support::circleOutline(0.2 + 0.05 * n));
        p.placed.setOrientation(turns[n]);
        p.placed.setDepthOffset(0.1 * u(rng));
        // Stays between 0.6 and 1.4, well away from the refused scale of 0.
        p.placed.setDepthScale(1.0 + 0.4 * u(rng));
        p.placed.setTiltX(0.3 * u(rng));
        p.placed.setTiltY(0.3 * u(rng));
        p.placed.setThickness(n % 2 == 0 ? 0.0 : 0.05);
        p.placed.mesh();
        const Box3 box = p.placed.bounds();
        // Three cells are added on each side so that some reads can fall outside the cache's
        // extent.
        std::uniform_int_distribution<int> i(static_cast<int>(box.min.x * 40) - 3,
                                             static_cast<int>(box.max.x * 40) + 3);
        std::uniform_int_distribution<int> j(static_cast<int>(box.min.y * 40) - 3,
                                             static_cast<int>(box.max.y * 40) + 3);
        std::uniform_int_distribution<int> k(static_cast<int>(box.min.z * 40) - 3,
                                             static_cast<int>(box.max.z * 40) + 3);
        std::vector<std::array<int, 3>> cells;
        for (int c = 0; c < 300; ++c)
            cells.push_back({i(rng), j(rng), k(rng)});
        std::vector<double> alone;
        {
            // These reads must come before the ones below: once the cache is filled, both passes
            // could return the same stored values and the comparison would prove nothing.
            const SampleMemoScope scope;
            for (const auto& c : cells)
                alone.push_back(p.placed.valueAtCell(c[0], c[1], c[2]));
            EXPECT_TRUE(p.placed.latticeCache().empty());
        }
        int solid = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Outside the scope the first such read fills the cache.
            const double filled = p.placed.valueAtCell(cells[c][0], cells[c][1], cells[c][2]);
            // Compares bits rather than values, so 0.0 and -0.0 count as different.
            ASSERT_EQ(std::memcmp(&filled, &alone[c], sizeof filled), 0) << c;
            // Counts the cells whose value is not the -0.5 of empty space.
            solid += filled != -0.5;
        }
        EXPECT_FALSE(p.placed.latticeCache().empty());
        EXPECT_GT(solid, 30) << "cells near the solid, not only empty space";
    }
}

} // namespace
} // namespace orvenna
