/*
 * Compares, character for character, the text made by appendShortest and fixedText with that of
 * std::to_chars, then checks a few known bit patterns of bitCast. Small helpers turn both sides
 * into strings, so a mismatch shows both texts. Hand-picked edge cases are joined by values from
 * generators with fixed seeds, so a failing value comes back on the next run. The random test
 * itself relies on bitCast to turn raw bits into numbers.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "geometry/bit_cast.h"
#include "geometry/float_chars.h"

namespace orvenna {
namespace {

// This build's standard library has floating-point to_chars: it is the oracle that the
// portable formatter must equal character for character.
template <class T>
std::string toChars(T v) {
    // to_chars writes no terminating zero, so the string ends at the returned pointer. The longest
    // shortest form of a double, such as -2.2250738585072014e-308, has 24 characters.
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string toCharsFixed(double v, int decimals) {
    // The largest double has 309 digits before the point; with sign, point and the at most nine
    // decimals asked for here, that makes 320 characters.
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals).ptr);
}

template <class T>
std::string shortest(T v) {
    std::string text;
    appendShortest(text, v);
    return text;
}

TEST(FloatChars, ShortestFormEqualsToCharsOnTheCasesWhereLayoutsPartWays) {
    // Plain to_chars takes the shorter of fixed and scientific text, and fixed on a tie: 10000
    // ties with 1e+04 and stays, 100000 loses to 1e+05.
    const double doubles[] = {0.0,    -0.0,   1.0,      -1.0,  0.1,     100.0, 1000.0,   10000.0, 100000.0,
                              123456, 1e15,   1e16,     1e21,  1e22,    1e-4,  1e-5,     1e-7,    0.00012,
                              1.5e-7, 1.0 / 3, 2.0 / 3, 1e100, 1e-300,  5e-324, 1.7976931348623157e308,
                              2.2250738585072014e-308, 4.35, 0.3, 1234500000.0, 12345e-10};
    for (double d : doubles) {
        SCOPED_TRACE(toChars(d));
        EXPECT_EQ(shortest(d), toChars(d));
        EXPECT_EQ(shortest(-d), toChars(-d));
        const float f = static_cast<float>(d);
        EXPECT_EQ(shortest(f), toChars(f));
        EXPECT_EQ(shortest(-f), toChars(-f));
    }
    // 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216.
    const float floats[] = {1e-45f, 1.17549435e-38f, 3.40282347e38f, 16777216.0f, 16777217.0f, 0.1f, 1e10f};
    for (float f : floats) {
        SCOPED_TRACE(toChars(f));
        EXPECT_EQ(shortest(f), toChars(f));
    }
}

TEST(FloatChars, NotFiniteValuesAreSpelledAsToCharsSpellsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN is unequal to itself, but its text can be compared.
    for (double d : {inf, -inf, nan, -nan}) {
        EXPECT_EQ(shortest(d), toChars(d));
        EXPECT_EQ(shortest(static_cast<float>(d)), toChars(static_cast<float>(d)));
    }
}

// Random bit patterns cover every exponent; random values of a mesh's size cover the
// numbers the exporters write most.
TEST(FloatChars, ShortestFormEqualsToCharsOnRandomValues) {
    std::mt19937_64 random(20260101);
    int differences = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        const double d = bitCast<double>(bits);
        const float f = bitCast<float>(static_cast<std::uint32_t>(bits >> 32));
        // A whole number from -1000000 to 1000000 times 2^-19, so within about 1.91 of zero and
        // exact in a float; remainder 1524288 gives 1.
        const float small = static_cast<float>(std::ldexp(static_cast<double>(bits % 2000001) - 1000000.0, -19));
        for (const auto& [mine, oracle] : {std::pair{shortest(d), toChars(d)}, std::pair{shortest(f), toChars(f)},
                                           std::pair{shortest(small), toChars(small)}}) {
            // The counter moves only on a mismatch: the first ten are printed, the rest only
            // counted for the check after the loop.
            if (mine != oracle && ++differences <= 10) ADD_FAILURE() << mine << " but to_chars gives " << oracle;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(FloatChars, FixedDecimalsEqualToCharsFixed) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    // Only 2.5 at no decimals is an exact tie in binary, and it goes to the even 2; the others lie
    // slightly to one side of their decimal tie.
    const double ties[] = {0.00005, 0.00015, 0.12345, 1.00005, -0.00005, 2.5, 1e-10, 123456.78905, 0.0, -0.0};
    for (double v : ties)
        for (int decimals : {0, 1, 4, 9}) {
            SCOPED_TRACE(toCharsFixed(v, decimals));
            EXPECT_EQ(fixedText(v, decimals), toCharsFixed(v, decimals));
        }
    for (int i = 0; i < 50000; ++i) {
        const double v = coordinate(random);
        ASSERT_EQ(fixedText(v, 4), toCharsFixed(v, 4));
    }
}

TEST(BitCast, GivesTheBitsOfTheValue) {
    EXPECT_EQ(bitCast<std::uint32_t>(1.0f), 0x3F800000u);
    EXPECT_EQ(bitCast<std::uint64_t>(-0.0), 0x8000000000000000ull);
    EXPECT_EQ(bitCast<double>(0x3FF0000000000000ull), 1.0);
}

} // namespace
} // namespace orvenna
