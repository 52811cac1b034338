#pragma once

#include <ostream>

#include "designer_library.h"
#include "sketch.h"

namespace orvenna {

// Builds the sketch in the library as every host does (buildSketch of
// sketch_loading.h: a fresh scene, the groups, each stroke with its settings; only
// the previews). progress (may be null) receives reports when it is slow. Throws
// CliError(kExitLibraryFailure) naming the stroke when the library makes no solid of
// an outline or sets its error flag (a refused stroke is reported with the library's
// work limit), and CliError(kExitInterrupted) when Ctrl+C stopped it: the running
// AddStroke is cancelled.
void loadSketch(const DesignerApi& api, const Sketch& sketch, std::ostream* progress);

// Runs BuildAll (every group's final surface) with progress reports. Throws
// CliError(kExitLibraryFailure) when the library sets its error flag, and
// CliError(kExitInterrupted) when Ctrl+C cancelled the build.
void buildFinalSurfaces(const DesignerApi& api, std::size_t strokes, std::ostream* progress);

} // namespace orvenna
