/*
 * Checks the shared work limit and the lattice size check that reads it. setWorkLimit returns
 * false and leaves the limit alone for a value out of range, and checkedLatticeSize returns the
 * product of three dimensions or throws WorkLimitExceeded. The limit outlives a test, so each test
 * holds a LimitRestorer.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "control/work_limit.h"

namespace orvenna {
namespace {

// Puts the limit back when a test ends.
struct LimitRestorer {
    std::int32_t saved = workLimit();
    // Runs even when a failed ASSERT leaves the test early.
    ~LimitRestorer() { setWorkLimit(saved); }
};

TEST(WorkLimit, StartsAtTheDefaultAndTheSetterKeepsItsRange) {
    const LimitRestorer restore;
    EXPECT_EQ(workLimit(), kDefaultWorkLimit);
    for (std::int32_t refused : {0, -1, kMaxWorkLimit + 1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(setWorkLimit(refused));
        EXPECT_EQ(workLimit(), kDefaultWorkLimit);
    }
    EXPECT_TRUE(setWorkLimit(kMinWorkLimit));
    EXPECT_EQ(workLimit(), kMinWorkLimit);
    EXPECT_TRUE(setWorkLimit(kMaxWorkLimit));
    EXPECT_EQ(workLimit(), kMaxWorkLimit);
}

TEST(WorkLimit, LatticeSizeUpToTheLimitPassesAndOneNodeMoreIsRefused) {
    const LimitRestorer restore;
    ASSERT_TRUE(setWorkLimit(2));
    // The limit counts millions of nodes: with 2, a product of 2000000 passes and 2000001 does
    // not.
    EXPECT_EQ(checkedLatticeSize(1000, 1000, 2, "lattice"), 2000000);
    EXPECT_EQ(checkedLatticeSize(2000000, 1, 1, "lattice"), 2000000);
    EXPECT_THROW(checkedLatticeSize(2000001, 1, 1, "lattice"), WorkLimitExceeded);
    EXPECT_THROW(checkedLatticeSize(1001, 1000, 2, "lattice"), WorkLimitExceeded);
    // The zero decides, although the other two dimensions alone multiply to 2.5e13.
    EXPECT_EQ(checkedLatticeSize(0, 5000000, 5000000, "lattice"), 0) << "an empty lattice has no nodes";
}

TEST(WorkLimit, ProductsThatWouldOverflowAreRefusedNotWrapped) {
    const LimitRestorer restore;
    ASSERT_TRUE(setWorkLimit(kMaxWorkLimit));
    // 2^32 * 2^32 wraps to 0 in 64 bits; 3 * 2^62 wraps to a small number.
    EXPECT_THROW(checkedLatticeSize(std::int64_t{1} << 32, std::int64_t{1} << 32, 1, "lattice"),
                 WorkLimitExceeded);
    EXPECT_THROW(checkedLatticeSize(3, std::int64_t{1} << 62, 1, "lattice"), WorkLimitExceeded);
    EXPECT_THROW(checkedLatticeSize(INT64_MAX, INT64_MAX, INT64_MAX, "lattice"), WorkLimitExceeded);
    // A product of -1 lies below every limit, so comparing with the limit alone would let it
    // through.
    EXPECT_THROW(checkedLatticeSize(-1, 1, 1, "lattice"), WorkLimitExceeded);
}

} // namespace
} // namespace orvenna
