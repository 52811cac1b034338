// Whole pictures traced: shapes the tests draw themselves, whose boundaries are known
// exactly, checked for the counts of regions and holes, the outlines' distance from
// the true boundary, their direction, simplicity and spacing.
#include "image_trace.h"
#include "outline_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <utility>

#include "support/picture_file.h"
#include "support/test_output.h"
#include "support/test_pictures.h"

namespace orvenna {
namespace {

using testing_support::PictureLook;
using testing_support::PictureShape;
using testing_support::TestPicture;

namespace fs = std::filesystem;

// The view borrows the pixels, so the picture must outlive it.
ImageView viewOf(const TestPicture& p) { return {p.width, p.height, p.channels, p.pixels.data()}; }

// A traced point back in the picture's pixels (x to the right, y down).
Point2 toPicture(const Point2& p, const TraceResult& r, const TraceOptions& o) {
    // Undoes the placement: the offset is the picture's centre, and y changes direction. At 0.01 a
    // pixel without offset, (0.2, 0.1) in a 200x100 picture becomes column 120, row 40. The
    // options must be those of the trace that gave the result; their scale is already part of
    // pixelSize.
    return {(p.x - o.offset.x) / r.pixelSize + 0.5 * r.width,
            0.5 * r.height - (p.y - o.offset.y) / r.pixelSize};
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to a
// (y up), zero when the three are in line.
double cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Every pair of edges that share no point, checked by orientation tests.
bool isSimple(const std::vector<Point2>& loop) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // The closing edge shares point 0 with the first edge, just as edges i and i + 1 share
            // a point, so neither pair is tested. Of a loop of four points, that leaves the pairs
            // 0 and 2, 1 and 3.
            if (i == 0 && j == n - 1) continue;
            // i + 1 needs no wrapping, as j is at least i + 2 and still below n.
            const Point2 &a = loop[i], &b = loop[i + 1], &c = loop[j], &d = loop[(j + 1) % n];
            // Edges whose bounding boxes are apart cannot meet. This is more than a shortcut: two
            // separate edges on one line give four zeros below and would count as crossing.
            if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
                std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
                continue;
            const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
            // The edges meet when each one's ends lie on different sides of the other. A zero
            // counts as meeting, so an outline that merely touches itself is not simple.
            if (((d1 > 0) != (d2 > 0) || d1 == 0 || d2 == 0) && ((d3 > 0) != (d4 > 0) || d3 == 0 || d4 == 0))
                return false;
        }
    return true;
}

// Checks what every traced outline must be: counter-clockwise, simple, its points
// about the spacing apart and no two closer than the library keeps, every point and
// every edge's midpoint within maxPixels of the true boundary.
void expectGoodOutlines(const TraceResult& result, const TraceOptions& options, const PictureShape& shape,
                        double maxPixels) {
    for (std::size_t k = 0; k < result.outlines.size(); ++k) {
        SCOPED_TRACE("outline " + std::to_string(k));
        const std::vector<Point2>& loop = result.outlines[k].points;
        // The loops below rely on a real polygon, so a shorter outline ends the check at once.
        ASSERT_GE(loop.size(), static_cast<std::size_t>(kTraceMinPoints));
        // Holes are held to the same direction as regions; their kind, not their winding, tells
        // them apart.
        EXPECT_GT(signedArea(loop), 0.0) << "not counter-clockwise";
        EXPECT_TRUE(isSimple(loop));
        double worst = 0.0, closest = 1e9, longest = 0.0;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const Point2& a = loop[i];
            const Point2& b = loop[(i + 1) % loop.size()];
            longest = std::max(longest, std::hypot(a.x - b.x, a.y - b.y));
            // All pairs are measured, not just neighbours, because two distant stretches of an
            // outline may come close to each other.
            for (std::size_t j = i + 1; j < loop.size(); ++j)
                closest = std::min(closest, std::hypot(a.x - loop[j].x, a.y - loop[j].y));
            // Midpoints are included because an edge can cut across a curve although both its ends
            // lie on the boundary.
            for (const Point2& p : {a, Point2{(a.x + b.x) / 2, (a.y + b.y) / 2}}) {
                const Point2 q = toPicture(p, result, options);
                // The shape's value is zero on the boundary and positive inside, and its size is
                // taken as the distance in pixels.
                worst = std::max(worst, std::fabs(shape(q.x, q.y)));
            }
        }
        EXPECT_LE(worst, maxPixels) << "pixels from the true boundary";
        EXPECT_GE(closest, kTraceMinPointDistance);
        // An edge may be half as long again as the spacing: 0.075 for a spacing of 0.05.
        EXPECT_LE(longest, 1.5 * options.spacing);
    }
}

TEST(TraceImage, DrawnPicturesGiveTheirRegionsAndHolesWithinAPixelOfTheBoundary) {
    for (const testing_support::DrawnPicture& d : testing_support::drawnPictures()) {
        // Each picture is traced twice, and its holes must move from one count to another: kept,
        // they are outlines; filled, they appear in filledHoles instead.
        for (bool holes : {true, false}) {
            SCOPED_TRACE(d.name + (holes ? ", holes kept" : ", holes filled"));
            TraceOptions options;
            options.holes = holes;
            const TraceResult result = traceImage(viewOf(d.picture), options, d.name);
            const int expectedHoles = holes ? d.holes : 0;
            EXPECT_EQ(result.regions, d.regions);
            EXPECT_EQ(result.holes, expectedHoles);
            if (d.name == "scan") { // its dust and pinholes are cleaned away
                EXPECT_GT(result.droppedSpecks, 0);
                EXPECT_GT(result.filledHoles, 0);
            } else {
                EXPECT_EQ(result.droppedSpecks, 0);
                // This holds for drawings without pinholes. The scan is left out above because its
                // pinholes are filled even when holes are kept.
                EXPECT_EQ(result.filledHoles, holes ? 0 : d.holes);
            }
            // One outline for each region and each kept hole, true here because none of these
            // regions is split at a thin place.
            ASSERT_EQ(static_cast<int>(result.outlines.size()), d.regions + expectedHoles);
            int traced = 0;
            for (const TracedOutline& o : result.outlines)
                traced += o.kind == OutlineKind::Hole;
            EXPECT_EQ(traced, expectedHoles);
            // With the holes filled, the outline is measured against the shape drawn without them.
            expectGoodOutlines(result, options, holes ? d.shape : d.filled, 1.0);
        }
    }
}

// The centre of an outline's points and their mean distance from it.
std::pair<Point2, double> centreAndRadius(const std::vector<Point2>& loop) {
    Point2 c;
    for (const Point2& p : loop) {
        // The mean of the points is the centre of the curve only because they are spread evenly
        // along it.
        c.x += p.x / loop.size();
        c.y += p.y / loop.size();
    }
    double r = 0.0;
    for (const Point2& p : loop)
        r += std::hypot(p.x - c.x, p.y - c.y) / loop.size();
    return {c, r};
}

TEST(TraceImage, ScaleAndOffsetPlaceThePictureAndSpacingSetsThePoints) {
    using namespace testing_support;
    // A disc of radius 40 pixels, centred 20 pixels right of and 10 above the centre
    // of a 200 x 100 picture: 0.4 and (0.2, 0.1) when the width spans -1..1.
    const TestPicture p = drawPicture(200, 100, discShape(120, 40, 40), PictureLook::InkOnPaper);
    struct Row {
        const char* name;
        double scale;
        Point2 offset;
        double spacing;
    };
    const Row rows[] = {
        {"fitted", 1.0, {0, 0}, 0.05},
        {"half size, moved", 0.5, {0.3, -0.2}, 0.05},
        {"twice the size, coarser", 2.0, {0, 0}, 0.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TraceOptions o;
        o.scale = row.scale;
        o.offset = row.offset;
        o.spacing = row.spacing;
        const TraceResult r = traceImage(viewOf(p), o, "disc");
        // The 200 pixels of the width cover 2 units, so a pixel is 0.01 before scaling.
        EXPECT_DOUBLE_EQ(r.pixelSize, 0.01 * row.scale);
        ASSERT_EQ(r.outlines.size(), 1u);
        const auto [centre, radius] = centreAndRadius(r.outlines[0].points);
        // The scale applies to the picture about its centre and the offset is added unscaled: half
        // size and moved by (0.3, -0.2), the disc's centre (0.2, 0.1) comes to (0.4, -0.15).
        EXPECT_NEAR(centre.x, row.offset.x + 0.2 * row.scale, 0.002 * row.scale);
        EXPECT_NEAR(centre.y, row.offset.y + 0.1 * row.scale, 0.002 * row.scale);
        EXPECT_NEAR(radius, 0.4 * row.scale, 0.004 * row.scale);
        EXPECT_NEAR(r.outlines[0].inradius, 0.4 * row.scale, 0.01 * row.scale);
        const double perimeter = 2 * std::numbers::pi * 0.4 * row.scale;
        // The spacing is measured after scaling. The fitted disc has a perimeter of 2.51 and so
        // about 50 points at 0.05; at twice the size and twice the spacing the number stays the
        // same, and at half the size it is 25.
        EXPECT_NEAR(static_cast<double>(r.outlines[0].points.size()), perimeter / row.spacing, 1.0);
        expectGoodOutlines(r, o, discShape(120, 40, 40), 1.0);
    }
}

TEST(TraceImage, ChannelThresholdAndInvertChooseWhatIsInside) {
    using namespace testing_support;
    // Two discs on white paper, one mid grey (level 150), one dark (level 30).
    TestPicture p = drawPicture(200, 100, unionShape(discShape(50, 50, 30), discShape(150, 50, 30)),
                                PictureLook::InkOnPaper);
    // Lightens the left half alone. The map is linear and keeps paper at 235 while it takes ink
    // from 30 to 150, so the soft pixels at the edge stay in between: 132 becomes 192. The index
    // counts on one byte a pixel.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            std::uint8_t& v = p.pixels[static_cast<std::size_t>(y) * 200 + x];
            v = static_cast<std::uint8_t>(150 + (v - 30) * (235 - 150) / (235 - 30));
        }
    const TestPicture cutOut = drawPicture(100, 100, discShape(50, 50, 30), PictureLook::CutOut);
    struct Row {
        const char* name;
        // A reference, so the pictures must outlive the table.
        const TestPicture& picture;
        TraceOptions options;
        MaskChannel channel;
        int regions;
        double threshold; // < 0: found by Otsu's method, not checked
    };
    // 100 lies between the dark disc (30) and the grey one (150), so one disc is inside; 200 lies
    // between the grey disc and the paper (235), so both are.
    TraceOptions only;
    only.threshold = 100;
    TraceOptions both;
    both.threshold = 200;
    TraceOptions inverted = both;
    inverted.invert = true;
    TraceOptions brightness;
    brightness.channel = MaskChannel::Brightness;
    // Inverted, the paper is a single region, and the discs do not count because holes are not
    // kept in that row. The cut-out is traced by alpha when the channel is left to the tracer, and
    // by brightness when the options say so.
    const Row rows[] = {
        {"dark disc only", p, only, MaskChannel::Brightness, 1, 100},
        {"both discs", p, both, MaskChannel::Brightness, 2, 200},
        {"paper inverted", p, inverted, MaskChannel::Brightness, 1, 200},
        {"cut-out by its alpha", cutOut, TraceOptions{}, MaskChannel::Alpha, 1, -1},
        {"cut-out by its colour over white", cutOut, brightness, MaskChannel::Brightness, 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TraceResult r = traceImage(viewOf(row.picture), row.options, row.name);
        EXPECT_EQ(r.channel, row.channel);
        EXPECT_EQ(r.regions, row.regions);
        if (row.threshold >= 0) {
            // Exact, because a threshold that was given must come back unchanged.
            EXPECT_EQ(r.threshold, row.threshold);
        }
    }
    // Inverted, the paper is the region: it fills the picture, the discs its holes.
    TraceOptions paper = inverted;
    paper.holes = true;
    const TraceResult r = traceImage(viewOf(p), paper, "paper");
    EXPECT_EQ(r.regions, 1);
    EXPECT_EQ(r.holes, 2);
    // The inradius belongs to the outer outline alone. If the discs were taken out, no circle of
    // radius 0.5 would fit into the paper.
    EXPECT_NEAR(r.outlines[0].inradius, 0.5, 0.01); // the paper: 2 x 1
}

TEST(TraceImage, RegionsWithinHolesFollowTheirHole) {
    using namespace testing_support;
    // A target: a ring (outer 90, inner 60) around a disc of 30, and a small disc apart.
    const PictureShape target = unionShape(ringShape(100, 100, 90, 60), discShape(100, 100, 30));
    const PictureShape scene = unionShape(target, discShape(215, 30, 20));
    const TestPicture p = drawPicture(240, 200, scene, PictureLook::InkOnPaper);
    TraceOptions o;
    o.holes = true;
    const TraceResult r = traceImage(viewOf(p), o, "target");
    EXPECT_EQ(r.regions, 3);
    EXPECT_EQ(r.holes, 1);
    ASSERT_EQ(r.outlines.size(), 4u);
    // Region 0 is the ring (its first pixel is at the top), region 1 the disc apart,
    // region 2 the disc within the ring's hole: ring, hole, inner disc, then the other.
    EXPECT_EQ(r.outlines[0].kind, OutlineKind::Region);
    EXPECT_EQ(r.outlines[0].region, 0);
    EXPECT_EQ(r.outlines[1].kind, OutlineKind::Hole);
    EXPECT_EQ(r.outlines[1].region, 0);
    EXPECT_EQ(r.outlines[2].region, 2);
    EXPECT_EQ(r.outlines[3].region, 1);
    expectGoodOutlines(r, o, scene, 1.0);
    // The hole (radius 0.5) lies in the middle of the ring's outline (inradius 0.75):
    // the region's solid reaches its full depth over it, 1.2 x 0.75, and the two
    // outlines share their centre.
    EXPECT_NEAR(r.outlines[0].inradius, 0.75, 0.01);
    EXPECT_NEAR(r.outlines[1].inradius, 0.5, 0.01);
    EXPECT_NEAR(r.outlines[1].cutDepth, kInflationDepth * 0.75, 0.02);
    EXPECT_NEAR(r.outlines[1].cutShift.x, 0.0, 0.01);
    EXPECT_NEAR(r.outlines[1].cutShift.y, 0.0, 0.01);
    EXPECT_EQ(r.outlines[0].cutDepth, 0.0);
    EXPECT_EQ(r.outlines[2].cutDepth, 0.0);

    o.holes = false;
    const TraceResult filled = traceImage(viewOf(p), o, "target");
    EXPECT_EQ(filled.regions, 2);
    EXPECT_EQ(filled.holes, 0);
    EXPECT_EQ(filled.filledHoles, 1);
    EXPECT_EQ(filled.outlines.size(), 2u);
}

TEST(TraceImage, AThinNeckSplitsARegionIntoTwoOutlines) {
    using namespace testing_support;
    // min gives the overlap of two shapes and max their union. The bar runs from one disc's centre
    // to the other's, but it shows as a neck only between columns 90 and 110, where neither disc
    // covers it.
    const PictureShape dumbbell = [](double x, double y) {
        const double bar = std::min(1.0 - std::fabs(y - 100), 45.0 - std::fabs(x - 100)); // 2 pixels high
        return std::max({bar, 35.0 - std::hypot(x - 55, y - 100), 35.0 - std::hypot(x - 145, y - 100)});
    };
    const TestPicture p = drawPicture(200, 200, dumbbell, PictureLook::InkOnPaper);
    const TraceResult r = traceImage(viewOf(p), TraceOptions{}, "dumbbell");
    // The bar joins the pixels into one region, yet the neck is too thin for an outline to pass,
    // so each disc gets its own. Both carry region 0, so the number of outlines may exceed regions
    // plus holes.
    EXPECT_EQ(r.regions, 1);
    ASSERT_EQ(r.outlines.size(), 2u);
    EXPECT_EQ(r.outlines[0].region, 0);
    EXPECT_EQ(r.outlines[1].region, 0);
}

TEST(TraceImage, SpecksAreDroppedUnlessTheSmallestAreaKeepsThem) {
    using namespace testing_support;
    // A disc of radius 50 and three dots of radius 2 (about 12 pixels each).
    PictureShape dots = discShape(60, 60, 50);
    for (double x : {140.0, 160.0, 180.0})
        dots = unionShape(dots, discShape(x, 150, 2));
    const TestPicture p = drawPicture(200, 200, dots, PictureLook::InkOnPaper);
    const TraceResult r = traceImage(viewOf(p), TraceOptions{}, "dots");
    // The default minimum is a disc of radius 0.04 units, here 4 pixels: pi times 16 is 50.3,
    // rounded to 50. The tolerance of zero asks for exactly that, and dots of 12 pixels fall below
    // it.
    EXPECT_NEAR(r.minArea, std::round(std::numbers::pi * 16), 0.0); // radius 0.04 at 0.01 a pixel
    EXPECT_EQ(r.regions, 1);
    EXPECT_EQ(r.droppedSpecks, 3);
    TraceOptions keep;
    // With a minimum of 0 no dot is dropped, and the first one that cannot become a solid ends the
    // whole trace with an error.
    keep.minArea = 0;
    try {
        traceImage(viewOf(p), keep, "dots.png");
        ADD_FAILURE() << "the dots were traced";
    } catch (const TraceError& e) {
        EXPECT_EQ(e.kind(), TraceError::Kind::RegionTooSmall);
        // The large disc starts higher up and is region 0, so the first dot is region 1. The start
        // and the end of the message are checked apart, which leaves the pixel count between them
        // open.
        EXPECT_EQ(std::string(e.what()).rfind("dots.png: region 1 (", 0), 0u) << e.what();
        EXPECT_NE(
            std::string(e.what()).find(" pixels from column 139, row 148) is too small or too thin to give a "
                                       "solid at this scale"),
            std::string::npos)
            << e.what();
    }
}

TEST(TraceImage, PicturesWithoutARegionAndBadOptionsAreRefused) {
    using namespace testing_support;
    const TestPicture blank = drawPicture(50, 50, discShape(0, 0, -1), PictureLook::InkOnPaper);
    const TestPicture disc = drawPicture(100, 100, discShape(50, 50, 30), PictureLook::InkOnPaper);
    // At 100 pixels a side a pixel is 0.02 units, so the minimum radius of 0.04 is 2 pixels and
    // the area pi times 4, rounded to 13. Dots of radius 1.5 stay below that.
    PictureShape dust = discShape(20, 20, 1.5);
    dust = unionShape(dust, discShape(70, 70, 1.5));
    const TestPicture specks = drawPicture(100, 100, dust, PictureLook::InkOnPaper);
    // Only row 50, whose centre is at 50.5, lies inside; its neighbours are 0.4 outside. The line
    // is 80 pixels long and so passes the minimum of 13, which means it must be refused for its
    // thinness and not as a speck.
    const PictureShape line = [](double x, double y) {
        return std::min(0.6 - std::fabs(y - 50.5), 40 - std::fabs(x - 50)); // a pixel wide
    };
    const TestPicture hairline = drawPicture(100, 100, line, PictureLook::InkOnPaper);
    // Starts from the default options and changes what the row needs, so the changed field is the
    // one cause of its error.
    auto with = [](auto change) {
        TraceOptions o;
        change(o);
        return o;
    };
    struct Row {
        const char* name;
        const TestPicture& picture;
        TraceOptions options;
        TraceError::Kind kind;
        std::string message;
    };
    // The first rows fail because of what is in the picture. The BadOptions rows use a disc that
    // traces well, so the refusal must come from the option. The hairline's text stops before the
    // pixel count and position.
    const Row rows[] = {
        {"blank",
         blank,
         {},
         TraceError::Kind::NoRegion,
         "p.png: no region found: the picture's brightness is 235 everywhere"},
        {"threshold below the ink", disc, with([](TraceOptions& o) { o.threshold = 10; }),
         TraceError::Kind::NoRegion,
         "p.png: no region found: no pixel's brightness is below the threshold 10"},
        {"only specks",
         specks,
         {},
         TraceError::Kind::NoRegion,
         "p.png: no region found: all 2 regions are specks smaller than 13 pixels"},
        {"a hairline", hairline, {}, TraceError::Kind::RegionTooSmall, "p.png: region 0 ("},
        {"threshold", disc, with([](TraceOptions& o) { o.threshold = 300; }), TraceError::Kind::BadOptions,
         "p.png: the threshold must be between 0 and 255, not 300"},
        {"spacing", disc, with([](TraceOptions& o) { o.spacing = 0.01; }), TraceError::Kind::BadOptions,
         "p.png: the point spacing must be between 0.035 and 1, not 0.01"},
        {"scale", disc, with([](TraceOptions& o) { o.scale = 0; }), TraceError::Kind::BadOptions,
         "p.png: the scale must be greater than 0, not 0"},
        {"minimum area", disc, with([](TraceOptions& o) { o.minArea = -1; }), TraceError::Kind::BadOptions,
         "p.png: the minimum area must be 0 or more pixels, not -1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            traceImage(viewOf(row.picture), row.options, "p.png");
            // Reached when nothing was thrown. It reports the row as failed, and the loop goes on
            // with the next.
            ADD_FAILURE() << "traced";
        } catch (const TraceError& e) {
            EXPECT_EQ(e.kind(), row.kind);
            EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u) << e.what();
        }
    }
}

TEST(TraceImage, AFileTracesAsThePictureInMemoryDoes) {
    using namespace testing_support;
    const fs::path folder = testing_support::freshOutputFolder("tracer/trace_file");
    // A ring in colour, so the comparison covers the conversion to brightness and a hole as well
    // as a region.
    const TestPicture p = drawPicture(120, 80, ringShape(60, 40, 35, 15), PictureLook::ColourOnCream);
    const std::string path = (folder / "ring.png").string();
    ASSERT_TRUE(writePictureFile(path, p.width, p.height, p.channels, p.pixels.data()));
    TraceOptions o;
    o.holes = true;
    const TraceResult fromFile = traceImageFile(path, o);
    const TraceResult fromMemory = traceImage(viewOf(p), o, "memory");
    // Asserted before the loop so that the indexes are valid in both results.
    ASSERT_EQ(fromFile.outlines.size(), 2u);
    ASSERT_EQ(fromFile.outlines.size(), fromMemory.outlines.size());
    for (std::size_t k = 0; k < fromFile.outlines.size(); ++k) {
        ASSERT_EQ(fromFile.outlines[k].points.size(), fromMemory.outlines[k].points.size());
        for (std::size_t i = 0; i < fromFile.outlines[k].points.size(); ++i) {
            // Compared without a tolerance: PNG keeps every byte, so both traces start from the
            // same pixels and must do the same arithmetic.
            EXPECT_EQ(fromFile.outlines[k].points[i].x, fromMemory.outlines[k].points[i].x);
            EXPECT_EQ(fromFile.outlines[k].points[i].y, fromMemory.outlines[k].points[i].y);
        }
    }
    try {
        traceImageFile((folder / "missing.png").string(), o);
        ADD_FAILURE() << "traced a missing file";
    } catch (const TraceError& e) {
        // The reader's error must come through traceImageFile with its kind and path unchanged.
        EXPECT_EQ(e.kind(), TraceError::Kind::Unreadable);
        EXPECT_EQ(
            std::string(e.what()).rfind((folder / "missing.png").string() + ": cannot read the file", 0), 0u);
    }
}

} // namespace
} // namespace orvenna

namespace orvenna {
namespace {

std::vector<Point2> circlePoints(double cx, double cy, double radius, int n) {
    std::vector<Point2> points;
    for (int k = 0; k < n; ++k) {
        const double t = 2.0 * 3.14159265358979323846 * k / n;
        points.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
    }
    return points;
}

TEST(HoleCutDepth, IsTheRegionsProfileAtTheHolesDeepestPoint) {
    // A region of radius 1 about the origin and a hole of radius 0.1 at x: the
    // hole's point farthest from the region's outline is 1 - x + 0.2 from it (its
    // far edge, plus the hole's inradius).
    const std::vector<Point2> region = circlePoints(0, 0, 1, 400);
    struct Row {
        double x;
        double depth;
    };
    const Row rows[] = {
        {0.0, kInflationDepth * 1.0},                                // over the middle: the full depth
        {0.5, kInflationDepth * std::sqrt(0.7 * (2.0 - 0.7))},      // 0.6 + 0.1 from the edge
        {0.85, kInflationDepth * std::sqrt(0.35 * (2.0 - 0.35))},    // near the edge: shallower
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_NEAR(holeCutDepth(region, 1.0, circlePoints(row.x, 0, 0.1, 40), 0.1), row.depth, 2e-3);
    }
    // Nothing to cut: no points, or a region without area.
    EXPECT_EQ(holeCutDepth({}, 1.0, circlePoints(0, 0, 0.1, 40), 0.1), 0.0);
    EXPECT_EQ(holeCutDepth(region, 1.0, {}, 0.1), 0.0);
    EXPECT_EQ(holeCutDepth(region, 0.0, circlePoints(0, 0, 0.1, 40), 0.1), 0.0);
}

TEST(HoleThickness, WidensTheRegionsBandByItsDepthAndTheTiltBetweenThem) {
    struct Row {
        double cut, sx, sy, scale, thickness, tiltX, tiltY, expected;
    };
    const Row rows[] = {
        {0.4, 0, 0, 1, 0, 0, 0, 0.4},             // the region's depth over the hole
        {0.4, 0, 0, 2.5, 0.1, 0, 0, 1.1},         // times the depth scale, plus the band
        {0.4, 0, 0, -2, 0, 0, 0, 0.8},            // a mirrored depth counts by its size
        {0.4, 0.5, -0.2, 1, 0, 0.2, 0.5, 0.4},    // tilts that cancel over the shift
        {0.4, 0.5, -0.2, 2, 0, 0.2, -0.5, 1.2},   // (0.4 + 0.2) x 2
        {0.0, 0, 0, 1, 0.3, 0, 0, 0.3},           // no depth: the band alone
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_NEAR(holeThickness(r.cut, {r.sx, r.sy}, r.scale, r.thickness, r.tiltX, r.tiltY), r.expected, 1e-12);
    }
}

} // namespace
} // namespace orvenna
