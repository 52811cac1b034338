// The built `orvenna` program run on the example sketches and on broken ones, as a
// person runs it; its pictures are decoded and its meshes opened by independent
// readers (assimp, the Khronos glTF validator, view3dscene's converter).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/reader_output.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace orvenna {
namespace {

using testing_support::CommandResult;
using testing_support::describe;
using testing_support::KeyValues;
using testing_support::orvenna;
using testing_support::outputFolder;
using testing_support::shellQuoted;

namespace fs = std::filesystem;

// Every example sketch, by file name without the extension.
std::vector<std::string> exampleNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ORVENNA_EXAMPLES_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    // A directory iterator gives entries in no fixed order; sorting makes the tests visit the
    // sketches in the same order on each run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string examplePath(const std::string& name) {
    return (fs::path(ORVENNA_EXAMPLES_DIR) / (name + ".json")).string();
}

// The examples whose carving shows only on the final surfaces.
bool needsFinal(const std::string& name) { return name == "carved" || name == "intersection"; }

// A decoded picture, four bytes to a pixel, row after row from the top. A picture that could not
// be read stays 0 by 0 with no bytes.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // The caller keeps x and y inside the picture, as nothing is checked here. In a picture 160
    // wide, pixel (2, 1) starts at byte (1 * 160 + 2) * 4 = 648.
    const unsigned char* at(int x, int y) const {
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
};

Picture readPng(const std::string& path) {
    Picture p;
    int channels = 0;
    // The final 4 makes stb convert to four channels whatever the file holds, which the copy below
    // and Picture::at both count on. The file's own channel count goes into channels.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    // A failed decode is not reported here: it comes back as an empty picture, and the size checks
    // in expectShapeInTheMiddle turn it into a test failure.
    if (data == nullptr) return {};
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
    // The buffer belongs to stb's allocator, so it is released with stb's own function once its
    // bytes are copied.
    stbi_image_free(data);
    return p;
}

// Only red, green and blue are compared; pixels that differ in alpha alone count as the same.
bool samePixel(const unsigned char* a, const unsigned char* b) { return std::equal(a, a + 3, b); }

// Checks a picture the program drew: the background (the corner pixel) all around
// the border, so the shape fits, and shape pixels filling much of the middle third.
void expectShapeInTheMiddle(const Picture& p, int width, int height) {
    // These must stop the function and not just record a failure: an unreadable picture has no
    // bytes, and p.at(0, 0) below would index an empty vector. They end this function only, so the
    // calling test carries on.
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    const unsigned char* background = p.at(0, 0);
    int borderShape = 0;
    // The two loops cover the top and bottom rows, then the left and right columns. Each corner is
    // visited twice, which does no harm because the expected count is zero.
    for (int x = 0; x < width; ++x)
        borderShape += !samePixel(p.at(x, 0), background) + !samePixel(p.at(x, height - 1), background);
    for (int y = 0; y < height; ++y)
        borderShape += !samePixel(p.at(0, y), background) + !samePixel(p.at(width - 1, y), background);
    EXPECT_EQ(borderShape, 0) << "the shape touches the border";
    int middle = 0, middleShape = 0;
    // Integer division sets the bounds. For 160x120, x runs from 53 to 105 and y from 40 to 79,
    // which is 53 * 40 = 2120 pixels; more than 2120 / 3 = 706 of them must differ from the
    // background.
    for (int y = height / 3; y < 2 * height / 3; ++y)
        for (int x = width / 3; x < 2 * width / 3; ++x) {
            ++middle;
            middleShape += !samePixel(p.at(x, y), background);
        }
    EXPECT_GT(middleShape, middle / 3) << middleShape << " of " << middle << " middle pixels show the shape";
}

TEST(OrvennaProgram, EveryExampleRendersInCartoonAndLitStyles) {
    const fs::path folder = outputFolder("render_examples");
    const std::vector<std::string> names = exampleNames();
    // Without a minimum, an empty examples folder would let the loop below run zero times and the
    // test pass with nothing checked.
    ASSERT_GE(names.size(), 6u);
    for (const std::string& name : names) {
        for (const char* style : {"cartoon", "lit"}) {
            SCOPED_TRACE(name + " " + style);
            const std::string out = (folder / (name + "-" + style + ".png")).string();
            std::vector<std::string> args{"render", examplePath(name), "-o",     out, "--style",
                                          style,    "--size",          "160x120"};
            if (needsFinal(name)) args.push_back("--final");
            const CommandResult r = orvenna(args);
            // A failed run ends the whole test here, since the picture it should have written
            // cannot be judged.
            ASSERT_EQ(r.status, 0) << describe(r);
            EXPECT_NE(r.out.find("wrote " + out), std::string::npos) << r.out;
            expectShapeInTheMiddle(readPng(out), 160, 120);
        }
    }
}

TEST(OrvennaProgram, EveryStyleAndSwitchDrawsTheShape) {
    const fs::path folder = outputFolder("render_styles");
    struct Row {
        const char* name;
        std::vector<std::string> options;
    };
    // The name serves as the trace label and as the picture's file name, so it must be unique
    // among the rows. "grey" is also tested by name further down.
    const Row rows[] = {
        {"lit", {"--style", "lit"}},
        {"flat", {"--style", "flat"}},
        {"cartoon", {"--style", "cartoon"}},
        {"textured", {"--style", "textured"}},
        {"wireframe", {"--style", "wireframe"}},
        {"grey", {"--style", "lit", "--grey"}},
        {"unlit", {"--unlit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = (folder / (std::string(row.name) + ".png")).string();
        std::vector<std::string> args{"render", examplePath("blob"), "-o", out, "--size", "96x96"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CommandResult r = orvenna(args);
        ASSERT_EQ(r.status, 0) << describe(r);
        const Picture p = readPng(out);
        expectShapeInTheMiddle(p, 96, 96);
        // Grey means equal red, green and blue. Pixels that match the corner are left out, so a
        // tinted background is allowed and only the shape has to be grey. An empty picture never
        // enters the loops, so at() is not called on it.
        if (std::string(row.name) == "grey") {
            int coloured = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const unsigned char* c = p.at(x, y);
                    coloured += !(c[0] == c[1] && c[1] == c[2]) && !samePixel(c, p.at(0, 0));
                }
            EXPECT_EQ(coloured, 0) << "pixels of the grey picture with colour";
        }
    }
}

// The mesh figures that `orvenna info` prints for one mesh ("preview mesh" or
// "final mesh").
struct InfoMesh {
    // -1 marks a figure that was not found, so a missing line in the output fails the "greater
    // than 0" checks and is not mistaken for an empty mesh.
    long long vertices = -1;
    long long triangles = -1;
    long long quads = -1;
};

InfoMesh infoMesh(const std::string& text, const std::string& label) {
    InfoMesh m;
    std::istringstream in(text);
    std::string line;
    // Only a line that starts with the label and ": " is read, since rfind with position 0 matches
    // nowhere else. For "preview mesh", 12 characters long, sscanf starts at offset 14. Where the
    // text departs from the pattern sscanf stops, and the figures not yet read keep their -1.
    while (std::getline(in, line))
        if (line.rfind(label + ": ", 0) == 0)
            std::sscanf(line.c_str() + label.size() + 2, "%lld vertices, %lld triangles, %lld quads",
                        &m.vertices, &m.triangles, &m.quads);
    return m;
}

TEST(OrvennaProgram, EveryExampleExportsAGlbThatTheValidatorAndAssimpOpen) {
    const fs::path folder = outputFolder("export_examples");
    for (const std::string& name : exampleNames()) {
        SCOPED_TRACE(name);
        const std::string out = (folder / (name + ".glb")).string();
        std::vector<std::string> args{"export", examplePath(name), "-o", out};
        std::vector<std::string> infoArgs{"info", examplePath(name)};
        // Both commands must get the switch together: the counts from info are compared with the
        // exported file, and without it one would describe the previews and the other the final
        // surfaces.
        if (needsFinal(name)) {
            args.push_back("--final");
            infoArgs.push_back("--final");
        }
        const CommandResult r = orvenna(args);
        ASSERT_EQ(r.status, 0) << describe(r);
        const CommandResult info = orvenna(infoArgs);
        ASSERT_EQ(info.status, 0) << describe(info);
        // The label has to follow the same choice as the switch above.
        const InfoMesh mesh = infoMesh(info.out, needsFinal(name) ? "final mesh" : "preview mesh");
        // Stops before the sums below are formed from figures that were not found: with all at -1
        // the expected count would be -1 + 2 * -1 = -3.
        ASSERT_GT(mesh.triangles, 0) << info.out;

        // runCommand takes one shell line, so each path is quoted to stay a single word. The
        // validator's own location reaches the script through the environment, as an assignment in
        // front of node.
        const CommandResult check = testing_support::runCommand(
            "GLTF_VALIDATOR=" + shellQuoted(ORVENNA_GLTF_VALIDATOR) + " node " +
            shellQuoted(std::string(ORVENNA_SOURCE_DIR) + "/tests/export/readers/gltf_validate.js") + " " +
            shellQuoted(out));
        ASSERT_EQ(check.status, 0) << describe(check);
        const KeyValues report(check.out);
        EXPECT_EQ(report.count("errors"), 0) << check.out;
        EXPECT_EQ(report.text("generator"), "Orvenna Designer");
        // glTF has no quads, so each one is written as two triangles: a mesh of 100 triangles and
        // 20 quads must be reported as 100 + 2 * 20 = 140.
        EXPECT_EQ(report.count("triangles"), mesh.triangles + 2 * mesh.quads) << check.out;

        // A second opinion from a reader that shares no code with the validator. Only the text it
        // prints is judged, not its exit status.
        const auto assimp = testing_support::parseAssimpInfo(
            testing_support::runCommand("assimp info " + shellQuoted(out) + " -r").out);
        EXPECT_TRUE(assimp.imported);
        EXPECT_EQ(assimp.faces, mesh.triangles + 2 * mesh.quads);
    }
}

TEST(OrvennaProgram, EachFormatWithItsOptionsOpensInAnIndependentReader) {
    const fs::path folder = outputFolder("export_formats");
    // One info run serves all rows, because they export the same sketch and none of them asks for
    // the final surfaces.
    const CommandResult info = orvenna({"info", examplePath("teddy")});
    ASSERT_EQ(info.status, 0) << describe(info);
    const InfoMesh mesh = infoMesh(info.out, "preview mesh");
    ASSERT_GT(mesh.triangles, 0);
    // The one figure that every row read by assimp is compared with, each quad counting as two
    // triangles.
    const long long faces = mesh.triangles + 2 * mesh.quads;
    struct Row {
        const char* file;
        std::vector<std::string> options;
        bool assimpReads; // otherwise view3dscene's converter reads it
    };
    // File names differ between rows so that no export overwrites another; the extension selects
    // the format, and --binary separates the two kinds of PLY and STL. The author's name carries
    // <, > and &, which must be escaped in XML, or the COLLADA file would not import.
    const Row rows[] = {
        {"teddy.obj", {"--normals", "--colours", "--name", "teddy"}, true},
        {"teddy-ascii.ply", {"--normals", "--comment", "made by orvenna"}, true},
        {"teddy-binary.ply", {"--binary"}, true},
        {"teddy-ascii.stl", {}, true},
        {"teddy-binary.stl", {"--binary"}, true},
        {"teddy.off", {}, true},
        {"teddy.wrl", {}, false},
        {"teddy.glb", {}, true},
        {"teddy.dae", {"--z-up", "--author", "A <tester> & co"}, true},
        {"teddy.x3d", {}, true},
        {"teddy.dxf", {}, true},
        {"teddy.3mf", {"--colours", "--on-plate", "--unit", "centimeter"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string out = (folder / row.file).string();
        std::vector<std::string> args{"export", examplePath("teddy"), "-o", out};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CommandResult r = orvenna(args);
        ASSERT_EQ(r.status, 0) << describe(r);
        ASSERT_TRUE(fs::is_regular_file(out));
        if (row.assimpReads) {
            const CommandResult read = testing_support::runCommand("assimp info " + shellQuoted(out) + " -r");
            const auto assimp = testing_support::parseAssimpInfo(read.out);
            EXPECT_TRUE(assimp.imported) << describe(read);
            EXPECT_EQ(assimp.faces, faces) << describe(read);
        } else {
            // No face count is compared on this path. The converter must succeed, stay silent on
            // standard error and give back a scene that still holds an IndexedFaceSet.
            const CommandResult read =
                testing_support::runCommand("tovrmlx3d " + shellQuoted(out) + " --encoding classic");
            EXPECT_EQ(read.status, 0) << describe(read);
            EXPECT_EQ(read.err, "") << read.err;
            EXPECT_NE(read.out.find("IndexedFaceSet"), std::string::npos);
        }
    }
}

TEST(OrvennaProgram, InfoDescribesGroupsStrokesMeshAndStageTimes) {
    // With --final the output describes both meshes, the preview and the built one, and the checks
    // below need the two of them.
    const CommandResult r = orvenna({"info", examplePath("teddy"), "--final"});
    ASSERT_EQ(r.status, 0) << describe(r);
    std::ifstream sketch(examplePath("teddy"));
    EXPECT_NE(r.out.find("groups: 1, strokes: "), std::string::npos) << r.out;
    // Only the fixed beginnings of the lines are looked for; what follows, such as paths and
    // times, can change between machines and runs.
    for (const char* expected :
         {"sketch: ", "library: ", "resolution: ", "spheres: ", "group 0: offset (0, 0, 0), scale 1, ",
          "  stroke 1: ", "preview mesh: ", "final mesh: ", "  bounds (", "times:\n", "  read the sketch ",
          "  load the library ", "  add the strokes (previews) ", "  gather the preview mesh ",
          "  build the final surfaces ", "  gather the final mesh ", "  total "})
        EXPECT_NE(r.out.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n" << r.out;
    // Nine overlapping solids in the preview (their faces cross where they overlap), one
    // solid without a hole once built, whose faces cross nowhere.
    EXPECT_NE(r.out.find("  surface: closed two-manifold, 9 parts, V - E + F = 18, genus 0; self-intersecting ("),
              std::string::npos)
        << r.out;
    // A closed surface of genus 0 has V - E + F = 2 for each separate part, so nine parts give 18
    // above and the single built solid gives 2. The line break in the expected text matters: it
    // proves that no remark about self-intersection follows.
    EXPECT_NE(r.out.find("  surface: closed two-manifold, 1 part, V - E + F = 2, genus 0\n"),
              std::string::npos)
        << r.out;
    const InfoMesh preview = infoMesh(r.out, "preview mesh");
    const InfoMesh finalMesh = infoMesh(r.out, "final mesh");
    EXPECT_GT(preview.vertices, 0);
    EXPECT_GT(finalMesh.vertices, 0);

    // The same counts as the OFF file the library writes, read by assimp.
    const fs::path folder = outputFolder("info");
    const std::string off = (folder / "teddy.off").string();
    // The export needs --final as well, or the file would hold the previews while the count
    // compared with it comes from the final mesh.
    ASSERT_EQ(orvenna({"export", examplePath("teddy"), "-o", off, "--final"}).status, 0);
    const auto assimp = testing_support::parseAssimpInfo(
        testing_support::runCommand("assimp info " + shellQuoted(off) + " -r").out);
    EXPECT_EQ(assimp.faces, finalMesh.triangles + finalMesh.quads);
}

struct BrokenRun {
    const char* name;
    std::string sketchText; // written to broken.json; empty: no file at all
    // In the rows below, 3 goes with a sketch that is missing or refused while being read, and 1
    // with a valid sketch from which the library makes no solid.
    int status;
    std::string message; // expected in standard error
};

TEST(OrvennaProgram, BrokenSketchesGiveTheirMessageAndExitCodeAndWriteNothing) {
    const fs::path folder = outputFolder("broken");
    const std::string sketch = (folder / "broken.json").string();
    const BrokenRun rows[] = {
        {"bad JSON", "{\"strokes\": [\n  {\"points\": [[0, 0], [1, 0]]},\n]}", 3,
         sketch + ": not valid JSON: parse error at line 3, column 1"},
        {"stroke with two points", R"({"strokes": [{"points": [[0, 0], [0.5, 0]]}]})", 3,
         sketch + ": strokes[0].points: an outline needs at least 3 points, this one has 2"},
        {"unknown mode", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 0.4}, "mode": "merge"}]})",
         3, sketch + ": strokes[0].mode: unknown combine mode \"merge\""},
        {"unknown field",
         R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 0.4}, "color": [1, 2, 3]}]})", 3,
         sketch + ": strokes[0].color: unknown field"},
        {"wrong type", R"({"groups": [{"scale": "big", "strokes": []}]})", 3,
         sketch + ": groups[0].scale: expected a number, found a text"},
        {"missing file", "", 3, sketch + ": cannot read the file: No such file or directory"},
        {"outline the library makes nothing of",
         R"({"strokes": [{"points": [[0, 0], [0.001, 0], [0, 0.001]]}]})", 1,
         "strokes[0]: the library made no solid of this outline"},
    };
    for (const BrokenRun& row : rows) {
        SCOPED_TRACE(row.name);
        // The sketch of the row before must go first; otherwise the "missing file" row, which
        // writes nothing, would find an old sketch and test that one.
        fs::remove(sketch);
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the program starts.
        if (!row.sketchText.empty()) std::ofstream(sketch) << row.sketchText;
        // Each sketch goes through both commands, which must fail with the same status and
        // message.
        for (const char* file : {"out.png", "out.glb"}) {
            SCOPED_TRACE(file);
            const std::string out = (folder / file).string();
            const std::string command = std::string(file) == "out.png" ? "render" : "export";
            const CommandResult r = orvenna({command, sketch, "-o", out});
            EXPECT_EQ(r.status, row.status) << describe(r);
            EXPECT_NE(r.err.find("orvenna: " + row.message), std::string::npos) << describe(r);
            EXPECT_EQ(r.out, "");
        }
        // Looks at the whole folder and not just at the two output names, so a partial or
        // temporary file left under another name is found too.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != sketch) left.push_back(entry.path().filename().string());
        // left.front() is evaluated only when the check fails, and then the list has at least one
        // entry.
        EXPECT_TRUE(left.empty()) << "files left: " << left.front();
    }
}

TEST(OrvennaProgram, CommandLineMistakesAreUsageErrors) {
    const fs::path folder = outputFolder("usage");
    const std::string blob = examplePath("blob");
    const std::string png = (folder / "out.png").string();
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    // Some messages are cut short where a path or further text follows. The rows separate an
    // option the command does not know (--binary for render) from one it knows but the chosen
    // format does not use (--binary for .obj).
    const Row rows[] = {
        {{}, "orvenna: no command given"},
        {{"draw", blob}, "orvenna: unknown command \"draw\""},
        {{"render", blob}, "orvenna: no output file given: add -o FILE (see orvenna render --help)"},
        {{"render", "-o", png}, "orvenna: no sketch file given (see orvenna render --help)"},
        {{"render", blob, blob, "-o", png}, "orvenna: give one sketch file only"},
        {{"render", blob, "-o", png, "--style", "toon"},
         "orvenna: unknown style \"toon\" (known: lit, cartoon, textured, wireframe, flat)"},
        {{"render", blob, "-o", png, "--size", "100"}, "orvenna: the size must be WIDTHxHEIGHT"},
        {{"render", blob, "-o", (folder / "out.jpg").string()}, "orvenna: the picture is written as PNG"},
        {{"render", blob, "-o", png, "--binary"},
         "orvenna: unknown option --binary (see orvenna render --help)"},
        {{"export", blob, "-o", (folder / "out.obj").string(), "--binary"},
         "orvenna: --binary does not apply to .obj files (it applies to .ply, .stl)"},
        {{"export", blob, "-o", (folder / "out.3mf").string(), "--unit", "furlong"},
         "orvenna: unknown unit \"furlong\""},
        {{"export", blob, "-o", (folder / "out.fbx").string()}, "orvenna: cannot tell the format of "},
        {{"info", blob, "--style", "lit"}, "orvenna: unknown option --style (see orvenna info --help)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const CommandResult r = orvenna(row.args);
        EXPECT_EQ(r.status, 2) << describe(r);
        // The message has to stand at the very start of standard error, so nothing may be printed
        // before it; more text after it is accepted.
        EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << describe(r);
    }
    // One check after all rows: the output paths they name lie in this folder, so a single file
    // here means that some refused command still wrote. It relies on the folder being empty at the
    // start.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(OrvennaProgram, AnUnwritableOutputIsReportedAndLeavesNoFile) {
    const fs::path folder = outputFolder("unwritable");
    // A path below a plain file cannot be created by any user. A folder without write permission
    // would be a weaker test, as root can write there all the same.
    const fs::path notAFolder = folder / "plain-file";
    std::ofstream(notAFolder) << "not a folder";
    struct Row {
        std::string command;
        std::string out;
        std::string message;
    };
    const Row rows[] = {
        {"render", (notAFolder / "out.png").string(),
         "the folder " + notAFolder.string() + " does not exist"},
        {"export", (notAFolder / "out.glb").string(),
         "the folder " + notAFolder.string() + " does not exist"},
        {"render", folder.string() + "/missing/out.png",
         "the folder " + folder.string() + "/missing does not exist"},
        {"export", folder.string(), "cannot write " + folder.string() + ": it is a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command + " " + row.out);
        const CommandResult r = orvenna({row.command, examplePath("blob"), "-o", row.out});
        EXPECT_EQ(r.status, 4) << describe(r);
        EXPECT_NE(r.err.find(row.message), std::string::npos) << describe(r);
    }
    // The recursive walk lists folders as well as files, so this also proves that the program did
    // not create the folder named "missing" on its own.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"plain-file"}));
}

TEST(OrvennaProgram, TheLibraryIsTheOneNamedByOptionOrEnvironment) {
    const fs::path folder = outputFolder("library");
    // Nothing creates this file, so an attempt to load it must fail.
    const std::string missing = (folder / "libMissing.so").string();
    const std::string out = (folder / "out.glb").string();
    struct Row {
        const char* name;
        std::vector<std::string> extraArgs;
        std::string environment;
        int status;
    };
    // In the last row the environment names the missing file, so the run can succeed only if the
    // option is preferred. That row must stay last: all rows share one output path, and its file
    // would break the check for no output in a failing row after it.
    const Row rows[] = {
        {"option names a missing file", {"--library", missing}, "", 1},
        {"environment names a missing file", {}, "ORVENNA_LIBRARY=" + shellQuoted(missing), 1},
        {"option wins over the environment",
         {"--library", ORVENNA_LIBRARY_PATH},
         "ORVENNA_LIBRARY=" + shellQuoted(missing),
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"export", examplePath("blob"), "-o", out};
        args.insert(args.end(), row.extraArgs.begin(), row.extraArgs.end());
        const CommandResult r = orvenna(args, row.environment);
        EXPECT_EQ(r.status, row.status) << describe(r);
        if (row.status != 0) {
            // The expected text ends at the colon because the reason after it comes from the
            // system's loader and varies.
            EXPECT_NE(r.err.find("orvenna: cannot load the library " + missing + ": "), std::string::npos)
                << describe(r);
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_TRUE(fs::is_regular_file(out));
        }
    }
}

TEST(OrvennaProgram, EveryCommandExplainsItself) {
    struct Row {
        std::vector<std::string> args;
        const char* usage;
    };
    // No row gives a sketch or an output file, yet each must succeed: the request for help has to
    // be answered before missing arguments are complained about.
    const Row rows[] = {
        {{"--help"}, "usage: orvenna COMMAND SKETCH [options]"},
        {{"render", "--help"}, "usage: orvenna render SKETCH -o OUT.png"},
        {{"export", "-h"}, "usage: orvenna export SKETCH -o OUT.EXT"},
        {{"info", "--help"}, "usage: orvenna info SKETCH"},
        {{"trace", "--help"}, "usage: orvenna trace PICTURE -o SKETCH.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.usage);
        const CommandResult r = orvenna(row.args);
        EXPECT_EQ(r.status, 0) << describe(r);
        // Help that was asked for belongs on standard output and begins with the usage line;
        // standard error stays empty, unlike in the usage errors above.
        EXPECT_EQ(r.out.rfind(row.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The two leading spaces in the expected texts pick out entries of the command list, so a
    // command mentioned elsewhere after a single space does not count.
    const CommandResult overview = orvenna({"--help"});
    for (const char* command :
         {"  render SKETCH", "  export SKETCH", "  info SKETCH", "  trace PICTURE -o SKETCH"})
        EXPECT_NE(overview.out.find(command), std::string::npos) << command;
}

} // namespace
} // namespace orvenna
