/*
 * Reads one folder, without descending into its sub-folders, into a sorted list for the file
 * browser, and completes file names that lack an extension.
 */
#include "file_browser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace orvenna {

namespace {

std::string lowered(std::string s) {
    // tolower is undefined for most negative values, which a signed char holds for bytes above
    // 127, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

std::vector<FolderEntry> listFolder(const std::string& folder, const std::vector<std::string>& extensions,
                                    std::string& error) {
    error.clear();
    std::vector<FolderEntry> folders, files;
    std::error_code failure;
    std::filesystem::directory_iterator it(folder, failure), end;
    if (failure) {
        error = failure.message();
        return {};
    }
    for (; it != end; it.increment(failure)) {
        if (failure) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code ignored;
        // An entry whose type cannot be read counts as a file and must then pass the extension
        // test.
        if (it->is_directory(ignored)) {
            folders.push_back({name, true});
            continue;
        }
        const std::string ext = lowered(it->path().extension().string());
        if (extensions.empty() || std::any_of(extensions.begin(), extensions.end(),
                                              [&](const std::string& e) { return lowered(e) == ext; }))
            files.push_back({name, false});
    }
    // Names compare by byte value, so Zebra.json comes before apple.json.
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::string withExtension(const std::string& path, const std::string& extension) {
    // Whatever extension is there counts: sketch becomes sketch.json, but sketch.v2 stays as it
    // is. An empty path stays empty.
    if (path.empty() || std::filesystem::path(path).has_extension()) return path;
    return path + extension;
}

} // namespace orvenna
