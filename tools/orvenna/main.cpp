// orvenna: a command-line host of the Orvenna Designer library. It reads sketch
// files, builds them with the library (loaded with dlopen, through its C interface
// only) and renders pictures or exports meshes; it also traces pictures into sketches.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "sketch_format_help.h"
#include "suggestion.h"

namespace orvenna {

// Goes to standard output when help was asked for, and to standard error after an unknown or
// absent command. A command added to main needs a line here too.
const char* programUsage() {
    return "usage: orvenna COMMAND SKETCH [options]\n"
           "\n"
           "Commands:\n"
           "  render SKETCH -o OUT.png   draw the sketch into a PNG picture\n"
           "  export SKETCH -o OUT.EXT   write its mesh (.obj .ply .stl .off .wrl .glb\n"
           "                             .dae .x3d .dxf .3mf)\n"
           "  info SKETCH                describe what the library made of it\n"
           "  trace PICTURE -o SKETCH    trace a PNG or JPEG picture's silhouette into\n"
           "                             a sketch of outlines\n"
           "  batch INPUTS... -o OUT_DIR  convert many sketches and pictures at once,\n"
           "                             each in a worker process of its own\n"
           "  help sketch                describe the sketch file format\n"
           "\n"
           "orvenna COMMAND --help shows each command's options, orvenna --version the\n"
           "program's version. The library is libOrvennaDesigner.so: the one\n"
           "given with --library, else $ORVENNA_LIBRARY, else the one beside this\n"
           "program, else the dynamic loader's search path.\n";
}

} // namespace orvenna

// Picks the command by its exact name and returns the exit code its function gives. Failures
// arrive as exceptions and are turned into a message and a code at the bottom.
int main(int argc, char** argv) {
    using namespace orvenna;
    // Leaves out the program and command names: "orvenna info a.txt --final" has argc 4 and gives
    // {"a.txt", "--final"}. Without a command both ends of the range are argv + argc, so the list
    // is empty.
    const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "render") return runRenderCommand(args);
        if (command == "export") return runExportCommand(args);
        if (command == "info") return runInfoCommand(args);
        if (command == "trace") return runTraceCommand(args);
        if (command == "batch") return runBatchCommand(args);
        // Has to come before the plain "help" test, which matches whatever follows the word;
        // "help" with another topic prints the general usage.
        if (command == "help" && args.size() == 1 && args[0] == "sketch") {
            std::cout << sketchFormatHelp();
            return kExitSuccess;
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << programUsage();
            return kExitSuccess;
        }
        if (command == "--version" || command == "-V") {
            std::cout << "orvenna " << ORVENNA_VERSION << "\n";
            return kExitSuccess;
        }
        // Suggestions come from names of the same kind: a word starting with "-" is compared with
        // the options, another with the commands. rfind with position 0 looks at the start of the
        // word only.
        const std::vector<std::string> known =
            command.rfind("-", 0) == 0
                ? std::vector<std::string>{"--help", "--version"}
                : std::vector<std::string>{"render", "export", "info", "trace", "batch", "help"};
        std::cerr << "orvenna: "
                  << (command.empty() ? "no command given"
                                      : "unknown command \"" + command + "\"" + didYouMean(command, known))
                  << "\n\n"
                  << programUsage();
        return kExitUsage;
    } catch (const CliError& e) {
        // A CliError brings its own exit code, so a wrong command line and a bad sketch stay
        // distinguishable to a calling script.
        std::cerr << "orvenna: " << e.what() << "\n";
        return e.exitCode();
    } catch (const std::exception& e) {
        // Other standard exceptions carry no exit code and are reported as a library failure.
        std::cerr << "orvenna: " << e.what() << "\n";
        return kExitLibraryFailure;
    }
}
