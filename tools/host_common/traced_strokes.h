#pragma once

#include <string>
#include <vector>

#include "image_trace.h"
#include "sketch.h"

namespace orvenna {

// The strokes a traced picture gives, in order: each region outline as a stroke with
// the settings of like (its mode, colour, depth, tilt, thickness, mirror, relief;
// like's outline is not used), each hole as a stroke after its region that carves
// (mode subtract) with like's settings but no relief and a band (thickness) wide
// enough to cut through its region as like inflates it (holeThickness of the hole's
// cut depth and shift with like's depth scale, thickness and tilt), so that the hole
// is a prism of its outline reaching just past the region's solid (at like's depth
// scale made positive, its tilt turned when that was negative). Each
// stroke's place is where followed by " region R" or " hole H"; its outline kind is
// "image region" or "image hole". Throws SketchError starting with where when
// like's mode cannot take the picture: intersection and subtract-from join one
// outline only, and holes cannot be kept in a picture that is carved out (subtract).
std::vector<SketchStroke> tracedStrokes(const TraceResult& traced, const SketchStroke& like,
                                        const std::string& where);

// The text of a sketch file for a person to edit further: one group of the strokes
// as point lists with 4 decimals, with their modes, depth scales and thicknesses where
// these are not the defaults (their other settings are not written), after a // comment line
// for each line of note.
std::string tracedSketchText(const std::vector<SketchStroke>& strokes, const std::vector<std::string>& note);

} // namespace orvenna
