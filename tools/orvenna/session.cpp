/*
 * Holds the steps the commands share, turning failures into CliErrors with the matching exit code.
 * For output, outputOperand first checks the path without creating anything; a PendingOutput then
 * makes a temporary file, the command fills it through temporaryPath(), and commit moves it to its
 * final name. If commit is not reached or fails, the destructor deletes the temporary file.
 */
#include "session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace orvenna {

Sketch readSketchOrFail(const std::string& path) {
    try {
        return readSketchFile(path);
    } catch (const SketchError& e) {
        throw CliError(kExitBadSketch, e.what());
    }
}

std::unique_ptr<DesignerLibrary> openLibrary(const ParsedArguments& args) {
    // getenv returns null for an unset variable, and a string must not be built from null; an
    // unset variable therefore counts as an empty one.
    const char* variable = std::getenv(kLibraryVariable);
    const std::string path =
        chooseLibraryPath(args.value("--library"), variable ? variable : "", programFolder());
    try {
        return std::make_unique<DesignerLibrary>(path);
    } catch (const LibraryError& e) {
        throw CliError(kExitLibraryFailure, e.what());
    }
}

const std::string& sketchOperand(const ParsedArguments& args, const std::string& command) {
    if (args.operands.size() != 1)
        throw CliError(kExitUsage, std::string(args.operands.empty() ? "no sketch file given"
                                                                     : "give one sketch file only") +
                                       " (see orvenna " + command + " --help)");
    // The reference points into args, which must outlive its use.
    return args.operands[0];
}

std::string outputOperand(const ParsedArguments& args, const std::string& command) {
    if (!args.has("--output") || args.value("--output").empty())
        throw CliError(kExitUsage, "no output file given: add -o FILE (see orvenna " + command + " --help)");
    const std::string path = args.value("--output");
    // With an error code these tests return false instead of throwing: an output file that does
    // not exist yet passes, and a folder that cannot be examined counts as missing.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw CliError(kExitOutputFailure, "cannot write " + path + ": it is a folder");
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "out.png" has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ignored))
        throw CliError(kExitOutputFailure,
                       "cannot write " + path + ": the folder " + folder.string() + " does not exist");
    return path;
}

PendingOutput::PendingOutput(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // For "out/a.png" the pattern is "out/.a.png.XXXXXX". Staying in the target's folder matters
    // because rename cannot move a file to another file system. mkstemp overwrites the X's in
    // place, so pattern then holds the real name.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw CliError(kExitOutputFailure, "cannot write " + path_ + ": " + std::strerror(errno));
    ::close(fd);
    temporary_ = pattern;
}

PendingOutput::~PendingOutput() {
    if (!committed_) std::remove(temporary_.c_str());
}

void PendingOutput::commit() {
    // mkstemp made the file private to its owner; a finished picture gets the usual
    // permissions of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary_.c_str(), 0666 & ~mask);
    // rename replaces an existing target in one step. If it fails, committed_ stays false and the
    // destructor still cleans up.
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw CliError(kExitOutputFailure, "cannot write " + path_ + ": " + std::strerror(errno));
    committed_ = true;
}

BoundsBox meshBounds(const DesignerApi& api) {
    float v[6];
    api.GetMeshBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    BoundsBox box;
    // A flat mesh, with minimum equal to maximum on an axis, is valid; a minimum above its
    // maximum, or a NaN, is not.
    box.valid = v[0] <= v[3] && v[1] <= v[4] && v[2] <= v[5];
    for (int k = 0; k < 3; ++k) {
        box.min[static_cast<std::size_t>(k)] = v[k];
        box.max[static_cast<std::size_t>(k)] = v[k + 3];
    }
    return box;
}

std::string shortNumber(double v) {
    char text[32];
    // Four significant digits: 123.456 becomes "123.5" and 0.035 stays "0.035".
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

} // namespace orvenna
