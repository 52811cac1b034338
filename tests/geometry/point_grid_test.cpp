#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "geometry/point_grid.h"

namespace orvenna {
namespace {

bool withinReach(const Vec3& p, const Vec3& q, double reach) {
    return std::fabs(p.x - q.x) <= reach && std::fabs(p.y - q.y) <= reach && std::fabs(p.z - q.z) <= reach;
}

// Points in clusters about random centres, on cell faces and a hair beside them, at
// coordinates up to 1e12 (from 3e8 on the quotient by the cell size is rounded by more
// than 2^-12 and a unit of the last place is a tenth of the reach or more), beyond
// the grid (aside), NaN and infinite: a query visits every point within the reach of
// it in every coordinate, for cells twice and eight times the reach.
TEST(PointGrid, VisitsEveryPointWithinTheReach) {
    std::mt19937 random(99);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double factor : {2.0, 8.0}) {
        for (const double scale : {1.0, 1e6, 3e8, 1e12}) {
            SCOPED_TRACE(testing::Message()
                         << "cells " << factor << " reaches wide, coordinates up to " << scale);
            const double reach = 1e-6;
            const double cell = factor * reach;
            PointGrid grid(cell, reach);
            std::vector<Vec3> points;
            for (int c = 0; c < 400; ++c) {
                // A centre on a cell face for a third of the clusters.
                Vec3 centre(real(-1, 1) * scale, real(-1, 1) * scale, real(-1, 1) * scale);
                if (c % 3 == 0) centre.x = std::round(centre.x / cell) * cell;
                for (int k = 0; k < 5; ++k) {
                    Vec3 p = centre + Vec3(real(-reach, reach), real(-reach, reach), real(-reach, reach));
                    if (k == 4) p.y = std::nextafter(centre.y, inf);
                    points.push_back(p);
                }
            }
            points.emplace_back(nan, 0, 0);
            points.emplace_back(inf, 0, 0);
            points.emplace_back(1e300, 0, 0);
            for (std::size_t i = 0; i < points.size(); ++i)
                grid.insert(static_cast<std::int32_t>(i), points[i]);
            for (std::size_t i = 0; i < points.size(); ++i) {
                std::set<std::int32_t> seen;
                grid.forEachNear(points[i], [&](std::int32_t j) { seen.insert(j); });
                for (std::size_t j = 0; j < points.size(); ++j) {
                    if (!withinReach(points[i], points[j], reach)) continue;
                    ASSERT_TRUE(seen.count(static_cast<std::int32_t>(j))) << "query " << i << ", point " << j;
                }
                for (std::size_t j = points.size() - 3; j < points.size(); ++j)
                    ASSERT_TRUE(seen.count(static_cast<std::int32_t>(j))) << "aside point " << j;
            }
        }
    }
}

TEST(PointGrid, QueryWithoutACellVisitsEveryPoint) {
    PointGrid grid(1.0, 0.5);
    const std::vector<Vec3> points = {{0, 0, 0}, {10, 10, 10}, {std::nan(""), 0, 0}};
    for (std::size_t i = 0; i < points.size(); ++i)
        grid.insert(static_cast<std::int32_t>(i), points[i]);
    std::multiset<std::int32_t> seen;
    grid.forEachNear(Vec3(std::numeric_limits<double>::infinity(), 0, 0),
                     [&](std::int32_t j) { seen.insert(j); });
    EXPECT_EQ(seen, (std::multiset<std::int32_t>{0, 1, 2}));
}

} // namespace
} // namespace orvenna
