/*
 * Checks that a sketch written as text and parsed again holds the same numbers, and that writing
 * one to disk replaces the file or reports that it could not. The round trips build a Sketch in
 * memory, send it through formatSketch and parseSketch, and compare floats by their bits, since a
 * text with too few digits would still pass a comparison with a tolerance. Settings at their
 * defaults may be missing from the text, so the stroke comparison reads most unset optionals as
 * their defaults.
 */
#include "sketch_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "outline_shapes.h"

namespace orvenna {
namespace {

// Floats that a short decimal text does not carry: thirds, tiny and huge magnitudes,
// the smallest subnormal, a negative zero.
const float kAwkward[] = {1.0f / 3.0f, -2.0f / 3.0f, 0.1f, 1e-30f, 3.0e38f, 1.4e-45f, -0.0f, 16777217.0f};

// The coordinates 0 and 0.5 are exact as floats and short as text, so a test can look for the
// written points literally.
SketchStroke triangleStroke() {
    SketchStroke s;
    s.xs = {0.0f, 0.5f, 0.0f};
    s.ys = {0.0f, 0.0f, 0.5f};
    return s;
}

// Two records are the same number for number (floats compared by their bits, so
// that -0 and 0 differ).
template <typename T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// A failed ASSERT leaves this helper only, and the calling test goes on. Most optional settings
// are compared through value_or with their defaults, so one given as its default equals one that
// came back unset.
void expectSameStroke(const SketchStroke& a, const SketchStroke& b) {
    ASSERT_EQ(a.xs.size(), b.xs.size());
    for (std::size_t i = 0; i < a.xs.size(); ++i) {
        EXPECT_TRUE(sameBits(a.xs[i], b.xs[i])) << i << ": " << a.xs[i] << " " << b.xs[i];
        EXPECT_TRUE(sameBits(a.ys[i], b.ys[i])) << i;
    }
    EXPECT_TRUE(sameBits(a.orientation, b.orientation));
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.colour, b.colour);
    // Presence counts here, unlike for the settings below: a depthOffset of 0 is not the same as
    // none, and the writer keeps it in the text.
    EXPECT_EQ(a.depthOffset.has_value(), b.depthOffset.has_value());
    if (a.depthOffset && b.depthOffset) {
        EXPECT_TRUE(sameBits(*a.depthOffset, *b.depthOffset));
    }
    EXPECT_EQ(a.depthScale.value_or(1.0f), b.depthScale.value_or(1.0f));
    EXPECT_EQ(a.tiltX.value_or(0.0f), b.tiltX.value_or(0.0f));
    EXPECT_EQ(a.tiltY.value_or(0.0f), b.tiltY.value_or(0.0f));
    EXPECT_EQ(a.thickness.value_or(0.0f), b.thickness.value_or(0.0f));
    // An unset mirror stands for this one: disabled, axis 2, plane 0. The writer omits a mirror
    // with exactly these values, so both forms have to compare equal.
    const SketchMirror none{false, 2, 0.0f};
    const SketchMirror ma = a.mirror.value_or(none), mb = b.mirror.value_or(none);
    EXPECT_EQ(ma.enabled, mb.enabled);
    EXPECT_EQ(ma.axis, mb.axis);
    EXPECT_TRUE(sameBits(ma.plane, mb.plane));
    const SketchRelief ra = a.relief.value_or(SketchRelief{}), rb = b.relief.value_or(SketchRelief{});
    EXPECT_EQ(ra.front.value_or(0.025f), rb.front.value_or(0.025f));
    EXPECT_EQ(ra.back.value_or(0.025f), rb.back.value_or(0.025f));
    ASSERT_EQ(ra.dabs.size(), rb.dabs.size());
    for (std::size_t i = 0; i < ra.dabs.size(); ++i) {
        EXPECT_TRUE(sameBits(ra.dabs[i].x, rb.dabs[i].x));
        EXPECT_TRUE(sameBits(ra.dabs[i].y, rb.dabs[i].y));
        EXPECT_TRUE(sameBits(ra.dabs[i].radius, rb.dabs[i].radius));
        EXPECT_TRUE(sameBits(ra.dabs[i].value, rb.dabs[i].value));
        EXPECT_EQ(ra.dabs[i].flat, rb.dabs[i].flat);
        EXPECT_EQ(ra.dabs[i].erase, rb.dabs[i].erase);
    }
}

TEST(SketchWriting, EverySettingReadsBackNumberForNumber) {
    Sketch sketch;
    sketch.resolution = 55;
    sketch.view.orientation = {0.9, 0.1, -0.3, 0.2};
    sketch.view.centre = {{0.1, -1.0 / 3.0, 2.5}};
    sketch.view.size = 1.0 / 7.0;
    SketchGroup group;
    group.offset = {1.0f / 3.0f, -0.0f, 2.5f};
    group.scale = 0.7f;
    SketchStroke s = triangleStroke();
    // Four points replace the triangle's three and pair the awkward floats, such as (1/3, 3.0e38)
    // and (0.1, -0). Both arrays change together, as point i is made of xs[i] and ys[i].
    s.xs = {kAwkward[0], kAwkward[1], kAwkward[2], kAwkward[3]};
    s.ys = {kAwkward[4], kAwkward[5], kAwkward[6], kAwkward[7]};
    s.orientation = orientationForSketch({0.3, 0.5, -0.7, 0.1});
    s.mode = CombineMode::SubtractFrom;
    s.colour = {{1, 128, 255}};
    s.depthOffset = -1.0f / 3.0f;
    s.depthScale = 2.0f / 3.0f;
    s.tiltX = 0.1f;
    s.tiltY = -0.2f;
    s.thickness = 0.05f;
    // Disabled, yet not the default: axis 0 and plane 1/3 differ from {false, 2, 0}, so the
    // enabled flag alone must not decide whether the mirror is written.
    s.mirror = SketchMirror{false, 0, 1.0f / 3.0f};
    SketchRelief relief;
    // The relief's back stays unset, so expectSameStroke compares it through the 0.025 fallback.
    relief.front = 0.04f;
    relief.dabs = {{0.1, -1.0 / 3.0, 0.09, 2.5, false, false}, {0.0, 0.2, 0.1, 1.0f / 3.0f, true, true}};
    s.relief = relief;
    group.strokes.push_back(s);
    group.strokes.push_back(triangleStroke());
    sketch.groups.push_back(group);
    sketch.groups.push_back(SketchGroup{});
    sketch.groups.back().strokes.push_back(triangleStroke());

    const Sketch back = parseSketch(formatSketch(sketch));
    EXPECT_EQ(back.resolution, 55);
    // Both optionals must be known to hold a value before the next lines read them. They hold
    // doubles, and == asks for the exact value back.
    ASSERT_TRUE(back.view.centre && back.view.size);
    EXPECT_EQ(*back.view.centre, *sketch.view.centre);
    EXPECT_EQ(*back.view.size, *sketch.view.size);
    ASSERT_EQ(back.groups.size(), 2u);
    EXPECT_TRUE(sameBits(back.groups[0].offset, group.offset));
    EXPECT_EQ(back.groups[0].scale, 0.7f);
    ASSERT_EQ(back.groups[0].strokes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        expectSameStroke(back.groups[0].strokes[i], sketch.groups[0].strokes[i]);
    }
    expectSameStroke(back.groups[1].strokes[0], sketch.groups[1].strokes[0]);
}

TEST(SketchWriting, DefaultsAreLeftOutAndInheritedSettingsKept) {
    Sketch sketch;
    sketch.groups.emplace_back();
    SketchStroke s = triangleStroke();
    s.colour = {{204, 204, 204}};
    s.depthOffset = 0.0f;
    s.depthScale = 1.0f;
    s.tiltX = 0.0f;
    s.tiltY = 0.0f;
    s.thickness = 0.0f;
    s.mirror = SketchMirror{false, 2, 0.0f};
    s.relief = SketchRelief{0.025f, 0.025f, {}};
    sketch.groups[0].strokes.push_back(s);
    const std::string text = formatSketch(sketch);
    // Stroke settings are searched for from here on, so a key of the same name earlier in the text
    // does not count. "resolution" belongs to the whole sketch and is searched for from the start.
    const std::size_t strokes = text.find("\"strokes\"");
    for (const char* absent :
         {"resolution", "orientation", "mode", "depthScale", "tilt", "thickness", "mirror", "relief"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(
            text.find(std::string("\"") + absent + "\"", std::string(absent) == "resolution" ? 0 : strokes),
            std::string::npos)
            << text;
    }
    // Unlike the settings above, colour and depthOffset have to be written even at these plain
    // values, because leaving them out would mean something else.
    EXPECT_NE(text.find("\"colour\": [204, 204, 204]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"depthOffset\": 0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"points\": [[0, 0], [0.5, 0], [0, 0.5]]"), std::string::npos) << text;
}

TEST(SketchWriting, StrokeOrientationsReadBackAsTheFloatsSent) {
    // The fixed seed repeats the same rotations on each run with the same library. Four
    // independent normal numbers, once scaled to length 1, give rotations spread evenly over all
    // directions.
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    std::vector<std::array<double, 4>> views;
    for (const char* name : {"front", "back", "left", "right", "top", "bottom"})
        views.push_back(*namedViewOrientation(name));
    for (int i = 0; i < 3000; ++i)
        views.push_back({normal(random), normal(random), normal(random), normal(random)});
    int named = 0;
    for (const auto& q : views) {
        const std::array<float, 4> f = orientationForSketch(q);
        // The random quaternions are not of length 1, so the result is compared with q divided by
        // its length.
        const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (std::size_t i = 0; i < 4; ++i)
            ASSERT_NEAR(f[i], q[i] / n, 1e-6);
        Sketch sketch;
        sketch.groups.emplace_back();
        sketch.groups[0].strokes.push_back(triangleStroke());
        sketch.groups[0].strokes[0].orientation = f;
        const std::string text = formatSketch(sketch);
        // A quote right after the key means that the orientation was written as a view's name and
        // not as four numbers; the bool adds 0 or 1 to the count.
        named += text.find("\"orientation\": \"") != std::string::npos;
        ASSERT_TRUE(sameBits(parseSketch(text).groups[0].strokes[0].orientation, f)) << text;
    }
    EXPECT_EQ(named, 5); // every named view but the front, which is left out
}

TEST(SketchWriting, RotationsReadFromAFileReadBackAsTheSameFloats) {
    // What the reader made of a rotation, written again, reads back unchanged.
    std::mt19937 random(11);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 3000; ++i) {
        const std::array<double, 4> given{normal(random), normal(random), normal(random), normal(random)};
        const std::array<float, 4> f = storedOrientation(given);
        Sketch sketch;
        sketch.groups.emplace_back();
        sketch.groups[0].strokes.push_back(triangleStroke());
        sketch.groups[0].strokes[0].orientation = f;
        ASSERT_TRUE(sameBits(parseSketch(formatSketch(sketch)).groups[0].strokes[0].orientation, f));
    }
}

TEST(SketchWriting, FilesAreReplacedWholeOrNotAtAll) {
    const std::filesystem::path folder = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "sketch_writing";
    std::filesystem::create_directories(folder);
    Sketch sketch;
    sketch.groups.emplace_back();
    sketch.groups[0].strokes.push_back(triangleStroke());
    const std::string path = (folder / "written.json").string();
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // writeSketchFile replaces it.
    std::ofstream(path) << "old";
    writeSketchFile(path, sketch);
    EXPECT_EQ(readSketchFile(path).groups[0].strokes.size(), 1u);
    // A name that starts with ".written" would be a temporary file left beside the finished one;
    // rfind from position 0 tests the start of the name only.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind(".written", 0), std::string::npos) << entry.path();

    // This subfolder is not created, so the write has to fail with a SketchError that starts with
    // the path. The system's own reason follows that prefix and is left open.
    const std::string missing = (folder / "no-such-folder" / "x.json").string();
    try {
        writeSketchFile(missing, sketch);
        ADD_FAILURE() << "written";
    } catch (const SketchError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(missing + ": cannot write the file: ", 0), 0u) << e.what();
    }
}

} // namespace
} // namespace orvenna
