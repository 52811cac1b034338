/*
 * Draws the studio's menus, side panels, status line, dialogs and view guides with ImGui, anew on
 * each call of draw, from a StudioState it does not change. What the user does goes out as
 * PanelEvents appended to the caller's vector; a widget works on a local copy of a value, so an
 * edit to the sketch shows once the caller has applied the event and passes the new state in. The
 * class itself keeps interface state: the file dialog's folder and name, the export choices, the
 * action awaiting a discard answer, and the field being dragged or typed into. Dialogs open in two
 * steps: a request sets a flag, and the dialog's own draw method turns it into an ImGui popup.
 */
#include "studio_panels.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "file_browser.h"
#include "render_styles.h"
#include "view_guides.h"

namespace orvenna {

namespace {

// Bounds how long dragField holds back typed characters: a field still inactive after more frames
// than this loses its request, and what was typed for it is dropped.
constexpr int kEditFrames = 10; // frames a clicked number field may take to become a text field
// Pixel sizes shared by viewRectFor and draw. Both must use the same numbers, or the panels would
// overlap the view rectangle or leave gaps beside it.
constexpr int kMenuBarHeight = 20;
constexpr int kStatusHeight = 24;
constexpr int kLeftWidth = 320;
constexpr int kRightWidth = 290;
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar;

// Indexed by the numeric value of a stroke's mode, as is kModeLabels. The order of both arrays
// must follow that enumeration; these names go into events, the labels are what the combo shows.
const char* const kModeNames[] = {"union", "intersection", "subtract", "subtract-from"};
const char* const kModeLabels[] = {"union", "intersection", "subtract (carve it out)",
                                   "subtract from (it carved)"};
// Used both as menu labels and as the value of the ViewNamed event, so rewording a label here
// changes what the handler receives.
const char* const kViewNames[] = {"front", "back", "left", "right", "top", "bottom"};
// The index is the mirror's axis number: 0 is x, 1 is y, 2 is z.
const char* const kAxisNames[] = {"x", "y", "z"};

// Braces at the call sites become JSON through this parameter: a list of numbers turns into an
// array, a list of pairs with text keys into an object. Actions without a value pass null.
PanelEvent event(ActionId action, const nlohmann::json& value = nullptr) { return panelEvent(action, value); }

// A text field; with entered, true when Return was pressed in it.
bool textField(const char* label, std::string& text, bool* entered = nullptr) {
    // ImGui edits a char array in place, so the text is copied in on each call and copied back
    // when it differs. The array holds up to 1023 bytes and the closing zero.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    // With EnterReturnsTrue, InputText reports Return instead of edits. The change is therefore
    // found by comparing the buffer with the text, which works with and without the flag.
    const bool pressedReturn =
        ImGui::InputText(label, buffer, sizeof buffer, entered ? ImGuiInputTextFlags_EnterReturnsTrue : 0);
    const bool changed = std::string(buffer) != text;
    if (changed) text = buffer;
    if (entered) *entered = pressedReturn;
    return changed;
}

// The last item's tooltip: what it does and the range of its values.
void tip(const char* text) {
    // The hover test concerns the item drawn last, so tip must directly follow its widget.
    // AllowWhenDisabled lets greyed-out controls explain themselves too.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::BeginTooltip();
    // The wrap width is 26 times the font size, so it grows with the font.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 26.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A hint in grey, wrapped at the window's edge.
void hint(const char* text) {
    ImGui::PushTextWrapPos(0.0f);
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    ImGui::TextDisabled("%s", text);
    ImGui::PopTextWrapPos();
}

// Return pressed this frame (either Return key), outside a text field that takes it.
bool returnPressed() {
    // The false turns key repeat off: holding Return counts once. The function does not look at
    // text fields itself; its callers test WantTextInput first, so that Return in a field is not
    // taken twice.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// Gives the extension without its dot and in lower case, the form exportFormatFor is asked with:
// "cup.STL" gives "stl", "cup" gives an empty string.
std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char holds for bytes above 127 where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The label is hidden and the same for each swatch, so the caller must push an ID of its own per
// row. Components are 0 to 255 and ImGui takes 0 to 1, hence the division.
void swatch(const std::array<std::int32_t, 3>& c) {
    ImGui::ColorButton("##colour", ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f),
                       ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoPicker, ImVec2(14, 14));
}

} // namespace

StudioPanels::StudioPanels() = default;

// The texture belongs to this object; 0 means that none was created. Deleting it acts on the
// current OpenGL context, so the panels must be destroyed while that context still exists and is
// current.
StudioPanels::~StudioPanels() {
    if (reliefTexture_ != 0) glDeleteTextures(1, &reliefTexture_);
}

// The view is what the menu bar, status line and two side panels leave: a 1280 x 800 window gives
// x 320, y 20, width 1280 - 320 - 290 = 670 and height 800 - 20 - 24 = 756. The lower bound of 1
// keeps both sizes positive in a tiny window, where a width of 300 would otherwise give -310.
ViewRect StudioPanels::viewRectFor(int width, int height) {
    ViewRect r;
    r.x = kLeftWidth;
    r.y = kMenuBarHeight;
    r.width = std::max(1, width - kLeftWidth - kRightWidth);
    r.height = std::max(1, height - kMenuBarHeight - kStatusHeight);
    return r;
}

// Compares with activeAction_ as noteActive left it when the widget was last drawn, so continues
// is set when that widget was already being held. Callers must therefore call this before
// noteActive in the same frame; the other way round, a change in the very frame of activation
// would already count as a continuation.
void StudioPanels::emitChange(std::vector<PanelEvent>& events, ActionId action, const nlohmann::json& value) {
    PanelEvent e = event(action, value);
    e.continues = activeAction_ == action;
    events.push_back(e);
}

// A number field that can be dragged or clicked to type in. A click without a drag records the
// action in editRequested_; the following frames ask for keyboard focus and collect typed
// characters until the field is active, and draw hands those characters back one frame later. One
// request is held at a time, shared by all fields drawn through this method, so each field needs
// an action of its own.
void StudioPanels::dragField(std::vector<PanelEvent>& events, const char* label, ActionId action, float value,
                             float speed, float low, float high, const char* what, const char* format) {
    ImGuiIO& io = ImGui::GetIO();
    const bool requested = editRequested_ == action;
    if (requested) {
        // Until the field takes the keys, what is typed waits for it.
        for (const ImWchar c : io.InputQueueCharacters)
            typedAhead_.push_back(c);
        // Emptied after copying, so that no widget drawn later in this frame also reads these
        // characters.
        io.InputQueueCharacters.resize(0);
        // Focus goes to the item drawn next, so this must stand before DragFloat. It is asked for
        // once, on the first frame of the request; a drag field that gets keyboard focus turns
        // into a text field.
        if (editFrames_++ == 0) ImGui::SetKeyboardFocusHere();
    }
    // The limits hold for dragging. A value typed into the field is not clamped, as no clamp flag
    // is passed, so the event can carry a number outside low to high.
    if (ImGui::DragFloat(label, &value, speed, low, high, format)) emitChange(events, action, value);
    noteActive(action);
    if (requested && (ImGui::IsItemActive() || editFrames_ > kEditFrames)) {
        // ImGui drops characters queued during a frame at its end: they go in at the
        // start of the next one (draw), where the text field reads them.
        if (ImGui::IsItemActive())
            deliverNext_.insert(deliverNext_.end(), typedAhead_.begin(), typedAhead_.end());
        // Reached either with the field active, its characters now in deliverNext_, or after the
        // frame limit. In the second case they are discarded, so that they cannot turn up later in
        // another field.
        typedAhead_.clear();
        editRequested_.reset();
        editFrames_ = 0;
    }
    // A click that did not drag makes it a text field: the keys typed next go into it.
    if (!requested && ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < 9.0f) {
        // The distance is squared, so 9 stands for 3 pixels. A mouse that strayed by 2 across and
        // 2 down gives 8 and counts as a click; 3 across gives 9 and counts as a drag.
        editRequested_ = action;
        editFrames_ = 0;
        // Keys pressed in the same frame as the release belong to the new text. assign also
        // replaces anything left from an earlier request.
        typedAhead_.assign(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end());
        io.InputQueueCharacters.resize(0);
    }
    std::string text = what;
    text += " Drag sideways to change it, or click it and type a value.";
    tip(text.c_str());
}

// Must directly follow the widget, since it asks about the last item. An inactive widget clears
// activeAction_ only if the action is its own; otherwise each idle field drawn after the dragged
// one would wipe it and break the chain of continued changes.
void StudioPanels::noteActive(ActionId action) {
    if (ImGui::IsItemActive())
        activeAction_ = action;
    else if (activeAction_ == action)
        activeAction_.reset();
}

// Prepares the dialog without opening it. The calls come from inside menus and the export dialog,
// where ImGui's ID stack differs from that of drawFileBrowser, and a popup opened there would not
// be the one drawFileBrowser begins.
void StudioPanels::chooseFile(FilePurpose purpose, const StudioState& state) {
    purpose_ = purpose;
    browserWanted_ = true;
    // Selects the overloads that report errors instead of throwing: a last folder that cannot be
    // examined counts as missing, and the current directory is used.
    std::error_code ignored;
    folder_ =
        !state.config.lastFolder.empty() && std::filesystem::is_directory(state.config.lastFolder, ignored)
            ? state.config.lastFolder
            : std::filesystem::current_path(ignored).string();
    // The name starts empty unless there is one to propose: the document's own for saving, the
    // export path's for exporting. Without the clearing, the name from the previous dialog would
    // remain.
    fileName_.clear();
    if (purpose == FilePurpose::SaveAs && !state.doc.path.empty())
        fileName_ = std::filesystem::path(state.doc.path).filename().string();
    if (purpose == FilePurpose::Export && !exportPath_.empty())
        fileName_ = std::filesystem::path(exportPath_).filename().string();
}

// A path from an earlier export is kept. Otherwise one is built from the last folder, the
// document's name and the chosen format: with no last folder, a document "cup.json" and the
// extension "obj" it becomes "cup.obj" in the current directory, and an unsaved sketch gives
// "model.obj".
void StudioPanels::openExport(const StudioState& state) {
    exportWanted_ = true;
    if (exportPath_.empty()) {
        const std::string base =
            state.doc.path.empty() ? "model" : std::filesystem::path(state.doc.path).stem().string();
        exportPath_ =
            (std::filesystem::path(state.config.lastFolder.empty() ? "." : state.config.lastFolder) /
             (base + "." + exportFormats()[static_cast<std::size_t>(exportFormat_)].extension))
                .string();
    }
}

// Keeps the action that would lose changes until the user has answered. drawDiscardDialog sends it
// again with a mark of confirmation, so the receiver should hold the action back until then.
void StudioPanels::askToDiscard(const PanelEvent& pending) {
    pending_ = pending;
    discardWanted_ = true;
}

// Call once per ImGui frame, between NewFrame and Render. Events are appended in the order the
// widgets are drawn; the vector is not cleared here.
void StudioPanels::draw(const StudioState& state, std::vector<PanelEvent>& events) {
    // Must come before any widget is drawn, so that the text field activated in the last frame
    // finds the characters in the queue.
    for (const unsigned int c : deliverNext_)
        ImGui::GetIO().AddInputCharacter(c);
    deliverNext_.clear();
    // While a final build runs, the widgets that edit the sketch are greyed out, so no edits to it
    // start from the panels in the meantime.
    const bool building = state.build.running;
    drawMenus(state, events);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = viewport->Size.x, height = viewport->Size.y;

    // Position and size are set again in each frame, so the panels follow a resized window.
    ImGui::SetNextWindowPos(ImVec2(0, kMenuBarHeight));
    ImGui::SetNextWindowSize(ImVec2(kLeftWidth, height - kMenuBarHeight - kStatusHeight));
    ImGui::Begin("Stroke", nullptr, kPanelFlags);
    // Begin and End of the disabled state are called in pairs whatever the flag is; with false the
    // call changes nothing, but it still needs its counterpart.
    ImGui::BeginDisabled(building);
    drawToolPanel(state, events);
    drawStrokePanel(state, events);
    ImGui::EndDisabled();
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(width - kRightWidth, kMenuBarHeight));
    ImGui::SetNextWindowSize(ImVec2(kRightWidth, height - kMenuBarHeight - kStatusHeight));
    ImGui::Begin("History", nullptr, kPanelFlags);
    ImGui::BeginDisabled(building);
    drawHistoryPanel(state, events);
    ImGui::EndDisabled();
    // Stands outside the disabled block because the cancel button must work while a build runs.
    // The method greys out its own settings.
    drawBuildPanel(state, events);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(0, height - kStatusHeight));
    ImGui::SetNextWindowSize(ImVec2(width, kStatusHeight));
    ImGui::Begin("Status", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);
    drawStatusLine(state);
    ImGui::End();

    drawViewGuides(state);
    drawHelp(state, events);
    // Drawn before the export dialog on purpose: a file picked for export sets exportWanted_, and
    // the export dialog then reopens in this same frame. In the other direction, Browse sets
    // browserWanted_ after this call, so the browser opens one frame later.
    drawFileBrowser(state, events);
    drawExportDialog(state, events);
    drawDiscardDialog(events);
    drawTraceDialog(state, events);
    drawMessages(state, events);
}

// The key names beside the items are display text: ImGui does not act on them, so a shortcut
// changed here must be changed where keys are handled too. The check marks show the state passed
// in, not a copy kept here.
void StudioPanels::drawMenus(const StudioState& state, std::vector<PanelEvent>& events) {
    if (!ImGui::BeginMainMenuBar()) return;
    const bool building = state.build.running;
    if (ImGui::BeginMenu("File")) {
        ImGui::BeginDisabled(building);
        if (ImGui::MenuItem("New", "Ctrl+N")) events.push_back(event(ActionId::FileNew));
        tip("Starts an empty sketch (asks first when there are unsaved changes).");
        if (ImGui::MenuItem("Open...", "Ctrl+O")) chooseFile(FilePurpose::Open, state);
        tip("Opens a sketch file (.json).");
        // The second argument greys the submenu out when there are no recent files.
        if (ImGui::BeginMenu("Open recent", !state.config.recentFiles.empty())) {
            for (const std::string& path : state.config.recentFiles)
                if (ImGui::MenuItem(path.c_str())) events.push_back(event(ActionId::FileOpen, path));
            ImGui::EndMenu();
        }
        if (ImGui::MenuItem("Save", "Ctrl+S")) events.push_back(event(ActionId::FileSave));
        tip("Saves the sketch (strokes, settings, groups and the view) to its file.");
        if (ImGui::MenuItem("Save as...", "Ctrl+Shift+S")) chooseFile(FilePurpose::SaveAs, state);
        tip("Saves the sketch to a new file.");
        if (ImGui::MenuItem("Export mesh...", "Ctrl+E")) openExport(state);
        tip("Writes the model's mesh in one of ten formats (obj, ply, stl, off, wrl, glb, dae, x3d, dxf, "
            "3mf).");
        if (ImGui::MenuItem("Save picture of the view...")) chooseFile(FilePurpose::Picture, state);
        tip("Writes the view as a PNG picture.");
        ImGui::Separator();
        if (ImGui::MenuItem("Trace picture...")) chooseFile(FilePurpose::Trace, state);
        tip("Turns a PNG or JPEG picture into outlines, shown over the view, to add as strokes.");
        ImGui::EndDisabled();
        ImGui::Separator();
        // Outside the disabled block, so quitting stays possible during a build.
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) events.push_back(event(ActionId::Quit));
        tip("Closes the studio (asks first when there are unsaved changes).");
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        ImGui::BeginDisabled(building);
        // The label names the change that would be taken back. nextUndo is asked only after
        // canUndo has said that there is one; redo below follows the same order.
        const std::string undo = state.history.canUndo()
                                     ? std::string("Undo ") + describeEdit(state.history.nextUndo())
                                     : std::string("Undo");
        const std::string redo = state.history.canRedo()
                                     ? std::string("Redo ") + describeEdit(state.history.nextRedo())
                                     : std::string("Redo");
        if (ImGui::MenuItem(undo.c_str(), "Ctrl+Z", false, state.history.canUndo()))
            events.push_back(event(ActionId::EditUndo));
        tip("Takes back the last change; every change of the session can be taken back.");
        if (ImGui::MenuItem(redo.c_str(), "Ctrl+Shift+Z", false, state.history.canRedo()))
            events.push_back(event(ActionId::EditRedo));
        tip("Does again the change last taken back (also Ctrl+Y).");
        if (ImGui::MenuItem("Delete stroke", "Delete", false, state.doc.currentStroke() != nullptr))
            events.push_back(event(ActionId::EditDelete));
        tip("Deletes the current stroke.");
        ImGui::EndDisabled();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        ImGui::BeginDisabled(building);
        for (const char* name : kViewNames) {
            if (ImGui::MenuItem(name)) events.push_back(event(ActionId::ViewNamed, name));
            tip("Looks at the model from this side (or click an end of the axes in the view's corner).");
        }
        if (ImGui::MenuItem("Fit to the model", "F")) events.push_back(event(ActionId::ViewFit));
        tip("Centres the model and zooms so that it fills the view.");
        ImGui::Separator();
        // The event carries the number of the key, 1 to 5, while look.style counts from 0, so
        // style 0 is sent as 1. kRenderStyles must hold at least five entries.
        for (int k = 0; k < 5; ++k) {
            const std::string key = std::to_string(k + 1);
            if (ImGui::MenuItem(kRenderStyles[k].name, key.c_str(), state.look.style == k))
                events.push_back(event(ActionId::ViewStyle, k + 1));
        }
        // The toggles send the value wanted rather than a request to flip, so applying the same
        // event twice gives the same result as applying it once.
        if (ImGui::MenuItem("Grey", nullptr, state.look.grey))
            events.push_back(event(ActionId::ViewGrey, !state.look.grey));
        tip("Draws every stroke grey instead of in its colour.");
        if (ImGui::MenuItem("Unlit colours", nullptr, state.look.unlit))
            events.push_back(event(ActionId::ViewUnlit, !state.look.unlit));
        tip("Draws the colours as they are, without light and shade.");
        ImGui::EndDisabled();
        ImGui::Separator();
        // The grid, axes, hints and navigation affect only the display and the mouse, so they stay
        // usable during a build.
        if (ImGui::MenuItem("Ground grid", nullptr, state.config.showGrid))
            events.push_back(event(ActionId::ViewGrid, !state.config.showGrid));
        tip("Lines on the ground plane (y = 0), 0.25 apart; the x axis red, the z axis blue.");
        if (ImGui::MenuItem("Axes", nullptr, state.config.showAxes))
            events.push_back(event(ActionId::ViewAxes, !state.config.showAxes));
        tip("The scene's axes in the view's corner (x red, y green, z blue); a click on an end looks "
            "from that side.");
        if (ImGui::MenuItem("Hints in the empty view", nullptr, state.config.showHints))
            events.push_back(event(ActionId::ViewHints, !state.config.showHints));
        tip("Says in an empty view how to begin.");
        if (ImGui::BeginMenu("Navigation")) {
            if (ImGui::MenuItem("Studio", nullptr, state.config.navigation == "studio"))
                events.push_back(event(ActionId::ViewNavigation, "studio"));
            tip("Right drag orbits, middle or Shift+right drag pans, the wheel zooms.");
            if (ImGui::MenuItem("Modeller", nullptr, state.config.navigation == "modeller"))
                events.push_back(event(ActionId::ViewNavigation, "modeller"));
            tip("As other modellers: middle drag orbits, Shift+middle drag pans, numpad 1, 3, 7 look from "
                "the front, right and top (with Ctrl from the opposite side), Home frames everything; the "
                "studio's own right drags still work.");
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Help")) {
        if (ImGui::MenuItem("Mouse and keys", "F1")) events.push_back(event(ActionId::Help, true));
        tip("Lists every mouse and key binding.");
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

// Shows the choice of tool and, while the relief tool is chosen, its brush. The brush is read from
// the state each frame, so a setting that the receiver adjusts shows its adjusted value in the
// next frame.
void StudioPanels::drawToolPanel(const StudioState& state, std::vector<PanelEvent>& events) {
    ImGui::TextUnformatted("Left drag over the view:");
    if (ImGui::RadioButton("draw an outline", state.tool == Tool::Draw))
        events.push_back(event(ActionId::Tool, "draw"));
    tip("A left drag over the view draws a closed outline; on release it becomes a stroke, a rounded "
        "solid, added after the stroke selected in the history.");
    ImGui::SameLine();
    if (ImGui::RadioButton("paint relief", state.tool == Tool::PaintRelief))
        events.push_back(event(ActionId::Tool, "relief"));
    tip("A left drag over the current stroke paints relief onto it: raised, or lowered with erase.");
    if (state.tool == Tool::PaintRelief) {
        const ReliefBrush& b = state.brush;
        if (ImGui::RadioButton("dome", !b.flat)) events.push_back(event(ActionId::BrushProfile, "dome"));
        tip("The brush's profile: a dome, highest in its middle.");
        ImGui::SameLine();
        if (ImGui::RadioButton("flat", b.flat)) events.push_back(event(ActionId::BrushProfile, "flat"));
        tip("The brush's profile: flat, as high everywhere under the brush.");
        ImGui::SameLine();
        // The checkbox needs a variable to write to, and the state is const; the copy takes the
        // click and the event carries the new value.
        bool erase = b.erase;
        if (ImGui::Checkbox("erase", &erase)) events.push_back(event(ActionId::BrushErase, erase));
        tip("The brush takes relief away instead of adding it.");
        float radius = static_cast<float>(b.radius);
        // The slider's ends limit dragging alone. A number typed after Ctrl+click is passed on as
        // it is, so the receiver must keep the radius in its own range.
        if (ImGui::SliderFloat("radius", &radius, 0.01f, 0.5f, "%.3f"))
            events.push_back(event(ActionId::BrushRadius, radius));
        tip("The brush's radius in the stroke's own units, 0.01 to 0.5 (typed: 0.005 to 2).");
        float value = b.value;
        if (ImGui::SliderFloat("value", &value, 0.05f, 5.0f, "%.2f"))
            events.push_back(event(ActionId::BrushValue, value));
        tip("How much relief one pass of the brush lays, 0.05 to 5; the relief factors below turn it "
            "into depth.");
    }
    hint(state.config.navigation == "modeller"
             ? "Middle or right drag orbits, Shift+middle or Shift+right pans, the wheel zooms. F1: help."
             : "Right drag orbits, middle or Shift+right drag pans, the wheel zooms. F1: help.");
    ImGui::Separator();
}

void StudioPanels::drawStrokePanel(const StudioState& state, std::vector<PanelEvent>& events) {
    const SketchStroke* s = state.doc.currentStroke();
    if (s == nullptr) {
        hint("No current stroke: draw one, or pick one in the history.");
        return;
    }
    // The two numbers count differently: stroke is 1 for the first stroke and 0 for the place
    // before it, while group starts at 0 and needs the 1 added for display.
    ImGui::Text("Stroke %d of group %d", state.doc.stroke, state.doc.group + 1);
    int mode = static_cast<int>(s->mode);
    if (ImGui::Combo("mode", &mode, kModeLabels, 4))
        events.push_back(event(ActionId::StrokeMode, kModeNames[mode]));
    tip("How the stroke's solid meets the strokes before it in the group: union adds it, intersection "
        "keeps what both hold, subtract carves it out of them, subtract from carves them out of it. "
        "Carved shapes show after the final build.");
    // The grey shown for a stroke without a colour. drawHistoryPanel repeats the same three
    // numbers for its swatch, so change both together.
    const auto colour = s->colour.value_or(std::array<std::int32_t, 3>{204, 204, 204});
    float rgb[3] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
    // The picker works in 0 to 1 and the event holds three whole numbers from 0 to 255. Adding 0.5
    // before the cast rounds to the nearest: 204 becomes 0.8, then about 204.5, and is cut to 204
    // again. Without it, a tiny float error could turn 204 into 203 although that component was
    // not touched.
    if (ImGui::ColorEdit3("colour", rgb))
        emitChange(events, ActionId::StrokeColour,
                   {static_cast<int>(rgb[0] * 255.0f + 0.5f), static_cast<int>(rgb[1] * 255.0f + 0.5f),
                    static_cast<int>(rgb[2] * 255.0f + 0.5f)});
    noteActive(ActionId::StrokeColour);
    tip("The stroke's colour: red, green and blue, 0 to 255 each (drag a number, or click the swatch "
        "for a picker).");

    const auto drag = [&](const char* label, ActionId action, float value, float speed, float low, float high,
                          const char* what) {
        dragField(events, label, action, value, speed, low, high, what);
    };
    // The fallbacks of this and the next fields are the values that leave the solid as it is:
    // offset 0, scale 1, no tilt, thickness 0.
    drag("depth offset", ActionId::StrokeDepthOffset, s->depthOffset.value_or(0.0f), 0.005f, -5.0f, 5.0f,
         "Moves the solid along the direction it was drawn in, towards the viewer (+) or away (-); "
         "-5 to 5 scene units.");
    drag("depth scale", ActionId::StrokeDepthScale, s->depthScale.value_or(1.0f), 0.01f, 0.05f, 10.0f,
         "Stretches the solid along the direction it was drawn in: 1 as inflated, 0.05 to 10.");
    drag("tilt x", ActionId::StrokeTiltX, s->tiltX.value_or(0.0f), 0.01f, -5.0f, 5.0f,
         "Tilts the solid's depth across the outline: the depth shift per unit of the outline's x, "
         "-5 to 5.");
    drag("tilt y", ActionId::StrokeTiltY, s->tiltY.value_or(0.0f), 0.01f, -5.0f, 5.0f,
         "Tilts the solid's depth across the outline: the depth shift per unit of the outline's y, "
         "-5 to 5.");
    drag("thickness", ActionId::StrokeThickness, s->thickness.value_or(0.0f), 0.002f, 0.0f, 2.0f,
         "Widens the solid's middle into a flat slab this thick, 0 (round) to 2 scene units.");

    // A stroke without a mirror is shown as unmirrored with the plane z = 0. The three controls
    // send separate events, so the receiver must cope with an axis or plane set while the mirror
    // is off.
    const SketchMirror m = s->mirror.value_or(SketchMirror{false, 2, 0.0f});
    bool mirrored = m.enabled;
    if (ImGui::Checkbox("mirror", &mirrored)) events.push_back(event(ActionId::StrokeMirror, mirrored));
    tip("Adds the solid's mirror image across the mirror plane.");
    ImGui::SameLine();
    int axis = m.axis;
    ImGui::SetNextItemWidth(50);
    if (ImGui::Combo("axis", &axis, kAxisNames, 3))
        events.push_back(event(ActionId::StrokeMirrorAxis, kAxisNames[axis]));
    tip("The axis the mirror plane is across: x, y or z.");
    drag("mirror plane", ActionId::StrokeMirrorPlane, m.plane, 0.005f, -5.0f, 5.0f,
         "Where the mirror plane crosses its axis, -5 to 5 scene units.");

    ImGui::Separator();
    // Without relief an empty one is shown: no dabs, and 0.025 where a factor is unset. The help
    // texts below quote that number and must change with it.
    const SketchRelief r = s->relief.value_or(SketchRelief{});
    drag("relief front", ActionId::ReliefFront, r.front.value_or(0.025f), 0.001f, -1.0f, 1.0f,
         "How deep the painted relief raises the front side (towards the viewer it was drawn from): depth "
         "per unit of relief, -1 to 1 (0.025 at the start).");
    drag("relief back", ActionId::ReliefBack, r.back.value_or(0.025f), 0.001f, -1.0f, 1.0f,
         "How deep the painted relief raises the back side: depth per unit of relief, -1 to 1 (0.025 at "
         "the start).");
    ImGui::Text("%zu relief dabs painted", r.dabs.size());
    if (state.reliefWidth > 0 && state.reliefHeight > 0 && !state.reliefImage.empty()) {
        // The raster is converted and uploaded again only when its version differs from the one in
        // the texture. Whoever changes the raster must therefore change reliefVersion, or the old
        // picture stays.
        if (reliefVersion_ != state.reliefVersion) {
            // The raster as a grey picture: 0 mid-grey, the outline marks (2) white.
            std::vector<unsigned char> grey(state.reliefImage.size());
            // Maps relief to brightness: 0 gives 128, 1 gives 188, 2 gives 248 and -1 gives 68.
            // Values beyond about 2.1 either way would leave the range of a byte, so they are
            // clamped to 0 or 255 before the cast.
            for (std::size_t i = 0; i < grey.size(); ++i)
                grey[i] = static_cast<unsigned char>(
                    std::clamp(128.0f + state.reliefImage[i] * 60.0f, 0.0f, 255.0f));
            // Created on first use and reused for each later upload, whatever its size; the
            // destructor frees it.
            if (reliefTexture_ == 0) glGenTextures(1, &reliefTexture_);
            glBindTexture(GL_TEXTURE_2D, reliefTexture_);
            // The rows lie tightly packed, one byte per cell. With OpenGL's usual alignment of 4,
            // a raster 5 cells wide would be read as if each row took 8 bytes, which skews the
            // picture and reads past its end.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // The default minifying filter expects mipmaps, which are not made here, so a filter
            // without them must be set for the texture to show. Nearest for enlarging keeps the
            // cells of a small raster visible.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // Reads reliefWidth times reliefHeight bytes, so reliefImage must hold exactly one
            // value per cell.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, state.reliefWidth, state.reliefHeight, 0,
                         GL_LUMINANCE, GL_UNSIGNED_BYTE, grey.data());
            reliefVersion_ = state.reliefVersion;
        }
        const float side = 160.0f;
        // Fits the picture into a square of 160 pixels and keeps its proportions: 200 x 100 cells
        // give 160 x 80. The product with the float side comes first, so the division is not one
        // of integers.
        const float w =
            state.reliefWidth >= state.reliefHeight ? side : side * state.reliefWidth / state.reliefHeight;
        const float h =
            state.reliefHeight >= state.reliefWidth ? side : side * state.reliefHeight / state.reliefWidth;
        // Row 0 of the raster lies at the smallest y: shown at the bottom.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(reliefTexture_)), ImVec2(w, h),
                     ImVec2(0, 1), ImVec2(1, 0));
    }
}

// Lists the current group's strokes, then the groups, then the current group's placement. Clicking
// a row sends a selection; the highlight moves once the state says so.
void StudioPanels::drawHistoryPanel(const StudioState& state, std::vector<PanelEvent>& events) {
    const StudioDocument& doc = state.doc;
    ImGui::TextUnformatted("History of the group");
    ImGui::BeginChild("strokes", ImVec2(0, 220), true);
    // Selection 0 is a place, not a stroke: with it no list row is highlighted, and a new stroke
    // is inserted at the front.
    if (ImGui::Selectable("(before the first stroke)", doc.stroke == 0))
        events.push_back(event(ActionId::HistorySelect, 0));
    tip("The next stroke drawn goes before all the others.");
    const SketchGroup& group = doc.currentGroup();
    for (std::size_t i = 0; i < group.strokes.size(); ++i) {
        const SketchStroke& s = group.strokes[i];
        // Each row repeats the swatch's hidden label, and two rows can show similar texts. The
        // pushed index keeps their ImGui IDs apart; it must be popped at the end of the row.
        ImGui::PushID(static_cast<int>(i));
        swatch(s.colour.value_or(std::array<std::int32_t, 3>{204, 204, 204}));
        ImGui::SameLine();
        // A mirror or relief that is present but switched off or without dabs is not mentioned, so
        // the label tells what is in effect.
        const std::string label = std::to_string(i + 1) + ". " + combineModeName(s.mode) +
                                  (s.mirror && s.mirror->enabled ? ", mirrored" : "") +
                                  (s.relief && !s.relief->dabs.empty() ? ", relief" : "");
        if (ImGui::Selectable(label.c_str(), doc.stroke == static_cast<std::int32_t>(i + 1)))
            events.push_back(event(ActionId::HistorySelect, static_cast<int>(i + 1)));
        tip("Makes this stroke current: the stroke panel edits it, and the next stroke drawn goes after it.");
        ImGui::PopID();
    }
    ImGui::EndChild();
    hint("A new stroke goes after the selected one.");
    // The button stays clickable without a current stroke, but the check keeps the event from
    // being sent then.
    if (ImGui::Button("Delete stroke") && doc.currentStroke() != nullptr)
        events.push_back(event(ActionId::EditDelete));
    tip("Deletes the current stroke (Delete key); undo brings it back.");
    ImGui::Separator();

    ImGui::TextUnformatted("Groups");
    for (std::size_t g = 0; g < doc.sketch.groups.size(); ++g) {
        const std::string label = "group " + std::to_string(g + 1) + " (" +
                                  std::to_string(doc.sketch.groups[g].strokes.size()) + " strokes)";
        // The event carries the index from 0, although the label counts from 1. Strokes differ:
        // their event above carries the number from 1, because 0 has a meaning of its own there.
        if (ImGui::Selectable(label.c_str(), doc.group == static_cast<std::int32_t>(g)))
            events.push_back(event(ActionId::GroupSelect, static_cast<int>(g)));
        tip("Makes this group current: a group is an object of its own, with its own strokes, offset and "
            "scale.");
    }
    if (ImGui::Button("Add group")) events.push_back(event(ActionId::GroupAdd));
    tip("Starts a new, empty group (a separate object) and makes it current.");
    ImGui::SameLine();
    if (ImGui::Button("Delete group")) events.push_back(event(ActionId::GroupDelete));
    tip("Deletes the current group with its strokes; undo brings it back.");
    const SketchGroup& current = doc.currentGroup();
    float offset[3] = {current.offset[0], current.offset[1], current.offset[2]};
    // A change to one component sends all three, so the receiver can replace the whole offset.
    if (ImGui::DragFloat3("offset", offset, 0.01f))
        emitChange(events, ActionId::GroupOffset, {offset[0], offset[1], offset[2]});
    noteActive(ActionId::GroupOffset);
    tip("Moves the whole group by x, y and z scene units. Drag a number, or double-click it and type.");
    float scale = current.scale;
    // A typed number can bypass the field's lower limit of 0.01. Zero and negative values are
    // dropped here, since they would flatten or turn over the group; the field then returns to the
    // state's scale.
    if (ImGui::DragFloat("scale", &scale, 0.01f, 0.01f, 100.0f, "%.3f") && scale > 0.0f)
        emitChange(events, ActionId::GroupScale, scale);
    noteActive(ActionId::GroupScale);
    tip("Scales the whole group about the origin, 0.01 to 100. Drag it, or double-click it and type.");
    ImGui::Separator();
}

// The top part is one of four: a progress bar while building, a greyed button for an empty model,
// a line of text when the surfaces are up to date, or the build button. The settings below are
// drawn in each case.
void StudioPanels::drawBuildPanel(const StudioState& state, std::vector<PanelEvent>& events) {
    ImGui::TextUnformatted("Final surfaces");
    const BuildState& b = state.build;
    if (b.running) {
        char overlay[64];
        // The progress is a fraction from 0 to 1 and may be absent; the percentage and the bar's
        // length both come from it.
        if (b.progress) {
            std::snprintf(overlay, sizeof overlay, "%.0f %% (%.1f s)", *b.progress * 100.0f, b.elapsed);
            ImGui::ProgressBar(*b.progress, ImVec2(-1, 0), overlay);
        } else {
            // The library does not report its progress: a bar that moves to and fro.
            const float t = static_cast<float>(b.elapsed);
            // The fraction of the current second drives the bar: up in the first half, down in the
            // second. At 3.25 s the phase is 0.25 and the bar half full, at 3.5 s it is full, at
            // 3.75 s half full again.
            const float phase = t - static_cast<float>(static_cast<int>(t));
            std::snprintf(overlay, sizeof overlay, "building... %.1f s", b.elapsed);
            ImGui::ProgressBar(phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f, ImVec2(-1, 0), overlay);
        }
        if (b.canCancel) {
            // Greyed once the request has been made, so that waiting for the build to stop does
            // not send more requests.
            ImGui::BeginDisabled(b.cancelRequested);
            if (ImGui::Button("Cancel the build")) events.push_back(event(ActionId::BuildCancel));
            ImGui::EndDisabled();
            tip("Stops the final build; the scene stays as it was before it.");
        }
    } else if (state.built && state.triangles.value_or(1) == 0) {
        // Reached with surfaces built but no triangles. An unknown count is read as 1 by the
        // condition above, so the model is called empty only when the count is really 0.
        ImGui::BeginDisabled();
        ImGui::Button("Build final surfaces");
        ImGui::EndDisabled();
        tip("Nothing to build yet: draw a stroke first.");
    } else if (state.built) {
        // Nothing to do until the next change: shown as a state, not as a button.
        ImGui::TextColored(ImVec4(0.1f, 0.5f, 0.2f, 1.0f), "Built: the view shows the final surfaces");
        tip("The final surfaces are up to date. The next change shows previews again until the next build.");
    } else {
        if (ImGui::Button("Build final surfaces")) events.push_back(event(ActionId::BuildStart));
        tip("Builds every group's final surfaces (carved holes and intersections show their true shape); "
            "the view shows previews until then. The window stays usable; a bar shows the progress.");
    }
    // A running build keeps the settings it began with on display: the pause and the resolution
    // cannot be changed until it ends.
    ImGui::BeginDisabled(b.running);
    bool autoBuild = state.config.autoBuild;
    if (ImGui::Checkbox("build after a pause of", &autoBuild))
        events.push_back(event(ActionId::BuildAuto, autoBuild));
    tip("Builds the final surfaces by itself once no change was made for the pause (remembered).");
    ImGui::SameLine();
    float delay = static_cast<float>(state.config.autoBuildDelay);
    ImGui::SetNextItemWidth(70);
    // The label "s" stands right of the field and completes the sentence begun by the checkbox:
    // build after a pause of 2.0 s.
    dragField(events, "s", ActionId::BuildDelay, delay, 0.1f, 0.1f, 60.0f,
              "The pause before the automatic build, 0.1 to 60 seconds.", "%.1f");
    int resolution = state.doc.sketch.resolution.value_or(40);
    ImGui::SetNextItemWidth(120);
    // Changes a local number; the steps are 5 for the plus and minus buttons and 20 with Ctrl
    // held.
    ImGui::InputInt("cells per unit", &resolution, 5, 20);
    // Sends the value when typing ends or when a step button changes it, not at each key.
    // Otherwise typing 120 would also send 1 and 12 on the way, each a resolution of its own. The
    // clamp keeps typed numbers such as 0 or 5000 within 1 to 1000.
    if (ImGui::IsItemDeactivatedAfterEdit() || (ImGui::IsItemEdited() && !ImGui::IsItemActive()))
        events.push_back(event(ActionId::BuildResolution, std::clamp(resolution, 1, 1000)));
    tip("The lattice's resolution for the surfaces, 1 to 1000 cells per scene unit (40 at the start): "
        "finer shows more detail and takes longer to build.");
    ImGui::EndDisabled();
}

// Builds one line from left to right; parts whose optional value is not set are left out, so the
// line's length and the place of its later parts vary.
void StudioPanels::drawStatusLine(const StudioState& state) {
    std::string line;
    // Counts the strokes of all groups, unlike the history panel, which lists those of the current
    // one.
    std::size_t strokes = 0;
    for (const SketchGroup& g : state.doc.sketch.groups)
        strokes += g.strokes.size();
    line += std::to_string(strokes) + (strokes == 1 ? " stroke" : " strokes");
    if (state.triangles) {
        line += ", " + std::to_string(*state.triangles) + " triangles";
        if (state.quads && *state.quads > 0) line += " and " + std::to_string(*state.quads) + " quads";
    }
    // Scratch space for one part at a time. snprintf cuts off what does not fit, so a long
    // description of the running work is shortened instead of overrunning the array.
    char text[96];
    if (state.lastStrokeSeconds) {
        std::snprintf(text, sizeof text, "   last stroke %.2f s", *state.lastStrokeSeconds);
        line += text;
    }
    if (state.lastBuildSeconds) {
        std::snprintf(text, sizeof text, "   last build %.2f s", *state.lastBuildSeconds);
        line += text;
    }
    line += state.built ? "   final surfaces" : "   previews";
    // Crossing pairs are named only for final surfaces; a count left in the state while previews
    // are shown is not displayed.
    if (state.built && state.crossingPairs && *state.crossingPairs > 0)
        line += ", self-intersecting (" + std::to_string(*state.crossingPairs) +
                (*state.crossingPairs == 1 ? " pair)" : " pairs)");
    line += "   library: " + state.libraryState;
    if (state.work.running) {
        // The library computes beside the window: what, for how long, and what waits.
        std::snprintf(text, sizeof text, "   %s... %.1f s", state.work.what.c_str(), state.work.elapsed);
        line += text;
        // Rounds the fraction to whole per cent: 0.426 is shown as 43.
        if (state.work.progress) line += " (" + std::to_string(std::lround(*state.work.progress * 100)) + " %)";
        if (state.work.waiting > 0) line += ", " + std::to_string(state.work.waiting) + " more to apply";
    }
    if (state.hoverVertex) {
        std::snprintf(text, sizeof text, "   vertex (%.3f, %.3f, %.3f)", (*state.hoverVertex)[0],
                      (*state.hoverVertex)[1], (*state.hoverVertex)[2]);
        line += text;
    }
    if (state.doc.modified) line += "   (unsaved)";
    // The notice is drawn first and the line follows it on the same row, so a long status line
    // cannot push the notice out of the window.
    if (!state.notice.empty()) {
        // What the last save, export or picture did, for a few seconds.
        ImGui::TextColored(ImVec4(0.05f, 0.45f, 0.15f, 1.0f), "%s", state.notice.c_str());
        ImGui::SameLine(0.0f, 24.0f);
    }
    // Unformatted on purpose: the line can contain percent signs, from the progress above for one,
    // which a formatting call would take for conversions.
    ImGui::TextUnformatted(line.c_str());
}

// One dialog serves five purposes; purpose_ picks its title, the extensions listed, the button's
// text and the event sent. folder_ and fileName_ live in the class because the dialog is redrawn
// from them in each frame.
void StudioPanels::drawFileBrowser(const StudioState& state, std::vector<PanelEvent>& events) {
    // Indexed by the value of FilePurpose, so the order must match that enumeration.
    static const char* const kTitles[] = {"Open a sketch", "Save the sketch as", "Export to",
                                          "Save a picture as", "Trace a picture"};
    // The title is also the popup's ID. A change of purpose_ while the dialog is open would make
    // BeginPopupModal look for a different popup, so the purpose is set together with
    // browserWanted_.
    const char* title = kTitles[static_cast<int>(purpose_)];
    // Opens the popup once and at the same ID level as BeginPopupModal below, which ImGui
    // requires. Leaving the flag set would reopen the dialog as soon as it was closed.
    if (browserWanted_) {
        ImGui::OpenPopup(title);
        browserWanted_ = false;
    }
    ImGui::SetNextWindowSize(ImVec2(560, 420), ImGuiCond_Appearing);
    // Returns false while the dialog is closed; EndPopup may be called only after a true.
    if (!ImGui::BeginPopupModal(title)) return;
    std::vector<std::string> extensions;
    // These extensions carry their dot, whereas those of exportFormats come without one and get it
    // added below.
    if (purpose_ == FilePurpose::Open || purpose_ == FilePurpose::SaveAs) extensions = {".json"};
    if (purpose_ == FilePurpose::Picture) extensions = {".png"};
    if (purpose_ == FilePurpose::Trace) extensions = {".png", ".jpg", ".jpeg"};
    if (purpose_ == FilePurpose::Export)
        extensions = {std::string(".") + exportFormats()[static_cast<std::size_t>(exportFormat_)].extension};
    std::string error;
    // The folder is read anew in each frame while the dialog is open, so new files turn up by
    // themselves. The list is taken before the widgets, so a change of folder shows in the next
    // frame.
    const std::vector<FolderEntry> entries = listFolder(folder_, extensions, error);
    bool folderEntered = false;
    // The path takes effect with each key typed. folderEntered serves only to keep a Return in
    // this field from confirming the dialog further down.
    textField("folder", folder_, &folderEntered);
    tip("The folder shown below; type a path and press Return, or click the folders below.");
    if (ImGui::Button("Up")) folder_ = std::filesystem::path(folder_).parent_path().string();
    tip("The folder that holds this one.");
    // The negative height leaves 60 pixels below the list for the file name and the buttons.
    ImGui::BeginChild("entries", ImVec2(0, -60), true);
    if (!error.empty())
        ImGui::TextColored(ImVec4(0.8f, 0.2f, 0.2f, 1), "cannot read the folder: %s", error.c_str());
    bool chosen = false; // a file double-clicked
    for (const FolderEntry& entry : entries) {
        const std::string label = entry.folder ? entry.name + "/" : entry.name;
        if (ImGui::Selectable(label.c_str(), !entry.folder && entry.name == fileName_,
                              ImGuiSelectableFlags_AllowDoubleClick)) {
            // A folder is entered with a single click. The loop goes on over the list already
            // read, so changing folder_ in its midst does no harm.
            if (entry.folder) {
                folder_ = (std::filesystem::path(folder_) / entry.name).string();
            } else {
                fileName_ = entry.name;
                // Both clicks of a double-click come here: the first only fills in the name, the
                // second also confirms.
                chosen = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            }
        }
    }
    ImGui::EndChild();
    bool nameEntered = false;
    textField("file name", fileName_, &nameEntered);
    tip("The file's name in the folder above. Return or a double-click on a file confirms.");
    const char* confirm = purpose_ == FilePurpose::Open    ? "Open"
                          : purpose_ == FilePurpose::Trace ? "Trace"
                                                           : "Save";
    // Return confirms, in the file name's field or anywhere in the dialog but the folder's.
    const bool ok = ImGui::Button(confirm) || chosen || nameEntered ||
                    (!folderEntered && !ImGui::GetIO().WantTextInput && returnPressed());
    tip("Takes the file named below (Return does the same).");
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    tip("Closes the dialog.");
    // With an empty name nothing is sent and the dialog stays open.
    if (ok && !fileName_.empty()) {
        const std::string path = (std::filesystem::path(folder_) / fileName_).string();
        switch (purpose_) {
        case FilePurpose::Open:
            events.push_back(event(ActionId::FileOpen, path));
            break;
        case FilePurpose::SaveAs:
            // Files to be written pass through withExtension for the type's extension; files to be
            // read, in the cases for opening and tracing, are taken exactly as named.
            events.push_back(event(ActionId::FileSaveAs, withExtension(path, ".json")));
            break;
        case FilePurpose::Picture:
            events.push_back(event(ActionId::FilePicture, withExtension(path, ".png")));
            break;
        case FilePurpose::Trace:
            events.push_back(event(ActionId::TracePicture, path));
            break;
        case FilePurpose::Export:
            // Sends no event: the path goes back to the export dialog, which opens again with its
            // options kept. Cancelling the browser does not set the flag, so the export dialog
            // then stays closed.
            exportPath_ = path;
            exportWanted_ = true;
            break;
        }
        ImGui::CloseCurrentPopup();
    }
    (void)state;
    ImGui::EndPopup();
}

// Gathers the format, its options and the path, all kept in the class between openings, and sends
// them as one FileExport event.
void StudioPanels::drawExportDialog(const StudioState& state, std::vector<PanelEvent>& events) {
    if (exportWanted_) {
        ImGui::OpenPopup("Export the mesh");
        exportWanted_ = false;
    }
    // A height of 0 fits the contents, every frame: the options differ between formats.
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal("Export the mesh")) return;
    const auto& formats = exportFormats();
    // Refers to the format chosen when the frame began. After a new choice in the combo below, the
    // options drawn in this frame are still the old format's; the next frame shows the new ones.
    const ExportFormat& current = formats[static_cast<std::size_t>(exportFormat_)];
    std::string label = std::string(".") + current.extension + "  " + current.description;
    if (ImGui::BeginCombo("format", label.c_str())) {
        for (std::size_t k = 0; k < formats.size(); ++k) {
            const std::string item = std::string(".") + formats[k].extension + "  " + formats[k].description;
            if (ImGui::Selectable(item.c_str(), static_cast<int>(k) == exportFormat_)) {
                exportFormat_ = static_cast<int>(k);
                // Keeps the path in step with the format: choosing stl turns "cup.obj" into
                // "cup.stl". Without this the old extension would decide the format at export, as
                // a known extension in the path takes precedence.
                exportPath_ =
                    std::filesystem::path(exportPath_).replace_extension(formats[k].extension).string();
            }
        }
        ImGui::EndCombo();
    }
    tip("The file format; the file name's extension follows it.");
    ExportOptions& o = exportOptions_;
    // Each format lists the options it takes, and only their controls are drawn. exportOptions_
    // keeps the values of hidden ones, so switching formats and back loses nothing; the event
    // carries them all.
    for (const char* option : current.options) {
        const std::string name = option;
        const auto check = [&](const char* label, bool& value, const char* what) {
            ImGui::Checkbox(label, &value);
            tip(what);
        };
        const auto text = [&](const char* label, std::string& value, const char* what) {
            textField(label, value);
            tip(what);
        };
        if (name == "--normals") check("vertex normals", o.normals, "Writes a normal per vertex.");
        if (name == "--colours")
            check("vertex colours", o.colours, "Writes the strokes' colours per vertex.");
        if (name == "--binary")
            check("binary", o.binary, "Writes the binary form of the format: smaller, not text.");
        if (name == "--z-up")
            check("z up", o.zUp,
                  "Writes the model turned so that its up (y here) is z, as many programs expect.");
        if (name == "--on-plate")
            check("on the build plate", o.onPlate,
                  "Puts the model's lowest point on the build plate (z = 0), centred on it.");
        if (name == "--name") text("object name", o.name, "The object's name inside the file.");
        if (name == "--comment") text("comment", o.comment, "A comment written into the file.");
        if (name == "--author") text("author", o.author, "The author written into the file.");
        if (name == "--unit") {
            const auto& units = exportUnits();
            // An empty unit is shown as millimeter but stays empty in the options and in the event
            // until the user picks one.
            const char* shown = o.unit.empty() ? "millimeter" : o.unit.c_str();
            if (ImGui::BeginCombo("unit", shown)) {
                for (const char* unit : units)
                    if (ImGui::Selectable(unit, o.unit == unit)) o.unit = unit;
                ImGui::EndCombo();
            }
            tip("The length one scene unit stands for in the file.");
        }
    }
    bool pathEntered = false;
    textField("file", exportPath_, &pathEntered);
    tip("Where the mesh is written. Return exports.");
    ImGui::SameLine();
    // Closes this popup before the browser takes over, as its window would otherwise stay beneath.
    // The browser sets exportWanted_ when a file is chosen, which brings this dialog back.
    if (ImGui::Button("Browse...")) {
        ImGui::CloseCurrentPopup();
        chooseFile(FilePurpose::Export, state);
    }
    tip("Picks the folder and file name in the file dialog.");
    // Without a final build the previews are what there is to write: carved strokes
    // (a traced picture's holes among them) come out uncarved.
    bool buildFirst = false;
    if (!state.built) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(0.7f, 0.35f, 0.0f, 1.0f),
                           "The final surfaces are not built: the export would write the previews, in which "
                           "carved strokes (holes) are not carved yet and come out as solid slabs.");
        ImGui::PopTextWrapPos();
        // Drawn only without final surfaces, so buildFirst stays false once they are built. A
        // plain Return exports at once and does not build.
        buildFirst = ImGui::Button("Build the final surfaces, then export");
        tip("Runs the final build first (as the Build button does) and exports when it is done.");
        ImGui::SameLine();
    }
    const bool exportNow = ImGui::Button(state.built ? "Export" : "Export the previews");
    tip(state.built ? "Writes the mesh of the final surfaces."
                    : "Writes the previews as they are shown now.");
    if (buildFirst || exportNow || pathEntered || (!ImGui::GetIO().WantTextInput && returnPressed())) {
        // An extension that names a known format wins over the combo. Otherwise the chosen
        // format's extension takes the place of the present one: with obj chosen, "cup" and
        // "cup.v2" both become "cup.obj", while "cup.STL" stays as typed because the lookup uses
        // "stl".
        const ExportFormat* byName = exportFormatFor(lowerExtension(exportPath_));
        const std::string path =
            byName ? exportPath_
                   : std::filesystem::path(exportPath_).replace_extension(current.extension).string();
        events.push_back(event(ActionId::FileExport, {{"path", path},
                                                      {"normals", o.normals},
                                                      {"colours", o.colours},
                                                      {"binary", o.binary},
                                                      {"zUp", o.zUp},
                                                      {"onPlate", o.onPlate},
                                                      {"name", o.name},
                                                      {"comment", o.comment},
                                                      {"author", o.author},
                                                      {"unit", o.unit},
                                                      {"buildFirst", buildFirst}}));
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    tip("Closes the dialog without exporting.");
    ImGui::EndPopup();
}

// Asks what to do with unsaved changes before the action stored by askToDiscard goes on. It draws
// from members alone and needs no state.
void StudioPanels::drawDiscardDialog(std::vector<PanelEvent>& events) {
    if (discardWanted_) {
        ImGui::OpenPopup("Unsaved changes");
        discardWanted_ = false;
    }
    if (!ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("The sketch has changes that are not saved.");
    PanelEvent confirmed = pending_;
    // The confirmation needs an object to sit in, so a plain value is wrapped first: opening
    // "a.json" becomes {"path": "a.json", "confirmed": true}, and an action without a value gets a
    // null path. A value that is already an object keeps its fields.
    if (!confirmed.value.is_object()) confirmed.value = {{"path", confirmed.value}};
    confirmed.value["confirmed"] = true;
    const bool saveFirst = ImGui::Button("Save first");
    tip("Saves the sketch, then goes on.");
    if (saveFirst) {
        // The save goes in ahead of the pending action. In the reverse order a new or opened
        // sketch would take the place of the one to be saved.
        events.push_back(event(ActionId::FileSave));
        events.push_back(confirmed);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool discard = ImGui::Button("Discard them");
    tip("Goes on; the changes are lost.");
    if (discard) {
        events.push_back(confirmed);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Sends nothing. pending_ keeps its old content, which is harmless, since the dialog reopens
    // only through askToDiscard, and that overwrites it.
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    tip("Keeps the changes and does nothing.");
    ImGui::EndPopup();
}

// Shown as long as the state holds a trace, so the receiver of TraceAccept and TraceCancel must
// remove it to close the window. It is an ordinary window rather than a modal one, which leaves
// the view and its outlines reachable.
void StudioPanels::drawTraceDialog(const StudioState& state, std::vector<PanelEvent>& events) {
    if (!state.trace) return;
    const PictureTrace& t = *state.trace;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (0, 1) places the window's bottom left corner, 10 pixels in from the view's. As
    // this holds only on appearing, the user can move the window afterwards.
    ImGui::SetNextWindowPos(ImVec2(kLeftWidth + 10.0f, viewport->Size.y - kStatusHeight - 10.0f),
                            ImGuiCond_Appearing, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(430, 0), ImGuiCond_Appearing);
    ImGui::Begin("Traced picture", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::BeginDisabled(state.build.running);
    ImGui::TextWrapped("%s", t.path.c_str());
    // Every change traces the picture again with the settings as they are then.
    const auto settings = [&](std::optional<double> threshold, bool invert, bool holes) {
        // All three settings travel in each event, so a handler needs no earlier one to complete
        // it. A null threshold asks for the automatic level.
        nlohmann::json value = {{"invert", invert}, {"holes", holes}};
        value["threshold"] = threshold ? nlohmann::json(*threshold) : nlohmann::json(nullptr);
        events.push_back(event(ActionId::TraceSettings, value));
    };
    bool automatic = !t.threshold.has_value();
    // Switching the automatic off starts from the level it found, so the outlines do not jump; if
    // none was found, from 128, about the middle of the range.
    if (ImGui::Checkbox("automatic threshold", &automatic))
        settings(automatic ? std::nullopt
                           : std::optional<double>(t.result.threshold > 0 ? t.result.threshold : 128.0),
                 t.invert, t.holes);
    tip("Picks the level between ink and paper from the picture itself (Otsu's method).");
    ImGui::BeginDisabled(automatic);
    // While the threshold is automatic, the greyed slider shows the level that was found.
    float level = static_cast<float>(t.threshold.value_or(t.result.threshold));
    if (ImGui::SliderFloat("threshold", &level, 0.0f, 255.0f, "%.1f")) settings(level, t.invert, t.holes);
    tip("The brightness level between inside and outside, 0 to 255.");
    ImGui::EndDisabled();
    bool invert = t.invert;
    if (ImGui::Checkbox("invert (light is inside)", &invert)) settings(t.threshold, invert, t.holes);
    tip("Takes the light parts as the shape instead of the dark ones.");
    bool holes = t.holes;
    if (ImGui::Checkbox("carve the holes", &holes)) settings(t.threshold, t.invert, holes);
    tip("Each hole of a region becomes a stroke that carves through it (after the final build).");
    if (!t.failure.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(0.85f, 0.25f, 0.2f, 1.0f), "%s", t.failure.c_str());
        ImGui::PopTextWrapPos();
    } else {
        ImGui::Text("%d %s, %d %s (by %s, threshold %.1f)", t.result.regions,
                    t.result.regions == 1 ? "region" : "regions", t.result.holes,
                    t.result.holes == 1 ? "hole" : "holes", maskChannelName(t.result.channel),
                    t.result.threshold);
    }
    ImGui::TextDisabled("The outlines are shown over the view, as they will be added.");
    // Without outlines there is nothing to add, so the button is greyed out; Cancel beside it
    // stays usable.
    ImGui::BeginDisabled(t.result.outlines.empty());
    if (ImGui::Button("Add as strokes")) events.push_back(event(ActionId::TraceAccept));
    tip("Adds the outlines as strokes after the current one, in one step that one undo takes back.");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) events.push_back(event(ActionId::TraceCancel));
    tip("Drops the traced outlines.");
    ImGui::EndDisabled();
    ImGui::End();
}

// Shows one message at a time, the oldest in the list. OK only sends an event: the receiver takes
// the front message away, and the next one then appears. While a popup is open messages wait, as a
// modal dialog would block the click on OK.
void StudioPanels::drawMessages(const StudioState& state, std::vector<PanelEvent>& events) {
    if (state.messages.empty() || ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Size.x * 0.5f, viewport->Size.y * 0.3f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(440, 0));
    ImGui::Begin("Message", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::TextWrapped("%s", state.messages.front().c_str());
    if (ImGui::Button("OK")) events.push_back(event(ActionId::MessageDismiss));
    tip("Closes the message.");
    ImGui::End();
}

// Paints with the background list, which lies over the rendered scene but beneath the ImGui
// windows, so no panel or dialog is covered. The shapes are not widgets and take no mouse input;
// only the hover is worked out here.
void StudioPanels::drawViewGuides(const StudioState& state) {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ViewRect& r = state.viewRect;
    const ImGuiIO& io = ImGui::GetIO();
    // The pointer counts for the axes only when no window or popup claims it, so they do not light
    // up beneath a dialog.
    const bool mouseFree = !io.WantCaptureMouse && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);

    std::size_t strokes = 0;
    for (const SketchGroup& g : state.doc.sketch.groups)
        strokes += g.strokes.size();
    // The hint is for an empty sketch: it disappears with the first stroke in any group, and also
    // while a trace is shown or a build runs.
    if (state.config.showHints && strokes == 0 && !state.trace && !state.build.running) {
        const char* const lines[] = {
            state.tool == Tool::Draw ? "Drag with the left mouse button to draw a closed outline:"
                                     : "Draw a stroke first: pick \"draw an outline\" on the left.",
            "it becomes a rounded solid. Each next outline adds to it (or carves, by its mode).",
            state.config.navigation == "modeller" ? "Middle drag orbits, Shift+middle pans, the wheel zooms."
                                                  : "Right drag orbits, Shift+right pans, the wheel zooms.",
            "F1 lists every mouse and key binding; hover a field for what it does.",
        };
        // The widest line sets the width of the box, which is then centred in the view rectangle
        // rather than in the window.
        float width = 0.0f;
        for (const char* line : lines)
            width = std::max(width, ImGui::CalcTextSize(line).x);
        const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
        const ImVec2 topLeft(r.x + (r.width - width) * 0.5f, r.y + 36.0f);
        list->AddRectFilled(ImVec2(topLeft.x - 14, topLeft.y - 10),
                            ImVec2(topLeft.x + width + 14, topLeft.y + lineHeight * 4 + 8),
                            IM_COL32(255, 255, 255, 210), 6.0f);
        // The four here and in the box's height must match the number of lines above. The first
        // line is drawn darker, as it says what to do now.
        for (int k = 0; k < 4; ++k)
            list->AddText(ImVec2(topLeft.x, topLeft.y + k * lineHeight),
                          k == 0 ? IM_COL32(30, 40, 60, 255) : IM_COL32(70, 80, 100, 255), lines[k]);
    }

    if (!state.config.showAxes) return;
    const AxesGizmo gizmo = axesGizmo(state.camera.orientation, r);
    const ImVec2 centre(static_cast<float>(gizmo.centre[0]), static_cast<float>(gizmo.centre[1]));
    // The disc reaches 3 pixels beyond the outermost ends, so an end pointing sideways still lies
    // on it.
    list->AddCircleFilled(centre, static_cast<float>(gizmo.length + gizmo.endRadius + 3.0),
                          IM_COL32(255, 255, 255, 70), 32);
    const ImU32 colours[3] = {IM_COL32(215, 50, 50, 255), IM_COL32(60, 160, 50, 255),
                              IM_COL32(50, 90, 220, 255)};
    const ImU32 pale[3] = {IM_COL32(235, 160, 160, 255), IM_COL32(165, 210, 160, 255),
                           IM_COL32(160, 180, 240, 255)};
    const char* const letters[3] = {"X", "Y", "Z"};
    // The name of the view whose axis end lies under the mouse, or empty. The loop below uses it
    // for the ring and the tooltip names it.
    const std::string hovered =
        mouseFree ? axesGizmoViewAt(gizmo, io.MousePos.x, io.MousePos.y) : std::string();
    // Drawing the far ends first lets the near ones cover them, which makes the flat shapes read
    // as depth.
    for (const AxisEnd& end : gizmo.ends) { // the farthest first
        const ImVec2 p(static_cast<float>(end.pixel[0]), static_cast<float>(end.pixel[1]));
        const auto radius = static_cast<float>(gizmo.endRadius);
        const std::size_t a = static_cast<std::size_t>(end.axis);
        // A positive end gets a line, a full disc and its letter; a negative one a smaller pale
        // disc with a rim and no line, so the two directions stay distinguishable.
        if (end.sign > 0) {
            list->AddLine(centre, p, colours[a], 2.5f);
            list->AddCircleFilled(p, radius, colours[a], 20);
            const ImVec2 size = ImGui::CalcTextSize(letters[a]);
            list->AddText(ImVec2(p.x - size.x * 0.5f, p.y - size.y * 0.5f), IM_COL32(255, 255, 255, 255),
                          letters[a]);
        } else {
            list->AddCircleFilled(p, radius * 0.8f, pale[a], 20);
            list->AddCircle(p, radius * 0.8f, colours[a], 20, 1.5f);
        }
        // The ring uses the full radius for both kinds of end, so it stands further off the
        // smaller negative disc.
        if (!hovered.empty() && hovered == end.view)
            list->AddCircle(p, radius + 2.0f, IM_COL32(20, 20, 20, 255), 20, 2.0f);
    }
    if (!hovered.empty()) {
        ImGui::BeginTooltip();
        ImGui::Text("Look from the %s", hovered.c_str());
        ImGui::EndTooltip();
    }
}

// Whether the window is shown is decided by state.helpShown; closing it only sends Help with
// false, and the receiver must clear the flag.
void StudioPanels::drawHelp(const StudioState& state, std::vector<PanelEvent>& events) {
    if (!state.helpShown) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Size.x * 0.5f, viewport->Size.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    // Cleared by the cross in the title bar or by the Close button. Both lead to the one event at
    // the end, so closing is reported once.
    bool open = true;
    ImGui::Begin("Mouse and keys", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize);
    const bool modeller = state.config.navigation == "modeller";
    const auto section = [](const char* title,
                            std::initializer_list<std::pair<const char*, const char*>> rows) {
        ImGui::TextUnformatted(title);
        // The title also serves as the table's ID, so each section needs a different one.
        if (!ImGui::BeginTable(title, 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) return;
        ImGui::TableSetupColumn("what", ImGuiTableColumnFlags_WidthFixed, 250.0f);
        ImGui::TableSetupColumn("does", ImGuiTableColumnFlags_WidthFixed, 380.0f);
        for (const auto& [keys, does] : rows) {
            if (keys[0] == '\0') continue; // a binding of the other navigation
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(keys);
            ImGui::PopTextWrapPos();
            ImGui::TableSetColumnIndex(1);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(does);
            ImGui::PopTextWrapPos();
        }
        ImGui::EndTable();
        ImGui::Spacing();
    };
    // Rows that differ by navigation are chosen here, and an empty first text makes the section
    // skip the row. The texts are written by hand: a binding changed elsewhere must be changed
    // here as well.
    section("The mouse over the view",
            {{"left drag", "draws a closed outline, made a stroke on release (with the relief tool: paints "
                           "relief onto the current stroke)"},
             {"right drag", "orbits the view"},
             {modeller ? "Shift+right or Shift+middle drag" : "middle or Shift+right drag", "pans the view"},
             {modeller ? "middle drag" : "", modeller ? "orbits the view" : ""},
             {"wheel", "zooms about the mouse"},
             {"click an end of the axes", "looks from that side (the axes sit in the bottom left corner)"}});
    section("Keys",
            {{"1 2 3 4 5", "render style: lit, flat, cartoon, textured, wireframe"},
             {"F", "fits the model into the view"},
             {modeller ? "Home" : "", modeller ? "frames everything" : ""},
             {modeller ? "numpad 1, 3, 7" : "", modeller ? "looks from the front, right, top" : ""},
             {modeller ? "Ctrl+numpad 1, 3, 7" : "", modeller ? "looks from the back, left, bottom" : ""},
             {"Delete", "deletes the current stroke"},
             {"Esc", "drops the outline being drawn"},
             {"Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y", "undo, redo"},
             {"Ctrl+N, Ctrl+O", "new sketch, open a sketch"},
             {"Ctrl+S, Ctrl+Shift+S", "save, save as"},
             {"Ctrl+E", "export the mesh"},
             {"Ctrl+Q", "quit"},
             {"F1", "shows or hides this window"},
             {"F12", "a screenshot of the window (into --screenshot-dir)"}});
    section("Fields", {{"drag sideways", "changes a number"},
                       {"click, or Ctrl+click", "types a value; Return keeps it, Esc drops it"},
                       {"hover", "says what a control does and its range"},
                       {"Return, double-click", "confirms a file dialog"}});
    ImGui::TextDisabled("Navigation (View menu): %s.", modeller ? "modeller" : "studio");
    if (ImGui::Button("Close")) open = false;
    tip("Closes this window (F1 opens it again).");
    // Called whatever Begin returned, as ImGui requires for windows; popups differ, their end is
    // called only when they are open.
    ImGui::End();
    if (!open) events.push_back(event(ActionId::Help, false));
}

} // namespace orvenna
