#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image_data.h"
#include "picture_levels.h"
#include "point2.h"
#include "trace_error.h"

namespace orvenna {

// The spacing of traced outline points, in the library's normalised units.
inline constexpr double kTraceSpacing = 0.05;
// No two points of a traced outline are closer than this: the library drops a point
// within about 0.0316 of an earlier one.
inline constexpr double kTraceMinPointDistance = 0.035;
// The fewest points of a traced outline: fewer make no useful solid.
inline constexpr int kTraceMinPoints = 6;
// With no minArea given, specks and holes smaller than a disc of this radius (in
// normalised units, at the picture's scale) are dropped and filled.
inline constexpr double kTraceSpeckRadius = 0.04;

// How to trace a picture. Every field has a default that suits a drawing on light
// paper or a cut-out with transparency.
struct TraceOptions {
    MaskChannel channel = MaskChannel::Automatic;
    std::optional<double> threshold; // level 0..255 between inside and outside; empty: Otsu's method
    bool invert = false;             // swap inside and outside
    bool holes = false;              // trace the holes of each region as well (else they are filled)
    std::optional<double> minArea;   // pixels: smaller specks are dropped, smaller holes filled;
                                     // empty: a disc of radius kTraceSpeckRadius
    double scale = 1.0;              // 1: the picture's longer side spans -1 .. 1, its aspect kept
    Point2 offset;                   // where the picture's centre goes
    double spacing = kTraceSpacing;  // between outline points, kTraceMinPointDistance .. 1
};

enum class OutlineKind { Region, Hole };

// One traced outline: a closed, simple, counter-clockwise polygon in the library's
// normalised coordinates (x to the right, y up), points about spacing apart and never
// closer than kTraceMinPointDistance, the first point not repeated at the end. A
// region gives one outline (more where it is pinched thinner than
// kTraceMinPointDistance); so does a hole, which is meant to be carved out (mode
// subtract) after its region.
struct TracedOutline {
    OutlineKind kind = OutlineKind::Region;
    int region = 0; // the region: its own, or the one a hole is cut from
    int hole = -1;  // a hole's number, -1 for a region's outline
    std::vector<Point2> points;
    double inradius = 0.0; // normalised: the radius of the largest disc within the outline
    // A hole's: the half-depth its region's solid reaches over the hole when inflated at
    // depth scale 1 with no band (holeCutDepth), and the region's outline's box centre
    // less the hole's (where a tilt puts the two solids' middles apart). 0 for a region.
    double cutDepth = 0.0;
    Point2 cutShift;
};

// What was traced. Regions and holes are numbered 0, 1, ... in the order of their
// first pixel, rows from the top and each from the left.
struct TraceResult {
    int width = 0; // the picture, in pixels
    int height = 0;
    MaskChannel channel = MaskChannel::Brightness; // the channel used
    double threshold = 0.0;                        // the threshold used, given or found
    double pixelSize = 0.0;                        // normalised units per pixel
    double minArea = 0.0;                          // pixels, given or the default
    int regions = 0;                               // after specks were dropped and holes filled
    int holes = 0;                                 // traced holes (0 unless asked for)
    int droppedSpecks = 0;
    int filledHoles = 0;
    // In the order to draw them: each region, then its holes, then the regions within
    // those holes (and so on), so that a later outline never undoes an earlier one.
    std::vector<TracedOutline> outlines;
};

// Traces the silhouette of picture: a mask by threshold on the channel, specks
// dropped and small holes filled, every boundary traced by marching squares at
// sub-pixel positions, smoothed lightly, resampled and made simple. The picture
// fits into -1 .. 1 (scaled by options.scale, moved by options.offset). name starts
// every message (the file's path, or what the host calls the picture). Throws
// TraceError: BadPicture, BadOptions, NoRegion (no pixel inside, every pixel inside
// the same threshold, or only specks), RegionTooSmall (a region or hole too small
// or thin to give an outline of kTraceMinPoints points; the message says where).
TraceResult traceImage(const ImageView& picture, const TraceOptions& options, const std::string& name);

// Reads the PNG or JPEG file at path (readImageFile) and traces it, messages
// starting with path.
TraceResult traceImageFile(const std::string& path, const TraceOptions& options);

// The inflated solid of an outline reaches, at a point whose distance to the outline
// is d, no deeper (each side of its middle) than kInflationDepth x sqrt(d (2 r - d)),
// r the outline's inradius: the blended spheres on its chordal axis make a rounded
// profile as deep as about 0.75 r for a round outline and 1.14 r for a long one (whose
// spheres blend along it), never deeper; the factor keeps a margin beyond that.
inline constexpr double kInflationDepth = 1.2;

// The half-depth (at depth scale 1, no band) that the solid of the region outline
// (inradius regionRadius) reaches over the hole outline (inradius holeRadius): the
// profile of kInflationDepth at the hole's point farthest from the region's outline
// (the farthest outline point plus the hole's inradius, at most regionRadius). 0 when
// either outline is empty or the region has no inradius.
double holeCutDepth(const std::vector<Point2>& region, double regionRadius, const std::vector<Point2>& hole,
                    double holeRadius);

// The band (thickness) a hole's stroke needs so that it cuts through its region: the
// hole's stroke keeps the region's depth scale, tilt and band, and its band is widened
// by the region's depth over it (cutDepth, times |depthScale|) and by the depth the
// tilt puts between the two solids' middles (the tilt times cutShift, times
// |depthScale|): inflated and carved, the hole is a prism of its outline through the
// whole region, its walls straight.
double holeThickness(double cutDepth, Point2 cutShift, double depthScale, double thickness, double tiltX,
                     double tiltY);

// The name of a channel as the sketch files and messages write it: "automatic",
// "brightness", "alpha".
const char* maskChannelName(MaskChannel channel);

} // namespace orvenna
