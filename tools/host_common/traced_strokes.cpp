/*
 * Turns the outlines traced from a picture into sketch strokes, and writes strokes out as sketch
 * text. tracedStrokes copies the settings of one model stroke to each outline, in the order the
 * trace gives them: regions keep those settings, while holes become subtracting strokes with a
 * thickness of their own. tracedSketchText puts note lines on top as comments and writes the
 * points, mode, depth scale and thickness of each stroke.
 */
#include "traced_strokes.h"

#include <algorithm>
#include <cmath>

#include "trimmed_number.h"

namespace orvenna {

namespace {

std::string fixed4(double v) { return trimmedNumber(v, 4); }

} // namespace

std::vector<SketchStroke> tracedStrokes(const TraceResult& traced, const SketchStroke& like,
                                        const std::string& where) {
    std::size_t regionOutlines = 0;
    for (const TracedOutline& o : traced.outlines)
        regionOutlines += o.kind == OutlineKind::Region;
    // Strokes join the group one after another, so under intersection a second region would be cut
    // against the result of the first, and regions that do not overlap would leave nothing. Holes
    // do not count towards the limit.
    if ((like.mode == CombineMode::Intersection || like.mode == CombineMode::SubtractFrom) &&
        regionOutlines > 1)
        throw SketchError(where + ": the picture gives " + std::to_string(regionOutlines) +
                          " outlines, and mode \"" + combineModeName(like.mode) +
                          "\" joins one only: use union or subtract, or a picture of one region");
    // A hole is itself a subtracting stroke, so in a carved-out picture it would take more away
    // instead of leaving material standing.
    if (like.mode == CombineMode::Subtract && traced.holes > 0)
        throw SketchError(where +
                          ": holes cannot be kept when the picture is carved out (mode \"subtract\"): "
                          "leave \"holes\" out");
    const double depthScale = like.depthScale.value_or(1.0f);
    const double thickness = like.thickness.value_or(0.0f);
    std::vector<SketchStroke> strokes;
    for (const TracedOutline& o : traced.outlines) {
        SketchStroke stroke = like;
        stroke.xs.clear();
        stroke.ys.clear();
        for (const Point2& p : o.points) {
            stroke.xs.push_back(static_cast<float>(p.x));
            stroke.ys.push_back(static_cast<float>(p.y));
        }
        if (o.kind == OutlineKind::Region) {
            stroke.where = where + " region " + std::to_string(o.region);
            stroke.outlineKind = "image region";
        } else {
            stroke.where = where + " hole " + std::to_string(o.hole);
            stroke.outlineKind = "image hole";
            stroke.mode = CombineMode::Subtract;
            // Otherwise the solid that cuts the hole would carry the relief copied from the model
            // stroke.
            stroke.relief.reset();
            // Worked out from the model stroke's own signed depth scale and tilts, before the
            // lines below flip them on the copy.
            stroke.thickness = static_cast<float>(holeThickness(o.cutDepth, o.cutShift, depthScale, thickness,
                                                                like.tiltX.value_or(0.0f), like.tiltY.value_or(0.0f)));
            // A band widens a solid only at a positive depth scale: a hole of a region
            // mirrored in depth is mirrored back, its tilt turned with it, which puts its
            // middle where the region's is.
            if (depthScale < 0.0) {
                // With a depth scale of -0.5 and a tiltX of 0.2, the hole gets 0.5 and -0.2. Tilts
                // that are unset stay unset.
                stroke.depthScale = static_cast<float>(-depthScale);
                if (stroke.tiltX) stroke.tiltX = -*stroke.tiltX;
                if (stroke.tiltY) stroke.tiltY = -*stroke.tiltY;
            }
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

std::string tracedSketchText(const std::vector<SketchStroke>& strokes, const std::vector<std::string>& note) {
    std::string out;
    // Each line is taken by copy, so its breaks can be replaced without changing the caller's
    // note.
    for (std::string line : note) {
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' '; // a line break would end the comment
        out += "// " + line + "\n";
    }
    // The strokes stand at the top level here, without the groups array that formatSketch writes.
    out += "{\n  \"strokes\": [\n";
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        const SketchStroke& stroke = strokes[s];
        out += "    {\n      \"points\": [";
        for (std::size_t i = 0; i < stroke.xs.size(); ++i) {
            // Six points to a line: the break comes before points 6, 12 and so on, so 8 points
            // give lines of 6 and 2.
            out += i == 0 ? "" : i % 6 == 0 ? ",\n                 " : ", ";
            out += "[" + fixed4(stroke.xs[i]) + ", " + fixed4(stroke.ys[i]) + "]";
        }
        out += "]";
        if (stroke.mode != CombineMode::Union)
            out += std::string(",\n      \"mode\": \"") + combineModeName(stroke.mode) + "\"";
        if (stroke.depthScale && *stroke.depthScale != 1.0f)
            out += ",\n      \"depthScale\": " + fixed4(*stroke.depthScale);
        if (stroke.thickness && *stroke.thickness != 0.0f)
            out += ",\n      \"thickness\": " + fixed4(*stroke.thickness);
        out += std::string("\n    }") + (s + 1 < strokes.size() ? "," : "") + "\n";
    }
    out += "  ]\n}\n";
    return out;
}

} // namespace orvenna
