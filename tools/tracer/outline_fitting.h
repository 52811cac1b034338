#pragma once

#include <cstddef>
#include <vector>

#include "point2.h"

namespace orvenna {

// The signed area of a closed polygon: positive when it runs counter-clockwise
// (y up), negative when clockwise.
double signedArea(const std::vector<Point2>& loop);

// The length of the closed polygon, its closing edge included.
double loopLength(const std::vector<Point2>& loop);

// passes rounds of the binomial filter (1/4, 1/2, 1/4) over the points of a closed
// polygon: each point moves towards its neighbours, which evens out the steps of a
// traced pixel boundary while moving it by well under a pixel where it is smooth
// (a right-angled corner moves in by about a third of a step per pass).
std::vector<Point2> smoothLoop(const std::vector<Point2>& loop, int passes);

// count points (count >= 1) on the closed polygon, spaced equally along it, the
// first at the polygon's first point, in the same direction.
std::vector<Point2> resampleLoop(const std::vector<Point2>& loop, int count);

// The corners of a closed polygon whose points lie close together (a traced
// boundary): the points where the direction turns by at least minTurn radians
// between the point reach before and the point reach after it (along the polygon),
// and by more than at any other point within reach on either side. In increasing
// order of index.
std::vector<std::size_t> findCorners(const std::vector<Point2>& loop, double reach, double minTurn);

// Points on the closed polygon that keep its corners (indices in increasing order,
// at least one): each corner, then points spaced equally along the polygon up to
// the next corner, as many as put them about spacing apart (none where the corners
// are closer than 1.5 x spacing).
std::vector<Point2> resampleBetweenCorners(const std::vector<Point2>& loop,
                                           const std::vector<std::size_t>& corners, double spacing);

// The radius of the largest disc within the closed polygon (either direction): the
// largest distance from an inside point to the polygon, found on a grid of at least
// 16 steps across the polygon's narrower side and refined around the best grid point
// to within a thousandth of that side. 0 for a polygon without area.
double inscribedRadius(const std::vector<Point2>& loop);

// Makes a closed, counter-clockwise polygon fit for the library, whose outlines must
// not cross themselves and which drops a point closer than about 0.0316 to an earlier
// one: neighbours closer than minDistance are merged into their midpoint; where two
// other points are closer than minDistance, or two edges cross, the polygon is split
// there into two, and each part is treated the same way. Returns the parts that come
// out counter-clockwise with at least minPoints points (a split also cuts off the
// clockwise twists and slivers of a pinch); each is simple, every two of its points
// at least minDistance apart.
std::vector<std::vector<Point2>> separateLoop(const std::vector<Point2>& loop, double minDistance,
                                              int minPoints);

} // namespace orvenna
