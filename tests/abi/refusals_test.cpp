// The inputs that used to crash the library, hold the host for minutes, take all its
// memory or lose a solid without a word: each is now refused (or fails) with the error
// flag, says why (GetLastErrorMessage) and leaves the scene as it was. Each case is the
// smallest input that showed it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "abi/designer_session.h"

namespace {

using Refusals = DesignerSession;

// The reason of every refusal by the work limit (the part that names the limit).
constexpr const char* kPassesLimit = "would pass the work limit of 32 million nodes";
// The reason of a lattice whose indices would not fit 32 bits.
constexpr const char* kTooFarOut = "the region to polygonise lies too far out on the lattice";

TEST_F(Refusals, OutlineRedrawnHugeIsRefusedAndANullReliefArrayOnlySetsTheFlag) {
    draw(circle(0, 0, 0.3f));
    const int32_t width = api().GetReliefWidth(), height = api().GetReliefHeight();
    // 1e5 by 1e5 units: a relief raster of 2.8e7 x 2.8e7 pixels, whose cell count
    // overflowed 32 bits in the null checks.
    const Stroke huge = {{0, 100000, 100000, 0}, {0, 0, 100000, 100000}};
    api().SetStroke(huge.count(), huge.xs.data(), huge.ys.data());
    expectFailed("relief raster would pass the work limit");
    EXPECT_EQ(api().GetReliefWidth(), width) << "the stroke keeps its outline";
    EXPECT_EQ(api().GetReliefHeight(), height);
    api().GetReliefImage(nullptr);
    expectFailed("a null array was given for a relief raster of " + std::to_string(width * height) + " cells");
    api().SetReliefValues(0, nullptr);
    expectFailed("a null array was given for a relief raster");
    EXPECT_FALSE(api().HasRelief());
}

TEST_F(Refusals, StrokesWhoseSurfacePassesTheWorkLimitAreNotAdded) {
    const struct {
        const char* name;
        Stroke outline;
        const char* reason;
    } rows[] = {
        {"a 16-point circle of radius 5: 141 million lattice nodes", circle(0, 0, 5, 16),
         "would pass the work limit of 32 million nodes"},
        {"a coordinate at 1001: a relief raster of 80 million pixels", {{0, 1001, 0}, {0, 0, 1}},
         "the relief raster would pass the work limit"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        api().ResetScene();
        draw(circle(0, 0, 0.3f));
        const std::string before = offExport("refused-before.off");
        draw(row.outline);
        expectFailed(row.reason);
        EXPECT_EQ(api().GetShapeCount(), 1);
        EXPECT_EQ(offExport("refused-after.off"), before);
    }
}

TEST_F(Refusals, BuildsWhoseLatticePassesTheLimitFailAndKeepThePreviews) {
    const struct {
        const char* name;
        std::function<void(const DesignerApi&)> place;
        const char* reason;
    } rows[] = {
        {"depth scale 1000", [](const DesignerApi& a) { a.SetDepthScale(1000); }, kPassesLimit},
        {"depth scale 10000", [](const DesignerApi& a) { a.SetDepthScale(10000); }, kPassesLimit},
        {"thickness 1000", [](const DesignerApi& a) { a.SetThickness(1000); }, kPassesLimit},
        {"depth scale 2e8: beyond 32-bit lattice indices",
         [](const DesignerApi& a) { a.SetDepthScale(2e8f); }, kTooFarOut},
        {"depth scale 3e8: once an empty mesh without a flag",
         [](const DesignerApi& a) { a.SetDepthScale(3e8f); }, kTooFarOut},
        {"a cutter at depth offset 1e5",
         [](const DesignerApi& a) {
             const Stroke cutter = circle(0.2f, 0, 0.15f, 24);
             a.AddStroke(cutter.count(), cutter.xs.data(), cutter.ys.data(), 1, 0, 0, 0);
             a.SetCombineMode(2);
             a.SetDepthOffset(1e5f);
         },
         kPassesLimit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        api().ResetScene();
        draw(circle(0, 0, 0.5f));
        row.place(api());
        ASSERT_FALSE(api().TakeErrorFlag());
        const std::string before = offExport("build-before.off");
        ASSERT_FALSE(before.empty());
        api().BuildAll();
        expectFailed(row.reason);
        EXPECT_FALSE(api().IsBuilt());
        EXPECT_EQ(offExport("build-after.off"), before) << "the previews are what they were";
        EXPECT_FALSE(api().TakeErrorFlag());
    }
}

TEST_F(Refusals, SolidSqueezedBetweenLatticePlanesFailsTheBuild) {
    draw(circle(0, 0, 0.3f));
    api().SetDepthScale(1e-5f);
    api().SetDepthOffset(0.0125f); // half a lattice cell: no node inside the thin solid
    const std::string before = offExport("vanished-before.off");
    api().BuildAll();
    expectFailed("the final surface vanished although the preview had one");
    EXPECT_FALSE(api().IsBuilt());
    EXPECT_EQ(offExport("vanished-after.off"), before);
    // A difference that carves everything away is a result, not a failure.
    api().ResetScene();
    draw(circle(0, 0, 0.3f));
    draw(circle(0, 0, 0.6f));
    api().SetCombineMode(2);
    api().BuildAll();
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_TRUE(api().IsBuilt());
}

TEST_F(Refusals, OrientationsAreMadeUnitQuaternionsSoPreviewAndFinalSurfaceAgree) {
    const Stroke s = circle(0, 0, 0.3f);
    api().AddStroke(s.count(), s.xs.data(), s.ys.data(), 2, 0, 0, 0);
    ASSERT_FALSE(api().TakeErrorFlag());
    float w = 0, x = 9, y = 9, z = 9;
    api().GetStrokeOrientation(&w, &x, &y, &z);
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(x, 0.0f);
    const Bounds preview = shapeBounds();
    api().BuildAll();
    ASSERT_FALSE(api().TakeErrorFlag());
    offExport("unit-orientation.off");
    const Bounds built = meshBounds();
    // The stroke box is the surface's grown by a tenth: within a cell of 1.1 times it.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(built.v[k] * 1.1f, preview.v[k], 0.03f) << "corner value " << k;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& q : std::vector<std::vector<float>>{{0, 0, 0, 0}, {nan, 0, 0, 0}, {1, INFINITY, 0, 0}}) {
        api().AddStroke(s.count(), s.xs.data(), s.ys.data(), q[0], q[1], q[2], q[3]);
        expectFailed("the stroke's view orientation (w, x, y, z) is zero or not finite");
        EXPECT_EQ(api().GetShapeCount(), 1);
        float px = 7;
        EXPECT_FALSE(api().PickVertex(0, 0, 0, 1, 0, 0, 10, 50, 50, q[0], q[1], q[2], q[3], 101, 101, true,
                                      &px, nullptr, nullptr));
        expectFailed("the view orientation is zero or not finite");
        EXPECT_EQ(px, 0.0f);
    }
}

} // namespace
