/*
 * Tests PointMemo, which keeps a PointLookup for each point it is given. Points are told apart by
 * their bits and not by their numeric value, which decides how signed zeros and NaN behave. An
 * entry holds a field and a colour with a flag for each, so the two can be filled in at different
 * times. The largest test runs the memo beside an ordered map with the same keys and compares the
 * two.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "field/point_memo.h"

namespace orvenna {
namespace {

// Copies the three coordinates as raw bits, which gives a key that can be ordered even for NaN and
// that keeps 0 and -0 apart. It needs Vec3 to be exactly three doubles, since the copy takes
// sizeof p bytes into room for 24.
std::array<std::uint64_t, 3> bitsOf(const Vec3& p) {
    std::array<std::uint64_t, 3> bits{};
    std::memcpy(bits.data(), &p, sizeof p);
    return bits;
}

TEST(PointMemo, PointsAreTheirExactBits) {
    PointMemo memo;
    EXPECT_EQ(memo.find(Vec3(0, 0, 0)), nullptr);
    memo.insert(Vec3(0, 0, 0)).field = 1.0;
    memo.insert(Vec3(-0.0, 0, 0)).field = 2.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    memo.insert(Vec3(nan, 0, 0)).field = 3.0;
    EXPECT_EQ(memo.size(), 3u);
    EXPECT_EQ(memo.find(Vec3(0, 0, 0))->field, 1.0);
    EXPECT_EQ(memo.find(Vec3(-0.0, 0, 0))->field, 2.0);
    ASSERT_NE(memo.find(Vec3(nan, 0, 0)), nullptr);
    EXPECT_EQ(memo.find(Vec3(nan, 0, 0))->field, 3.0);
    EXPECT_EQ(memo.find(Vec3(-nan, 0, 0)), nullptr) << "a NaN of the other sign has other bits";
    // This is the smallest double above 0, which differs from 0 in a single bit, so any tolerance
    // in the lookup would show here.
    EXPECT_EQ(memo.find(Vec3(0, 0, std::nextafter(0.0, 1.0))), nullptr);
}

TEST(PointMemo, AnEntryMadeAgainKeepsWhatItHeld) {
    PointMemo memo;
    PointLookup& e = memo.insert(Vec3(0.1, 0.2, 0.3));
    EXPECT_FALSE(e.hasField);
    EXPECT_FALSE(e.hasColour);
    e.field = -0.5;
    e.hasField = true;
    // The second insert of a point must return the entry with its field and flag intact and not a
    // fresh one. From here on the test uses only the new reference.
    PointLookup& again = memo.insert(Vec3(0.1, 0.2, 0.3));
    EXPECT_TRUE(again.hasField);
    EXPECT_EQ(again.field, -0.5);
    // The colour is added to an entry that already has its field, and the count must stay at 1.
    again.colour[1] = 0.25;
    again.hasColour = true;
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo.find(Vec3(0.1, 0.2, 0.3))->colour[1], 0.25);
}

TEST(PointMemo, ManyPointsSurviveTheGrowthAndClearForgetsThem) {
    // Random points, many of them near each other and on a few lattice planes (as mesh
    // vertices are), against an ordered map of their bits.
    std::mt19937 rng(3);
    // Divided by 40 this gives 81 lattice values from -1 to 1 in steps of 0.025, so many points
    // share coordinates.
    std::uniform_int_distribution<int> node(-40, 40);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    PointMemo memo;
    std::map<std::array<std::uint64_t, 3>, double> expected;
    for (int n = 0; n < 20000; ++n) {
        // Even n puts x and y on the lattice, odd n puts y and z there. C++ does not fix the order
        // in which the arguments draw their numbers, so the points may differ between compilers,
        // but the check does not depend on which points come up.
        const Vec3 p = n % 2 == 0 ? Vec3(node(rng) / 40.0, node(rng) / 40.0, any(rng))
                                  : Vec3(any(rng), node(rng) / 40.0, node(rng) / 40.0);
        const double value = n;
        PointLookup& e = memo.insert(p);
        e.field = value;
        e.hasField = true;
        // If a point came up twice, the later value would replace the earlier one in both
        // containers, so their sizes and values must still agree.
        expected[bitsOf(p)] = value;
    }
    EXPECT_EQ(memo.size(), expected.size());
    for (const auto& [bits, value] : expected) {
        // Turning the bits back into doubles restores the same point exactly, as the lookup
        // requires.
        const Vec3 p(std::bit_cast<double>(bits[0]), std::bit_cast<double>(bits[1]),
                     std::bit_cast<double>(bits[2]));
        const PointLookup* e = memo.find(p);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->field, value);
    }
    memo.clear();
    EXPECT_EQ(memo.size(), 0u);
    EXPECT_EQ(memo.find(Vec3(0, 0, 0)), nullptr);
    // The memo must still take new points after it was cleared.
    memo.insert(Vec3(1, 2, 3)).field = 4.0;
    EXPECT_EQ(memo.find(Vec3(1, 2, 3))->field, 4.0);
}

} // namespace
} // namespace orvenna
