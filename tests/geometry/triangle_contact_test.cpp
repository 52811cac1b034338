// The library's exact triangle predicates (the decimation's crossing guard asks them).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/triangle_contact.h"

namespace orvenna {
namespace {

TEST(TriangleContact, TableOfPlacements) {
    const std::array<Vec3, 3> base = {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(0, 4, 0)};
    struct Row {
        const char* name;
        std::array<Vec3, 3> other;
        bool meet;
    };
    // Closed triangles include their boundary, so a mere touch counts as meeting. The last row
    // lies 1e-300 above the interior, which a test with a tolerance would take for contact.
    const std::vector<Row> rows = {
        {"pierces the interior", {Vec3(1, 1, -1), Vec3(1, 1, 1), Vec3(2, 1, 1)}, true},
        {"above, parallel", {Vec3(0, 0, 1), Vec3(4, 0, 1), Vec3(0, 4, 1)}, false},
        {"crosses the plane outside", {Vec3(5, 5, -1), Vec3(5, 5, 1), Vec3(6, 5, 1)}, false},
        {"a corner touches a side", {Vec3(2, 0, 0), Vec3(2, -1, 2), Vec3(2, 1, 2)}, true},
        {"coplanar overlap", {Vec3(1, 1, 0), Vec3(5, 1, 0), Vec3(1, 5, 0)}, true},
        {"coplanar, apart", {Vec3(3, 3, 0), Vec3(5, 3, 0), Vec3(3, 5, 0)}, false},
        {"degenerate segment through the interior", {Vec3(1, 1, -1), Vec3(1, 1, 1), Vec3(1, 1, 0.5)}, true},
        {"a point just above", {Vec3(1, 1, 1e-300), Vec3(1, 1, 1e-300), Vec3(1, 1, 1e-300)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(closedTrianglesMeet(base, row.other), row.meet);
        // The answer must not depend on which triangle comes first, though the two play different
        // parts in a plane-side test.
        EXPECT_EQ(closedTrianglesMeet(row.other, base), row.meet);
    }
}

// On a lattice of 2^-20 near 2^19 the determinants need far more than 53 bits.
TEST(TriangleContact, OrientationIsExactWhereRoundingCannotDecide) {
    // Coordinates stay below 2^19 in size and are multiples of 2^-21, so each corner is held
    // exactly in a double and only the determinant could lose bits.
    const double unit = std::ldexp(1.0, -20);
    auto at = [unit](double i, double j, double k) {
        return Vec3(i * unit + 412345.0, j * unit - 376543.0, k * unit + 298765.0);
    };
    const Vec3 a = at(0, 0, 0), b = at(3111111111, 1234567891, 2718281827),
               c = at(1414213561, 2236067971, -1732050803);
    const Vec3 inPlane = at(1131331168, 867658965.5, 246557756); // (2a + b + c) / 4
    EXPECT_EQ(exactOrientation(a, b, c, inPlane), 0);
    // One lattice step to either side of the plane must give opposite signs. Which sign is up
    // depends on the order of a, b and c, so only the relation is checked, and swapping two
    // corners flips it.
    const int up = exactOrientation(a, b, c, at(1131331168, 867658965.5, 246557757));
    EXPECT_NE(up, 0);
    EXPECT_EQ(exactOrientation(a, b, c, at(1131331168, 867658965.5, 246557755)), -up);
    EXPECT_EQ(exactOrientation(b, a, c, at(1131331168, 867658965.5, 246557757)), -up);
}

} // namespace
} // namespace orvenna
