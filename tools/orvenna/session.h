#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "designer_library.h"
#include "sketch.h"
#include "view_fit.h"

namespace orvenna {

// The options every subcommand that loads a sketch accepts.
inline const OptionSpec kLibraryOption{"--library", nullptr, true};
inline const OptionSpec kFinalOption{"--final", nullptr, false};
inline const OptionSpec kHelpOption{"--help", "-h", false};

// How long each stage of a run took, in the order they ran.
struct StageTimes {
    std::vector<std::pair<std::string, double>> stages; // name, seconds
    void add(const std::string& name, double seconds) { stages.emplace_back(name, seconds); }
};

// Reads the sketch at path. Throws CliError(kExitBadSketch) with the reader's message.
Sketch readSketchOrFail(const std::string& path);

// Loads the library named by --library, ORVENNA_LIBRARY or found beside the program
// (chooseLibraryPath). Throws CliError(kExitLibraryFailure).
std::unique_ptr<DesignerLibrary> openLibrary(const ParsedArguments& args);

// The one operand of a subcommand (the sketch file). Throws CliError(kExitUsage) when
// there is none or more than one.
const std::string& sketchOperand(const ParsedArguments& args, const std::string& command);

// The -o file of a subcommand. Throws CliError(kExitUsage) when it is missing, and
// CliError(kExitOutputFailure) when it names a folder or its folder does not exist.
std::string outputOperand(const ParsedArguments& args, const std::string& command);

// A file written beside its final name and renamed into place once complete, so that
// a failed run leaves no file and never destroys an existing one.
class PendingOutput {
  public:
    // Creates the temporary file in the folder of path. Throws
    // CliError(kExitOutputFailure) naming path when the folder is not writable.
    explicit PendingOutput(std::string path);
    // Removes the temporary file unless commit succeeded.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file to the final path. Throws CliError(kExitOutputFailure).
    void commit();

  private:
    std::string path_;
    std::string temporary_;
    bool committed_ = false;
};

// The library's mesh bounds of the latest gathering.
BoundsBox meshBounds(const DesignerApi& api);

// Writes a number the short way (%.4g).
std::string shortNumber(double v);

} // namespace orvenna
