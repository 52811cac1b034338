// StudioApp: the final build, run beside the window.
#include "studio_app.h"

#include "studio_app_helpers.h"
#include "work_limit_note.h"

namespace orvenna {

void StudioApp::startBuild() {
    buildPending_ = false;
    build_.start(api(), library_->optional());
    state_.build.running = true;
    state_.build.canCancel = build_.canCancel();
    state_.build.cancelRequested = false;
}

void StudioApp::finishBuild() {
    const double took = build_.finish();
    state_.build = BuildState{};
    state_.lastBuildSeconds = took;
    const bool failed = api().TakeErrorFlag();
    if (failed && build_.cancelRequested()) {
        message("The final build was cancelled; the scene is as it was before it.");
        state_.libraryState = "the build was cancelled";
    } else if (failed) {
        message("The library reported a failure while building the final surfaces: " +
                withLargestStroke(api(), libraryReason(api(), [] { return std::string("it gave no reason"); }), 1) +
                ".");
        state_.libraryState = "the final build failed";
    } else {
        state_.libraryState = "no failure";
    }
    derivedDirty_ = true;
    hoverDirty_ = true;
    lastEdit_ = Clock::now();
    if (pendingExport_) {
        // An export that asked for the final surfaces first.
        const nlohmann::json exportAsked = *pendingExport_;
        pendingExport_.reset();
        if (failed)
            message("The mesh was not exported: the final build did not finish.");
        else
            exportMesh(exportAsked);
    }
}

} // namespace orvenna
