/*
 * Checks how a drawn closed outline is turned into evenly spaced points and then accepted or
 * refused. Raw points go through resampleClosedOutline, and the Outline it returns goes to
 * outlineProblem, which gives an empty string for a usable outline and a message otherwise.
 * Circles of known radius supply the expected count, spacing and cap.
 */
#include "outline_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvenna {
namespace {

// The first point is not repeated at the end, so the closing edge from the last point is left to
// the resampler. At k = 0 the point is exactly (r, 0), which the check of the starting point
// relies on.
std::pair<std::vector<double>, std::vector<double>> circle(double r, int n) {
    std::vector<double> xs, ys;
    for (int k = 0; k < n; ++k) {
        xs.push_back(r * std::cos(2 * std::numbers::pi * k / n));
        ys.push_back(r * std::sin(2 * std::numbers::pi * k / n));
    }
    return {xs, ys};
}

TEST(OutlineSampling, DrawnPointsBecomePointsAboutAFiftiethApart) {
    const auto [xs, ys] = circle(0.4, 300); // a drawn circle: many uneven points
    const Outline o = resampleClosedOutline(xs, ys);
    const double perimeter = 2 * std::numbers::pi * 0.4;
    ASSERT_EQ(o.xs.size(), static_cast<std::size_t>(std::lround(perimeter / kOutlineSpacing)));
    for (std::size_t i = 0; i < o.xs.size(); ++i) {
        // The index wraps, so the gap that closes the outline is measured like the others.
        const std::size_t j = (i + 1) % o.xs.size();
        const double d = std::hypot(o.xs[j] - o.xs[i], o.ys[j] - o.ys[i]);
        EXPECT_NEAR(d, kOutlineSpacing, 0.003) << i;
        EXPECT_NEAR(std::hypot(o.xs[i], o.ys[i]), 0.4, 1e-3) << i;
    }
    EXPECT_FLOAT_EQ(o.xs[0], 0.4f); // it starts at the first point drawn
    EXPECT_TRUE(outlineProblem(o).empty());
}

TEST(OutlineSampling, AHugeOutlineKeepsAtMostTheMostPoints) {
    const auto [xs, ys] = circle(5.0, 400);
    EXPECT_EQ(resampleClosedOutline(xs, ys).xs.size(), static_cast<std::size_t>(kMaxOutlinePoints));
}

TEST(OutlineSampling, TooShortOrTooSmallOutlinesAreRefusedInWords) {
    struct Row {
        const char* name;
        std::vector<double> xs, ys;
        const char* problem; // the message starts with it; "" when accepted
    };
    const Row rows[] = {
        {"a click", {0.1, 0.1, 0.1}, {0.2, 0.2, 0.2}, "The outline is too short"},
        {"a short scribble", {0, 0.05, 0.1}, {0, 0.02, 0}, "The outline is too short"},
        {"a long thin line", {-0.5, 0.5}, {0, 0.001}, "The outline encloses too small an area"},
        {"a square", {-0.3, 0.3, 0.3, -0.3}, {-0.3, -0.3, 0.3, 0.3}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string problem = outlineProblem(resampleClosedOutline(row.xs, row.ys));
        // rfind from position 0 tests for a prefix. An empty prefix matches any message, so
        // accepted rows need the separate check below.
        EXPECT_EQ(problem.rfind(row.problem, 0), 0u) << problem;
        if (row.problem[0] == '\0') {
            EXPECT_TRUE(problem.empty());
        }
    }
}

} // namespace
} // namespace orvenna
