/*
 * Supplies the arithmetic and corner tests that decide whether an edge, flip or merge is
 * acceptable. Faces are handled purely as vertex numbers: a face at a vertex is reduced to its
 * opposite side, the sides are gathered into a ring, and the ring is then tested for connection
 * and for repeats. Nothing is kept between calls; the scratch array belongs to the caller.
 */
#include "simplify/decimation_rules.h"

#include <climits>
#include <cmath>

#include "geometry/bit_cast.h"
#include "geometry/scalar.h"

namespace orvenna {

namespace {

std::size_t ringRoot(std::vector<std::size_t>& roots, std::size_t i) {
    // Each step points i at its grandparent, so later searches along the same chain are shorter.
    while (roots[i] != i)
        i = roots[i] = roots[roots[i]];
    return i;
}

// Whether two ring sides join the same pair of vertices (in either turn).
bool sameSide(const RingSide& l, const RingSide& r) {
    return (l.p == r.p && l.q == r.q) || (l.p == r.q && l.q == r.p);
}

} // namespace

std::uint64_t suitableKey(double lengthSquared) { return bitCast<std::uint64_t>(lengthSquared + 0.0); }

std::int32_t collapseTarget(double ratio, long long faces) {
    // Adding a half before truncation rounds to nearest: 0.25 of 10 faces gives 3.0, so 3.
    const double wanted = ratio * static_cast<double>(faces) + 0.5;
    if (wanted >= 2147483648.0) return INT32_MAX;
    return truncToInt32(wanted);
}

bool nearlyOnSideOf(double xu2, double xw2, double uw2) {
    const double xu = std::sqrt(xu2);
    const double xw = std::sqrt(xw2);
    const double uw = std::sqrt(uw2);
    // Lengths are summed, not squares: with uw2 = 100, two squared distances of 25 give 10 < 10.8
    // (true), two of 36 give 12 (false).
    return xu + xw < kSliverFactor * uw;
}

std::int32_t farCorner(const Triangle& t, std::int32_t p, std::int32_t q, std::int32_t x) {
    if (t.a != p && t.b != p && t.c != p && t.a != q && t.b != q && t.c != q) return -1;
    std::int32_t far = -1;
    for (int k = 0; k < 3; ++k)
        if (t[k] != p && t[k] != q && t[k] != x) far = t[k];
    return far;
}

void cornersBesides(const Triangle& t, std::int32_t x, std::int32_t& u, std::int32_t& w) {
    u = -1;
    w = -1;
    for (int k = 0; k < 3; ++k) {
        if (t[k] == x) continue;
        if (u == -1)
            u = t[k];
        else if (w == -1)
            w = t[k];
    }
}

std::array<Triangle, 2> flippedFaces(std::int32_t from, std::int32_t to, std::int32_t p, std::int32_t q,
                                     std::int32_t r) {
    // The new edge joins q and r, or p and r; the two faces run along it in opposite directions,
    // which keeps the surface's turn consistent.
    const Triangle first = to == p ? Triangle(from, r, q) : Triangle(from, p, r);
    return {first, Triangle(p, q, r)};
}

bool sideOpposite(const Triangle& t, std::int32_t centre, RingSide& side) {
    int k = -1;
    for (int i = 0; i < 3; ++i) {
        if (t[i] != centre) continue;
        if (k != -1) return false;
        k = i;
    }
    if (k == -1) return false;
    // The modulo wraps past the last corner: centre 7 in (4, 7, 9) gives the side 9-4.
    side = {t[(k + 1) % 3], t[(k + 2) % 3]};
    return true;
}

int replaceEnds(Triangle& t, std::int32_t a, std::int32_t b, std::int32_t m) {
    int replaced = 0;
    for (int k = 0; k < 3; ++k) {
        if (t[k] == a || t[k] == b) {
            t[k] = m;
            ++replaced;
        }
    }
    return replaced;
}

bool ringSideAfterCollapse(Triangle t, std::int32_t a, std::int32_t b, std::int32_t m, RingSide& side) {
    return replaceEnds(t, a, b, m) == 1 && sideOpposite(t, m, side);
}

bool formsOneFan(const std::vector<RingSide>& ring, std::vector<std::size_t>& roots) {
    roots.resize(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        roots[i] = i;
    std::size_t parts = ring.size();
    for (std::size_t i = 0; i < ring.size(); ++i)
        for (std::size_t j = i + 1; j < ring.size(); ++j) {
            const bool touch = ring[i].p == ring[j].p || ring[i].p == ring[j].q || ring[i].q == ring[j].p ||
                               ring[i].q == ring[j].q;
            if (!touch) continue;
            const std::size_t ri = ringRoot(roots, i), rj = ringRoot(roots, j);
            // Only a union of separate parts may lower the count. Sides 1-2, 2-3, 3-1 and 7-8
            // touch in three pairs, and counting all three would leave 1 and hide the second part.
            if (ri == rj) continue;
            roots[ri] = rj;
            --parts;
        }
    return parts <= 1;
}

bool ringRepeatsAFaceOrAnEdge(const std::vector<RingSide>& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // A side of the ring is an edge between two neighbours of m: the same side twice
        // is the same face twice.
        int uses[2] = {0, 0}; // faces at m on the edges m-p and m-q of this side
        // Starts at 0, not i + 1, because the uses must include side i itself and those before it.
        for (std::size_t j = 0; j < ring.size(); ++j) {
            if (j > i && sameSide(ring[i], ring[j])) return true;
            for (int k = 0; k < 2; ++k) {
                const std::int32_t corner = k == 0 ? ring[i].p : ring[i].q;
                if (ring[j].p == corner || ring[j].q == corner) ++uses[k];
            }
        }
        if (uses[0] > 2 || uses[1] > 2) return true; // an edge at m with more than two faces
    }
    return false;
}

} // namespace orvenna
