// The studio's window driven by replayed events and by real X events (xdotool).
// This program runs under an X server (ctest starts it with xvfb-run); each test runs
// orvenna-studio as a person would, and reads back its screenshots and files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "export_formats.h"
#include "outline_shapes.h"
#include "sketch.h"
#include "sketch_writer.h"
#include "studio_panels.h"
#include "support/picture_file.h"
#include "support/test_pictures.h"
#include "view_guides.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

extern char** environ;

namespace orvenna {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr double kTimeoutSeconds = 240.0;

fs::path testFolder(const std::string& name) {
    const fs::path folder = fs::path(ORVENNA_TEST_OUTPUT_DIR) / "studio" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Starts a program; its standard error goes to errPath. The studio links the X and
// Mesa libraries, whose allocations at exit LeakSanitizer reports in the sanitizer
// build (strdup'd names of the GL driver and the like, not the studio's): its leak
// check is left out there. The studio's own code is leak-checked by test_studio.
pid_t start(const std::vector<std::string>& args, const fs::path& errPath) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(*e);
    if (args[0] == ORVENNA_STUDIO) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the program; its exit code, or -1 when it had to be stopped.
int finish(pid_t pid, double timeoutSeconds = kTimeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

json panel(const std::string& action, const json& value = nullptr) {
    return {{"panel", action}, {"value", value}};
}

// Runs the studio on the events; returns its exit code (its messages in studio.err).
// The view's guides (ground grid, axes, hints) are switched off first unless guides
// is set: most tests count the model's pixels in the view.
int runReplay(const fs::path& folder, const json& events, bool guides = false) {
    json all = json::array();
    if (!guides)
        for (const char* action : {"view.grid", "view.axes", "view.hints"})
            all.push_back(panel(action, false));
    all.insert(all.end(), events.begin(), events.end());
    std::ofstream(folder / "events.json") << json{{"events", all}}.dump(1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const pid_t pid =
        start({ORVENNA_STUDIO, "--replay", (folder / "events.json").string(), "--screenshot-dir",
               folder.string(), "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)},
              folder / "studio.err");
    return pid < 0 ? -1 : finish(pid);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
    // The pixel is not the view's background (0.84, 0.87, 0.91).
    bool solidAt(int x, int y) const {
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - 214) + std::abs(p[1] - 222) + std::abs(p[2] - 232) > 12;
    }
    int solidCount(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += solidAt(x, y);
        return n;
    }
    int solidCount() const { return solidCount(0, 0, width, height); }
    // Pixels within 40 levels (summed) of the colour (0..1 each) in the rectangle.
    int colourCount(const float colour[3], int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const unsigned char* p = at(x, y);
                int d = 0;
                for (int k = 0; k < 3; ++k)
                    d += std::abs(p[k] - static_cast<int>(std::lround(colour[k] * 255.0f)));
                n += d <= 40;
            }
        return n;
    }
};

Picture readPicture(const fs::path& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (data == nullptr) {
        ADD_FAILURE() << "cannot read the picture " << path;
        return p;
    }
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

int differingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int n = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        n += std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) +
                 std::abs(a.rgb[i + 2] - b.rgb[i + 2]) >
             24;
    return n;
}

// A drag of the left button round an ellipse about (cx, cy), in fractions of the view.
json circleDrag(double cx, double cy, double rx, double ry) {
    json path = json::array();
    for (int k = 0; k <= 48; ++k) {
        const double t = 2.0 * std::numbers::pi * k / 48;
        path.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    return {{"drag", "left"}, {"path", path}};
}

// The view's proportions: 670 x 756 pixels in a 1280 x 800 window. A radius given as a
// fraction of the height is this fraction of the width.
double widthFraction(double heightFraction) {
    const ViewRect r = StudioPanels::viewRectFor(kWidth, kHeight);
    return heightFraction * r.height / r.width;
}

json shot(const std::string& name) { return {{"screenshot", name}, {"area", "view"}}; }
json key(const std::string& name, const std::vector<std::string>& mods = {}) {
    return {{"key", name}, {"mods", mods}};
}

std::size_t savedStrokes(const fs::path& sketch) { return strokeCount(readSketchFile(sketch.string())); }

// Every format of the hosts' table with every option it takes, as the studio's export
// dialog sends them and as orvenna's command line names them.
struct FormatExport {
    std::string file;
    json options;
    std::vector<std::string> orvennaOptions;
};

std::vector<FormatExport> everyFormatWithItsOptions() {
    const std::map<std::string, std::pair<std::string, std::string>> values = {
        // command-line option: the studio's key, and the value given (none for a flag)
        {"--normals", {"normals", ""}},      {"--colours", {"colours", ""}},
        {"--binary", {"binary", ""}},        {"--z-up", {"zUp", ""}},
        {"--on-plate", {"onPlate", ""}},     {"--name", {"name", "the circle"}},
        {"--comment", {"comment", "drawn"}}, {"--author", {"author", "a tester"}},
        {"--unit", {"unit", "inch"}},
    };
    std::vector<FormatExport> exports;
    for (const ExportFormat& format : exportFormats()) {
        FormatExport e{std::string("mesh.") + format.extension, json::object(), {}};
        for (const char* option : format.options) {
            const auto& [key, value] = values.at(option);
            e.orvennaOptions.push_back(option);
            if (value.empty()) {
                e.options[key] = true;
            } else {
                e.options[key] = value;
                e.orvennaOptions.push_back(value);
            }
        }
        exports.push_back(e);
    }
    return exports;
}

TEST(StudioWindow, ACircleDrawnInANewSessionSavesASketchThatOrvennaExportsToTheSameBytes) {
    const fs::path folder = testFolder("circle");
    // COLLADA and 3MF files carry the time of the export: one fixed time for both programs.
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1767225600", 1), 0);
    const std::vector<FormatExport> exports = everyFormatWithItsOptions();
    ASSERT_EQ(exports.size(), 10u);
    json events = {panel("file.new"), shot("empty"), circleDrag(0.5, 0.5, widthFraction(0.25), 0.3),
                   shot("circle"), panel("file.saveAs", (folder / "circle.json").string())};
    for (const auto& e : exports) {
        json value = e.options;
        value["path"] = (folder / (std::string("studio-") + e.file)).string();
        events.push_back(panel("file.export", value));
    }
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    EXPECT_EQ(savedStrokes(folder / "circle.json"), 1u);
    const Picture empty = readPicture(folder / "empty.png");
    const Picture circle = readPicture(folder / "circle.png");
    EXPECT_EQ(empty.solidCount(), 0);
    EXPECT_TRUE(circle.solidAt(circle.width / 2, circle.height / 2));
    EXPECT_GT(circle.solidCount(), circle.width * circle.height / 10);
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        std::vector<std::string> args = {ORVENNA_PROGRAM, "export", (folder / "circle.json").string(), "-o",
                                         (folder / (std::string("orvenna-") + e.file)).string()};
        args.insert(args.end(), e.orvennaOptions.begin(), e.orvennaOptions.end());
        ASSERT_EQ(finish(start(args, folder / "orvenna.err")), 0) << readText(folder / "orvenna.err");
        const std::string ours = readText(folder / (std::string("studio-") + e.file));
        EXPECT_FALSE(ours.empty());
        EXPECT_TRUE(ours == readText(folder / (std::string("orvenna-") + e.file)));
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

TEST(StudioWindow, AnOrbitChangesThePicture) {
    const fs::path folder = testFolder("orbit");
    const json events = {circleDrag(0.5, 0.5, widthFraction(0.2), 0.3),
                         shot("before"),
                         {{"drag", "right"}, {"path", {{0.5, 0.5}, {0.55, 0.5}, {0.65, 0.45}, {0.75, 0.4}}}},
                         shot("after.png")}; // a name with its extension keeps it once
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    EXPECT_FALSE(fs::exists(folder / "after.png.png"));
    const Picture before = readPicture(folder / "before.png"), after = readPicture(folder / "after.png");
    EXPECT_GT(before.solidCount(), 1000);
    EXPECT_GT(after.solidCount(), 1000);
    EXPECT_GT(differingPixels(before, after), before.solidCount() / 5);
}

TEST(StudioWindow, AResolutionTooFineForTheWorkLimitNamesTheStrokeThatCannotBeBuilt) {
    const fs::path folder = testFolder("too_fine");
    const json events = {circleDrag(0.5, 0.5, widthFraction(0.3), 0.35), shot("drawn"),
                         panel("build.resolution", 400), shot("too fine")};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const std::string err = readText(folder / "studio.err");
    // The studio numbers groups from 1, as its panels do; the message is said once.
    const std::string message = "The library failed while drawing: the lattice to polygonise would pass the work "
                                "limit of 32 million nodes; stroke 1 of group 1 cannot be built at resolution 400: "
                                "its outline is too large for the resolution.";
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(err.find(message), err.rfind(message)) << err;
    EXPECT_GT(readPicture(folder / "drawn.png").solidCount(), 1000);
    EXPECT_EQ(readPicture(folder / "too fine.png").solidCount(), 0);
}

TEST(StudioWindow, UndoRemovesTheStrokeAndRedoBringsItBack) {
    const fs::path folder = testFolder("undo");
    const json events = {circleDrag(0.5, 0.5, widthFraction(0.2), 0.25),
                         shot("drawn"),
                         key("z", {"ctrl"}),
                         shot("undone"),
                         panel("file.saveAs", (folder / "undone.json").string()),
                         key("z", {"ctrl", "shift"}),
                         shot("redone"),
                         panel("file.saveAs", (folder / "redone.json").string())};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const Picture drawn = readPicture(folder / "drawn.png");
    EXPECT_GT(drawn.solidCount(), 1000);
    EXPECT_EQ(readPicture(folder / "undone.png").solidCount(), 0);
    const Picture redone = readPicture(folder / "redone.png");
    // The same outline again: the library draws its jitter afresh, so the solid may
    // differ in a few pixels, not in its extent.
    EXPECT_NEAR(redone.solidCount(), drawn.solidCount(), drawn.solidCount() / 50);
    EXPECT_EQ(savedStrokes(folder / "undone.json"), 0u);
    EXPECT_EQ(savedStrokes(folder / "redone.json"), 1u);
}

TEST(StudioWindow, ASubtractStrokeOverABlobShowsAHoleAfterTheFinalBuild) {
    const fs::path folder = testFolder("subtract");
    const json events = {circleDrag(0.5, 0.5, widthFraction(0.32), 0.32),
                         circleDrag(0.5, 0.5, widthFraction(0.1), 0.1),
                         panel("stroke.mode", "subtract"),
                         panel("stroke.depthScale", 6.0),
                         shot("preview"),
                         panel("build.start"),
                         shot("final"),
                         panel("file.saveAs", (folder / "carved.json").string())};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const Picture preview = readPicture(folder / "preview.png"), final = readPicture(folder / "final.png");
    const int cx = final.width / 2, cy = final.height / 2;
    // The previews show both strokes; the final surface is carved through.
    EXPECT_GT(preview.solidCount(cx - 10, cy - 10, cx + 10, cy + 10), 390);
    EXPECT_EQ(final.solidCount(cx - 10, cy - 10, cx + 10, cy + 10), 0);
    EXPECT_TRUE(final.solidAt(cx + final.height / 5, cy)); // the ring round the hole
    const Sketch carved = readSketchFile((folder / "carved.json").string());
    ASSERT_EQ(carved.groups[0].strokes.size(), 2u);
    EXPECT_EQ(carved.groups[0].strokes[1].mode, CombineMode::Subtract);
}

TEST(StudioWindow, ReliefPaintingRaisesTheSurfaceUnderTheBrush) {
    const fs::path folder = testFolder("relief");
    json paint = {{"drag", "left"}, {"path", json::array()}};
    for (int k = 0; k <= 12; ++k)
        paint["path"].push_back({0.5 + (k - 6) * 0.004, 0.45});
    const json events = {circleDrag(0.5, 0.5, widthFraction(0.3), 0.3),
                         panel("view.named", "right"),
                         shot("before"),
                         panel("view.named", "front"),
                         panel("tool", "relief"),
                         panel("brush.radius", 0.2),
                         panel("brush.value", 4.0),
                         paint,
                         panel("relief.front", 0.08),
                         panel("view.named", "right"),
                         shot("after"),
                         panel("file.saveAs", (folder / "relief.json").string())};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const Picture before = readPicture(folder / "before.png"), after = readPicture(folder / "after.png");
    // Seen from the right, the painted front bulges out near the brush's height and
    // nowhere else.
    const int brushRow = static_cast<int>(before.height * 0.45);
    const int band = before.height / 20;
    const int grown = after.solidCount(0, brushRow - band, after.width, brushRow + band) -
                      before.solidCount(0, brushRow - band, before.width, brushRow + band);
    EXPECT_GT(grown, 2 * band * 8) << "the silhouette should grow by several pixels per row";
    const int far = static_cast<int>(before.height * 0.8);
    EXPECT_NEAR(after.solidCount(0, far - 5, after.width, far + 5),
                before.solidCount(0, far - 5, before.width, far + 5), 20);
    const Sketch painted = readSketchFile((folder / "relief.json").string());
    ASSERT_TRUE(painted.groups[0].strokes[0].relief);
    EXPECT_GE(painted.groups[0].strokes[0].relief->dabs.size(), 2u);
}

TEST(StudioWindow, EachStyleDiffersFromTheOthers) {
    const fs::path folder = testFolder("styles");
    json events = {circleDrag(0.5, 0.5, widthFraction(0.3), 0.3),
                   circleDrag(0.62, 0.45, widthFraction(0.1), 0.1)};
    for (int style = 1; style <= 5; ++style) {
        events.push_back(key(std::to_string(style)));
        events.push_back(shot("style-" + std::to_string(style)));
    }
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    std::vector<Picture> pictures;
    for (int style = 1; style <= 5; ++style)
        pictures.push_back(readPicture(folder / ("style-" + std::to_string(style) + ".png")));
    for (std::size_t a = 0; a < pictures.size(); ++a) {
        EXPECT_GT(pictures[a].solidCount(), 1000) << a + 1;
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_GT(differingPixels(pictures[a], pictures[b]), 200)
                << "styles " << a + 1 << " and " << b + 1;
    }
}

TEST(StudioWindow, TooSmallAnOutlineShowsAMessageAndChangesNothing) {
    const fs::path folder = testFolder("small");
    const json events = {{{"drag", "left"}, {"path", {{0.5, 0.5}, {0.505, 0.5}, {0.505, 0.505}}}},
                         shot("after"),
                         panel("file.saveAs", (folder / "nothing.json").string())};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    EXPECT_NE(readText(folder / "studio.err").find("The outline is too short"), std::string::npos)
        << readText(folder / "studio.err");
    EXPECT_EQ(savedStrokes(folder / "nothing.json"), 0u);
    EXPECT_EQ(readPicture(folder / "after.png").solidCount(), 0);
}

TEST(StudioWindow, ATracedPictureIsShownOverTheViewAndAddedAsOneStep) {
    const fs::path folder = testFolder("trace");
    // A ring (outer radius 0.4, inner 0.175 in stroke units) centred at x = -0.5 and a
    // disc (0.25) at x = 0.583, in a 240 x 120 picture that spans -1..1 across.
    using namespace testing_support;
    const TestPicture drawn = drawPicture(
        240, 120, unionShape(ringShape(60, 60, 48, 21), discShape(190, 60, 30)), PictureLook::InkOnPaper);
    const fs::path picture = folder / "ring and disc.png";
    ASSERT_TRUE(
        writePictureFile(picture.string(), drawn.width, drawn.height, drawn.channels, drawn.pixels.data()));
    std::ofstream(folder / "notes.png") << "not a picture";
    const json events = {panel("trace.picture", (folder / "notes.png").string()),
                         panel("trace.picture", picture.string()),
                         panel("trace.settings", {{"threshold", 5}}),
                         panel("trace.accept"),
                         panel("trace.settings", {{"threshold", nullptr}, {"holes", true}}),
                         shot("preview"),
                         panel("trace.accept"),
                         shot("added"),
                         panel("build.start"),
                         shot("built"),
                         panel("file.saveAs", (folder / "traced.json").string()),
                         key("z", {"ctrl"}),
                         shot("undone"),
                         panel("file.saveAs", (folder / "undone.json").string())};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const std::string err = readText(folder / "studio.err");
    EXPECT_NE(
        err.find("Cannot trace the picture: " + (folder / "notes.png").string() + ": not a PNG or JPEG"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("The picture gives no outlines to add: " + picture.string() + ": no region found"),
              std::string::npos)
        << err;

    // The view: 268 pixels per stroke unit (its shorter side spans 2 x 1.25), the
    // origin in its middle.
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    const double unit = std::min(view.width, view.height) / 2.5;
    const auto px = [&](double x) { return static_cast<int>(std::lround(view.width / 2.0 + x * unit)); };
    const int cy = view.height / 2;
    const int ring = px(-0.5), ringBody = px(-0.5 + 0.29), disc = px(0.583);
    const Picture preview = readPicture(folder / "preview.png");
    const float green[3] = {0.05f, 0.6f, 0.2f}, magenta[3] = {0.8f, 0.2f, 0.85f};
    // Before it is added: the outlines over an empty view, the regions' where the
    // picture's edges are (within 3 pixels), the hole's round the ring's inside.
    EXPECT_EQ(preview.solidCount(ringBody - 5, cy - 5, ringBody + 5, cy + 5), 0);
    EXPECT_EQ(preview.solidCount(disc - 5, cy - 5, disc + 5, cy + 5), 0);
    const int outer = px(-0.5 + 0.4), discEdge = px(0.583 + 0.25), inner = px(-0.5 + 0.175);
    EXPECT_GT(preview.colourCount(green, outer - 3, cy - 3, outer + 4, cy + 4), 0);
    EXPECT_GT(preview.colourCount(green, discEdge - 3, cy - 3, discEdge + 4, cy + 4), 0);
    EXPECT_GT(preview.colourCount(magenta, inner - 3, cy - 3, inner + 4, cy + 4), 0);
    EXPECT_EQ(preview.colourCount(magenta, disc - 80, 0, preview.width, preview.height), 0);
    EXPECT_GT(preview.colourCount(green, 0, 0, preview.width, preview.height), 300);
    // Added: solids where the picture's regions are, the hole carved by the final build.
    const Picture added = readPicture(folder / "added.png"), built = readPicture(folder / "built.png");
    for (const Picture* p : {&added, &built}) {
        EXPECT_GT(p->solidCount(ringBody - 5, cy - 5, ringBody + 5, cy + 5), 95);
        EXPECT_GT(p->solidCount(disc - 5, cy - 5, disc + 5, cy + 5), 95);
        EXPECT_EQ(p->colourCount(green, 0, 0, p->width, p->height), 0);          // the outlines are gone
        EXPECT_EQ(p->solidCount(px(0.05) - 3, cy - 3, px(0.05) + 3, cy + 3), 0); // between them
    }
    EXPECT_EQ(built.solidCount(ring - 10, cy - 10, ring + 10, cy + 10), 0);
    const Sketch traced = readSketchFile((folder / "traced.json").string());
    ASSERT_EQ(strokeCount(traced), 3u);
    const std::vector<SketchStroke>& s = traced.groups[0].strokes;
    EXPECT_EQ(s[0].mode, CombineMode::Union);
    EXPECT_EQ(s[1].mode, CombineMode::Subtract);
    EXPECT_EQ(s[2].mode, CombineMode::Union);
    // The hole is saved with the band that makes it a prism through the ring.
    ASSERT_TRUE(s[1].thickness.has_value());
    EXPECT_GT(*s[1].thickness, 0.2f);
    for (float x : s[0].xs)
        EXPECT_NEAR(x, -0.5, 0.41);
    for (float x : s[2].xs)
        EXPECT_NEAR(x, 0.583, 0.26);
    // One undo takes the whole picture back.
    EXPECT_EQ(savedStrokes(folder / "undone.json"), 0u);
    EXPECT_EQ(readPicture(folder / "undone.png").solidCount(), 0);
}

fs::path configFile(const fs::path& folder) { return folder / "config" / "orvenna-studio" / "settings.json"; }

json readJson(const fs::path& path) { return json::parse(readText(path), nullptr, false); }

// The guides as a person first sees them: hints in an empty view, the grid, the axes in
// the corner; a click on an end of the axes looks from that side; each can be switched
// off in the View menu, which the configuration remembers.
TEST(StudioWindow, TheGuidesShowTheOrientationAndTheAxesTurnTheViewWhenClicked) {
    const fs::path folder = testFolder("guides");
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    const AxesGizmo front = axesGizmo({1, 0, 0, 0}, view);
    Vec2d plusX{};
    for (const AxisEnd& end : front.ends)
        if (end.axis == 0 && end.sign == 1) plusX = end.pixel;
    const json events = {shot("empty"),
                         panel("view.hints", false),
                         shot("no-hints"),
                         circleDrag(0.5, 0.5, widthFraction(0.2), 0.25),
                         {{"mouse", "press"}, {"button", "left"}, {"at", {plusX[0], plusX[1]}}},
                         {{"mouse", "release"}, {"button", "left"}, {"at", {plusX[0], plusX[1]}}},
                         shot("clicked"),
                         panel("view.named", "right"),
                         shot("right"),
                         panel("view.axes", false),
                         panel("view.grid", false),
                         shot("bare"),
                         panel("file.saveAs", (folder / "one.json").string())};
    ASSERT_EQ(runReplay(folder, events, true), 0) << readText(folder / "studio.err");
    const Picture empty = readPicture(folder / "empty.png"), noHints = readPicture(folder / "no-hints.png");
    // The hints: a box of text at the top of the view.
    EXPECT_GT(differingPixels(empty, noHints), 3000);
    EXPECT_GT(empty.solidCount(0, 0, empty.width, empty.height / 5), 3000);
    EXPECT_EQ(noHints.solidCount(0, 0, noHints.width, noHints.height / 5), 0);
    // The grid seen edge on from the front: a line across the middle of the view.
    const int middle = empty.height / 2;
    EXPECT_GT(noHints.solidCount(0, middle - 2, noHints.width, middle + 2), noHints.width * 8 / 10);
    // The click on the x axis's end: the view from the right, as the View menu gives it.
    const Picture clicked = readPicture(folder / "clicked.png"), right = readPicture(folder / "right.png");
    EXPECT_GT(clicked.solidCount(), 1000);
    EXPECT_LT(differingPixels(clicked, right), 20);
    const float red[3] = {215 / 255.0f, 50 / 255.0f, 50 / 255.0f};
    const Picture bare = readPicture(folder / "bare.png");
    EXPECT_GT(right.colourCount(red, 0, bare.height - 100, 100, bare.height), 40);
    EXPECT_EQ(bare.colourCount(red, 0, bare.height - 100, 100, bare.height), 0);
    EXPECT_GT(differingPixels(right, bare), 500); // the grid's lines and the axes are gone
    const json config = readJson(configFile(folder));
    EXPECT_EQ(config.value("showHints", true), false);
    EXPECT_EQ(config.value("showAxes", true), false);
    EXPECT_EQ(config.value("showGrid", true), false);
    EXPECT_EQ(savedStrokes(folder / "one.json"), 1u); // the click drew nothing
}

// The modellers' navigation: middle drag orbits as the right drag does, the numpad
// looks from the sides, Home frames everything; chosen once, it is remembered.
TEST(StudioWindow, TheModellerNavigationOrbitsWithTheMiddleButtonAndIsRemembered) {
    const fs::path folder = testFolder("navigation");
    const json path = {{0.5, 0.5}, {0.55, 0.48}, {0.62, 0.45}, {0.7, 0.4}};
    const json circle = circleDrag(0.45, 0.5, widthFraction(0.2), 0.25);
    const json first = {panel("view.navigation", "modeller"),
                        circle,
                        {{"drag", "middle"}, {"path", path}},
                        shot("middle"),
                        panel("view.named", "front"),
                        {{"drag", "right"}, {"path", path}},
                        shot("right"),
                        key("kp3"),
                        shot("kp3"),
                        panel("view.named", "right"),
                        shot("named-right"),
                        key("kp7", {"ctrl"}),
                        shot("ctrl-kp7"),
                        panel("view.named", "bottom"),
                        shot("named-bottom"),
                        {{"scroll", 4}, {"view", {0.8, 0.8}}},
                        key("home"),
                        shot("home"),
                        panel("view.fit"),
                        shot("fit")};
    ASSERT_EQ(runReplay(folder, first), 0) << readText(folder / "studio.err");
    const auto same = [&](const char* a, const char* b) {
        SCOPED_TRACE(std::string(a) + " and " + b);
        const Picture pa = readPicture(folder / (std::string(a) + ".png"));
        EXPECT_GT(pa.solidCount(), 1000);
        EXPECT_LT(differingPixels(pa, readPicture(folder / (std::string(b) + ".png"))), 20);
    };
    same("middle", "right");
    same("kp3", "named-right");
    same("ctrl-kp7", "named-bottom");
    same("home", "fit");
    EXPECT_EQ(readJson(configFile(folder)).value("navigation", ""), "modeller");
    // A second session reads the choice back: the middle drag orbits again.
    const json second = {circle, {{"drag", "middle"}, {"path", path}}, shot("middle-again")};
    ASSERT_EQ(runReplay(folder, second), 0) << readText(folder / "studio.err");
    EXPECT_LT(differingPixels(readPicture(folder / "middle.png"), readPicture(folder / "middle-again.png")),
              20);
    // The studio's own navigation: the middle drag pans.
    const json third = {panel("view.navigation", "studio"),
                        circle,
                        {{"drag", "middle"}, {"path", path}},
                        shot("middle-pans")};
    ASSERT_EQ(runReplay(folder, third), 0) << readText(folder / "studio.err");
    EXPECT_GT(differingPixels(readPicture(folder / "middle.png"), readPicture(folder / "middle-pans.png")),
              1000);
}

// An export that asks for the final surfaces first writes the carved solid, as
// `orvenna export --final` does; one without writes the previews and says so.
TEST(StudioWindow, AnExportAfterAFinalBuildAskedForWritesTheCarvedSurfaces) {
    const fs::path folder = testFolder("export-final");
    const json events = {
        circleDrag(0.5, 0.5, widthFraction(0.32), 0.32),
        circleDrag(0.5, 0.5, widthFraction(0.1), 0.1),
        panel("stroke.mode", "subtract"),
        panel("stroke.depthScale", 6.0),
        panel("file.saveAs", (folder / "carved.json").string()),
        panel("file.export", {{"path", (folder / "previews.off").string()}}),
        panel("file.export", {{"path", (folder / "final.off").string()}, {"buildFirst", true}}),
        shot("after")};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const std::string err = readText(folder / "studio.err");
    EXPECT_NE(err.find("Saved the sketch " + (folder / "carved.json").string()), std::string::npos) << err;
    EXPECT_NE(err.find("Exported " + (folder / "previews.off").string() + " (the previews: no final build)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Exported " + (folder / "final.off").string() + "\n"), std::string::npos) << err;
    for (const bool final : {false, true}) {
        SCOPED_TRACE(final ? "final" : "previews");
        const fs::path out = folder / (final ? "orvenna-final.off" : "orvenna-previews.off");
        std::vector<std::string> args = {ORVENNA_PROGRAM, "export", (folder / "carved.json").string(), "-o",
                                         out.string()};
        if (final) args.push_back("--final");
        ASSERT_EQ(finish(start(args, folder / "orvenna.err")), 0) << readText(folder / "orvenna.err");
        const std::string ours = readText(folder / (final ? "final.off" : "previews.off"));
        EXPECT_FALSE(ours.empty());
        EXPECT_TRUE(ours == readText(out));
    }
    EXPECT_FALSE(readText(folder / "final.off") == readText(folder / "previews.off"));
    // The view shows the carved hole: the export's build is the scene's.
    const Picture after = readPicture(folder / "after.png");
    const int cx = after.width / 2, cy = after.height / 2;
    EXPECT_EQ(after.solidCount(cx - 10, cy - 10, cx + 10, cy + 10), 0);
}

// Polls for a condition every 50 ms until it holds or the time is up.
template <typename Condition> bool waitFor(const Condition& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// The library's work runs beside the window. A replay's events marked whileWorking
// are fed while it runs (the others wait for it to end), and a pause lets frames go by.
json whileWorking(json event) {
    event["whileWorking"] = true;
    return event;
}

// The red of an outline drawn (and of one waiting for its solid).
const float kOutlineRed[3] = {0.75f, 0.1f, 0.1f};

// The status line: the window's last rows, below the view.
int differingStatusPixels(const Picture& a, const Picture& b) {
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    int n = 0;
    for (int y = view.y + view.height; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            for (int k = 0; k < 3; ++k)
                if (a.at(x, y)[k] != b.at(x, y)[k]) {
                    ++n;
                    break;
                }
    return n;
}

TEST(StudioWindow, WhileASlowStrokeIsComputedTheWindowDrawsOnAndLaterChangesWaitTheirTurn) {
    const fs::path folder = testFolder("slow-stroke");
    // At 140 cells per unit the solid takes seconds; meanwhile the window goes on
    // drawing the outline and its timer, a second outline is drawn, its colour set and
    // the sketch saved: all applied after the first solid, in their order; a final
    // build asked for and cancelled meanwhile never runs.
    const json events = {
        panel("build.resolution", 140),
        circleDrag(0.35, 0.5, widthFraction(0.22), 0.22),
        whileWorking(json{{"screenshot", "working-1"}, {"area", "window"}}),
        whileWorking(json{{"pause", 0.7}}),
        whileWorking(json{{"screenshot", "working-2"}, {"area", "window"}}),
        whileWorking(circleDrag(0.75, 0.5, widthFraction(0.08), 0.08)),
        whileWorking(panel("stroke.colour", json::array({250, 20, 30}))),
        whileWorking(panel("file.saveAs", (folder / "both.json").string())),
        whileWorking(panel("build.start")),
        whileWorking(panel("build.cancel")),
        whileWorking(json{{"screenshot", "working-3"}, {"area", "view"}}),
        shot("done")};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const Picture one = readPicture(folder / "working-1.png"), two = readPicture(folder / "working-2.png");
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    const int cx = view.x + static_cast<int>(0.35 * view.width), cy = view.y + view.height / 2;
    for (const Picture* p : {&one, &two}) {
        // The outline in the view, no solid inside it yet.
        EXPECT_GT(p->colourCount(kOutlineRed, view.x, view.y, view.x + view.width, view.y + view.height), 300);
        EXPECT_EQ(p->solidCount(cx - 20, cy - 20, cx + 20, cy + 20), 0);
    }
    // The status line's timer moved on between the two.
    EXPECT_GT(differingStatusPixels(one, two), 0);
    // Both outlines while the first is computed; afterwards both solids, the second in its colour.
    const Picture three = readPicture(folder / "working-3.png"), done = readPicture(folder / "done.png");
    const int second = static_cast<int>(0.75 * three.width);
    EXPECT_GT(three.colourCount(kOutlineRed, second - 60, 0, second + 60, three.height), 100);
    EXPECT_TRUE(done.solidAt(static_cast<int>(0.35 * done.width), done.height / 2));
    EXPECT_TRUE(done.solidAt(second, done.height / 2));
    const Sketch saved = readSketchFile((folder / "both.json").string());
    ASSERT_EQ(strokeCount(saved), 2u);
    EXPECT_EQ(saved.resolution, std::optional<std::int32_t>(140));
    EXPECT_NE(saved.groups[0].strokes[0].colour, (std::optional<std::array<std::int32_t, 3>>({250, 20, 30})));
    EXPECT_EQ(saved.groups[0].strokes[1].colour, (std::optional<std::array<std::int32_t, 3>>({250, 20, 30})));
    const std::string err = readText(folder / "studio.err");
    EXPECT_NE(err.find("The final build was cancelled"), std::string::npos) << err;
}

TEST(StudioWindow, AnOrbitDuringTheFinalBuildTurnsThePicture) {
    const fs::path folder = testFolder("orbit-building");
    const json events = {panel("build.resolution", 90),
                         circleDrag(0.5, 0.5, widthFraction(0.3), 0.3),
                         circleDrag(0.5, 0.5, widthFraction(0.1), 0.1),
                         panel("stroke.mode", "subtract"),
                         shot("before"),
                         panel("build.start"),
                         // Ends away from the solid: no vertex is marked under the mouse.
                         whileWorking(json{{"drag", "right"}, {"path", {{0.5, 0.5}, {0.7, 0.45}, {0.97, 0.4}}}}),
                         whileWorking(json{{"screenshot", "turning"}, {"area", "window"}}),
                         json{{"screenshot", "built"}, {"area", "window"}}};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const Picture before = readPicture(folder / "before.png"), turning = readPicture(folder / "turning.png"),
                  built = readPicture(folder / "built.png");
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    const int x0 = view.x, y0 = view.y, x1 = view.x + view.width, y1 = view.y + view.height;
    EXPECT_GT(before.solidCount(), 1000);
    EXPECT_GT(turning.solidCount(x0, y0, x1, y1), 1000);
    // Turned while the build ran: the view changed from the start of the drag ...
    Picture turnedView;
    turnedView.width = view.width;
    turnedView.height = view.height;
    for (int y = y0; y < y1; ++y)
        turnedView.rgb.insert(turnedView.rgb.end(), turning.at(x0, y), turning.at(x1, y));
    EXPECT_GT(differingPixels(before, turnedView), before.solidCount() / 5);
    // ... and the status line still said that the build was running (once it is done
    // the same window, seen from the same side, shows the build's time instead).
    EXPECT_GT(differingStatusPixels(turning, built), 0);
    EXPECT_EQ(readText(folder / "studio.err").find("failure"), std::string::npos) << readText(folder / "studio.err");
}

TEST(StudioWindow, UndoAfterAStrokeComputedBesideTheWindowGivesTheSamePictureAgain) {
    const fs::path folder = testFolder("undo-exact");
    // The mouse away from the solids, so that no vertex is marked under it.
    const json away = {{"mouse", "move"}, {"view", {0.02, 0.02}}};
    const json events = {circleDrag(0.4, 0.5, widthFraction(0.2), 0.25),
                         away,
                         shot("one"),
                         circleDrag(0.6, 0.45, widthFraction(0.15), 0.2),
                         away,
                         shot("two"),
                         key("z", {"ctrl"}),
                         shot("undone"),
                         key("z", {"ctrl", "shift"}),
                         shot("redone")};
    ASSERT_EQ(runReplay(folder, events), 0) << readText(folder / "studio.err");
    const Picture one = readPicture(folder / "one.png"), two = readPicture(folder / "two.png");
    const Picture undone = readPicture(folder / "undone.png"), redone = readPicture(folder / "redone.png");
    EXPECT_GT(differingPixels(one, two), 1000);
    // Exactly the picture before the second stroke, pixel for pixel.
    EXPECT_EQ(undone.rgb, one.rgb);
    EXPECT_NEAR(redone.solidCount(), two.solidCount(), two.solidCount() / 50);
}

int xdotool(const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return finish(start(all, folder / "xdotool.err"), 60.0);
}

TEST(StudioWindow, RealMouseAndKeyEventsDrawAndSaveASolid) {
    const fs::path folder = testFolder("live");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const fs::path sketch = folder / "live.json";
    const pid_t studio = start({ORVENNA_STUDIO, sketch.string(), "--screenshot-dir", folder.string(),
                                "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)},
                               folder / "studio.err");
    ASSERT_GT(studio, 0);
    // The window is shown once the library is loaded and the first frame drawn.
    const fs::path idFile = folder / "window.id";
    const pid_t search =
        start({"sh", "-c",
               "xdotool search --sync --onlyvisible --name ' - Orvenna Studio$' | head -n 1 > '" +
                   idFile.string() + "'"},
              folder / "search.err");
    ASSERT_EQ(finish(search, 60.0), 0) << readText(folder / "search.err");
    std::string window = readText(idFile);
    while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
        window.pop_back();
    ASSERT_FALSE(window.empty()) << readText(folder / "studio.err");
    ASSERT_EQ(xdotool(folder, {"windowfocus", "--sync", window}), 0) << readText(folder / "xdotool.err");

    // An ellipse drawn with the real pointer, inside the view.
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    const int cx = view.x + view.width / 2, cy = view.y + view.height / 2;
    std::vector<std::string> moves = {"mousemove",        "--window",  window, std::to_string(cx + 150),
                                      std::to_string(cy), "mousedown", "1"};
    for (int k = 1; k <= 36; ++k) {
        const double t = 2.0 * std::numbers::pi * k / 36;
        moves.insert(moves.end(), {"mousemove", "--window", window,
                                   std::to_string(cx + static_cast<int>(150 * std::cos(t))),
                                   std::to_string(cy + static_cast<int>(200 * std::sin(t)))});
    }
    moves.insert(moves.end(), {"mouseup", "1"});
    ASSERT_EQ(xdotool(folder, moves), 0) << readText(folder / "xdotool.err");
    // Saved under the name it was started with (a save pressed while the solid is
    // computed waits for it), and then a screenshot of the window.
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "ctrl+s"}), 0) << readText(folder / "xdotool.err");
    EXPECT_TRUE(waitFor([&] { return fs::exists(sketch); }, 60.0)) << readText(folder / "studio.err");
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "F12"}), 0) << readText(folder / "xdotool.err");
    const fs::path picture = folder / "screenshot-001.png";
    EXPECT_TRUE(waitFor([&] { return fs::exists(picture); }, 60.0)) << readText(folder / "studio.err");
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "ctrl+q"}), 0);
    EXPECT_EQ(finish(studio, 60.0), 0) << readText(folder / "studio.err");

    ASSERT_TRUE(fs::exists(sketch));
    const Sketch saved = readSketchFile(sketch.string());
    ASSERT_EQ(strokeCount(saved), 1u);
    const SketchStroke& stroke = saved.groups[0].strokes[0];
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (std::size_t i = 0; i < stroke.xs.size(); ++i) {
        minX = std::min(minX, stroke.xs[i]), maxX = std::max(maxX, stroke.xs[i]);
        minY = std::min(minY, stroke.ys[i]), maxY = std::max(maxY, stroke.ys[i]);
    }
    // 300 by 400 pixels of a view whose shorter side spans 2 * 1.25.
    const double side = std::min(view.width, view.height);
    EXPECT_NEAR(maxX - minX, 300.0 / side * 2.5, 0.03);
    EXPECT_NEAR(maxY - minY, 400.0 / side * 2.5, 0.03);
    const Picture shotPicture = readPicture(picture);
    ASSERT_EQ(shotPicture.width, kWidth);
    EXPECT_TRUE(shotPicture.solidAt(cx, cy));
    EXPECT_GT(shotPicture.solidCount(cx - 100, cy - 150, cx + 100, cy + 150), 200 * 300 * 9 / 10);
}

// The window's title, as the window manager shows it.
std::string windowTitle(const fs::path& folder, const std::string& window) {
    const fs::path out = folder / "title.txt";
    finish(start({"sh", "-c", "xdotool getwindowname " + window + " > '" + out.string() + "'"},
                 folder / "title.err"),
           30.0);
    std::string title = readText(out);
    while (!title.empty() && (title.back() == '\n' || title.back() == ' '))
        title.pop_back();
    return title;
}

// A person's session with the real pointer and keyboard: a sketch opened with a
// double-click in the file dialog, a number typed into a field after one click (the
// digit is no render-style shortcut), saved under a new name with Return, exported with
// Return, the help window; the title names the file and marks unsaved changes.
TEST(StudioWindow, RealInputOpensTypesSavesAndExportsThroughTheDialogs) {
    const fs::path folder = testFolder("live-dialogs");
    const fs::path files = folder / "files";
    fs::create_directories(files);
    Sketch blob;
    blob.groups.emplace_back();
    SketchStroke stroke;
    const Outline o = ellipseOutline(0.0, 0.0, 0.5, 0.4, 0.0, 32);
    stroke.xs = o.xs;
    stroke.ys = o.ys;
    blob.groups[0].strokes.push_back(stroke);
    writeSketchFile((files / "blob.json").string(), blob);
    fs::create_directories(configFile(folder).parent_path());
    std::ofstream(configFile(folder)) << json{{"lastFolder", files.string()}}.dump();
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

    const pid_t studio = start({ORVENNA_STUDIO, "--screenshot-dir", folder.string(), "--size",
                                std::to_string(kWidth) + "x" + std::to_string(kHeight)},
                               folder / "studio.err");
    ASSERT_GT(studio, 0);
    const fs::path idFile = folder / "window.id";
    ASSERT_EQ(
        finish(start({"sh", "-c",
                      "xdotool search --sync --onlyvisible --name ' - Orvenna Studio$' | head -n 1 > '" +
                          idFile.string() + "'"},
                     folder / "search.err"),
               60.0),
        0);
    std::string window = readText(idFile);
    while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
        window.pop_back();
    ASSERT_FALSE(window.empty()) << readText(folder / "studio.err");
    ASSERT_EQ(xdotool(folder, {"windowfocus", "--sync", window}), 0) << readText(folder / "xdotool.err");
    EXPECT_EQ(windowTitle(folder, window), "Untitled - Orvenna Studio");
    const auto at = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", "--window", window, std::to_string(x),
                                        std::to_string(y)};
    };
    const auto titleBecomes = [&](const std::string& title) {
        return waitFor([&] { return windowTitle(folder, window) == title; }, 30.0);
    };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    // A key held as a hand holds it: Dear ImGui 1.86's GLFW backend misses a key pressed
    // and released between two of its frames (xdotool's key taps take 12 ms).
    const auto held = [](const std::string& key) {
        return std::vector<std::string>{"keydown", key, "sleep", "0.15", "keyup", key};
    };

    // The file dialog (560 x 420, centred): a double-click on its first file opens it.
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "ctrl+o"}), 0);
    pause();
    const int dialogX = (kWidth - 560) / 2, dialogY = (kHeight - 420) / 2;
    std::vector<std::string> doubleClick = at(dialogX + 60, dialogY + 88);
    // Presses and releases apart as a hand makes them (a frame sees each).
    doubleClick.insert(doubleClick.end(),
                       {"sleep", "0.2", "mousedown", "1", "sleep", "0.06", "mouseup", "1", "sleep", "0.1",
                        "mousedown", "1", "sleep", "0.06", "mouseup", "1"});
    ASSERT_EQ(xdotool(folder, doubleClick), 0);
    EXPECT_TRUE(titleBecomes("blob.json - Orvenna Studio")) << windowTitle(folder, window);

    // One click on the depth scale field, a digit, Return: the field has it, the style stays.
    std::vector<std::string> typing = at(110, 197);
    typing.insert(typing.end(),
                  {"sleep", "0.2", "mousedown", "1", "sleep", "0.06", "mouseup", "1", "type", "3"});
    ASSERT_EQ(xdotool(folder, typing), 0);
    pause();
    ASSERT_EQ(xdotool(folder, held("Return")), 0);
    EXPECT_TRUE(titleBecomes("*blob.json - Orvenna Studio")) << windowTitle(folder, window);
    std::vector<std::string> shoot = at(655, 700);
    shoot.insert(shoot.end(),
                 {"sleep", "0.5", "key", "F12", "sleep", "0.5", "key", "1", "sleep", "0.5", "key", "F12"});
    ASSERT_EQ(xdotool(folder, shoot), 0);
    const fs::path typed = folder / "screenshot-001.png", lit = folder / "screenshot-002.png";
    EXPECT_TRUE(waitFor([&] { return fs::exists(typed) && fs::exists(lit); }, 30.0));

    // Save as: a new name in the file name field, Return.
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "ctrl+shift+s"}), 0);
    pause();
    std::vector<std::string> rename = at(dialogX + 140, dialogY + 365);
    // Keys held long enough for a frame to see them together (Ctrl+A selects the name).
    rename.insert(rename.end(), {"click", "1", "sleep", "0.3", "keydown", "ctrl+a", "sleep", "0.3", "keyup",
                                 "ctrl+a", "type", "copy.json"});
    ASSERT_EQ(xdotool(folder, rename), 0);
    pause();
    ASSERT_EQ(xdotool(folder, held("Return")), 0);
    EXPECT_TRUE(titleBecomes("copy.json - Orvenna Studio")) << windowTitle(folder, window);

    // Export: the dialog opens on the sketch's name; Return writes the previews.
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "ctrl+e"}), 0);
    pause();
    ASSERT_EQ(xdotool(folder, held("Return")), 0);
    EXPECT_TRUE(waitFor([&] { return fs::exists(files / "copy.glb"); }, 30.0))
        << readText(folder / "studio.err");

    // The help window, then quitting (nothing is unsaved).
    ASSERT_EQ(xdotool(folder, {"key", "F1", "sleep", "0.5", "key", "F12"}), 0);
    EXPECT_TRUE(waitFor([&] { return fs::exists(folder / "screenshot-003.png"); }, 30.0));
    ASSERT_EQ(xdotool(folder, {"key", "--clearmodifiers", "ctrl+q"}), 0);
    EXPECT_EQ(finish(studio, 60.0), 0) << readText(folder / "studio.err");

    const std::string err = readText(folder / "studio.err");
    EXPECT_NE(err.find("Saved the sketch " + (files / "copy.json").string()), std::string::npos) << err;
    EXPECT_NE(err.find("Exported " + (files / "copy.glb").string()), std::string::npos) << err;
    EXPECT_NE(err.find("Saved the picture " + typed.string()), std::string::npos) << err;
    ASSERT_TRUE(fs::exists(files / "copy.json"));
    const Sketch copy = readSketchFile((files / "copy.json").string());
    ASSERT_EQ(strokeCount(copy), 1u);
    ASSERT_TRUE(copy.groups[0].strokes[0].depthScale.has_value());
    EXPECT_EQ(*copy.groups[0].strokes[0].depthScale, 3.0f);
    // Key 1 (lit) changed nothing in the view: the digit typed into the field did not
    // switch the style (the status line's notice differs).
    const ViewRect view = StudioPanels::viewRectFor(kWidth, kHeight);
    const auto viewOf = [&](const Picture& whole) {
        Picture part;
        part.width = view.width;
        part.height = view.height;
        for (int y = view.y; y < view.y + view.height; ++y)
            part.rgb.insert(part.rgb.end(), whole.at(view.x, y), whole.at(view.x, y) + view.width * 3);
        return part;
    };
    const Picture a = viewOf(readPicture(typed)), b = viewOf(readPicture(lit));
    EXPECT_GT(a.solidCount(), 20000);
    EXPECT_LT(differingPixels(a, b), 50);
    EXPECT_GT(fs::file_size(files / "copy.glb"), 1000u);
    // The help window covers the middle of the window.
    EXPECT_GT(differingPixels(b, viewOf(readPicture(folder / "screenshot-003.png"))), 20000);
}

} // namespace
} // namespace orvenna
