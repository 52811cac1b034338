/*
 * Checks that cancelling and progress belong to one running call. A CancellableCall object opens
 * the call for its scope; inside it requestCancel makes later checkCancelled calls throw, while
 * reportProgress, ProgressSpan and WorkMeter move the value that callProgress returns. A WorkMeter
 * feeds both sides, since its steps advance progress and also notice a cancel request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "control/call_control.h"

namespace orvenna {
namespace {

TEST(CallControl, OutsideACallNothingIsCancelled) {
    requestCancel();
    EXPECT_NO_THROW(checkCancelled());
    const CancellableCall call;
    EXPECT_NO_THROW(checkCancelled()) << "a request made before the call started";
}

TEST(CallControl, ARequestStopsTheRunningCallOnlyAndNotTheNext) {
    {
        const CancellableCall call;
        EXPECT_NO_THROW(checkCancelled());
        requestCancel();
        EXPECT_THROW(checkCancelled(), CallCancelled);
        EXPECT_THROW(checkCancelled(), CallCancelled) << "the request holds for the rest of the call";
        const CancellableCall nested;
        EXPECT_THROW(checkCancelled(), CallCancelled) << "a nested call is part of the running one";
    }
    // Both call objects have been destroyed by now, nested first, so the request has no call left
    // to stop.
    EXPECT_NO_THROW(checkCancelled());
    const CancellableCall next;
    EXPECT_NO_THROW(checkCancelled());
}

TEST(CallControl, AnotherThreadStopsALoopThatChecks) {
    const CancellableCall call;
    std::atomic<bool> looping{false};
    std::thread canceller([&] {
        // Waiting for the flag makes the request arrive while the loop is already checking, not
        // before its first pass.
        while (!looping.load())
            std::this_thread::yield();
        requestCancel();
    });
    bool stopped = false;
    try {
        for (;;) {
            looping.store(true);
            checkCancelled();
            std::this_thread::yield();
        }
    } catch (const CallCancelled&) {
        stopped = true;
    }
    // Reached because the catch swallows the exception; destroying a thread that is still joinable
    // would end the program.
    canceller.join();
    EXPECT_TRUE(stopped);
}

TEST(CallControl, ProgressFollowsNestedSpansNeverGoesBackAndEndsAtOne) {
    std::vector<float> seen;
    {
        const CancellableCall call;
        seen.push_back(callProgress());
        {
            const ProgressSpan first(0.0, 0.5);
            reportProgress(0.5);
            seen.push_back(callProgress()); // 0.25
            {
                // The inner span covers 0.5 to 1.0 of the outer 0 to 0.5, that is 0.25 to 0.5 of
                // the call, so its midpoint is 0.375.
                const ProgressSpan inner(0.5, 1.0);
                reportProgress(0.5);
                seen.push_back(callProgress()); // 0.375
            }
            seen.push_back(callProgress()); // the inner span done: 0.5
            // Within the first span this would be 0.05, below the 0.5 already reached.
            reportProgress(0.1);
            seen.push_back(callProgress()); // does not go back
        }
        {
            const ProgressSpan second(0.5, 1.0);
            reportProgress(0.5);
            seen.push_back(callProgress()); // 0.75
        }
    }
    seen.push_back(callProgress());
    const std::vector<float> expected = {0.0f, 0.25f, 0.375f, 0.5f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(seen, expected);
}

TEST(CallControl, AMeterInsideAnotherReportsInHalfOfWhatIsLeft) {
    const CancellableCall call;
    WorkMeter outer(4 * WorkMeter::kStride);
    for (std::int64_t i = 0; i < WorkMeter::kStride; ++i)
        outer.step();
    EXPECT_FLOAT_EQ(callProgress(), 0.25f);
    {
        // Progress stands at 0.25, so the inner meter gets half of the remaining 0.75 and ends at
        // 0.25 + 0.375 = 0.625.
        WorkMeter inner(WorkMeter::kStride);
        for (std::int64_t i = 0; i < WorkMeter::kStride; ++i)
            inner.step();
        EXPECT_FLOAT_EQ(callProgress(), 0.625f) << "all of its half of the 0.75 left";
    }
    for (std::int64_t i = 0; i < WorkMeter::kStride; ++i)
        outer.step();
    EXPECT_FLOAT_EQ(callProgress(), 0.625f) << "the outer meter's 0.5 is behind";
    // Two more strides bring the outer meter to 4 of 4, past the 0.625 mark.
    for (std::int64_t i = 0; i < 2 * WorkMeter::kStride; ++i)
        outer.step();
    EXPECT_FLOAT_EQ(callProgress(), 1.0f);
}

TEST(CallControl, MeterChecksForCancellingEveryStride) {
    const CancellableCall call;
    WorkMeter meter(1 << 20);
    requestCancel();
    std::int64_t steps = 0;
    try {
        for (;;) {
            meter.step();
            ++steps;
        }
    } catch (const CallCancelled&) {
    }
    // The step that throws skips the increment, so this count places the throw in step number
    // kStride.
    EXPECT_EQ(steps, WorkMeter::kStride - 1);
}

} // namespace
} // namespace orvenna
