#pragma once

// The example sketches (examples/*.json), read by the command-line host's sketch
// reader and built through the library's C entry points in process (the programs
// that include this link the frame's objects and the host's library).

#include <string>
#include <vector>

#include "designer_library.h"
#include "sketch.h"

namespace orvenna::bench {

struct ExampleSketch {
    std::string name; // the file name without .json, e.g. "teddy"
    std::string path;
    Sketch sketch;
};

// Every examples/*.json of the source tree, by file name. Throws SketchError when a
// file cannot be read.
std::vector<ExampleSketch> exampleSketches();

// The host's table of entry points filled with the library's own functions, linked
// into this program.
const DesignerApi& inProcessApi();

// Builds sketch in the module's scene as the command-line host does (loadSketch:
// every stroke with its settings, previews only), resetting the library's rand
// first. Throws CliError when the library reports a failure.
void loadExample(const Sketch& sketch);

} // namespace orvenna::bench
