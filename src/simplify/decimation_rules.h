#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/tri_mesh.h"

namespace orvenna {

// The rules both forms of the decimation (the flat one and the plain oracle on the
// pointer mesh) apply alike: constants, the candidate key, the fold tests on rings.

constexpr double kMinimumAgreement = 0.8;
constexpr double kSliverFactor = 1.08;
constexpr int kMaximumFlips = 128;
constexpr double kNoEdgesLengthLimit = 1e8;

// Sorting key of an edge. The ranks follow the comparison of two edges: too long,
// then without two faces, then near the boundary, then with disagreeing normals, then
// refused for folding sort after everything else, in this order of precedence;
// suitable edges come first by ascending lengthSquared. A NaN length or agreement
// makes an edge unsuitable and ranks it with the last group of its kind, so the key
// order is a strict weak ordering for every input.
enum CandidateRank : std::uint64_t {
    kRefused = 1,
    kDisagreeing = 2,
    kNearBoundary = 3,
    kNotTwoFaces = 4,
    kTooLong = 5,
};

// One sortable number per edge: a suitable edge's lengthSquared (never negative,
// never NaN) as its bit pattern, which orders like the value for non-negative
// doubles, +0 and +infinity included; every unsuitable rank above all of them.
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000ull;
constexpr std::uint64_t unsuitableKey(CandidateRank rank) { return kInfinityBits + rank; }
// The key of a suitable edge of lengthSquared (a sum of squares, so +0 at the least;
// adding +0 turns a possible -0 into +0 all the same).
std::uint64_t suitableKey(double lengthSquared);

// The number of faces to stop at: the integer part of ratio * faces + 0.5. Values
// too large for 32 bits stop at once; values below the range (and NaN) collapse
// as far as possible, like a very small ratio.
std::int32_t collapseTarget(double ratio, long long faces);

// Whether the corner x lies nearly on the side u-w of its face, from the squared
// distances x-u, x-w and u-w: |x - u| + |x - w| < 1.08 |u - w|.
bool nearlyOnSideOf(double xu2, double xw2, double uw2);

// For a face t of x's when dissolving x beside the edge p-q: the last corner of t in
// corner order that is none of p, q and x; -1 when t names neither p nor q, or has no
// such corner.
std::int32_t farCorner(const Triangle& t, std::int32_t p, std::int32_t q, std::int32_t x);

// The first two corners of t in corner order that differ from x, as u and w (-1 where
// there are none).
void cornersBesides(const Triangle& t, std::int32_t x, std::int32_t& u, std::int32_t& w);

// The two faces a flip of the edge from-to puts in place of (from, p, q) and the face
// across the edge with its far corner r.
std::array<Triangle, 2> flippedFaces(std::int32_t from, std::int32_t to, std::int32_t p, std::int32_t q,
                                     std::int32_t r);

// The faces around one vertex, each as its two other corners in the face's turn.
struct RingSide {
    std::int32_t p;
    std::int32_t q;
};

// The corners other than centre of a face that names centre once, in the face's
// turn starting after centre; false for a face that names it not exactly once.
bool sideOpposite(const Triangle& t, std::int32_t centre, RingSide& side);

// Replaces every corner of t that is a or b by m; returns how many were replaced.
int replaceEnds(Triangle& t, std::int32_t a, std::int32_t b, std::int32_t m);

// The face t of one end of a collapsing edge a-b with the ends replaced by m, as a
// side of the ring at m; false when t names not exactly one of the ends (it collapses
// away or names neither).
bool ringSideAfterCollapse(Triangle t, std::int32_t a, std::int32_t b, std::int32_t m, RingSide& side);

// Whether the faces of ring form one fan: each is reached from every other through
// faces that share an edge at the centre vertex (a corner of the ring). No faces count
// as one fan. roots is scratch.
bool formsOneFan(const std::vector<RingSide>& ring, std::vector<std::size_t>& roots);

// Whether the ring a collapse would leave at its new vertex folds: the same side twice
// (the same face twice) or an edge at the vertex with more than two faces.
bool ringRepeatsAFaceOrAnEdge(const std::vector<RingSide>& ring);

} // namespace orvenna
