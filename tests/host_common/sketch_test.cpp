/*
 * Checks how a sketch is read from JSON text and from files on disk. Most of the tests hand a text
 * to parseSketch and look either at the message of the SketchError it throws or at the Sketch it
 * returns, a list of groups that hold strokes with their outlines as coordinate lists. strokeWith
 * wraps extra fields around one fixed triangle, so a test shows just the setting it is about. The
 * last test goes through readSketchFile with real paths, and its files have to be laid out in the
 * output folder before the rows are read.
 */
#include "sketch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "outline_shapes.h"
#include "view_fit.h"

namespace orvenna {
namespace {

// The message parseSketch throws for text, or "" when it parses.
std::string messageOf(const std::string& text) {
    // Only SketchError is caught, so an exception of another type ends the running test as a
    // failure instead of being compared as a message.
    try {
        parseSketch(text);
    } catch (const SketchError& e) {
        return e.what();
    }
    return "";
}

// Three points are the fewest an outline may have (the "two points" row expects a refusal), so
// this is a valid stroke to which one faulty field can be added.
const char* const kTriangle = R"([[0, 0], [0.5, 0], [0, 0.5]])";

// fields is a run of JSON members without braces around it, such as "mode": 2, which gives
// {"strokes": [{"points": [[0, 0], [0.5, 0], [0, 0.5]], "mode": 2}]}. The comma goes in only when
// fields is not empty, because JSON does not allow one before the closing brace.
std::string strokeWith(const std::string& fields) {
    return std::string(R"({"strokes": [{"points": )") + kTriangle + (fields.empty() ? "" : ", ") + fields +
           "}]}";
}

// The text is a std::string because many rows build it with strokeWith at run time; the two other
// members point to literals.
struct BadSketch {
    const char* name;
    std::string text;
    const char* expectedMessage; // the whole message starts with this
};

// The expected texts pin the path to the faulty field as well as the wording. Indices count from
// 0, and a group index appears only if the sketch itself wrote "groups": the same stroke fault is
// reported under strokes[0] in the short form and under groups[1].strokes[0] in the long one.
TEST(SketchReading, MalformedSketchesNameTheFieldAndTheFault) {
    const BadSketch cases[] = {
        {"bad JSON", "{\"strokes\": [\n  {\"points\": [[0, 0],]}]}",
         "not valid JSON: parse error at line 2, column"},
        {"a number too large for a double", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 1e400}}]})",
         "not valid JSON: number overflow parsing '1e400'"},
        {"not an object", "[1, 2]", "the sketch: expected an object, found a list"},
        {"no strokes", "{}", "the sketch: there are no strokes"},
        {"groups and strokes", R"({"groups": [], "strokes": []})",
         "the sketch: give either \"groups\" or \"strokes\""},
        {"unknown top field", R"({"strokes": [], "colour": 1})",
         "colour: unknown field (known here: resolution,"},
        {"unknown stroke field", strokeWith(R"("color": [1, 2, 3])"), "strokes[0].color: unknown field"},
        {"two points", R"({"strokes": [{"points": [[0, 0], [1, 0]]}]})",
         "strokes[0].points: an outline needs at least 3 points, this one has 2"},
        {"point of one number", R"({"strokes": [{"points": [[0, 0], [1], [1, 1]]}]})",
         "strokes[0].points[1]: expected a list of 2 numbers, found 1"},
        {"point as text", R"({"strokes": [{"points": [[0, 0], [1, "a"], [1, 1]]}]})",
         "strokes[0].points[1][1]: expected a number, found a text"},
        {"no outline", R"({"strokes": [{"mode": "union"}]})", "strokes[0]: the outline is missing"},
        {"two outlines", strokeWith(R"("circle": {"centre": [0, 0], "radius": 1})"),
         "strokes[0]: give only one of"},
        {"unknown mode",
         R"({"groups": [{"strokes": []}, {"strokes": [{"points": [[0, 0], [1, 0], [0, 1]], "mode": "unoin"}]}]})",
         "groups[1].strokes[0].mode: unknown combine mode \"unoin\" (known modes: union, intersection, "
         "subtract, subtract-from)"},
        {"mode as number", strokeWith(R"("mode": 2)"), "strokes[0].mode: expected a text, found a number"},
        {"colour too bright", strokeWith(R"("colour": [0, 256, 0])"),
         "strokes[0].colour[1]: must be between 0 and 255, found 256"},
        {"colour fraction", strokeWith(R"("colour": [0, 12.5, 0])"),
         "strokes[0].colour[1]: expected a whole number, found 12.5"},
        {"colour of two", strokeWith(R"("colour": [0, 12])"),
         "strokes[0].colour: expected 3 whole numbers 0..255, found 2"},
        {"thickness as text", strokeWith(R"("thickness": "thick")"),
         "strokes[0].thickness: expected a number, found a text"},
        {"negative thickness", strokeWith(R"("thickness": -0.1)"),
         "strokes[0].thickness: must not be negative"},
        {"zero depth scale", strokeWith(R"("depthScale": 0)"), "strokes[0].depthScale: must not be 0"},
        {"huge depth offset", strokeWith(R"("depthOffset": 1e39)"),
         "strokes[0].depthOffset: the number is too large"},
        {"tilt of one", strokeWith(R"("tilt": [1])"),
         "strokes[0].tilt: expected a list of 2 numbers, found 1"},
        {"zero rotation", strokeWith(R"("orientation": [0, 0, 0, 0])"),
         "strokes[0].orientation: a rotation cannot be all zeros"},
        {"unknown view", strokeWith(R"("orientation": "above")"),
         "strokes[0].orientation: unknown view \"above\" (known views: front, back, left, right, top, "
         "bottom)"},
        {"unknown axis", strokeWith(R"("mirror": {"axis": "w"})"),
         "strokes[0].mirror.axis: unknown axis \"w\""},
        {"mirror switch as text", strokeWith(R"("mirror": {"enabled": "yes"})"),
         "strokes[0].mirror.enabled: expected true or false, found a text"},
        {"relief word", strokeWith(R"("relief": "some")"),
         "strokes[0].relief: expected an object or \"none\""},
        {"dab profile",
         strokeWith(
             R"("relief": {"paint": [{"centre": [0, 0], "radius": 1, "value": 1, "profile": "cone"}]})"),
         "strokes[0].relief.paint[0].profile: unknown profile \"cone\""},
        {"dab without value", strokeWith(R"("relief": {"paint": [{"centre": [0, 0], "radius": 1}]})"),
         "strokes[0].relief.paint[0]: the field \"value\" is missing"},
        {"circle radius 0", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 0}}]})",
         "strokes[0].circle.radius: must be greater than 0"},
        {"circle of 2 points", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 1, "points": 2}}]})",
         "strokes[0].circle.points: must be between 3 and 10000, found 2"},
        {"ellipse radius", R"({"strokes": [{"ellipse": {"centre": [0, 0], "radii": [1, -1]}}]})",
         "strokes[0].ellipse.radii[1]: must be greater than 0"},
        {"resolution 0", R"({"resolution": 0, "strokes": []})",
         "resolution: must be between 1 and 1000, found 0"},
        {"resolution huge", R"({"resolution": 18446744073709551615, "strokes": []})",
         "resolution: must be between 1 and 1000"},
        {"group scale 0", R"({"groups": [{"scale": 0, "strokes": []}]})",
         "groups[0].scale: must be greater than 0"},
        {"group without strokes", R"({"groups": [{"scale": 1}]})",
         "groups[0]: the field \"strokes\" is missing"},
        {"no groups", R"({"groups": []})", "groups: needs at least one group"},
        {"strokes as object", R"({"strokes": {}})", "strokes: expected a list, found an object"},
        {"view size", R"({"strokes": [], "view": {"size": -1}})", "view.size: must be greater than 0"},
        {"repeated field",
         R"({"groups": [{"strokes": []}, {"strokes": [{"points": [[0, 0], [1, 0], [0, 1]], "colour": [1, 2, 3], "colour": [4, 5, 6]}]}]})",
         "groups[1].strokes[0].colour: the field is given twice"},
    };
    for (const BadSketch& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = messageOf(c.text);
        // rfind with start position 0 can match at the beginning only, so this is a starts-with
        // test: 0 on a match, npos otherwise. It lets a row stop early, for instance before the
        // column number of a parse error. A sketch that parses gives "" and fails its row, since
        // no expected message is empty.
        EXPECT_EQ(message.rfind(c.expectedMessage, 0), 0u) << "message: " << message;
    }
}

// Where the next test shows a default, the value given here differs from it, so a field that is
// dropped on the way cannot pass unnoticed. The full stroke sits in the second group, which also
// checks that group settings go to their own group and that the path in where counts groups.
TEST(SketchReading, EveryFieldReachesTheRecord) {
    const Sketch sketch = parseSketch(R"({
        // a comment, as people write them
        "resolution": 30,
        "view": {"orientation": [0.5, 0.5, 0.5, 0.5], "centre": [1, 2, 3], "size": 1.5},
        "groups": [
          {"strokes": [{"points": [[0, 0], [0.5, 0], [0, 0.5]]}]},
          {"offset": [0.5, -1, 2], "scale": 0.25, "strokes": [{
            "points": [[0, 0], [0.5, 0], [0.5, 0.5], [0, 0.5]],
            "orientation": "right",
            "mode": "subtract-from",
            "colour": [255, 128, 0],
            "depthOffset": -0.2, "depthScale": 1.5, "tilt": [0.3, -0.4], "thickness": 0.05,
            "mirror": {"axis": "x", "plane": 0.25},
            "relief": {"front": 0.05, "back": 0, "paint": [
              {"centre": [0.1, 0.2], "radius": 0.3, "value": 2},
              {"centre": [0.2, 0.1], "radius": 0.1, "value": -1, "profile": "flat"}]}
          }]}
        ]})");
    ASSERT_TRUE(sketch.resolution.has_value());
    EXPECT_EQ(*sketch.resolution, 30);
    // Exact equality works because this rotation already has length 1: four times 0.25 is 1, so
    // scaling to unit length changes nothing.
    EXPECT_EQ(sketch.view.orientation, (std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(sketch.view.centre, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(sketch.view.size, 1.5);
    // The size must be asserted, not just expected, because groups[1] is used below and would be
    // out of range in a shorter list.
    ASSERT_EQ(sketch.groups.size(), 2u);
    EXPECT_EQ(strokeCount(sketch), 2u);
    const SketchGroup& g = sketch.groups[1];
    EXPECT_EQ(g.offset, (std::array<float, 3>{0.5f, -1.0f, 2.0f}));
    EXPECT_EQ(g.scale, 0.25f);
    ASSERT_EQ(g.strokes.size(), 1u);
    const SketchStroke& s = g.strokes[0];
    EXPECT_EQ(s.where, "groups[1].strokes[0]");
    EXPECT_EQ(s.outlineKind, "points");
    EXPECT_EQ(s.xs, (std::vector<float>{0.0f, 0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(s.ys, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f}));
    // "right" is a turn of -90 degrees about y, which brings +x to face the viewer. With the
    // scalar part first that is (cos 45, 0, -sin 45, 0), and both values are the root of 0.5. The
    // negated quaternion would be the same rotation, but this comparison fixes the sign too.
    const float h = static_cast<float>(std::sqrt(0.5));
    EXPECT_EQ(s.orientation, (std::array<float, 4>{h, 0.0f, -h, 0.0f}));
    EXPECT_EQ(s.mode, CombineMode::SubtractFrom);
    EXPECT_EQ(s.colour, (std::array<std::int32_t, 3>{255, 128, 0}));
    EXPECT_EQ(s.depthOffset, -0.2f);
    EXPECT_EQ(s.depthScale, 1.5f);
    EXPECT_EQ(s.tiltX, 0.3f);
    EXPECT_EQ(s.tiltY, -0.4f);
    EXPECT_EQ(s.thickness, 0.05f);
    ASSERT_TRUE(s.mirror.has_value());
    // The JSON gives the mirror no "enabled" field, so writing a mirror object is enough to switch
    // it on.
    EXPECT_TRUE(s.mirror->enabled);
    // The axis is stored as an index, 0 for "x"; a mirror that names no axis gets 2, as the next
    // test shows.
    EXPECT_EQ(s.mirror->axis, 0);
    EXPECT_EQ(s.mirror->plane, 0.25f);
    ASSERT_TRUE(s.relief.has_value());
    EXPECT_EQ(s.relief->front, 0.05f);
    EXPECT_EQ(s.relief->back, 0.0f);
    ASSERT_EQ(s.relief->dabs.size(), 2u);
    // Dab numbers are compared with double literals, unlike the front and back values above. A dab
    // stored through float would fail, since 0.1f widened to double is not equal to 0.1.
    EXPECT_EQ(s.relief->dabs[0].x, 0.1);
    EXPECT_EQ(s.relief->dabs[0].y, 0.2);
    EXPECT_EQ(s.relief->dabs[0].radius, 0.3);
    EXPECT_EQ(s.relief->dabs[0].value, 2.0);
    // The first dab names no profile and must not be flat; the second asks for "flat".
    EXPECT_FALSE(s.relief->dabs[0].flat);
    EXPECT_EQ(s.relief->dabs[1].value, -1.0);
    EXPECT_TRUE(s.relief->dabs[1].flat);
}

// Two kinds of omission are told apart. Offset, scale, orientation and mode get a concrete neutral
// value at once, while settings such as the resolution and the thickness stay empty, so later code
// can tell "not given" from a number that happens to equal a default.
TEST(SketchReading, SettingsLeftOutStayUnsetForTheLibrarysDefaults) {
    const Sketch sketch = parseSketch(strokeWith(R"("relief": "none", "mirror": {"enabled": false})"));
    EXPECT_FALSE(sketch.resolution.has_value());
    EXPECT_FALSE(sketch.view.centre.has_value());
    EXPECT_FALSE(sketch.view.size.has_value());
    ASSERT_EQ(sketch.groups.size(), 1u);
    const SketchGroup& g = sketch.groups[0];
    EXPECT_EQ(g.offset, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(g.scale, 1.0f);
    const SketchStroke& s = g.strokes.at(0);
    EXPECT_EQ(s.where, "strokes[0]");
    EXPECT_EQ(s.orientation, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.mode, CombineMode::Union);
    // This asks whether a value is present, not whether it is zero: a thickness given as 0 would
    // count as set and fail the check.
    EXPECT_FALSE(s.colour || s.depthOffset || s.depthScale || s.tiltX || s.tiltY || s.thickness);
    // The word "none" leaves no relief record at all, whereas a mirror that is switched off keeps
    // its record with the flag false.
    EXPECT_FALSE(s.relief.has_value());
    ASSERT_TRUE(s.mirror.has_value());
    EXPECT_FALSE(s.mirror->enabled);
    EXPECT_EQ(s.mirror->axis, 2);
}

// Shoelace formula: the cross products of neighbouring points are summed and halved, with j
// wrapping from the last point to the first to close the outline. The result is positive for
// counter-clockwise order with y up. For (0, 0), (0.5, 0), (0, 0.5) the products are 0, 0.25 and
// 0, so the area is 0.125. An empty outline gives 0, as the loop with its modulo never runs.
double signedArea(const std::vector<float>& xs, const std::vector<float>& ys) {
    double area = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::size_t j = (i + 1) % xs.size();
        area += static_cast<double>(xs[i]) * ys[j] - static_cast<double>(xs[j]) * ys[i];
    }
    return area / 2.0;
}

TEST(SketchReading, CircleShorthandBecomesEvenlySpacedPointsCounterClockwise) {
    const Sketch sketch =
        parseSketch(R"({"strokes": [{"circle": {"centre": [0.25, -0.5], "radius": 0.4, "points": 30}}]})");
    const SketchStroke& s = sketch.groups[0].strokes[0];
    EXPECT_EQ(s.outlineKind, "circle");
    ASSERT_EQ(s.xs.size(), 30u);
    // The first point lies at angle 0, to the right of the centre: 0.25 + 0.4 = 0.65 at the
    // centre's height.
    EXPECT_FLOAT_EQ(s.xs[0], 0.65f);
    EXPECT_FLOAT_EQ(s.ys[0], -0.5f);
    for (std::size_t k = 0; k < s.xs.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(std::hypot(s.xs[k] - 0.25, s.ys[k] + 0.5), 0.4, 1e-6);
        const std::size_t n = (k + 1) % s.xs.size();
        // Neighbours on a circle with n even steps are 2 r sin(pi / n) apart, here 0.8 x sin 6
        // degrees, about 0.0836. Because n wraps round, the step from the last point back to the
        // first is checked too, so a repeated closing point would fail.
        EXPECT_NEAR(std::hypot(s.xs[n] - s.xs[k], s.ys[n] - s.ys[k]), 2 * 0.4 * std::sin(M_PI / 30), 1e-6);
    }
    // A regular 30-gon consists of 30 triangles of area r² sin(12 degrees) / 2, with r² = 0.16,
    // which makes about 0.499. Clockwise points would give the same number with a minus sign.
    EXPECT_NEAR(signedArea(s.xs, s.ys), 30 * 0.5 * 0.16 * std::sin(2 * M_PI / 30), 1e-6);
}

// The expected counts are the perimeter divided by 0.05, then limited. Radius 0.2 has a perimeter
// of 1.257 and gives 25.1, so 25 points; 0.4 gives 50.3 and 0.6 gives 75.4. Radius 0.05 would give
// 6 and is raised to 20, and radius 1 would give 126 and is cut to 80.
TEST(SketchReading, ShorthandPointCountFollowsThePerimeterWithinLimits) {
    struct Row {
        double radius;
        std::size_t points;
    };
    // About 0.05 apart, at least 20 and at most 80.
    const Row rows[] = {{0.05, 20}, {0.2, 25}, {0.4, 50}, {0.6, 75}, {1.0, 80}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.radius);
        const Sketch sketch = parseSketch(R"({"strokes": [{"circle": {"centre": [0, 0], "radius": )" +
                                          std::to_string(row.radius) + "}}]}");
        EXPECT_EQ(sketch.groups[0].strokes[0].xs.size(), row.points);
    }
}

// A turn of 90 degrees puts the long radius 0.6 along y and the short one 0.2 along x. The count
// of 40 is a multiple of 4, so even steps can land on the ends of both axes and the largest
// coordinates reach the radii themselves.
TEST(SketchReading, EllipseShorthandTurnsItsAxes) {
    const Sketch sketch = parseSketch(
        R"({"strokes": [{"ellipse": {"centre": [0, 0], "radii": [0.6, 0.2], "angle": 90, "points": 40}}]})");
    const SketchStroke& s = sketch.groups[0].strokes[0];
    ASSERT_EQ(s.xs.size(), 40u);
    float maxX = 0, maxY = 0;
    for (std::size_t k = 0; k < s.xs.size(); ++k) {
        maxX = std::max(maxX, std::fabs(s.xs[k]));
        maxY = std::max(maxY, std::fabs(s.ys[k]));
    }
    EXPECT_NEAR(maxX, 0.2, 1e-6);
    EXPECT_NEAR(maxY, 0.6, 1e-6);
    // Swapping x and y would give the same extents as the turn but would mirror the outline; the
    // sign of the area tells the two apart.
    EXPECT_GT(signedArea(s.xs, s.ys), 0.0);
}

// One direction alone would leave the roll about the line of sight open, so each view is checked
// with two perpendicular directions, which together fix the rotation. For "top", +y must turn to
// face the viewer and -z must point up on the screen.
TEST(SketchReading, NamedViewsTurnTheSideSeenTowardsTheViewer) {
    struct Row {
        const char* name;
        std::array<double, 3> towardsViewer; // the scene direction that must become +z
        std::array<double, 3> upOnScreen;    // the scene direction that must become +y
    };
    const Row rows[] = {{"front", {0, 0, 1}, {0, 1, 0}}, {"back", {0, 0, -1}, {0, 1, 0}},
                        {"right", {1, 0, 0}, {0, 1, 0}}, {"left", {-1, 0, 0}, {0, 1, 0}},
                        {"top", {0, 1, 0}, {0, 0, -1}},  {"bottom", {0, -1, 0}, {0, 0, 1}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto q = namedViewOrientation(row.name);
        ASSERT_TRUE(q.has_value());
        const auto z = rotateByQuaternion(*q, row.towardsViewer);
        const auto y = rotateByQuaternion(*q, row.upOnScreen);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(z[k], k == 2 ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(y[k], k == 1 ? 1.0 : 0.0, 1e-12);
        }
    }
    // View names are case-sensitive, and an unknown name gives an empty result here instead of an
    // exception.
    EXPECT_FALSE(namedViewOrientation("Front").has_value());
}

// The same rotation is given to the view and to a stroke, and both must come out with length 1.
// [0, 3, 0, 4] has length 5 and becomes (0, 0.6, 0, 0.8); the last row, with length 0.993, shows
// that a rotation which is nearly unit is scaled as well.
TEST(SketchReading, RotationsAreMadeUnitQuaternions) {
    struct Row {
        const char* given;
        std::array<double, 4> expected;
    };
    const Row rows[] = {{"[2, 0, 0, 0]", {1, 0, 0, 0}},
                        {"[0, 3, 0, 4]", {0, 0.6, 0, 0.8}},
                        {"[0.94, 0.2, -0.25, 0]", {0.94 / 0.9930257, 0.2 / 0.9930257, -0.25 / 0.9930257, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        // substr(1) drops the opening brace of strokeWith's text, so that "strokes" continues the
        // object begun with "view" and both sit in one sketch.
        const Sketch sketch =
            parseSketch(std::string(R"({"view": {"orientation": )") + row.given + "}, " +
                        strokeWith(std::string(R"("orientation": )") + row.given).substr(1));
        const auto& stroke = sketch.groups[0].strokes[0].orientation;
        for (std::size_t k = 0; k < 4; ++k) {
            // The tolerance leaves room for the stroke's float storage and for the length
            // 0.9930257, which is itself rounded to seven places.
            EXPECT_NEAR(sketch.view.orientation[k], row.expected[k], 1e-5);
            EXPECT_NEAR(stroke[k], row.expected[k], 1e-5);
        }
    }
}

TEST(SketchReading, FileProblemsNameTheFile) {
    const std::filesystem::path folder = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "sketch_reading";
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "missing.json").string();
    // Clears a file left by an earlier run; remove returns false, without an error, when there is
    // nothing to delete.
    std::filesystem::remove(missing);
    const std::string bad = (folder / "bad.json").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(bad) << R"({"strokes": [{"points": [[0, 0]], "mode": "union"}]})";
    struct Row {
        std::string path;
        std::string expected;
    };
    // Neither a FIFO (which would wait for a writer) nor a device (which would give
    // bytes without end) is read; a file above the limit is refused from its size.
    const std::string fifo = (folder / "fifo.json").string();
    // mkfifo fails if the path already exists, so the FIFO of an earlier run has to go first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (folder / "large.json").string();
    std::ofstream(large) << "{";
    // resize_file needs an existing file, hence the one-byte write before it. Growing the file to
    // one byte past the limit tests the boundary without writing the content out.
    std::filesystem::resize_file(large, kMaxSketchBytes + 1);
    // The length 6 covers the NUL and the five characters of ".json". Without it the string would
    // end at the NUL and the name would be just "a". The expected message shows the NUL as a
    // visible backslash and 0.
    const std::string nul = (folder / "a").string() + std::string("\0.json", 6);
    const Row rows[] = {
        {missing, missing + ": cannot read the file: No such file or directory"},
        {folder.string(), folder.string() + ": cannot read the file: it is a folder"},
        {bad, bad + ": strokes[0].points: an outline needs at least 3 points, this one has 1"},
        {fifo, fifo + ": cannot read the file: it is a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: cannot read the file: it is a character device, not a regular file"},
        {large, large + ": the file is too large for a sketch (more than 67108864 bytes)"},
        {nul, (folder / "a").string() + "\\0.json: cannot read the file: a file name cannot hold a NUL character"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        try {
            readSketchFile(row.path);
            // Records the failure without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "no error";
        } catch (const SketchError& e) {
            // Here the whole message must match, not just its beginning, and it starts with the
            // path as it was passed in.
            EXPECT_EQ(std::string(e.what()), row.expected);
        }
    }
}

} // namespace
} // namespace orvenna
