#pragma once

#include <string>
#include <vector>

#include "outline_shapes.h"

namespace orvenna {

// The spacing a drawn outline is resampled to, in the library's stroke coordinates.
inline constexpr double kOutlineSpacing = 0.05;
// The most points a resampled outline keeps: a larger outline gets its points
// farther apart (the library's triangulation grows with the fourth power of the
// point count).
inline constexpr int kMaxOutlinePoints = 200;

// The closed polyline through the points (xs, ys; in drawing order, the last joined to
// the first) resampled to points kOutlineSpacing apart along it (or farther apart
// when that would give more than kMaxOutlinePoints), starting at the first point.
// Repeated points are skipped. Empty for fewer than two distinct points.
Outline resampleClosedOutline(const std::vector<double>& xs, const std::vector<double>& ys);

// Why a resampled outline cannot become a solid, in words for a person ("the outline
// is too short: ..."), or empty when it can: it needs at least 8 points (a length of
// 0.4) and to enclose an area of at least 0.01.
std::string outlineProblem(const Outline& outline);

// The area the closed outline encloses (positive either way round).
double enclosedArea(const Outline& outline);

} // namespace orvenna
