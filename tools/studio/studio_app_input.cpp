// StudioApp: keys and the mouse over the view, live or replayed.
#include "studio_app.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "outline_sampling.h"
#include "scene_editor.h"
#include "sketch_writer.h"
#include "studio_actions.h"
#include "studio_app_helpers.h"
#include "view_guides.h"

namespace orvenna {

// Turns keys, mouse and replayed events into panel actions, camera moves, drawn strokes and relief
// paint. handle records an event if asked and passes it on by kind; most shortcuts then become
// panel actions. drag_ links a press with the moves and the release that follow. Drawing and
// painting need the library, so their work goes through whenLibraryFree: a finished outline
// becomes an edit there, while dabs gather in pendingDabs_ until flushPaint turns them into one.
void StudioApp::handleKey(int key, int mods) {
    const bool ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    // Calls handlePanel directly and not handle, which would record the action as well as the key
    // that caused it.
    const auto act = [&](ActionId action, const nlohmann::json& value = nullptr) {
        handlePanel(panelEvent(action, value));
    };
    if (key == GLFW_KEY_ESCAPE) {
        // Drops the outline before the button is released; with drag_ at None the release then
        // adds no stroke. A relief stroke is not stopped this way.
        if (drag_ == Drag::Drawing) drawn_.clear(), drag_ = Drag::None;
        return;
    }
    if (key == GLFW_KEY_F12) {
        if (options_.screenshotDir.empty()) {
            message("Screenshots need a folder: start the studio with --screenshot-dir DIR.");
            return;
        }
        char name[64];
        // Number 7 gives screenshot-007.png. The picture is only queued here and is taken at the
        // end of a frame, once the panels are drawn.
        std::snprintf(name, sizeof name, "screenshot-%03d.png", ++screenshotCount_);
        screenshots_.push_back({(std::filesystem::path(options_.screenshotDir) / name).string(), false});
        return;
    }
    // Escape, F12 and F1 come before the test below, so they also work while a field is being
    // edited.
    if (key == GLFW_KEY_F1) return act(ActionId::Help);
    // The keys that a field of the panels takes are no shortcuts: a field being edited
    // (active now: ImGui's WantTextInput only says so from the next frame on), or one
    // about to be after a click.
    if (!ctrl && !state_.replaying && ImGui::GetCurrentContext() != nullptr &&
        (ImGui::IsAnyItemActive() || ImGui::GetIO().WantCaptureKeyboard || panels_.wantsFrames()))
        return;
    // Has to stand before the Ctrl shortcuts, which return for every key and would swallow Ctrl
    // with the numpad.
    if (state_.config.navigation == "modeller") {
        // The numpad's views, as other modellers have them; Ctrl looks from the opposite side.
        if (key == GLFW_KEY_HOME) return act(ActionId::ViewFit);
        if (key == GLFW_KEY_KP_1) return act(ActionId::ViewNamed, ctrl ? "back" : "front");
        if (key == GLFW_KEY_KP_3) return act(ActionId::ViewNamed, ctrl ? "left" : "right");
        if (key == GLFW_KEY_KP_7) return act(ActionId::ViewNamed, ctrl ? "bottom" : "top");
    }
    if (ctrl) {
        switch (key) {
        case GLFW_KEY_Z:
            return act(shift ? ActionId::EditRedo : ActionId::EditUndo);
        case GLFW_KEY_Y:
            return act(ActionId::EditRedo);
        case GLFW_KEY_N:
            return act(ActionId::FileNew);
        case GLFW_KEY_O:
            // The file and export dialogs are opened on the panels directly, not through
            // handlePanel, so the check for a running build is made here.
            if (!building()) panels_.chooseFile(FilePurpose::Open, state_);
            return;
        case GLFW_KEY_S:
            if (shift) {
                if (!building()) panels_.chooseFile(FilePurpose::SaveAs, state_);
                return;
            }
            return act(ActionId::FileSave);
        case GLFW_KEY_E:
            if (!building()) panels_.openExport(state_);
            return;
        case GLFW_KEY_Q:
            return act(ActionId::Quit);
        }
        // Ends every other Ctrl combination, so that Ctrl+F, for instance, does not fit the view.
        return;
    }
    if (key == GLFW_KEY_DELETE) return act(ActionId::EditDelete);
    // GLFW numbers the digit keys in sequence, so key 3 gives style 3.
    if (key >= GLFW_KEY_1 && key <= GLFW_KEY_5) return act(ActionId::ViewStyle, key - GLFW_KEY_1 + 1);
    if (key == GLFW_KEY_F) return act(ActionId::ViewFit);
}

// Gives the mouse position in the stroke's own coordinates, or nothing when the pick finds no
// surface there. From the side the stroke was drawn on, the point is taken at depth 0 without
// asking the library; from any other side the library is asked, so the worker must be idle.
std::optional<Vec2d> StudioApp::strokePointUnder(double x, double y, const SketchStroke& stroke) {
    const ViewRect rect = viewRect();
    const ViewCamera& c = state_.camera;
    const SketchGroup& group = state_.doc.currentGroup();
    Vec3d p = c.scenePoint(c.viewPoint(x, y, rect), 0.0);
    // An exact comparison works because finishDrawnStroke stores the orientation through the same
    // conversion: an unmoved view gives equal numbers.
    const std::array<float, 4> view = orientationForSketch(c.orientation);
    if (view != stroke.orientation) {
        // Seen from another side than it was drawn: the surface point under the mouse.
        const Vec2d v = c.viewPoint(x, y, rect);
        // The library is given a centred square. In a view of 800 by 600 the side is 600 and the
        // margin 100, so a mouse 400 pixels from the view's left edge is at 300 in the square.
        const int side = std::min(rect.width, rect.height);
        float out[3];
        if (!api().PickVertex(static_cast<float>(c.centre[0]), static_cast<float>(c.centre[1]),
                              static_cast<float>(c.centre[2]), static_cast<float>(c.size),
                              static_cast<float>(v[0]), static_cast<float>(v[1]), 10.0f,
                              static_cast<std::int32_t>(std::lround(x - rect.x - (rect.width - side) * 0.5)),
                              static_cast<std::int32_t>(std::lround(y - rect.y - (rect.height - side) * 0.5)),
                              static_cast<float>(c.orientation[0]), static_cast<float>(c.orientation[1]),
                              static_cast<float>(c.orientation[2]), static_cast<float>(c.orientation[3]),
                              side, side, false, &out[0], &out[1], &out[2]))
            return std::nullopt;
        p = {out[0], out[1], out[2]};
    }
    // Uses the stroke's orientation, not the camera's, and the current group's offset and scale;
    // the stroke must therefore belong to the current group.
    return strokePointOf(p, stroke.orientation, group.offset, group.scale);
}

void StudioApp::handleMouseButton(const InputEvent& e) {
    mouseX_ = e.x;
    mouseY_ = e.y;
    if (!e.press) {
        if (drag_ == Drag::Drawing && e.button == GLFW_MOUSE_BUTTON_LEFT) finishDrawnStroke();
        if (drag_ == Drag::Painting && e.button == GLFW_MOUSE_BUTTON_LEFT) {
            // After the dabs laid before the release (which may wait for the library).
            whenLibraryFree([this] {
                flushPaint();
                // Comes after flushPaint, which has copied the stroke into its edit by then.
                // Dropping these at the release itself would make paintAt ignore moves still
                // waiting in the queue.
                brushStroke_.reset();
                paintBefore_.reset();
            });
        }
        drag_ = Drag::None;
        hoverDirty_ = true;
        return;
    }
    // One drag at a time: a second button pressed during a drag does nothing, and presses outside
    // the view are not taken.
    if (drag_ != Drag::None || !viewRect().contains(e.x, e.y)) return;
    // A replay skips these tests, which depend on the live state of the panels.
    if (!state_.replaying && (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId) ||
                              ImGui::IsAnyItemActive() || !state_.messages.empty() || overAWindow()))
        return;
    if (e.button == GLFW_MOUSE_BUTTON_LEFT && state_.config.showAxes) {
        // A click on an end of the axes in the corner looks from that side.
        const std::string side = axesGizmoViewAt(axesGizmo(state_.camera.orientation, viewRect()), e.x, e.y);
        if (!side.empty()) {
            handlePanel(panelEvent(ActionId::ViewNamed, side));
            return;
        }
    }
    if (e.button == GLFW_MOUSE_BUTTON_LEFT) {
        if (state_.tool == Tool::Draw) {
            drag_ = Drag::Drawing;
            // Pixels in a flat list of x, y pairs. The first pair is put in at once because
            // handleMouseMove measures from the last one.
            drawn_ = {e.x, e.y};
        } else if (libraryBusy()) {
            // Painting follows the surface under the mouse, which the library gives.
            message("Wait for the library to finish before painting relief.");
        } else if (const SketchStroke* s = state_.doc.currentStroke()) {
            drag_ = Drag::Painting;
            brushStroke_.emplace(state_.brush);
            // The stroke before its first dab. It fixes the coordinates for the whole relief
            // stroke and is the state that undo returns to.
            paintBefore_ = *s;
            // The first flush starts a new history step; later ones are merged into it.
            paintContinues_ = false;
            // The press already tries to lay a dab, so a click without a move can paint.
            paintAt(e.x, e.y);
        } else {
            message("Pick the stroke to paint in the history first.");
        }
    } else if (e.button == GLFW_MOUSE_BUTTON_RIGHT) {
        drag_ = (e.mods & GLFW_MOD_SHIFT) ? Drag::Panning : Drag::Orbiting;
    } else if (e.button == GLFW_MOUSE_BUTTON_MIDDLE) {
        // The modellers' way: middle drag orbits and Shift+middle pans.
        drag_ = state_.config.navigation == "modeller" && !(e.mods & GLFW_MOD_SHIFT) ? Drag::Orbiting
                                                                                     : Drag::Panning;
    }
}

// Continues the drag in progress, or asks for a new hover pick when there is none. An outline
// being drawn grows whether or not the library is busy, while paint waits its turn.
void StudioApp::handleMouseMove(double x, double y) {
    const double dx = x - mouseX_, dy = y - mouseY_;
    const ViewRect rect = viewRect();
    switch (drag_) {
    case Drag::Drawing:
        // Measured from the last point kept, not the last mouse position, so slow moves add up: in
        // steps of 1 pixel, the second one is kept, at a distance of 2.
        if (std::hypot(x - drawn_[drawn_.size() - 2], y - drawn_.back()) >= 1.5) {
            drawn_.push_back(x);
            drawn_.push_back(y);
        }
        break;
    case Drag::Orbiting:
        state_.camera.orbit({mouseX_, mouseY_}, {x, y}, rect);
        break;
    case Drag::Panning:
        state_.camera.pan(dx, dy, rect);
        break;
    case Drag::Painting:
        // The library was free at the press, but flushing earlier dabs may have made it busy
        // since.
        whenLibraryFree([this, x, y] { paintAt(x, y); });
        break;
    case Drag::None:
        hoverDirty_ = true;
        break;
    }
    // Stored last, because panning and orbiting above need the previous position.
    mouseX_ = x;
    mouseY_ = y;
}

// Works in two stages. The pixels become scene points at once, through the camera of this moment,
// and are shown as a pending outline; once the library is free they are turned into the stroke's
// coordinates, resampled, checked and added through perform.
void StudioApp::finishDrawnStroke() {
    drag_ = Drag::None;
    const auto released = Clock::now();
    const ViewRect rect = viewRect();
    const ViewCamera camera = state_.camera; // the view it was drawn in, should the view move meanwhile
    std::vector<Vec3d> scenePoints;
    for (std::size_t i = 0; i + 1 < drawn_.size(); i += 2)
        scenePoints.push_back(camera.scenePoint(camera.viewPoint(drawn_[i], drawn_[i + 1], rect), 0.0));
    drawn_.clear();
    // Shown until its solid is (or the library refused it).
    pendingOutlines_.push_back(scenePoints);
    whenLibraryFree([this, camera, scenePoints, released] {
        // In the group current when the library takes it (after the changes before it).
        const std::array<float, 4> orientation = orientationForSketch(camera.orientation);
        const SketchGroup& group = state_.doc.currentGroup();
        std::vector<double> xs, ys;
        for (const Vec3d& p : scenePoints) {
            const Vec2d s = strokePointOf(p, orientation, group.offset, group.scale);
            xs.push_back(s[0]);
            ys.push_back(s[1]);
        }
        const Outline outline = resampleClosedOutline(xs, ys);
        if (const std::string problem = outlineProblem(outline); !problem.empty()) {
            // Outlines are queued in the order they were released, so the front one belongs to
            // this stroke. It must be removed exactly once, here or in the callback of perform, or
            // later strokes would remove the wrong one.
            pendingOutlines_.pop_front();
            message(problem);
            return;
        }
        SketchStroke stroke = newStrokeSettings(state_.doc.currentStroke());
        stroke.xs = outline.xs;
        stroke.ys = outline.ys;
        stroke.orientation = orientation;
        // doc.stroke is the place just after the current stroke, whose own index is one less.
        perform(AddStrokeEdit{state_.doc.group, state_.doc.stroke, stroke}, false, [this, released](bool added) {
            pendingOutlines_.pop_front();
            // Set only when the stroke was added; the next frame then measures from the release,
            // including any time spent in the queue.
            if (added) strokeReleased_ = released;
        });
    });
}

// Needs the library free, as it may pick on the surface. It does nothing once the relief stroke
// has ended, when no surface is hit, or when the brush yields no dab for this point.
void StudioApp::paintAt(double x, double y) {
    if (!brushStroke_ || !paintBefore_) return;
    const std::optional<Vec2d> p = strokePointUnder(x, y, *paintBefore_);
    if (!p) return;
    if (auto dab = brushStroke_->paintAt(*p)) pendingDabs_.push_back(*dab);
}

// Joins the waiting dabs into a single edit, so a frame with many mouse moves costs one library
// job. Call it only while the worker is idle.
void StudioApp::flushPaint() {
    if (pendingDabs_.empty() || !paintBefore_) return;
    const SketchStroke* current = state_.doc.currentStroke();
    if (current == nullptr) return;
    // Starts from the current stroke, which already has the dabs flushed before, while the edit's
    // old state is paintBefore_. After a flush of 2 dabs, 3 more give an edit that adds 5, merged
    // into the same step.
    SketchStroke after = *current;
    for (const ReliefDab& dab : pendingDabs_)
        after.relief->dabs.push_back(dab);
    // Emptied before the edit starts, so that the next flush does not add the same dabs again.
    pendingDabs_.clear();
    // One relief stroke is one step of the history: from the stroke before it.
    perform(ChangeStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *paintBefore_, after}, paintContinues_);
    paintContinues_ = true;
}

// Picks the vertex under the mouse for the marker. The old one is dropped first, so nothing is
// marked during a drag, outside the view or after a miss. It calls the library on this thread, so
// the worker must be idle.
void StudioApp::updateHover() {
    hoverDirty_ = false;
    state_.hoverVertex.reset();
    const ViewRect rect = viewRect();
    if (drag_ != Drag::None || !rect.contains(mouseX_, mouseY_)) return;
    const ViewCamera& c = state_.camera;
    const Vec2d v = c.viewPoint(mouseX_, mouseY_, rect);
    // PickVertex maps -1..1 onto the whole width and height it is given: give it the
    // square of the view's shorter side, centred, with the mouse moved into it.
    const int side = std::min(rect.width, rect.height);
    float out[3];
    const bool found = api().PickVertex(
        static_cast<float>(c.centre[0]), static_cast<float>(c.centre[1]), static_cast<float>(c.centre[2]),
        static_cast<float>(c.size), static_cast<float>(v[0]), static_cast<float>(v[1]), 10.0f,
        static_cast<std::int32_t>(std::lround(mouseX_ - rect.x - (rect.width - side) * 0.5)),
        static_cast<std::int32_t>(std::lround(mouseY_ - rect.y - (rect.height - side) * 0.5)),
        static_cast<float>(c.orientation[0]), static_cast<float>(c.orientation[1]),
        static_cast<float>(c.orientation[2]), static_cast<float>(c.orientation[3]), side, side, true, &out[0],
        &out[1], &out[2]);
    if (found) state_.hoverVertex = Vec3d{out[0], out[1], out[2]};
    // Taking the flag here keeps a failed pick from being reported as a drawing failure later in
    // the frame.
    if (api().TakeErrorFlag()) state_.libraryState = "failed while picking";
}

void StudioApp::handle(const InputEvent& e) {
    // Recorded before it is handled, so the recording keeps the order of arrival. Requests for
    // screenshots are left out.
    if (!options_.recordPath.empty() && e.kind != InputEvent::Kind::Screenshot)
        recorded_.push_back(replayEventJson(e));
    switch (e.kind) {
    case InputEvent::Kind::MouseButton:
        handleMouseButton(e);
        break;
    case InputEvent::Kind::MouseMove:
        handleMouseMove(e.x, e.y);
        break;
    case InputEvent::Kind::Scroll:
        if (viewRect().contains(e.x, e.y) && !overAWindow()) {
            state_.camera.zoom(e.scroll, e.x, e.y, viewRect());
            hoverDirty_ = true;
        }
        break;
    case InputEvent::Kind::Key:
        handleKey(e.key, e.mods);
        break;
    case InputEvent::Kind::Panel:
        handlePanel(e.panel);
        break;
    case InputEvent::Kind::Pause:
        break; // the replay's own: it goes on drawing frames
    case InputEvent::Kind::Screenshot:
        // Without a folder there is only a message. Otherwise the picture is queued under the
        // given name: front.PNG is kept as it is, front becomes front.png and front.v2 becomes
        // front.v2.png.
        if (options_.screenshotDir.empty()) {
            message("The replay asks for a screenshot, but no --screenshot-dir was given.");
            break;
        }
        // A name that already ends in .png is the file's whole name.
        screenshots_.push_back({(std::filesystem::path(options_.screenshotDir) /
                                 (lowerExtension(e.name) == "png" ? e.name : e.name + ".png"))
                                    .string(),
                                e.viewOnly, false});
        break;
    }
}

// Takes the same path as the Ctrl+Q shortcut, but without passing through handle, which therefore
// records no event for it.
void StudioApp::requestQuit() { handlePanel(panelEvent(ActionId::Quit)); }

} // namespace orvenna
