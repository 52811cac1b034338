/*
 * Pins down the results of the scalar, vector, box, quaternion and random-number helpers, with
 * emphasis on edge cases: ties, signed zeros, numbers out of range, empty boxes and input of zero
 * length. The tests build their own values and can run in any order. Only the random sequence is
 * state kept between calls, so its test resets it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/box3.h"
#include "geometry/crt_rand.h"
#include "geometry/quaternion.h"
#include "geometry/scalar.h"
#include "geometry/vec3.h"

namespace orvenna {
namespace {

// The halves tell this rule from rounding to even, which would turn 2.5 into 2 and 0.5 into 0.
TEST(Scalar, RoundsHalfAwayFromZero) {
    const struct {
        double in;
        int out;
    } rows[] = {{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.4, 0}, {0.5, 1}, {-0.5, -1},
                {1.49999, 1}, {-1.5, -2}, {0.0, 0}, {-0.0, 0}, {1e9, 1000000000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(roundToInt(row.in), row.out);
    }
}

// C++ leaves the conversion of NaN or a too large double to int undefined, so roundToInt has to
// catch these before converting. The answer is INT32_MIN for each of them, even for the positive
// 1e300.
TEST(Scalar, RoundingOutOfRangeIsDefined) {
    EXPECT_EQ(roundToInt(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(roundToInt(1e300), INT32_MIN);
    EXPECT_EQ(roundToInt(-1e300), INT32_MIN);
}

TEST(Scalar, MinimumAndMaximumReturnSecondOnTies) {
    // -0.0 and 0.0 compare equal, so the sign tells which argument came back.
    EXPECT_TRUE(std::signbit(minimum(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(minimum(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(maximum(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(maximum(-0.0, 0.0)));
    EXPECT_EQ(minimum(1.0, 2.0), 1.0);
    EXPECT_EQ(maximum(1.0, 2.0), 2.0);
    EXPECT_EQ(minimum(3, 2), 2);
    EXPECT_EQ(maximum(3, 2), 3);
    EXPECT_EQ(absolute(-2.0), 2.0);
}

// Dividing a zero vector by its length would be 0/0, hence NaN, so zero has to be treated apart. A
// NaN component is not mistaken for zero and still comes out as NaN. For (3, 0, 4) the length is
// 5, which gives 0.6 and 0.8.
TEST(Vec3, NormalizingZeroGivesZeroNotNaN) {
    const Vec3 n = normalized(Vec3());
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.y, 0.0);
    EXPECT_EQ(n.z, 0.0);
    const Vec3 u = normalized(Vec3(3, 0, 4));
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.z, 0.8);
    EXPECT_TRUE(std::isnan(normalized(Vec3(NAN, 0, 0)).x));
}

TEST(Vec3, CrossAndDot) {
    const Vec3 c = cross(Vec3(1, 0, 0), Vec3(0, 1, 0));
    EXPECT_EQ(c, Vec3(0, 0, 1));
    // 1*4 - 2*5 + 3*6 = 12.
    EXPECT_EQ(dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0);
    EXPECT_EQ(squaredLength(Vec3(1, 2, 2)), 9.0);
    EXPECT_EQ(length(Vec3(1, 2, 2)), 3.0);
}

TEST(Box3, ResetStateAndFirstPoint) {
    Box3 box;
    EXPECT_FALSE(box.isValid());
    // The empty box has its corners the wrong way round, min above max, so taking the minimum and
    // maximum with a first point yields that point for both corners.
    EXPECT_EQ(box.min, Vec3(1e9, 1e9, 1e9));
    EXPECT_EQ(box.max, Vec3(-1e9, -1e9, -1e9));
    EXPECT_FALSE(box.contains(Vec3(0, 0, 0))) << "an empty box contains nothing, even inside +-1e9";
    box.addPoint(Vec3(1, -2, 3));
    EXPECT_TRUE(box.isValid());
    EXPECT_EQ(box.min, Vec3(1, -2, 3));
    EXPECT_EQ(box.max, Vec3(1, -2, 3));
}

TEST(Box3, AddingAnEmptyBoxChangesNothing) {
    Box3 empty;
    Box3 box;
    // The inverted corners are neutral here: the minimum of 1 and 1e9 is 1, and the maximum of 1
    // and -1e9 is 1.
    box.addBox(empty);
    EXPECT_FALSE(box.isValid());
    box.addPoint(Vec3(1, 1, 1));
    box.addBox(empty);
    EXPECT_EQ(box.min, Vec3(1, 1, 1));
    EXPECT_EQ(box.max, Vec3(1, 1, 1));
}

TEST(Box3, ContainsIsInclusive) {
    Box3 box;
    box.addPoint(Vec3(0, 0, 0));
    box.addPoint(Vec3(1, 1, 1));
    EXPECT_TRUE(box.contains(Vec3(1, 0, 0.5)));
    EXPECT_FALSE(box.contains(Vec3(1.0000001, 0, 0.5)));
}

TEST(Box3, IntersectionCases) {
    auto make = [](Vec3 lo, Vec3 hi) {
        Box3 b;
        b.addPoint(lo);
        b.addPoint(hi);
        return b;
    };
    const Box3 a = make({0, 0, 0}, {1, 1, 1});
    // Boxes are closed, so sharing only the face x = 1 already counts as meeting.
    const struct {
        const char* name;
        Box3 other;
        bool meets;
    } rows[] = {
        {"overlap", make({0.5, 0.5, 0.5}, {2, 2, 2}), true},
        {"touching face", make({1, 0, 0}, {2, 1, 1}), true},
        {"apart", make({1.5, 0, 0}, {2, 1, 1}), false},
        {"empty", Box3(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(intersects(a, row.other), row.meets);
    }
    // The shared face gives a box of no thickness in x, which is still valid because min equals
    // max.
    const Box3 flat = intersection(a, make({1, 0, 0}, {2, 1, 1}));
    EXPECT_TRUE(flat.isValid());
    EXPECT_EQ(flat.min.x, 1.0);
    EXPECT_EQ(flat.max.x, 1.0);
}

TEST(Box3, GrownAndScaled) {
    Box3 box;
    box.addPoint(Vec3(0, 0, 0));
    box.addPoint(Vec3(10, 20, 2));
    // The amount's sign does not matter: -1 in x widens 0..10 to -1..11, just as +1 would.
    const Box3 g = grown(box, Vec3(-1, 0, 0.5));
    EXPECT_EQ(g.min, Vec3(-1, 0, -0.5));
    EXPECT_EQ(g.max, Vec3(11, 20, 2.5));
    // Half the x size is 5, times 1.1 is 5.5, about the centre 5: -0.5 to 10.5. In y it is 11
    // about 10, so min is -1.
    const Box3 s = scaledAboutCentre(box, 1.1, 1.1, 1.1);
    EXPECT_DOUBLE_EQ(s.min.x, -0.5);
    EXPECT_DOUBLE_EQ(s.max.x, 10.5);
    EXPECT_DOUBLE_EQ(s.min.y, -1.0);
    EXPECT_FALSE(scaledAboutCentre(Box3(), 2, 2, 2).isValid());
    EXPECT_FALSE(grown(Box3(), Vec3(1, 1, 1)).isValid());
    // An empty box keeps its reset corners exactly; scaling them by 2 would move them to 2e9.
    EXPECT_EQ(scaledAboutCentre(Box3(), 2, 2, 2).min, Vec3(1e9, 1e9, 1e9));
}

TEST(Quaternion, RotatesAndConjugateUndoes) {
    // A quaternion holds half the angle, so 45 degrees here makes a quarter turn about z, which
    // takes x to y.
    const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
    const Quaternion q(c, 0, 0, s);
    const Vec3 r = rotate(q, Vec3(1, 0, 0));
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, 1.0, 1e-15);
    EXPECT_NEAR(r.z, 0.0, 1e-15);
    const Vec3 back = rotate(conjugate(q), r);
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 0.0, 1e-15);
    const Vec3 same = rotate(Quaternion(), Vec3(1, 2, 3));
    EXPECT_EQ(same, Vec3(1, 2, 3));
}

TEST(Quaternion, EqualityIsExactAndConjugateFlipsVectorPart) {
    EXPECT_TRUE(equal(Quaternion(1, 0, 0, 0), Quaternion()));
    // No tolerance: even a difference of 1e-300 makes two quaternions unequal.
    EXPECT_FALSE(equal(Quaternion(1, 0, 0, 1e-300), Quaternion()));
    const Quaternion k = conjugate(Quaternion(0.5, 0.1, -0.2, 0.3));
    EXPECT_EQ(k.w, 0.5);
    EXPECT_EQ(k.x, -0.1);
    EXPECT_EQ(k.y, 0.2);
    EXPECT_EQ(k.z, -0.3);
}

TEST(Quaternion, ReceivedOrientationsBecomeUnitQuaternions) {
    const float h = 0.707106781f; // a quarter turn about y, as a host sends it in floats
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows with tiny and huge components need a length found without plain squaring: the
    // square of 3e200 overflows a double and that of 3e-200 becomes 0.
    const struct {
        const char* name;
        Quaternion in;
        bool accepted;
        Quaternion out;
    } rows[] = {
        {"identity, kept", {1, 0, 0, 0}, true, {1, 0, 0, 0}},
        {"a unit quaternion in floats, kept bit for bit", {h, 0, h, 0}, true, {h, 0, h, 0}},
        {"twice the identity", {2, 0, 0, 0}, true, {1, 0, 0, 0}},
        {"length 5", {0, 3, 0, 4}, true, {0, 0.6, 0, 0.8}},
        {"tiny components", {0, 0, 3e-200, 4e-200}, true, {0, 0, 0.6, 0.8}},
        {"huge components", {3e200, 0, 0, -4e200}, true, {0.6, 0, 0, -0.8}},
        {"zero", {0, 0, 0, 0}, false, {}},
        {"not a number", {1, nan, 0, 0}, false, {}},
        {"infinite", {inf, 0, 0, 0}, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nines are never a valid result, so they show whether a refused input left the output
        // alone.
        Quaternion out(9, 9, 9, 9);
        ASSERT_EQ(unitOrientation(row.in, out), row.accepted);
        if (!row.accepted) {
            EXPECT_TRUE(equal(out, Quaternion(9, 9, 9, 9))) << "untouched";
            continue;
        }
        // EXPECT_DOUBLE_EQ below tolerates a few units in the last place. This exact check also
        // catches a needless rescaling of a quaternion that is of unit length only to float
        // precision.
        if (equal(row.in, row.out)) {
            EXPECT_TRUE(equal(out, row.in)) << "a unit quaternion stays exactly as it was";
        }
        EXPECT_DOUBLE_EQ(out.w, row.out.w);
        EXPECT_DOUBLE_EQ(out.x, row.out.x);
        EXPECT_DOUBLE_EQ(out.y, row.out.y);
        EXPECT_DOUBLE_EQ(out.z, row.out.z);
    }
}

TEST(CrtRand, ReproducesTheClassicSequenceAndContinues) {
    resetCrtRand();
    // The first values of the classic Windows C runtime rand() without srand.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int v : expected) EXPECT_EQ(crtRand(), v);
    // Resetting in the middle of the sequence must start it again from 41.
    resetCrtRand();
    EXPECT_EQ(crtRand(), 41);
}

} // namespace
} // namespace orvenna
