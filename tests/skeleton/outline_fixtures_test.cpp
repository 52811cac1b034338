/*
 * Guards the polygons the skeleton tests are fed by checking the spacing, orientation and edge
 * crossings of each fixture.
 */
#include <gtest/gtest.h>

#include "support/outlines.h"

namespace orvenna {
namespace {

bool segmentsIntersect(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    auto orient = [](const Vec3& p, const Vec3& q, const Vec3& r) {
        // Twice the signed area of p, q, r in x-y. For a (0, 0), b (2, 2), c (0, 2), d (2, 0) the
        // first pair gives 4 and -4, so c and d lie on opposite sides of a-b. A zero, from
        // touching or collinear points, makes the product 0 and counts as no crossing.
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

// The outlines the skeleton tests rely on are simple, counter-clockwise polygons whose
// points are spaced like a host's (well above the de-duplication distance).
TEST(OutlineFixtures, AreSimpleCounterClockwiseAndEvenlySpaced) {
    for (const auto& fixture : testing_support::outlineFixtures()) {
        SCOPED_TRACE(fixture.name);
        const auto& p = fixture.points;
        ASSERT_GE(p.size(), 8u);
        double area = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Vec3& a = p[i];
            const Vec3& b = p[(i + 1) % p.size()];
            area += a.x * b.y - b.x * a.y;
            const double gap = length(b - a);
            EXPECT_GT(gap, 0.0317) << "points " << i << " and " << i + 1;
            EXPECT_LT(gap, 0.12) << "points " << i << " and " << i + 1;
            EXPECT_EQ(a.z, 0.0);
        }
        EXPECT_GT(area, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i)
            for (std::size_t j = i + 2; j < p.size(); ++j) {
                // The last edge ends at point 0, where edge 0 starts, so these two are neighbours
                // although their indices are far apart.
                if (i == 0 && j == p.size() - 1) continue;
                EXPECT_FALSE(segmentsIntersect(p[i], p[(i + 1) % p.size()], p[j], p[(j + 1) % p.size()]))
                    << "edges " << i << " and " << j << " cross";
            }
    }
}

} // namespace
} // namespace orvenna
