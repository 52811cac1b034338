#pragma once

#include <string>
#include <vector>

namespace orvenna {

// What a batch input is: a sketch file or a picture to trace.
enum class BatchInputKind { sketch, picture };

// One input of a batch and the file it becomes.
struct BatchJob {
    std::string input;  // the file as found (a path the program can open)
    std::string output; // its output path relative to the output folder (".../name.EXT")
    BatchInputKind kind = BatchInputKind::sketch;
};

// The kind of a file by its extension: .json is a sketch, .png .jpg .jpeg a picture;
// false for anything else.
bool batchInputKind(const std::string& path, BatchInputKind& kind);

// Expands the command line's inputs into jobs, in order: a folder gives every sketch
// and picture below it (sorted by path, its relative folders kept in the output
// names), a .txt file lists inputs one a line (blank lines and lines starting with #
// skipped; relative paths are read from the list's folder), any other file is one
// input (named in the output folder by its file name). extension is the output's
// (without the dot). Throws CliError(kExitUsage) for an input that does not exist, an
// unknown kind of file named directly, a list that cannot be read, an empty batch, or
// two inputs that would write the same output.
std::vector<BatchJob> collectBatchJobs(const std::vector<std::string>& inputs, const std::string& extension);

} // namespace orvenna
