// The hosts' table of export formats drives one export of every format, with every
// option the format reads, through the command line and through the Python package:
// both must write the same bytes, so the Python package's own table (_EXPORTERS) names
// the same formats, entry points and options in the same argument order as the hosts'.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "export_formats.h"
#include "program_run.h"
#include "support/reader_output.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

// The value given to each option that takes one; every other option is a flag.
const std::map<std::string, std::string> kTextValues = {
    {"--name", "teddy"}, {"--comment", "a comment"}, {"--author", "someone"}, {"--unit", "inch"}};

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Python keyword of a command-line option: "--on-plate" -> "on_plate".
std::string pythonName(std::string option) {
    option.erase(0, 2);
    for (char& c : option)
        if (c == '-') c = '_';
    return option;
}

// One export of a test: the options set (all others left at their defaults).
struct OptionChoice {
    std::string label;
    std::vector<const char*> options;
};

// Every option of the format at once, and each one alone (so that two flags given in
// the wrong order cannot hide behind each other).
std::vector<OptionChoice> choicesFor(const ExportFormat& format) {
    std::vector<OptionChoice> choices = {{"all", format.options}};
    for (const char* option : format.options) choices.push_back({pythonName(option), {option}});
    return choices;
}

TEST(ExportFormats, EveryFormatOfTheTableIsWrittenAlikeByTheCommandLineAndPython) {
    const fs::path folder = testing_support::outputFolder("every-format");
    const std::string sketch = std::string(ORVENNA_EXAMPLES_DIR) + "/teddy.json";
    const std::string stamp = "SOURCE_DATE_EPOCH=1700000000";
    ASSERT_EQ(exportFormats().size(), 10u);
    for (const ExportFormat& format : exportFormats()) {
        SCOPED_TRACE(format.extension);
        std::string jobs; // for Python: [[file, {keyword: value}], ...]
        std::vector<std::pair<fs::path, fs::path>> pairs;
        for (const OptionChoice& choice : choicesFor(format)) {
            const std::string name = choice.label + "." + format.extension;
            const fs::path cli = folder / ("cli-" + name);
            std::vector<std::string> args = {"export", sketch, "-o", cli.string()};
            std::string keywords;
            for (const char* option : choice.options) {
                args.push_back(option);
                const auto text = kTextValues.find(option);
                if (text != kTextValues.end()) args.push_back(text->second);
                keywords += (keywords.empty() ? "" : ", ") + std::string("\"") + pythonName(option) + "\": " +
                            (text != kTextValues.end() ? "\"" + text->second + "\"" : std::string("true"));
            }
            const testing_support::CommandResult written = testing_support::orvenna(args, stamp);
            ASSERT_EQ(written.status, 0) << choice.label << ": " << testing_support::describe(written);
            ASSERT_FALSE(bytesOf(cli).empty()) << choice.label;
            const fs::path py = folder / ("python-" + name);
            jobs += (jobs.empty() ? "[" : ", ") + std::string("[\"") + py.string() + "\", {" + keywords + "}]";
            pairs.emplace_back(cli, py);
        }
        jobs += "]";

#ifdef ORVENNA_PYTHON
        const std::string script = "import json, sys, orvenna\n"
                                   "with orvenna.Scene() as scene:\n"
                                   "    scene.load_sketch(sys.argv[1])\n"
                                   "    for path, options in json.loads(sys.argv[2]):\n"
                                   "        scene.export(path, **options)\n";
        const testing_support::CommandResult python = testing_support::runCommand(
            stamp + " PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=" + testing_support::shellQuoted(ORVENNA_PYTHON_PACKAGE) +
            " ORVENNA_LIBRARY=" + testing_support::shellQuoted(ORVENNA_LIBRARY_PATH) + " " ORVENNA_PYTHON " -c " +
            testing_support::shellQuoted(script) + " " + testing_support::shellQuoted(sketch) + " " +
            testing_support::shellQuoted(jobs));
        ASSERT_EQ(python.status, 0) << testing_support::describe(python);
        for (const auto& [cli, py] : pairs)
            EXPECT_TRUE(bytesOf(py) == bytesOf(cli)) << py.filename() << " differs from " << cli.filename();
#endif
    }
}

TEST(ExportFormats, MessagesNameEveryExtensionOfTheTable) {
    const std::string text = exportExtensionsText();
    EXPECT_EQ(text, ".obj .ply .stl .off .wrl .glb .dae .x3d .dxf or .3mf");
    const testing_support::CommandResult refused =
        testing_support::orvenna({"export", std::string(ORVENNA_EXAMPLES_DIR) + "/teddy.json", "-o", "teddy.fbx"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(text), std::string::npos) << refused.err;
}

} // namespace
} // namespace orvenna
