// StudioApp: the library's work beside the window (edits, the final build, opening a
// sketch) on the worker thread, and the changes that wait for it.
#include "studio_app.h"

#include <GLFW/glfw3.h>

#include "studio_app_helpers.h"
#include "work_limit_note.h"

namespace orvenna {

bool StudioApp::libraryBusy() const { return worker_.running() || (!draining_ && !queued_.empty()); }

void StudioApp::whenLibraryFree(std::function<void()> action, std::optional<ActionId> panel) {
    if (!libraryBusy()) {
        action();
    } else if (draining_) {
        // Queued by a change being applied from the queue: it goes before what came later.
        queued_.insert(queued_.begin() + static_cast<long>(insertAt_++), Queued{std::move(action), panel});
    } else {
        queued_.push_back(Queued{std::move(action), panel});
    }
    state_.work.waiting = queued_.size();
}

void StudioApp::cancelBuild() {
    if (building()) {
        worker_.cancel();
        return;
    }
    for (auto q = queued_.rbegin(); q != queued_.rend(); ++q)
        if (q->panel == ActionId::BuildStart) {
            queued_.erase(std::next(q).base());
            state_.work.waiting = queued_.size();
            message("The final build was cancelled; the scene is as it was before it.");
            return;
        }
}

void StudioApp::startWork(WorkKind kind, const std::string& what, std::function<void()> job,
                          std::function<void()> done) {
    workDone_ = std::move(done);
    // Opening unloads the library the progress commands are in: none for it.
    // The window's event loop waits for input while the work runs: woken when it is done.
    worker_.start(kind, std::move(job), kind == WorkKind::Open ? OptionalDesignerApi{} : library_->optional(),
                  [] { glfwPostEmptyEvent(); });
    state_.work = WorkState{true, what, 0.0, std::nullopt, queued_.size()};
    // The vertex under the mouse is picked again once the library is free.
    state_.hoverVertex.reset();
    hoverDirty_ = true;
    if (kind == WorkKind::Build) {
        state_.build.running = true;
        state_.build.canCancel = worker_.canCancel();
        state_.build.cancelRequested = false;
    }
}

void StudioApp::finishWork() {
    const WorkKind kind = worker_.kind();
    const double took = worker_.finish(); // rethrows what the job threw (the library could not be loaded)
    state_.work = WorkState{};
    std::function<void()> done = std::move(workDone_);
    workDone_ = nullptr;
    if (kind == WorkKind::Build) finishBuild(took);
    if (done) done();
    runQueued();
}

void StudioApp::runQueued() {
    while (!worker_.running() && !queued_.empty()) {
        std::function<void()> action = std::move(queued_.front().action);
        queued_.pop_front();
        draining_ = true;
        insertAt_ = 0;
        try {
            action();
        } catch (...) {
            draining_ = false;
            throw;
        }
        draining_ = false;
    }
    state_.work.waiting = queued_.size();
}

void StudioApp::adoptReadout(SceneReadout readout) {
    derivedDirty_ = false;
    readout_ = std::move(readout);
    state_.triangles = readout_.triangles;
    state_.quads = readout_.quads;
    state_.crossingPairs = readout_.crossingPairs;
    state_.built = readout_.built;
    state_.reliefImage = readout_.reliefImage;
    state_.reliefWidth = readout_.reliefWidth;
    state_.reliefHeight = readout_.reliefHeight;
    ++state_.reliefVersion;
    if (readout_.failed) state_.libraryState = "failed while reading the scene";
}

void StudioApp::startBuild() {
    buildPending_ = false;
    const DesignerApi api = this->api();
    const OptionalDesignerApi optional = library_->optional();
    const bool hasStroke = state_.doc.currentStroke() != nullptr;
    auto readout = std::make_shared<SceneReadout>();
    auto failed = std::make_shared<bool>(false);
    auto reason = std::make_shared<std::string>();
    startWork(
        WorkKind::Build, "building the final surfaces",
        [api, optional, hasStroke, readout, failed, reason] {
            api.TakeErrorFlag();
            api.BuildAll();
            *failed = api.TakeErrorFlag();
            if (*failed)
                *reason = withLargestStroke(api, libraryReason(api, [] { return std::string("it gave no reason"); }), 1);
            *readout = readScene(api, optional, hasStroke);
        },
        [this, readout, failed, reason] {
            const bool cancelled = worker_.cancelRequested();
            adoptReadout(std::move(*readout));
            if (*failed && cancelled) {
                message("The final build was cancelled; the scene is as it was before it.");
                state_.libraryState = "the build was cancelled";
            } else if (*failed) {
                message("The library reported a failure while building the final surfaces: " + *reason + ".");
                state_.libraryState = "the final build failed";
            } else {
                state_.libraryState = "no failure";
            }
            hoverDirty_ = true;
            lastEdit_ = Clock::now();
            if (pendingExport_) {
                // An export that asked for the final surfaces first.
                const nlohmann::json exportAsked = *pendingExport_;
                pendingExport_.reset();
                if (*failed)
                    message("The mesh was not exported: the final build did not finish.");
                else
                    exportMesh(exportAsked);
            }
        });
}

void StudioApp::finishBuild(double took) {
    state_.build = BuildState{};
    state_.lastBuildSeconds = took;
}

} // namespace orvenna
