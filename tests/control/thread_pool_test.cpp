/*
 * Checks the thread count setting and ThreadTeam by calling them and observing the effects. The
 * setting outlives a test, so the test that changes it holds an object that puts zero back. The
 * other tests build teams of explicit sizes, let tasks report through their own slots or through
 * atomics, and read the results once run or forRange has returned. Process thread counts, thread
 * ids and a count of running tasks show when threads start and stop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "control/thread_pool.h"
#include "support/process_threads.h"

namespace orvenna {
namespace {

// Puts the setting back to the default when a test ends.
struct ThreadSettingRestorer {
    // As a destructor this also runs when an exception or a fatal assertion leaves the test early.
    ~ThreadSettingRestorer() { setThreadCount(0); }
};

// Works out the expected default separately from the library: 4 processors give 4 and 16 give 8.
// hardware_concurrency may return 0 when the number is unknown, which counts as 1.
std::int32_t defaultThreadCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) return 1;
    return processors < 8 ? static_cast<std::int32_t>(processors) : 8;
}

using testing_support::threadsAlive;

TEST(ThreadTeam, TheSettingKeepsItsRangeAndZeroIsTheProcessorCountUpToEight) {
    const ThreadSettingRestorer restore;
    EXPECT_EQ(threadCount(), defaultThreadCount());
    // The nearest values outside the range on both sides, then the extremes. A refused value must
    // also leave the current setting alone.
    for (std::int32_t refused : {-1, kMaxThreadCount + 1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(setThreadCount(refused));
        EXPECT_EQ(threadCount(), defaultThreadCount());
    }
    for (std::int32_t accepted : {1, 3, kMaxThreadCount}) {
        SCOPED_TRACE(accepted);
        EXPECT_TRUE(setThreadCount(accepted));
        EXPECT_EQ(threadCount(), accepted);
    }
    // The loop left the setting at kMaxThreadCount, so this shows that zero brings the default
    // back and is not reported as 0.
    EXPECT_TRUE(setThreadCount(0));
    EXPECT_EQ(threadCount(), defaultThreadCount());
}

TEST(ThreadTeam, RunsEveryTaskExactlyOnceForEveryTeamSize) {
    for (std::int32_t threads : {0, 1, 2, 4, 8}) {
        ThreadTeam team(threads);
        EXPECT_EQ(team.size(), threads < 1 ? 1 : threads);
        for (std::int64_t tasks : {0, 1, 3, 1000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(tasks) + " tasks");
            // One slot per task, each written by the task alone.
            std::vector<int> runs(static_cast<std::size_t>(tasks), 0);
            // Plain ints are enough because tasks have different indices. A skipped task leaves 0
            // and a repeated one 2.
            team.run(tasks, [&](std::int64_t t) { ++runs[static_cast<std::size_t>(t)]; });
            EXPECT_EQ(runs, std::vector<int>(static_cast<std::size_t>(tasks), 1));
        }
    }
}

TEST(ThreadTeam, AJobUsesTheTeamsThreadsAndNoneOutlivesTheTeam) {
    const std::size_t before = threadsAlive();
    {
        ThreadTeam team(4);
        ASSERT_EQ(team.size(), 4);
        // Only three new threads for a team of four: the thread that calls run is the fourth
        // worker.
        EXPECT_EQ(threadsAlive(), before + 3);
        // Each task waits until four have started: only four threads at once get there.
        std::atomic<int> started{0};
        std::vector<std::thread::id> ids(4);
        team.run(4, [&](std::int64_t t) {
            ids[static_cast<std::size_t>(t)] = std::this_thread::get_id();
            ++started;
            while (started.load() < 4) std::this_thread::yield();
        });
        for (std::size_t a = 0; a < ids.size(); ++a)
            for (std::size_t b = a + 1; b < ids.size(); ++b) EXPECT_NE(ids[a], ids[b]);
    }
    EXPECT_EQ(threadsAlive(), before) << "every thread is joined when the team ends";
}

TEST(ThreadTeam, TheLowestFailedTaskThrowsOnceAllHaveStoppedAndTheTeamWorksOn) {
    ThreadTeam team(4);
    std::atomic<int> running{0};
    // Both ways out lower the counter, the throwing one before its throw, so a value above 0 after
    // run means a task is still inside.
    auto failing = [&](std::int64_t t) {
        ++running;
        if (t == 7 || t == 3 || t == 90) {
            --running;
            throw std::runtime_error("task " + std::to_string(t));
        }
        // Long enough that a run returning early would find tasks still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
    };
    try {
        team.run(100, failing);
        ADD_FAILURE() << "the failure was not passed on";
    } catch (const std::runtime_error& e) {
        // Task 90 may be skipped or run; 3 and 7 come first, and 3 is the lower.
        const std::string what = e.what();
        EXPECT_TRUE(what == "task 3" || what == "task 7") << what;
        EXPECT_EQ(running.load(), 0) << "no task still runs when run throws";
    }
    // A single task failing is always the one passed on.
    EXPECT_THROW(team.run(1, [](std::int64_t) { throw std::length_error("one"); }), std::length_error);
    // The same team after two failed runs: 0 + 1 + ... + 9 = 45 only if no old failure cuts this
    // job short.
    std::atomic<std::int64_t> sum{0};
    team.run(10, [&](std::int64_t t) { sum += t; });
    EXPECT_EQ(sum.load(), 45);
}

TEST(ThreadTeam, ForRangeCoversTheRangeInConsecutivePieces) {
    ThreadTeam team(3);
    for (std::int64_t count : {0, 1, 5, 12, 1001}) {
        for (std::int64_t minPiece : {1, 4, 2000}) {
            SCOPED_TRACE(std::to_string(count) + " items, pieces of at least " + std::to_string(minPiece));
            std::vector<int> covered(static_cast<std::size_t>(count), 0);
            std::atomic<int> pieces{0};
            team.forRange(count, minPiece, [&](std::int64_t begin, std::int64_t end) {
                EXPECT_LT(begin, end);
                ++pieces;
                for (std::int64_t i = begin; i < end; ++i) ++covered[static_cast<std::size_t>(i)];
            });
            EXPECT_EQ(covered, std::vector<int>(static_cast<std::size_t>(count), 1));
            // With three threads at most 12 pieces, so 1001 items with a minimum of 1 are not
            // handed out singly.
            EXPECT_LE(pieces.load(), 4 * team.size());
            // Fewer than two minimum pieces stay whole: 5 items with a minimum of 4 make one
            // piece, while 12 may be split.
            if (count > 0 && count < 2 * minPiece) EXPECT_EQ(pieces.load(), 1);
        }
    }
}

} // namespace
} // namespace orvenna
