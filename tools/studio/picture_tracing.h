#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image_trace.h"
#include "sketch.h"

namespace orvenna {

// A picture being traced in the studio before its outlines become strokes: the file,
// the settings the person chose, and what the tracer made of them.
struct PictureTrace {
    std::string path;
    std::optional<double> threshold; // 0..255; empty: automatic (Otsu's method)
    bool invert = false;
    bool holes = false;
    TraceResult result;  // the outlines; none when the tracing failed
    std::string failure; // the tracer's message when it failed, else ""
    std::optional<TraceError::Kind> failureKind;
};

// Traces trace.path with trace's settings (the tracer's other options at their
// defaults) into trace.result, or empties it and keeps the tracer's message and kind
// in trace.failure and trace.failureKind. Returns whether outlines came out.
bool retracePicture(PictureTrace& trace);

// Whether the failure is the file's (it cannot be read, or is no picture the tracer
// takes), so that no setting can help.
bool failedForTheFile(const PictureTrace& trace);

// The strokes that adding the traced picture makes, in order, as a sketch's image
// stroke gives them (tracedStrokes): each region's outline with like's settings and
// orientation, each hole after its region carving through it; their places in
// messages start with the picture's file name. Every setting is filled in as the
// studio's document keeps strokes (a hole's relief: the library's default factors).
// Empty when the trace has no outlines.
std::vector<SketchStroke> tracedPictureStrokes(const PictureTrace& trace, const SketchStroke& like);

} // namespace orvenna
