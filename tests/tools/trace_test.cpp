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

void writePicture(const fs::path& path, const TestPicture& p) {
    ASSERT_TRUE(writePictureFile(path.string(), p.width, p.height, p.channels, p.pixels.data())) << path;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Intersection over union of the rendered solid's silhouette (every pixel that is
// not the background's colour) and the shape's own mask.
double silhouetteMatch(const fs::path& render, const std::vector<std::uint8_t>& truth) {
    const ImageData picture = readImageFile(render.string());
    const std::uint8_t* background = picture.pixels.data();
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const std::uint8_t* px = &picture.pixels[i * picture.channels];
        const bool solid = !std::equal(px, px + 3, background);
        both += solid && truth[i];
        either += solid || truth[i];
    }
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

// Renders the sketch of one picture (its image stroke, holes kept) from the front
// with the view that puts the picture's pixels on the render's, and compares.
void expectSilhouetteOf(const fs::path& folder, const std::string& file, const TestPicture& picture,
                        const PictureShape& shape) {
    const int w = picture.width, h = picture.height;
    const double size = static_cast<double>(std::min(w, h)) / std::max(w, h);
    const fs::path sketch = folder / (file + ".json");
    writeText(sketch, R"({"view": {"centre": [0, 0, 0], "size": )" + std::to_string(size) +
                          R"(}, "strokes": [{"image": {"file": "pictures/)" + file +
                          R"(", "holes": true}}]})");
    const fs::path render = folder / (file + "-render.png");
    const CommandResult r =
        orvenna({"render", sketch.string(), "-o", render.string(), "--final", "--size",
                 std::to_string(w) + "x" + std::to_string(h), "--style", "flat", "--unlit"});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_GT(silhouetteMatch(render, testing_support::shapeMask(w, h, shape)), 0.9);
}

TEST(OrvennaTrace, PicturesInflateIntoSolidsWhoseSilhouetteMatchesThePicture) {
    const fs::path folder = outputFolder("trace_silhouettes");
    fs::create_directories(folder / "pictures");
    for (const testing_support::DrawnPicture& d : testing_support::drawnPictures()) {
        std::vector<std::string> files{d.name + ".png"};
        if (d.name == "disc") files.push_back(d.name + ".jpg");
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            writePicture(folder / "pictures" / file, d.picture);
            expectSilhouetteOf(folder, file, d.picture, d.shape);
        }
    }
}

} // namespace
} // namespace orvenna
