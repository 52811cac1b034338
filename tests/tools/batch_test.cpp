// `orvenna batch`: many generated sketches, pictures and broken files converted at
// once, each output the bytes a single `orvenna export` makes; the manifest, resuming,
// a stuck worker stopped and replaced, Ctrl+C.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_run.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;
using testing_support::describe;
using testing_support::orvenna;
using testing_support::outputFolder;

// A file that cannot be opened gives an empty string and no failure, so a comparison needs its own
// check that the file was made.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An ofstream does not create folders, so the parents come first. The temporary stream closes at
// the end of its statement, so a program started afterwards sees the full content.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A small random sketch: one to four ellipses, every combine mode, some mirrored,
// tilted or thickened, at a coarse resolution so that hundreds build in seconds.
std::string randomSketch(std::mt19937& random) {
    // Values inside braces are evaluated left to right, so the draws happen in a fixed order and a
    // given generator state leads to one sketch. Adding or moving a draw changes every sketch
    // after it.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* const modes[] = {"union", "intersection", "subtract", "subtract-from"};
    nlohmann::json sketch;
    // Gives 16 to 25.
    sketch["resolution"] = 16 + static_cast<int>(random() % 10);
    const int strokes = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < strokes; ++s) {
        nlohmann::json stroke;
        // A braced list whose elements are all pairs starting with a string becomes a JSON object,
        // while the pairs of numbers become arrays.
        stroke["ellipse"] = {{"centre", {unit(random) * 0.4 - 0.2, unit(random) * 0.4 - 0.2}},
                             {"radii", {0.25 + unit(random) * 0.2, 0.25 + unit(random) * 0.2}},
                             {"angle", unit(random) * 180}};
        // The first stroke carries no mode; later ones pick one of the four.
        if (s > 0) stroke["mode"] = modes[random() % 4];
        stroke["colour"] = {random() % 256, random() % 256, random() % 256};
        if (random() % 3 == 0) stroke["mirror"] = {{"enabled", true}, {"axis", "x"}, {"plane", 0.1}};
        if (random() % 4 == 0) stroke["tilt"] = {unit(random) * 0.4 - 0.2, 0.0};
        if (random() % 4 == 0) stroke["thickness"] = unit(random) * 0.05;
        if (random() % 3 == 0) stroke["depthOffset"] = unit(random) * 0.3 - 0.15;
        // The first push_back turns the still absent "strokes" value into an array.
        sketch["strokes"].push_back(stroke);
    }
    return sketch.dump();
}

// The manifest's lines by input.
std::map<std::string, nlohmann::json> manifestByInput(const fs::path& folder) {
    // A manifest that does not exist yet reads as an empty map, which the interrupt test uses
    // while it waits for the first line.
    std::map<std::string, nlohmann::json> lines;
    std::ifstream in(folder / "manifest.jsonl");
    std::string text;
    while (std::getline(in, text)) {
        nlohmann::json line = nlohmann::json::parse(text);
        const std::string input = line.at("input");
        // EXPECT lets the function go on and return a map, whereas ASSERT would need a void
        // function. A repeated input is thus reported, and its later line wins.
        EXPECT_EQ(lines.count(input), 0u) << "two lines for " << input;
        lines[input] = line;
    }
    return lines;
}

// Collects files with ".partial-" in their name anywhere below folder. The folder must exist,
// because the iterator throws otherwise.
std::vector<fs::path> leftovers(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

// One large batch run feeds several stages that build on each other: the manifest, a comparison
// with single exports, a second run into the same folder, then a list file with and without
// --force. The later stages need the outputs and the 203 successes of the first, so their order
// matters.
TEST(OrvennaBatch, EveryOutputIsTheSingleExportsBytesAndTheManifestAccountsForEveryInput) {
    const fs::path folder = outputFolder("batch-many");
    const fs::path inputs = folder / "in";
    // A fixed seed makes each run of the test use the same 200 sketches.
    std::mt19937 random(20261231);
    std::vector<std::string> sketches;
    for (int i = 0; i < 200; ++i) {
        // Two subfolders show that the output tree follows the input tree, as the check for
        // "even/sketch0.obj" confirms.
        const fs::path path = inputs / (i % 2 ? "odd" : "even") / ("sketch" + std::to_string(i) + ".json");
        writeFile(path, randomSketch(random));
        sketches.push_back(path.string());
    }
    fs::create_directories(inputs / "pictures");
    for (const char* picture : {"teddy.png", "carved.png", "blob.png"})
        fs::copy_file(fs::path(ORVENNA_EXAMPLES_DIR) / "pictures" / picture, inputs / "pictures" / picture);
    writeFile(inputs / "bad" / "not-json.json", "{ this is not json");
    // The misspelt mode is deliberate, and the expected error quotes it. It sits in the second
    // stroke, hence strokes[1] in the message.
    writeFile(inputs / "bad" / "bad-mode.json", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}},
        {"circle": {"centre": [0.1, 0], "radius": 0.2}, "mode": "unoin"}]})");
    writeFile(inputs / "bad" / "not-a-picture.png", "these bytes are not a PNG");
    // Its extension keeps it out of the count: 200 sketches, 3 pictures and 3 broken files make
    // 206.
    writeFile(inputs / "ignored.txt.bak", "not an input");

    const fs::path out = folder / "out";
    const auto first =
        orvenna({"batch", inputs.string(), "-o", out.string(), "--format", "obj", "--jobs", "8"});
    EXPECT_EQ(first.status, 1) << describe(first); // the broken files failed
    EXPECT_NE(first.out.find("converted 203 of 206 inputs (3 failed)"), std::string::npos) << describe(first);

    const auto manifest = manifestByInput(out);
    ASSERT_EQ(manifest.size(), 206u);
    for (const auto& [input, line] : manifest) {
        const bool bad = input.find("/bad/") != std::string::npos;
        EXPECT_EQ(line.at("error").is_null(), !bad) << line.dump();
        if (bad) {
            // A failed input still has an output path in its manifest line, but no file may exist
            // there.
            EXPECT_FALSE(fs::exists(out / line.at("output").get<std::string>())) << input;
            continue;
        }
        EXPECT_GT(line.at("triangles").get<long>(), 0) << input;
        EXPECT_EQ(line.at("closed").get<bool>(), true) << input;
    }
    EXPECT_EQ(
        manifest.at((inputs / "bad" / "bad-mode.json").string()).at("error"),
        (inputs / "bad" / "bad-mode.json").string() +
            ": strokes[1].mode: unknown combine mode \"unoin\" (known modes: union, intersection, subtract, "
            "subtract-from)");
    EXPECT_EQ(manifest.at((inputs / "even" / "sketch0.json").string()).at("output"), "even/sketch0.obj");
    EXPECT_TRUE(leftovers(out).empty());

    // Each output against `orvenna export` of that sketch alone, a few at a time.
    std::vector<std::future<std::string>> checks;
    const fs::path singles = folder / "single";
    fs::create_directories(singles);
    // Thread t takes sketches t, t + 8, t + 16 and so on: thread 3 handles 3, 11, 19 up to 195. No
    // index is shared, so the numbered output files never collide. t is captured by value because
    // the loop changes it, while the shared data is only read.
    for (std::size_t t = 0; t < 8; ++t)
        checks.push_back(std::async(std::launch::async, [&, t] {
            std::string problems;
            for (std::size_t i = t; i < sketches.size(); i += 8) {
                const fs::path single = singles / (std::to_string(i) + ".obj");
                const auto r = orvenna({"export", sketches[i], "-o", single.string()});
                const std::string output = manifest.at(sketches[i]).at("output");
                // The exit status is tested first, as two unreadable files would compare equal.
                if (r.status != 0 || fileBytes(single) != fileBytes(out / output))
                    problems += sketches[i] + " differs from its single export\n";
            }
            return problems;
        }));
    // get() waits for its thread and hands over its text, so the expectations run on the main
    // thread. An exception in a thread, such as a missing manifest entry, resurfaces here.
    for (auto& check : checks)
        EXPECT_EQ(check.get(), "");
    // A traced picture: as `orvenna trace` and then `orvenna export` of its sketch.
    const fs::path traced = singles / "teddy.json";
    // ASSERT stops the test if tracing fails, since the export below needs this sketch.
    ASSERT_EQ(orvenna({"trace", (inputs / "pictures" / "teddy.png").string(), "-o", traced.string()}).status,
              0);
    ASSERT_EQ(orvenna({"export", traced.string(), "-o", (singles / "teddy.obj").string()}).status, 0);
    EXPECT_EQ(fileBytes(singles / "teddy.obj"), fileBytes(out / "pictures" / "teddy.obj"));

    // Again: the finished inputs are kept untouched, only the failed ones are tried.
    const auto stamp = fs::last_write_time(out / "odd" / "sketch1.obj");
    const auto again = orvenna({"batch", inputs.string(), "-o", out.string(), "--format", "obj"});
    EXPECT_EQ(again.status, 1) << describe(again);
    // The total counts only the inputs attempted this time, so the 203 finished ones appear as
    // kept and not within the 3.
    EXPECT_NE(again.out.find("converted 0 of 3 inputs (3 failed), 203 kept from before"), std::string::npos)
        << describe(again);
    EXPECT_EQ(fs::last_write_time(out / "odd" / "sketch1.obj"), stamp);
    // Retrying the failed inputs must not add lines: the count stays at 206, and manifestByInput
    // reports any input listed twice.
    EXPECT_EQ(manifestByInput(out).size(), 206u);

    // --force converts everything again; a list names inputs from its own folder.
    writeFile(inputs / "list.txt", "# two of them\neven/sketch0.json\n\n  odd/sketch1.json\n");
    const fs::path listed = folder / "listed";
    const auto list =
        orvenna({"batch", (inputs / "list.txt").string(), "-o", listed.string(), "--format", "obj"});
    EXPECT_EQ(list.status, 0) << describe(list);
    // A file named in a list lands directly in the output folder, without its "even" subfolder.
    EXPECT_EQ(fileBytes(listed / "sketch0.obj"), fileBytes(out / "even" / "sketch0.obj"));
    const auto forced = orvenna(
        {"batch", (inputs / "list.txt").string(), "-o", listed.string(), "--format", "obj", "--force"});
    // Both outputs exist from the run before. The text going straight from "inputs" to ";
    // manifest" shows that nothing was kept.
    EXPECT_NE(forced.out.find("converted 2 of 2 inputs; manifest"), std::string::npos) << describe(forced);
    EXPECT_EQ(manifestByInput(listed).size(), 2u);
}

// Stretched sixfold at 100 cells per unit: its final surface takes many seconds.
const char* const kSlowSketch = R"({"resolution": 100, "strokes": [{"ellipse": {"centre": [0, 0], )"
                                R"("radii": [0.9, 0.85]}, "depthScale": 6}]})";
// Small and coarse, so it finishes well within the time limits; the interrupt test also writes it
// over the slow sketches.
const char* const kQuickSketch =
    R"({"resolution": 20, "strokes": [{"circle": {"centre": [0, 0], "radius": 0.4}}]})";

TEST(OrvennaBatch, AWorkerPastTheTimeoutIsStoppedRecordedAndReplaced) {
    const fs::path folder = outputFolder("batch-timeout");
    writeFile(folder / "in" / "a-slow.json", kSlowSketch);
    for (int i = 0; i < 4; ++i)
        writeFile(folder / "in" / ("quick" + std::to_string(i) + ".json"), kQuickSketch);
    const fs::path out = folder / "out";
    // With one job, the slow sketch holds the only worker. Inputs that come after it can finish
    // only once that worker has been stopped and another has taken its place.
    const auto r = orvenna(
        {"batch", (folder / "in").string(), "-o", out.string(), "--final", "--jobs", "1", "--timeout", "5"});
    EXPECT_EQ(r.status, 1) << describe(r);
    const auto manifest = manifestByInput(out);
    ASSERT_EQ(manifest.size(), 5u);
    // The message contains the limit, so it has to change together with the --timeout value above.
    EXPECT_EQ(manifest.at((folder / "in" / "a-slow.json").string()).at("error"),
              "took longer than 5 s: the worker was stopped");
    for (int i = 0; i < 4; ++i) {
        const std::string input = (folder / "in" / ("quick" + std::to_string(i) + ".json")).string();
        EXPECT_TRUE(manifest.at(input).at("error").is_null()) << manifest.at(input).dump();
        // No --format is given here, and the outputs are .glb files.
        EXPECT_TRUE(fs::exists(out / ("quick" + std::to_string(i) + ".glb")));
    }
    EXPECT_FALSE(fs::exists(out / "a-slow.glb"));
    EXPECT_TRUE(leftovers(out).empty());
}

TEST(OrvennaBatch, CtrlCStopsTheWorkersKeepsWhatIsFinishedAndTheNextRunGoesOn) {
    const fs::path folder = outputFolder("batch-interrupt");
    writeFile(folder / "in" / "a-quick.json", kQuickSketch);
    for (int i = 0; i < 3; ++i)
        writeFile(folder / "in" / ("slow" + std::to_string(i) + ".json"), kSlowSketch);
    const fs::path out = folder / "out";
    // The test needs the process id to signal the program while it runs, so it forks and executes
    // it directly.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The strings live in locals because execl receives pointers into them. They must stay
        // alive until the call.
        const std::string in = (folder / "in").string(), o = out.string();
        execl(ORVENNA_PROGRAM, ORVENNA_PROGRAM, "batch", in.c_str(), "-o", o.c_str(), "--final", "--jobs",
              "2", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child at once, so it neither runs the
        // remaining tests nor flushes output buffers copied from the parent.
        _exit(127);
    }
    // Once the quick one is in the manifest, the first slow one is being built.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls every 20 ms for at most two minutes. The ASSERT below then fails both when nothing was
    // finished and when more than one input was.
    while (manifestByInput(out).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(manifestByInput(out).size(), 1u);
    const auto stopAsked = std::chrono::steady_clock::now();
    // The signal goes to this one process, whereas a terminal's Ctrl+C reaches the whole
    // foreground group. The program therefore has to stop its workers itself.
    kill(child, SIGINT);
    int status = 0;
    // Waiting for the child before reading the clock makes the measured time cover the complete
    // shutdown.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const double stopSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAsked).count();
    // The program must catch the signal and exit by itself; death by SIGINT would fail here. Its
    // status follows the shell convention of 128 + 2 = 130.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_LT(stopSeconds, 5.0) << "the workers were not stopped";
    EXPECT_TRUE(leftovers(out).empty());
    EXPECT_TRUE(fs::exists(out / "a-quick.glb"));
    // The interrupted sketches leave no manifest line, neither as done nor as failed, so the next
    // run takes them up.
    EXPECT_EQ(manifestByInput(out).size(), 1u);

    const auto stamp = fs::last_write_time(out / "a-quick.glb");
    writeFile(folder / "in" / "slow0.json", kQuickSketch); // quicker the second time
    writeFile(folder / "in" / "slow1.json", kQuickSketch);
    writeFile(folder / "in" / "slow2.json", kQuickSketch);
    const auto rest = orvenna({"batch", (folder / "in").string(), "-o", out.string(), "--final"});
    EXPECT_EQ(rest.status, 0) << describe(rest);
    // No --force is given, so only the three unfinished inputs are converted and the quick one is
    // kept, with its time stamp unchanged.
    EXPECT_NE(rest.out.find("converted 3 of 3 inputs, 1 kept from before"), std::string::npos)
        << describe(rest);
    EXPECT_EQ(fs::last_write_time(out / "a-quick.glb"), stamp);
    EXPECT_EQ(manifestByInput(out).size(), 4u);
}

// Runs a table of faulty command lines, each paired with a fragment of the message expected on
// standard error.
TEST(OrvennaBatch, CommandLineMistakesAreUsageErrors) {
    const fs::path folder = outputFolder("batch-usage");
    // Two files with the same name in different folders: given one by one, both would map to
    // same.glb in the output folder.
    writeFile(folder / "a" / "same.json", kQuickSketch);
    writeFile(folder / "b" / "same.json", kQuickSketch);
    writeFile(folder / "notes.md", "not an input");
    const std::string out = (folder / "out").string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"batch", "-o", out}, "no inputs given"},
        {{"batch", (folder / "a").string()}, "no output folder given"},
        {{"batch", (folder / "a").string(), "-o", out, "--format", "fbx"}, "unknown format \"fbx\""},
        {{"batch", (folder / "missing.json").string(), "-o", out}, "no such file or folder"},
        {{"batch", (folder / "notes.md").string(), "-o", out}, "cannot tell what"},
        {{"batch", (folder / "a" / "same.json").string(), (folder / "b" / "same.json").string(), "-o", out},
         "would both write same.glb"},
        {{"batch", (folder / "a").string(), "-o", out, "--jobs", "0"}, "--jobs needs a whole number"},
    };
    for (const auto& c : cases) {
        const auto r = orvenna(c.args);
        // Status 2 sets usage errors apart from status 1, which the other tests see when a
        // conversion fails.
        EXPECT_EQ(r.status, 2) << describe(r);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
    }
    // The cases with -o all share this output folder, so one check at the end shows that none of
    // them got as far as writing a manifest.
    EXPECT_FALSE(fs::exists(folder / "out" / "manifest.jsonl"));
}

} // namespace
} // namespace orvenna
