#include "program_run.h"

namespace orvenna::testing_support {

namespace fs = std::filesystem;

fs::path outputFolder(const std::string& name) {
    const fs::path folder = fs::path(ORVENNA_TEST_OUTPUT_DIR) / "tools" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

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
