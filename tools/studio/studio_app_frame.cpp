// StudioApp: one frame of the window, its screenshots, and the recording.
#include "studio_app.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <cmath>
#include <fstream>
#include <iostream>

#include "mesh_snapshot_drawing.h"
#include "studio_app_helpers.h"
#include "work_limit_note.h"
#include "view_drawing.h"

namespace orvenna {

namespace {

// Carries out one pass of the window: it finishes and starts library work, draws the scene, the
// outlines and the panels, saves requested pictures, and handles the panels' events last. Whether
// the worker is running decides the path. While it runs, the scene comes from the mesh copied into
// readout_ and the library is not asked to draw; otherwise the library draws the scene itself. The
// events recorded during the session are written out by a separate method.
const float kOutlineColour[3] = {0.75f, 0.1f, 0.1f};
const float kMarkerColour[3] = {0.95f, 0.55f, 0.05f};
const float kBrushColour[3] = {0.1f, 0.35f, 0.8f};
constexpr double kPickRadius = 5.0; // pixels of the hover marker

} // namespace

// Must run after the last drawing and before the buffers are swapped, because the back buffer's
// contents are undefined after a swap.
void StudioApp::writeScreenshots() {
    if (screenshots_.empty()) return;
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    const ViewRect whole{0, 0, width, height};
    for (const Screenshot& shot : screenshots_) {
        const RgbaImage image = readPixels(shot.viewOnly ? viewRect() : whole, height);
        // A failure is reported for every picture, a success only for those marked as announced;
        // pictures a replay asks for are not.
        if (!writePng(shot.path, image))
            message("Cannot write the picture " + shot.path + ".");
        else if (shot.announced)
            notice("Saved the picture " + shot.path);
    }
    screenshots_.clear();
}

void StudioApp::frame() {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    const ViewRect rect = StudioPanels::viewRectFor(width, height);
    state_.viewRect = rect;
    updateTitle();

    // The job's follow-up runs here on the window's thread, before anything is drawn, so this
    // frame already shows its result.
    if (worker_.running() && worker_.hasReturned()) finishWork();
    runQueued();
    // Asked anew because a follow-up or a queued action may have started another job.
    if (!worker_.running()) {
        flushPaint();
        // Builds by itself only when the readout is current, no drag is going on and the last edit
        // is old enough: with a delay of 2 seconds, an edit made 1.5 seconds ago still holds it
        // back.
        if (state_.config.autoBuild && !state_.built && !derivedDirty_ && drag_ == Drag::None &&
            state_.doc.sketch.groups.size() > 0 && !worker_.running() &&
            seconds(Clock::now() - lastEdit_) >= state_.config.autoBuildDelay)
            buildPending_ = buildPending_ || !api().IsBuilt();
    }
    // Asked once more, since flushPaint may just have started an edit.
    if (!worker_.running()) {
        if (derivedDirty_) refreshDerivedState();
        if (hoverDirty_) updateHover();
        // Last of the three, because it hands the library to the worker, and the two steps before
        // it call the library from this thread.
        if (buildPending_) startBuild();
    }
    if (worker_.running()) {
        state_.work.elapsed = worker_.elapsed();
        state_.work.progress = worker_.progress();
        state_.work.waiting = queued_.size();
        if (building()) {
            if (worker_.cancelRequested()) worker_.cancel(); // until the BuildAll has begun and stops
            state_.build.progress = state_.work.progress;
            state_.build.elapsed = state_.work.elapsed;
            state_.build.cancelRequested = worker_.cancelRequested();
        }
    }

    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    std::vector<PanelEvent> events;
    panels_.draw(state_, events);
    ImGui::Render();

    glViewport(0, 0, width, height);
    glClearColor(0.18f, 0.19f, 0.21f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Noted before drawing: the solid is in the library by now, and this frame is the first to
    // show it.
    const bool showsNewStroke = strokeReleased_.has_value();
    if (worker_.running()) {
        // The library is busy beside the window: its last mesh, as the studio copied it.
        const double depth = state_.camera.depthFor(readout_.bounds);
        drawMeshSnapshot(readout_.mesh, state_.camera, rect, height, state_.look, depth);
        if (state_.config.showGrid) drawGroundGrid(state_.camera, rect, height, depth);
    } else {
        float b[6];
        api().GetMeshBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        BoundsBox box;
        // Bounds whose lowest x lies above the highest mark a box with nothing in it.
        box.valid = b[0] <= b[3];
        box.min = {b[0], b[1], b[2]};
        box.max = {b[3], b[4], b[5]};
        drawSceneView(api(), state_.camera, rect, height, state_.look, checkerTexture_,
                      state_.camera.depthFor(box));
        // The flag is taken first, so it is cleared in every such frame even when the failure has
        // already been told.
        if (api().TakeErrorFlag() && state_.libraryState != "failed while drawing") {
            // Said once, when drawing starts to fail (a surface too large to build).
            state_.libraryState = "failed while drawing";
            message("The library failed while drawing: " + withLargestStroke(api(), libraryReason(api(), {}), 1) + ".");
        }
        if (state_.config.showGrid) drawGroundGrid(state_.camera, rect, height, state_.camera.depthFor(box));
    }
    {
        // The outline being drawn, and those released whose solids are still computed.
        if (drag_ == Drag::Drawing) drawPixelLine(drawn_, false, rect, height, kOutlineColour, 2.0f);
        // Kept as scene points and projected anew each frame, so they follow the camera while the
        // library catches up.
        for (const std::vector<Vec3d>& outline : pendingOutlines_) {
            std::vector<double> xy;
            for (const Vec3d& p : outline) {
                const Vec3d v = state_.camera.viewOf(p);
                const Vec2d pixel = state_.camera.pixelOf({v[0], v[1]}, rect);
                xy.push_back(pixel[0]);
                xy.push_back(pixel[1]);
            }
            drawPixelLine(xy, true, rect, height, kOutlineColour, 2.0f);
        }
    }
    if (!worker_.running()) {
        if (state_.hoverVertex) {
            const Vec3d v = state_.camera.viewOf(*state_.hoverVertex);
            const Vec2d p = state_.camera.pixelOf({v[0], v[1]}, rect);
            drawPixelCircle(p[0], p[1], kPickRadius, rect, height, kMarkerColour);
        }
        if (state_.tool == Tool::PaintRelief && rect.contains(mouseX_, mouseY_)) {
            const SketchGroup& g = state_.doc.currentGroup();
            // The brush radius in pixels. With radius 0.1, group scale 2, camera size 4 and a view
            // of 800 by 600, it is 0.2 / 4 * 0.5 * 600 = 15.
            const double pixels =
                state_.brush.radius * g.scale / state_.camera.size * 0.5 * std::min(rect.width, rect.height);
            drawPixelCircle(mouseX_, mouseY_, pixels, rect, height, kBrushColour);
        }
    }
    drawTracedOutlines(rect, height);
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    writeScreenshots();
    glfwSwapBuffers(window_);
    if (showsNewStroke) {
        // Waits until the graphics commands are carried out, so the time runs from the mouse
        // release to the finished picture.
        glFinish();
        state_.lastStrokeSeconds = seconds(Clock::now() - *strokeReleased_);
        strokeReleased_.reset();
    }
    // Handled after the swap, so no panel action changes the state halfway through a frame; its
    // effect shows from the next one.
    for (const PanelEvent& e : events)
        handle(InputEvent{InputEvent::Kind::Panel, 0, 0, false, 0, false, 0, 0.0, 0, e, {}, false});
}

void StudioApp::writeRecording() const {
    if (options_.recordPath.empty()) return;
    std::ofstream out(options_.recordPath);
    out << nlohmann::json{{"events", recorded_}}.dump(1) << "\n";
    // One test is enough for opening and writing, as a stream that failed to open stays failed.
    if (!out) std::cerr << "orvenna-studio: cannot write the recording " << options_.recordPath << "\n";
}

} // namespace orvenna
