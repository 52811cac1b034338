#pragma once

#include <string>
#include <vector>

namespace orvenna {

// The subcommands. Each takes the arguments after its name, prints its results on
// standard output and its progress on standard error, and returns the exit code;
// failures are thrown as CliError.
int runRenderCommand(const std::vector<std::string>& args);
int runExportCommand(const std::vector<std::string>& args);
int runInfoCommand(const std::vector<std::string>& args);
int runTraceCommand(const std::vector<std::string>& args);
int runBatchCommand(const std::vector<std::string>& args);

// The program's overall usage text.
const char* programUsage();

} // namespace orvenna
