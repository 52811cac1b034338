#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvenna {

// An action of the panels and menus, by name ("stroke.mode", "file.save", ...), with
// its value; continues marks a change that goes on from the one before (a slider
// being dragged), which undo takes back together with it.
struct PanelEvent {
    std::string action;
    nlohmann::json value;
    bool continues = false;
};

// One event of the window as the studio's handlers take it: live input from GLFW,
// or read from a replay file. Mouse positions are in window pixels (origin top left);
// key and button codes and modifier bits are GLFW's.
struct InputEvent {
    enum class Kind { MouseButton, MouseMove, Scroll, Key, Panel, Screenshot, Pause };
    Kind kind = Kind::MouseMove;
    double x = 0.0;
    double y = 0.0;
    // x and y are fractions (0..1) of the view rectangle rather than pixels; the
    // replay turns them into pixels with the window's layout when it feeds the event.
    bool inViewFractions = false;
    int button = 0;        // MouseButton
    bool press = false;    // MouseButton
    int mods = 0;          // MouseButton, Key
    double scroll = 0.0;   // Scroll: steps up (zoom in) are positive
    int key = 0;           // Key (a press)
    PanelEvent panel;      // Panel
    std::string name;      // Screenshot: the file name without .png
    bool viewOnly = false; // Screenshot: the view rectangle only, not the whole window
    double seconds = 0.0;  // Pause: how long the replay goes on drawing frames before the next event
    // A replay feeds the event while the library still works beside the window,
    // rather than once that work is done.
    bool whileWorking = false;
};

// A replay file that cannot be read. The message names the file and the event.
class ReplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a replay file: {"events": [...]}, each event one of
//   {"mouse": "press" | "release" | "move", "button": "left" | "right" | "middle",
//    "at": [x, y] (pixels) or "view": [fx, fy] (fractions of the view), "mods": ["shift", "ctrl", "alt"]}
//   {"drag": "left" | "right" | "middle", "path": [[fx, fy], ...] (fractions of the view), "mods": [...]}
//     (a press at the first point, a move to each point, a release at the last)
//   {"scroll": steps, "view": [fx, fy]}
//   {"key": "z" | "1" | "delete" | "escape" | "f12" | ..., "mods": [...]}
//   {"panel": action, "value": ..., "continues": true}
//   {"screenshot": name, "area": "view" | "window"}
//   {"pause": seconds} (frames go on being drawn; at most kMaxReplayPause)
// Any event may carry "whileWorking": true: the replay feeds it without waiting for
// the library's work under way (a stroke, a build, an open) to end, as it does otherwise.
// Only a regular file of at most kMaxReplayBytes is read. A value of the wrong type
// (e.g. "continues": "yes", "area": 5, a colour of texts) is refused with the file, the
// line and the event it is in. Throws ReplayError.
inline constexpr std::size_t kMaxReplayBytes = 64u * 1024u * 1024u;
inline constexpr double kMaxReplayPause = 60.0;
std::vector<InputEvent> readReplayFile(const std::string& path);

// The event as a replay file holds it (the inverse of reading one event).
nlohmann::json replayEventJson(const InputEvent& event);

// GLFW's code of a key name ("a".."z", "0".."9", "delete", "escape", "enter", "tab",
// "backspace", "f1".."f12", "home", "kp0".."kp9" for the numpad), or -1.
int keyCode(const std::string& name);
// The name of a key code, or "" when keyCode knows no name for it.
std::string keyName(int code);

} // namespace orvenna
