// Pictures traced in the studio: settings traced again, the file's failures told from
// the settings', and the strokes adding the picture makes (those of a sketch's image
// stroke, every setting filled in as the document keeps strokes).
#include "picture_tracing.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/picture_file.h"
#include "support/test_output.h"
#include "support/test_pictures.h"
#include "traced_strokes.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

// A ring (outer radius 0.4, inner 0.175) beside a disc (0.25) in a 240 x 120 picture.
fs::path ringAndDisc(const fs::path& folder) {
    using namespace testing_support;
    const TestPicture p = drawPicture(240, 120, unionShape(ringShape(60, 60, 48, 21), discShape(190, 60, 30)),
                                      PictureLook::InkOnPaper);
    const fs::path path = folder / "ring and disc.png";
    EXPECT_TRUE(writePictureFile(path.string(), p.width, p.height, p.channels, p.pixels.data()));
    return path;
}

TEST(PictureTracing, SettingsAreTracedAgainAndFailuresKeptWithTheirKind) {
    const fs::path folder = testing_support::freshOutputFolder("studio/picture_tracing");
    PictureTrace trace;
    trace.path = ringAndDisc(folder).string();
    ASSERT_TRUE(retracePicture(trace)) << trace.failure;
    EXPECT_EQ(trace.result.regions, 2);
    EXPECT_EQ(trace.result.holes, 0);
    EXPECT_EQ(trace.result.outlines.size(), 2u);
    trace.holes = true;
    ASSERT_TRUE(retracePicture(trace));
    EXPECT_EQ(trace.result.holes, 1);
    EXPECT_EQ(trace.result.outlines.size(), 3u);
    // A threshold darker than the ink: no region, which other settings can mend.
    trace.threshold = 10.0;
    EXPECT_FALSE(retracePicture(trace));
    EXPECT_TRUE(trace.result.outlines.empty());
    EXPECT_EQ(trace.failureKind, TraceError::Kind::NoRegion);
    EXPECT_NE(trace.failure.find("no region found"), std::string::npos) << trace.failure;
    EXPECT_FALSE(failedForTheFile(trace));
    // Inverted, the paper is inside: one region round the picture, the ring and the
    // disc its holes.
    trace.threshold.reset();
    trace.invert = true;
    ASSERT_TRUE(retracePicture(trace)) << trace.failure;
    EXPECT_TRUE(trace.failure.empty());
    EXPECT_EQ(trace.result.regions, 2); // the paper and the ring's inside
    // A missing file and a file that is no picture are the file's failures.
    std::ofstream(folder / "notes.png") << "notes";
    for (const char* name : {"gone.png", "notes.png"}) {
        SCOPED_TRACE(name);
        PictureTrace bad;
        bad.path = (folder / name).string();
        EXPECT_FALSE(retracePicture(bad));
        EXPECT_TRUE(failedForTheFile(bad));
        EXPECT_EQ(bad.failure.rfind(bad.path + ": ", 0), 0u) << bad.failure;
    }
}

TEST(PictureTracing, TheStrokesAreThoseOfAnImageStrokeWithEverySettingFilledIn) {
    const fs::path folder = testing_support::freshOutputFolder("studio/picture_strokes");
    PictureTrace trace;
    trace.path = ringAndDisc(folder).string();
    trace.holes = true;
    ASSERT_TRUE(retracePicture(trace));
    SketchStroke like;
    like.colour = std::array<std::int32_t, 3>{10, 20, 30};
    like.depthOffset = 0.1f;
    like.depthScale = 1.0f;
    like.tiltX = like.tiltY = like.thickness = 0.0f;
    like.mirror = SketchMirror{false, 2, 0.0f};
    like.relief = SketchRelief{0.025f, 0.025f, {}};
    like.orientation = {0.0f, 0.0f, 1.0f, 0.0f}; // from the back
    const std::vector<SketchStroke> strokes = tracedPictureStrokes(trace, like);
    const std::vector<SketchStroke> expected = tracedStrokes(trace.result, like, "ring and disc.png");
    ASSERT_EQ(strokes.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    const char* const places[] = {"ring and disc.png region 0", "ring and disc.png hole 0",
                                  "ring and disc.png region 1"};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(strokes[k].where, places[k]);
        EXPECT_EQ(strokes[k].xs, expected[k].xs);
        EXPECT_EQ(strokes[k].ys, expected[k].ys);
        EXPECT_EQ(strokes[k].mode, expected[k].mode);
        EXPECT_EQ(strokes[k].depthScale, expected[k].depthScale);
        EXPECT_EQ(strokes[k].thickness, expected[k].thickness);
        EXPECT_EQ(strokes[k].orientation, like.orientation);
        EXPECT_EQ(strokes[k].colour, like.colour);
        EXPECT_EQ(strokes[k].depthOffset, 0.1f);
        // The document's strokes have every setting; the hole's relief is the library's default.
        ASSERT_TRUE(strokes[k].relief.has_value());
        EXPECT_EQ(strokes[k].relief->front, 0.025f);
        EXPECT_TRUE(strokes[k].relief->dabs.empty());
        EXPECT_TRUE(strokes[k].mirror.has_value() && strokes[k].thickness.has_value());
    }
    EXPECT_EQ(strokes[1].mode, CombineMode::Subtract);
    // The hole cuts through as a prism: a band wider than the regions' own.
    ASSERT_TRUE(strokes[1].thickness.has_value() && strokes[0].thickness.has_value());
    EXPECT_GT(*strokes[1].thickness, *strokes[0].thickness + 0.1f);
    trace.threshold = 10.0;
    retracePicture(trace);
    EXPECT_TRUE(tracedPictureStrokes(trace, like).empty());
}

} // namespace
} // namespace orvenna
