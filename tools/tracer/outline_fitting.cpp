/*
 * Smooths, resamples, measures and splits closed polygons, held as vectors whose last point joins
 * back to the first. No state is shared: the public functions take their loop by const reference
 * and return a new result, while the local helpers edit or append to vectors owned by their
 * caller. Both resampling functions turn the polygon into open paths and pass them to
 * placeAlongPath. The indices from findCorners are meant for resampleBetweenCorners, so both calls
 * need the same loop. separateLoop keeps a work list on which each piece is merged, then split at
 * a pinch or crossing, until there is nothing left to split.
 */
#include "outline_fitting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace orvenna {

namespace {

double distance(const Point2& a, const Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point2 midpoint(const Point2& a, const Point2& b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// Twice the signed area of triangle o, a, b: positive when b lies left of the direction from o to
// a (y up), zero when the three are in line. With o = (0, 0), a = (1, 0) and b = (0, 1) it is 1.
double cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Where segments ab and cd cross, if they do (touching counts: the library would
// see a degenerate outline there too).
std::optional<Point2> crossingPoint(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
    // Segments whose bounding boxes are apart cannot meet. This test is also what rejects
    // collinear segments with a gap between them, since all four cross products below are zero for
    // those.
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return std::nullopt;
    const double d1 = cross(c, d, a), d2 = cross(c, d, b);
    const double d3 = cross(a, b, c), d4 = cross(a, b, d);
    // Two ends strictly on one side of the other segment's line rule out a crossing; a zero
    // passes, which is how touching comes to count.
    if ((d1 > 0.0 && d2 > 0.0) || (d1 < 0.0 && d2 < 0.0) || (d3 > 0.0 && d4 > 0.0) || (d3 < 0.0 && d4 < 0.0))
        return std::nullopt;
    // Here d1 and d2 have opposite signs or at least one is zero, so they are equal only when both
    // are zero. Otherwise t lies in 0..1: d1 = 3 and d2 = -1 give t = 0.75.
    const double denominator = d1 - d2;
    if (denominator == 0.0) return midpoint(a, b); // collinear and overlapping
    const double t = d1 / denominator;
    return Point2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Merges neighbours closer than minDistance until none are left.
void mergeCloseNeighbours(std::vector<Point2>& loop, double minDistance) {
    // A midpoint may land too close to its next neighbour, so passes repeat until one merges
    // nothing. Each merge removes a point, which bounds the work; it also stops below three
    // points, and the caller has to discard such a rest.
    bool merged = true;
    while (merged && loop.size() >= 3) {
        merged = false;
        for (std::size_t i = 0; i < loop.size() && loop.size() >= 3; ++i) {
            const std::size_t j = (i + 1) % loop.size();
            if (distance(loop[i], loop[j]) >= minDistance) continue;
            loop[i] = midpoint(loop[i], loop[j]);
            loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
        }
    }
}

// The points from index first to index last (inclusive, going round), after start.
std::vector<Point2> loopPart(const std::vector<Point2>& loop, const Point2& start, std::size_t first,
                             std::size_t last) {
    std::vector<Point2> part{start};
    const std::size_t n = loop.size();
    // Both indices are taken modulo n, so callers may pass values past the end to go round.
    // Testing after the push makes first equal to last give one point rather than a full turn.
    for (std::size_t k = first % n;; k = (k + 1) % n) {
        part.push_back(loop[k]);
        if (k == last % n) break;
    }
    return part;
}

// Splits loop at its closest pair of points that are not neighbours, when they are
// closer than minDistance.
std::optional<std::pair<std::vector<Point2>, std::vector<Point2>>>
splitAtPinch(const std::vector<Point2>& loop, double minDistance) {
    const std::size_t n = loop.size();
    double closest = minDistance;
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // Points 0 and n - 1 are neighbours across the closing edge.
            if (i == 0 && j == n - 1) continue;
            const double d = distance(loop[i], loop[j]);
            if (d < closest) {
                closest = d;
                bi = i;
                bj = j;
            }
        }
    if (closest >= minDistance) return std::nullopt;
    // The midpoint m replaces both pinch points and starts each part. With n = 10, bi = 2 and bj =
    // 6 the parts are m, 3, 4, 5 and m, 7, 8, 9, 0, 1. Each is shorter than the loop, which lets
    // separateLoop come to an end.
    const Point2 m = midpoint(loop[bi], loop[bj]);
    std::vector<Point2> a = bj - bi >= 2 ? loopPart(loop, m, bi + 1, bj - 1) : std::vector<Point2>{};
    std::vector<Point2> b =
        n - (bj - bi) >= 2 ? loopPart(loop, m, bj + 1, bi + n - 1) : std::vector<Point2>{};
    return std::make_pair(std::move(a), std::move(b));
}

// Splits loop where two of its edges that do not share a point cross.
std::optional<std::pair<std::vector<Point2>, std::vector<Point2>>>
splitAtCrossing(const std::vector<Point2>& loop) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            // Only edge j can be the closing edge: i + 1 needs no wrapping because j is at least i
            // + 2 and below n.
            const auto x = crossingPoint(loop[i], loop[i + 1], loop[j], loop[(j + 1) % n]);
            if (!x) continue;
            // The parts hold j - i + 1 and n - (j - i) + 1 points, and as j - i is between 2 and n
            // - 2, both are shorter than the loop. Each keeps its direction of travel, so a figure
            // of eight gives one counter-clockwise and one clockwise part.
            return std::make_pair(loopPart(loop, *x, i + 1, j), loopPart(loop, *x, j + 1, i + n));
        }
    return std::nullopt;
}

// Appends segments points along the open path (at least two points): its first
// point, then the points that divide it into segments pieces of equal length (its
// last point not included).
void placeAlongPath(const std::vector<Point2>& path, int segments, std::vector<Point2>& out) {
    double length = 0.0;
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        length += distance(path[k], path[k + 1]);
    out.push_back(path[0]);
    double walked = 0.0; // length of the path before edge e
    std::size_t e = 0;
    // Targets grow with s, so e and walked carry over and the path is walked once. For edges of
    // length 1 and 3 and two segments the target is 2: the first edge is passed, and t = (2 - 1) /
    // 3 on the second.
    for (int s = 1; s < segments; ++s) {
        const double target = length * s / segments;
        double edge = distance(path[e], path[e + 1]);
        // Stopping at the last edge keeps e + 1 valid if rounding puts the target beyond the
        // summed edges; the clamp on t then holds the point at the path's end.
        while (walked + edge < target && e + 2 < path.size()) {
            walked += edge;
            ++e;
            edge = distance(path[e], path[e + 1]);
        }
        const double t = edge > 0.0 ? std::min(1.0, (target - walked) / edge) : 0.0;
        out.push_back(
            {path[e].x + (path[e + 1].x - path[e].x) * t, path[e].y + (path[e + 1].y - path[e].y) * t});
    }
}

} // namespace

// Sums a cross product per edge, the closing edge included. The square (0, 0), (1, 0), (1, 1), (0,
// 1) sums to 2 and gives 1; an empty loop gives 0.
double signedArea(const std::vector<Point2>& loop) {
    double twice = 0.0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const Point2& a = loop[i];
        const Point2& b = loop[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice * 0.5;
}

double loopLength(const std::vector<Point2>& loop) {
    double length = 0.0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i)
        length += distance(loop[i], loop[(i + 1) % n]);
    return length;
}

std::vector<Point2> smoothLoop(const std::vector<Point2>& loop, int passes) {
    std::vector<Point2> current = loop;
    const std::size_t n = loop.size();
    if (n < 3) return current;
    // Each point needs its neighbours as they were before the pass, hence the second buffer. The
    // weights add up to 1, so evenly spaced points on a straight run stay put, while a lone offset
    // of 1 spreads to 0.25, 0.5, 0.25.
    std::vector<Point2> next(n);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            const Point2& before = current[(i + n - 1) % n];
            const Point2& after = current[(i + 1) % n];
            next[i] = {0.25 * before.x + 0.5 * current[i].x + 0.25 * after.x,
                       0.25 * before.y + 0.5 * current[i].y + 0.25 * after.y};
        }
        current.swap(next);
    }
    return current;
}

std::vector<Point2> resampleLoop(const std::vector<Point2>& loop, int count) {
    std::vector<Point2> out;
    if (loop.empty() || count < 1) return out;
    std::vector<Point2> path = loop;
    // Repeating the first point adds the closing edge; placeAlongPath leaves out the path's end,
    // so the point is not output twice.
    path.push_back(loop[0]);
    placeAlongPath(path, count, out);
    return out;
}

std::vector<std::size_t> findCorners(const std::vector<Point2>& loop, double reach, double minTurn) {
    const std::size_t n = loop.size();
    std::vector<std::size_t> corners;
    if (n < 3) return corners;
    // The point at least reach away along the polygon, going one way (step 1 or n - 1).
    auto along = [&](std::size_t i, std::size_t step) {
        double walked = 0.0;
        std::size_t k = i;
        // The cap of n - 1 steps ends the walk when reach exceeds the polygon's length. Adding n -
        // 1 modulo n goes one point back.
        for (std::size_t taken = 0; taken + 1 < n && walked < reach; ++taken) {
            const std::size_t next = (k + step) % n;
            walked += distance(loop[k], loop[next]);
            k = next;
        }
        return k;
    };
    std::vector<double> turn(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& before = loop[along(i, n - 1)];
        const Point2& after = loop[along(i, 1)];
        const double ix = loop[i].x - before.x, iy = loop[i].y - before.y;
        const double ox = after.x - loop[i].x, oy = after.y - loop[i].y;
        // The angle between the incoming and outgoing chords, 0..pi, with turns to either side
        // counted alike. Chords (1, 0) and (0, 1) give atan2(1, 0), about 1.571.
        turn[i] = std::fabs(std::atan2(ix * oy - iy * ox, ix * ox + iy * oy));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (turn[i] < minTurn) continue;
        bool strongest = true;
        for (std::size_t step : {std::size_t{1}, n - 1}) {
            double walked = 0.0;
            for (std::size_t k = i, taken = 0; strongest && taken + 1 < n; ++taken) {
                const std::size_t next = (k + step) % n;
                walked += distance(loop[k], loop[next]);
                if (walked > reach) break;
                // Of equal turns the first in the polygon's order wins.
                strongest =
                    turn[next] < turn[i] || (turn[next] == turn[i] && (step == 1 ? next > i : next < i));
                k = next;
            }
        }
        if (strongest) corners.push_back(i);
    }
    return corners;
}

std::vector<Point2> resampleBetweenCorners(const std::vector<Point2>& loop,
                                           const std::vector<std::size_t>& corners, double spacing) {
    const std::size_t n = loop.size();
    std::vector<Point2> out;
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const std::size_t from = corners[c];
        const std::size_t to = corners[(c + 1) % corners.size()];
        // The piece of the polygon from this corner to the next (the whole polygon
        // when there is one corner).
        std::vector<Point2> piece;
        for (std::size_t k = from;; k = (k + 1) % n) {
            piece.push_back(loop[k]);
            // With a single corner from equals to, and the size test keeps the walk from stopping
            // at its very first point.
            if (piece.size() > 1 && k == to) break;
        }
        double length = 0.0;
        for (std::size_t k = 0; k + 1 < piece.size(); ++k)
            length += distance(piece[k], piece[k + 1]);
        // At spacing 4 a piece of length 10 gets lround(2.5) = 3 segments, and one of length 5
        // gets a single segment, so just its corner. The next corner is left to the next piece,
        // which starts with it.
        placeAlongPath(piece, std::max(1, static_cast<int>(std::lround(length / spacing))), out);
    }
    return out;
}

double inscribedRadius(const std::vector<Point2>& loop) {
    if (loop.size() < 3) return 0.0;
    double minX = loop[0].x, maxX = minX, minY = loop[0].y, maxY = minY;
    for (const Point2& p : loop) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double narrower = std::min(maxX - minX, maxY - minY);
    // A flat polygon would make the grid step zero, and the scan below could not advance.
    if (!(narrower > 0.0)) return 0.0;
    // The distance from p to the polygon when p is inside it (even-odd rule), else -1.
    auto depth = [&](const Point2& p) {
        bool inside = false;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
            const Point2& a = loop[i];
            const Point2& b = loop[(i + 1) % n];
            // The half-open comparison counts a vertex level with p once for the two edges passing
            // through it, and skips horizontal edges, so the division is never by zero.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
            const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
            // The nearest point of the edge is p's projection onto it, clamped to the ends; an
            // edge of zero length counts as its start point.
            const double t =
                squared > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        return inside ? nearest : -1.0;
    };
    double step = narrower / 16.0;
    Point2 best{};
    double bestDepth = -1.0;
    // Sampling at the middle of the grid cells keeps the points off the sides of the bounding box,
    // where the depth could not be positive.
    for (double y = minY + 0.5 * step; y < maxY; y += step)
        for (double x = minX + 0.5 * step; x < maxX; x += step) {
            const double d = depth({x, y});
            if (d > bestDepth) {
                bestDepth = d;
                best = {x, y};
            }
        }
    if (bestDepth < 0.0) return 0.0;
    // Climb from the best grid point, halving the step whenever no neighbour is deeper.
    for (step *= 0.5; step > narrower * 1e-3;) {
        bool moved = false;
        for (int k = 0; k < 8; ++k) {
            const double angle = k * std::numbers::pi / 4.0;
            const Point2 q{best.x + step * std::cos(angle), best.y + step * std::sin(angle)};
            const double d = depth(q);
            if (d > bestDepth) {
                bestDepth = d;
                best = q;
                moved = true;
            }
        }
        if (!moved) step *= 0.5;
    }
    return bestDepth;
}

std::vector<std::vector<Point2>> separateLoop(const std::vector<Point2>& loop, double minDistance,
                                              int minPoints) {
    std::vector<std::vector<Point2>> done;
    std::vector<std::vector<Point2>> work{loop};
    while (!work.empty()) {
        std::vector<Point2> current = std::move(work.back());
        work.pop_back();
        // Merging comes first because splitAtPinch ignores neighbours, and the midpoint that
        // starts a split part may be close to the points next to it.
        mergeCloseNeighbours(current, minDistance);
        if (current.size() < 3) continue;
        auto parts = splitAtPinch(current, minDistance);
        if (!parts) parts = splitAtCrossing(current);
        if (parts) {
            // The list is a stack, so pushing the second part first has the first part, with all
            // its own splits, finished before it.
            work.push_back(std::move(parts->second));
            work.push_back(std::move(parts->first));
            continue;
        }
        // Only pieces with no pinch or crossing left get here; the area test drops those that run
        // clockwise or enclose nothing.
        if (static_cast<int>(current.size()) >= minPoints && signedArea(current) > 0.0)
            done.push_back(std::move(current));
    }
    return done;
}

} // namespace orvenna
