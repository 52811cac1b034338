#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "simplify/record_pool.h"

namespace orvenna {
namespace {

struct Record {
    std::uint32_t poolId = 0;
    int value = 0;
};

void initialiseRecord(Record& record) { record.value = -1; }

TEST(RecordPool, RecordsAreNumberedInBlocksAndTakenInOrderAfterAReset) {
    RecordPool<Record> pool;
    std::vector<Record*> taken;
    for (std::size_t i = 0; i < RecordPool<Record>::kBlockRecords + 1; ++i)
        taken.push_back(pool.take());
    EXPECT_EQ(pool.blockCount(), 2u);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i]->poolId, i);
        EXPECT_EQ(pool.at(static_cast<std::uint32_t>(i)), taken[i]);
    }
    EXPECT_EQ(pool.freeCount(), 2 * RecordPool<Record>::kBlockRecords - taken.size());

    // Released records are taken again first, the last released first, initialised.
    taken[7]->value = 70;
    pool.release(taken[3]);
    pool.release(taken[7]);
    EXPECT_EQ(pool.take(), taken[7]);
    EXPECT_EQ(taken[7]->value, -1);
    EXPECT_EQ(pool.take(), taken[3]);

    // After a reset every record is free and the lowest numbers come first.
    pool.reset();
    EXPECT_EQ(pool.freeCount(), 2 * RecordPool<Record>::kBlockRecords);
    EXPECT_EQ(pool.take()->poolId, 0u);
    EXPECT_EQ(pool.take()->poolId, 1u);
    EXPECT_EQ(pool.blockCount(), 2u) << "blocks are kept";
}

} // namespace
} // namespace orvenna
