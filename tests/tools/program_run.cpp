/*
 * Empties folders, runs the built program through a shell command and turns its result into text,
 * for tests that check the program from outside. The environment text goes in front of the command
 * unquoted, so callers must quote its values.
 */
#include "program_run.h"

#include "support/test_output.h"

namespace orvenna::testing_support {

namespace fs = std::filesystem;

fs::path outputFolder(const std::string& name) { return freshOutputFolder("tools/" + name); }

CommandResult orvenna(const std::vector<std::string>& args, const std::string& environment) {
    std::string command = environment.empty() ? "" : environment + " ";
    command += shellQuoted(ORVENNA_PROGRAM);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    return runCommand(command);
}

std::string describe(const CommandResult& r) {
    return "status " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

} // namespace orvenna::testing_support
