#include "scene_loading.h"

#include <string>

#include "command_line.h"
#include "progress.h"
#include "sketch_loading.h"

namespace orvenna {

void loadSketch(const DesignerApi& api, const Sketch& sketch, std::ostream* progressOut) {
    Progress progress(progressOut, "adding strokes");
    try {
        buildSketch(api, sketch, [&](std::size_t done, std::size_t total, const SketchStroke& next) {
            progress.setDetail(std::to_string(done) + " of " + std::to_string(total) + " done, now " + next.where);
        });
    } catch (const SketchLoadError& e) {
        throw CliError(kExitLibraryFailure, e.what());
    }
}

void buildFinalSurfaces(const DesignerApi& api, std::size_t strokes, std::ostream* progressOut) {
    Progress progress(progressOut, "building the final surfaces");
    progress.setDetail(std::to_string(strokes) + (strokes == 1 ? " stroke" : " strokes"));
    api.BuildAll();
    progress.finish();
    if (api.TakeErrorFlag())
        throw CliError(kExitLibraryFailure,
                       "the library reported a failure while building the final surfaces");
}

} // namespace orvenna
