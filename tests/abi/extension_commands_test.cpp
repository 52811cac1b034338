// The extension commands: the work limit, cancelling a running call from another
// thread, and its progress.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "abi/designer_session.h"
#include "support/process_threads.h"

namespace {

using ExtensionCommands = DesignerSession;

TEST_F(ExtensionCommands, WorkLimitStartsAt32KeepsItsRangeAndOutlivesAReset) {
    EXPECT_EQ(api().GetWorkLimit(), 32);
    EXPECT_FALSE(api().TakeErrorFlag());
    for (int32_t refused : {0, -5, 2001}) {
        api().SetWorkLimit(refused);
        expectFailed("the work limit " + std::to_string(refused) + " lies outside 1 .. 2000 million nodes");
        EXPECT_EQ(api().GetWorkLimit(), 32);
    }
    api().SetWorkLimit(2000);
    EXPECT_FALSE(api().TakeErrorFlag());
    api().ResetScene();
    EXPECT_EQ(api().GetWorkLimit(), 2000);
}

TEST_F(ExtensionCommands, TheLimitDecidesWhichStrokeIsAdded) {
    // An ellipse 2.4 by 2.2 units at the default resolution: about 1.3 million nodes.
    const Stroke big = ellipse(0, 0, 1.2f, 1.1f, 80);
    api().SetWorkLimit(1);
    draw(big);
    expectFailed("would pass the work limit of 1 million nodes");
    EXPECT_EQ(api().GetShapeCount(), 0);
    draw(circle(0, 0, 0.3f));
    EXPECT_FALSE(api().TakeErrorFlag()) << "a stroke a person draws stays far below even this limit";
    api().SetWorkLimit(2);
    draw(big);
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_EQ(api().GetShapeCount(), 2);
}

TEST_F(ExtensionCommands, TheLimitCoversEveryLatticeOfACall) {
    // Six circles, each far below a limit of 1 million nodes on its own; a build
    // samples every one of their final lattices, some 1.3 million nodes in all.
    api().SetWorkLimit(1);
    for (int k = 0; k < 6; ++k) {
        draw(circle(0.35f * static_cast<float>(k) - 0.9f, 0, 0.3f));
        ASSERT_FALSE(api().TakeErrorFlag()) << "stroke " << k;
        if (k == 0) api().SetResolution(60); // the group's lattices from here on
    }
    api().BuildAll();
    EXPECT_TRUE(api().TakeErrorFlag()) << "a build past the work limit in all was accepted";
    EXPECT_FALSE(api().IsBuilt());
    EXPECT_EQ(api().GetShapeCount(), 6);
    api().SetWorkLimit(2);
    api().BuildAll();
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_TRUE(api().IsBuilt());
}

TEST_F(ExtensionCommands, ProgressIsZeroAtLoadAndOneOnceACallReturned) {
    EXPECT_EQ(api().GetCallProgress(), 0.0f);
    draw(circle(0, 0, 0.3f));
    EXPECT_EQ(api().GetCallProgress(), 1.0f);
    api().BuildAll();
    EXPECT_EQ(api().GetCallProgress(), 1.0f);
    EXPECT_FALSE(api().TakeErrorFlag());
}

TEST_F(ExtensionCommands, CancellingWithoutARunningCallStopsNothingLater) {
    draw(circle(0, 0, 0.3f));
    api().CancelRunningCall();
    api().CancelRunningCall();
    api().BuildAll();
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_TRUE(api().IsBuilt());
}

// What a watching thread saw: the progress values in order, and whether it cancelled.
struct Watched {
    std::vector<float> seen;
    bool cancelled = false;
};

// Runs call on this thread while another one watches the progress and cancels the call
// once it runs: the call before it left the progress at 1, and a running call's is
// below 1 (on a loaded machine the watcher may not be scheduled again before a short
// call has gone past its first report, so it does not wait for one).
Watched cancelWhileRunning(const DesignerApi& api, const std::function<void()>& call) {
    std::atomic<bool> done{false};
    Watched watched;
    std::vector<float>& seen = watched.seen;
    bool& cancelled = watched.cancelled;
    std::thread watcher([&] {
        while (!done.load()) {
            const float p = api.GetCallProgress();
            if (seen.empty() || p != seen.back()) seen.push_back(p);
            if (!cancelled && p < 1.0f) {
                api.CancelRunningCall();
                cancelled = true;
            }
            std::this_thread::yield();
        }
    });
    call();
    done.store(true);
    watcher.join();
    return watched;
}

TEST_F(ExtensionCommands, AThreadCancelsALongBuildWhichLeavesTheSceneAsItWas) {
    // Stretched fourfold in depth, the stroke's final surface samples about a million
    // lattice nodes: a second or more of work, cancelled as soon as it shows progress.
    draw(ellipse(0, 0, 0.8f, 0.75f, 60));
    api().SetDepthScale(4);
    const std::string before = offExport("cancel-before.off");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(api().TakeErrorFlag());

    const Watched watched = cancelWhileRunning(api(), [&] { api().BuildAll(); });
    const std::vector<float>& seen = watched.seen;
    ASSERT_TRUE(watched.cancelled) << "the build ended before it showed progress";
    expectFailed("the call was cancelled");
    EXPECT_FALSE(api().IsBuilt());
    EXPECT_EQ(offExport("cancel-after.off"), before);
    ASSERT_FALSE(seen.empty());
    // The watcher may read the 1 that the call before left before this one starts at 0:
    // the running call's progress is what never goes back.
    const std::size_t start = seen.size() > 1 && seen[0] == 1.0f ? 1 : 0;
    for (std::size_t i = start + 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]) << "progress never goes back";
    for (float p : seen) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    EXPECT_EQ(api().GetCallProgress(), 1.0f);

    // The same build, not cancelled, completes.
    api().BuildAll();
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_TRUE(api().IsBuilt());
}

TEST_F(ExtensionCommands, AThreadCancelsAStrokeOfManyPointsWhichIsNotAdded) {
    draw(circle(0, 0, 0.3f));
    const std::string before = offExport("cancel-stroke-before.off");
    // 400 distinct points: the triangulation alone examines 400^4 point quadruples.
    const Stroke many = circle(0, 0, 3.0f, 400);
    ASSERT_TRUE(cancelWhileRunning(api(), [&] { draw(many); }).cancelled);
    expectFailed("the call was cancelled");
    EXPECT_EQ(api().GetShapeCount(), 1);
    EXPECT_EQ(offExport("cancel-stroke-after.off"), before);
}

TEST_F(ExtensionCommands, TheLastErrorMessageFollowsTheFlagAndOutlivesItsTakingByOneCommand) {
    EXPECT_STREQ(api().GetLastErrorMessage(), "") << "nothing failed since the load";
    api().SetResolution(0);
    api().SetWorkLimit(0);
    EXPECT_STREQ(api().GetLastErrorMessage(), "the work limit 0 lies outside 1 .. 2000 million nodes")
        << "the latest failure names the reason";
    EXPECT_STREQ(api().GetLastErrorMessage(), "the work limit 0 lies outside 1 .. 2000 million nodes")
        << "reading it twice";
    draw(circle(0, 0, 0.3f));
    EXPECT_STRNE(api().GetLastErrorMessage(), "") << "a command that succeeds keeps a reason not yet taken";
    EXPECT_TRUE(api().TakeErrorFlag()) << "reading the message leaves the flag set";
    EXPECT_STREQ(api().GetLastErrorMessage(), "the work limit 0 lies outside 1 .. 2000 million nodes");
    api().GetProductName();
    api().GetCallProgress();
    EXPECT_STREQ(api().GetLastErrorMessage(), "the work limit 0 lies outside 1 .. 2000 million nodes")
        << "the product queries and the progress query are not commands that forget it";
    EXPECT_EQ(api().GetShapeCount(), 1);
    EXPECT_STREQ(api().GetLastErrorMessage(), "") << "the next command forgets a reason already taken";
    api().SetResolution(-2);
    EXPECT_TRUE(api().TakeErrorFlag());
    EXPECT_FALSE(api().TakeErrorFlag());
    EXPECT_STREQ(api().GetLastErrorMessage(), "") << "a TakeErrorFlag is a next command too";
    api().SetResolution(-2);
    EXPECT_TRUE(api().TakeErrorFlag());
    api().DrawScene(0, false, false, 0, 0, 0, 0, 1);
    EXPECT_STREQ(api().GetLastErrorMessage(), "") << "and so is DrawScene";
}

using testing_support::threadsAlive;

TEST_F(ExtensionCommands, ThreadCountStartsAtTheDefaultKeepsItsRangeAndOutlivesAReset) {
    const unsigned processors = std::thread::hardware_concurrency();
    const int32_t byDefault = processors == 0 ? 1 : (processors < 8 ? static_cast<int32_t>(processors) : 8);
    EXPECT_EQ(api().GetThreadCount(), byDefault);
    EXPECT_FALSE(api().TakeErrorFlag());
    for (int32_t refused : {-1, 65, INT32_MIN}) {
        api().SetThreadCount(refused);
        expectFailed("the thread count " + std::to_string(refused) + " lies outside 0 .. 64");
        EXPECT_EQ(api().GetThreadCount(), byDefault);
    }
    api().SetThreadCount(3);
    EXPECT_FALSE(api().TakeErrorFlag());
    api().ResetScene();
    EXPECT_EQ(api().GetThreadCount(), 3);
    api().SetThreadCount(1);
    EXPECT_EQ(api().GetThreadCount(), 1);
    api().SetThreadCount(0);
    EXPECT_EQ(api().GetThreadCount(), byDefault);
    EXPECT_FALSE(api().TakeErrorFlag());
}

// A scene with every kind of node the threads read: a face-on stroke, a turned one
// (its placement read node by node), a carved one lifted in depth, a mirrored one and
// a second group; previews and final surfaces exported. Every thread count gives the
// same bytes, and no thread of the library is left when a command returns. Each count
// in a freshly loaded library (the library's rand sequence goes on across ResetScene),
// which is unloaded after its threads ran.
TEST_F(ExtensionCommands, EveryThreadCountGivesTheSameSurfacesAndLeavesNoThreadBehind) {
    const std::size_t before = threadsAlive();
    std::string preview1, final1;
    for (int32_t threads : {1, 2, 4, 7}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TearDown();
        SetUp();
        api().SetThreadCount(threads);
        draw(ellipse(0, 0, 0.6f, 0.4f, 48));
        const Stroke turned = circle(0.4f, 0.2f, 0.35f, 36);
        api().AddStroke(turned.count(), turned.xs.data(), turned.ys.data(), 0.96f, 0.28f, 0.0f, 0.0f);
        api().SetMirrorEnabled(true);
        api().SetMirrorAxis(0);
        draw(circle(-0.3f, -0.1f, 0.25f));
        api().SetCombineMode(2);
        api().SetDepthOffset(0.1f);
        api().AddGroup();
        draw(circle(0.2f, -0.5f, 0.3f, 30));
        EXPECT_EQ(threadsAlive(), before) << "after the strokes";
        const std::string preview = offExport("threads-preview.off");
        api().BuildAll();
        EXPECT_EQ(threadsAlive(), before) << "after BuildAll";
        const std::string final = offExport("threads-final.off");
        ASSERT_FALSE(api().TakeErrorFlag());
        ASSERT_GT(final.size(), 1000u);
        if (threads == 1) {
            preview1 = preview;
            final1 = final;
            continue;
        }
        EXPECT_TRUE(preview == preview1) << "the previews differ";
        EXPECT_TRUE(final == final1) << "the final surfaces differ";
    }
}

} // namespace
