#include "view_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sketch_writer.h"

namespace orvenna {
namespace {

const ViewRect kRect{100, 20, 400, 300}; // wider than high: y spans -1..1, x -4/3..4/3

void expectNear(const Vec3d& a, const Vec3d& b, double tolerance) {
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], tolerance) << k;
}

TEST(ViewCamera, PixelsAndViewPointsMapBothWays) {
    ViewCamera c;
    const Vec2d middle = c.viewPoint(300, 170, kRect);
    EXPECT_NEAR(middle[0], 0.0, 1e-12);
    EXPECT_NEAR(middle[1], 0.0, 1e-12);
    const Vec2d corner = c.viewPoint(100, 20, kRect);
    EXPECT_NEAR(corner[0], -4.0 / 3.0, 1e-12);
    EXPECT_NEAR(corner[1], 1.0, 1e-12);
    const Vec2d back = c.pixelOf(c.viewPoint(123, 45, kRect), kRect);
    EXPECT_NEAR(back[0], 123, 1e-9);
    EXPECT_NEAR(back[1], 45, 1e-9);
}

TEST(ViewCamera, AStrokeDrawnFromTheSideLiesInThePlaneSeenFromThere) {
    // From the right (+x looks at the viewer), a point drawn to the right of the
    // middle lies towards -z of the scene; in the stroke's own plane it is where it
    // was drawn.
    ViewCamera c;
    ASSERT_TRUE(c.lookFrom("right"));
    const Vec3d p = c.scenePoint({0.5, 0.25}, 0.0);
    expectNear(p, {0.0, 0.25 * c.size, -0.5 * c.size}, 1e-9);
    const Vec2d s = strokePointOf(p, orientationForSketch(c.orientation), {0, 0, 0}, 1.0f);
    EXPECT_NEAR(s[0], 0.5 * c.size, 1e-6);
    EXPECT_NEAR(s[1], 0.25 * c.size, 1e-6);
    // A moved and scaled group: the stroke plane is the group's own.
    const Vec2d g =
        strokePointOf({2.0, 1.0, 0.0}, orientationForSketch({1, 0, 0, 0}), {1.0f, 0.0f, 0.0f}, 2.0f);
    EXPECT_NEAR(g[0], 0.5, 1e-9);
    EXPECT_NEAR(g[1], 0.5, 1e-9);
}

TEST(ViewCamera, AStrokePointGoesBackToTheScenePointOfItsPlane) {
    // Under every named view and an orbited one, in a moved and scaled group: the
    // scene point of a stroke point lies in the stroke's plane and maps back to it,
    // and seen from the view it was drawn under it is where the stroke point is.
    ViewCamera orbited;
    orbited.orbit({300, 170}, {360, 120}, kRect);
    const char* const views[] = {"front", "back", "left", "right", "top", "bottom"};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        ViewCamera c = orbited;
        if (k < 6) ASSERT_TRUE(c.lookFrom(views[k]));
        const std::array<float, 4> q = orientationForSketch(c.orientation);
        const std::array<float, 3> offset{0.5f, -0.25f, 1.0f};
        const Vec3d p = scenePointOfStroke({0.3, -0.7}, q, offset, 2.0f);
        const Vec2d back = strokePointOf(p, q, offset, 2.0f);
        EXPECT_NEAR(back[0], 0.3, 1e-6);
        EXPECT_NEAR(back[1], -0.7, 1e-6);
        const Vec3d v = c.viewOf(p);
        const Vec3d o = c.viewOf({offset[0], offset[1], offset[2]});
        EXPECT_NEAR((v[0] - o[0]) * c.size, 0.6, 1e-6);
        EXPECT_NEAR((v[1] - o[1]) * c.size, -1.4, 1e-6);
        EXPECT_NEAR(v[2], o[2], 1e-6);
    }
}

TEST(ViewCamera, OrbitKeepsAUnitRotationAndTheGrabbedPointFollowsTheMouse) {
    ViewCamera c;
    c.orbit({300, 170}, {340, 150}, kRect);
    const auto& q = c.orientation;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-12);
    // The scene point that was seen in the middle at the ball's front is now under
    // the mouse.
    const Vec3d front = rotated(conjugated({1, 0, 0, 0}), {0.0, 0.0, c.size});
    const Vec3d seen = c.viewOf(front);
    const Vec2d target = c.viewPoint(340, 150, kRect);
    EXPECT_NEAR(seen[0], target[0], 1e-9);
    EXPECT_NEAR(seen[1], target[1], 1e-9);
}

TEST(ViewCamera, ZoomKeepsThePointUnderTheMouseAndPanMovesWithIt) {
    ViewCamera c;
    c.lookFrom("top");
    const Vec3d before = c.scenePoint(c.viewPoint(150, 60, kRect), 0.0);
    c.zoom(3, 150, 60, kRect);
    EXPECT_NEAR(c.size, 1.25 / std::pow(1.15, 3), 1e-12);
    expectNear(c.scenePoint(c.viewPoint(150, 60, kRect), 0.0), before, 1e-9);
    const Vec3d under = c.scenePoint(c.viewPoint(200, 100, kRect), 0.0);
    c.pan(30, -10, kRect);
    expectNear(c.scenePoint(c.viewPoint(230, 90, kRect), 0.0), under, 1e-9);
}

TEST(ViewCamera, FitShowsTheWholeBoxAndTheDepthReachesIt) {
    ViewCamera c;
    BoundsBox box;
    box.valid = true;
    box.min = {1, 1, -3};
    box.max = {3, 2, 3};
    c.fit(box, kRect);
    expectNear(c.centre, {2, 1.5, 0}, 1e-12);
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3d p{corner & 1 ? 3.0 : 1.0, corner & 2 ? 2.0 : 1.0, corner & 4 ? 3.0 : -3.0};
        const Vec3d v = c.viewOf(p);
        EXPECT_LE(std::fabs(v[0]), 4.0 / 3.0);
        EXPECT_LE(std::fabs(v[1]), 1.0);
        EXPECT_LT(std::fabs(v[2]), c.depthFor(box));
    }
}

} // namespace
} // namespace orvenna
