/*
 * Turns a JSON replay file into a flat list of InputEvents, and single events back into JSON.
 * readReplayFile parses the text, then hands each element of "events" to readEvent, which checks
 * it and appends one or more events. A place text travels along with each element, so that
 * whichever check fails can name the file, the line and the index. Problems with the file or its
 * content reach the caller as ReplayError, and no partial list is returned. replayEventJson writes
 * the same field names that the reader looks for, and keyCode and keyName translate keys in both
 * directions.
 */
#include "studio_events.h"

#include <GLFW/glfw3.h>

#include <initializer_list>

#include "file_bytes.h"

namespace orvenna {

namespace {

using nlohmann::json;

// Being noreturn, it lets functions such as buttonCode end in a call to it without a return value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ReplayError(where + ": " + what);
}

// A value that is not a string becomes the empty name, which matches no button and ends in the
// same refusal.
int buttonCode(const json& j, const std::string& where) {
    const std::string name = j.is_string() ? j.get<std::string>() : "";
    if (name == "left") return GLFW_MOUSE_BUTTON_LEFT;
    if (name == "right") return GLFW_MOUSE_BUTTON_RIGHT;
    if (name == "middle") return GLFW_MOUSE_BUTTON_MIDDLE;
    fail(where, "the button must be \"left\", \"right\" or \"middle\"");
}

// Any code besides right and middle is written as "left".
const char* buttonName(int code) {
    return code == GLFW_MOUSE_BUTTON_RIGHT ? "right" : code == GLFW_MOUSE_BUTTON_MIDDLE ? "middle" : "left";
}

// Without "mods" no modifier is held. The bits are combined with OR, so order and repeats make no
// difference: ["ctrl", "shift", "ctrl"] gives the same as ["shift", "ctrl"].
int modsOf(const json& e, const std::string& where) {
    int mods = 0;
    const auto it = e.find("mods");
    if (it == e.end()) return 0;
    if (!it->is_array()) fail(where, "\"mods\" must be a list");
    for (const json& m : *it) {
        const std::string name = m.is_string() ? m.get<std::string>() : "";
        if (name == "shift")
            mods |= GLFW_MOD_SHIFT;
        else if (name == "ctrl")
            mods |= GLFW_MOD_CONTROL;
        else if (name == "alt")
            mods |= GLFW_MOD_ALT;
        else
            fail(where, "unknown modifier (known: shift, ctrl, alt)");
    }
    return mods;
}

// Writes only the three modifiers that modsOf accepts. Other bits in mods, such as those GLFW sets
// for the lock keys, are left out, as modsOf would refuse a name for them.
json modsJson(int mods) {
    json list = json::array();
    if (mods & GLFW_MOD_SHIFT) list.push_back("shift");
    if (mods & GLFW_MOD_CONTROL) list.push_back("ctrl");
    if (mods & GLFW_MOD_ALT) list.push_back("alt");
    return list;
}

void readPoint(const json& p, const std::string& where, double& x, double& y) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        fail(where, "a position is a list of 2 numbers");
    x = p[0].get<double>();
    y = p[1].get<double>();
}

// The position of a mouse event: "at" (pixels) or "view" (fractions of the view).
void readPosition(const json& e, const std::string& where, InputEvent& out) {
    // "at" wins when an event has both fields, and "view" is then not even checked.
    if (auto it = e.find("at"); it != e.end()) {
        readPoint(*it, where, out.x, out.y);
        return;
    }
    if (auto it = e.find("view"); it != e.end()) {
        readPoint(*it, where, out.x, out.y);
        out.inViewFractions = true;
        return;
    }
    fail(where, "give the position as \"at\" (pixels) or \"view\" (fractions of the view)");
}

// The panel actions read a list value as numbers and the fields of an object value as
// the types below: anything else is refused here, with its place, rather than when the
// action runs.
void checkPanelValue(const json& v, const std::string& where) {
    if (v.is_array()) {
        // The index goes into the message, so [1, "a"] is reported as value[1] is "a".
        for (std::size_t i = 0; i < v.size(); ++i)
            if (!v[i].is_number())
                fail(where, "\"value\" is a list of numbers, and value[" + std::to_string(i) + "] is " + v[i].dump());
        return;
    }
    // A plain number, text, boolean or null passes without a check, and so do object fields that
    // are not named below.
    if (!v.is_object()) return;
    for (const char* flag : {"confirmed", "normals", "colours", "binary", "zUp", "onPlate"})
        if (auto it = v.find(flag); it != v.end() && !it->is_boolean())
            fail(where, std::string("value.") + flag + " is true or false, not " + it->dump());
    for (const char* text : {"name", "comment", "author", "unit"})
        if (auto it = v.find(text); it != v.end() && !it->is_string())
            fail(where, std::string("value.") + text + " is a text, not " + it->dump());
}

// The line (from 1) on which each element of the root object's "events" list starts,
// found by a scan that follows strings and comments as the parser does; empty where
// the text is not laid out so.
std::vector<int> eventLines(const std::string& text) {
    std::vector<int> lines;
    int line = 1;
    int depth = 0;
    bool inEvents = false;   // inside the "events" list (at depth 2)
    bool expectValue = false; // the next token at depth 2 starts an element
    std::string key, lastString;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        // Comments are passed over before anything else is looked at, so quotes, commas and
        // brackets in them change no state. This loop stops just before the newline, leaving it to
        // the outer loop to count.
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            // The loop ends on the closing star, the step after it moves to the slash, and the
            // outer loop moves past that. Newlines inside are counted here because the outer loop
            // does not see them.
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        // This has to come before the bracket handling below, which would already have raised the
        // depth for an object. The test for ']' keeps an empty list from recording an element.
        if (inEvents && depth == 2 && expectValue && c != ']') {
            lines.push_back(line);
            expectValue = false;
        }
        if (c == '"') {
            std::string s;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Steps over the backslash, so an escaped quote does not end the string. Escapes
                // are not decoded, as the text is only compared with "events".
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                if (text[i] == '\n') ++line;
                s += text[i];
            }
            lastString = s;
            continue;
        }
        // Only keys of the root object are kept, so an "events" field deeper in the file does not
        // start the list.
        if (c == ':' && depth == 1) key = lastString;
        if (c == '{' || c == '[') {
            ++depth;
            if (depth == 2 && c == '[' && key == "events") {
                inEvents = true;
                expectValue = true;
            }
        } else if (c == '}' || c == ']') {
            // At depth 2 this bracket closes the list itself. Elements that are objects or lists
            // close at depth 3 and leave inEvents set.
            if (depth == 2) inEvents = false;
            --depth;
        } else if (c == ',' && inEvents && depth == 2) {
            expectValue = true;
        }
    }
    return lines;
}

// The first known field in the order tested here decides the kind, so an object with both "mouse"
// and "key" is read as a mouse event. Each kind appends one event, except a drag, which appends
// several.
void readOneEvent(const json& e, const std::string& where, std::vector<InputEvent>& out) {
    InputEvent event;
    if (auto it = e.find("mouse"); it != e.end()) {
        const std::string what = it->is_string() ? it->get<std::string>() : "";
        readPosition(e, where, event);
        if (what == "move") {
            event.kind = InputEvent::Kind::MouseMove;
        } else if (what == "press" || what == "release") {
            event.kind = InputEvent::Kind::MouseButton;
            event.press = what == "press";
            // A press or release without "button" means the left button. modsOf is called only for
            // these two, so a plain move ignores "mods".
            event.button = buttonCode(e.value("button", json("left")), where);
            event.mods = modsOf(e, where);
        } else {
            fail(where, "\"mouse\" must be \"press\", \"release\" or \"move\"");
        }
        out.push_back(event);
    } else if (auto drag = e.find("drag"); drag != e.end()) {
        const int button = buttonCode(*drag, where);
        const int mods = modsOf(e, where);
        const auto path = e.find("path");
        if (path == e.end() || !path->is_array() || path->size() < 2)
            fail(where, "a drag needs a \"path\" of at least 2 positions (fractions of the view)");
        // A path of n positions becomes n + 2 events. With 2 positions these are a move to the
        // first, a press there, a move to the second and a release there.
        for (std::size_t i = 0; i < path->size(); ++i) {
            InputEvent step;
            step.inViewFractions = true;
            readPoint((*path)[i], where + ".path[" + std::to_string(i) + "]", step.x, step.y);
            step.button = button;
            step.mods = mods;
            // The pointer is moved to the start before the press, so the press does not come while
            // the pointer is still where an earlier event left it.
            if (i == 0) {
                InputEvent move = step;
                move.kind = InputEvent::Kind::MouseMove;
                out.push_back(move);
                step.kind = InputEvent::Kind::MouseButton;
                step.press = true;
            } else {
                step.kind = InputEvent::Kind::MouseMove;
            }
            out.push_back(step);
        }
        // The last event is the move to the final position, since the path has at least 2. Copying
        // it gives the release the same place, button and modifiers.
        InputEvent release = out.back();
        release.kind = InputEvent::Kind::MouseButton;
        release.press = false;
        out.push_back(release);
    } else if (auto scroll = e.find("scroll"); scroll != e.end()) {
        if (!scroll->is_number()) fail(where, "\"scroll\" is a number of steps");
        event.kind = InputEvent::Kind::Scroll;
        event.scroll = scroll->get<double>();
        readPosition(e, where, event);
        out.push_back(event);
    } else if (auto key = e.find("key"); key != e.end()) {
        event.kind = InputEvent::Kind::Key;
        // A key that is not a string is looked up as the empty name, for which keyCode returns -1,
        // and so is refused as unknown.
        event.key = keyCode(key->is_string() ? key->get<std::string>() : "");
        if (event.key < 0) fail(where, "unknown key");
        event.mods = modsOf(e, where);
        out.push_back(event);
    } else if (auto panel = e.find("panel"); panel != e.end()) {
        if (!panel->is_string()) fail(where, "\"panel\" is the name of an action");
        event.kind = InputEvent::Kind::Panel;
        event.panel.action = panel->get<std::string>();
        if (auto v = e.find("value"); v != e.end()) {
            // The check comes before the value is stored, so a bad field is reported with its
            // place in the file and not while the replay runs.
            checkPanelValue(*v, where);
            event.panel.value = *v;
        }
        if (auto c = e.find("continues"); c != e.end()) {
            if (!c->is_boolean()) fail(where, "\"continues\" is true or false, not " + c->dump());
            event.panel.continues = c->get<bool>();
        }
        out.push_back(event);
    } else if (auto shot = e.find("screenshot"); shot != e.end()) {
        // The tests run in this order because get<std::string>() throws on another type. A name
        // with a slash, such as a/b.png, is refused.
        if (!shot->is_string() || shot->get<std::string>().empty() ||
            shot->get<std::string>().find('/') != std::string::npos)
            fail(where, "\"screenshot\" is a file name without a folder");
        event.kind = InputEvent::Kind::Screenshot;
        event.name = shot->get<std::string>();
        const auto a = e.find("area");
        if (a != e.end() && !a->is_string()) fail(where, "\"area\" must be \"view\" or \"window\", not " + a->dump());
        // Without "area" the whole window is taken.
        const std::string area = a != e.end() ? a->get<std::string>() : "window";
        if (area != "view" && area != "window") fail(where, "\"area\" must be \"view\" or \"window\"");
        event.viewOnly = area == "view";
        out.push_back(event);
    } else if (auto pause = e.find("pause"); pause != e.end()) {
        // Both limits are allowed, so a pause of 0 is valid. The type is tested first, since
        // get<double>() would throw on a text.
        if (!pause->is_number() || pause->get<double>() < 0.0 || pause->get<double>() > kMaxReplayPause)
            fail(where, "\"pause\" is a number of seconds, 0 to " + std::to_string(int(kMaxReplayPause)));
        event.kind = InputEvent::Kind::Pause;
        event.seconds = pause->get<double>();
        out.push_back(event);
    } else {
        fail(where, "unknown event (known: mouse, drag, scroll, key, panel, screenshot, pause)");
    }
}

void readEvent(const json& e, const std::string& where, std::vector<InputEvent>& out) {
    if (!e.is_object()) fail(where, "an event is an object");
    // Marks where this element's events begin, because "whileWorking" applies to all of them. If
    // out holds 5 events and a drag adds 4, the flag is set on indices 5 to 8.
    const std::size_t first = out.size();
    readOneEvent(e, where, out);
    if (auto w = e.find("whileWorking"); w != e.end()) {
        if (!w->is_boolean()) fail(where, "\"whileWorking\" is true or false, not " + w->dump());
        for (std::size_t i = first; i < out.size(); ++i)
            out[i].whileWorking = w->get<bool>();
    }
}

} // namespace

std::vector<InputEvent> readReplayFile(const std::string& path) {
    std::string text;
    try {
        const std::vector<std::uint8_t> bytes = readRegularFile(path, kMaxReplayBytes, "a replay file");
        text.assign(bytes.begin(), bytes.end());
    } catch (const FileReadError& e) {
        // Turned into a ReplayError, so that a caller has one type to catch for reading and for
        // content.
        throw ReplayError(e.what());
    }
    const std::string name = shownPath(path);
    json root;
    try {
        // The arguments mean no callback, exceptions on, and comments ignored. eventLines has to
        // skip the same comments, or its line numbers would drift from the parsed elements.
        root = json::parse(text, nullptr, true, true);
    } catch (const json::parse_error& e) {
        throw ReplayError(name + ": not valid JSON: " + e.what());
    }
    // The order matters: contains() is asked before operator[], which on this non-const object
    // would add a missing "events" as null.
    if (!root.is_object() || !root.contains("events") || !root["events"].is_array())
        throw ReplayError(name + ": expected {\"events\": [...]}");
    std::vector<InputEvent> events;
    const json& list = root["events"];
    const std::vector<int> lines = eventLines(text);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A line number is used only when the scan found as many elements as the parser, as
        // otherwise it could point at the wrong event. The place then reads like name:2:
        // events[0], and without lines like name: events[0].
        const std::string where = name + (lines.size() == list.size() ? ":" + std::to_string(lines[i]) : "") +
                                  ": events[" + std::to_string(i) + "]";
        try {
            readEvent(list[i], where, events);
        } catch (const json::exception& e) {
            // A field of a type the checks above missed.
            throw ReplayError(where + ": a field of the wrong type (" + e.what() + ")");
        }
    }
    return events;
}

namespace {

// The inverse of readOneEvent for single events. There is no case for a drag, because reading has
// already split it: its parts are written as separate moves, a press and a release.
json eventJson(const InputEvent& e) {
    const json position = json::array({e.x, e.y});
    // The field name carries the unit of the position, so readPosition sets inViewFractions again
    // from "view" and takes "at" as pixels.
    const char* place = e.inViewFractions ? "view" : "at";
    switch (e.kind) {
    case InputEvent::Kind::MouseButton:
        return {{"mouse", e.press ? "press" : "release"},
                {"button", buttonName(e.button)},
                {place, position},
                {"mods", modsJson(e.mods)}};
    case InputEvent::Kind::MouseMove:
        return {{"mouse", "move"}, {place, position}};
    case InputEvent::Kind::Scroll:
        return {{"scroll", e.scroll}, {place, position}};
    case InputEvent::Kind::Key:
        return {{"key", keyName(e.key)}, {"mods", modsJson(e.mods)}};
    case InputEvent::Kind::Panel: {
        json j = {{"panel", e.panel.action}, {"value", e.panel.value}};
        if (e.panel.continues) j["continues"] = true;
        return j;
    }
    case InputEvent::Kind::Screenshot:
        return {{"screenshot", e.name}, {"area", e.viewOnly ? "view" : "window"}};
    case InputEvent::Kind::Pause:
        return {{"pause", e.seconds}};
    }
    return {};
}

} // namespace

// Adds "whileWorking" in one place for every kind, just as readEvent reads it outside
// readOneEvent.
json replayEventJson(const InputEvent& e) {
    json j = eventJson(e);
    if (e.whileWorking) j["whileWorking"] = true;
    return j;
}

// Returns -1 for an unknown name, and names are case sensitive, so "A" is unknown. GLFW numbers
// letters, digits, function keys and numpad digits in unbroken runs, so an offset is enough: "c"
// is GLFW_KEY_A + 2 and "kp7" is GLFW_KEY_KP_0 + 7. The single letter "f" returns on the first
// line and never reaches the function keys.
int keyCode(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return GLFW_KEY_A + (name[0] - 'a');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return GLFW_KEY_0 + (name[0] - '0');
    if (name == "delete") return GLFW_KEY_DELETE;
    if (name == "escape") return GLFW_KEY_ESCAPE;
    if (name == "enter") return GLFW_KEY_ENTER;
    if (name == "tab") return GLFW_KEY_TAB;
    if (name == "backspace") return GLFW_KEY_BACKSPACE;
    if (name == "home") return GLFW_KEY_HOME;
    if (name.size() == 3 && name.rfind("kp", 0) == 0 && name[2] >= '0' && name[2] <= '9')
        return GLFW_KEY_KP_0 + (name[2] - '0');
    if (name.size() >= 2 && name[0] == 'f') {
        const int n = std::atoi(name.c_str() + 1);
        // atoi stops at the first character that is no digit and accepts leading zeros, so "f1x"
        // and "f01" both give 1. Building the name again from n and comparing refuses them, and
        // only "f1" to "f12" pass.
        if (n >= 1 && n <= 12 && name == "f" + std::to_string(n)) return GLFW_KEY_F1 + n - 1;
    }
    return -1;
}

// The inverse of keyCode, and the two must be changed together: a key added to one needs the same
// name in the other, or a written event will not read back. A code without a name gives an empty
// string, which keyCode answers with -1.
std::string keyName(int code) {
    if (code >= GLFW_KEY_A && code <= GLFW_KEY_Z)
        return std::string(1, static_cast<char>('a' + code - GLFW_KEY_A));
    if (code >= GLFW_KEY_0 && code <= GLFW_KEY_9)
        return std::string(1, static_cast<char>('0' + code - GLFW_KEY_0));
    if (code >= GLFW_KEY_F1 && code <= GLFW_KEY_F12) return "f" + std::to_string(code - GLFW_KEY_F1 + 1);
    if (code >= GLFW_KEY_KP_0 && code <= GLFW_KEY_KP_9) return "kp" + std::to_string(code - GLFW_KEY_KP_0);
    switch (code) {
    case GLFW_KEY_HOME:
        return "home";
    case GLFW_KEY_DELETE:
        return "delete";
    case GLFW_KEY_ESCAPE:
        return "escape";
    case GLFW_KEY_ENTER:
        return "enter";
    case GLFW_KEY_TAB:
        return "tab";
    case GLFW_KEY_BACKSPACE:
        return "backspace";
    }
    return {};
}

} // namespace orvenna
