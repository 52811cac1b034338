// The C library over the tracer (tools/tracer_c) against the C++ tracer it wraps:
// the same outlines from a file, failures kept in the trace with their kind and
// message, out-of-range indices and options answered without harm.
#include "orvenna_tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "image_trace.h"
#include "support/picture_file.h"
#include "support/test_output.h"
#include "support/test_pictures.h"

namespace orvenna {
namespace {

// Deleter for TraceHandle. A failed ASSERT returns from the test at once, and the trace is still
// freed then, since the handle owns it.
struct TraceFree {
    void operator()(OrvennaTrace* t) const { OrvennaTraceFree(t); }
};
using TraceHandle = std::unique_ptr<OrvennaTrace, TraceFree>;

// Runs the same file through both interfaces and compares doubles with EXPECT_EQ, without a
// tolerance: the C side must hand over the tracer's own numbers unrounded.
TEST(TracerCLibrary, AFileGivesTheOutlinesOfTheCppTracer) {
    const auto folder = testing_support::freshOutputFolder("tracer/c_library");
    // Picked by position: the literals below (200 x 200, one region, one hole) hold only while
    // entry 1 is this ring.
    const testing_support::DrawnPicture ring = testing_support::drawnPictures()[1];
    const std::string path = (folder / "ring.png").string();
    ASSERT_TRUE(writePictureFile(path, ring.picture.width, ring.picture.height, ring.picture.channels,
                                 ring.picture.pixels.data()));
    OrvennaTraceOptions options;
    OrvennaTraceDefaults(&options);
    // Holes are the one option changed on either side, so the comparison also needs
    // OrvennaTraceDefaults to agree with a default-built TraceOptions.
    options.holes = 1;
    const TraceHandle trace(OrvennaTraceFile(path.c_str(), &options));
    ASSERT_EQ(OrvennaTraceErrorKind(trace.get()), ORVENNA_TRACE_OK) << OrvennaTraceErrorMessage(trace.get());
    EXPECT_STREQ(OrvennaTraceErrorMessage(trace.get()), "");

    TraceOptions o;
    o.holes = true;
    const TraceResult expected = traceImageFile(path, o);
    int32_t width = 0, height = 0, channel = 0, regions = 0, holes = 0;
    double threshold = 0, pixelSize = 0;
    OrvennaTraceSummary(trace.get(), &width, &height, &channel, &threshold, &pixelSize, &regions, &holes);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 200);
    // Channel 1 is brightness, in the numbering that the bad-channel message in the next test
    // spells out.
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(threshold, expected.threshold);
    // 200 pixels of 0.01 make the picture 2 units wide.
    EXPECT_EQ(pixelSize, 0.01);
    EXPECT_EQ(regions, 1);
    EXPECT_EQ(holes, 1);
    ASSERT_EQ(OrvennaTraceOutlineCount(trace.get()), 2);
    for (int32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TracedOutline& e = expected.outlines[static_cast<std::size_t>(k)];
        // With one region and one hole, the index doubles as the expected kind: outline 0 is the
        // outer boundary (kind 0, hole -1) and outline 1 the hole (kind 1, hole 0), both of region
        // 0.
        EXPECT_EQ(OrvennaTraceOutlineKind(trace.get(), k), k);
        EXPECT_EQ(OrvennaTraceOutlineRegion(trace.get(), k), 0);
        EXPECT_EQ(OrvennaTraceOutlineHole(trace.get(), k), k == 0 ? -1 : 0);
        EXPECT_EQ(OrvennaTraceOutlineInradius(trace.get(), k), e.inradius);
        EXPECT_EQ(OrvennaTraceOutlineCutDepth(trace.get(), k), e.cutDepth);
        double shiftX = -1.0, shiftY = -1.0;
        OrvennaTraceOutlineCutShift(trace.get(), k, &shiftX, &shiftY);
        EXPECT_EQ(shiftX, e.cutShift.x);
        EXPECT_EQ(shiftY, e.cutShift.y);
        const int32_t n = OrvennaTraceOutlineSize(trace.get(), k);
        // Must stop here on a mismatch: xy is sized from n, but the loop below runs over e.points.
        ASSERT_EQ(static_cast<std::size_t>(n), e.points.size());
        // The copy call takes no capacity, so the caller sizes the array from
        // OrvennaTraceOutlineSize. Coordinates alternate: point 3 is at xy[6] and xy[7].
        std::vector<double> xy(2 * static_cast<std::size_t>(n));
        OrvennaTraceCopyOutline(trace.get(), k, xy.data());
        for (std::size_t i = 0; i < e.points.size(); ++i) {
            EXPECT_EQ(xy[2 * i], e.points[i].x);
            EXPECT_EQ(xy[2 * i + 1], e.points[i].y);
        }
    }
    // Indices out of range read as nothing.
    EXPECT_EQ(OrvennaTraceOutlineSize(trace.get(), 2), 0);
    // The answer is -1 because 0 is a real kind.
    EXPECT_EQ(OrvennaTraceOutlineKind(trace.get(), -1), -1);
    double untouched = 7.0;
    OrvennaTraceCopyOutline(trace.get(), 5, &untouched);
    EXPECT_EQ(untouched, 7.0);
}

TEST(TracerCLibrary, FailuresAreKeptInTheTrace) {
    const std::uint8_t pixels[4] = {10, 200, 200, 10};
    const std::uint8_t flat[4] = {50, 50, 50, 50};
    OrvennaTraceOptions badChannel;
    OrvennaTraceDefaults(&badChannel);
    badChannel.channel = 7;
    OrvennaTraceOptions noNumber;
    OrvennaTraceDefaults(&noNumber);
    // NaN compares false with every bound, so a check for "below 0 or above 255" alone would let
    // it through; this row requires that it is refused.
    noNumber.threshold = std::nan("");
    struct Row {
        const char* name;
        // A raw pointer, owned by nobody until the loop below puts it into a TraceHandle; wrap
        // each one only once.
        OrvennaTrace* trace;
        int32_t kind;
        std::string message;
    };
    // The calls run while this table is built. Rows with a null name expect "the picture" in the
    // message instead.
    const Row rows[] = {
        {"missing file", OrvennaTraceFile("/nonexistent/x.png", nullptr), ORVENNA_TRACE_UNREADABLE,
         "/nonexistent/x.png: cannot read the file"},
        {"no path", OrvennaTraceFile(nullptr, nullptr), ORVENNA_TRACE_UNREADABLE, "no file given"},
        {"no pixels", OrvennaTracePixels(2, 2, 1, nullptr, nullptr, "p"), ORVENNA_TRACE_BAD_PICTURE,
         "p: no pixels given"},
        {"channel", OrvennaTracePixels(2, 2, 1, pixels, &badChannel, nullptr), ORVENNA_TRACE_BAD_OPTIONS,
         "the picture: the channel is 0 (automatic), 1 (brightness) or 2 (alpha), not 7"},
        {"threshold not a number", OrvennaTracePixels(2, 2, 1, pixels, &noNumber, "p"),
         ORVENNA_TRACE_BAD_OPTIONS, "p: the threshold must be between 0 and 255"},
        {"one level", OrvennaTracePixels(2, 2, 1, flat, nullptr, "p"), ORVENNA_TRACE_NO_REGION,
         "p: no region found: the picture's brightness is 50 everywhere"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TraceHandle trace(row.trace);
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(OrvennaTraceErrorKind(trace.get()), row.kind);
        // rfind from position 0 can match only at the start, so this is a prefix test: a message
        // may go on after the expected text.
        EXPECT_EQ(std::string(OrvennaTraceErrorMessage(trace.get())).rfind(row.message, 0), 0u)
            << OrvennaTraceErrorMessage(trace.get());
        EXPECT_EQ(OrvennaTraceOutlineCount(trace.get()), 0);
        // Starts at -1 so that the 0 expected below proves the summary was written even for a
        // failed trace.
        int32_t regions = -1;
        OrvennaTraceSummary(trace.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &regions, nullptr);
        EXPECT_EQ(regions, 0);
    }
}

TEST(TracerCLibrary, HoleThicknessIsTheTracersRule) {
    const double rows[][7] = {{0.4, 0, 0, 1, 0, 0, 0}, {0.4, 0.1, -0.3, -2, 0.1, 0.2, 0.4},
                              {0.9, 0.5, 0.5, 0.5, 0.0, -1, 1}, {0.0, 0, 0, 1, 0.3, 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        EXPECT_EQ(OrvennaTraceHoleThickness(r[0], r[1], r[2], r[3], r[4], r[5], r[6]),
                  holeThickness(r[0], {r[1], r[2]}, r[3], r[4], r[5], r[6]));
    }
    // A result worked out by hand, 0.1 + 2 x 0.5 = 1.1, because the loop above would not notice a
    // change made to the rule itself.
    EXPECT_EQ(OrvennaTraceHoleThickness(0.4, 0.5, 0, 2, 0.1, 0.2, 0), 0.1 + 2 * (0.4 + 0.1));
    // Out of range: 0 and (0, 0); NULL pointers are allowed.
    EXPECT_EQ(OrvennaTraceOutlineCutDepth(nullptr, 0), 0.0);
    // Nonzero at first, so that the zeros must come from the call.
    double x = -1, y = -1;
    OrvennaTraceOutlineCutShift(nullptr, 3, &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    OrvennaTraceOutlineCutShift(nullptr, 3, nullptr, nullptr);
}

} // namespace
} // namespace orvenna
