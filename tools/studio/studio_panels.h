#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export_formats.h"
#include "studio_actions.h"
#include "studio_events.h"
#include "studio_state.h"

namespace orvenna {

// What a file chosen in the file browser is for.
enum class FilePurpose { Open, SaveAs, Export, Picture, Trace };

// The menus, panels and dialogs of the studio window, drawn with Dear ImGui: they
// show the studio's state and turn what the person does with them into panel events
// (the same events a replay file holds); they change nothing themselves.
class StudioPanels {
  public:
    StudioPanels();
    ~StudioPanels();
    StudioPanels(const StudioPanels&) = delete;
    StudioPanels& operator=(const StudioPanels&) = delete;

    // The view's rectangle in a window of width x height pixels: what the menu bar,
    // the two side panels and the status line leave.
    static ViewRect viewRectFor(int width, int height);

    // Draws this frame's menus, panels and dialogs (between ImGui::NewFrame and
    // ImGui::Render) and appends the actions asked for to events.
    void draw(const StudioState& state, std::vector<PanelEvent>& events);

    // Opens the file browser for the purpose, in the last folder.
    void chooseFile(FilePurpose purpose, const StudioState& state);
    // Opens the export dialog.
    void openExport(const StudioState& state);
    // Asks whether to save, discard or keep the unsaved changes before pending (an
    // action that would lose them), which is sent again with "confirmed" when allowed.
    void askToDiscard(const PanelEvent& pending);
    // A field waits for the next frame to take the keys: frames must follow soon.
    bool wantsFrames() const { return editRequested_.has_value() || !deliverNext_.empty(); }

  private:
    void drawMenus(const StudioState& state, std::vector<PanelEvent>& events);
    void drawToolPanel(const StudioState& state, std::vector<PanelEvent>& events);
    void drawStrokePanel(const StudioState& state, std::vector<PanelEvent>& events);
    void drawHistoryPanel(const StudioState& state, std::vector<PanelEvent>& events);
    void drawBuildPanel(const StudioState& state, std::vector<PanelEvent>& events);
    void drawStatusLine(const StudioState& state);
    void drawFileBrowser(const StudioState& state, std::vector<PanelEvent>& events);
    void drawExportDialog(const StudioState& state, std::vector<PanelEvent>& events);
    void drawDiscardDialog(std::vector<PanelEvent>& events);
    void drawTraceDialog(const StudioState& state, std::vector<PanelEvent>& events);
    void drawMessages(const StudioState& state, std::vector<PanelEvent>& events);
    // The hints in an empty view and the axes in its corner, under the panels.
    void drawViewGuides(const StudioState& state);
    // The window of mouse and key bindings (Help menu, F1).
    void drawHelp(const StudioState& state, std::vector<PanelEvent>& events);
    // Emits action with value; marks it as going on from the last one while the same
    // widget stays active (a drag).
    void emitChange(std::vector<PanelEvent>& events, ActionId action, const nlohmann::json& value);
    void noteActive(ActionId action);
    // A number that a drag changes; what says what it does and its range (its tooltip).
    // A click without a drag turns it into a text field for the keys that follow.
    void dragField(std::vector<PanelEvent>& events, const char* label, ActionId action, float value,
                   float speed, float low, float high, const char* what, const char* format = "%.3f");

    std::optional<ActionId> activeAction_;
    std::optional<ActionId> editRequested_; // the number field clicked, to become a text field
    int editFrames_ = 0;                    // frames since it was asked to
    std::vector<unsigned int> typedAhead_;  // characters typed before it took the keys
    std::vector<unsigned int> deliverNext_; // those characters, for the text field it became
    // The file browser.
    bool browserWanted_ = false;
    FilePurpose purpose_ = FilePurpose::Open;
    std::string folder_;
    std::string fileName_;
    // The export dialog.
    bool exportWanted_ = false;
    int exportFormat_ = 5; // glb
    ExportOptions exportOptions_;
    std::string exportPath_;
    // The question about unsaved changes.
    bool discardWanted_ = false;
    PanelEvent pending_;
    // The relief raster's picture.
    unsigned int reliefTexture_ = 0;
    int reliefVersion_ = -1;
};

} // namespace orvenna
