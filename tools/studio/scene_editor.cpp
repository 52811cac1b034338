/*
 * Carries out edits by driving the library's commands and bringing the document into line with
 * them. applyEdit picks the function for the kind of edit; that function selects its target first,
 * because the library's setters act on the current group and stroke, and the library's selection
 * is copied into the document. Groups count from 0 on both sides, but a selected stroke counts
 * from 1, so document index i is library stroke i + 1. Failures travel back as text, empty meaning
 * success.
 */
#include "scene_editor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "relief_paint.h"
#include "sketch_loading.h"

namespace orvenna {

namespace {

constexpr std::int32_t kDefaultResolution = 40;

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// Words the failure when the library's flag is set, else returns an empty string. applyEdit takes
// the flag once before each edit, so one found here comes from the edit itself.
std::string takeErrorFlag(const DesignerApi& api, const char* what) {
    if (!api.TakeErrorFlag()) return {};
    return std::string("The library reported a failure while ") + what + ": " + libraryReason(api, {}) + ".";
}

// The library's current group and stroke, into the document.
void adoptSelection(const DesignerApi& api, StudioDocument& doc) {
    // Call this after the document's strokes have been changed: with the document still at 2
    // strokes, the library's new stroke 3 would be clamped to 2. The document must hold at least
    // one group, or the upper bound falls below the lower.
    doc.group = std::clamp(api.GetCurrentGroup(), 0, static_cast<std::int32_t>(doc.sketch.groups.size()) - 1);
    doc.stroke =
        std::clamp(api.GetCurrentShape(), 0, static_cast<std::int32_t>(doc.currentGroup().strokes.size()));
}

// The settings that differ between before and after, sent to the library's current
// stroke (which must be the stroke before describes).
void sendChanges(const DesignerApi& api, const SketchStroke& before, const SketchStroke& after) {
    // An empty optional in after sends nothing, so the library keeps its value; an empty one in
    // before counts as different from any value.
    if (after.mode != before.mode) api.SetCombineMode(static_cast<std::int32_t>(after.mode));
    if (after.colour && after.colour != before.colour)
        api.SetShapeColour((*after.colour)[0], (*after.colour)[1], (*after.colour)[2]);
    if (after.depthOffset && after.depthOffset != before.depthOffset) api.SetDepthOffset(*after.depthOffset);
    if (after.depthScale && after.depthScale != before.depthScale) api.SetDepthScale(*after.depthScale);
    if (after.tiltX && after.tiltX != before.tiltX) api.SetTiltX(*after.tiltX);
    if (after.tiltY && after.tiltY != before.tiltY) api.SetTiltY(*after.tiltY);
    if (after.thickness && after.thickness != before.thickness) api.SetThickness(*after.thickness);
    if (after.mirror) {
        // With no mirror before, only what differs from these values is sent. Switching the mirror
        // on or off comes last, when axis and plane are already set.
        const SketchMirror old = before.mirror.value_or(SketchMirror{false, 2, 0.0f});
        if (after.mirror->axis != old.axis) api.SetMirrorAxis(after.mirror->axis);
        // The library's number is twice the document's: 0.25 is sent as 0.5, and
        // settingsFromLibrary halves it again.
        if (after.mirror->plane != old.plane) api.SetMirrorPlane(2.0f * after.mirror->plane);
        if (after.mirror->enabled != old.enabled) api.SetMirrorEnabled(after.mirror->enabled);
    }
    if (after.xs != before.xs || after.ys != before.ys)
        api.SetStroke(static_cast<std::int32_t>(after.xs.size()), after.xs.data(), after.ys.data());
    if (after.relief) {
        const SketchRelief old = before.relief.value_or(SketchRelief{});
        if (after.relief->front && after.relief->front != old.front) api.SetFrontRelief(*after.relief->front);
        if (after.relief->back && after.relief->back != old.back) api.SetBackRelief(*after.relief->back);
        if (after.relief->dabs != old.dabs) {
            // The grid size is asked for only after SetStroke has sent the new points, and a grid
            // without cells gets nothing. A 40 by 30 grid takes 1200 values, computed from all of
            // after's dabs.
            const int width = api.GetReliefWidth(), height = api.GetReliefHeight();
            if (width > 0 && height > 0) {
                const std::vector<float> cells =
                    paintReliefCells(after.xs, after.ys, width, height, after.relief->dabs);
                api.SetReliefValues(width * height, cells.data());
            }
        }
    }
}

// Deletes the library's groups from index `first` on and builds the document's groups
// from there on again, strokes and all.
void rebuildGroupsFrom(const DesignerApi& api, const StudioDocument& doc, std::int32_t first) {
    // Deletes from the end, so the lower indices stay valid: with 5 groups and first = 2, groups
    // 4, 3 and 2 go. One group remains even for first = 0.
    while (api.GetGroupCount() > std::max(first, 1)) {
        api.SelectGroup(api.GetGroupCount() - 1);
        api.DeleteGroup();
    }
    if (first == 0) {
        api.SelectGroup(0);
        api.DeleteGroup(); // the library keeps one fresh, empty group
    }
    for (std::size_t g = at(first); g < doc.sketch.groups.size(); ++g) {
        // Group 0 needs no AddGroup, as the fresh group left by the deletion takes its place. The
        // resolution goes along with a group's first stroke only.
        if (g > 0) api.AddGroup();
        const SketchGroup& group = doc.sketch.groups[g];
        api.SetGroupTransform(group.offset[0], group.offset[1], group.offset[2], group.scale);
        for (std::size_t s = 0; s < group.strokes.size(); ++s)
            addSketchStroke(api, group.strokes[s], s == 0 ? doc.sketch.resolution : std::nullopt);
    }
}

std::string applyAddStroke(const DesignerApi& api, StudioDocument& doc, const AddStrokeEdit& e) {
    // Selects the stroke before the new place: with index 2, stroke 2 is current, the new one
    // becomes stroke 3 and lands at position 2 in the document.
    selectStroke(api, doc, e.group, e.index);
    SketchGroup& group = doc.sketch.groups[at(e.group)];
    const bool first = group.strokes.empty();
    try {
        addSketchStroke(api, e.stroke, first ? doc.sketch.resolution : std::nullopt);
    } catch (const SketchLoadError& failure) {
        if (api.GetCurrentShape() == e.index) return failure.what(); // nothing was added
        // The library's current stroke has moved on, so it kept the stroke despite the failure,
        // and the document takes it too.
        group.strokes.insert(group.strokes.begin() + e.index, e.stroke);
        adoptSelection(api, doc);
        return failure.what();
    }
    group.strokes.insert(group.strokes.begin() + e.index, e.stroke);
    adoptSelection(api, doc);
    return {};
}

std::string applyDeleteStroke(const DesignerApi& api, StudioDocument& doc, const DeleteStrokeEdit& e) {
    selectStroke(api, doc, e.group, e.index + 1);
    api.DeleteCurrentShape();
    SketchGroup& group = doc.sketch.groups[at(e.group)];
    group.strokes.erase(group.strokes.begin() + e.index);
    adoptSelection(api, doc);
    return takeErrorFlag(api, "deleting the stroke");
}

std::string applyDeleteStrokes(const DesignerApi& api, StudioDocument& doc, const DeleteStrokesEdit& e) {
    std::string failure;
    for (const SketchStroke& stroke : e.strokes) {
        // The index stays the same, because the later strokes move down: deleting two at index 1
        // from A, B, C, D removes B, then C. The first failure is kept and the rest are still
        // deleted.
        const std::string problem = applyDeleteStroke(api, doc, DeleteStrokeEdit{e.group, e.index, stroke});
        if (failure.empty()) failure = problem;
    }
    return failure;
}

// All or nothing: when the library makes no solid of one of the strokes (or fails
// on it), the strokes added before it are taken out again and the failure returned.
std::string applyAddStrokes(const DesignerApi& api, StudioDocument& doc, const AddStrokesEdit& e) {
    const std::size_t before = doc.sketch.groups[at(e.group)].strokes.size();
    for (std::size_t k = 0; k < e.strokes.size(); ++k) {
        const std::int32_t index = e.index + static_cast<std::int32_t>(k);
        const std::string failure = applyAddStroke(api, doc, AddStrokeEdit{e.group, index, e.strokes[k]});
        if (failure.empty()) continue;
        // Counted rather than taken from k, because the failing stroke may have stayed in the
        // library: with k = 2 there are 2 or 3 strokes to take out.
        const std::size_t added = doc.sketch.groups[at(e.group)].strokes.size() - before;
        const auto first = doc.sketch.groups[at(e.group)].strokes.begin() + e.index;
        applyDeleteStrokes(
            api, doc,
            DeleteStrokesEdit{e.group, e.index,
                              std::vector<SketchStroke>(first, first + static_cast<long>(added))});
        selectStroke(api, doc, e.group, e.index);
        return failure;
    }
    return {};
}

std::string applyChangeStroke(const DesignerApi& api, StudioDocument& doc, const ChangeStrokeEdit& e) {
    selectStroke(api, doc, e.group, e.index + 1);
    SketchStroke& stroke = doc.sketch.groups[at(e.group)].strokes[at(e.index)];
    // The document still holds the old stroke here, which sendChanges needs for comparing; it is
    // overwritten only afterwards.
    sendChanges(api, stroke, e.after);
    const std::string failure = takeErrorFlag(api, "changing the stroke");
    // What the library keeps (it ignores changes below its tolerances).
    stroke = settingsFromLibrary(api, e.after);
    return failure;
}

std::string applyAddGroup(const DesignerApi& api, StudioDocument& doc, const AddGroupEdit& e) {
    auto& groups = doc.sketch.groups;
    // The document changes first, as rebuildGroupsFrom reads the groups from it.
    if (e.replacesEmptyGroup)
        groups = {e.group};
    else
        groups.insert(groups.begin() + e.index, e.group);
    std::string failure;
    try {
        // A group that is now last, such as index 2 of 3, can simply be appended. Any other place
        // means building the library's groups again from that index on, or from 0 when the empty
        // group is replaced.
        if (!e.replacesEmptyGroup && e.index + 1 == static_cast<std::int32_t>(groups.size())) {
            api.AddGroup();
            api.SetGroupTransform(e.group.offset[0], e.group.offset[1], e.group.offset[2], e.group.scale);
            for (std::size_t s = 0; s < e.group.strokes.size(); ++s)
                addSketchStroke(api, e.group.strokes[s], s == 0 ? doc.sketch.resolution : std::nullopt);
        } else {
            rebuildGroupsFrom(api, doc, e.replacesEmptyGroup ? 0 : e.index);
        }
    } catch (const SketchLoadError& error) {
        failure = error.what();
    }
    api.SelectGroup(e.index);
    adoptSelection(api, doc);
    return failure;
}

std::string applyDeleteGroup(const DesignerApi& api, StudioDocument& doc, const DeleteGroupEdit& e) {
    api.SelectGroup(e.index);
    api.DeleteGroup();
    auto& groups = doc.sketch.groups;
    groups.erase(groups.begin() + e.index);
    // The library keeps one empty group after the last is deleted, and adoptSelection needs one to
    // clamp to.
    if (groups.empty()) groups.emplace_back();
    adoptSelection(api, doc);
    return takeErrorFlag(api, "deleting the group");
}

std::string applyGroupTransform(const DesignerApi& api, StudioDocument& doc, const GroupTransformEdit& e) {
    api.SelectGroup(e.group);
    api.SetGroupTransform(e.offsetAfter[0], e.offsetAfter[1], e.offsetAfter[2], e.scaleAfter);
    SketchGroup& group = doc.sketch.groups[at(e.group)];
    group.offset = e.offsetAfter;
    group.scale = e.scaleAfter;
    adoptSelection(api, doc);
    return takeErrorFlag(api, "moving the group");
}

std::string applyResolution(const DesignerApi& api, StudioDocument& doc, const ResolutionEdit& e) {
    const std::int32_t group = doc.group, stroke = doc.stroke;
    for (std::size_t g = 0; g < doc.sketch.groups.size(); ++g) {
        // An empty group gets the resolution with its first stroke instead, through
        // applyAddStroke.
        if (doc.sketch.groups[g].strokes.empty()) continue;
        api.SelectGroup(static_cast<std::int32_t>(g));
        api.SetResolution(e.after.value_or(kDefaultResolution));
    }
    doc.sketch.resolution = e.after;
    selectStroke(api, doc, group, stroke);
    return takeErrorFlag(api, "changing the resolution");
}

} // namespace

void selectStroke(const DesignerApi& api, StudioDocument& doc, std::int32_t group, std::int32_t stroke) {
    // The group goes first, because GetShapeCount is then that group's count. With 3 strokes, 7
    // becomes 3 and -1 becomes 0.
    api.SelectGroup(std::clamp(group, 0, api.GetGroupCount() - 1));
    api.SelectShape(std::clamp(stroke, 0, api.GetShapeCount()));
    adoptSelection(api, doc);
}

void selectGroup(const DesignerApi& api, StudioDocument& doc, std::int32_t group) {
    api.SelectGroup(std::clamp(group, 0, api.GetGroupCount() - 1));
    adoptSelection(api, doc);
}

EditResult applyEdit(const DesignerApi& api, StudioDocument& doc, const Edit& edit) {
    api.TakeErrorFlag(); // a failure reported before belongs to something else
    // An edit that adds strokes changes nothing when the library makes no solid of them.
    std::optional<std::int32_t> addingTo;
    if (const auto* one = std::get_if<AddStrokeEdit>(&edit)) addingTo = one->group;
    if (const auto* some = std::get_if<AddStrokesEdit>(&edit)) addingTo = some->group;
    const std::size_t strokesBefore = addingTo ? doc.sketch.groups[at(*addingTo)].strokes.size() : 0;
    const std::string failure = std::visit(
        [&](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            // Each kind of edit needs its line here: without one the lambda would end without
            // returning a string.
            if constexpr (std::is_same_v<E, AddStrokeEdit>) return applyAddStroke(api, doc, e);
            if constexpr (std::is_same_v<E, DeleteStrokeEdit>) return applyDeleteStroke(api, doc, e);
            if constexpr (std::is_same_v<E, AddStrokesEdit>) return applyAddStrokes(api, doc, e);
            if constexpr (std::is_same_v<E, DeleteStrokesEdit>) return applyDeleteStrokes(api, doc, e);
            if constexpr (std::is_same_v<E, ChangeStrokeEdit>) return applyChangeStroke(api, doc, e);
            if constexpr (std::is_same_v<E, AddGroupEdit>) return applyAddGroup(api, doc, e);
            if constexpr (std::is_same_v<E, DeleteGroupEdit>) return applyDeleteGroup(api, doc, e);
            if constexpr (std::is_same_v<E, GroupTransformEdit>) return applyGroupTransform(api, doc, e);
            if constexpr (std::is_same_v<E, ResolutionEdit>) return applyResolution(api, doc, e);
        },
        edit);
    EditResult result;
    result.failure = failure;
    // Edits that add strokes are judged by the stroke count: 4 before and 4 after means no change,
    // and modified is left as it was. Other edits count as changes even when they report a
    // failure.
    result.changed = !addingTo || doc.sketch.groups[at(*addingTo)].strokes.size() != strokesBefore;
    if (result.changed) doc.modified = true;
    return result;
}

SketchStroke settingsFromLibrary(const DesignerApi& api, const SketchStroke& base) {
    SketchStroke s = base;
    const std::int32_t mode = api.GetCombineMode();
    s.mode = mode >= 0 && mode <= 3 ? static_cast<CombineMode>(mode) : CombineMode::Union;
    std::array<std::int32_t, 3> rgb{};
    api.GetShapeColour(&rgb[0], &rgb[1], &rgb[2]);
    s.colour = rgb;
    s.depthOffset = api.GetDepthOffset();
    s.depthScale = api.GetDepthScale();
    s.tiltX = api.GetTiltX();
    s.tiltY = api.GetTiltY();
    s.thickness = api.GetThickness();
    s.mirror = SketchMirror{api.GetMirrorEnabled(), api.GetMirrorAxis(), api.GetMirrorPlane() * 0.5f};
    // Starts from base's relief so that its dabs survive; only the two factors are replaced.
    SketchRelief relief = base.relief.value_or(SketchRelief{});
    relief.front = api.GetFrontRelief();
    relief.back = api.GetBackRelief();
    s.relief = relief;
    return s;
}

// Walks through the library by the sketch's own indices, so both must hold the same groups and
// strokes in the same order. The library is only selected in and read.
void adoptLoadedSketch(const DesignerApi& api, StudioDocument& doc, const Sketch& sketch) {
    doc.sketch = sketch;
    if (doc.sketch.groups.empty()) doc.sketch.groups.emplace_back();
    const std::int32_t currentGroup = api.GetCurrentGroup();
    for (std::size_t g = 0; g < doc.sketch.groups.size(); ++g) {
        SketchGroup& group = doc.sketch.groups[g];
        api.SelectGroup(static_cast<std::int32_t>(g));
        // Each group has its own current stroke, which the walk puts back before it leaves the
        // group.
        const std::int32_t current = api.GetCurrentShape();
        for (std::size_t s = 0; s < group.strokes.size(); ++s) {
            api.SelectShape(static_cast<std::int32_t>(s + 1));
            group.strokes[s] = settingsFromLibrary(api, group.strokes[s]);
        }
        api.SelectShape(current);
    }
    // Must come before adoptSelection, which would otherwise take the last group visited.
    api.SelectGroup(currentGroup);
    adoptSelection(api, doc);
}

} // namespace orvenna
