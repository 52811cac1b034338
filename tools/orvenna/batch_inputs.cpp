/*
 * Expands the operands of a batch into one flat list of jobs, each pairing a file to read with a
 * relative name to write. addInput looks at what an operand is on disk and passes it to addFolder,
 * addList or addFile; addList hands its lines back to addInput, so a line may name a folder. They
 * all append to the same vector, which keeps the jobs in the order of the inputs. collectBatchJobs
 * compares output names last, since a clash can arise between any two inputs.
 */
#include "batch_inputs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "command_line.h"

namespace orvenna {

namespace fs = std::filesystem;

namespace {

// The output name of an input: its path relative to where it was found, with the
// output's extension in place of its own.
std::string outputName(const fs::path& relative, const std::string& extension) {
    fs::path name = relative;
    // Replaces the last extension alone: with "obj", "a/shape.v2.json" becomes "a/shape.v2.obj".
    name.replace_extension(extension);
    return name.lexically_normal().generic_string();
}

void addFolder(const fs::path& folder, const std::string& extension, std::vector<BatchJob>& jobs) {
    std::vector<fs::path> found;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw CliError(kExitUsage, "cannot read the folder " + folder.string() + ": " + error.message());
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        // An error from is_regular_file doesn't end the walk, because the increment after it sets
        // error afresh; such an entry is merely left out. A failed increment does end it and is
        // reported below.
        if (error) break;
        BatchInputKind kind;
        if (it->is_regular_file(error) && batchInputKind(it->path().string(), kind))
            found.push_back(it->path());
    }
    if (error)
        throw CliError(kExitUsage, "cannot read the folder " + folder.string() + ": " + error.message());
    // Directory iteration has no specified order, so sorting is what makes the job order
    // repeatable.
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
        BatchJob job;
        batchInputKind(file.string(), job.kind);
        job.input = file.string();
        job.output = outputName(file.lexically_relative(folder), extension);
        jobs.push_back(job);
    }
}

// Unlike addFolder, which passes over files of other kinds, this refuses them, as the file was
// named directly.
void addFile(const fs::path& file, const std::string& extension, std::vector<BatchJob>& jobs) {
    BatchJob job;
    if (!batchInputKind(file.string(), job.kind))
        throw CliError(kExitUsage, "cannot tell what " + file.string() +
                                       " is: a batch takes sketches (.json), pictures (.png .jpg .jpeg), "
                                       "folders of them and lists of them (.txt)");
    job.input = file.string();
    job.output = outputName(file.filename(), extension);
    jobs.push_back(job);
}

void addInput(const fs::path& input, const std::string& extension, bool inList, std::vector<BatchJob>& jobs);

void addList(const fs::path& list, const std::string& extension, std::vector<BatchJob>& jobs) {
    std::ifstream in(list);
    if (!in) throw CliError(kExitUsage, "cannot read the list " + list.string());
    // Empty for a bare "list.txt", and then folder / named is just the named path.
    const fs::path folder = list.parent_path();
    std::string line;
    while (std::getline(in, line)) {
        // Removes the '\r' of CRLF files too, which would otherwise end up in the file name.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const fs::path named(line.substr(first));
        addInput(named.is_absolute() ? named : folder / named, extension, true, jobs);
    }
}

void addInput(const fs::path& input, const std::string& extension, bool inList, std::vector<BatchJob>& jobs) {
    std::error_code error;
    const fs::file_status status = fs::status(input, error);
    if (error || !fs::exists(status)) throw CliError(kExitUsage, "no such file or folder: " + input.string());
    // Tested before the extension, so a folder called "old.txt" is still walked as a folder.
    if (fs::is_directory(status)) return addFolder(input, extension, jobs);
    if (lowerCaseExtension(input.string()) == "txt") {
        // Keeps lists one level deep, so two lists cannot name each other without end.
        if (inList) throw CliError(kExitUsage, "the list names another list, " + input.string());
        return addList(input, extension, jobs);
    }
    addFile(input, extension, jobs);
}

} // namespace

bool batchInputKind(const std::string& path, BatchInputKind& kind) {
    const std::string extension = lowerCaseExtension(path);
    if (extension == "json") {
        kind = BatchInputKind::sketch;
        return true;
    }
    if (extension == "png" || extension == "jpg" || extension == "jpeg") {
        kind = BatchInputKind::picture;
        return true;
    }
    return false;
}

std::vector<BatchJob> collectBatchJobs(const std::vector<std::string>& inputs, const std::string& extension) {
    std::vector<BatchJob> jobs;
    for (const std::string& input : inputs)
        addInput(input, extension, false, jobs);
    if (jobs.empty()) throw CliError(kExitUsage, "no sketches or pictures found in the inputs");
    std::map<std::string, std::string> writers; // output name -> the input that writes it
    for (const BatchJob& job : jobs) {
        // emplace leaves an existing entry alone, so on a clash it->second is the earlier input.
        // "x.json" and "x.png" in one folder clash, as does one file given twice.
        const auto [it, added] = writers.emplace(job.output, job.input);
        if (!added)
            throw CliError(kExitUsage, job.input + " and " + it->second + " would both write " + job.output +
                                           ": give them in different folders");
    }
    return jobs;
}

} // namespace orvenna
