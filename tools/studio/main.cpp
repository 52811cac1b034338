// orvenna-studio: the interactive host of the Orvenna Designer library. A person
// draws outlines over the model in a window and the library's solids appear in the
// library's own drawing, in this program's OpenGL context. The library is loaded with
// dlopen and used through its C interface only.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "designer_library.h"
#include "studio_app.h"
#include "studio_events.h"

namespace orvenna {
namespace {

const char* const kUsage =
    "usage: orvenna-studio [SKETCH] [--library FILE] [--size WxH]\n"
    "                      [--replay EVENTS.json] [--screenshot-dir DIR] [--record EVENTS.json]\n"
    "\n"
    "Opens a window to sketch solids in: left drag draws an outline, right drag\n"
    "orbits, middle or Shift+right drag pans, the wheel zooms. SKETCH is opened at\n"
    "the start (a file that does not exist yet is where Ctrl+S saves). F1 in the\n"
    "window lists every mouse and key binding.\n"
    "\n"
    "  --library FILE         the library to load (default: $ORVENNA_LIBRARY, else\n"
    "                         libOrvennaDesigner.so beside this program, else the\n"
    "                         dynamic loader's search path)\n"
    "  --size WxH             the window's size in pixels (default 1280x800)\n"
    "  --replay EVENTS.json   feed the recorded events of the file through the same\n"
    "                         handlers as live input, then quit\n"
    "  --screenshot-dir DIR   where screenshots go (the replay's marked points, F12)\n"
    "  --record EVENTS.json   write the session's events as a replay file on quitting\n"
    "\n"
    "Exit codes: 0 done, 1 the library or the window could not be opened or a\n"
    "replay failed, 2 wrong command line.\n";

struct CommandLine {
    StudioOptions options;
    std::string replayPath;
    int width = 1280;
    int height = 800;
};

// Splits at the first x and requires each number to use up its whole part: in 1280x800x2 the
// second part is 800x2, five characters of which stoi reads three, so it is refused. width and
// height may already be overwritten when this returns false.
bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t used = 0;
        // stoi throws on a part with no number or with one too large for an int, which the catch
        // below turns into a refusal.
        width = std::stoi(text.substr(0, x), &used);
        if (used != x) return false;
        height = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    return width >= 640 && height >= 480 && width <= 8192 && height <= 8192;
}

// Reads the command line; prints the problem and returns false when it is wrong.
bool parseCommandLine(int argc, char** argv, CommandLine& out, bool& help) {
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so that the loop does
        // not read it again as an option; a value that starts with a dash is taken too.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "orvenna-studio: the option " << arg << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            // Reading goes on after this, so a wrong option beside --help still ends in exit code
            // 2.
            help = true;
        } else if (arg == "--library") {
            if (!value(library)) return false;
        } else if (arg == "--replay") {
            if (!value(out.replayPath)) return false;
        } else if (arg == "--screenshot-dir") {
            if (!value(out.options.screenshotDir)) return false;
        } else if (arg == "--record") {
            if (!value(out.options.recordPath)) return false;
        } else if (arg == "--size") {
            std::string size;
            if (!value(size)) return false;
            if (!parseSize(size, out.width, out.height)) {
                std::cerr << "orvenna-studio: the size must be WxH, from 640x480 to 8192x8192, not " << size
                          << "\n";
                return false;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "orvenna-studio: unknown option " << arg << " (see orvenna-studio --help)\n";
            return false;
        } else if (out.options.sketchPath.empty()) {
            out.options.sketchPath = arg;
        } else {
            std::cerr << "orvenna-studio: give one sketch file only\n";
            return false;
        }
    }
    // getenv gives null for an unset variable, and a std::string must not be made from null.
    const char* variable = std::getenv(kLibraryVariable);
    out.options.libraryPath = chooseLibraryPath(library, variable ? variable : "", programFolder());
    out.options.replaying = !out.replayPath.empty();
    if (!out.options.screenshotDir.empty()) {
        std::error_code error;
        // A folder that exists already is no error here.
        std::filesystem::create_directories(out.options.screenshotDir, error);
        if (error) {
            std::cerr << "orvenna-studio: cannot make the folder " << out.options.screenshotDir << ": "
                      << error.message() << "\n";
            return false;
        }
    }
    return true;
}

// GLFW's callbacks are plain functions and cannot capture the app, so they reach it through this
// pointer. It is null before the app is built and after it ends, and input that arrives then is
// dropped.
StudioApp* gApp = nullptr;

// The longest wait between two frames while the library works beside the window.
constexpr double kWorkingFrameSeconds = 0.1;

// Live input: GLFW's callbacks (which ImGui's backend calls on after its own) become
// the studio's events.
void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    if (gApp == nullptr || (action != GLFW_PRESS && action != GLFW_RELEASE)) return;
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButton;
    // GLFW passes no position with a button or a turn of the wheel, so the cursor is asked for it.
    glfwGetCursorPos(window, &e.x, &e.y);
    e.button = button;
    e.press = action == GLFW_PRESS;
    e.mods = mods;
    gApp->handle(e);
}

void onCursor(GLFWwindow*, double x, double y) {
    if (gApp == nullptr) return;
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    gApp->handle(e);
}

void onScroll(GLFWwindow* window, double, double dy) {
    if (gApp == nullptr) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    glfwGetCursorPos(window, &e.x, &e.y);
    e.scroll = dy;
    gApp->handle(e);
}

void onKey(GLFWwindow*, int key, int, int action, int mods) {
    // Only the first press counts: the repeats of a held key and its release are dropped.
    if (gApp == nullptr || action != GLFW_PRESS) return;
    // Typing into a text field of the panels is not a shortcut.
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.mods = mods;
    gApp->handle(e);
}

void onClose(GLFWwindow* window) {
    // GLFW has already set the close flag when it calls this. It is cleared so that closing goes
    // through requestQuit, and the loops, which watch quitting and not the flag, end when the app
    // says so.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    if (gApp != nullptr) gApp->requestQuit();
}

// Feeds the replay's events, one per frame, each once the library's work before it is
// done (a stroke, a build, an open), so that a replay gives the same pictures each time.
int runReplay(GLFWwindow* window, StudioApp& app, const std::vector<InputEvent>& events) {
    std::size_t next = 0;
    using ReplayClock = std::chrono::steady_clock;
    ReplayClock::time_point pausedUntil = ReplayClock::time_point::min(); // a pause event's end
    while (!app.quitting()) {
        const bool paused = ReplayClock::now() < pausedUntil;
        // While the library works beside the window and no event is due, a frame at
        // least every 0.1 s (and at once when the work is done).
        if (app.working() && (paused || next == events.size() || !events[next].whileWorking))
            glfwWaitEventsTimeout(kWorkingFrameSeconds);
        else
            glfwPollEvents();
        if (!paused && (!app.working() || (next < events.size() && events[next].whileWorking))) {
            if (next == events.size()) break;
            InputEvent e = events[next++];
            if (e.kind == InputEvent::Kind::Pause) {
                pausedUntil = ReplayClock::now() + std::chrono::duration_cast<ReplayClock::duration>(
                                                       std::chrono::duration<double>(e.seconds));
                app.frame();
                continue;
            }
            if (e.inViewFractions) {
                const ViewRect r = app.viewRect();
                e.x = r.x + e.x * r.width;
                e.y = r.y + e.y * r.height;
                e.inViewFractions = false;
            }
            app.handle(e);
        }
        app.frame();
    }
    // The last screenshots asked for are written by the frame after them.
    app.frame();
    (void)window;
    return 0;
}

} // namespace
} // namespace orvenna

int main(int argc, char** argv) {
    using namespace orvenna;
    CommandLine cl;
    bool help = false;
    if (!parseCommandLine(argc, argv, cl, help)) return 2;
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    std::vector<InputEvent> replay;
    if (!cl.replayPath.empty()) {
        try {
            replay = readReplayFile(cl.replayPath);
        } catch (const ReplayError& e) {
            std::cerr << "orvenna-studio: " << e.what() << "\n";
            return 1;
        }
    }
    glfwSetErrorCallback(
        [](int, const char* text) { std::cerr << "orvenna-studio: GLFW: " << text << "\n"; });
    if (!glfwInit()) {
        std::cerr << "orvenna-studio: cannot open a window (no display?)\n";
        return 1;
    }
    // OpenGL 2.1 with the compatibility profile: the library draws in immediate mode
    // and ImGui's OpenGL 2 backend shares the context.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // Shown once the library is loaded and the first frame is drawn.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(cl.width, cl.height, "Orvenna Studio", nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "orvenna-studio: cannot create an OpenGL 2.1 window\n";
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(cl.replayPath.empty() ? 1 : 0);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetCursorPosCallback(window, onCursor);
    glfwSetScrollCallback(window, onScroll);
    glfwSetKeyCallback(window, onKey);
    glfwSetWindowCloseCallback(window, onClose);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // the layout is fixed; nothing to remember
    ImGui::StyleColorsLight();
    // Menus, tooltips, dialogs and windows fully opaque: what lies behind them must not
    // show through their text.
    for (const ImGuiCol colour : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_MenuBarBg, ImGuiCol_TitleBg,
                                  ImGuiCol_TitleBgActive, ImGuiCol_TitleBgCollapsed})
        ImGui::GetStyle().Colors[colour].w = 1.0f;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL2_Init();

    int status = 0;
    try {
        StudioApp app(window, cl.options);
        gApp = &app;
        app.frame();
        glfwShowWindow(window);
        if (!cl.replayPath.empty()) {
            status = runReplay(window, app, replay);
        } else {
            while (!app.quitting()) {
                if (app.working())
                    // The library computes beside the window: a frame at once on input
                    // (an orbit is drawn as it goes) and when the work is done, else
                    // every 0.1 s for the status line's timer, leaving the processor to
                    // the worker.
                    glfwWaitEventsTimeout(kWorkingFrameSeconds);
                else if (app.busy())
                    glfwPollEvents();
                else
                    glfwWaitEventsTimeout(0.25);
                app.frame();
            }
        }
        app.writeRecording();
        gApp = nullptr;
    } catch (const std::exception& e) {
        gApp = nullptr;
        std::cerr << "orvenna-studio: " << e.what() << "\n";
        status = 1;
    }
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return status;
}
