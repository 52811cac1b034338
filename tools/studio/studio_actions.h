#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "studio_events.h"

namespace orvenna {

// The actions of the studio's panels, menus and keys. A PanelEvent (and a replay
// file) names its action by text ("file.save"); inside the program an action is
// an ActionId, so that a misspelt action does not compile. The table below gives
// each its text and the group whose handler takes it.
enum class ActionGroup {
    Window, // taken even while a final build runs: the message's OK, quitting, the help
    File,   // sketches, exports, pictures and traced pictures
    View,   // the camera, the look, and what a left drag over the view does
    Stroke, // the current stroke's settings, its deletion, undo and redo, the history
    Group,  // the groups and their transforms
    Build,  // the final build and its settings
};

enum class ActionId {
    MessageDismiss,
    Quit,
    Help,
    FileNew,
    FileOpen,
    FileSave,
    FileSaveAs,
    FileExport,
    FilePicture,
    TracePicture,
    TraceSettings,
    TraceAccept,
    TraceCancel,
    ViewNamed,
    ViewFit,
    ViewStyle,
    ViewGrey,
    ViewUnlit,
    ViewGrid,
    ViewAxes,
    ViewHints,
    ViewNavigation,
    Tool,
    BrushProfile,
    BrushRadius,
    BrushValue,
    BrushErase,
    EditUndo,
    EditRedo,
    EditDelete,
    HistorySelect,
    StrokeMode,
    StrokeColour,
    StrokeDepthOffset,
    StrokeDepthScale,
    StrokeTiltX,
    StrokeTiltY,
    StrokeThickness,
    StrokeMirror,
    StrokeMirrorAxis,
    StrokeMirrorPlane,
    ReliefFront,
    ReliefBack,
    GroupAdd,
    GroupSelect,
    GroupDelete,
    GroupOffset,
    GroupScale,
    BuildStart,
    BuildCancel,
    BuildAuto,
    BuildDelay,
    BuildResolution,
};

struct ActionEntry {
    ActionId id;
    ActionGroup group;
    std::string_view name; // as panel events and replay files write it
};

// Every action once, in the order of ActionId.
inline constexpr ActionEntry kActions[] = {
    {ActionId::MessageDismiss, ActionGroup::Window, "message.dismiss"},
    {ActionId::Quit, ActionGroup::Window, "quit"},
    {ActionId::Help, ActionGroup::Window, "help"},
    {ActionId::FileNew, ActionGroup::File, "file.new"},
    {ActionId::FileOpen, ActionGroup::File, "file.open"},
    {ActionId::FileSave, ActionGroup::File, "file.save"},
    {ActionId::FileSaveAs, ActionGroup::File, "file.saveAs"},
    {ActionId::FileExport, ActionGroup::File, "file.export"},
    {ActionId::FilePicture, ActionGroup::File, "file.picture"},
    {ActionId::TracePicture, ActionGroup::File, "trace.picture"},
    {ActionId::TraceSettings, ActionGroup::File, "trace.settings"},
    {ActionId::TraceAccept, ActionGroup::File, "trace.accept"},
    {ActionId::TraceCancel, ActionGroup::File, "trace.cancel"},
    {ActionId::ViewNamed, ActionGroup::View, "view.named"},
    {ActionId::ViewFit, ActionGroup::View, "view.fit"},
    {ActionId::ViewStyle, ActionGroup::View, "view.style"},
    {ActionId::ViewGrey, ActionGroup::View, "view.grey"},
    {ActionId::ViewUnlit, ActionGroup::View, "view.unlit"},
    {ActionId::ViewGrid, ActionGroup::View, "view.grid"},
    {ActionId::ViewAxes, ActionGroup::View, "view.axes"},
    {ActionId::ViewHints, ActionGroup::View, "view.hints"},
    {ActionId::ViewNavigation, ActionGroup::View, "view.navigation"},
    {ActionId::Tool, ActionGroup::View, "tool"},
    {ActionId::BrushProfile, ActionGroup::View, "brush.profile"},
    {ActionId::BrushRadius, ActionGroup::View, "brush.radius"},
    {ActionId::BrushValue, ActionGroup::View, "brush.value"},
    {ActionId::BrushErase, ActionGroup::View, "brush.erase"},
    {ActionId::EditUndo, ActionGroup::Stroke, "edit.undo"},
    {ActionId::EditRedo, ActionGroup::Stroke, "edit.redo"},
    {ActionId::EditDelete, ActionGroup::Stroke, "edit.delete"},
    {ActionId::HistorySelect, ActionGroup::Stroke, "history.select"},
    {ActionId::StrokeMode, ActionGroup::Stroke, "stroke.mode"},
    {ActionId::StrokeColour, ActionGroup::Stroke, "stroke.colour"},
    {ActionId::StrokeDepthOffset, ActionGroup::Stroke, "stroke.depthOffset"},
    {ActionId::StrokeDepthScale, ActionGroup::Stroke, "stroke.depthScale"},
    {ActionId::StrokeTiltX, ActionGroup::Stroke, "stroke.tiltX"},
    {ActionId::StrokeTiltY, ActionGroup::Stroke, "stroke.tiltY"},
    {ActionId::StrokeThickness, ActionGroup::Stroke, "stroke.thickness"},
    {ActionId::StrokeMirror, ActionGroup::Stroke, "stroke.mirror"},
    {ActionId::StrokeMirrorAxis, ActionGroup::Stroke, "stroke.mirrorAxis"},
    {ActionId::StrokeMirrorPlane, ActionGroup::Stroke, "stroke.mirrorPlane"},
    {ActionId::ReliefFront, ActionGroup::Stroke, "relief.front"},
    {ActionId::ReliefBack, ActionGroup::Stroke, "relief.back"},
    {ActionId::GroupAdd, ActionGroup::Group, "group.add"},
    {ActionId::GroupSelect, ActionGroup::Group, "group.select"},
    {ActionId::GroupDelete, ActionGroup::Group, "group.delete"},
    {ActionId::GroupOffset, ActionGroup::Group, "group.offset"},
    {ActionId::GroupScale, ActionGroup::Group, "group.scale"},
    {ActionId::BuildStart, ActionGroup::Build, "build.start"},
    {ActionId::BuildCancel, ActionGroup::Build, "build.cancel"},
    {ActionId::BuildAuto, ActionGroup::Build, "build.auto"},
    {ActionId::BuildDelay, ActionGroup::Build, "build.delay"},
    {ActionId::BuildResolution, ActionGroup::Build, "build.resolution"},
};

inline constexpr std::size_t kActionCount = sizeof kActions / sizeof kActions[0];

// The table's rows are in ActionId order (so that an id indexes its row), and no
// two actions share a text.
constexpr bool actionTableIsInOrder() {
    for (std::size_t i = 0; i < kActionCount; ++i)
        if (static_cast<std::size_t>(kActions[i].id) != i) return false;
    return true;
}
constexpr bool actionNamesAreUnique() {
    for (std::size_t i = 0; i < kActionCount; ++i)
        for (std::size_t j = i + 1; j < kActionCount; ++j)
            if (kActions[i].name == kActions[j].name) return false;
    return true;
}
static_assert(actionTableIsInOrder(), "kActions must list every ActionId once, in order");
static_assert(static_cast<std::size_t>(ActionId::BuildResolution) + 1 == kActionCount,
              "kActions must end with the last ActionId");
static_assert(actionNamesAreUnique(), "two actions share a name");

constexpr const ActionEntry& actionEntry(ActionId id) { return kActions[static_cast<std::size_t>(id)]; }
constexpr std::string_view actionName(ActionId id) { return actionEntry(id).name; }
constexpr ActionGroup actionGroup(ActionId id) { return actionEntry(id).group; }
// The action reads or changes the scene, or must follow the changes before it (Save,
// fit the view): while the library works beside the window it waits its turn. The
// window's own actions and the view's others (the camera, the look, the tool) do not.
constexpr bool actionNeedsLibrary(ActionId id) {
    const ActionGroup group = actionGroup(id);
    return group == ActionGroup::File || group == ActionGroup::Stroke || group == ActionGroup::Group ||
           group == ActionGroup::Build || id == ActionId::ViewFit;
}

// The action with the text name, or none.
constexpr std::optional<ActionId> findAction(std::string_view name) {
    for (const ActionEntry& entry : kActions)
        if (entry.name == name) return entry.id;
    return std::nullopt;
}

// The panel event of the action, with its value.
inline PanelEvent panelEvent(ActionId id, const nlohmann::json& value = nullptr) {
    return PanelEvent{std::string(actionName(id)), value, false};
}

} // namespace orvenna
