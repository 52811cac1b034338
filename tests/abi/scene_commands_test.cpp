#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "abi/designer_session.h"

namespace {

using SceneCommands = DesignerSession;

TEST_F(SceneCommands, FreshLibraryHasOneEmptyGroup) {
    EXPECT_EQ(api().GetGroupCount(), 1);
    EXPECT_EQ(api().GetCurrentGroup(), 0);
    EXPECT_EQ(api().GetShapeCount(), 0);
    // The two zeros differ in meaning: group 0 is the first group, but shape 0 says that no stroke
    // is current.
    EXPECT_EQ(api().GetCurrentShape(), 0);
    EXPECT_EQ(api().GetTotalShapeCount(), 0);
    EXPECT_EQ(api().GetResolution(), 40);
    EXPECT_TRUE(api().IsBuilt()) << "a scene without shapes is built";
    EXPECT_FALSE(api().TakeErrorFlag());
}

TEST_F(SceneCommands, StrokeOfTwoPointsChangesNothing) {
    const float xs[] = {0, 1}, ys[] = {0, 1};
    api().AddStroke(2, xs, ys, 1, 0, 0, 0);
    // A count of 0 comes with null arrays, so the count has to be checked before the pointers are
    // read.
    api().AddStroke(0, nullptr, nullptr, 1, 0, 0, 0);
    api().AddStroke(-5, xs, ys, 1, 0, 0, 0);
    EXPECT_EQ(api().GetShapeCount(), 0);
    EXPECT_FALSE(api().TakeErrorFlag());
}

TEST_F(SceneCommands, StrokesInsertAfterTheCurrentEntryAndDeleteInTheMiddle) {
    draw(circle(-0.5f, 0, 0.3f));
    draw(circle(0, 0, 0.3f));
    draw(circle(0.5f, 0, 0.3f));
    EXPECT_EQ(api().GetShapeCount(), 3);
    EXPECT_EQ(api().GetCurrentShape(), 3);
    api().SelectShape(1);
    api().SetShapeColour(255, 0, 0);
    // Entry 1 is current, so the new stroke becomes entry 2 and the former entries 2 and 3 move up
    // to 3 and 4.
    draw(circle(0, 0.5f, 0.3f));
    EXPECT_EQ(api().GetShapeCount(), 4);
    EXPECT_EQ(api().GetCurrentShape(), 2);
    int32_t r, g, b;
    api().GetShapeColour(&r, &g, &b);
    EXPECT_EQ(r, 255) << "a new stroke inherits the current stroke's colour";
    api().SelectShape(2);
    // Deleting entry 2 hands the selection to the entry before it, 1, not to the one that slides
    // into its place.
    api().DeleteCurrentShape();
    EXPECT_EQ(api().GetShapeCount(), 3);
    EXPECT_EQ(api().GetCurrentShape(), 1);
    api().SelectShape(0);
    api().DeleteCurrentShape();
    EXPECT_EQ(api().GetShapeCount(), 3) << "nothing is current: nothing deleted";
    EXPECT_FALSE(api().TakeErrorFlag());
}

TEST_F(SceneCommands, SelectShapeAndCombineModeBounds) {
    draw(circle(0, 0, 0.3f));
    draw(circle(0.2f, 0, 0.3f));
    api().SelectShape(2);
    EXPECT_EQ(api().GetCurrentShape(), 2);
    // With two strokes, 3 is one past the end; it and -1 must leave the selection at 2 instead of
    // clamping or clearing it.
    api().SelectShape(3);
    api().SelectShape(-1);
    EXPECT_EQ(api().GetCurrentShape(), 2);
    api().SelectShape(0);
    EXPECT_EQ(api().GetCurrentShape(), 0);
    EXPECT_EQ(api().GetCombineMode(), 0);
    api().SelectShape(2);
    api().SetCombineMode(2);
    EXPECT_EQ(api().GetCombineMode(), 2);
    // Refused modes leave the stored value alone, so the 2 set above must survive both calls.
    api().SetCombineMode(4);
    api().SetCombineMode(-1);
    EXPECT_EQ(api().GetCombineMode(), 2);
}

TEST_F(SceneCommands, IsBuiltOnlyAfterBuildAll) {
    draw(circle(0, 0, 0.3f));
    draw(circle(0.25f, 0, 0.3f));
    api().SetCombineMode(2);
    EXPECT_FALSE(api().IsBuilt());
    api().BuildAll();
    EXPECT_TRUE(api().IsBuilt());
    // Changing a parameter after the build makes the result stale, so IsBuilt has to fall back to
    // false until the next BuildAll.
    api().SetDepthOffset(0.1f);
    EXPECT_FALSE(api().IsBuilt());
}

TEST_F(SceneCommands, FindShapeAtReportsTheLaterOfOverlappingStrokes) {
    draw(circle(0, 0, 0.4f));
    draw(circle(0.1f, 0, 0.4f));
    // The outputs start at 7, which no expectation below accepts, so a call that left them
    // unwritten would fail the test.
    int32_t group = 7, shape = 7;
    // The point is 0.05 from both centres and so well inside both circles. After the coordinates
    // come two group and entry pairs, the one to skip and the one to stop at; -1, -1 switches a
    // pair off. The entry reported counts from 0, so 1 is the second stroke.
    api().FindShapeAt(0.05f, 0, 0, -1, -1, -1, -1, &group, &shape);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(shape, 1);
    api().FindShapeAt(0.05f, 0, 0, 0, 1, -1, -1, &group, &shape);
    EXPECT_EQ(shape, 0) << "the skipped entry is passed over";
    api().FindShapeAt(0.05f, 0, 0, -1, -1, 0, 0, &group, &shape);
    EXPECT_EQ(shape, 0) << "the stop entry wins in the first group";
    api().FindShapeAt(5, 5, 5, -1, -1, -1, -1, &group, &shape);
    EXPECT_EQ(group, -1);
    EXPECT_EQ(shape, -1);
}

TEST_F(SceneCommands, DeleteGroupKeepsAValidCurrentGroup) {
    // Each row starts from groups 0, 1 and 2. Deleting 0 leaves the selection at 0, now the former
    // group 1; deleting 2 would leave the index past the end, so it drops to 1.
    const struct {
        int32_t deleted, groupsLeft, current;
    } rows[] = {{0, 2, 0}, {2, 2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.deleted);
        // Without this the second row would start from the two groups left by the first and its
        // counts would be off.
        api().ResetScene();
        draw(circle(0, 0, 0.3f));
        api().AddGroup();
        draw(circle(0, 0, 0.3f));
        api().AddGroup();
        api().SelectGroup(row.deleted);
        api().DeleteGroup();
        EXPECT_EQ(api().GetGroupCount(), row.groupsLeft);
        EXPECT_EQ(api().GetCurrentGroup(), row.current);
    }
    api().ResetScene();
    api().DeleteGroup();
    EXPECT_EQ(api().GetGroupCount(), 1) << "deleting the only group leaves a new empty one";
}

TEST_F(SceneCommands, ResetLeavesOneEmptyGroupWithDefaultPlacement) {
    draw(circle(0, 0, 0.3f));
    // The values differ from the defaults read below, so a placement that outlived the reset would
    // show.
    api().SetGroupTransform(1, 2, 3, 4);
    api().AddGroup();
    draw(circle(0, 0, 0.3f));
    api().ResetScene();
    EXPECT_EQ(api().GetGroupCount(), 1);
    EXPECT_EQ(api().GetCurrentGroup(), 0);
    EXPECT_EQ(api().GetShapeCount(), 0);
    EXPECT_EQ(api().GetTotalShapeCount(), 0);
    float x, y, z, s;
    api().GetGroupTransform(&x, &y, &z, &s);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(s, 1.0f);
}

TEST_F(SceneCommands, ColourRoundTripAndDefaultsWithoutAShape) {
    // With no stroke current the getters answer with defaults instead of failing; starting from -1
    // shows that the 204 was really written.
    int32_t r = -1, g = -1, b = -1;
    api().GetShapeColour(&r, &g, &b);
    EXPECT_EQ(r, 204);
    EXPECT_EQ(api().GetDepthOffset(), 0.0f);
    EXPECT_EQ(api().GetDepthScale(), 1.0f);
    EXPECT_EQ(api().GetMirrorAxis(), 2);
    EXPECT_TRUE(api().HasRelief());
    EXPECT_FALSE(api().TakeErrorFlag());
    draw(circle(0, 0, 0.3f));
    // Three different values reveal swapped channels, and 128 between the two extremes reveals
    // rounding loss on the way through.
    api().SetShapeColour(255, 128, 0);
    api().GetShapeColour(&r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 0);
}

TEST_F(SceneCommands, BoundsOutputsStayAtTheirDefaultsWithoutAShape) {
    float v[6] = {0, 0, 0, 0, 0, 0};
    // The first three outputs are minima and the last three maxima. With nothing to measure they
    // form an inverted box, 1e9 down to -1e9, which no real extent can be mistaken for.
    api().GetShapeBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(v[0], 1e9f);
    EXPECT_EQ(v[3], -1e9f);
    const Bounds b = meshBounds();
    EXPECT_EQ(b.v[2], 1e9f);
    EXPECT_EQ(b.v[5], -1e9f);
    draw(circle(0, 0, 0.4f));
    // No BuildAll comes first: the query itself has to produce usable bounds for a stroke that was
    // just drawn.
    api().GetShapeBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_NEAR(v[0], -0.4f, 0.05f);
    EXPECT_NEAR(v[3], 0.4f, 0.05f);
}

TEST_F(SceneCommands, SpheresOfTwoGroupsAreConcatenatedFirstGroupFirst) {
    api().FetchSpheres(false);
    EXPECT_EQ(api().GetFetchedSphereCount(), 0);
    draw(circle(0, 0, 0.3f));
    api().FetchSpheres(false);
    const int32_t first = api().GetFetchedSphereCount();
    // An empty first group would let the loop over its spheres pass without checking anything, so
    // the test stops here.
    ASSERT_GT(first, 0);
    api().AddGroup();
    api().SetGroupTransform(5, 0, 0, 2); // spheres stay in the group's own frame
    draw(circle(0.5f, 0, 0.2f));
    api().FetchSpheres(true);
    const int32_t all = api().GetFetchedSphereCount();
    ASSERT_GT(all, first);
    // CopyFetchedSpheres is given no length, so each array must hold the full fetched count.
    std::vector<float> xs(all), ys(all), zs(all), rs(all);
    api().CopyFetchedSpheres(xs.data(), ys.data(), zs.data(), rs.data());
    for (int32_t i = 0; i < first; ++i) EXPECT_LT(std::fabs(xs[i]), 0.3f);
    // The count taken before the second group existed marks where its spheres begin. Their x stays
    // within 0.3 to 0.7; moved by the group's offset of 5 they would lie far outside.
    for (int32_t i = first; i < all; ++i) EXPECT_NEAR(xs[i], 0.5f, 0.2f);
    for (float r : rs) EXPECT_GT(r, 0.0f);
    // Fetching across the groups must not disturb the caller's selection.
    EXPECT_EQ(api().GetCurrentGroup(), 1);
    api().ClearFetchedSpheres();
    EXPECT_EQ(api().GetFetchedSphereCount(), 0);
}

TEST_F(SceneCommands, ReliefImageWritesNothingWithoutABlob) {
    float sentinel[4] = {7, 7, 7, 7};
    api().GetReliefImage(sentinel);
    EXPECT_EQ(sentinel[0], 7.0f);
    EXPECT_EQ(api().GetReliefWidth(), 0);
    draw(circle(0, 0, 0.3f));
    const int32_t w = api().GetReliefWidth(), h = api().GetReliefHeight();
    ASSERT_GT(w * h, 0);
    // A fresh stroke has no relief, although HasRelief answers true when no stroke is current.
    EXPECT_FALSE(api().HasRelief());
    // SetReliefValues takes no length either, so the array must cover width times height cells.
    std::vector<float> cells(static_cast<std::size_t>(w * h), 0.5f);
    api().SetReliefValues(0, cells.data());
    EXPECT_TRUE(api().HasRelief());
    std::vector<float> image(static_cast<std::size_t>(w * h), -1.0f);
    api().GetReliefImage(image.data());
    // The middle cell, row by row: for w = 5 and h = 5 it is 5 / 2 * 5 + 5 / 2 = 12. The halving
    // of h must come first so that the index starts at a whole row. The -1 fill shows the cell was
    // written.
    EXPECT_EQ(image[static_cast<std::size_t>(h / 2 * w + w / 2)], 0.5f);
}

TEST_F(SceneCommands, StrokeRoundTripThroughTheFetchBuffer) {
    const Stroke s = circle(0.1f, 0.2f, 0.3f);
    draw(s);
    api().FetchStroke();
    ASSERT_EQ(api().GetFetchedStrokeSize(), s.count());
    std::vector<float> xs(s.xs.size()), ys(s.ys.size());
    api().CopyFetchedStroke(xs.data(), ys.data());
    // Exact comparison is intended: the points must come back as they were given, neither
    // resampled nor rounded.
    EXPECT_EQ(xs, s.xs);
    EXPECT_EQ(ys, s.ys);
    const Stroke smaller = circle(0.1f, 0.2f, 0.2f);
    api().SetStroke(smaller.count(), smaller.xs.data(), smaller.ys.data());
    // The buffer is filled on request, so the replaced outline has to be fetched again before its
    // size is asked.
    api().FetchStroke();
    EXPECT_EQ(api().GetFetchedStrokeSize(), smaller.count());
    api().ClearFetchedStroke();
    EXPECT_EQ(api().GetFetchedStrokeSize(), 0);
}

TEST_F(SceneCommands, ResolutionOutsideItsRangeIsRefusedWithTheErrorFlag) {
    draw(circle(0, 0, 0.3f));
    for (int32_t bad : {0, -3, 1001, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(bad);
        api().SetResolution(bad);
        expectFailed("the resolution " + std::to_string(bad) + " lies outside 1 .. 1000");
        EXPECT_EQ(api().GetResolution(), 40);
    }
    api().SetResolution(30);
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_EQ(api().GetResolution(), 30);
}

TEST_F(SceneCommands, NullTextSetsTheErrorFlagAndDoesNothingElse) {
    draw(circle(0, 0, 0.3f));
    api().ExportMesh4(nullptr);
    expectFailed("a null file name was given");
    const Bounds b = meshBounds();
    EXPECT_EQ(b.v[0], 1e9f) << "the mesh was not gathered";
}

TEST_F(SceneCommands, NonFinitePointsAreDroppedFromAStroke) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Only non-finite points, or fewer than three finite ones: nothing.
    const float bad[] = {nan, inf, -inf, nan};
    // Three of these x values are finite, but each is paired with a broken y, and a point needs
    // both coordinates to count.
    const float some[] = {0.0f, 0.3f, nan, 0.1f};
    api().AddStroke(4, bad, bad, 1, 0, 0, 0);
    api().AddStroke(4, some, bad, 1, 0, 0, 0);
    EXPECT_EQ(api().GetShapeCount(), 0);
    // A circle with a few broken points is the circle of the others.
    Stroke s = circle(0, 0, 0.3f);
    // One point loses its x and a different one its y, so both coordinates are tested and exactly
    // two points drop out.
    s.xs[3] = nan;
    s.ys[7] = inf;
    draw(s);
    EXPECT_EQ(api().GetShapeCount(), 1);
    api().FetchStroke();
    EXPECT_EQ(api().GetFetchedStrokeSize(), s.count() - 2);
    EXPECT_FALSE(api().TakeErrorFlag());
    api().BuildAll();
    float v[6];
    api().GetShapeBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // A broken coordinate that slipped through would spread into the built surface and show up in
    // its bounds.
    for (float x : v) EXPECT_TRUE(std::isfinite(x));
}

TEST_F(SceneCommands, NonFiniteParametersAreRefused) {
    draw(circle(0, 0, 0.3f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    api().SetDepthOffset(nan);
    api().SetDepthScale(nan);
    // Zero is finite but refused as well, so the scale remains at 1.
    api().SetDepthScale(0.0f);
    api().SetThickness(nan);
    api().SetTiltX(nan);
    api().SetMirrorPlane(nan);
    EXPECT_EQ(api().GetDepthOffset(), 0.0f);
    EXPECT_EQ(api().GetDepthScale(), 1.0f);
    EXPECT_EQ(api().GetThickness(), 0.0f);
    EXPECT_EQ(api().GetTiltX(), 0.0f);
    EXPECT_EQ(api().GetMirrorPlane(), 0.0f);
}

TEST_F(SceneCommands, MirrorSwitch) {
    draw(circle(0.4f, 0, 0.2f));
    EXPECT_FALSE(api().GetMirrorEnabled());
    api().SetMirrorAxis(0);
    api().SetMirrorEnabled(true);
    EXPECT_TRUE(api().GetMirrorEnabled());
    // An axis outside the range is ignored and axis 0, the x axis, stays in force for the bounds
    // below.
    api().SetMirrorAxis(5);
    EXPECT_EQ(api().GetMirrorAxis(), 0);
    api().DumpMeshDebug(); // gathers the mesh (and writes the dump into $TMPDIR)
    const Bounds b = meshBounds();
    // The circle covers x from 0.2 to 0.6 and its twin -0.6 to -0.2. Without mirroring the minimum
    // would be near 0.2.
    EXPECT_NEAR(b.v[0], -0.6f, 0.05f) << "the twin across x = 0";
    EXPECT_NEAR(b.v[3], 0.6f, 0.05f);
}

} // namespace

namespace {

TEST_F(SceneCommands, FailedExportSetsTheErrorFlagAndSucceedingOnesDoNot) {
    draw(circle(0, 0, 0.3f));
    const std::string folder = std::string(ORVENNA_TEST_OUTPUT_DIR);
    const std::string good = folder + "/abi-export.glb";
    std::remove(good.c_str());
    api().ExportMesh6(good.c_str());
    EXPECT_FALSE(api().TakeErrorFlag());
    FILE* written = std::fopen(good.c_str(), "rb");
    ASSERT_NE(written, nullptr) << "the glb file was written";
    std::fclose(written);

    api().ExportMesh4("/proc/no-such-folder/mesh.off");
    expectFailed("ExportMesh4 to /proc/no-such-folder/mesh.off: the file could not be created");
    api().ExportMesh10((folder + "/abi-export.3mf").c_str(), false, false, "parsec");
    expectFailed("the 3MF unit is not one of micron, millimeter");
    api().ExportMesh10((folder + "/abi-export.3mf").c_str(), true, true, "");
    EXPECT_FALSE(api().TakeErrorFlag());
}

} // namespace
