#pragma once

// Building the benchmark sketches through the library's C entry points, in process
// (the programs that include this link the frame's objects).

#include "support/bench_scenes.h"

namespace orvenna::bench {

// Empties the module's scene (ResetScene), then adds the strokes of sketch in order
// through AddStroke, SetShapeColour and SetCombineMode, and SetResolution after the
// first stroke, as a host would. Resets the library's rand first. Builds the
// previews only. Returns false when the library raised its error flag.
bool addSketchThroughEntryPoints(const SketchSpec& sketch);

} // namespace orvenna::bench
