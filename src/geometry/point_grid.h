#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// A uniform grid of point indices for finding the points near a point: every point
// that differs from the query by at most the reach in each coordinate lies in the same
// or a neighbouring cell (the cell size is at least twice the reach), whatever the
// rounding of the cell computation. Points whose cell cannot be computed (non-finite
// or enormous coordinates) are kept aside and offered to every query.
//
// A query looks only into the neighbours on the sides the reach can cross: with the
// query at t = p / cellSize along an axis (|t| < 2^40, so t is within 2^-12 of the
// exact quotient, and so is a point's), a point within the reach lies within
// reach / cellSize (plus that rounding) of t, which leaves the cell below only when
// t lies that close to the cell's lower face, and likewise above. With cells eight
// times the reach, a query mostly reads one to eight cells instead of 27.
//
// The cells live in one flat open-addressing table (a power of two of slots, at most
// half of them used); each cell holds the head of a list of its points threaded
// through one array, so inserting allocates nothing per point or per cell.
class PointGrid {
public:
  // Cells of cellSize for a reach of half that.
  explicit PointGrid(double cellSize) : PointGrid(cellSize, cellSize / 2) {}
  // Cells of cellSize for the given reach; needs 0 <= reach <= cellSize / 2.
  PointGrid(double cellSize, double reach) : cell_(cellSize), faceBand_(reach / cellSize + kQuotientSlack) {}

  void insert(std::int32_t index, const Vec3& p) {
      Key key;
      if (!cellOf(p, key)) {
          aside_.push_back(index);
          return;
      }
      if (2 * (used_ + 1) > slots_.size()) grow();
      Slot& slot = slots_[find(key)];
      if (slot.head < 0) {
          slot.key = key;
          ++used_;
      }
      points_.push_back({index, slot.head});
      slot.head = static_cast<std::int32_t>(points_.size() - 1);
  }

  // Calls visit(index) for every inserted point in the cells around p that a point
  // within the reach of p can lie in (at most the 27 around p), and for every point
  // kept aside; when p itself has no cell, for every inserted point. Indices come in
  // no particular order.
  template <class Visit> void forEachNear(const Vec3& p, Visit&& visit) const {
      Key key;
      if (!cellOf(p, key)) {
          for (const Entry& e : points_)
              visit(e.index);
          for (std::int32_t i : aside_)
              visit(i);
          return;
      }
      if (used_ > 0) {
          long long lo[3], hi[3];
          sidesToRead(p.x, key.x, lo[0], hi[0]);
          sidesToRead(p.y, key.y, lo[1], hi[1]);
          sidesToRead(p.z, key.z, lo[2], hi[2]);
          for (long long dx = lo[0]; dx <= hi[0]; ++dx)
              for (long long dy = lo[1]; dy <= hi[1]; ++dy)
                  for (long long dz = lo[2]; dz <= hi[2]; ++dz)
                      for (std::int32_t e = slots_[find(Key{key.x + dx, key.y + dy, key.z + dz})].head;
                           e >= 0; e = points_[static_cast<std::size_t>(e)].next)
                          visit(points_[static_cast<std::size_t>(e)].index);
      }
      for (std::int32_t i : aside_)
          visit(i);
  }

private:
    struct Key {
        long long x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct Slot {
        Key key{0, 0, 0};
        std::int32_t head = -1; // first point of the cell; -1 while the slot is free
    };
    struct Entry {
        std::int32_t index; // the caller's index of the point
        std::int32_t next;  // the next point of the same cell, or -1
    };

    // Rounding of a quotient p / cellSize for |p / cellSize| < 2^40, with room to spare.
    static constexpr double kQuotientSlack = 1.0 / 1024;
    static constexpr double kExactQuotientLimit = 1099511627776.0; // 2^40

    // Which neighbours along one axis (offsets lo .. hi within -1 .. 1) the query at
    // coordinate v, in cell c, must read.
    void sidesToRead(double v, long long c, long long& lo, long long& hi) const {
        lo = -1;
        hi = 1;
        const double t = v / cell_;
        if (!(std::fabs(t) < kExactQuotientLimit)) return;
        const double along = t - static_cast<double>(c); // within the cell: 0 <= along < 1
        if (along >= faceBand_) lo = 0;
        if (along <= 1 - faceBand_) hi = 0;
    }

    static std::size_t hashOf(const Key& k) {
        std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h >> 32);
        return static_cast<std::size_t>(h ^ (h >> 31));
    }

    // The slot holding key, or the free slot where it would go (linear probing). The
    // table is never full, so the probe ends.
    std::size_t find(const Key& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = hashOf(key) & mask;
        while (slots_[s].head >= 0 && !(slots_[s].key == key))
            s = (s + 1) & mask;
        return s;
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.head >= 0) slots_[find(s.key)] = s;
    }

    bool cellOf(const Vec3& p, Key& key) const {
        const double limit = 1e15;
        const double cx = std::floor(p.x / cell_), cy = std::floor(p.y / cell_), cz = std::floor(p.z / cell_);
        if (!(std::fabs(cx) < limit && std::fabs(cy) < limit && std::fabs(cz) < limit)) return false;
        key = Key{static_cast<long long>(cx), static_cast<long long>(cy), static_cast<long long>(cz)};
        return true;
    }

    double cell_;
    double faceBand_; // reach / cellSize and the rounding slack
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::vector<Entry> points_;
    std::vector<std::int32_t> aside_;
};

} // namespace orvenna
