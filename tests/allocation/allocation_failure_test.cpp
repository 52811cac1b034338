// A scripted session through the C interface, run again and again with one allocation
// failing: the n-th of the session, for every n of the first kDenseRuns and every
// kStride-th beyond, up to the session's last allocation. Every call must either do
// what it does in a run without failure or set the error flag and leave the scene as
// it was; the scene must stay consistent throughout; afterwards a fresh stroke and a
// build must work. Leaks are the sanitizer's to find (the asan preset runs this).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frame/module_state.h"
#include "geometry/crt_rand.h"
#include "orvenna/designer.h"
#include "support/failing_allocator.h"
#include "support/recording_gl.h"
#include "support/scene_fingerprint.h"
#include "support/stroke_chain.h"
#include "support/temp_folder.h"

namespace orvenna {
namespace {

using testing_support::AllocationPause;

constexpr std::int64_t kDenseRuns = 3000;
constexpr std::int64_t kStride = 97;
constexpr int kShards = 8;

struct Outline {
    std::vector<float> xs, ys;
    std::int32_t count() const { return static_cast<std::int32_t>(xs.size()); }
};

Outline circle(double cx, double cy, double r, int n) {
    Outline o;
    for (const Vec3& p : testing_support::circleAt(Vec3(cx, cy, 0), r, n)) {
        o.xs.push_back(static_cast<float>(p.x));
        o.ys.push_back(static_cast<float>(p.y));
    }
    return o;
}

struct Step {
    std::string name;
    std::function<void()> call;
};

// The session: strokes of every combine mode, settings, a relief, a redrawn outline, a
// second group, queries that build previews, a build, every export, the triangle dump,
// a frame into the recording OpenGL table and a pick.
std::vector<Step> session(const testing_support::TempFolder& folder, testing_support::RecordingGl& gl) {
    static const Outline body = circle(0, 0, 0.16, 14);
    static const Outline arm = circle(0.16, 0.02, 0.08, 10);
    static const Outline cut = circle(-0.1, 0, 0.07, 9);
    static const Outline cap = circle(0, 0.08, 0.12, 12);
    static const Outline core = circle(0.02, 0.0, 0.1, 10);
    static const Outline redrawn = circle(0.15, 0.02, 0.09, 11);
    const auto add = [](const Outline& o) {
        return [&o] { AddStroke(o.count(), o.xs.data(), o.ys.data(), 1, 0, 0, 0); };
    };
    // The file names are the test's own allocations, made with counting paused so that
    // an injected failure lands in the library and never in the test.
    const auto file = [&folder](const char* name) {
        const AllocationPause pause;
        return folder.file(name);
    };
    std::vector<Step> steps = {
        {"AddStroke body", add(body)},
        {"SetResolution", [] { SetResolution(20); }},
        {"SetShapeColour", [] { SetShapeColour(200, 60, 40); }},
        {"AddStroke arm (union)", add(arm)},
        {"SetMirrorEnabled", [] { SetMirrorEnabled(true); }},
        {"SetMirrorAxis", [] { SetMirrorAxis(0); }},
        {"AddStroke cut (B minus A)", add(cut)},
        {"SetCombineMode 2", [] { SetCombineMode(2); }},
        {"SetDepthOffset", [] { SetDepthOffset(0.06f); }},
        {"AddStroke cap (intersection)", add(cap)},
        {"SetCombineMode 1", [] { SetCombineMode(1); }},
        {"AddStroke core (A minus B)", add(core)},
        {"SetCombineMode 3", [] { SetCombineMode(3); }},
        {"SetThickness", [] { SetThickness(0.02f); }},
        {"SetTiltX", [] { SetTiltX(0.1f); }},
        {"SelectShape 2", [] { SelectShape(2); }},
        {"SetReliefValues",
         [] {
             std::vector<float> cells;
             {
                 const AllocationPause pause;
                 const std::int64_t n = static_cast<std::int64_t>(GetReliefWidth()) * GetReliefHeight();
                 cells.assign(static_cast<std::size_t>(n > 0 ? n : 1), 0.5f);
             }
             SetReliefValues(0, cells.data());
         }},
        {"SetStroke", [] { SetStroke(redrawn.count(), redrawn.xs.data(), redrawn.ys.data()); }},
        {"GetShapeBounds",
         [] {
             float b[6];
             GetShapeBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
         }},
        {"FetchStroke", [] { FetchStroke(); }},
        {"FetchSpheres", [] { FetchSpheres(true); }},
        {"SelectShape 5", [] { SelectShape(5); }},
        {"AddGroup", [] { AddGroup(); }},
        {"AddStroke in group 1", add(body)},
        {"SetGroupTransform", [] { SetGroupTransform(0.5f, 0, 0, 0.5f); }},
        {"FindShapeAt",
         [] {
             std::int32_t g = 0, s = 0;
             FindShapeAt(0.5f, 0, 0, -1, -1, -1, -1, &g, &s);
         }},
        {"DeleteCurrentShape", [] { DeleteCurrentShape(); }},
        {"AddStroke again", add(arm)},
        {"FetchStroke again", [] { FetchStroke(); }},
        {"FetchSpheres again", [] { FetchSpheres(false); }},
        {"BuildAll", [] { BuildAll(); }},
        {"ExportMesh1", [file] { ExportMesh1(file("m.obj").c_str(), true, true, "name"); }},
        {"ExportMesh2", [file] { ExportMesh2(file("m.ply").c_str(), true, true, "comment"); }},
        {"ExportMesh3", [file] { ExportMesh3(file("m.stl").c_str(), true); }},
        {"ExportMesh4", [file] { ExportMesh4(file("m.off").c_str()); }},
        {"ExportMesh5", [file] { ExportMesh5(file("m.wrl").c_str()); }},
        {"ExportMesh6", [file] { ExportMesh6(file("m.glb").c_str()); }},
        {"ExportMesh7", [file] { ExportMesh7(file("m.dae").c_str(), true, "author"); }},
        {"ExportMesh8", [file] { ExportMesh8(file("m.x3d").c_str()); }},
        {"ExportMesh9", [file] { ExportMesh9(file("m.dxf").c_str()); }},
        {"ExportMesh10", [file] { ExportMesh10(file("m.3mf").c_str(), true, true, "millimeter"); }},
        {"DumpMeshDebug", [] { DumpMeshDebug(); }},
        {"DrawScene",
         [&gl] {
             {
                 const AllocationPause pause;
                 gl.clear();
             }
             DrawScene(0, false, false, 4, 0, 0, 0, 1);
         }},
        {"PickVertex",
         [] {
             float x = 0, y = 0, z = 0;
             PickVertex(0, 0, 0, 1, 0, 0, 10, 50, 50, 1, 0, 0, 0, 101, 101, true, &x, &y, &z);
         }},
        {"DeleteGroup", [] { DeleteGroup(); }},
        {"ResetScene", [] { ResetScene(); }},
    };
    return steps;
}

// The scene and the module's fetch buffers, digested (without counting allocations).
std::uint64_t stateDigest() {
    const AllocationPause pause;
    std::uint64_t digest = testing_support::sceneDigest(moduleState().scene);
    testing_support::addToDigest(digest, moduleState().strokeBuffer);
    testing_support::addToDigest(digest, moduleState().sphereCentres);
    testing_support::addToDigest(digest, moduleState().sphereRadii);
    return digest;
}

// A library as it is right after loading, as far as the session can tell.
void startAfresh() {
    const AllocationPause pause;
    ResetScene();
    ClearFetchedStroke();
    ClearFetchedSpheres();
    resetCrtRand();
    TakeErrorFlag();
}

// While it lives, the triangle dump goes into folder ($TMPDIR); then $TMPDIR is what
// it was.
class DumpFolder {
  public:
    explicit DumpFolder(const std::string& folder) {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~DumpFolder() {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    DumpFolder(const DumpFolder&) = delete;
    DumpFolder& operator=(const DumpFolder&) = delete;

  private:
    bool had_ = false;
    std::string old_;
};

struct CleanRun {
    std::vector<std::uint64_t> digests; // after each step
    std::vector<bool> flags;
    std::int64_t allocations = 0;
};

class AllocationSession : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new testing_support::TempFolder();
        dump_ = new DumpFolder(folder_->path());
        gl_ = new testing_support::RecordingGl();
        clean_ = new CleanRun(runClean());
    }
    static void TearDownTestSuite() {
        delete clean_;
        delete gl_;
        delete dump_;
        delete folder_;
    }

    static CleanRun runClean() {
        CleanRun run;
        startAfresh();
        const std::vector<Step> steps = session(*folder_, *gl_);
        // Armed at a count never reached: every allocation is counted, none fails.
        testing_support::failAllocation(INT64_MAX);
        for (const Step& step : steps) {
            step.call();
            const AllocationPause pause;
            run.flags.push_back(TakeErrorFlag());
            run.digests.push_back(stateDigest());
        }
        run.allocations = testing_support::allocationsCounted();
        testing_support::disarmAllocationFailure();
        return run;
    }

    // Runs the session with allocation n failing and checks every call.
    static void runFailing(std::int64_t n) {
        startAfresh();
        const std::vector<Step> steps = session(*folder_, *gl_);
        testing_support::failAllocation(n);
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const std::uint64_t before = stateDigest();
            const bool failedBefore = testing_support::allocationFailed();
            steps[s].call();
            const AllocationPause pause;
            const bool flag = TakeErrorFlag();
            const bool failedHere = testing_support::allocationFailed() && !failedBefore;
            const std::string problems = testing_support::sceneProblems(moduleState().scene);
            ASSERT_EQ(problems, "") << "after " << steps[s].name << ", allocation " << n << " failing";
            if (flag) {
                ASSERT_TRUE(failedHere || clean_->flags[s])
                    << steps[s].name << " set the error flag without a failure, allocation " << n
                    << " failing";
                ASSERT_EQ(stateDigest(), before)
                    << steps[s].name << " failed but changed the scene, allocation " << n << " failing";
            } else if (failedHere && stateDigest() != clean_->digests[s]) {
                // A failure reported as success (the call went on without what failed and
                // gave another result than the clean run): counted, and the test requires
                // none. (A failure the standard library absorbs, as shrink_to_fit does,
                // and that leaves the result of the clean run is no such case.)
                ++silent_;
                if (silentExamples_.size() < 5)
                    silentExamples_.push_back(steps[s].name + " with allocation " + std::to_string(n) + " failing");
            } else if (!testing_support::allocationFailed()) {
                ASSERT_FALSE(clean_->flags[s]) << steps[s].name << ", allocation " << n << " failing";
                ASSERT_EQ(stateDigest(), clean_->digests[s])
                    << steps[s].name << " ran before the failure but differs from the clean run, allocation "
                    << n << " failing, " << testing_support::allocationsCounted() << " counted";
            }
        }
        testing_support::disarmAllocationFailure();
        // Afterwards the library works as before.
        startAfresh();
        const Outline o = circle(0, 0, 0.16, 14);
        AddStroke(o.count(), o.xs.data(), o.ys.data(), 1, 0, 0, 0);
        BuildAll();
        ASSERT_FALSE(TakeErrorFlag()) << "a fresh stroke and a build after allocation " << n << " failed";
        ASSERT_EQ(GetShapeCount(), 1);
        ASSERT_TRUE(IsBuilt());
    }

    static testing_support::TempFolder* folder_;
    static std::int64_t silent_;
    static std::vector<std::string> silentExamples_;
    static DumpFolder* dump_;
    static testing_support::RecordingGl* gl_;
    static CleanRun* clean_;
};

testing_support::TempFolder* AllocationSession::folder_ = nullptr;
std::int64_t AllocationSession::silent_ = 0;
std::vector<std::string> AllocationSession::silentExamples_;
DumpFolder* AllocationSession::dump_ = nullptr;
testing_support::RecordingGl* AllocationSession::gl_ = nullptr;
CleanRun* AllocationSession::clean_ = nullptr;

class AllocationFailure : public AllocationSession, public testing::WithParamInterface<int> {};

TEST(AllocationFailureSession, CleanRunSucceedsThroughout) {
    ASSERT_TRUE(moduleReady());
    testing_support::TempFolder folder;
    const DumpFolder dump(folder.path());
    testing_support::RecordingGl gl;
    startAfresh();
    for (const Step& step : session(folder, gl)) {
        step.call();
        EXPECT_FALSE(TakeErrorFlag()) << step.name;
        EXPECT_EQ(testing_support::sceneProblems(moduleState().scene), "") << step.name;
    }
}

TEST_P(AllocationFailure, EveryCallSucceedsOrFailsLeavingTheSceneAsItWas) {
    ASSERT_TRUE(moduleReady());
    const std::int64_t total = clean_->allocations;
    ASSERT_GT(total, kDenseRuns) << "the session is expected to allocate more than the dense runs cover";
    const int shard = GetParam();
    std::int64_t runs = 0;
    for (std::int64_t n = 1 + shard; n <= total; n += kShards) {
        if (n > kDenseRuns && (n - kDenseRuns) % kStride != 0) continue;
        runFailing(n);
        if (HasFatalFailure()) return;
        ++runs;
    }
    RecordProperty("runs", static_cast<int>(runs));
    // A call in which an allocation failed but that left the error flag clear reported
    // a failure as success (e.g. a build that kept a surface undecimated).
    std::string examples;
    for (const std::string& e : silentExamples_)
        examples += "\n  " + e;
    EXPECT_EQ(silent_, 0) << "calls in which an allocation failed without setting the error flag, e.g." << examples;
}

// A BuildAll whose allocation runs out part-way (the fault that once left nodes marked
// final over half-built surfaces, and the next gathering reading past their vertex
// arrays): the flag is set, IsBuilt stays false, the previews are as they were, the
// next export gives the same file as before, and a second BuildAll builds. A failure
// inside the decimation or the weld fails the build too (it once left the surface
// undecimated and reported success).
TEST(AllocationFailureInBuildAll, LeavesThePreviewsAndTheNextGatheringWorks) {
    ASSERT_TRUE(moduleReady());
    testing_support::TempFolder folder;
    const Outline body = circle(0, 0, 0.16, 14), bite = circle(-0.1, 0, 0.07, 9);
    const auto setUp = [&] {
        startAfresh();
        AddStroke(body.count(), body.xs.data(), body.ys.data(), 1, 0, 0, 0);
        AddStroke(bite.count(), bite.xs.data(), bite.ys.data(), 1, 0, 0, 0);
        SetCombineMode(2);
        ExportMesh4(folder.file("preview.off").c_str()); // builds the previews
        ASSERT_FALSE(TakeErrorFlag());
    };
    setUp();
    testing_support::failAllocation(INT64_MAX);
    BuildAll();
    const std::int64_t total = testing_support::allocationsCounted();
    testing_support::disarmAllocationFailure();
    ASSERT_FALSE(TakeErrorFlag());
    ASSERT_GT(total, 100);
    const std::string preview = testing_support::readWholeFile(folder.file("preview.off"));
    int failed = 0;
    int reached = 0; // sampled allocations that the build made (and so failed)
    for (std::int64_t n = 1; n < total; n += total / 16) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " failing");
        setUp();
        const std::uint64_t before = stateDigest();
        testing_support::failAllocation(n);
        BuildAll();
        const bool allocationFailed = testing_support::allocationFailed();
        testing_support::disarmAllocationFailure();
        reached += allocationFailed ? 1 : 0;
        if (!TakeErrorFlag()) {
            // A build that succeeds although one of its allocations failed reported a
            // failure as success.
            EXPECT_FALSE(allocationFailed) << "the build succeeded although an allocation failed";
            EXPECT_TRUE(IsBuilt());
            continue;
        }
        ++failed;
        EXPECT_FALSE(IsBuilt());
        EXPECT_EQ(stateDigest(), before);
        ExportMesh4(folder.file("after.off").c_str());
        EXPECT_FALSE(TakeErrorFlag());
        EXPECT_EQ(testing_support::readWholeFile(folder.file("after.off")), preview);
        BuildAll();
        EXPECT_FALSE(TakeErrorFlag());
        EXPECT_TRUE(IsBuilt());
    }
    // Every failure fails the build, the decimation's and the weld's included.
    EXPECT_EQ(failed, reached);
    EXPECT_GE(reached, 8) << "too few sampled allocations are reached";
}

// ORVENNA_FAILING_ALLOCATIONS="n1 n2 ..." runs the session with exactly those
// allocations failing, in that order (to look into one finding).
TEST_F(AllocationSession, ChosenAllocationsFromTheEnvironment) {
    const char* chosen = std::getenv("ORVENNA_FAILING_ALLOCATIONS");
    if (chosen == nullptr) return;
    char* end = nullptr;
    for (const char* p = chosen;; p = end) {
        const long long n = std::strtoll(p, &end, 10);
        if (end == p) break;
        runFailing(n);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(silent_, 0) << "calls in which an allocation failed without setting the error flag";
}

INSTANTIATE_TEST_SUITE_P(Shards, AllocationFailure, testing::Range(0, kShards));

} // namespace
} // namespace orvenna
