#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designer_library.h"
#include "library_worker.h"
#include "scene_readout.h"
#include "studio_actions.h"
#include "studio_events.h"
#include "studio_panels.h"
#include "studio_state.h"

struct GLFWwindow;

namespace orvenna {

// How the studio was started.
struct StudioOptions {
    std::string libraryPath; // the library to load (chooseLibraryPath)
    std::string
        sketchPath; // a sketch to open at the start; a file that does not exist yet is where Save writes
    std::string screenshotDir; // where screenshots go (F12, and the replay's marked points)
    std::string recordPath;    // where the events of the session are written at the end, as a replay file
    bool replaying = false;    // events come from a replay file: no dialog waits for a person
};

// The studio: the document, the library holding the same scene, the view, and the
// handlers that turn every event (live or replayed, handle) into edits of the
// document, which applyEdit applies to the library. frame draws one frame into the
// window's OpenGL context (current on the calling thread).
//
// The library's work (edits, the final build, opening a sketch) runs on a worker
// thread (LibraryWorker), one job at a time, so that the window keeps drawing: while
// a job runs the window draws its own copy of the last mesh read back (MeshSnapshot)
// with the outlines waiting for their solids, and orbiting, panning and zooming go on;
// every change that needs the library waits in a queue and is applied in its order
// when the job is done. Once the library is free again the window draws with the
// library's DrawScene, as before the job.
class StudioApp {
  public:
    // Loads the library and opens options.sketchPath when given. Throws LibraryError.
    StudioApp(GLFWwindow* window, StudioOptions options);
    ~StudioApp();
    StudioApp(const StudioApp&) = delete;
    StudioApp& operator=(const StudioApp&) = delete;

    // Handles one event of the window, the panels or a replay file (mouse positions
    // in pixels: replayed fractions of the view are turned into pixels first).
    void handle(const InputEvent& event);
    // One frame: finishes or starts the final build, updates the hover and the status,
    // draws the view and the panels, writes the screenshots asked for, swaps buffers,
    // and then handles what the panels were asked to do.
    void frame();
    // The window's close button: asks first when there are unsaved changes.
    void requestQuit();
    bool quitting() const { return quitting_; }
    // A final build runs.
    bool building() const { return worker_.running() && worker_.kind() == WorkKind::Build; }
    // The library is busy: a job runs on the worker, or changes wait for it (the
    // replay waits for neither before its next event).
    bool working() const { return worker_.running() || !queued_.empty(); }
    // Something needs frames soon (a build, a pending paint, the auto build timer).
    bool busy() const;
    // Writes the recorded events (when recording).
    void writeRecording() const;

    const StudioState& state() const { return state_; }
    // The window's layout now (the view rectangle).
    ViewRect viewRect() const;
    // Seconds from the last stroke's mouse release to the end of the first frame that
    // showed it (after glFinish); empty before the first stroke.
    std::optional<double> lastStrokeToFrame() const { return state_.lastStrokeSeconds; }

  private:
    const DesignerApi& api() const { return library_->api(); }
    void message(const std::string& text);
    // A note of what was done (saved, exported, a picture written), shown in the status line for a while.
    void notice(const std::string& text);
    // The window's title: the sketch's file name, a * while it has unsaved changes.
    void updateTitle();
    bool overAWindow() const;
    void loadLibraryAfresh();
    void newDocument();
    void openDocument(const std::string& path);
    void saveDocument(const std::string& path);
    void exportMesh(const nlohmann::json& value);
    void tracePicture(const std::string& path);
    void changeTraceSettings(const nlohmann::json& value);
    void addTracedPicture();
    void drawTracedOutlines(const ViewRect& rect, int framebufferHeight) const;
    // Applies edit on the worker, to a copy of the document that the window adopts when
    // it is done; then after(changed) runs on the window thread.
    void perform(const Edit& edit, bool mergeWithLast, std::function<void(bool changed)> after = {});
    // The library is in use beside the window, or changes wait for it: what needs
    // the library now waits (whenLibraryFree).
    bool libraryBusy() const;
    // Runs action now when the library is free, else queues it behind what waits;
    // panel names the panel action it applies, if it is one.
    void whenLibraryFree(std::function<void()> action, std::optional<ActionId> panel = std::nullopt);
    // A cancel of the final build: stops the running build, or takes the last build
    // waiting in the queue out of it (it never runs; the scene stays as it is).
    void cancelBuild();
    // Starts job on the worker; done runs on the window thread once it has returned.
    void startWork(WorkKind kind, const std::string& what, std::function<void()> job, std::function<void()> done);
    // The worker's job has returned: joins it, runs its done, and applies what waits
    // until one of them starts another job.
    void finishWork();
    void runQueued();
    // Takes what readScene read as the studio's state (counts, relief, the mesh copy).
    void adoptReadout(SceneReadout readout);
    void undo();
    void redo();
    // Applies the history's next undo or redo (edit) on the worker; then step records it.
    void stepThroughHistory(const Edit& edit, const std::string& what, const std::string& failed,
                            void (EditHistory::*step)());
    void sceneChanged();
    void refreshDerivedState();
    void changeCurrentStroke(const PanelEvent& event);
    // A panel event, handed to the handler of its action's group.
    void handlePanel(const PanelEvent& event);
    void handleFileAction(ActionId action, const PanelEvent& event);
    void handleViewAction(ActionId action, const PanelEvent& event);
    void handleStrokeAction(ActionId action, const PanelEvent& event);
    void handleGroupAction(ActionId action, const PanelEvent& event);
    void handleBuildAction(ActionId action, const PanelEvent& event);
    void handleKey(int key, int mods);
    void handleMouseButton(const InputEvent& event);
    void handleMouseMove(double x, double y);
    void finishDrawnStroke();
    void paintAt(double x, double y);
    void flushPaint();
    void updateHover();
    void finishBuild(double took);
    void startBuild();
    bool confirmedOrAsk(const PanelEvent& event);
    void saveConfig();
    void writeScreenshots();
    std::optional<Vec2d> strokePointUnder(double x, double y, const SketchStroke& stroke);

    GLFWwindow* window_;
    StudioOptions options_;
    std::unique_ptr<DesignerLibrary> library_;
    StudioState state_;
    StudioPanels panels_;
    LibraryWorker worker_;
    std::function<void()> workDone_;                // run on the window thread when the job is done
    struct Queued {
        std::function<void()> action;
        std::optional<ActionId> panel; // the panel action it applies, if it is one
    };
    std::deque<Queued> queued_;                     // changes waiting for the library, oldest first
    bool draining_ = false;                         // runQueued is applying what waits
    std::size_t insertAt_ = 0;                      // where a change queued while draining goes
    SceneReadout readout_;                          // what was read back last, with its mesh copy
    std::deque<std::vector<Vec3d>> pendingOutlines_; // released outlines whose solids are not shown yet
    bool buildPending_ = false;
    std::optional<nlohmann::json> pendingExport_; // exported when the final build is done
    std::chrono::steady_clock::time_point noticeTime_;
    std::string title_;
    unsigned int checkerTexture_ = 0;
    bool quitting_ = false;
    bool derivedDirty_ = true;

    enum class Drag { None, Drawing, Orbiting, Panning, Painting };
    Drag drag_ = Drag::None;
    std::vector<double> drawn_; // pixels x0, y0, x1, y1, ... of the outline being drawn
    double mouseX_ = 0.0, mouseY_ = 0.0;
    bool hoverDirty_ = false;
    std::optional<BrushStroke> brushStroke_;
    std::optional<SketchStroke> paintBefore_; // the stroke as it was when the painting began
    std::vector<ReliefDab> pendingDabs_;      // laid since the last frame
    bool paintContinues_ = false;

    std::chrono::steady_clock::time_point lastEdit_;
    std::optional<std::chrono::steady_clock::time_point> strokeReleased_;
    struct Screenshot {
        std::string path;
        bool viewOnly;
        bool announced = true; // a notice says where it went (not for a replay's marked points)
    };
    std::vector<Screenshot> screenshots_;
    int screenshotCount_ = 0;
    std::vector<PanelEvent> panelEvents_;
    std::vector<nlohmann::json> recorded_;
};

} // namespace orvenna
