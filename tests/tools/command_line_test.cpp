// The command-line host's argument parsing.
#include "command_line.h"

#include <gtest/gtest.h>

namespace orvenna {
namespace {

// In each row come the long name, the short name (null where the option has none) and whether the
// option takes a value.
const std::vector<OptionSpec> kSpecs = {
    {"--output", "-o", true}, {"--size", nullptr, true}, {"--grey", nullptr, false}};

TEST(HostArguments, OptionsAndOperandsAreSplit) {
    const ParsedArguments a =
        parseArguments({"sketch.json", "-o", "out.png", "--size=64x32", "--grey"}, kSpecs, "render");
    EXPECT_EQ(a.operands, (std::vector<std::string>{"sketch.json"}));
    // Values are looked up by the long name, even though this one was given as -o.
    EXPECT_EQ(a.value("--output"), "out.png");
    EXPECT_EQ(a.value("--size"), "64x32");
    EXPECT_TRUE(a.has("--grey"));
    EXPECT_EQ(a.value("--missing", "fallback"), "fallback");
    // After "--" nothing is read as an option, so "-odd.json" becomes an operand despite its
    // leading dash.
    const ParsedArguments b = parseArguments({"--output", "x.png", "--", "-odd.json"}, kSpecs, "render");
    EXPECT_EQ(b.operands, (std::vector<std::string>{"-odd.json"}));
    EXPECT_EQ(b.value("--output"), "x.png");
    EXPECT_FALSE(b.has("--grey"));
}

TEST(HostArguments, WrongOptionsAreUsageErrors) {
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    // The last row mixes both spellings: a repeat is recognised by option, not by spelling, and
    // reported under the long name. The second row's message keeps the spelling that was typed.
    const Row rows[] = {
        {{"--colour"}, "unknown option --colour (see orvenna render --help)"},
        {{"-o"}, "the option -o needs a value (see orvenna render --help)"},
        {{"--grey=yes"}, "the option --grey takes no value (see orvenna render --help)"},
        {{"-o", "a.png", "--output", "b.png"}, "the option --output is given twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        try {
            parseArguments(row.args, kSpecs, "render");
            // Reached only when parseArguments returns normally; without it a wrongly accepted row
            // would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const CliError& e) {
            EXPECT_EQ(e.exitCode(), kExitUsage);
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

TEST(HostArguments, PictureSizesAreReadWithinLimits) {
    struct Row {
        const char* text;
        int width; // 0: refused
        int height;
    };
    // The limit of 4096 is inclusive: 4096 is read and 4097 refused. Zero, signs, fractions, a
    // missing side and a third side are refused too.
    const Row rows[] = {{"640x480", 640, 480}, {"1x1", 1, 1},     {"4096x4096", 4096, 4096},
                        {"0x10", 0, 0},        {"10x4097", 0, 0}, {"10", 0, 0},
                        {"x10", 0, 0},         {"10x", 0, 0},     {"10x10x10", 0, 0},
                        {"-5x5", 0, 0},        {"5.5x5", 0, 0},   {"", 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int w = 0, h = 0;
        // Width 0 can mark a refusal because no accepted size has a zero side.
        if (row.width == 0) {
            EXPECT_THROW(parsePictureSize(row.text, 4096, w, h), CliError);
        } else {
            parsePictureSize(row.text, 4096, w, h);
            EXPECT_EQ(w, row.width);
            EXPECT_EQ(h, row.height);
        }
    }
    EXPECT_EQ(lowerCaseExtension("out/Model.GLB"), "glb");
    // The dot belongs to the folder, not to the file name, so there is no extension.
    EXPECT_EQ(lowerCaseExtension("a.tar/none"), "");
}

} // namespace
} // namespace orvenna
