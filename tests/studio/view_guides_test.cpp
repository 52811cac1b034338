// The view's guides: the axes in the corner (where each end is seen and which view
// a click on it picks) and the ground grid's lines.
#include "view_guides.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvenna {
namespace {

const ViewRect kView{320, 20, 670, 756};

const AxisEnd& endOf(const AxesGizmo& g, int axis, int sign) {
    for (const AxisEnd& e : g.ends)
        if (e.axis == axis && e.sign == sign) return e;
    ADD_FAILURE() << "no end " << axis << " " << sign;
    return g.ends.front();
}

TEST(AxesGizmo, SeenFromTheFrontXPointsRightYUpAndZAtTheViewer) {
    const AxesGizmo g = axesGizmo({1, 0, 0, 0}, kView);
    ASSERT_EQ(g.ends.size(), 6u);
    EXPECT_EQ(g.centre[0], kView.x + 48.0);
    EXPECT_EQ(g.centre[1], kView.y + kView.height - 48.0);
    EXPECT_NEAR(endOf(g, 0, 1).pixel[0], g.centre[0] + g.length, 1e-9);
    EXPECT_NEAR(endOf(g, 1, 1).pixel[1], g.centre[1] - g.length, 1e-9); // pixels grow downwards
    EXPECT_NEAR(endOf(g, 2, 1).towardViewer, 1.0, 1e-12);
    // The farthest first: -z, then the four side on, then +z.
    EXPECT_EQ(g.ends.front().axis, 2);
    EXPECT_EQ(g.ends.front().sign, -1);
    EXPECT_EQ(g.ends.back().sign, 1);
    EXPECT_EQ(g.ends.back().axis, 2);
}

TEST(AxesGizmo, EachEndLooksFromItsSide) {
    const AxesGizmo g = axesGizmo({1, 0, 0, 0}, kView);
    const struct {
        int axis, sign;
        const char* view;
    } rows[] = {{0, 1, "right"},   {0, -1, "left"}, {1, 1, "top"},
                {1, -1, "bottom"}, {2, 1, "front"}, {2, -1, "back"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view);
        const AxisEnd& e = endOf(g, row.axis, row.sign);
        EXPECT_EQ(e.view, row.view);
        EXPECT_EQ(axesGizmoViewAt(g, e.pixel[0] + 3, e.pixel[1] - 3), row.axis == 2 ? "front" : row.view);
    }
    // Both z ends sit on the centre: the near one (+z) takes the click.
    EXPECT_EQ(axesGizmoViewAt(g, g.centre[0], g.centre[1]), "front");
    EXPECT_EQ(axesGizmoViewAt(g, g.centre[0] + g.length * 0.5, g.centre[1] - g.length * 0.5), "");
    EXPECT_EQ(axesGizmoViewAt(g, kView.x + kView.width * 0.5, kView.y + kView.height * 0.5), "");
}

TEST(AxesGizmo, TurnsWithTheView) {
    // Seen from the right (+x towards the viewer), -z points right.
    const Quat right{std::sqrt(0.5), 0.0, -std::sqrt(0.5), 0.0};
    const AxesGizmo g = axesGizmo(right, kView);
    EXPECT_NEAR(endOf(g, 0, 1).towardViewer, 1.0, 1e-9);
    EXPECT_NEAR(endOf(g, 2, -1).pixel[0], g.centre[0] + g.length, 1e-9);
    EXPECT_EQ(axesGizmoViewAt(g, endOf(g, 2, 1).pixel[0], endOf(g, 2, 1).pixel[1]), "front");
}

TEST(GroundGrid, LinesOnTheGroundAcrossTheReachInBothDirections) {
    const auto lines = groundGridLines();
    const int perDirection = static_cast<int>(std::lround(2 * kGroundGridReach / kGroundGridStep)) + 1;
    ASSERT_EQ(static_cast<int>(lines.size()), 2 * perDirection);
    int throughOrigin = 0;
    for (const auto& line : lines) {
        EXPECT_EQ(line[0][1], 0.0);
        EXPECT_EQ(line[1][1], 0.0);
        const double length = std::hypot(line[1][0] - line[0][0], line[1][2] - line[0][2]);
        EXPECT_NEAR(length, 2 * kGroundGridReach, 1e-12);
        throughOrigin += (line[0][0] == 0.0 && line[1][0] == 0.0) || (line[0][2] == 0.0 && line[1][2] == 0.0);
    }
    EXPECT_EQ(throughOrigin, 2); // the x and the z axis
}

} // namespace
} // namespace orvenna
