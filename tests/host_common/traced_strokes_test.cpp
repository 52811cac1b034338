// Strokes from pictures: a sketch's "image" strokes (paths from the sketch's folder,
// settings carried to every outline, holes carved through), the checks of modes that
// cannot take a picture, and the sketch text orvenna trace writes.
#include "traced_strokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "sketch.h"
#include "support/picture_file.h"
#include "support/test_output.h"
#include "support/test_pictures.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;
using testing_support::PictureLook;
using testing_support::TestPicture;

// A failed ASSERT returns from this helper only: the test is marked as failed, but its body runs
// on.
void writePicture(const fs::path& path, const TestPicture& p) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePictureFile(path.string(), p.width, p.height, p.channels, p.pixels.data()));
}

// A ring (outer radius 0.4, inner 0.175) and a disc apart, in a 240 x 120 picture.
TestPicture ringAndDisc() {
    using namespace testing_support;
    // The picture's 240 pixels span -1..1, so one unit is 120 pixels: radii 48 and 21 become 0.4
    // and 0.175, and the disc's 30 becomes 0.25. The ring ends at x = 108 and the disc starts at
    // 160, so tracing finds two separate regions.
    return drawPicture(240, 120, unionShape(ringShape(60, 60, 48, 21), discShape(190, 60, 30)),
                       PictureLook::InkOnPaper);
}

// folder is the place from which relative picture paths in the text are taken. As only SketchError
// is caught, other exceptions fail the test directly.
std::string messageOf(const std::string& text, const std::string& folder) {
    try {
        parseSketch(text, folder);
    } catch (const SketchError& e) {
        return e.what();
    }
    return "";
}

// One "image" entry in the JSON turns into several strokes, with the hole placed right after the
// region it belongs to. The paths in where keep the index of the JSON entry, strokes[1], so a
// later message still leads to the line the user wrote, even though the positions in the list have
// moved on.
TEST(TracedStrokes, AnImageStrokeBecomesItsRegionsAndHolesWithItsSettings) {
    const fs::path folder = testing_support::freshOutputFolder("host_common/image_stroke");
    writePicture(folder / "pictures" / "ring and disc.png", ringAndDisc());
    const Sketch sketch = parseSketch(R"({"strokes": [
        {"circle": {"centre": [0, 0], "radius": 0.3}},
        {"image": {"file": "pictures/ring and disc.png", "holes": true}, "colour": [10, 20, 30],
         "depthScale": -2, "thickness": 0.1, "tilt": [0.1, 0], "mirror": {"axis": "x", "plane": 1},
         "relief": {"front": 0.1, "paint": [{"centre": [0, 0], "radius": 0.2, "value": 1}]}}]})",
                                      folder.string());
    const std::vector<SketchStroke>& s = sketch.groups.at(0).strokes;
    ASSERT_EQ(s.size(), 4u); // the circle, the ring, its hole, the disc
    EXPECT_EQ(s[0].outlineKind, "circle");
    const char* const kinds[] = {"image region", "image hole", "image region"};
    const char* const places[] = {"strokes[1].image region 0", "strokes[1].image hole 0",
                                  "strokes[1].image region 1"};
    // Starts at 1 to skip the circle, which is why the tables are read at k - 1. The settings
    // checked here are those the hole shares unchanged with the regions.
    for (std::size_t k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s[k].outlineKind, kinds[k - 1]);
        EXPECT_EQ(s[k].where, places[k - 1]);
        EXPECT_EQ(s[k].colour, (std::array<std::int32_t, 3>{10, 20, 30}));
        ASSERT_TRUE(s[k].mirror.has_value());
        EXPECT_EQ(s[k].mirror->plane, 1.0f);
        EXPECT_GE(s[k].xs.size(), 6u);
    }
    EXPECT_EQ(s[1].mode, CombineMode::Union);
    EXPECT_EQ(s[1].depthScale, -2.0f);
    EXPECT_TRUE(s[1].relief.has_value());
    // The hole carves, without relief, as a prism through the ring inflated at depth
    // scale -2 with a band of 0.1: its band is 0.1 + 2 x the ring's depth over the hole
    // (which lies in the ring's middle: 1.2 x 0.4, the ring's inradius); its depth
    // scale is made positive and its tilt turned with it, which keeps its middle on
    // the ring's.
    EXPECT_EQ(s[2].mode, CombineMode::Subtract);
    // Relief belongs to the visible surface of the regions; the hole drops it although the JSON
    // gave it to the whole entry.
    EXPECT_FALSE(s[2].relief.has_value());
    ASSERT_TRUE(s[2].depthScale.has_value());
    EXPECT_EQ(*s[2].depthScale, 2.0f);
    EXPECT_EQ(s[2].tiltX, -0.1f);
    ASSERT_TRUE(s[2].thickness.has_value());
    // With the numbers put in, the band is 0.1 + 2 x 1.2 x 0.4 = 1.06. The radius is the outer 0.4
    // because the ring's own outline is a full disc until the hole is carved from it. The
    // tolerance allows for a traced outline that only approximates the drawn circle.
    EXPECT_NEAR(*s[2].thickness, 0.1 + 2.0 * kInflationDepth * 0.4, 0.03);
    // The ring and the disc keep the thickness and tilt just as written; the hole is left out
    // because its values are worked out anew above.
    for (std::size_t k : {1u, 3u}) {
        EXPECT_EQ(s[k].thickness, 0.1f);
        EXPECT_EQ(s[k].tiltX, 0.1f);
    }
    EXPECT_EQ(s[3].mode, CombineMode::Union);
    // The picture spans -1..1 across: the ring's points lie left of the middle, the disc's right.
    for (float x : s[1].xs)
        EXPECT_LT(x, 0.0f);
    for (float x : s[3].xs)
        EXPECT_GT(x, 0.0f);
}

TEST(TracedStrokes, PicturePathsAreTakenFromTheSketchsFolder) {
    const fs::path folder = testing_support::freshOutputFolder("host_common/picture_paths");
    writePicture(folder / "pictures" / "p.png", ringAndDisc());
    // An ofstream creates no folders, so this one must exist before the sketches are written into
    // it.
    fs::create_directories(folder / "sketches");
    struct Row {
        const char* name;
        std::string file;
        std::string sketchFolder;
    };
    const Row rows[] = {
        {"beside", "pictures/p.png", folder.string()},
        {"up and down", "../pictures/p.png", (folder / "sketches").string()},
        {"absolute", (folder / "pictures" / "p.png").string(), (folder / "sketches").string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string sketchPath = row.sketchFolder + "/s.json";
        // Two rows share the same sketch folder and so the same s.json; opening the stream
        // truncates the earlier text. The temporary stream closes the file before the next line
        // reads it.
        std::ofstream(sketchPath) << R"({"strokes": [{"image": {"file": ")" + row.file + "\"}}]}";
        // "holes" is not given, so the ring's hole yields no stroke and just the ring and the disc
        // are counted. That the picture opens at all shows the path was resolved from the sketch's
        // folder, not from the working directory.
        EXPECT_EQ(readSketchFile(sketchPath).groups.at(0).strokes.size(), 2u);
    }
}

TEST(TracedStrokes, PicturesThatCannotBeTracedNameTheStrokeAndThePicture) {
    const fs::path folder = testing_support::freshOutputFolder("host_common/bad_pictures");
    writePicture(folder / "p.png", ringAndDisc());
    // Plain text under a .png name: the refusal has to come from the content, not from the file's
    // ending.
    std::ofstream(folder / "notes.png") << "notes";
    const std::string f = folder.string() + "/";
    struct Row {
        const char* name;
        std::string image; // the fields of "image"
        // Begins with its own comma, because it is appended directly after the closing brace of
        // "image" and may also be empty.
        std::string extra; // more fields of the stroke
        std::string message;
    };
    const Row rows[] = {
        {"missing picture", R"("file": "gone.png")", "",
         "strokes[0].image: " + f + "gone.png: cannot read the file: No such file or directory"},
        {"not a picture", R"("file": "notes.png")", "",
         "strokes[0].image: " + f + "notes.png: not a PNG or JPEG"},
        {"no region", R"("file": "p.png", "threshold": 5)", "",
         "strokes[0].image: " + f + "p.png: no region found: no pixel's brightness is below the threshold 5"},
        {"no file", R"("holes": true)", "", "strokes[0].image: the field \"file\" is missing"},
        {"empty file name", R"("file": "")", "", "strokes[0].image.file: the picture's file name is empty"},
        {"unknown field", R"("file": "p.png", "thresold": 9)", "",
         "strokes[0].image.thresold: unknown field"},
        {"threshold", R"("file": "p.png", "threshold": 256)", "",
         "strokes[0].image.threshold: must be between 0 and 255"},
        {"channel", R"("file": "p.png", "channel": "red")", "",
         "strokes[0].image.channel: unknown channel \"red\" (known: automatic, brightness, alpha)"},
        {"spacing", R"("file": "p.png", "spacing": 0.02)", "",
         "strokes[0].image.spacing: must be between 0.035 and 1"},
        {"image and points", R"("file": "p.png")", R"(, "points": [[0, 0], [1, 0], [0, 1]])",
         "strokes[0]: give only one of \"points\", \"circle\", \"ellipse\" and \"image\""},
        {"intersection of two regions", R"("file": "p.png")", R"(, "mode": "intersection")",
         "strokes[0].image: the picture gives 2 outlines, and mode \"intersection\" joins one only"},
        {"holes carved out", R"("file": "p.png", "holes": true)", R"(, "mode": "subtract")",
         "strokes[0].image: holes cannot be kept when the picture is carved out (mode \"subtract\")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message =
            messageOf(R"({"strokes": [{"image": {)" + row.image + "}" + row.extra + "}]}", folder.string());
        // A prefix match, so rows need not repeat what follows the part they are about. When the
        // picture itself is at fault, the message has the stroke's path first and then the
        // resolved picture path.
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
    }
    // Read from its file, the message names the sketch first.
    std::ofstream(folder / "s.json") << R"({"strokes": [{"image": {"file": "gone.png"}}]})";
    // The parts must come in the order sketch file, place in the sketch, picture file, reason, so
    // a user can follow the message from the outside in.
    try {
        readSketchFile((folder / "s.json").string());
        ADD_FAILURE() << "read";
    } catch (const SketchError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind(f + "s.json: strokes[0].image: " + f + "gone.png: cannot read", 0),
            0u)
            << e.what();
    }
}

// A round trip: the picture is traced, its outlines become strokes, these are written as sketch
// text, and that text is parsed again and compared with the strokes it came from.
TEST(TracedStrokes, TheTracedSketchReadsBackAsTheSameStrokes) {
    const TestPicture p = ringAndDisc();
    TraceOptions o;
    o.holes = true;
    const TraceResult traced = traceImage({p.width, p.height, p.channels, p.pixels.data()}, o, "p");
    // A default SketchStroke supplies the settings, so whatever a stroke carries beyond its
    // outline was set by the tracing itself.
    const std::vector<SketchStroke> strokes = tracedStrokes(traced, SketchStroke{}, "the picture");
    // The second header line contains a line break on purpose. It must become a space, since the
    // rest of the line would otherwise stand outside the // comment and spoil the JSON.
    const std::string text = tracedSketchText(strokes, {"made from p", "second line\nwith a break"});
    EXPECT_EQ(text.rfind("// made from p\n// second line with a break\n{", 0), 0u) << text;
    // No folder is passed: the written text holds plain points and refers to no picture.
    const Sketch back = parseSketch(text);
    const std::vector<SketchStroke>& s = back.groups.at(0).strokes;
    ASSERT_EQ(s.size(), strokes.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s[k].mode, strokes[k].mode);
        // Holes keep the depth scale 1 and carry their band; regions carry neither.
        EXPECT_FALSE(s[k].depthScale.has_value());
        // The band must be present on the carved holes and absent on the regions, so a writer that
        // put it on every stroke, or left it out throughout, would fail.
        EXPECT_EQ(s[k].thickness.has_value(), strokes[k].mode == CombineMode::Subtract);
        if (s[k].thickness) {
            EXPECT_GT(*s[k].thickness, 0.1f);
            // The tolerance is half a unit of the fourth decimal, so numbers rounded to four
            // places in the text still pass while coarser rounding would not. The same bound holds
            // for the coordinates below.
            EXPECT_NEAR(*s[k].thickness, *strokes[k].thickness, 5e-5);
        }
        // Asserted before the inner loop because it indexes both outlines with the same i.
        ASSERT_EQ(s[k].xs.size(), strokes[k].xs.size());
        for (std::size_t i = 0; i < s[k].xs.size(); ++i) {
            EXPECT_NEAR(s[k].xs[i], strokes[k].xs[i], 5e-5);
            EXPECT_NEAR(s[k].ys[i], strokes[k].ys[i], 5e-5);
        }
    }
}

} // namespace
} // namespace orvenna
