/*
 * Turns JSON text into a Sketch and stops at the first problem with a SketchError, which for a bad
 * value starts with its place, such as groups[1].strokes[0].circle.radius. FieldPlaces watches for
 * repeated fields while the text is parsed; after that the read functions walk down the tree,
 * extending the place string at each level. Each object is wrapped in an ObjectFields, which
 * refuses unknown names before any value is read. An image stroke is traced from its picture
 * during this walk and its result takes the place of the entry. Reading from a file adds the
 * sketch's folder for relative picture paths and puts the file's path in front of messages.
 */
#include "sketch.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "file_bytes.h"
#include "image_trace.h"
#include "outline_shapes.h"
#include "traced_strokes.h"

namespace orvenna {

namespace {

using nlohmann::json;

// Upper bound on the points a circle or ellipse may ask for: far beyond any useful
// outline, low enough that a typing slip cannot ask for gigabytes.
constexpr std::int64_t kMaxShorthandPoints = 10000;

// How far from 1 the length of a stroke's rotation may be for it to count as a unit
// quaternion already (floats rounded from a unit quaternion are within about 1.2e-7).
constexpr double kUnitLengthTolerance = 1e-6;

// Throws in every case, so code after a failed check can rely on the value. Being [[noreturn]], it
// also lets readMode end without a return statement. An empty place leaves out the prefix.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw SketchError(where.empty() ? what : where + ": " + what);
}

// The root object's place is empty, so its fields read "view" rather than ".view".
std::string field(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

// Indices count from 0: the third stroke is strokes[2].
std::string element(const std::string& where, std::size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

const char* kindOf(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "a list";
    case json::value_t::string:
        return "a text";
    case json::value_t::boolean:
        return "true or false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    default:
        return "something else";
    }
}

[[noreturn]] void wrongType(const json& j, const std::string& where, const char* expected) {
    fail(where, std::string("expected ") + expected + ", found " + kindOf(j));
}

double readNumber(const json& j, const std::string& where) {
    if (!j.is_number()) wrongType(j, where, "a number");
    return j.get<double>();
}

// A number that the library receives as a 32-bit float.
float readFloat(const json& j, const std::string& where) {
    const double v = readNumber(j, where);
    // Checked before the cast, since converting a double beyond the float range is undefined in
    // C++. FLT_MAX is about 3.4e38, so 1e39 is refused.
    if (!(std::fabs(v) <= FLT_MAX)) fail(where, "the number is too large");
    return static_cast<float>(v);
}

std::int64_t readInteger(const json& j, const std::string& where, std::int64_t low, std::int64_t high) {
    if (!j.is_number()) wrongType(j, where, "a whole number");
    // The JSON library stores 3.0 as a floating-point number, so it is refused here although its
    // value is whole.
    if (!j.is_number_integer()) fail(where, "expected a whole number, found " + j.dump());
    const std::string range =
        "must be between " + std::to_string(low) + " and " + std::to_string(high) + ", found ";
    // Compared as unsigned first, because a value above the signed 64-bit range would turn
    // negative in the conversion below: 18446744073709551615 would be reported as -1. The cast of
    // high relies on high not being negative.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        fail(where, range + std::to_string(j.get<std::uint64_t>()));
    const std::int64_t v = j.get<std::int64_t>();
    if (v < low || v > high) fail(where, range + std::to_string(v));
    return v;
}

bool readBoolean(const json& j, const std::string& where) {
    if (!j.is_boolean()) wrongType(j, where, "true or false");
    return j.get<bool>();
}

std::string readText(const json& j, const std::string& where) {
    if (!j.is_string()) wrongType(j, where, "a text");
    return j.get<std::string>();
}

const json& readList(const json& j, const std::string& where) {
    if (!j.is_array()) wrongType(j, where, "a list");
    return j;
}

template <std::size_t N> std::array<double, N> readNumbers(const json& j, const std::string& where) {
    // Keeps expected[N] inside the table, which has texts for 2, 3 and 4 only.
    static_assert(N >= 2 && N <= 4);
    static const char* const expected[] = {"", "", "a list of 2 numbers", "a list of 3 numbers",
                                           "a list of 4 numbers"};
    if (!j.is_array()) wrongType(j, where, expected[N]);
    if (j.size() != N)
        fail(where, std::string("expected ") + expected[N] + ", found " + std::to_string(j.size()));
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = readNumber(j[i], element(where, i));
        // Holds the values to the float range although they are returned as doubles, so callers
        // can cast them to float without a check of their own.
        if (!(std::fabs(out[i]) <= FLT_MAX)) fail(element(where, i), "the number is too large");
    }
    return out;
}

// A number as a person writes it ("0.035").
std::string shortText(double v) {
    char text[32];
    // %g gives six significant digits without trailing zeros; even -1.23457e-308 has only 13
    // characters, so the buffer is large enough.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

double readPositive(const json& j, const std::string& where) {
    const double v = readNumber(j, where);
    if (!(v > 0.0)) fail(where, "must be greater than 0");
    if (!(v <= FLT_MAX)) fail(where, "the number is too large");
    return v;
}

// The fields of one JSON object, checked against the names it may have.
class ObjectFields {
  public:
    // Checking the names first means that a misspelt optional field, such as "color" for "colour",
    // is reported instead of being silently ignored. A new field has to be added to the caller's
    // known list, or it is refused here.
    ObjectFields(const json& j, std::string where, std::initializer_list<const char*> known)
        : object_(j), where_(std::move(where)) {
        // Only the root has an empty place, so the message calls it "the sketch".
        if (!j.is_object()) wrongType(j, where_.empty() ? "the sketch" : where_, "an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false;
            for (const char* name : known)
                found = found || it.key() == name;
            if (found) continue;
            std::string names;
            for (const char* name : known)
                names += std::string(names.empty() ? "" : ", ") + name;
            fail(field(where_, it.key()), "unknown field (known here: " + names + ")");
        }
    }

    // Null means that the field is absent. A field written as null in the file is still found, and
    // its reader decides what to do with it: readRelief accepts it, readNumber refuses it.
    const json* find(const char* key) const {
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    const json& require(const char* key) const {
        const json* j = find(key);
        if (j == nullptr)
            fail(where_.empty() ? "the sketch" : where_, std::string("the field \"") + key + "\" is missing");
        return *j;
    }
    std::string at(const char* key) const { return field(where_, key); }
    const std::string& where() const { return where_; }

  private:
    // Refers to the caller's JSON, which must outlive this object. The pointers and references
    // from find and require point into that same JSON.
    const json& object_;
    std::string where_;
};

// Takes a view name or four numbers, w first. The result need not have length 1; callers pass it
// through unitQuaternion or storedOrientation.
std::array<double, 4> readOrientation(const json& j, const std::string& where) {
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        auto q = namedViewOrientation(name);
        if (!q) fail(where, "unknown view \"" + name + "\" (known views: " + namedViewList() + ")");
        return *q;
    }
    if (!j.is_array()) wrongType(j, where, "a list [w, x, y, z] or a view name");
    const auto q = readNumbers<4>(j, where);
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero length would make the later normalisation divide by zero. The squares cannot overflow
    // a double, because readNumbers has limited each number to the float range.
    if (!(norm > 0.0)) fail(where, "a rotation cannot be all zeros");
    return q;
}

// The library turns exactly only by a unit quaternion (it never normalises one);
// written with a few decimals a rotation is not quite one.
std::array<double, 4> unitQuaternion(const std::array<double, 4>& q) {
    // Divides without a check, so q must not be all zeros. [0, 3, 0, 4] has length 5 and becomes
    // [0, 0.6, 0, 0.8].
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm};
}

// Inside a circle or ellipse "points" is a count, not a list of points. The perimeter matters only
// when the count is left out.
int readPointCount(const ObjectFields& fields, double perimeter) {
    const json* n = fields.find("points");
    if (n == nullptr) return defaultOutlinePointCount(perimeter);
    return static_cast<int>(readInteger(*n, fields.at("points"), 3, kMaxShorthandPoints));
}

// Reads the stroke's outline, unless it is a picture (the caller traces it).
void readOutline(const ObjectFields& fields, SketchStroke& stroke) {
    const json* points = fields.find("points");
    const json* circle = fields.find("circle");
    const json* ellipse = fields.find("ellipse");
    const json* image = fields.find("image");
    // Counts the outline fields present, whatever their values: "circle": null counts as given.
    const int given = (points != nullptr) + (circle != nullptr) + (ellipse != nullptr) + (image != nullptr);
    if (given != 1)
        fail(fields.where(), given == 0
                                 ? "the outline is missing: give \"points\", \"circle\", \"ellipse\" "
                                   "or \"image\""
                                 : "give only one of \"points\", \"circle\", \"ellipse\" and \"image\"");
    if (image != nullptr) return;
    if (points != nullptr) {
        const std::string where = fields.at("points");
        readList(*points, where);
        // Points are checked before their number, so a list of two with a malformed second point
        // reports that point, not the short list.
        for (std::size_t i = 0; i < points->size(); ++i) {
            const auto p = readNumbers<2>((*points)[i], element(where, i));
            stroke.xs.push_back(static_cast<float>(p[0]));
            stroke.ys.push_back(static_cast<float>(p[1]));
        }
        if (points->size() < 3)
            fail(where, "an outline needs at least 3 points, this one has " + std::to_string(points->size()));
        stroke.outlineKind = "points";
        return;
    }
    Outline outline;
    if (circle != nullptr) {
        ObjectFields c(*circle, fields.at("circle"), {"centre", "radius", "points"});
        const auto centre = readNumbers<2>(c.require("centre"), c.at("centre"));
        const double r = readPositive(c.require("radius"), c.at("radius"));
        // A circle is an ellipse with two equal radii and angle 0, so both shapes share one way of
        // placing points.
        outline = ellipseOutline(centre[0], centre[1], r, r, 0.0, readPointCount(c, ellipsePerimeter(r, r)));
        stroke.outlineKind = "circle";
    } else {
        ObjectFields e(*ellipse, fields.at("ellipse"), {"centre", "radii", "angle", "points"});
        const auto centre = readNumbers<2>(e.require("centre"), e.at("centre"));
        const auto radii = readNumbers<2>(e.require("radii"), e.at("radii"));
        // readNumbers has already refused sizes beyond the float range, so only the sign is left
        // to check.
        for (std::size_t i = 0; i < 2; ++i)
            if (!(radii[i] > 0.0)) fail(element(e.at("radii"), i), "must be greater than 0");
        const double angle = e.find("angle") ? readNumber(*e.find("angle"), e.at("angle")) : 0.0;
        outline = ellipseOutline(centre[0], centre[1], radii[0], radii[1], angle,
                                 readPointCount(e, ellipsePerimeter(radii[0], radii[1])));
        stroke.outlineKind = "ellipse";
    }
    stroke.xs = std::move(outline.xs);
    stroke.ys = std::move(outline.ys);
}

CombineMode readMode(const json& j, const std::string& where) {
    const std::string name = readText(j, where);
    // Matches against combineModeName, so the spelling lives in one place. A new mode must be
    // added to this list and to the message below, or its name is refused.
    for (CombineMode mode :
         {CombineMode::Union, CombineMode::Intersection, CombineMode::Subtract, CombineMode::SubtractFrom})
        if (name == combineModeName(mode)) return mode;
    fail(where,
         "unknown combine mode \"" + name + "\" (known modes: union, intersection, subtract, subtract-from)");
}

// Each field is optional; one left out keeps the value that SketchMirror starts with.
SketchMirror readMirror(const json& j, const std::string& where) {
    ObjectFields fields(j, where, {"enabled", "axis", "plane"});
    SketchMirror mirror;
    if (const json* on = fields.find("enabled")) mirror.enabled = readBoolean(*on, fields.at("enabled"));
    if (const json* axis = fields.find("axis")) {
        const std::string name = readText(*axis, fields.at("axis"));
        if (name == "x")
            mirror.axis = 0;
        else if (name == "y")
            mirror.axis = 1;
        else if (name == "z")
            mirror.axis = 2;
        else
            fail(fields.at("axis"), "unknown axis \"" + name + "\" (known axes: x, y, z)");
    }
    if (const json* plane = fields.find("plane")) {
        const float p = readFloat(*plane, fields.at("plane"));
        // Mirroring in a plane at p maps x to 2p - x, so twice the plane must also fit in a float.
        // 2e38 fits, but 4e38 does not, so 2e38 is refused.
        if (!std::isfinite(2.0f * p)) fail(fields.at("plane"), "the number is too large");
        mirror.plane = p;
    }
    return mirror;
}

ReliefDab readDab(const json& j, const std::string& where) {
    ObjectFields fields(j, where, {"centre", "radius", "value", "profile", "erase"});
    ReliefDab dab;
    const auto centre = readNumbers<2>(fields.require("centre"), fields.at("centre"));
    dab.x = centre[0];
    dab.y = centre[1];
    dab.radius = readPositive(fields.require("radius"), fields.at("radius"));
    dab.value = readFloat(fields.require("value"), fields.at("value"));
    if (const json* profile = fields.find("profile")) {
        const std::string name = readText(*profile, fields.at("profile"));
        if (name == "flat")
            dab.flat = true;
        else if (name != "dome")
            fail(fields.at("profile"), "unknown profile \"" + name + "\" (known: dome, flat)");
    }
    if (const json* erase = fields.find("erase")) dab.erase = readBoolean(*erase, fields.at("erase"));
    return dab;
}

// null and the text "none" both give no relief, while an empty object gives a relief with the
// initial values of SketchRelief and no dabs.
std::optional<SketchRelief> readRelief(const json& j, const std::string& where) {
    if (j.is_null()) return std::nullopt;
    if (j.is_string()) {
        if (j.get<std::string>() != "none")
            fail(where, "expected an object or \"none\", found \"" + j.get<std::string>() + "\"");
        return std::nullopt;
    }
    ObjectFields fields(j, where, {"front", "back", "paint"});
    SketchRelief relief;
    if (const json* f = fields.find("front")) relief.front = readFloat(*f, fields.at("front"));
    if (const json* b = fields.find("back")) relief.back = readFloat(*b, fields.at("back"));
    if (const json* paint = fields.find("paint")) {
        readList(*paint, fields.at("paint"));
        for (std::size_t i = 0; i < paint->size(); ++i)
            relief.dabs.push_back(readDab((*paint)[i], element(fields.at("paint"), i)));
    }
    return relief;
}

// The picture of an "image" stroke and how to trace it; a relative path is taken
// from folder.
struct PictureSource {
    std::string path;
    TraceOptions options;
};

PictureSource readPictureSource(const json& j, const std::string& where, const std::string& folder) {
    ObjectFields fields(
        j, where,
        {"file", "channel", "threshold", "invert", "holes", "minArea", "scale", "offset", "spacing"});
    PictureSource source;
    const std::string file = readText(fields.require("file"), fields.at("file"));
    if (file.empty()) fail(fields.at("file"), "the picture's file name is empty");
    std::filesystem::path path(file);
    // With the folder "art", the file "leaf.png" is looked up inside "art", whatever the working
    // directory. An absolute path, or any path when the folder is empty, stays as written.
    if (path.is_relative() && !folder.empty()) path = std::filesystem::path(folder) / path;
    source.path = path.string();
    TraceOptions& o = source.options;
    if (const json* c = fields.find("channel")) {
        const std::string name = readText(*c, fields.at("channel"));
        bool known = false;
        // Works like readMode: the names come from maskChannelName, and a channel missing from
        // this list cannot be chosen.
        for (MaskChannel channel : {MaskChannel::Automatic, MaskChannel::Brightness, MaskChannel::Alpha})
            if (name == maskChannelName(channel)) {
                o.channel = channel;
                known = true;
            }
        if (!known)
            fail(fields.at("channel"),
                 "unknown channel \"" + name + "\" (known: automatic, brightness, alpha)");
    }
    if (const json* t = fields.find("threshold")) {
        o.threshold = readNumber(*t, fields.at("threshold"));
        // Both ends are allowed.
        if (!(*o.threshold >= 0.0 && *o.threshold <= 255.0))
            fail(fields.at("threshold"), "must be between 0 and 255");
    }
    if (const json* i = fields.find("invert")) o.invert = readBoolean(*i, fields.at("invert"));
    if (const json* h = fields.find("holes")) o.holes = readBoolean(*h, fields.at("holes"));
    if (const json* a = fields.find("minArea")) {
        o.minArea = readNumber(*a, fields.at("minArea"));
        if (!(*o.minArea >= 0.0 && *o.minArea <= FLT_MAX))
            fail(fields.at("minArea"), "must be 0 or more (pixels)");
    }
    if (const json* sc = fields.find("scale")) o.scale = readPositive(*sc, fields.at("scale"));
    if (const json* off = fields.find("offset")) {
        const auto offset = readNumbers<2>(*off, fields.at("offset"));
        o.offset = {offset[0], offset[1]};
    }
    if (const json* sp = fields.find("spacing")) {
        o.spacing = readNumber(*sp, fields.at("spacing"));
        // The lower limit is the tracer's own constant, and the message prints it through
        // shortText, so the two stay in step when it changes.
        if (!(o.spacing >= kTraceMinPointDistance && o.spacing <= 1.0))
            fail(fields.at("spacing"), "must be between " + shortText(kTraceMinPointDistance) + " and 1");
    }
    return source;
}

// One stroke of the file: the stroke itself, or the strokes of a traced picture.
std::vector<SketchStroke> readStroke(const json& j, const std::string& where, const std::string& folder) {
    ObjectFields fields(j, where,
                        {"points", "circle", "ellipse", "image", "orientation", "mode", "colour",
                         "depthOffset", "depthScale", "tilt", "thickness", "mirror", "relief"});
    SketchStroke stroke;
    stroke.where = where;
    // Comes first, so a missing or doubled outline is reported ahead of mistakes in the other
    // known fields. For a picture it leaves the points empty.
    readOutline(fields, stroke);
    if (const json* q = fields.find("orientation")) {
        stroke.orientation = storedOrientation(readOrientation(*q, fields.at("orientation")));
    }
    if (const json* m = fields.find("mode")) stroke.mode = readMode(*m, fields.at("mode"));
    if (const json* c = fields.find("colour")) {
        // Checked here rather than with readList, so that the message can say what the list should
        // hold.
        if (!c->is_array())
            wrongType(*c, fields.at("colour"), "a list [red, green, blue] of whole numbers 0..255");
        if (c->size() != 3)
            fail(fields.at("colour"), "expected 3 whole numbers 0..255, found " + std::to_string(c->size()));
        std::array<std::int32_t, 3> rgb{};
        for (std::size_t i = 0; i < 3; ++i)
            rgb[i] = static_cast<std::int32_t>(readInteger((*c)[i], element(fields.at("colour"), i), 0, 255));
        stroke.colour = rgb;
    }
    if (const json* d = fields.find("depthOffset"))
        stroke.depthOffset = readFloat(*d, fields.at("depthOffset"));
    if (const json* s = fields.find("depthScale")) {
        stroke.depthScale = readFloat(*s, fields.at("depthScale"));
        // Tests the float, not the number in the file: 1e-60 is not 0 as a double but rounds to 0
        // as a float, and is refused too. Negative scales pass.
        if (*stroke.depthScale == 0.0f) fail(fields.at("depthScale"), "must not be 0");
    }
    if (const json* t = fields.find("tilt")) {
        const auto tilt = readNumbers<2>(*t, fields.at("tilt"));
        stroke.tiltX = static_cast<float>(tilt[0]);
        stroke.tiltY = static_cast<float>(tilt[1]);
    }
    if (const json* t = fields.find("thickness")) {
        stroke.thickness = readFloat(*t, fields.at("thickness"));
        // 0 is allowed.
        if (*stroke.thickness < 0.0f) fail(fields.at("thickness"), "must not be negative");
    }
    if (const json* m = fields.find("mirror")) stroke.mirror = readMirror(*m, fields.at("mirror"));
    if (const json* r = fields.find("relief")) stroke.relief = readRelief(*r, fields.at("relief"));
    // Pictures are handled last, because tracedStrokes is given the stroke with its other fields,
    // such as mode and colour, already filled in.
    const json* image = fields.find("image");
    if (image == nullptr) return {stroke};
    const PictureSource source = readPictureSource(*image, fields.at("image"), folder);
    TraceResult traced;
    try {
        traced = traceImageFile(source.path, source.options);
    } catch (const TraceError& e) {
        // Rethrown as a SketchError with the place of the image field, so a picture that cannot be
        // traced is reported like any other bad value.
        fail(fields.at("image"), e.what());
    }
    return tracedStrokes(traced, stroke, fields.at("image"));
}

std::vector<SketchStroke> readStrokes(const json& j, const std::string& where, const std::string& folder) {
    readList(j, where);
    std::vector<SketchStroke> strokes;
    // One entry can give several strokes, so positions in the result may differ from indices in
    // the file: if entry 0 traces to three strokes, the stroke of entry 1 lands at position 3. The
    // vector that readStroke returns lives until the inner loop ends, so its strokes can be moved
    // out.
    for (std::size_t i = 0; i < j.size(); ++i)
        for (SketchStroke& s : readStroke(j[i], element(where, i), folder))
            strokes.push_back(std::move(s));
    return strokes;
}

// "strokes" must be present but may be an empty list; offset and scale are optional.
SketchGroup readGroup(const json& j, const std::string& where, const std::string& folder) {
    ObjectFields fields(j, where, {"offset", "scale", "strokes"});
    SketchGroup group;
    if (const json* o = fields.find("offset")) {
        const auto offset = readNumbers<3>(*o, fields.at("offset"));
        for (std::size_t i = 0; i < 3; ++i)
            group.offset[i] = static_cast<float>(offset[i]);
    }
    if (const json* s = fields.find("scale"))
        group.scale = static_cast<float>(readPositive(*s, fields.at("scale")));
    group.strokes = readStrokes(fields.require("strokes"), fields.at("strokes"), folder);
    return group;
}

SketchView readView(const json& j, const std::string& where) {
    ObjectFields fields(j, where, {"orientation", "centre", "size"});
    SketchView view;
    if (const json* q = fields.find("orientation"))
        view.orientation = unitQuaternion(readOrientation(*q, fields.at("orientation")));
    if (const json* c = fields.find("centre")) view.centre = readNumbers<3>(*c, fields.at("centre"));
    if (const json* s = fields.find("size")) view.size = readPositive(*s, fields.at("size"));
    return view;
}

// While the text is parsed: the place of the value being read, so that a field
// given twice in one object (which the JSON reader would silently overwrite) is
// reported with its place.
class FieldPlaces {
  public:
    // The JSON library calls this for each event while parsing, and returning true keeps the
    // value. In {"a": [5, {"b": 1, "b": 2}]} the second "b" arrives with three frames open (key a,
    // index 1, key b), so the error names a[1].b.
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
            frames_.push_back({false, 0, {}, {}});
            break;
        case json::parse_event_t::array_start:
            frames_.push_back({true, 0, {}, {}});
            break;
        case json::parse_event_t::key: {
            Frame& frame = frames_.back();
            frame.key = parsed.get<std::string>();
            // frame.key is set before this check, because place() builds the message from it.
            if (!frame.keys.insert(frame.key).second) fail(place(), "the field is given twice");
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            // The frame goes first: the object or list just closed is itself a value of the
            // enclosing one, and it is that one's index which must move on.
            frames_.pop_back();
            valueDone();
            break;
        case json::parse_event_t::value:
            valueDone();
            break;
        }
        return true;
    }

  private:
    // An open object or list. index is the position of the element being read and is used for
    // lists; key and keys, the current name and the names seen so far, are used for objects.
    struct Frame {
        bool array;
        std::size_t index;
        std::string key;
        std::set<std::string> keys;
    };

    void valueDone() {
        // Values inside an object move no index, and after the outermost value no frame is left.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    std::string place() const {
        std::string where;
        for (const Frame& f : frames_)
            where = f.array ? element(where, f.index) : field(where, f.key);
        return where;
    }

    // Outermost first, the order in which place() joins the parts.
    std::vector<Frame> frames_;
};

} // namespace

const char* combineModeName(CombineMode mode) {
    switch (mode) {
    case CombineMode::Union:
        return "union";
    case CombineMode::Intersection:
        return "intersection";
    case CombineMode::Subtract:
        return "subtract";
    case CombineMode::SubtractFrom:
        return "subtract-from";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return "unknown";
}

Sketch parseSketch(const std::string& text, const std::string& folder) {
    json root;
    try {
        FieldPlaces places;
        root = json::parse(text, std::ref(places), true, true);
    } catch (const json::exception& e) {
        // A syntax error, and also a number too large for a double (out_of_range).
        std::string what = e.what();
        // The library's messages start with a tag such as "[json.exception.parse_error.101] ";
        // only the text after it is kept. A message of another form stays whole.
        const std::size_t end = what.find("] ");
        if (what.rfind("[json.exception", 0) == 0 && end != std::string::npos) what = what.substr(end + 2);
        throw SketchError("not valid JSON: " + what);
    }
    ObjectFields fields(root, "", {"resolution", "view", "groups", "strokes"});
    Sketch sketch;
    if (const json* r = fields.find("resolution"))
        sketch.resolution = static_cast<std::int32_t>(readInteger(*r, "resolution", 1, 1000));
    if (const json* v = fields.find("view")) sketch.view = readView(*v, "view");
    const json* groups = fields.find("groups");
    const json* strokes = fields.find("strokes");
    // Equal means both are given or neither is; the pointer then tells which message fits.
    if ((groups != nullptr) == (strokes != nullptr))
        fail("the sketch", groups ? "give either \"groups\" or \"strokes\", not both"
                                  : "there are no strokes: give \"strokes\" (one group) or \"groups\"");
    if (strokes != nullptr) {
        // A plain list of strokes becomes one group with the initial offset and scale, so users of
        // a Sketch deal with groups only and find at least one.
        sketch.groups.emplace_back();
        sketch.groups.back().strokes = readStrokes(*strokes, "strokes", folder);
    } else {
        readList(*groups, "groups");
        if (groups->empty()) fail("groups", "needs at least one group");
        for (std::size_t i = 0; i < groups->size(); ++i)
            sketch.groups.push_back(readGroup((*groups)[i], element("groups", i), folder));
    }
    return sketch;
}

Sketch readSketchFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readRegularFile(path, kMaxSketchBytes, "a sketch");
    } catch (const FileReadError& e) {
        throw SketchError(e.what());
    }
    try {
        // The sketch's own folder is passed on, so pictures with relative paths are found from
        // there.
        return parseSketch(std::string(bytes.begin(), bytes.end()), std::filesystem::path(path).parent_path().string());
    } catch (const SketchError& e) {
        // Gives messages such as "leaf.json: strokes[0].circle.radius: must be greater than 0".
        throw SketchError(shownPath(path) + ": " + e.what());
    }
}

std::array<float, 4> storedOrientation(const std::array<double, 4>& q) {
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Four floats rounded from a unit quaternion have a length this close to 1; they
    // are kept as they are, so that a file written from a stroke's floats reads back
    // to the same floats.
    const std::array<double, 4> unit = std::fabs(norm - 1.0) <= kUnitLengthTolerance ? q : unitQuaternion(q);
    return {static_cast<float>(unit[0]), static_cast<float>(unit[1]), static_cast<float>(unit[2]),
            static_cast<float>(unit[3])};
}

// Counts strokes after tracing, so the number can differ from that of the entries in the file.
std::size_t strokeCount(const Sketch& sketch) {
    std::size_t n = 0;
    for (const SketchGroup& g : sketch.groups)
        n += g.strokes.size();
    return n;
}

} // namespace orvenna
