#pragma once

#include <string>
#include <vector>

namespace orvenna {

// One entry of a folder as the file browser shows it.
struct FolderEntry {
    std::string name;
    bool folder = false;
};

// The entries of folder: its sub-folders, then its files whose extension (compared
// without case) is one of extensions (all files when extensions is empty), each
// sorted by name; names starting with a dot are left out. error receives the reason
// when the folder cannot be read (the list is then empty).
std::vector<FolderEntry> listFolder(const std::string& folder, const std::vector<std::string>& extensions,
                                    std::string& error);

// path with the extension (".json") added when it has none.
std::string withExtension(const std::string& path, const std::string& extension);

} // namespace orvenna
