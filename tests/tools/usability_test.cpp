// What a person meets first at the command line: the version, "did you mean" for a
// mistyped command or option, the sketch format as help text, and the percentage the
// final build reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "suggestion.h"

namespace orvenna {
namespace {

using testing_support::CommandResult;
using testing_support::describe;
using testing_support::orvenna;
using testing_support::outputFolder;
using testing_support::runCommand;
using testing_support::shellQuoted;

namespace fs = std::filesystem;

// Checks the wording that people see, first by calling the suggestion functions directly and then
// by running the built program and comparing its exit status and output. The direct tests fix
// which names count as close; the runs fix how a suggestion is placed in an error message, what
// the help texts contain and how a long build reports its progress. Rows are checked with EXPECT
// under a SCOPED_TRACE, so one failing row is named and the others still run.
TEST(OrvennaSuggestion, TheClosestNameWithinAThirdOfItsLengthIsSuggested) {
    const std::vector<std::string> commands{"render", "export", "info", "trace", "help"};
    const std::vector<std::string> options{"--final", "--library", "--help", "--normals", "--name"};
    struct Row {
        const char* given;
        const std::vector<std::string>* known;
        const char* suggestion;
    };
    // The limit grows with the name: one edit is within a third of the five letters of "expot",
    // but not of the single letter of "x". "--binary" has eight characters, so its three edits are
    // already more than a third.
    const Row rows[] = {
        {"expot", &commands, "export"},     // a letter missed
        {"exprot", &commands, "export"},    // two letters swapped
        {"rendr", &commands, "render"},     //
        {"Info", &commands, "info"},        // a capital
        {"tracee", &commands, "trace"},     // a letter doubled
        {"draw", &commands, ""},            // nothing like it
        {"x", &commands, ""},               // too short to tell
        {"export", &commands, ""},          // the name itself needs no hint
        {"--fnal", &options, "--final"},    //
        {"--libary", &options, "--library"}, //
        {"--nam", &options, "--name"},      // closer to --name than to --normals
        {"--colour", &options, ""},         //
        {"--binary", &options, ""},         // three edits from --library: too far
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(closestName(row.given, *row.known), row.suggestion);
    }
    // Two names equally close: no guess.
    EXPECT_EQ(closestName("--nxme", {"--name", "--nome"}), "");
    // The hint brings its own leading colon and is empty when there is no suggestion, so it can be
    // added to an error message without a test for either case.
    EXPECT_EQ(didYouMean("expot", commands), ": did you mean export?");
    EXPECT_EQ(didYouMean("draw", commands), "");
}

TEST(OrvennaProgram, VersionIsPrinted) {
    for (const char* option : {"--version", "-V"}) {
        SCOPED_TRACE(option);
        const CommandResult r = orvenna({option});
        EXPECT_EQ(r.status, 0) << describe(r);
        // Compares the whole output, so an extra line or a missing newline fails too.
        EXPECT_EQ(r.out, std::string("orvenna ") + ORVENNA_EXPECTED_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(OrvennaProgram, MistypedCommandsAndOptionsGetTheNearestName) {
    const fs::path folder = outputFolder("did-you-mean");
    const std::string blob = std::string(ORVENNA_EXAMPLES_DIR) + "/blob.json";
    const std::string obj = (folder / "out.obj").string();
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    // A mistyped first argument is reported as a command even when it starts with dashes, as
    // "--versoin" shows. The last row has no near name, so its message goes straight on to the
    // pointer to the help.
    const Row rows[] = {
        {{"expot", blob, "-o", obj}, "orvenna: unknown command \"expot\": did you mean export?\n"},
        {{"rnder", blob}, "orvenna: unknown command \"rnder\": did you mean render?\n"},
        {{"--versoin"}, "orvenna: unknown command \"--versoin\": did you mean --version?\n"},
        {{"export", blob, "-o", obj, "--fnal"},
         "orvenna: unknown option --fnal: did you mean --final? (see orvenna export --help)\n"},
        {{"export", blob, "-o", obj, "--normal"},
         "orvenna: unknown option --normal: did you mean --normals? (see orvenna export --help)\n"},
        {{"trace", "cat.png", "-o", obj, "--hole"},
         "orvenna: unknown option --hole: did you mean --holes? (see orvenna trace --help)\n"},
        {{"render", blob, "-o", obj, "--colour"}, "orvenna: unknown option --colour (see orvenna render --help)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const CommandResult r = orvenna(row.args);
        // A mistake in the command line gives status 2, unlike the 1 expected when the library
        // refuses a sketch.
        EXPECT_EQ(r.status, 2) << describe(r);
        // Takes the first line with its newline. If there is none, find returns npos, adding 1
        // wraps to 0, and the empty string that results fails the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.message) << describe(r);
    }
    // Several rows name an output file in this folder, so it stays empty only if the program gives
    // up before writing one.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(OrvennaProgram, TheHelpTextsNeedNoOtherDocument) {
    const CommandResult usage = orvenna({"--help"});
    EXPECT_EQ(usage.status, 0) << describe(usage);
    EXPECT_NE(usage.out.find("help sketch"), std::string::npos) << usage.out;
    const CommandResult format = orvenna({"help", "sketch"});
    EXPECT_EQ(format.status, 0) << describe(format);
    // The two spaces before a name and the one after it look for an entry of its own in the text,
    // so that "mode" is not satisfied by a word such as "model".
    for (const char* field : {"groups", "strokes", "resolution", "view", "points", "circle", "ellipse", "image",
                              "orientation", "mode", "colour", "depthOffset", "depthScale", "tilt", "thickness",
                              "mirror", "relief"})
        EXPECT_NE(format.out.find("  " + std::string(field) + " "), std::string::npos) << field;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"help", "sketch"}, {"render", "--help"}, {"export", "--help"}, {"info", "--help"},
             {"trace", "--help"}}) {
        const CommandResult r = orvenna(args);
        EXPECT_EQ(r.status, 0) << describe(r);
        EXPECT_EQ(r.out.find("README"), std::string::npos) << args[0] << ": " << r.out;
    }
}

TEST(OrvennaProgram, TheFinalBuildReportsItsPercentageAndThenItsTime) {
    const fs::path folder = outputFolder("build-progress");
    const std::string sketch = (folder / "slow.json").string();
    // Stretched sixfold at 60 cells per unit: its final surface takes seconds.
    std::ofstream(sketch) << R"({"resolution": 60, "strokes": [{"ellipse": {"centre": [0, 0], )"
                             R"("radii": [0.9, 0.85]}, "depthScale": 6}]})";
    const CommandResult r = orvenna({"info", sketch, "--final"});
    ASSERT_EQ(r.status, 0) << describe(r);
    // Only the percentage is captured; the seconds vary from run to run. Lines of another form,
    // such as a report on adding the strokes, do not match and are passed over.
    const std::regex report(R"(^orvenna: building the final surfaces, 1 stroke \(([0-9]+) %, [0-9]+ s\)$)");
    std::vector<int> percents;
    std::istringstream lines(r.err);
    std::string line, last;
    // last is copied after each line that was read, because the getline that finds the end of the
    // text can leave line empty.
    for (std::smatch m; std::getline(lines, line); last = line)
        if (std::regex_match(line, m, report)) percents.push_back(std::stoi(m[1]));
    // Without this a run that reported no percentage would pass the loop below unchecked.
    ASSERT_FALSE(percents.empty()) << r.err;
    for (std::size_t i = 0; i < percents.size(); ++i) {
        // 100 is not allowed: the end of the build is told by the "done in" line. Equal neighbours
        // are fine, since a report may come before the percentage has moved.
        EXPECT_LE(percents[i], 99) << r.err;
        if (i > 0) EXPECT_GE(percents[i], percents[i - 1]) << r.err;
    }
    EXPECT_TRUE(std::regex_match(last, std::regex(R"(^orvenna: building the final surfaces: done in [0-9.]+ s$)")))
        << r.err;
}

} // namespace
} // namespace orvenna
