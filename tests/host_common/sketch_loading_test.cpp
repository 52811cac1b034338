// Building sketches in the library, through the loader every host uses.
#include "sketch_loading.h"

#include <gtest/gtest.h>

#include "outline_shapes.h"

namespace orvenna {
namespace {

// An outline of 24 points that is almost a circle: the second radius is 2 percent shorter than the
// first.
SketchStroke circleStroke(double cx, double cy, double r, const std::string& where) {
    SketchStroke s;
    const Outline o = ellipseOutline(cx, cy, r, r * 0.98, 0.0, 24);
    s.xs = o.xs;
    s.ys = o.ys;
    s.where = where;
    return s;
}

TEST(SketchLoading, EveryGroupAndStrokeReachesTheLibraryWithItsSettings) {
    DesignerLibrary library(ORVENNA_LIBRARY_PATH);
    const DesignerApi& api = library.api();
    Sketch sketch;
    sketch.groups.resize(2);
    sketch.groups[0].strokes.push_back(circleStroke(0, 0, 0.4, "a"));
    SketchStroke second = circleStroke(0.2, 0, 0.2, "b");
    second.mode = CombineMode::Subtract;
    second.colour = {{255, 128, 0}};
    second.depthScale = 2.0f;
    second.tiltX = 0.25f;
    second.thickness = 0.05f;
    second.mirror = SketchMirror{true, 0, 0.125f};
    sketch.groups[0].strokes.push_back(second);
    sketch.groups[1].offset = {1.0f, 0.0f, 0.0f};
    sketch.groups[1].scale = 0.5f;
    sketch.groups[1].strokes.push_back(circleStroke(0, 0, 0.3, "c"));
    std::vector<std::size_t> reported;
    // The callback gets the number of strokes already done, counted across the groups, so three
    // strokes report 0, 1 and 2 but never 3.
    buildSketch(api, sketch, [&](std::size_t done, std::size_t total, const SketchStroke&) {
        EXPECT_EQ(total, 3u);
        reported.push_back(done);
    });
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2}));
    // Although group 1 was filled last, group 0 is current again afterwards, with its second shape
    // selected. The getters below therefore answer with the settings of second.
    EXPECT_EQ(api.GetGroupCount(), 2);
    EXPECT_EQ(api.GetCurrentGroup(), 0);
    EXPECT_EQ(api.GetShapeCount(), 2);
    EXPECT_EQ(api.GetCurrentShape(), 2);
    EXPECT_EQ(api.GetCombineMode(), 2);
    std::int32_t r = 0, g = 0, b = 0;
    api.GetShapeColour(&r, &g, &b);
    // Packs the three channels into one number, so that a single comparison checks them all and
    // their order.
    EXPECT_EQ(r * 65536 + g * 256 + b, 255 * 65536 + 128 * 256);
    EXPECT_EQ(api.GetDepthScale(), 2.0f);
    EXPECT_EQ(api.GetTiltX(), 0.25f);
    EXPECT_EQ(api.GetThickness(), 0.05f);
    EXPECT_TRUE(api.GetMirrorEnabled());
    EXPECT_EQ(api.GetMirrorAxis(), 0);
    EXPECT_EQ(api.GetMirrorPlane(), 0.25f); // the library counts twice the plane's place
    // GetGroupTransform answers for the current group, so group 1 has to be selected before its
    // offset and scale can be read.
    api.SelectGroup(1);
    float x = 0, y = 0, z = 0, scale = 0;
    api.GetGroupTransform(&x, &y, &z, &scale);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(scale, 0.5f);
    EXPECT_FALSE(api.TakeErrorFlag());
}

TEST(SketchLoading, AnOutlineThatMakesNoSolidIsRefusedWithItsPlace) {
    DesignerLibrary library(ORVENNA_LIBRARY_PATH);
    const DesignerApi& api = library.api();
    // Starts from an empty scene, so that the shape count at the end speaks only of the refused
    // stroke.
    api.ResetScene();
    SketchStroke tiny;
    // Three points are enough for an outline, but with legs of 0.001 the library gets no solid
    // from it.
    tiny.xs = {0.0f, 0.001f, 0.0f};
    tiny.ys = {0.0f, 0.0f, 0.001f};
    tiny.where = "groups[0].strokes[1]";
    try {
        addSketchStroke(api, tiny, std::nullopt);
        ADD_FAILURE() << "added";
    } catch (const SketchLoadError& e) {
        // rfind with position 0 matches only at the start, so the message may go on with further
        // details.
        EXPECT_EQ(std::string(e.what()).rfind("groups[0].strokes[1]: the library made no solid", 0), 0u)
            << e.what();
    }
    // A refused stroke must not leave a shape behind.
    EXPECT_EQ(api.GetShapeCount(), 0);
}

} // namespace
} // namespace orvenna
