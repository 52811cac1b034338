/*
 * Wraps the two long library jobs, adding the strokes and building the final surfaces, with Ctrl+C
 * handling and progress lines. Both create the interrupt watch before the progress reporter, so
 * the reporter's thread inherits the blocked signals and has ended before the mask is restored.
 * Failures and interruptions leave as CliError, with an interruption taking precedence.
 */
#include "scene_loading.h"

#include <string>

#include "command_line.h"
#include "interrupt_watch.h"
#include "progress.h"
#include "sketch_loading.h"
#include "work_limit_note.h"

namespace orvenna {

namespace {

// Stops the program when Ctrl+C cancelled the library's call.
void checkInterrupted(const InterruptWatch& watch) {
    if (watch.interrupted()) throw CliError(kExitInterrupted, "interrupted");
}

} // namespace

void loadSketch(const DesignerApi& api, const Sketch& sketch, std::ostream* progressOut) {
    // Before the progress thread starts, so that it does not take the signals.
    const InterruptWatch watch(api.CancelRunningCall);
    // When an exception leaves the function, the destructor stops the reports without a closing
    // line.
    Progress progress(progressOut, "adding strokes");
    try {
        buildSketch(api, sketch, [&](std::size_t done, std::size_t total, const SketchStroke& next) {
            checkInterrupted(watch);
            progress.setDetail(std::to_string(done) + " of " + std::to_string(total) + " done, now " +
                               next.where);
        });
    } catch (const SketchLoadError& e) {
        // A cancelled AddStroke fails like a refused one: Ctrl+C decides which it was.
        checkInterrupted(watch);
        throw CliError(kExitLibraryFailure, e.what());
    }
    // Catches a Ctrl+C that came after the last check made between strokes.
    checkInterrupted(watch);
    progress.finish();
}

void buildFinalSurfaces(const DesignerApi& api, std::size_t strokes, std::ostream* progressOut) {
    const InterruptWatch watch(api.CancelRunningCall);
    Progress progress(progressOut, "building the final surfaces");
    progress.setDetail(std::to_string(strokes) + (strokes == 1 ? " stroke" : " strokes"));
    progress.setFraction(api.GetCallProgress);
    api.BuildAll();
    // The flag is taken before finish, which needs the outcome to decide on the closing line.
    const bool failed = api.TakeErrorFlag();
    progress.finish(!failed && !watch.interrupted());
    // Tested before failed, so a cancelled build is reported as interrupted and not as a library
    // failure.
    checkInterrupted(watch);
    if (failed)
        throw CliError(kExitLibraryFailure,
                       "the library could not build the final surfaces: " +
                           withLargestStroke(api, libraryReason(api, [&] {
                               return workLimitRefusal(
                                          api, "an outline, the resolution, a depth scale, a thickness or "
                                               "a depth offset is too large") +
                                      ", or a placement left a solid without a surface";
                           })));
}

} // namespace orvenna
