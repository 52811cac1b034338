#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "geometry/vec3.h"

namespace orvenna {

// Boxes and grid cells of the crossing guards.

struct Bounds {
    Vec3 min;
    Vec3 max;
};

inline Bounds boundsOf(const std::array<Vec3, 3>& p) {
    return {{std::min({p[0].x, p[1].x, p[2].x}), std::min({p[0].y, p[1].y, p[2].y}),
             std::min({p[0].z, p[1].z, p[2].z})},
            {std::max({p[0].x, p[1].x, p[2].x}), std::max({p[0].y, p[1].y, p[2].y}),
             std::max({p[0].z, p[1].z, p[2].z})}};
}

inline bool overlap(const Bounds& l, const Bounds& r) {
    return !(l.max.x < r.min.x || r.max.x < l.min.x || l.max.y < r.min.y || r.max.y < l.min.y ||
             l.max.z < r.min.z || r.max.z < l.min.z);
}

inline bool finite(const std::array<Vec3, 3>& p) {
    for (const Vec3& v : p)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

// The box around both.
inline Bounds joined(const Bounds& l, const Bounds& r) {
    return {{std::min(l.min.x, r.min.x), std::min(l.min.y, r.min.y), std::min(l.min.z, r.min.z)},
            {std::max(l.max.x, r.max.x), std::max(l.max.y, r.max.y), std::max(l.max.z, r.max.z)}};
}

// Cells of a box along each axis beyond which a face or a question goes to the list
// of large ones instead.
constexpr std::int64_t kMostCellsPerAxis = 16;

// A well-mixed hash of a cell key (the finaliser of splitmix64).
inline std::uint64_t hashedCellKey(std::uint64_t key) {
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    return key ^ (key >> 31);
}

// The cell (i, j, k) as one number: 21 bits of each index (cells 2^21 apart share a key,
// which only adds candidates).
inline std::uint64_t cellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
    constexpr std::uint64_t kBits = 0x1FFFFF;
    return (static_cast<std::uint64_t>(i) & kBits) << 42 | (static_cast<std::uint64_t>(j) & kBits) << 21 |
           (static_cast<std::uint64_t>(k) & kBits);
}

struct CellRange {
    std::int64_t lo[3];
    std::int64_t hi[3];
    bool small;
};

inline std::int64_t cellOf(double v, double cell) { return static_cast<std::int64_t>(std::floor(v / cell)); }

// The range with its small flag set (no axis spans kMostCellsPerAxis cells or more).
inline CellRange flaggedRange(CellRange r) {
    for (int k = 0; k < 3; ++k)
        if (r.hi[k] - r.lo[k] >= kMostCellsPerAxis) r.small = false;
    return r;
}

inline CellRange cellRangeOf(const Bounds& b, double cell) {
    return flaggedRange({{cellOf(b.min.x, cell), cellOf(b.min.y, cell), cellOf(b.min.z, cell)},
                         {cellOf(b.max.x, cell), cellOf(b.max.y, cell), cellOf(b.max.z, cell)},
                         true});
}

// As cellRangeOf with cells of 1 / perCell, by multiplication (cheaper than division;
// as monotonic, so a point of two boxes lies in a cell of both ranges).
inline CellRange cellRangeScaled(const Bounds& b, double perCell) {
    auto at = [perCell](double v) { return static_cast<std::int64_t>(std::floor(v * perCell)); };
    return flaggedRange({{at(b.min.x), at(b.min.y), at(b.min.z)}, {at(b.max.x), at(b.max.y), at(b.max.z)}, true});
}

} // namespace orvenna
