// orvenna export: the sketch's mesh through one of the library's ten exporters,
// chosen by the output file's extension.
#include <algorithm>
#include <iostream>

#include "commands.h"
#include "export_formats.h"
#include "scene_loading.h"
#include "session.h"
#include "work_limit_note.h"

namespace orvenna {

namespace {

// How the usage shows an option of a format: a value's placeholder after its name.
std::string optionShown(const std::string& option) {
    // Options that take a value need a line here to show their placeholder; the rest are shown
    // bare, as flags.
    if (option == "--name") return option + " TEXT (object name)";
    if (option == "--comment" || option == "--author") return option + " TEXT";
    if (option == "--unit") return option + " UNIT";
    return option;
}

// The usage, its list of formats and their options from the hosts' table.
std::string exportUsage() {
    std::string text = "usage: orvenna export SKETCH -o OUT.EXT [--final] [format options] [--library FILE]\n"
                       "\n"
                       "Builds the sketch and writes its mesh (every group) in the format of the\n"
                       "file's extension:\n";
    for (const ExportFormat& format : exportFormats()) {
        std::string line = std::string("  .") + format.extension + "  " + format.description;
        for (std::size_t i = 0; i < format.options.size(); ++i) {
            // Pads the line so that the options start at column 26, or one space after a longer
            // description: a line of 20 characters grows to 26, one of 30 to 31.
            if (i == 0) line.resize(std::max<std::size_t>(line.size() + 1, 26), ' ');
            line += (i == 0 ? "" : "  ") + optionShown(format.options[i]);
        }
        text += line + "\n";
        // The units are listed under each format that accepts --unit, on a line of their own.
        for (const char* option : format.options)
            if (std::string(option) == "--unit") {
                text += "        (UNIT: ";
                for (std::size_t u = 0; u < exportUnits().size(); ++u)
                    text += std::string(u == 0 ? "" : ", ") + exportUnits()[u];
                text += "; default millimeter)\n";
            }
    }
    return text + "\n"
                  "  -o, --output FILE   the file to write\n"
                  "  --final             build the final surfaces first (differences and\n"
                  "                      intersections carved); otherwise the previews\n"
                  "  --library FILE      the library to load (default: $ORVENNA_LIBRARY, else\n"
                  "                      libOrvennaDesigner.so beside this program, else the\n"
                  "                      dynamic loader's search path)\n"
                  "\n"
                  "Exit codes: 0 done, 1 library failure, 2 wrong command line, 3 bad sketch,\n"
                  "4 output not writable.\n";
}

// Holds the options of the command itself and those of all formats together, so parsing succeeds
// before the format is known; checkFormatOptions then narrows them down. A format option added
// here must also be copied in exportOptionsOf to reach the exporter.
const std::vector<OptionSpec>& exportOptions() {
    static const std::vector<OptionSpec> specs = {
        {"--output", "-o", true},
        kFinalOption,
        kLibraryOption,
        kHelpOption,
        {"--normals", nullptr, false},
        {"--colours", nullptr, false},
        {"--binary", nullptr, false},
        {"--z-up", nullptr, false},
        {"--on-plate", nullptr, false},
        {"--name", nullptr, true},
        {"--comment", nullptr, true},
        {"--author", nullptr, true},
        {"--unit", nullptr, true},
    };
    return specs;
}

// Goes by the extension alone, in any letter case, and never looks at the file, which need not
// exist yet.
const ExportFormat& formatOf(const std::string& path) {
    if (const ExportFormat* format = exportFormatFor(lowerCaseExtension(path))) return *format;
    throw CliError(kExitUsage, "cannot tell the format of " + path + ": the extension must be one of " +
                                   exportExtensionsText());
}

// Every format option given must be one the format accepts.
void checkFormatOptions(const ParsedArguments& args, const ExportFormat& format) {
    // Walks the table rather than the arguments, so when several options do not fit, the first in
    // table order is the one reported.
    for (const OptionSpec& known : exportOptions()) {
        const std::string name = known.name;
        // These four belong to the command and suit every format. Another such option in
        // exportOptions must be excluded here too, or it would be refused for formats that do not
        // list it.
        if (!args.has(name) || name == "--output" || name == "--final" || name == "--library" ||
            name == "--help")
            continue;
        bool accepted = false;
        for (const char* option : format.options)
            accepted = accepted || name == option;
        if (accepted) continue;
        // Collects the extensions of the formats that do accept the option, so the message can say
        // where it would work.
        std::string takers;
        for (const ExportFormat& other : exportFormats())
            for (const char* option : other.options)
                if (name == option) takers += std::string(takers.empty() ? "" : ", ") + "." + other.extension;
        throw CliError(kExitUsage, name + " does not apply to ." + format.extension +
                                       " files (it applies to " + takers + ")");
    }
    if (args.has("--unit")) {
        const std::string unit = args.value("--unit");
        // An empty value, as in "--unit=", passes the check, since exportOptionsOf yields the same
        // empty string when the option is missing. Other values must match a known unit exactly,
        // letter case included.
        bool known = unit.empty();
        for (const char* name : exportUnits())
            known = known || unit == name;
        if (!known) {
            std::string names;
            for (const char* name : exportUnits())
                names += std::string(names.empty() ? "" : ", ") + name;
            throw CliError(kExitUsage, "unknown unit \"" + unit + "\" (known: " + names + ")");
        }
    }
}

// Flags are read by presence, because parseArguments stores an empty string for them. For the text
// options, a missing one and one given as empty look the same from here on.
ExportOptions exportOptionsOf(const ParsedArguments& args) {
    ExportOptions options;
    options.normals = args.has("--normals");
    options.colours = args.has("--colours");
    options.binary = args.has("--binary");
    options.zUp = args.has("--z-up");
    options.onPlate = args.has("--on-plate");
    options.name = args.value("--name");
    options.comment = args.value("--comment");
    options.author = args.value("--author");
    options.unit = args.value("--unit");
    return options;
}

} // namespace

int runExportCommand(const std::vector<std::string>& argv) {
    const ParsedArguments args = parseArguments(argv, exportOptions(), "export");
    // Comes before the operands are asked for, so "orvenna export --help" works without a sketch
    // or an output.
    if (args.has("--help")) {
        std::cout << exportUsage();
        return kExitSuccess;
    }
    const std::string& sketchPath = sketchOperand(args, "export");
    const std::string output = outputOperand(args, "export");
    // The format, its options and the sketch are all checked before the library is loaded, so
    // mistakes in them are reported even where no library can be found.
    const ExportFormat& format = formatOf(output);
    checkFormatOptions(args, format);
    const Sketch sketch = readSketchOrFail(sketchPath);
    { PendingOutput probe(output); } // fails early when the folder is not writable

    // library has to stay in scope until the end: api refers to entry points that are valid only
    // while it is loaded.
    auto library = openLibrary(args);
    const DesignerApi& api = library->api();
    loadSketch(api, sketch, &std::cerr);
    // Has to come after the sketch is loaded and before the export, which writes whatever surfaces
    // the library holds at that moment: the previews when --final is absent.
    if (args.has("--final")) buildFinalSurfaces(api, strokeCount(sketch), &std::cerr);
    runExporter(api, format, exportOptionsOf(args), output.c_str());
    // The exporter's outcome is learned from the library's error flag. A failure found here exits
    // with code 4, as an output failure, not with the library's code 1.
    if (api.TakeErrorFlag())
        throw CliError(kExitOutputFailure,
                       "cannot write " + output + ": " + withLargestStroke(api, libraryReason(api, [] {
                           return std::string("the library's exporter reported a failure");
                       })));
    // Reached only when no error was flagged, so a script can take this line on standard output as
    // success; progress goes to standard error.
    std::cout << "wrote " << output << "\n";
    return kExitSuccess;
}

} // namespace orvenna
