/*
 * Turns a sketch into JSON text and puts that text on disk. formatSketch writes the resolution,
 * the view and the groups, with strokeText gathering the fields of each stroke; floating-point
 * numbers go through floatText or shortestText, which choose a short text that reads back to the
 * same value. writeSketchFile formats everything before it touches the disk, then moves a finished
 * temporary file into place. orientationForSketch serves the step before writing: it rounds a
 * rotation to floats that survive being written and read.
 */
#include "sketch_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

#include "geometry/float_chars.h"
#include "outline_shapes.h"

namespace orvenna {

namespace {

// isDefaultRelief leaves a factor equal to this out of the file, so it has to stay equal to the
// library's own default.
constexpr float kDefaultReliefFactor = 0.025f; // the library's front and back factor

// Negative zero compares equal to 0.0, so signbit is what tells the two apart and keeps the sign
// in the file.
std::string shortestText(double v) {
    if (v == 0.0 && std::signbit(v)) return "-0.0";
    std::string text;
    appendShortest(text, v);
    return text;
}

// The double that text (a number in the "C" locale's form) reads as, correctly rounded.
double parsedDouble(const std::string& text) {
    std::istringstream in(text);
    // A new stream takes the global locale, under which a decimal comma could be expected and
    // "0.5" read as 0.
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    return v;
}

// The shortest text the reader (a double, then rounded to a float) turns back into f.
std::string floatText(float f) {
    if (f == 0.0f && std::signbit(f)) return "-0.0"; // "-0" would be read as the integer 0
    std::string shortest;
    appendShortest(shortest, f);
    // The shortest text of a float is sure to come back when read straight into a float, but the
    // reader rounds twice, to a double and then to a float, and a decimal very near the middle of
    // two floats can land on the wrong one. This repeats the reader's route: for 0.1f, "0.1"
    // passes and is used; a text that fails gives way to the digits of the float widened to a
    // double, which loses nothing.
    if (static_cast<float>(parsedDouble(shortest)) == f) return shortest;
    return shortestText(static_cast<double>(f)); // the float's own value, exactly
}

// Matches on equal floats, with no tolerance. The negated quaternion is the same rotation but does
// not match, and is written as four numbers unless it equals another named view.
std::optional<std::string> namedViewFor(const std::array<float, 4>& q) {
    for (const char* name : {"front", "back", "left", "right", "top", "bottom"}) {
        const auto named = *namedViewOrientation(name);
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i)
            same = same && static_cast<float>(named[i]) == q[i];
        if (same) return std::string(name);
    }
    return std::nullopt;
}

std::string orientationText(const std::array<float, 4>& q) {
    if (auto name = namedViewFor(q)) return "\"" + *name + "\"";
    return "[" + floatText(q[0]) + ", " + floatText(q[1]) + ", " + floatText(q[2]) + ", " + floatText(q[3]) +
           "]";
}

template <std::size_t N> std::string floatList(const std::array<float, N>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i)
        out += (i ? ", " : "") + floatText(v[i]);
    return out + "]";
}

// Expects 0, 1 or 2; whatever is not 0 or 1 comes out as "z".
const char* axisName(std::int32_t axis) { return axis == 0 ? "x" : axis == 1 ? "y" : "z"; }

// The library's default is a mirror switched off, while a fresh SketchMirror is switched on, so a
// default-constructed one is not a default here and gets written.
bool isDefaultMirror(const SketchMirror& m) { return !m.enabled && m.axis == 2 && m.plane == 0.0f; }

// A factor that is unset counts as default, and one dab is enough to make the relief worth
// writing.
bool isDefaultRelief(const SketchRelief& r) {
    return r.dabs.empty() && r.front.value_or(kDefaultReliefFactor) == kDefaultReliefFactor &&
           r.back.value_or(kDefaultReliefFactor) == kDefaultReliefFactor;
}

std::string dabText(const ReliefDab& dab) {
    std::string out = "{\"centre\": [" + shortestText(dab.x) + ", " + shortestText(dab.y) +
                      "], \"radius\": " + shortestText(dab.radius) +
                      ", \"value\": " + floatText(static_cast<float>(dab.value));
    if (dab.flat) out += ", \"profile\": \"flat\"";
    if (dab.erase) out += ", \"erase\": true";
    return out + "}";
}

// Fields are collected first and joined at the end, so that the commas come out right whichever
// optional ones are present. indent is the column of the braces; the fields stand two spaces
// further in.
std::string strokeText(const SketchStroke& s, const std::string& indent) {
    std::vector<std::string> fields;
    std::string points = "\"points\": [";
    for (std::size_t i = 0; i < s.xs.size(); ++i)
        points += (i ? ", [" : "[") + floatText(s.xs[i]) + ", " + floatText(s.ys[i]) + "]";
    fields.push_back(points + "]");
    if (s.orientation != std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f})
        fields.push_back("\"orientation\": " + orientationText(s.orientation));
    if (s.mode != CombineMode::Union)
        fields.push_back(std::string("\"mode\": \"") + combineModeName(s.mode) + "\"");
    if (s.colour)
        fields.push_back("\"colour\": [" + std::to_string((*s.colour)[0]) + ", " +
                         std::to_string((*s.colour)[1]) + ", " + std::to_string((*s.colour)[2]) + "]");
    // Not compared with a default, unlike the depth scale: an offset of 0 has to be written too,
    // or the stroke would inherit the previous one's.
    if (s.depthOffset) fields.push_back("\"depthOffset\": " + floatText(*s.depthOffset));
    if (s.depthScale && *s.depthScale != 1.0f)
        fields.push_back("\"depthScale\": " + floatText(*s.depthScale));
    // The file holds both tilts in one field, so a stroke with just tiltX set is written with 0 as
    // its second number.
    const float tiltX = s.tiltX.value_or(0.0f), tiltY = s.tiltY.value_or(0.0f);
    if (tiltX != 0.0f || tiltY != 0.0f)
        fields.push_back("\"tilt\": [" + floatText(tiltX) + ", " + floatText(tiltY) + "]");
    if (s.thickness && *s.thickness != 0.0f) fields.push_back("\"thickness\": " + floatText(*s.thickness));
    if (s.mirror && !isDefaultMirror(*s.mirror))
        fields.push_back(std::string("\"mirror\": {\"enabled\": ") + (s.mirror->enabled ? "true" : "false") +
                         ", \"axis\": \"" + axisName(s.mirror->axis) +
                         "\", \"plane\": " + floatText(s.mirror->plane) + "}");
    // Past this test there is a dab or a set factor, so the braces below are not left empty.
    if (s.relief && !isDefaultRelief(*s.relief)) {
        std::vector<std::string> parts;
        if (s.relief->front) parts.push_back("\"front\": " + floatText(*s.relief->front));
        if (s.relief->back) parts.push_back("\"back\": " + floatText(*s.relief->back));
        std::string relief = "\"relief\": {";
        for (std::size_t i = 0; i < parts.size(); ++i)
            relief += (i ? ", " : "") + parts[i];
        if (!s.relief->dabs.empty()) {
            relief += std::string(parts.empty() ? "" : ", ") + "\"paint\": [";
            for (std::size_t i = 0; i < s.relief->dabs.size(); ++i)
                relief += (i ? ",\n" + indent + "    " : "\n" + indent + "    ") + dabText(s.relief->dabs[i]);
            relief += "\n" + indent + "  ]";
        }
        fields.push_back(relief + "}");
    }
    std::string out = indent + "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += indent + "  " + fields[i] + (i + 1 < fields.size() ? ",\n" : "\n");
    return out + indent + "}";
}

} // namespace

std::string formatSketch(const Sketch& sketch) {
    std::string out = "{\n";
    // The trailing comma is right because the view is written in every case.
    if (sketch.resolution) out += "  \"resolution\": " + std::to_string(*sketch.resolution) + ",\n";
    const SketchView& view = sketch.view;
    // The view keeps doubles, so it is written as four numbers at double precision and not as a
    // view name, which strokes may use.
    out += "  \"view\": {\"orientation\": [" + shortestText(view.orientation[0]) + ", " +
           shortestText(view.orientation[1]) + ", " + shortestText(view.orientation[2]) + ", " +
           shortestText(view.orientation[3]) + "]";
    if (view.centre)
        out += ", \"centre\": [" + shortestText((*view.centre)[0]) + ", " + shortestText((*view.centre)[1]) +
               ", " + shortestText((*view.centre)[2]) + "]";
    if (view.size) out += ", \"size\": " + shortestText(*view.size);
    out += "},\n  \"groups\": [\n";
    for (std::size_t g = 0; g < sketch.groups.size(); ++g) {
        const SketchGroup& group = sketch.groups[g];
        out += "    {\n      \"offset\": " + floatList(group.offset) +
               ",\n      \"scale\": " + floatText(group.scale) + ",\n      \"strokes\": [";
        for (std::size_t s = 0; s < group.strokes.size(); ++s)
            out += (s ? ",\n" : "\n") + strokeText(group.strokes[s], "        ");
        out += group.strokes.empty() ? "]\n" : "\n      ]\n";
        out += g + 1 < sketch.groups.size() ? "    },\n" : "    }\n";
    }
    return out + "  ]\n}\n";
}

void writeSketchFile(const std::string& path, const Sketch& sketch) {
    const std::string text = formatSketch(sketch);
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "teddy.json" has no parent path; the temporary file then starts as
    // "./.teddy.json.XXXXXX". It stays in the target's folder because rename cannot move a file to
    // another file system.
    if (folder.empty()) folder = ".";
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the X characters in the string itself, so temporary holds the real file
    // name from here on.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw SketchError(path + ": cannot write the file: " + std::strerror(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Saved before close can change errno; EIO stands in when the write stopped without setting
    // one.
    const int writeError = written == text.size() ? 0 : (errno ? errno : EIO);
    // Some file systems report a failed write only at close, so its result counts as much as the
    // writes do.
    const bool closed = ::close(fd) == 0;
    if (writeError != 0 || !closed) {
        std::remove(temporary.c_str());
        throw SketchError(path +
                          ": cannot write the file: " + std::strerror(writeError ? writeError : errno));
    }
    // mkstemp made the file private to its owner; a sketch gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    // rename replaces an existing file in one step, so a reader sees the old sketch or the new
    // one, not a part. On failure errno is saved first, because remove may change it.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw SketchError(path + ": cannot write the file: " + std::strerror(error));
    }
}

std::array<float, 4> orientationForSketch(const std::array<double, 4>& q) {
    // Named views are compared exactly, in doubles, and rounded one component at a time as
    // namedViewFor does, so such a stroke is later written by its view's name.
    for (const char* name : {"front", "back", "left", "right", "top", "bottom"})
        if (*namedViewOrientation(name) == q) {
            const auto named = *namedViewOrientation(name);
            return {static_cast<float>(named[0]), static_cast<float>(named[1]), static_cast<float>(named[2]),
                    static_cast<float>(named[3])};
        }
    // Rounded from a unit quaternion, the floats are one already as the reader counts
    // it (storedOrientation keeps them).
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // For example (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8). All zeros would divide
    // by zero, hence the precondition.
    return storedOrientation({q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm});
}

} // namespace orvenna
