// The library loaded while memory runs out: with the n-th allocation of the load
// failing (the library's own at-exit list, then its module state), dlopen still
// succeeds (an ELF constructor cannot make it fail), and every entry point must find
// the module unusable: each answers its neutral result (0, false, nothing written)
// and sets the error flag, which TakeErrorFlag reads and clears as ever. Unloading
// such a library, and loading it again, must work. A program of its own: it replaces
// the global operator new (support/failing_allocator.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "abi/designer_api.h"
#include "support/failing_allocator.h"

namespace {

using orvenna::testing_support::disarmAllocationFailure;
using orvenna::testing_support::failAllocation;

// Calls every entry point of a library whose module state is missing and checks that
// each answers neutrally and sets the flag.
void expectEveryCommandFailsNeutrally(const DesignerApi& api) {
    const auto flagged = [&api](const char* what) {
        EXPECT_NE(std::string(api.GetLastErrorMessage()).find("state could not be built when it was loaded"),
                  std::string::npos)
            << what << " says why: " << api.GetLastErrorMessage();
        EXPECT_TRUE(api.TakeErrorFlag()) << what;
    };
    const float xs[] = {0, 1, 0}, ys[] = {0, 0, 1};
    float f[6] = {7, 7, 7, 7, 7, 7};
    int32_t i[3] = {7, 7, 7};
    EXPECT_FALSE(api.TakeErrorFlag()) << "nothing failed before the first command";

    api.ResetScene();
    flagged("ResetScene");
    api.AddGroup();
    flagged("AddGroup");
    api.DeleteGroup();
    flagged("DeleteGroup");
    api.SetGroupTransform(1, 2, 3, 4);
    flagged("SetGroupTransform");
    EXPECT_EQ(api.GetGroupCount(), 0);
    flagged("GetGroupCount");
    api.SelectGroup(0);
    flagged("SelectGroup");
    EXPECT_EQ(api.GetCurrentGroup(), 0);
    flagged("GetCurrentGroup");
    EXPECT_EQ(api.GetTotalShapeCount(), 0);
    flagged("GetTotalShapeCount");
    api.AddStroke(3, xs, ys, 1, 0, 0, 0);
    flagged("AddStroke");
    api.DeleteCurrentShape();
    flagged("DeleteCurrentShape");
    EXPECT_EQ(api.GetShapeCount(), 0);
    flagged("GetShapeCount");
    api.SelectShape(1);
    flagged("SelectShape");
    EXPECT_EQ(api.GetCurrentShape(), 0);
    flagged("GetCurrentShape");
    EXPECT_EQ(api.GetCombineMode(), 0);
    flagged("GetCombineMode");
    api.SetCombineMode(1);
    flagged("SetCombineMode");
    EXPECT_EQ(api.GetResolution(), 0);
    flagged("GetResolution");
    api.SetResolution(20);
    flagged("SetResolution");
    api.BuildAll();
    flagged("BuildAll");
    EXPECT_FALSE(api.IsBuilt());
    flagged("IsBuilt");
    api.FindShapeAt(0, 0, 0, -1, -1, -1, -1, &i[0], &i[1]);
    flagged("FindShapeAt");
    EXPECT_EQ(i[0], -1);
    api.FetchStroke();
    flagged("FetchStroke");
    EXPECT_EQ(api.GetFetchedStrokeSize(), 0);
    flagged("GetFetchedStrokeSize");
    api.CopyFetchedStroke(f, f);
    flagged("CopyFetchedStroke");
    EXPECT_EQ(f[0], 7.0f) << "nothing written";
    api.ClearFetchedStroke();
    flagged("ClearFetchedStroke");
    api.SetStroke(3, xs, ys);
    flagged("SetStroke");
    api.FetchSpheres(true);
    flagged("FetchSpheres");
    EXPECT_EQ(api.GetFetchedSphereCount(), 0);
    flagged("GetFetchedSphereCount");
    api.CopyFetchedSpheres(f, f, f, f);
    flagged("CopyFetchedSpheres");
    EXPECT_EQ(f[0], 7.0f) << "nothing written";
    api.ClearFetchedSpheres();
    flagged("ClearFetchedSpheres");
    api.GetShapeColour(&i[0], &i[1], &i[2]);
    flagged("GetShapeColour");
    api.SetShapeColour(1, 2, 3);
    flagged("SetShapeColour");
    for (const auto& getter : {api.GetDepthOffset, api.GetDepthScale, api.GetThickness, api.GetTiltX,
                               api.GetTiltY, api.GetMirrorPlane, api.GetFrontRelief, api.GetBackRelief}) {
        EXPECT_EQ(getter(), 0.0f);
        flagged("a float getter");
    }
    for (const auto& setter : {api.SetDepthOffset, api.SetDepthScale, api.SetThickness, api.SetTiltX,
                               api.SetTiltY, api.SetMirrorPlane, api.SetFrontRelief, api.SetBackRelief}) {
        setter(0.5f);
        flagged("a float setter");
    }
    EXPECT_FALSE(api.GetMirrorEnabled());
    flagged("GetMirrorEnabled");
    api.SetMirrorEnabled(true);
    flagged("SetMirrorEnabled");
    EXPECT_EQ(api.GetMirrorAxis(), 0);
    flagged("GetMirrorAxis");
    api.SetMirrorAxis(1);
    flagged("SetMirrorAxis");
    EXPECT_EQ(api.GetReliefWidth(), 0);
    flagged("GetReliefWidth");
    EXPECT_EQ(api.GetReliefHeight(), 0);
    flagged("GetReliefHeight");
    api.GetReliefImage(f);
    flagged("GetReliefImage");
    api.SetReliefValues(1, f);
    flagged("SetReliefValues");
    EXPECT_FALSE(api.HasRelief());
    flagged("HasRelief");
    api.GetStrokeOrientation(&f[0], &f[1], &f[2], &f[3]);
    flagged("GetStrokeOrientation");
    api.GetShapeBounds(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    flagged("GetShapeBounds");
    EXPECT_EQ(f[0], 1e9f);
    api.GetMeshBounds(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    flagged("GetMeshBounds");
    const std::string file = std::string(ORVENNA_TEST_OUTPUT_DIR) + "/load-failure.off";
    api.ExportMesh4(file.c_str());
    flagged("ExportMesh4");
    api.ExportMesh6(file.c_str());
    flagged("ExportMesh6");
    api.ExportMesh10(file.c_str(), false, false, "");
    flagged("ExportMesh10");
    api.DumpMeshDebug();
    flagged("DumpMeshDebug");
    api.DrawScene(0, false, false, 1, 0, 0, 0, 1);
    flagged("DrawScene");
    float px = 7;
    EXPECT_FALSE(api.PickVertex(0, 0, 0, 1, 0, 0, 10, 0, 0, 1, 0, 0, 0, 10, 10, true, &px, nullptr, nullptr));
    flagged("PickVertex");
    EXPECT_EQ(px, 0.0f);
    api.SetWorkLimit(8);
    flagged("SetWorkLimit");
    EXPECT_EQ(api.GetWorkLimit(), 0);
    flagged("GetWorkLimit");
    // The two commands another thread may call touch no state and leave the flag alone;
    // the cancellable calls above have returned.
    api.CancelRunningCall();
    EXPECT_EQ(api.GetCallProgress(), 1.0f);
    EXPECT_FALSE(api.TakeErrorFlag());
}

TEST(LoadFailure, ALoadThatRunsOutOfMemoryLeavesEveryCommandFailingNeutrally) {
    int dead = 0;
    for (std::int64_t n = 1; n < 100; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of the load failing");
        failAllocation(n);
        LoadedLibrary lib;
        disarmAllocationFailure();
        const DesignerApi api(lib);
        const bool whole = api.GetGroupCount() == 1;
        EXPECT_EQ(api.TakeErrorFlag(), !whole) << "the probe itself fails on a missing module state";
        // A load that needed fewer allocations leaves the module state whole.
        if (whole) break;
        ++dead;
        expectEveryCommandFailsNeutrally(api);
    }
    EXPECT_GE(dead, 2) << "the at-exit list and the module state each failed a load";
    RecordProperty("failed loads", dead);

    // Loaded again with memory to spare, the library works.
    LoadedLibrary lib;
    const DesignerApi api(lib);
    const float xs[] = {-0.3f, 0.3f, 0.3f, -0.3f}, ys[] = {-0.3f, -0.3f, 0.3f, 0.3f};
    api.AddStroke(4, xs, ys, 1, 0, 0, 0);
    EXPECT_EQ(api.GetShapeCount(), 1);
    EXPECT_FALSE(api.TakeErrorFlag());
}

} // namespace
