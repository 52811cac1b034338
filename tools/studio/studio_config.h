#pragma once

#include <string>
#include <vector>

namespace orvenna {

// What the studio remembers between sessions, in settings.json of its folder in the
// user's configuration folder.
struct StudioConfig {
    std::string lastFolder;               // where the file browser opens
    std::vector<std::string> recentFiles; // newest first, at most kMaxRecentFiles
    bool autoBuild = false;               // build the final surfaces after a pause
    double autoBuildDelay = 2.0;          // seconds without an edit before that build
    // The view's guides (View menu): the ground grid, the axes in the corner, and the
    // hints in an empty view.
    bool showGrid = true;
    bool showAxes = true;
    bool showHints = true;
    // How the mouse and keys move the view: "studio" (right drag orbits, middle or
    // Shift+right drag pans) or "modeller" (besides those, middle drag orbits,
    // Shift+middle drag pans, the numpad's 1, 3, 7 (Ctrl: the opposite side) pick
    // the views and Home frames everything).
    std::string navigation = "studio";
};

inline constexpr std::size_t kMaxRecentFiles = 8;

// The studio's configuration folder: $XDG_CONFIG_HOME/orvenna-studio, else
// $HOME/.config/orvenna-studio (the XDG rule: a relative $XDG_CONFIG_HOME is ignored);
// empty when neither variable helps.
std::string studioConfigFolder();

// Reads settings.json from folder; a missing or unreadable file, or fields that are
// missing or of the wrong kind, leave the defaults.
StudioConfig readStudioConfig(const std::string& folder);

// Writes settings.json into folder, creating the folder. Returns false when it cannot.
bool writeStudioConfig(const std::string& folder, const StudioConfig& config);

// Puts path first in the recent files (once, at most kMaxRecentFiles kept) and its
// folder in lastFolder.
void rememberFile(StudioConfig& config, const std::string& path);

} // namespace orvenna
