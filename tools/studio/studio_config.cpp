/*
 * Finds the settings folder from the environment, reads and writes settings.json there, and keeps
 * the list of recent files in order. The folder is passed as a string, and an empty one means
 * there is nowhere to store settings: reading then gives the defaults and writing returns false.
 * Each field is checked on its own when read, so one bad value does not cost the others.
 * rememberFile changes only the StudioConfig in memory, and the caller has to pass it to
 * writeStudioConfig to keep the change.
 */
#include "studio_config.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace orvenna {

std::string studioConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return (std::filesystem::path(xdg) / "orvenna-studio").string();
    const char* home = std::getenv("HOME");
    // An empty HOME is refused because it would give the relative path .config/orvenna-studio,
    // which depends on the working directory.
    if (home != nullptr && home[0] != '\0')
        return (std::filesystem::path(home) / ".config" / "orvenna-studio").string();
    return {};
}

StudioConfig readStudioConfig(const std::string& folder) {
    StudioConfig config;
    if (folder.empty()) return config;
    std::ifstream in(std::filesystem::path(folder) / "settings.json");
    if (!in) return config;
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions switched off, broken JSON gives a discarded value. That is not an object, so
    // the check below returns the defaults for it too.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) return config;
    if (auto it = j.find("lastFolder"); it != j.end() && it->is_string())
        config.lastFolder = it->get<std::string>();
    // Entries that are not strings are skipped and do not count towards the limit. Past the limit
    // the later entries, which are the older ones, are left out.
    if (auto it = j.find("recentFiles"); it != j.end() && it->is_array())
        for (const auto& f : *it)
            if (f.is_string() && config.recentFiles.size() < kMaxRecentFiles)
                config.recentFiles.push_back(f.get<std::string>());
    if (auto it = j.find("autoBuild"); it != j.end() && it->is_boolean()) config.autoBuild = it->get<bool>();
    // A delay of 0 becomes 0.1 and one of 600 becomes 60.
    if (auto it = j.find("autoBuildDelay"); it != j.end() && it->is_number())
        config.autoBuildDelay = std::clamp(it->get<double>(), 0.1, 60.0);
    if (auto it = j.find("showGrid"); it != j.end() && it->is_boolean()) config.showGrid = it->get<bool>();
    if (auto it = j.find("showAxes"); it != j.end() && it->is_boolean()) config.showAxes = it->get<bool>();
    if (auto it = j.find("showHints"); it != j.end() && it->is_boolean()) config.showHints = it->get<bool>();
    if (auto it = j.find("navigation");
        it != j.end() && it->is_string() && (*it == "studio" || *it == "modeller"))
        config.navigation = it->get<std::string>();
    return config;
}

bool writeStudioConfig(const std::string& folder, const StudioConfig& config) {
    if (folder.empty()) return false;
    std::error_code error;
    // The error is not looked at here: if the folder could not be made, opening the temporary file
    // in it fails and the function returns false.
    std::filesystem::create_directories(folder, error);
    const nlohmann::json j = {{"lastFolder", config.lastFolder}, {"recentFiles", config.recentFiles},
                              {"autoBuild", config.autoBuild},   {"autoBuildDelay", config.autoBuildDelay},
                              {"showGrid", config.showGrid},     {"showAxes", config.showAxes},
                              {"showHints", config.showHints},   {"navigation", config.navigation}};
    const std::filesystem::path path = std::filesystem::path(folder) / "settings.json";
    const std::filesystem::path temporary = std::filesystem::path(folder) / ".settings.json.new";
    {
        // The inner block closes the stream, which writes out its buffer, before the rename puts
        // the new file in place of the old one. Until then settings.json keeps its former content.
        std::ofstream out(temporary);
        out << j.dump(2) << "\n";
        if (!out) return false;
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

void rememberFile(StudioConfig& config, const std::string& path) {
    // The normal form lets the comparison below match one file given in different ways: /w/x/../a
    // and /w/a are both stored as /w/a.
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    auto& recent = config.recentFiles;
    // Removing the old entry before inserting moves a known file to the front without a duplicate,
    // and a full list then loses nothing. Only a new ninth path pushes out the last one.
    recent.erase(std::remove(recent.begin(), recent.end(), absolute), recent.end());
    recent.insert(recent.begin(), absolute);
    if (recent.size() > kMaxRecentFiles) recent.resize(kMaxRecentFiles);
    config.lastFolder = std::filesystem::path(absolute).parent_path().string();
}

} // namespace orvenna
