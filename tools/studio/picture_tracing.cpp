/*
 * Runs the tracer on a picture with the chosen settings, keeps its outcome in the trace and turns
 * that into strokes. retracePicture must come first, as the other functions only read what it
 * left.
 */
#include "picture_tracing.h"

#include <filesystem>

#include "document.h"
#include "traced_strokes.h"

namespace orvenna {

bool retracePicture(PictureTrace& trace) {
    TraceOptions options;
    options.threshold = trace.threshold;
    options.invert = trace.invert;
    options.holes = trace.holes;
    // The former outcome goes before the attempt, so a tracer that throws leaves no outlines of
    // older settings behind.
    trace.result = TraceResult{};
    trace.failure.clear();
    trace.failureKind.reset();
    try {
        trace.result = traceImageFile(trace.path, options);
    } catch (const TraceError& e) {
        trace.failure = e.what();
        trace.failureKind = e.kind();
    }
    return !trace.result.outlines.empty();
}

bool failedForTheFile(const PictureTrace& trace) {
    return trace.failureKind == TraceError::Kind::Unreadable ||
           trace.failureKind == TraceError::Kind::BadPicture;
}

std::vector<SketchStroke> tracedPictureStrokes(const PictureTrace& trace, const SketchStroke& like) {
    if (trace.result.outlines.empty()) return {};
    SketchGroup strokes;
    strokes.strokes =
        tracedStrokes(trace.result, like, std::filesystem::path(trace.path).filename().string());
    fillStrokeSettings(strokes);
    return strokes.strokes;
}

} // namespace orvenna
