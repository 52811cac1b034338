#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "designer_library.h"
#include "sketch.h"

namespace orvenna {

// The library failed while a sketch was built into it: it set its error flag or made
// no solid of an outline. The message names the place in the sketch, e.g.
// "groups[0].strokes[2]: the library made no solid of this outline (...)".
class SketchLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds one stroke to the current group of the library, after its current stroke, as
// a sketch file describes it: AddStroke under the stroke's orientation; then, when
// resolution is given (the sketch's, for the first stroke of a group), SetResolution;
// then the stroke's settings (applyStrokeSettings). Throws SketchLoadError when the
// library makes no solid of the outline (the shape count does not grow) or sets its
// error flag; the stroke may then be half set up.
void addSketchStroke(const DesignerApi& api, const SketchStroke& stroke,
                     std::optional<std::int32_t> resolution);

// Sends the settings the stroke has to the library's current stroke, in this order:
// combine mode, colour, depth offset and scale, tilt, thickness, mirror (axis, plane
// as the library counts it, on or off), relief factors and the painted cells
// (paintReliefCells on the library's raster size). Settings left unset are not sent.
// Throws SketchLoadError when the library sets its error flag or gives a painted
// stroke no relief raster.
void applyStrokeSettings(const DesignerApi& api, const SketchStroke& stroke);

// What most likely made the library refuse a stroke or a build, for a library that
// cannot give its own reason (see libraryReason): a surface too large for its work limit (causes names what can make it so, e.g. "the outline is too large for
// the resolution"), else memory running out. Reads the limit with GetWorkLimit.
std::string workLimitRefusal(const DesignerApi& api, const std::string& causes);

// Builds the sketch in the library, through its commands only: a fresh scene, one
// group per sketch group (transform set), and for each stroke addSketchStroke (the
// sketch's resolution with the first stroke of each group, so that the later strokes
// start on that lattice). Only the previews are built. beforeStroke (may be empty) is
// called before each stroke with the number done so far and the total. Ends with
// group 0 current. Throws SketchLoadError.
void buildSketch(
    const DesignerApi& api, const Sketch& sketch,
    const std::function<void(std::size_t done, std::size_t total, const SketchStroke& next)>& beforeStroke);

} // namespace orvenna
