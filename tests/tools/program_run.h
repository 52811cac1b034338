#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/reader_output.h"

namespace orvenna::testing_support {

// A fresh folder for one test's files under the build folder's test output
// (test-output/tools/name), emptied first.
std::filesystem::path outputFolder(const std::string& name);

// Runs the built orvenna program with args (each quoted), environment settings
// (e.g. "NAME=value") first.
CommandResult orvenna(const std::vector<std::string>& args, const std::string& environment = "");

// The status and both outputs of a run, for failure messages.
std::string describe(const CommandResult& r);

} // namespace orvenna::testing_support
