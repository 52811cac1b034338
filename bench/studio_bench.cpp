// What a person waits for in orvenna-studio: from the mouse release that ends an
// outline to the end of the first frame that shows its solid, and one frame while
// orbiting a scene of 20 strokes. The studio runs in process, in a real window: the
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
// in a new session each time.
void strokeReleaseToFirstFrame(benchmark::State& state) {
    StudioInWindow& s = studio();
    for (auto _ : state) {
        s.panel("file.new", {{"confirmed", true}});
        s.app().frame();
        drawOutline(s, 0.5, 0.5, 0.3);
        s.mouse(InputEvent::Kind::MouseButton, 0.8, 0.5, GLFW_MOUSE_BUTTON_LEFT, false);
        s.app().frame();
        if (!s.app().lastStrokeToFrame()) {
            state.SkipWithError("the outline made no solid");
            return;
        }
        state.SetIterationTime(*s.app().lastStrokeToFrame());
    }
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
    s.app().frame();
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

} // namespace
} // namespace orvenna

BENCHMARK_MAIN();
