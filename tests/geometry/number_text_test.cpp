/*
 * Compares the text formatNumber makes from a printf-style format and a double with exact strings.
 * NaN has its own table of flags, widths and letter case, because C runtimes differ in how they
 * spell it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geometry/number_text.h"

namespace orvenna {
namespace {

TEST(NumberText, NotANumberIsSpelledByItsSignBitWithTheFormatsWidthFlagsAndCase) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* format;
        double value;
        const char* expected;
    };
    // The bar after %-6g makes trailing padding visible: -nan has four characters, so two spaces
    // precede the bar.
    const Row rows[] = {
        {"%g", nan, "nan"},
        {"%g", -nan, "-nan"},
        {"%G", -nan, "-NAN"},
        {"%+g", nan, "+nan"},
        {"%6g", nan, "   nan"},
        {"%-6g|", -nan, "-nan  |"},
        {"%.9g", nan, "nan"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format + std::string(" of ") + row.expected);
        EXPECT_EQ(formatNumber(row.format, row.value), row.expected);
    }
}

TEST(NumberText, InfinitiesAndNumbersAreTheRuntimesText) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatNumber("%g", inf), "inf");
    EXPECT_EQ(formatNumber("%g", -inf), "-inf");
    EXPECT_EQ(formatNumber("%G", inf), "INF");
    EXPECT_EQ(formatNumber("%g", -0.0), "-0");
    // %g keeps six significant digits.
    EXPECT_EQ(formatNumber("%g", 1234567.0), "1.23457e+06");
}

} // namespace
} // namespace orvenna
