#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// A uniform grid of point indices for finding the points near a point: with a cell
// size at least twice the largest coordinate difference of interest, every point
// within that difference lies in the same or a neighbouring cell, whatever the
// rounding of the cell computation. Points whose cell cannot be computed (non-finite
// or enormous coordinates) are kept aside and offered to every query.
class PointGrid {
public:
    explicit PointGrid(double cellSize) : cell_(cellSize) {}

    void insert(std::int32_t index, const Vec3& p) {
        Key key;
        if (cellOf(p, key))
            cells_[key].push_back(index);
        else
            aside_.push_back(index);
    }

    // Calls visit(index) for every inserted point in the 27 cells around p and every
    // point kept aside; when p itself has no cell, for every inserted point. Indices
    // come in no particular order.
    template <class Visit>
    void forEachNear(const Vec3& p, Visit&& visit) const {
        Key key;
        if (!cellOf(p, key)) {
            for (const auto& entry : cells_)
                for (std::int32_t i : entry.second) visit(i);
            for (std::int32_t i : aside_) visit(i);
            return;
        }
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find(Key{key.x + dx, key.y + dy, key.z + dz});
                    if (it == cells_.end()) continue;
                    for (std::int32_t i : it->second) visit(i);
                }
        for (std::int32_t i : aside_) visit(i);
    }

private:
    struct Key {
        long long x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = static_cast<std::size_t>(k.x) * 73856093u;
            h ^= static_cast<std::size_t>(k.y) * 19349663u;
            h ^= static_cast<std::size_t>(k.z) * 83492791u;
            return h;
        }
    };

    bool cellOf(const Vec3& p, Key& key) const {
        const double limit = 1e15;
        const double cx = std::floor(p.x / cell_), cy = std::floor(p.y / cell_), cz = std::floor(p.z / cell_);
        if (!(std::fabs(cx) < limit && std::fabs(cy) < limit && std::fabs(cz) < limit)) return false;
        key = Key{static_cast<long long>(cx), static_cast<long long>(cy), static_cast<long long>(cz)};
        return true;
    }

    double cell_;
    std::unordered_map<Key, std::vector<std::int32_t>, KeyHash> cells_;
    std::vector<std::int32_t> aside_;
};

} // namespace orvenna
