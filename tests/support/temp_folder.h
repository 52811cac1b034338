#pragma once

#include <string>

namespace orvenna::testing_support {

// A fresh folder under the system's temporary folder (never the source tree), removed
// with everything in it when the object goes away.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string readWholeFile(const std::string& path);
// Replaces the file's content with text; false when it cannot be written.
bool writeWholeFile(const std::string& path, const std::string& text);

} // namespace orvenna::testing_support
