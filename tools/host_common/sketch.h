#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvenna {

// A sketch file that could not be read or does not describe a sketch. The message
// names the file (when there is one), the place in it and what is wrong, e.g.
// "teddy.json: groups[0].strokes[2].mode: unknown combine mode "unoin" ...".
class SketchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How a stroke joins what its group held before it; the values are the library's
// combine modes.
enum class CombineMode : std::int32_t { Union = 0, Intersection = 1, Subtract = 2, SubtractFrom = 3 };

// The name a sketch file uses for a mode: "union", "intersection", "subtract",
// "subtract-from".
const char* combineModeName(CombineMode mode);

// One dab of painted relief, in the stroke's own coordinates: value at the centre;
// a dome falls to 0 at the radius (value * (1 - (d / radius)^2)), a flat dab keeps the
// value out to the radius. A dab that erases takes its amount off what the dabs before
// it painted, towards 0 and never past it (its value's sign does not matter).
struct ReliefDab {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    double value = 0.0;
    bool flat = false;
    bool erase = false;

    bool operator==(const ReliefDab&) const = default;
};

// Relief of a stroke: the two factors (left to the library when absent) and the dabs.
struct SketchRelief {
    std::optional<float> front;
    std::optional<float> back;
    std::vector<ReliefDab> dabs;
};

// The mirror twin of a stroke. plane is where the mirror plane lies on the axis
// (0 = x, 1 = y, 2 = z); the library takes twice that value.
struct SketchMirror {
    bool enabled = true;
    std::int32_t axis = 2;
    float plane = 0.0f;
};

// One stroke: its outline (already expanded from a circle or ellipse), the view it
// was drawn under and the settings the file gives. Settings left out of the file stay
// empty and are not sent, so the library's own rules apply (a new stroke takes colour
// and depth offset from the stroke before it; everything else starts at its default).
struct SketchStroke {
    std::string where;       // its place in the file, e.g. "groups[0].strokes[1]" (for a traced
                             // picture's outline: "groups[0].strokes[1].image region 0")
    std::string outlineKind; // "points", "circle", "ellipse", "image region" or "image hole"
    std::vector<float> xs;
    std::vector<float> ys;
    std::array<float, 4> orientation{1.0f, 0.0f, 0.0f, 0.0f}; // w, x, y, z (storedOrientation)
    CombineMode mode = CombineMode::Union;
    std::optional<std::array<std::int32_t, 3>> colour; // 0..255
    std::optional<float> depthOffset;
    std::optional<float> depthScale;
    std::optional<float> tiltX;
    std::optional<float> tiltY;
    std::optional<float> thickness;
    std::optional<SketchMirror> mirror;
    std::optional<SketchRelief> relief;
};

struct SketchGroup {
    std::array<float, 3> offset{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    std::vector<SketchStroke> strokes;
};

// The view to render from: an orientation (world to view, like a stroke's) and, when
// given, the centre and size handed to the library's drawing; otherwise the picture
// is fitted to the mesh.
struct SketchView {
    std::array<double, 4> orientation{1.0, 0.0, 0.0, 0.0};
    std::optional<std::array<double, 3>> centre;
    std::optional<double> size;
};

struct Sketch {
    std::optional<std::int32_t> resolution; // lattice cells per unit, 1..1000
    std::vector<SketchGroup> groups;        // at least one
    SketchView view;
};

// Reads a sketch from JSON text (comments allowed). Every field is checked before
// anything is returned: an unknown or repeated field, a wrong type, a value out of
// range, an outline of fewer than 3 points is a SketchError whose message starts
// with the field's place ("groups[1].strokes[0].colour: ..."); bad JSON gives the
// parser's line and column. A stroke given as "image" is traced (traceImageFile) and
// becomes the strokes of its outlines (tracedStrokes); a relative picture path is
// taken from folder (from the current folder when folder is empty), and a picture
// that cannot be traced is a SketchError naming the stroke and the picture's path.
Sketch parseSketch(const std::string& text, const std::string& folder = "");

// The largest sketch file read.
inline constexpr std::size_t kMaxSketchBytes = 64u * 1024u * 1024u;

// Reads and parses the file at path, pictures taken from the file's own folder. Only
// a regular file is read (a folder, a FIFO or a device gets a message unread), and no
// more than kMaxSketchBytes + 1 bytes of it. Throws SketchError naming path: the file
// cannot be read or is too large, or its content is not a sketch (the message of
// parseSketch).
Sketch readSketchFile(const std::string& path);

// The orientation a stroke keeps of a rotation (w, x, y, z) read from a file: made a
// unit quaternion in double precision unless its length is within 1e-6 of 1 already
// (as that of four floats rounded from a unit quaternion is), then each component
// rounded to a float. So four such floats, written exactly, read back as themselves.
// q must not be all zeros.
std::array<float, 4> storedOrientation(const std::array<double, 4>& q);

// Total number of strokes over all groups.
std::size_t strokeCount(const Sketch& sketch);

} // namespace orvenna
