// Traced holes as a person sees them: a traced sketch builds at a fine resolution
// where the same outlines without holes do, its holes show through the final model
// from the front and from the back, and in the preview seen from the side nothing of
// the holes stands out of the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image_data.h"
#include "image_trace.h"
#include "program_run.h"
#include "support/picture_file.h"
#include "support/test_pictures.h"
#include "view_fit.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;
using testing_support::CommandResult;
using testing_support::describe;
using testing_support::orvenna;
using testing_support::outputFolder;

// A picture with holes: a name and the file's path.
struct HolePicture {
    std::string name;
    std::string path;
};

// The fish's drawing and the shared test pictures that have holes, written into folder.
std::vector<HolePicture> holePictures(const fs::path& folder) {
    std::vector<HolePicture> pictures;
    fs::copy_file(fs::path(ORVENNA_EXAMPLES_DIR) / "fish-drawing.jpg", folder / "fish-drawing.jpg",
                  fs::copy_options::overwrite_existing);
    pictures.push_back({"fish drawing", (folder / "fish-drawing.jpg").string()});
    for (const testing_support::DrawnPicture& d : testing_support::drawnPictures()) {
        if (d.holes == 0) continue;
        const std::string path = (folder / (d.name + ".png")).string();
        EXPECT_TRUE(writePictureFile(path, d.picture.width, d.picture.height, d.picture.channels,
                                     d.picture.pixels.data()));
        pictures.push_back({d.name, path});
    }
    return pictures;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A sketch of one image stroke (holes kept or filled) with the given resolution and
// view (a view's name, about the centre 0 at size 1).
// The picture at the given scale (1: its longer side spans -1..1).
std::string imageSketch(const std::string& picture, bool holes, int resolution, const std::string& view,
                        double scale = 1.0) {
    std::ostringstream s;
    s << "{\"resolution\": " << resolution << ", \"view\": {\"orientation\": " << quoted(view)
      << ", \"centre\": [0, 0, 0], \"size\": 1}, \"strokes\": [{\"image\": {\"file\": " << quoted(picture)
      << ", \"holes\": " << (holes ? "true" : "false") << ", \"scale\": " << scale << "}}]}";
    return s.str();
}

std::string writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    return path.string();
}

ImageData render(const std::string& sketch, const fs::path& out, bool final) {
    std::vector<std::string> args = {"render", sketch, "-o", out.string(), "--size", "256x256"};
    if (final) args.push_back("--final");
    const CommandResult r = orvenna(args);
    EXPECT_EQ(r.status, 0) << describe(r);
    return readImageFile(out.string());
}

bool isBackground(const ImageData& p, int x, int y) {
    const std::uint8_t* a = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * p.channels];
    const std::uint8_t* b = &p.pixels[0]; // the corner shows the background
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The views "front" and "back" as quaternions (w, x, y, z).
constexpr std::array<double, 4> kFront{1, 0, 0, 0};
constexpr std::array<double, 4> kBack{0, 0, 1, 0};

// Builds at resolution 200 take minutes under the sanitizers: only the unsanitized build
// has this test (the sanitized one does not report it as run).
#ifndef ORVENNA_SANITIZED_PROGRAM
TEST(TracedHoles, TracedSketchesBuildAtResolution200) {
    const fs::path folder = outputFolder("traced_holes/resolution");
    // Each picture with its holes and filled, as large as the fish (the shared
    // pictures fill -1..1, too large for resolution 200 with or without holes).
    std::vector<std::string> sketches;
    for (const HolePicture& p : holePictures(folder)) {
        const double scale = p.name == "fish drawing" ? 1.0 : 0.6;
        sketches.push_back(writeFile(folder / (p.name + ".json"), imageSketch(p.path, true, 200, "front", scale)));
        sketches.push_back(
            writeFile(folder / (p.name + " filled.json"), imageSketch(p.path, false, 200, "front", scale)));
    }
    // The fish as orvenna trace wrote it, at resolution 200.
    std::ifstream in(fs::path(ORVENNA_EXAMPLES_DIR) / "fish.json");
    std::string fish((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = fish.find("\"strokes\"");
    ASSERT_NE(at, std::string::npos);
    fish.insert(at, "\"resolution\": 200, ");
    sketches.push_back(writeFile(folder / "fish.json", fish));
    for (const std::string& sketch : sketches) {
        SCOPED_TRACE(sketch);
        const CommandResult r = orvenna({"info", sketch, "--final"});
        EXPECT_EQ(r.status, 0) << describe(r);
        EXPECT_NE(r.out.find("final mesh:"), std::string::npos) << describe(r);
        EXPECT_EQ(r.err.find("work limit"), std::string::npos) << describe(r);
    }
}
#endif

TEST(TracedHoles, ACarvedHoleShowsThroughFromTheFrontAndTheBack) {
    const fs::path folder = outputFolder("traced_holes/through");
    for (const HolePicture& p : holePictures(folder)) {
        SCOPED_TRACE(p.name);
        TraceOptions options;
        options.holes = true;
        const TraceResult traced = traceImageFile(p.path, options);
        for (const auto& [name, q] : {std::pair{std::string("front"), kFront}, std::pair{std::string("back"), kBack}}) {
            SCOPED_TRACE(name);
            const std::string sketch =
                writeFile(folder / (p.name + " " + name + ".json"), imageSketch(p.path, true, 40, name));
            const ImageData picture = render(sketch, folder / (p.name + " " + name + ".png"), true);
            ASSERT_EQ(picture.width, 256);
            int holesSeen = 0;
            for (const TracedOutline& o : traced.outlines) {
                // Holes wide enough to look through at this resolution (some 2 cells
                // across at least), looked at in their middle (their points' mean).
                if (o.kind != OutlineKind::Hole || o.inradius < 0.045) continue;
                double cx = 0, cy = 0;
                for (const Point2& pt : o.points) {
                    cx += pt.x / static_cast<double>(o.points.size());
                    cy += pt.y / static_cast<double>(o.points.size());
                }
                const std::array<double, 3> v = rotateByQuaternion(q, {cx, cy, 0.0});
                const int px = static_cast<int>((v[0] + 1.0) * 0.5 * 256), py = static_cast<int>((1.0 - v[1]) * 0.5 * 256);
                ++holesSeen;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        EXPECT_TRUE(isBackground(picture, px + dx, py + dy))
                            << "hole " << o.hole << " is closed at pixel " << px + dx << ", " << py + dy;
            }
            EXPECT_GT(holesSeen, 0);
        }
    }
}

// The box of every stroke that orvenna info lists for sketch ("stroke N: ... bounds
// (x, y, z) to (x, y, z)"): min x, y, z, max x, y, z.
std::array<double, 6> strokesBox(const std::string& sketch) {
    const CommandResult r = orvenna({"info", sketch});
    EXPECT_EQ(r.status, 0) << describe(r);
    std::array<double, 6> box{1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("  stroke ") != 0) continue;
        const std::size_t at = line.find("bounds (");
        if (at == std::string::npos) continue;
        std::array<double, 6> b{};
        EXPECT_EQ(std::sscanf(line.c_str() + at, "bounds (%lf, %lf, %lf) to (%lf, %lf, %lf)", &b[0], &b[1], &b[2],
                              &b[3], &b[4], &b[5]),
                  6)
            << line;
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], b[a]);
            box[a + 3] = std::max(box[a + 3], b[a + 3]);
        }
    }
    return box;
}

TEST(TracedHoles, APreviewSeenFromTheSideShowsNoBladeBeyondTheRegionsBox) {
    const fs::path folder = outputFolder("traced_holes/side");
    for (const HolePicture& p : holePictures(folder)) {
        SCOPED_TRACE(p.name);
        const ImageData picture = render(writeFile(folder / (p.name + ".json"), imageSketch(p.path, true, 40, "right")),
                                         folder / (p.name + " side.png"), false);
        // The regions alone: the picture's strokes with its holes filled.
        const std::array<double, 6> box =
            strokesBox(writeFile(folder / (p.name + " filled.json"), imageSketch(p.path, false, 40, "right")));
        // Seen from the right, the picture (-1..1 both ways, 128 pixels a unit) shows
        // the depth z across, growing to the left, and y up. Every covered pixel lies
        // within the regions' box, give or take a pixel.
        const double pixel = 1.0 / 128.0;
        int covered = 0, beyond = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                if (isBackground(picture, x, y)) continue;
                ++covered;
                const double across = (x + 0.5) * pixel - 1.0, up = 1.0 - (y + 0.5) * pixel;
                const double z = -across;
                beyond += z < box[2] - pixel || z > box[5] + pixel || up < box[1] - pixel || up > box[4] + pixel;
            }
        EXPECT_GT(covered, 1000);
        EXPECT_EQ(beyond, 0);
    }
}

// ---- final surfaces that the weld ending every decimation once glued

// A sketch whose final surface must be a closed two-manifold that does not cross
// itself: the letter A (its hole carved or filled) at a resolution, or the fish's
// region alone (examples/fish.json without its holes) at 200. The weld of coincident
// vertices that ends every decimation merged vertices of two sheets that marching
// cubes left within its reach (1e-4) where they pass a lattice node closely, into
// edges of more than two faces ("2 edges with more than two faces" for the letter at
// 60; "7 ..., 6 repeated faces" at 100).
struct ClosedCase {
    std::string name;
    std::string picture; // "letter" or "fish region"
    bool holes;
    int resolution;
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

std::string closedCaseSketch(const ClosedCase& c, const fs::path& folder) {
    if (c.picture == "fish region") {
        std::ifstream in(fs::path(ORVENNA_EXAMPLES_DIR) / "fish.json");
        nlohmann::json fish = nlohmann::json::parse(in, nullptr, true, true);
        nlohmann::json& strokes = fish["strokes"];
        EXPECT_FALSE(strokes.empty());
        EXPECT_FALSE(strokes[0].contains("mode")) << "the region comes first, its holes after it";
        strokes.erase(strokes.begin() + 1, strokes.end());
        fish["resolution"] = c.resolution;
        return writeFile(folder / (c.name + ".json"), fish.dump());
    }
    std::string picture;
    for (const testing_support::DrawnPicture& d : testing_support::drawnPictures()) {
        if (d.name != c.picture) continue;
        picture = (folder / (d.name + ".png")).string();
        EXPECT_TRUE(writePictureFile(picture, d.picture.width, d.picture.height, d.picture.channels,
                                     d.picture.pixels.data()));
    }
    EXPECT_FALSE(picture.empty()) << "no shared picture " << c.picture;
    return writeFile(folder / (c.name + ".json"), imageSketch(picture, c.holes, c.resolution, "front"));
}

class FinalSurface : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(FinalSurface, IsAClosedTwoManifoldThatDoesNotCrossItself) {
    const ClosedCase& c = GetParam();
    const fs::path folder = outputFolder("traced_holes/closed");
    const CommandResult r = orvenna({"info", closedCaseSketch(c, folder), "--final"});
    ASSERT_EQ(r.status, 0) << describe(r);
    const std::size_t final = r.out.find("final mesh:");
    ASSERT_NE(final, std::string::npos) << describe(r);
    const std::size_t at = r.out.find("surface:", final);
    ASSERT_NE(at, std::string::npos) << describe(r);
    const std::string surface = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_EQ(surface.find("surface: closed two-manifold"), 0u) << surface;
    EXPECT_EQ(surface.find("self-intersecting"), std::string::npos) << surface;
}

std::vector<ClosedCase> closedCases() {
    std::vector<ClosedCase> cases = {{"letter_holes_60", "letter", true, 60}};
    // Builds at these resolutions take many seconds unsanitized, minutes sanitized.
#ifndef ORVENNA_SANITIZED_PROGRAM
    cases.push_back({"letter_holes_80", "letter", true, 80});
    cases.push_back({"letter_holes_100", "letter", true, 100});
    cases.push_back({"letter_filled_120", "letter", false, 120});
    cases.push_back({"fish_region_200", "fish region", false, 200});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TracedHoles, FinalSurface, ::testing::ValuesIn(closedCases()),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) { return info.param.name; });

} // namespace
} // namespace orvenna
