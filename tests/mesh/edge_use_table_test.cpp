/*
 * Checks edge counts against a brute-force oracle. Random triangle lists go both through the
 * table's build and through a plain n x n count, and the two are compared for every ordered pair
 * of vertices. Smaller tests cover reuse after a rebuild or clear, and the pair counter on its
 * own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mesh/edge_use_table.h"

namespace orvenna {
namespace {

// The table written out plainly: n x n counts, row-major.
std::vector<std::int32_t> denseCounts(std::int32_t n, const std::vector<Triangle>& triangles) {
    // The casts come before the product, so n * n is computed in std::size_t.
    std::vector<std::int32_t> counts(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    auto add = [&](std::int32_t u, std::int32_t v) {
        ++counts[static_cast<std::size_t>(u) * static_cast<std::size_t>(n) + static_cast<std::size_t>(v)];
    };
    // Each triangle adds six ordered pairs, so the counts are symmetric. A repeated corner counts
    // on the diagonal: (2, 2, 5) gives 2 each to (2, 2), (2, 5) and (5, 2).
    for (const Triangle& t : triangles) {
        add(t.a, t.b);
        add(t.b, t.a);
        add(t.a, t.c);
        add(t.c, t.a);
        add(t.b, t.c);
        add(t.c, t.b);
    }
    return counts;
}

// Random triangle lists over up to 300 vertices, with triangles that repeat a corner
// (or all three), repeated triangles and vertices no triangle uses: every pair counts
// what the dense table counts.
TEST(EdgeUseTable, CountsEveryPairAsTheDenseTable) {
    // The fixed seed repeats the same sequence of engine values on each run.
    std::mt19937 random(17);
    auto pick = [&](int n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(random); };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // The added 1 keeps n at least 1, since pick(n) needs a non-empty range.
        const std::int32_t n = 1 + pick(round % 10 == 0 ? 300 : 40);
        std::vector<Triangle> triangles;
        const int count = pick(3 * n + 1);
        for (int t = 0; t < count; ++t) {
            Triangle tri(pick(n), pick(n), pick(n));
            if (pick(8) == 0) tri.b = tri.a;
            if (pick(20) == 0) tri = Triangle(tri.a, tri.a, tri.a);
            triangles.push_back(tri);
            if (pick(10) == 0) triangles.push_back(tri);
        }
        EdgeUseTable table;
        table.build(n, triangles);
        EXPECT_EQ(table.width(), n);
        const std::vector<std::int32_t> dense = denseCounts(n, triangles);
        for (std::int32_t u = 0; u < n; ++u)
            for (std::int32_t v = 0; v < n; ++v) {
                const std::int32_t expected = dense[static_cast<std::size_t>(u * n + v)];
                ASSERT_EQ(table.count(u, v), expected) << u << ", " << v;
                ASSERT_EQ(table.isBoundary(u, v), expected == 1) << u << ", " << v;
            }
    }
}

TEST(EdgeUseTable, RebuildAndClearForgetTheOldCounts) {
    EdgeUseTable table;
    table.build(4, {{0, 1, 2}, {0, 2, 3}});
    EXPECT_EQ(table.count(0, 2), 2);
    EXPECT_TRUE(table.isBoundary(1, 2));
    // The width stays 4, so a count left over from the first build would show at (0, 2).
    table.build(4, {{1, 2, 3}});
    EXPECT_EQ(table.count(0, 2), 0);
    EXPECT_EQ(table.count(3, 1), 1);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.width(), 0);
}

TEST(PairCounts, AddReturnsTheNewCountAndGrowsAsNeeded) {
    PairCounts counts;
    EXPECT_EQ(counts.count(0, 0), 0);
    for (std::int32_t i = 0; i < 1000; ++i)
        EXPECT_EQ(counts.add(i, 999 - i), 1);
    // The loop added both (5, 994) and (994, 5), at i = 5 and i = 994. Order matters here: a
    // second (5, 994) leaves the reverse pair at 1.
    EXPECT_EQ(counts.add(5, 994), 2);
    EXPECT_EQ(counts.count(994, 5), 1);
    EXPECT_EQ(counts.count(5, 995), 0);
    counts.clear();
    EXPECT_EQ(counts.count(5, 994), 0);
}

} // namespace
} // namespace orvenna
