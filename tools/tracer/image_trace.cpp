/*
 * Turns a picture into closed outlines of its regions and their holes, in normalised coordinates.
 * traceImage makes levels of one channel, a threshold and a signed field (positive inside), cleans
 * specks and small holes out of a mask of that field, and writes the changes back before tracing,
 * since the loops come from the field and the labels from the mask. sortLoops then decides which
 * loop bounds which region or hole, and OutlineMaker smooths, scales and resamples them. A
 * region's outlines are made before those of its holes, whose cut depths depend on its thickest
 * one.
 */
#include "image_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "marching_squares.h"
#include "outline_fitting.h"
#include "pixel_regions.h"

namespace orvenna {

namespace {

// Rounds of the binomial filter over a traced pixel boundary: enough to even out the
// steps of a hard-edged picture, little enough to keep corners within a pixel.
constexpr int kSmoothingPasses = 2;
// A corner of a traced boundary, kept as an outline point: a turn of at least 45
// degrees, measured between the points that lie the reach before and after it, the
// reach being 2 pixels or a quarter of the spacing, whichever is longer (so that the
// steps of a hard-edged picture are not taken for corners).
constexpr double kCornerTurn = std::numbers::pi / 4.0;
constexpr double kCornerReachPixels = 2.0;
constexpr double kCornerReachOfSpacing = 0.25;
// The value a pixel that cleaning turned inside (or outside) takes in the field: its
// boundary with a pixel it did not touch then lies about half-way.
constexpr float kCleanedLevel = 64.0f;

// Does not return, so callers can go on as if the condition they tested were ruled out.
[[noreturn]] void fail(TraceError::Kind kind, const std::string& name, const std::string& what) {
    throw TraceError(kind, name + ": " + what);
}

// Four significant digits for messages: 0.05 stays "0.05", 123456 becomes "1.235e+05".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// The ranges are written as a negated "is within", so that a NaN, for which comparisons are false,
// is refused as well. An unset threshold or minimum area is skipped here and worked out in
// traceImage.
void checkOptions(const TraceOptions& o, const std::string& name) {
    auto bad = [&](const std::string& what) { fail(TraceError::Kind::BadOptions, name, what); };
    if (o.threshold && !(*o.threshold >= 0.0 && *o.threshold <= 255.0))
        bad("the threshold must be between 0 and 255, not " + number(*o.threshold));
    if (o.minArea && !(*o.minArea >= 0.0 && std::isfinite(*o.minArea)))
        bad("the minimum area must be 0 or more pixels, not " + number(*o.minArea));
    if (!(o.scale > 0.0 && o.scale <= 1.0e6)) bad("the scale must be greater than 0, not " + number(o.scale));
    if (!(std::fabs(o.offset.x) <= 1.0e6 && std::fabs(o.offset.y) <= 1.0e6))
        bad("the offset is out of range");
    if (!(o.spacing >= kTraceMinPointDistance && o.spacing <= 1.0))
        bad("the point spacing must be between " + number(kTraceMinPointDistance) + " and 1, not " +
            number(o.spacing));
}

// Pixels are numbered row by row from the top left, from 0: pixel 2500 of a picture 1000 wide is
// column 500, row 2.
std::string pixelPlace(std::int64_t pixel, int width) {
    return "column " + std::to_string(pixel % width) + ", row " + std::to_string(pixel / width);
}

// The pixel boundaries of the cleaned mask, sorted into regions and holes.
struct Parts {
    // The inside pixels' components; gaps holds the outside pixels' ones. The labels index the
    // vectors below.
    PixelComponents regions;
    PixelComponents gaps;
    std::vector<std::int64_t> firstPixel;             // per region
    // Points into the loops given to sortLoops, as holeLoop does: that vector must outlive the
    // Parts and must not be changed meanwhile.
    std::vector<const BoundaryLoop*> outer;           // per region
    std::vector<std::vector<std::int32_t>> holesOf;   // per region: gap labels
    std::vector<const BoundaryLoop*> holeLoop;        // per gap (null for the picture's surroundings)
    std::vector<std::vector<std::int32_t>> islandsOf; // per gap: regions within it
    std::vector<std::int32_t> topLevel;               // regions not within any hole
};

// Pairs the loops with the components through the pixels on either side of them. For a ring with a
// dot inside, the ring's outer loop goes to topLevel, its inner loop becomes the hole's loop and
// is listed in holesOf the ring, and the dot's loop puts the dot in islandsOf that hole.
Parts sortLoops(const std::vector<BoundaryLoop>& loops, const PixelMask& mask) {
    Parts parts;
    parts.regions = labelComponents(mask, true);
    parts.gaps = labelComponents(mask, false);
    const std::size_t regionCount = parts.regions.sizes.size();
    const std::size_t gapCount = parts.gaps.sizes.size();
    parts.firstPixel.assign(regionCount, -1);
    // Scanning in pixel order makes this the leftmost pixel of the region's topmost row, which
    // messages use to point the region out.
    for (std::size_t i = 0; i < parts.regions.label.size(); ++i) {
        const std::int32_t r = parts.regions.label[i];
        if (r >= 0 && parts.firstPixel[r] < 0) parts.firstPixel[r] = static_cast<std::int64_t>(i);
    }
    parts.outer.assign(regionCount, nullptr);
    parts.holesOf.resize(regionCount);
    parts.holeLoop.assign(gapCount, nullptr);
    parts.islandsOf.resize(gapCount);
    for (const BoundaryLoop& loop : loops) {
        const std::int32_t region = parts.regions.label[static_cast<std::size_t>(loop.insidePixel)];
        const std::int32_t gap =
            loop.outsidePixel < 0 ? -1 : parts.gaps.label[static_cast<std::size_t>(loop.outsidePixel)];
        // A gap that reaches the picture's border is background, not a hole, and a loop with a
        // negative outsidePixel has no gap to look up.
        const bool holeBoundary = gap >= 0 && !parts.gaps.touchesBorder[gap];
        // The winding tells the two kinds of loop apart: a positive area is a region's outer
        // boundary, otherwise the loop runs round a hole in it.
        if (signedArea(loop.points) > 0.0) {
            parts.outer[region] = &loop;
            if (holeBoundary)
                parts.islandsOf[gap].push_back(region);
            else
                parts.topLevel.push_back(region);
        } else if (holeBoundary) {
            parts.holeLoop[gap] = &loop;
            parts.holesOf[region].push_back(gap);
        }
    }
    // Sorting by label makes the order of the result independent of the order in which the loops
    // were traced.
    for (auto& list : parts.holesOf)
        std::sort(list.begin(), list.end());
    for (auto& list : parts.islandsOf)
        std::sort(list.begin(), list.end());
    std::sort(parts.topLevel.begin(), parts.topLevel.end());
    return parts;
}

class OutlineMaker {
  public:
    // Keeps references, so the three arguments must outlive the maker. The result's width, height,
    // pixelSize and minArea must be set by then; the outlines added to it later do not matter
    // here.
    OutlineMaker(const TraceResult& result, const TraceOptions& options, const std::string& name)
        : result_(result), options_(options), name_(name) {}

    // The outline(s) of one traced boundary, counter-clockwise in normalised
    // coordinates. what names it in a message ("region 2 (...)").
    std::vector<std::vector<Point2>> outlines(const BoundaryLoop& loop, bool hole,
                                              const std::string& what) const {
        // Smoothing comes first, while the points are still in pixels, so its effect does not
        // depend on the scale.
        std::vector<Point2> points = smoothLoop(loop.points, kSmoothingPasses);
        // Maps the picture's centre to the offset. With scale 1 a 200x100 picture has s = 0.01,
        // and the point (200, 100) lands at (1, 0.5) from the offset. A positive scale and a shift
        // keep the winding.
        const double s = result_.pixelSize;
        for (Point2& p : points)
            p = {options_.offset.x + s * (p.x - 0.5 * result_.width),
                 options_.offset.y + s * (p.y - 0.5 * result_.height)};
        // Hole loops come with the opposite winding (sortLoops tells them by it), so they are
        // turned round to be counter-clockwise like the outer ones.
        if (hole) std::reverse(points.begin(), points.end());
        const double length = loopLength(points);
        // With s = 0.002 and a spacing of 0.1 the two pixels are 0.004 and the quarter spacing
        // 0.025, so the corner is measured over 0.025, or 12.5 pixels.
        const double reach = std::max(kCornerReachPixels * s, kCornerReachOfSpacing * options_.spacing);
        const std::vector<std::size_t> corners = findCorners(points, reach, kCornerTurn);
        // Without corners the loop is divided evenly: a length of 2.04 at a spacing of 0.1 gives
        // 20 points. With corners the stretches between them are divided instead, so that the
        // corners survive.
        std::vector<Point2> resampled =
            corners.empty() ? resampleLoop(points, static_cast<int>(std::lround(length / options_.spacing)))
                            : resampleBetweenCorners(points, corners, options_.spacing);
        if (static_cast<int>(resampled.size()) < kTraceMinPoints) {
            // A small outline: as many points as fit at the least distance, up to the fewest it needs.
            const int count =
                std::min(kTraceMinPoints, static_cast<int>(std::floor(length / kTraceMinPointDistance)));
            // This second attempt divides the whole loop evenly, giving up the corners found above
            // in favour of enough points.
            resampled = resampleLoop(points, std::max(count, 0));
        }
        std::vector<std::vector<Point2>> parts;
        // One loop may come back as several outlines, hence the vector, or as none. Fewer than
        // three points enclose no area and are not tried.
        if (resampled.size() >= 3) parts = separateLoop(resampled, kTraceMinPointDistance, kTraceMinPoints);
        if (parts.empty())
            fail(TraceError::Kind::RegionTooSmall, name_,
                 what + " is too small or too thin to give a solid at this scale (its outline is " +
                     number(length) + " long and needs " + std::to_string(kTraceMinPoints) +
                     " points at least " + number(kTraceMinPointDistance) +
                     " apart): drop it with a larger minimum area (now " + number(result_.minArea) +
                     " pixels), or trace the picture larger");
        return parts;
    }

  private:
    const TraceResult& result_;
    const TraceOptions& options_;
    const std::string& name_;
};

} // namespace

const char* maskChannelName(MaskChannel channel) {
    switch (channel) {
    case MaskChannel::Automatic:
        return "automatic";
    case MaskChannel::Brightness:
        return "brightness";
    case MaskChannel::Alpha:
        return "alpha";
    }
    // Reached just for a value that is none of the enumerators.
    return "unknown";
}

namespace {

// The distance from p to the closed polygon's edges.
double distanceToPolygon(const Point2& p, const std::vector<Point2>& loop) {
    // An empty loop would leave this infinite; holeCutDepth returns before calling with one.
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const Point2& a = loop[i];
        const Point2& b = loop[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
        // The nearest position along the edge, held between its ends. For the edge (0, 0) to (2,
        // 0) and p = (3, 1) the raw value 1.5 becomes 1, and the distance is measured to (2, 0).
        // Two equal points give an edge of no length, which counts as its first point.
        const double t =
            squared > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return nearest;
}

// The centre of the points' bounding box.
Point2 boxCentre(const std::vector<Point2>& points) {
    // Needs at least one point.
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Point2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {(minX + maxX) * 0.5, (minY + maxY) * 0.5};
}

} // namespace

double holeCutDepth(const std::vector<Point2>& region, double regionRadius, const std::vector<Point2>& hole,
                    double holeRadius) {
    // Without a region, a hole or a positive radius there is nothing to cut; the negated test
    // catches a NaN radius too.
    if (region.empty() || hole.empty() || !(regionRadius > 0.0)) return 0.0;
    double farthest = 0.0;
    for (const Point2& p : hole)
        farthest = std::max(farthest, distanceToPolygon(p, region));
    // Estimates how far in from the region's outline the hole reaches: its outline point farthest
    // from that outline, plus its own radius, but no more than the region's radius.
    const double d = std::min(regionRadius, farthest + std::max(0.0, holeRadius));
    // The height of a circular arc of radius regionRadius at distance d from the edge: 0 at the
    // edge, the full radius at d = regionRadius. With a radius of 0.5 and d = 0.2 the root is 0.4,
    // then scaled by kInflationDepth. The cap on d keeps the value under the root from going
    // negative.
    return kInflationDepth * std::sqrt(d * (2.0 * regionRadius - d));
}

double holeThickness(double cutDepth, Point2 cutShift, double depthScale, double thickness, double tiltX,
                     double tiltY) {
    // The tilts are slopes, so over the shift between the two box centres they add depth of either
    // sign, of which the size counts. With thickness 0.1, depth scale 1, cut depth 0.4, shift
    // (0.2, 0) and tiltX 0.5 the result is 0.1 + 0.4 + 0.1 = 0.6.
    const double tiltDepth = std::fabs(tiltX * cutShift.x + tiltY * cutShift.y);
    return thickness + std::fabs(depthScale) * (cutDepth + tiltDepth);
}

TraceResult traceImage(const ImageView& picture, const TraceOptions& options, const std::string& name) {
    checkImage(picture, name);
    checkOptions(options, name);
    TraceResult result;
    result.width = picture.width;
    result.height = picture.height;
    result.channel = resolveChannel(picture, options.channel);
    // The longer side spans 2 * scale: 800x600 at scale 1 gives 0.0025 per pixel. The checks above
    // rule out a division by zero.
    result.pixelSize = 2.0 * options.scale / std::max(picture.width, picture.height);
    const double speck = kTraceSpeckRadius / result.pixelSize;
    // The default is the area of a disc with the speck radius, in whole pixels: a radius of 3
    // pixels gives 28. It is at least 1.
    result.minArea =
        options.minArea ? *options.minArea : std::max(1.0, std::round(std::numbers::pi * speck * speck));

    const std::vector<std::uint8_t> levels = pictureLevels(picture, result.channel);
    const std::string channel = maskChannelName(result.channel);
    if (options.threshold) {
        result.threshold = *options.threshold;
    } else {
        const auto otsu = otsuThreshold(levels);
        // No threshold comes back for a picture of one level, so the first level stands for the
        // whole picture in the message. A given threshold skips this test.
        if (!otsu)
            fail(TraceError::Kind::NoRegion, name,
                 "no region found: the picture's " + channel + " is " + std::to_string(levels[0]) +
                     " everywhere, so no threshold separates a shape from its background");
        result.threshold = *otsu;
    }
    std::vector<float> field = insideField(levels, result.threshold, result.channel, options.invert);

    PixelMask mask{picture.width, picture.height, std::vector<std::uint8_t>(field.size())};
    std::size_t insideCount = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A value of exactly 0 counts as outside; the comparison with the cleaned mask below must
        // use the same rule.
        mask.inside[i] = field[i] > 0.0f;
        insideCount += mask.inside[i];
    }
    // Tested before cleaning, so that a threshold that misses everything gets another message than
    // regions dropped as specks.
    if (insideCount == 0) {
        // Brightness takes the dark pixels as the shape and alpha the opaque ones; inverting swaps
        // either.
        const bool darkInside = (result.channel != MaskChannel::Alpha) != options.invert;
        fail(TraceError::Kind::NoRegion, name,
             "no region found: no pixel's " + channel + " is " + (darkInside ? "below" : "above") +
                 " the threshold " + number(result.threshold) + (options.invert ? " (inverted)" : ""));
    }
    // (no more than the largest picture has pixels, where the number still fits)
    const auto minArea = static_cast<std::int64_t>(
        std::min(std::ceil(result.minArea), static_cast<double>(kMaxImagePixels) + 1.0));
    const MaskCleaning cleaning = cleanMask(mask, minArea, options.holes);
    result.droppedSpecks = cleaning.droppedSpecks;
    result.filledHoles = cleaning.filledHoles;
    // Just the pixels whose side changed get a new value. The others keep their distance from the
    // threshold, from which the boundary gets its place between pixels.
    for (std::size_t i = 0; i < field.size(); ++i)
        if ((field[i] > 0.0f) != (mask.inside[i] != 0))
            field[i] = mask.inside[i] ? kCleanedLevel : -kCleanedLevel;

    const std::vector<BoundaryLoop> loops = traceBoundaries(field, picture.width, picture.height);
    const Parts parts = sortLoops(loops, mask);
    result.regions = static_cast<int>(parts.regions.sizes.size());
    // The mask had inside pixels before cleaning, so it was cleaning that removed them.
    if (result.regions == 0)
        fail(TraceError::Kind::NoRegion, name,
             "no region found: all " + std::to_string(cleaning.droppedSpecks) +
                 " regions are specks smaller than " + number(result.minArea) + " pixels");

    // Holes are numbered in the order of their labels; the picture's surroundings
    // (parts reaching the border) are not holes.
    std::vector<int> holeNumber(parts.gaps.sizes.size(), -1);
    // Gaps without a loop of their own keep -1 and use up no number, so the holes are numbered
    // without breaks from 0.
    for (std::size_t g = 0; g < parts.gaps.sizes.size(); ++g)
        if (parts.holeLoop[g] != nullptr) holeNumber[g] = result.holes++;

    const OutlineMaker maker(result, options, name);
    auto regionName = [&](std::int32_t r) {
        return "region " + std::to_string(r) + " (" + std::to_string(parts.regions.sizes[r]) +
               " pixels from " + pixelPlace(parts.firstPixel[r], picture.width) + ")";
    };
    // Depth first: a region, then each of its holes followed by what lies within it.
    std::vector<std::int32_t> pending(parts.topLevel.rbegin(), parts.topLevel.rend());
    // The last entry is taken first, so labels are pushed in reverse to come out ascending. If
    // region 0 has a hole holding region 2, and region 1 stands beside it, the order is 0, its
    // hole, 2, 1.
    while (!pending.empty()) {
        const std::int32_t r = pending.back();
        pending.pop_back();
        // The region's solid is as thick as its thickest outline.
        double regionRadius = 0.0;
        // An index equal to the size means "none yet", which makes the first outline count
        // whatever its radius. An index also stays valid when the vector grows, unlike a pointer.
        std::size_t thickest = result.outlines.size();
        for (auto& points : maker.outlines(*parts.outer[r], false, regionName(r))) {
            TracedOutline outline;
            outline.region = r;
            // Measured before the points are moved away in the next line.
            outline.inradius = inscribedRadius(points);
            outline.points = std::move(points);
            if (thickest == result.outlines.size() || outline.inradius > regionRadius) {
                regionRadius = outline.inradius;
                thickest = result.outlines.size();
            }
            result.outlines.push_back(std::move(outline));
        }
        std::vector<std::int32_t> inner;
        for (std::int32_t g : parts.holesOf[r]) {
            const std::string what = "hole " + std::to_string(holeNumber[g]) + " of " + regionName(r);
            for (auto& points : maker.outlines(*parts.holeLoop[g], true, what)) {
                TracedOutline outline;
                outline.kind = OutlineKind::Hole;
                outline.region = r;
                outline.hole = holeNumber[g];
                outline.inradius = inscribedRadius(points);
                outline.points = std::move(points);
                if (thickest < result.outlines.size()) {
                    // This reference points into the vector extended below, so it must not be used
                    // after the push_back.
                    const std::vector<Point2>& region = result.outlines[thickest].points;
                    outline.cutDepth = holeCutDepth(region, regionRadius, outline.points, outline.inradius);
                    const Point2 a = boxCentre(region), b = boxCentre(outline.points);
                    // From the hole's box centre to the region's, the shift that holeThickness
                    // multiplies by the tilts.
                    outline.cutShift = {a.x - b.x, a.y - b.y};
                }
                result.outlines.push_back(std::move(outline));
            }
            inner.insert(inner.end(), parts.islandsOf[g].begin(), parts.islandsOf[g].end());
        }
        // The regions within this region's holes come next, before its siblings.
        pending.insert(pending.end(), inner.rbegin(), inner.rend());
    }
    return result;
}

TraceResult traceImageFile(const std::string& path, const TraceOptions& options) {
    const ImageData picture = readImageFile(path);
    // The view borrows the pixels from picture, which lives until the trace is done. The path
    // serves as the name at the head of messages.
    return traceImage(picture.view(), options, path);
}

} // namespace orvenna
