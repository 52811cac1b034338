// The memory limit: its range, and refusals made from the estimate before anything is
// allocated (the error flag, the scene as before, a message naming SetMemoryLimit).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "abi/designer_session.h"

namespace {

using MemoryLimit = DesignerSession;

constexpr const char* kRaiseIt = "(raise it with SetMemoryLimit)";

TEST_F(MemoryLimit, StartsAt1024KeepsItsRangeAndOutlivesAReset) {
    EXPECT_EQ(api().GetMemoryLimit(), 1024);
    EXPECT_FALSE(api().TakeErrorFlag());
    for (int32_t refused : {0, -5, 1048577}) {
        api().SetMemoryLimit(refused);
        expectFailed("the memory limit " + std::to_string(refused) + " lies outside 1 .. 1048576 MB");
        EXPECT_EQ(api().GetMemoryLimit(), 1024);
    }
    api().SetMemoryLimit(1048576);
    EXPECT_FALSE(api().TakeErrorFlag());
    api().ResetScene();
    EXPECT_EQ(api().GetMemoryLimit(), 1048576);
    api().SetMemoryLimit(1);
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_EQ(api().GetMemoryLimit(), 1);
}

// Each row: a scene, a limit, and a call the estimate refuses before it allocates:
// the flag, the reason naming what and the setting, and the scene as it was (the
// same shapes, the same OFF export). With a higher limit the same call succeeds.
TEST_F(MemoryLimit, CallsPastTheLimitAreRefusedBeforeTheyAllocateAndLeaveTheScene) {
    // 5 million points on a circle of radius 0.9: some 1.2 GB of copies and samples.
    const Stroke fiveMillion = circle(0, 0, 0.9f, 5000000);
    const struct {
        const char* name;
        int32_t limit;
        std::function<void(const DesignerApi&)> prepare;
        std::function<void(const DesignerApi&)> call;
        const char* reason;
        int32_t raised;
    } rows[] = {
        {"one AddStroke of 5 million points at the default limit", 1024, [](const DesignerApi&) {},
         [&](const DesignerApi& a) {
             a.AddStroke(fiveMillion.count(), fiveMillion.xs.data(), fiveMillion.ys.data(), 1, 0, 0, 0);
         },
         "a stroke of 5000000 points would take the command to about", 0},
        {"a stroke whose surface would take some 40 MB, at a limit of 16 MB", 16, [](const DesignerApi&) {},
         [](const DesignerApi& a) {
             const Stroke big = circle(0, 0, 0.9f, 64);
             a.AddStroke(big.count(), big.xs.data(), big.ys.data(), 1, 0, 0, 0);
         },
         "the stroke's surface would take the command to about", 64},
        {"a BuildAll of six strokes, each below the limit, past it in all", 8,
         [](const DesignerApi& a) {
             for (int k = 1; k < 6; ++k) {
                 const Stroke s = circle(0.3f * static_cast<float>(k) - 0.9f, 0.2f, 0.25f, 32);
                 a.AddStroke(s.count(), s.xs.data(), s.ys.data(), 1, 0, 0, 0);
             }
             ASSERT_FALSE(a.TakeErrorFlag()) << "each stroke alone stays below the limit";
         },
         [](const DesignerApi& a) { a.BuildAll(); },
         "final surface would take the command to about", 256},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        api().ResetScene();
        api().SetMemoryLimit(1024);
        draw(circle(-0.9f, -0.5f, 0.25f, 32));
        ASSERT_FALSE(api().TakeErrorFlag());
        api().SetMemoryLimit(row.limit);
        row.prepare(api());
        const std::string before = offExport("memory-before.off");
        const int32_t shapes = api().GetTotalShapeCount();
        ASSERT_FALSE(before.empty());
        row.call(api());
        const std::string message = api().GetLastErrorMessage();
        expectFailed(row.reason);
        EXPECT_NE(message.find(kRaiseIt), std::string::npos) << message;
        EXPECT_NE(message.find("past the memory limit of " + std::to_string(row.limit) + " MB"), std::string::npos)
            << message;
        EXPECT_FALSE(api().IsBuilt());
        EXPECT_EQ(api().GetTotalShapeCount(), shapes) << "no stroke was added or lost";
        EXPECT_EQ(offExport("memory-after.off"), before) << "the scene is what it was";
        if (row.raised == 0) continue;
        api().SetMemoryLimit(row.raised);
        row.call(api());
        EXPECT_FALSE(api().TakeErrorFlag()) << "the same call within a higher limit: "
                                            << api().GetLastErrorMessage();
    }
}

// Copies of one circle, each drawn and then shown (as a host draws after every stroke):
// every command alone stays far below the limit, but the scene keeps what each one
// made. The limit counts what the library holds as well: at a low limit a copy is
// refused, with a message naming the setting and what the scene holds, and the scene is
// what it was; raised, the same call goes in.
TEST_F(MemoryLimit, CopiesOfOneStrokeAreRefusedOnceWhatTheSceneHoldsReachesTheLimit) {
    constexpr int32_t kLimit = 40;
    const Stroke copy = circle(0, 0, 0.5f, 32);
    int accepted = 0;
    std::string before;
    for (int k = 0; k < 100; ++k) {
        // Shown at a high limit, so that only the next stroke meets the low one.
        api().SetMemoryLimit(1024);
        before = offExport("held-before.off");
        ASSERT_FALSE(before.empty());
        api().SetMemoryLimit(kLimit);
        draw(copy);
        if (api().GetShapeCount() == k) break;
        ASSERT_FALSE(api().TakeErrorFlag()) << api().GetLastErrorMessage();
        ++accepted;
    }
    ASSERT_LT(accepted, 100) << "no copy was refused: what the scene holds is not counted";
    EXPECT_GE(accepted, 5) << "the first copies stay within the limit";
    const std::string message = api().GetLastErrorMessage();
    expectFailed("the stroke's surface would take the command to about");
    EXPECT_NE(message.find("MB of it held by the scene already"), std::string::npos) << message;
    EXPECT_NE(message.find("past the memory limit of " + std::to_string(kLimit) + " MB " + kRaiseIt),
              std::string::npos)
        << message;
    EXPECT_EQ(api().GetShapeCount(), accepted) << "no stroke was added or lost";
    api().SetMemoryLimit(1024);
    EXPECT_EQ(offExport("held-after.off"), before) << "the scene is what it was";
    draw(copy);
    EXPECT_FALSE(api().TakeErrorFlag()) << "the same stroke within a higher limit: " << api().GetLastErrorMessage();
    EXPECT_EQ(api().GetShapeCount(), accepted + 1);
}

} // namespace
