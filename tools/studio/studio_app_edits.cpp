// StudioApp: edits applied, undone and redone, and what the studio reads back after them.
#include "studio_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fetched_crossings.h"
#include "mesh_counts.h"
#include "scene_editor.h"
#include "studio_actions.h"
#include "studio_app_helpers.h"

namespace orvenna {

namespace {

// Counts the gathered mesh's faces through an OFF export into a private temporary
// file, for a library without the mesh commands.
std::optional<MeshCounts> countThroughOffExport(const DesignerApi& api) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/orvenna-studio-count-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    api.ExportMesh4(pattern.c_str());
    std::optional<MeshCounts> counts;
    if (!api.TakeErrorFlag()) {
        std::ifstream in(pattern);
        try {
            counts = readOffCounts(in);
        } catch (const std::exception&) {
        }
    }
    std::remove(pattern.c_str());
    return counts;
}

} // namespace

void StudioApp::perform(const Edit& edit, bool mergeWithLast) {
    const EditResult result = applyEdit(api(), state_.doc, edit);
    if (!result.failure.empty()) message(result.failure);
    state_.libraryState = result.failure.empty() ? "no failure" : "the last change failed";
    if (!result.changed) return;
    state_.history.done(edit, mergeWithLast);
    sceneChanged();
}

void StudioApp::undo() {
    if (!state_.history.canUndo()) return;
    const EditResult result = applyEdit(api(), state_.doc, inverseOf(state_.history.nextUndo()));
    if (!result.failure.empty()) message(result.failure);
    state_.libraryState = result.failure.empty() ? "no failure" : "the last undo failed";
    state_.history.undone();
    sceneChanged();
}

void StudioApp::redo() {
    if (!state_.history.canRedo()) return;
    const EditResult result = applyEdit(api(), state_.doc, state_.history.nextRedo());
    if (!result.failure.empty()) message(result.failure);
    state_.libraryState = result.failure.empty() ? "no failure" : "the last redo failed";
    state_.history.redone();
    sceneChanged();
}

void StudioApp::sceneChanged() {
    derivedDirty_ = true;
    hoverDirty_ = true;
    state_.built = false;
    lastEdit_ = Clock::now();
}

void StudioApp::refreshDerivedState() {
    derivedDirty_ = false;
    const OptionalDesignerApi& optional = library_->optional();
    state_.triangles.reset();
    state_.quads.reset();
    state_.crossingPairs.reset();
    if (optional.hasMeshCounts()) {
        optional.FetchMesh(true);
        state_.triangles = optional.GetFetchedTriangleCount();
        state_.quads = optional.GetFetchedQuadCount();
        state_.crossingPairs = api().IsBuilt() ? countFetchedCrossings(optional) : std::nullopt;
        optional.ClearFetchedMesh();
    } else if (auto counts = countThroughOffExport(api())) {
        state_.triangles = counts->triangles;
        state_.quads = counts->quads;
    }
    state_.built = api().IsBuilt();
    state_.reliefImage.clear();
    state_.reliefWidth = state_.reliefHeight = 0;
    if (state_.doc.currentStroke() != nullptr) {
        state_.reliefWidth = api().GetReliefWidth();
        state_.reliefHeight = api().GetReliefHeight();
        if (state_.reliefWidth > 0 && state_.reliefHeight > 0) {
            state_.reliefImage.resize(static_cast<std::size_t>(state_.reliefWidth) * state_.reliefHeight);
            api().GetReliefImage(state_.reliefImage.data());
        }
    }
    ++state_.reliefVersion;
    if (api().TakeErrorFlag()) state_.libraryState = "failed while reading the scene";
}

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
        after.colour = std::array<std::int32_t, 3>{std::clamp(v[0].get<int>(), 0, 255),
                                                   std::clamp(v[1].get<int>(), 0, 255),
                                                   std::clamp(v[2].get<int>(), 0, 255)};
    } else if (a == ActionId::StrokeDepthOffset) {
        after.depthOffset = numberOf(v, *after.depthOffset);
    } else if (a == ActionId::StrokeDepthScale) {
        const float s = numberOf(v, *after.depthScale);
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
    perform(ChangeStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *current, after}, e.continues);
}

} // namespace orvenna
