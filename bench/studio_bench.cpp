// What a person waits for in orvenna-studio: from the mouse release that ends an
// outline to the end of the first frame that shows its solid, one frame while
// orbiting a scene of 20 strokes, the longest time the window goes without a frame
// while a large sketch opens, and the frames while orbiting during a final build. The studio runs in process, in a real window: the
// program needs an X server (scripts/bench.sh runs it under xvfb-run).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "outline_shapes.h"
#include "sketch_writer.h"
#include "studio_app.h"

namespace orvenna {
namespace {

// A window, Dear ImGui and the studio in it, as orvenna-studio sets them up.
class StudioInWindow {
  public:
    StudioInWindow() {
        setenv("XDG_CONFIG_HOME", (std::filesystem::temp_directory_path() / "orvenna-studio-bench").c_str(),
               1);
        if (!glfwInit()) throw std::runtime_error("no display: run under xvfb-run");
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        window_ = glfwCreateWindow(1280, 800, "Orvenna Studio benchmark", nullptr, nullptr);
        if (window_ == nullptr) throw std::runtime_error("cannot create an OpenGL 2.1 window");
        glfwMakeContextCurrent(window_);
        glfwSwapInterval(0);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplGlfw_InitForOpenGL(window_, false);
        ImGui_ImplOpenGL2_Init();
        StudioOptions options;
        options.libraryPath = ORVENNA_LIBRARY_PATH;
        options.replaying = true;
        app_ = std::make_unique<StudioApp>(window_, options);
        app_->frame();
    }
    ~StudioInWindow() {
        app_.reset();
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(window_);
        glfwTerminate();
    }
    StudioApp& app() { return *app_; }

    // Mouse events at fractions of the view.
    void mouse(InputEvent::Kind kind, double fx, double fy, int button = GLFW_MOUSE_BUTTON_LEFT,
               bool press = false) {
        const ViewRect r = app_->viewRect();
        InputEvent e;
        e.kind = kind;
        e.x = r.x + fx * r.width;
        e.y = r.y + fy * r.height;
        e.button = button;
        e.press = press;
        app_->handle(e);
    }
    void panel(const std::string& action, const nlohmann::json& value = nullptr) {
        InputEvent e;
        e.kind = InputEvent::Kind::Panel;
        e.panel = PanelEvent{action, value, false};
        app_->handle(e);
    }

  private:
    GLFWwindow* window_ = nullptr;
    std::unique_ptr<StudioApp> app_;
};

// The studio is waiting for the library (a worker computing, or edits queued).
bool libraryBusy(StudioApp& app) { return app.working(); }

// While the library works beside the window, orvenna-studio waits for input (or the
// end of the work) up to 0.1 s between frames: the benchmark's frames too.
void waitLikeTheStudio(StudioApp& app) {
    if (libraryBusy(app)) glfwWaitEventsTimeout(0.1);
}

// Frames until the library is free again (at most a minute); the longest frame in
// seconds, each measured to its glFinish.
double framesUntilFree(StudioApp& app) {
    double longest = 0.0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        waitLikeTheStudio(app);
        const auto start = std::chrono::steady_clock::now();
        app.frame();
        glFinish();
        longest = std::max(
            longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } while (libraryBusy(app) && std::chrono::steady_clock::now() < end);
    return longest;
}

// A sketch of count overlapping strokes round a ring, written to a temporary file.
std::string ringSketch(const std::string& name, int count, std::optional<std::int32_t> resolution) {
    Sketch sketch;
    sketch.resolution = resolution;
    sketch.groups.emplace_back();
    for (int k = 0; k < count; ++k) {
        SketchStroke stroke;
        const double angle = 2.0 * std::numbers::pi * k / count;
        const Outline o = ellipseOutline(0.45 * std::cos(angle), 0.45 * std::sin(angle), 0.22, 0.2, 0.0, 28);
        stroke.xs = o.xs;
        stroke.ys = o.ys;
        stroke.colour = {{100 + 7 * (k % 20), 150, 230 - 6 * (k % 20)}};
        if (k % 5 == 4) stroke.mode = CombineMode::Subtract;
        sketch.groups[0].strokes.push_back(stroke);
    }
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    writeSketchFile(path, sketch);
    return path;
}

StudioInWindow& studio() {
    static StudioInWindow instance;
    return instance;
}

// An outline of 48 mouse positions round an ellipse, in fractions of the view.
void drawOutline(StudioInWindow& s, double cx, double cy, double r) {
    s.mouse(InputEvent::Kind::MouseMove, cx + r, cy);
    s.mouse(InputEvent::Kind::MouseButton, cx + r, cy, GLFW_MOUSE_BUTTON_LEFT, true);
    for (int k = 1; k <= 48; ++k) {
        const double t = 2.0 * std::numbers::pi * k / 48;
        s.mouse(InputEvent::Kind::MouseMove, cx + r * std::cos(t), cy + 1.2 * r * std::sin(t));
    }
}

// The release of an outline of radius 0.3 of the view's width (about 0.75 in the
// library's units, some 90 points) to the end of the first frame showing its solid,
// in a new session each time. Counters: the release to the end of the first frame
// after it (whatever it shows), and the longest frame until the solid was shown.
void strokeReleaseToFirstFrame(benchmark::State& state) {
    StudioInWindow& s = studio();
    double firstFrame = 0.0, longest = 0.0;
    for (auto _ : state) {
        s.panel("file.new", {{"confirmed", true}});
        framesUntilFree(s.app());
        drawOutline(s, 0.5, 0.5, 0.3);
        const auto released = std::chrono::steady_clock::now();
        s.mouse(InputEvent::Kind::MouseButton, 0.8, 0.5, GLFW_MOUSE_BUTTON_LEFT, false);
        s.app().frame();
        glFinish();
        firstFrame += std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
        longest = std::max(longest, framesUntilFree(s.app()));
        if (!s.app().lastStrokeToFrame()) s.app().frame();
        if (!s.app().lastStrokeToFrame()) {
            state.SkipWithError("the outline made no solid");
            return;
        }
        state.SetIterationTime(*s.app().lastStrokeToFrame());
    }
    state.counters["firstFrameMs"] = 1000.0 * firstFrame / static_cast<double>(state.iterations());
    state.counters["longestFrameMs"] = 1000.0 * longest;
}
BENCHMARK(strokeReleaseToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One frame (the library's DrawScene of every group, the panels, glFinish) while the
// right button orbits a scene of 20 overlapping strokes.
void orbitFrameOfTwentyStrokes(benchmark::State& state) {
    StudioInWindow& s = studio();
    Sketch sketch;
    sketch.groups.emplace_back();
    for (int k = 0; k < 20; ++k) {
        SketchStroke stroke;
        const double angle = 2.0 * std::numbers::pi * k / 20;
        const Outline o = ellipseOutline(0.45 * std::cos(angle), 0.45 * std::sin(angle), 0.22, 0.2, 0.0, 28);
        stroke.xs = o.xs;
        stroke.ys = o.ys;
        stroke.colour = {{100 + 7 * k, 150, 230 - 6 * k}};
        sketch.groups[0].strokes.push_back(stroke);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "orvenna-studio-bench-20.json").string();
    writeSketchFile(path, sketch);
    s.panel("file.open", {{"path", path}, {"confirmed", true}});
    framesUntilFree(s.app());
    if (s.app().state().doc.sketch.groups[0].strokes.size() != 20) {
        state.SkipWithError("the scene did not load");
        return;
    }
    s.mouse(InputEvent::Kind::MouseMove, 0.5, 0.5);
    s.mouse(InputEvent::Kind::MouseButton, 0.5, 0.5, GLFW_MOUSE_BUTTON_RIGHT, true);
    s.app().frame();
    std::int64_t step = 0;
    for (auto _ : state) {
        ++step;
        s.mouse(InputEvent::Kind::MouseMove, 0.5 + 0.2 * std::sin(step * 0.05),
                0.5 + 0.1 * std::cos(step * 0.07));
        const auto start = std::chrono::steady_clock::now();
        s.app().frame();
        glFinish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    s.mouse(InputEvent::Kind::MouseButton, 0.5, 0.5, GLFW_MOUSE_BUTTON_RIGHT, false);
    state.counters["triangles"] = static_cast<double>(s.app().state().triangles.value_or(0));
}
BENCHMARK(orbitFrameOfTwentyStrokes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The longest time the window goes without a frame while a large sketch (40
// overlapping strokes, every fifth carved, at 60 cells per unit) opens: from the Open
// to the end of the first frame, then between the ends of frames until the sketch
// is shown. Counter: the Open to the first frame showing the sketch.
void openLargeSketchLongestWithoutFrame(benchmark::State& state) {
    StudioInWindow& s = studio();
    const std::string path = ringSketch("orvenna-studio-bench-40.json", 40, 60);
    double shown = 0.0;
    for (auto _ : state) {
        s.panel("file.new", {{"confirmed", true}});
        framesUntilFree(s.app());
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        double longest = 0.0;
        s.panel("file.open", {{"path", path}, {"confirmed", true}});
        const auto end = start + std::chrono::seconds(120);
        do {
            waitLikeTheStudio(s.app());
            s.app().frame();
            glFinish();
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
            last = now;
        } while (libraryBusy(s.app()) && last < end);
        shown += std::chrono::duration<double>(last - start).count();
        if (s.app().state().doc.sketch.groups[0].strokes.size() != 40) {
            state.SkipWithError("the sketch did not open");
            return;
        }
        state.SetIterationTime(longest);
    }
    state.counters["openToShownMs"] = 1000.0 * shown / static_cast<double>(state.iterations());
}
BENCHMARK(openLargeSketchLongestWithoutFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame while the right button orbits during the final build of the large
// sketch (each iteration's build is cancelled at its end, so that the next one runs
// a build again). Counter: the share of frames drawn with a view turned from the
// frame before (0 when the view cannot turn while the build runs).
void orbitFrameDuringFinalBuild(benchmark::State& state) {
    StudioInWindow& s = studio();
    const std::string path = ringSketch("orvenna-studio-bench-40.json", 40, 60);
    s.panel("file.open", {{"path", path}, {"confirmed", true}});
    framesUntilFree(s.app());
    std::int64_t frames = 0, turned = 0, step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.panel("build.start");
        s.app().frame();
        s.mouse(InputEvent::Kind::MouseMove, 0.5, 0.5);
        s.mouse(InputEvent::Kind::MouseButton, 0.5, 0.5, GLFW_MOUSE_BUTTON_RIGHT, true);
        s.app().frame();
        glFinish();
        state.ResumeTiming();
        double total = 0.0;
        int counted = 0;
        for (int k = 0; k < 30 && s.app().building(); ++k) {
            ++step;
            const auto before = s.app().state().camera.orientation;
            waitLikeTheStudio(s.app());
            s.mouse(InputEvent::Kind::MouseMove, 0.5 + 0.2 * std::sin(step * 0.1), 0.5 + 0.1 * std::cos(step * 0.13));
            const auto start = std::chrono::steady_clock::now();
            s.app().frame();
            glFinish();
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++counted;
            turned += s.app().state().camera.orientation != before;
        }
        frames += counted;
        state.SetIterationTime(counted > 0 ? total / counted : 0.0);
        state.PauseTiming();
        s.mouse(InputEvent::Kind::MouseButton, 0.5, 0.5, GLFW_MOUSE_BUTTON_RIGHT, false);
        s.panel("build.cancel");
        framesUntilFree(s.app());
        state.ResumeTiming();
        if (counted == 0) {
            state.SkipWithError("the final build ended before a frame");
            return;
        }
    }
    state.counters["framesTurned"] = frames > 0 ? static_cast<double>(turned) / frames : 0.0;
}
BENCHMARK(orbitFrameDuringFinalBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace orvenna

BENCHMARK_MAIN();
