// Pictures the tests draw themselves, traced by orvenna: as a stroke of a sketch
// ("image") and with `orvenna trace`; the solids they inflate into are rendered from
// the front and their silhouette compared with the picture's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_data.h"
#include "program_run.h"
#include "sketch.h"
#include "support/picture_file.h"
#include "support/test_pictures.h"

namespace orvenna {
namespace {

using testing_support::CommandResult;
using testing_support::describe;
using testing_support::orvenna;
using testing_support::outputFolder;
using testing_support::PictureLook;
using testing_support::PictureShape;
using testing_support::TestPicture;

namespace fs = std::filesystem;

// The two file types are told apart by the path's ending alone. A failed ASSERT leaves this helper
// but not the test that called it.
void writePicture(const fs::path& path, const TestPicture& p) {
    ASSERT_TRUE(writePictureFile(path.string(), p.width, p.height, p.channels, p.pixels.data())) << path;
}

// The temporary stream closes at the end of the statement, so the whole text is on disk before the
// program is started.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Intersection over union of the rendered solid's silhouette (every pixel that is
// not the background's colour) and the shape's own mask.
double silhouetteMatch(const fs::path& render, const std::vector<std::uint8_t>& truth) {
    const ImageData picture = readImageFile(render.string());
    // The top left pixel stands for the background, so the solid must not reach that corner.
    const std::uint8_t* background = picture.pixels.data();
    std::size_t both = 0, either = 0;
    // The loop runs over the mask, so the render must have at least as many pixels. The caller
    // ensures this by asking for a render of the picture's own size.
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const std::uint8_t* px = &picture.pixels[i * picture.channels];
        // The first three bytes are compared and a fourth channel is ignored, so the render needs
        // at least three channels.
        const bool solid = !std::equal(px, px + 3, background);
        both += solid && truth[i];
        either += solid || truth[i];
    }
    // With 90 pixels in both and 100 in either, the result is 0.9. When both are empty it is 0,
    // which avoids a division by zero and makes the caller's check fail.
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

// Renders the sketch of one picture (its image stroke, holes kept) from the front
// with the view that puts the picture's pixels on the render's, and compares.
void expectSilhouetteOf(const fs::path& folder, const std::string& file, const TestPicture& picture,
                        const PictureShape& shape) {
    const int w = picture.width, h = picture.height;
    // The longer side spans -1 to 1, so the shorter one reaches its share of that from the centre:
    // a 200x100 picture gives 0.5.
    const double size = static_cast<double>(std::min(w, h)) / std::max(w, h);
    const fs::path sketch = folder / (file + ".json");
    // The picture is named relative to the sketch's folder, which is why the test puts it in a
    // subfolder called pictures beside the sketch.
    writeText(sketch, R"({"view": {"centre": [0, 0, 0], "size": )" + std::to_string(size) +
                          R"(}, "strokes": [{"image": {"file": "pictures/)" + file +
                          R"(", "holes": true}}]})");
    const fs::path render = folder / (file + "-render.png");
    const CommandResult r =
        orvenna({"render", sketch.string(), "-o", render.string(), "--final", "--size",
                 std::to_string(w) + "x" + std::to_string(h), "--style", "flat", "--unlit"});
    // Stops here when the program failed, since there may be no render to read.
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_GT(silhouetteMatch(render, testing_support::shapeMask(w, h, shape)), 0.9);
}

TEST(OrvennaTrace, PicturesInflateIntoSolidsWhoseSilhouetteMatchesThePicture) {
    const fs::path folder = outputFolder("trace_silhouettes");
    fs::create_directories(folder / "pictures");
    for (const testing_support::DrawnPicture& d : testing_support::drawnPictures()) {
        std::vector<std::string> files{d.name + ".png"};
        // One shape is also stored as JPEG, so that a picture with lossy edges takes the same
        // path.
        if (d.name == "disc") files.push_back(d.name + ".jpg");
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            // The names keep the picture's ending (disc.png.json, disc.jpg.json), so the two
            // versions of the disc do not overwrite each other's sketch and render.
            writePicture(folder / "pictures" / file, d.picture);
            expectSilhouetteOf(folder, file, d.picture, d.shape);
        }
    }
}

TEST(OrvennaTrace, TraceWritesTheSketchThatTheImageStrokeGives) {
    const fs::path folder = outputFolder("trace_command");
    const testing_support::DrawnPicture ring = testing_support::drawnPictures()[1];
    // The ring is picked by its position, so a new order in the list fails here and not in the
    // counts below.
    ASSERT_EQ(ring.name, "ring");
    writePicture(folder / "ring.png", ring.picture);
    const fs::path traced = folder / "traced.json";
    const CommandResult r =
        orvenna({"trace", (folder / "ring.png").string(), "-o", traced.string(), "--holes"});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "wrote " + traced.string() + " (2 strokes: 1 region, 1 hole)\n");
    EXPECT_EQ(r.err, "");

    const Sketch fromTrace = readSketchFile(traced.string());
    // The same picture read through an image stroke; the folder is passed because the text has no
    // path of its own to resolve ring.png against.
    const Sketch fromImage =
        parseSketch(R"({"strokes": [{"image": {"file": "ring.png", "holes": true}}]})", folder.string());
    // Both ways must give the strokes in the same order, as they are compared index by index: the
    // region first, then its hole.
    const auto& a = fromTrace.groups.at(0).strokes;
    const auto& b = fromImage.groups.at(0).strokes;
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a[k].mode, b[k].mode);
        // A stroke without a depth scale counts as 1, so it does not matter whether one side
        // leaves it out and the other states it.
        EXPECT_NEAR(a[k].depthScale.value_or(1.0f), b[k].depthScale.value_or(1.0f), 1e-4);
        ASSERT_EQ(a[k].xs.size(), b[k].xs.size());
        for (std::size_t i = 0; i < a[k].xs.size(); ++i) {
            // 5e-5 is half a unit of the fourth decimal, the most that rounding to four decimals
            // in the written file can move a coordinate.
            EXPECT_NEAR(a[k].xs[i], b[k].xs[i], 5e-5);
            EXPECT_NEAR(a[k].ys[i], b[k].ys[i], 5e-5);
        }
    }
    // The file starts with what was traced, for the person who edits it.
    std::ifstream in(traced);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first,
              "// Traced by orvenna trace from " + (folder / "ring.png").string() + " (200x200 pixels).");
    // (the threshold Otsu's method finds lies between the ink's 30 and the paper's 235)
    const std::string below = "// Inside: brightness below ";
    // rfind from position 0 can match only at the start, so this tests the prefix. It is asserted
    // because the next line cuts the text at the prefix's length.
    ASSERT_EQ(second.rfind(below, 0), 0u) << second;
    // stod stops at the first character that is not part of the number, so the rest of the line
    // does no harm.
    const double threshold = std::stod(second.substr(below.size()));
    EXPECT_GT(threshold, 30.0);
    EXPECT_LT(threshold, 235.0);
    EXPECT_NE(
        second.find(" (Otsu's method); 1 region, 1 hole; 0 specks dropped, 0 holes filled (smaller than 50 "
                    "pixels)."),
        std::string::npos)
        << second;
    // And it renders as it is.
    const CommandResult render =
        orvenna({"render", traced.string(), "-o", (folder / "traced.png").string(), "--size", "64x64"});
    EXPECT_EQ(render.status, 0) << describe(render);
}

TEST(OrvennaTrace, PictureProblemsNameTheFileAndWriteNothing) {
    const fs::path folder = outputFolder("trace_problems");
    // A negative radius leaves no point inside the disc, which gives plain paper of level 235.
    writePicture(
        folder / "blank.png",
        testing_support::drawPicture(40, 40, testing_support::discShape(0, 0, -1), PictureLook::InkOnPaper));
    // Of the pixels whose centres lie within 2 of (50, 50), rows 48 and 51 hold two each and rows
    // 49 and 50 four each: 12 in all, the first at column 49 of row 48. The expected message below
    // names these numbers.
    writePicture(folder / "dot.png",
                 testing_support::drawPicture(100, 100, testing_support::discShape(50, 50, 2),
                                              PictureLook::InkOnPaper));
    // Text under a picture's name: the content decides, not the ending.
    writeText(folder / "notes.png", "notes");
    const std::string f = folder.string() + "/";
    struct Row {
        std::vector<std::string> args; // after the picture
        std::string picture;
        int status;
        std::string message;
    };
    // Status 3 goes with a picture that cannot be read or traced, status 2 with a wrong command
    // line. Messages are compared as prefixes, so a row can stop before the part that it leaves
    // open, such as the decoder's own reason. The dot needs a minimum area of 0 to get as far as
    // the size error; otherwise it would be dropped as a speck.
    const Row rows[] = {
        {{}, "gone.png", 3, "orvenna: " + f + "gone.png: cannot read the file: No such file or directory\n"},
        {{}, "notes.png", 3, "orvenna: " + f + "notes.png: not a PNG or JPEG picture ("},
        {{}, "blank.png", 3, "orvenna: " + f + "blank.png: no region found: the picture's brightness is 235"},
        {{"--min-area", "0"},
         "dot.png",
         3,
         "orvenna: " + f + "dot.png: region 0 (12 pixels from column 49, row 48) is too small or too thin"},
        {{"--threshold", "300"}, "dot.png", 2, "orvenna: --threshold must be between 0 and 255"},
        {{"--threshold", "dark"}, "dot.png", 2, "orvenna: --threshold needs a number, found \"dark\""},
        {{"--channel", "red"},
         "dot.png",
         2,
         "orvenna: unknown channel \"red\" (known: automatic, brightness, alpha)"},
        {{"--offset", "1"}, "dot.png", 2, "orvenna: --offset needs two numbers X,Y"},
        {{"--spacing", "0.01"}, "dot.png", 2, "orvenna: --spacing must be between 0.035 and 1"},
        {{"--scale", "-1"}, "dot.png", 2, "orvenna: --scale must be greater than 0"},
        {{"--final"}, "dot.png", 2, "orvenna: unknown option --final (see orvenna trace --help)"},
    };
    // All rows share one output path, so a file written by one row also fails the rows after it.
    const std::string out = f + "out.json";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args{"trace", f + row.picture, "-o", out};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CommandResult r = orvenna(args);
        EXPECT_EQ(r.status, row.status) << describe(r);
        EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
    // Here the whole message is compared, line end included, so nothing else may be printed to
    // standard error.
    const CommandResult none = orvenna({"trace", "-o", out});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "orvenna: no picture given (see orvenna trace --help)\n");
    const CommandResult noOutput = orvenna({"trace", f + "dot.png"});
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_EQ(noOutput.err, "orvenna: no output file given: add -o FILE (see orvenna trace --help)\n");

    // In a sketch, the message names the sketch, the stroke and the picture.
    writeText(folder / "s.json", R"({"strokes": [{"image": {"file": "gone.png"}}]})");
    const CommandResult inSketch = orvenna({"render", f + "s.json", "-o", f + "out.png"});
    EXPECT_EQ(inSketch.status, 3);
    EXPECT_EQ(inSketch.err, "orvenna: " + f + "s.json: strokes[0].image: " + f +
                                "gone.png: cannot read the file: No such file or directory\n");
    EXPECT_FALSE(fs::exists(f + "out.png"));
}

} // namespace
} // namespace orvenna
