#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvenna {

// Exit codes of the program.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitLibraryFailure = 1, // the library could not be loaded, or it reported a failure
    kExitUsage = 2,          // the command line is wrong
    kExitBadSketch = 3,      // the sketch file cannot be read or is not a valid sketch
    kExitOutputFailure = 4,  // the output file cannot be written
    kExitInterrupted = 130,  // stopped by Ctrl+C (128 + SIGINT, as the shell reports it)
};

// A failure that ends the program with its message and exit code.
class CliError : public std::runtime_error {
  public:
    CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode exitCode() const { return code_; }

  private:
    ExitCode code_;
};

// One option a subcommand accepts: its long name ("--size"), an optional short name
// ("-o") and whether a value follows it.
struct OptionSpec {
    const char* name;
    const char* shortName;
    bool takesValue;
};

// A subcommand's arguments, split into operands and options (keyed by long name).
struct ParsedArguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options; // a flag maps to ""

    bool has(const std::string& name) const { return options.count(name) != 0; }
    // The value of an option, or fallback when it was not given.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
};

// Splits args by specs: "--name value", "--name=value", "-o value"; "--" ends the
// options. Throws CliError(kExitUsage) for an unknown option, a missing value, a value
// given to a flag, or an option given twice; the message names the option and
// mentions "orvenna <command> --help".
ParsedArguments parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                               const std::string& command);

// Reads "WxH" (e.g. "640x480"), each between 1 and maxSide. Throws CliError(kExitUsage).
void parsePictureSize(const std::string& text, int maxSide, int& width, int& height);

// The file name extension of path in lower case, without the dot ("" when none).
std::string lowerCaseExtension(const std::string& path);

} // namespace orvenna
