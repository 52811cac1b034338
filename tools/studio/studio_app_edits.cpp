// StudioApp: edits applied, undone and redone, and what the studio reads back after them.
#include "studio_app.h"

#include <memory>
#include <variant>

#include "scene_editor.h"
#include "studio_actions.h"
#include "studio_app_helpers.h"

namespace orvenna {

namespace {

// What an edit applied on the worker comes to: the document it changed (a copy of the
// studio's), the result, and the scene read back after it.
struct EditWork {
    // The job changes this copy, so the window can go on reading state_.doc while the worker runs.
    StudioDocument doc;
    EditResult result;
    SceneReadout readout;
};

// Applies edit to work's document and the library, then reads the scene back. Runs on the worker.
void applyAndRead(const DesignerApi& api, const OptionalDesignerApi& optional, EditWork& work, const Edit& edit) {
    work.result = applyEdit(api, work.doc, edit);
    // Asked of the document after the edit, since the edit may have changed which stroke is
    // current.
    work.readout = readScene(api, optional, work.doc.currentStroke() != nullptr);
}

} // namespace

// Call it only while the worker is idle, directly or through whenLibraryFree: startWork has room
// for one follow-up. The edit is applied to a copy of the document on the worker, and the
// follow-up takes over document, readout and history together.
void StudioApp::perform(const Edit& edit, bool mergeWithLast, std::function<void(bool changed)> after) {
    auto work = std::make_shared<EditWork>();
    // The follow-up replaces state_.doc as a whole, so a change made to it directly while the job
    // runs would be lost.
    work->doc = state_.doc;
    // Taken here by value, so that the job needs nothing from this object while the window's
    // thread uses it.
    const DesignerApi api = this->api();
    const OptionalDesignerApi optional = library_->optional();
    startWork(
        WorkKind::Edit, std::holds_alternative<AddStrokeEdit>(edit) ? "adding the stroke" : "applying the change",
        [api, optional, work, edit] { applyAndRead(api, optional, *work, edit); },
        [this, work, edit, mergeWithLast, after = std::move(after)] {
            state_.doc = std::move(work->doc);
            adoptReadout(std::move(work->readout));
            const EditResult& result = work->result;
            if (!result.failure.empty()) message(result.failure);
            state_.libraryState = result.failure.empty() ? "no failure" : "the last change failed";
            // Tested apart from the failure text: only an edit that changed the document enters
            // the history, whatever was reported beside it.
            if (result.changed) {
                state_.history.done(edit, mergeWithLast);
                sceneChanged();
            }
            // Last, so that the callback finds document, readout and history up to date.
            if (after) after(result.changed);
        });
}

// Applies edit like perform, but moves through the history with step instead of recording a new
// entry. The move waits for the follow-up, so the history keeps its old position while the job
// runs.
void StudioApp::stepThroughHistory(const Edit& edit, const std::string& what, const std::string& failed,
                                   void (EditHistory::*step)()) {
    auto work = std::make_shared<EditWork>();
    work->doc = state_.doc;
    const DesignerApi api = this->api();
    const OptionalDesignerApi optional = library_->optional();
    startWork(
        WorkKind::Edit, what, [api, optional, work, edit] { applyAndRead(api, optional, *work, edit); },
        [this, work, failed, step] {
            state_.doc = std::move(work->doc);
            adoptReadout(std::move(work->readout));
            if (!work->result.failure.empty()) message(work->result.failure);
            state_.libraryState = work->result.failure.empty() ? "no failure" : failed;
            (state_.history.*step)();
            sceneChanged();
        });
}

void StudioApp::undo() {
    if (!state_.history.canUndo()) return;
    // The entry is only looked at here and its inverse applied; undone moves the history
    // afterwards.
    stepThroughHistory(inverseOf(state_.history.nextUndo()), "undoing", "the last undo failed",
                       &EditHistory::undone);
}

void StudioApp::redo() {
    if (!state_.history.canRedo()) return;
    stepThroughHistory(state_.history.nextRedo(), "redoing", "the last redo failed", &EditHistory::redone);
}

// Restarts the wait for the automatic build. It does not ask for a new readout: edits have just
// adopted one, and newDocument sets derivedDirty_ itself.
void StudioApp::sceneChanged() {
    hoverDirty_ = true;
    lastEdit_ = Clock::now();
}

// Reads the library on the calling thread, so the worker must be idle. adoptReadout clears
// derivedDirty_.
void StudioApp::refreshDerivedState() {
    adoptReadout(readScene(api(), library_->optional(), state_.doc.currentStroke() != nullptr));
}

// Copies the current stroke, changes the one field the action names, and gives perform the stroke
// before and after. An unknown action, or a value refused below, returns without an edit.
void StudioApp::changeCurrentStroke(const PanelEvent& e) {
    const SketchStroke* current = state_.doc.currentStroke();
    if (current == nullptr) {
        message("There is no current stroke to change: draw one, or pick one in the history.");
        return;
    }
    SketchStroke after = *current;
    const std::optional<ActionId> a = findAction(e.action);
    const nlohmann::json& v = e.value;
    if (a == ActionId::StrokeMode) {
        const std::string name = v.is_string() ? v.get<std::string>() : "";
        bool known = false;
        for (CombineMode m : {CombineMode::Union, CombineMode::Intersection, CombineMode::Subtract,
                              CombineMode::SubtractFrom})
            if (name == combineModeName(m)) after.mode = m, known = true;
        if (!known) return;
    } else if (a == ActionId::StrokeColour) {
        if (!v.is_array() || v.size() != 3) return;
        // Each part is brought into 0 to 255: [300, -5, 128] becomes 255, 0, 128.
        after.colour = std::array<std::int32_t, 3>{std::clamp(v[0].get<int>(), 0, 255),
                                                   std::clamp(v[1].get<int>(), 0, 255),
                                                   std::clamp(v[2].get<int>(), 0, 255)};
    } else if (a == ActionId::StrokeDepthOffset) {
        // A value that is not a number keeps the present one. This and the similar branches count
        // on the current stroke having the field filled in.
        after.depthOffset = numberOf(v, *after.depthOffset);
    } else if (a == ActionId::StrokeDepthScale) {
        const float s = numberOf(v, *after.depthScale);
        // A scale of zero is refused, while negative ones pass.
        if (s == 0.0f) return;
        after.depthScale = s;
    } else if (a == ActionId::StrokeTiltX) {
        after.tiltX = numberOf(v, *after.tiltX);
    } else if (a == ActionId::StrokeTiltY) {
        after.tiltY = numberOf(v, *after.tiltY);
    } else if (a == ActionId::StrokeThickness) {
        after.thickness = std::max(0.0f, numberOf(v, *after.thickness));
    } else if (a == ActionId::StrokeMirror) {
        after.mirror->enabled = v.is_boolean() && v.get<bool>();
    } else if (a == ActionId::StrokeMirrorAxis) {
        const std::string axis = v.is_string() ? v.get<std::string>() : "";
        if (axis != "x" && axis != "y" && axis != "z") return;
        // Other names were turned away above, so the last case can only be z.
        after.mirror->axis = axis == "x" ? 0 : axis == "y" ? 1 : 2;
    } else if (a == ActionId::StrokeMirrorPlane) {
        after.mirror->plane = numberOf(v, after.mirror->plane);
    } else if (a == ActionId::ReliefFront) {
        after.relief->front = numberOf(v, *after.relief->front);
    } else if (a == ActionId::ReliefBack) {
        after.relief->back = numberOf(v, *after.relief->back);
    } else {
        return;
    }
    // doc.stroke is one more than the index of the current stroke: at 3, the stroke changed is
    // number 2 counted from 0. Events marked as continuing are merged into the last history step.
    perform(ChangeStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *current, after}, e.continues);
}

} // namespace orvenna
