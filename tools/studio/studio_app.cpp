// StudioApp's start and end, and what its other files share. The handlers live
// beside it: studio_app_documents, _tracing, _edits, _actions, _input, _build, _frame.
#include "studio_app.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <filesystem>
#include <iostream>

#include "render_styles.h"
#include "sketch_loading.h"
#include "view_drawing.h"

#include "studio_app_helpers.h"

namespace orvenna {

namespace {

constexpr double kNoticeSeconds = 6.0; // how long the status line shows a notice

} // namespace

StudioApp::StudioApp(GLFWwindow* window, StudioOptions options)
    : window_(window), options_(std::move(options)) {
    state_.libraryPath = options_.libraryPath;
    state_.replaying = options_.replaying;
    state_.config = readStudioConfig(studioConfigFolder());
    library_ = std::make_unique<DesignerLibrary>(options_.libraryPath);
    // The two entries can be null in a library that otherwise loads. Testing them here turns that
    // into a message at the start instead of a call through a null pointer in the first frame.
    if (api().DrawScene == nullptr || api().PickVertex == nullptr)
        throw LibraryError("the library " + options_.libraryPath +
                           " has no DrawScene or PickVertex: it was built without its renderer");
    checkerTexture_ = makeCheckerTexture();
    lastEdit_ = Clock::now();
    if (!options_.sketchPath.empty()) {
        // The overload with an error code does not throw; a file system error counts as not
        // existing, so the path is then kept as the place to save to.
        std::error_code ignored;
        if (std::filesystem::exists(options_.sketchPath, ignored))
            openDocument(options_.sketchPath);
        else
            state_.doc.path = options_.sketchPath; // a new sketch, saved there
    }
}

StudioApp::~StudioApp() {
    if (worker_.running()) {
        // A running build or stroke is stopped where the library can; nothing of it is kept.
        worker_.cancel();
        try {
            worker_.finish();
        } catch (const std::exception& e) {
            std::cerr << "orvenna-studio: " << e.what() << "\n";
        }
    }
    if (checkerTexture_ != 0) glDeleteTextures(1, &checkerTexture_);
}

ViewRect StudioApp::viewRect() const {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    return StudioPanels::viewRectFor(width, height);
}

bool StudioApp::busy() const {
    return working() || buildPending_ || panels_.wantsFrames() || !pendingDabs_.empty() ||
           derivedDirty_ || hoverDirty_ || strokeReleased_.has_value() || !screenshots_.empty() ||
           (state_.config.autoBuild && !state_.built);
}

bool StudioApp::overAWindow() const {
    // A window of the panels over the view (the picture tracing's) takes the live mouse.
    return !state_.replaying && ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse;
}

void StudioApp::message(const std::string& text) {
    std::cerr << "orvenna-studio: " << text << "\n";
    // A queued text stays until message.dismiss takes the oldest one off, and handleMouseButton
    // ignores live presses meanwhile. In a replay nobody would dismiss it, so it goes to the error
    // stream only.
    if (!state_.replaying) state_.messages.push_back(text);
}

void StudioApp::notice(const std::string& text) {
    std::cerr << "orvenna-studio: " << text << "\n";
    state_.notice = text;
    noticeTime_ = Clock::now();
}

void StudioApp::updateTitle() {
    if (seconds(Clock::now() - noticeTime_) > kNoticeSeconds) state_.notice.clear();
    const std::string name = state_.doc.path.empty()
                                 ? std::string("Untitled")
                                 : std::filesystem::path(state_.doc.path).filename().string();
    const std::string title = (state_.doc.modified ? "*" : "") + name + " - Orvenna Studio";
    if (title == title_) return;
    glfwSetWindowTitle(window_, title.c_str());
    title_ = title;
}

void StudioApp::saveConfig() { writeStudioConfig(studioConfigFolder(), state_.config); }

} // namespace orvenna
