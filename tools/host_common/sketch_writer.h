#pragma once

#include <array>
#include <string>

#include "sketch.h"

namespace orvenna {

// The text of a sketch file that parseSketch reads back to the same record, number for
// number: every float comes back as the same float, every double as the same double
// (a stroke's orientation as the same four floats when the reader keeps them as they
// are, see storedOrientation; written as a view name when it is one of the named
// views). Each stroke is written as its points
// (a circle or ellipse read from a file has been expanded already), its colour and
// depth offset whenever they are set (a stroke that leaves them out would take them
// from the stroke before it) and every other setting that is set and differs from
// the library's default; a setting left at its default is left out. resolution is
// written when set, the view's centre and size when given.
std::string formatSketch(const Sketch& sketch);

// Writes formatSketch(sketch) to path: into a temporary file beside it, renamed into
// place when complete, so that a failure leaves an existing file as it was. Throws
// SketchError naming path when the file cannot be written.
void writeSketchFile(const std::string& path, const Sketch& sketch);

// The orientation to send to the library for a stroke drawn under the view q
// (w, x, y, z; any length but not all zeros), such that a sketch file written with it
// reads back to exactly these floats: a named view (see namedViewOrientation) gives
// its components rounded to floats, any other rotation q made a unit quaternion and
// rounded to floats (which the reader keeps as they are, see storedOrientation).
std::array<float, 4> orientationForSketch(const std::array<double, 4>& q);

} // namespace orvenna
