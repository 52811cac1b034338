// The studio's worker thread without a window: the library's work runs on it while
// the calling thread polls the progress and may cancel (the only calls the library
// allows meanwhile), and what it read back is the library's mesh. The ThreadSanitizer
// build runs these.
#include "library_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "scene_editor.h"
#include "scene_readout.h"
#include "studio_library_fixture.h"

namespace orvenna {
namespace {

class LibraryWorkerTest : public StudioLibraryTest {
  protected:
    // Polls the progress until the job returns: each fraction within 0..1 (the job
    // makes several library calls, each of which starts its progress afresh).
    void pollUntilReturned(LibraryWorker& worker) {
        int polls = 0;
        while (!worker.hasReturned()) {
            if (const std::optional<float> p = worker.progress()) {
                EXPECT_GE(*p, 0.0f);
                EXPECT_LE(*p, 1.0f);
            }
            ++polls;
        }
        EXPECT_GT(polls, 0);
    }
};

TEST_F(LibraryWorkerTest, AStrokeAddedOnTheWorkerIsReadBackAsTheLibrarysMesh) {
    LibraryWorker worker;
    StudioDocument copy = doc_;
    auto readout = std::make_shared<SceneReadout>();
    auto result = std::make_shared<EditResult>();
    const DesignerApi api = api_;
    const OptionalDesignerApi optional = library_.optional();
    const Edit edit = AddStrokeEdit{0, 0, circle(0.0, 0.0, 0.5, 40)};
    worker.start(
        WorkKind::Edit,
        [api, optional, &copy, readout, result, edit] {
            *result = applyEdit(api, copy, edit);
            *readout = readScene(api, optional, copy.currentStroke() != nullptr);
        },
        optional);
    EXPECT_TRUE(worker.running());
    pollUntilReturned(worker);
    EXPECT_GE(worker.finish(), 0.0);
    EXPECT_FALSE(worker.running());
    ASSERT_TRUE(result->failure.empty()) << result->failure;
    EXPECT_TRUE(result->changed);
    ASSERT_EQ(copy.currentGroup().strokes.size(), 1u);

    const SceneReadout& r = *readout;
    ASSERT_TRUE(r.triangles);
    ASSERT_GT(*r.triangles, 0);
    EXPECT_FALSE(r.failed);
    const std::size_t vertices = r.mesh.positions.size() / 3;
    EXPECT_EQ(r.mesh.positions.size(), 3 * vertices);
    EXPECT_EQ(r.mesh.normals.size(), 3 * vertices);
    EXPECT_EQ(r.mesh.colours.size(), 3 * vertices);
    EXPECT_EQ(r.mesh.triangles.size(), 3 * static_cast<std::size_t>(*r.triangles));
    for (const std::int32_t corner : r.mesh.triangles)
        ASSERT_LT(static_cast<std::size_t>(corner), vertices);
    ASSERT_TRUE(r.bounds.valid);
    for (std::size_t i = 0; i < vertices; ++i)
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(r.mesh.positions[3 * i + a], r.bounds.min[a]);
            EXPECT_LE(r.mesh.positions[3 * i + a], r.bounds.max[a]);
        }
    // Read again on this thread, now that the worker is done: the same mesh, number for number.
    const SceneReadout again = readScene(api_, library_.optional(), true);
    EXPECT_EQ(again.mesh.positions, r.mesh.positions);
    EXPECT_EQ(again.mesh.normals, r.mesh.normals);
    EXPECT_EQ(again.mesh.colours, r.mesh.colours);
    EXPECT_EQ(again.mesh.triangles, r.mesh.triangles);
    EXPECT_EQ(again.reliefImage, r.reliefImage);
}

TEST_F(LibraryWorkerTest, ABuildCancelledFromTheCallingThreadLeavesThePreviews) {
    ASSERT_TRUE(library_.optional().canCancel());
    doc_.sketch.resolution = 60;
    ASSERT_TRUE(applyEdit(api_, doc_, AddStrokeEdit{0, 0, circle(0.0, 0.0, 0.8, 40)}).failure.empty());
    ASSERT_TRUE(applyEdit(api_, doc_, AddStrokeEdit{0, 1, circle(0.3, 0.1, 0.5, 40)}).failure.empty());
    const SceneReadout before = readScene(api_, library_.optional(), true);
    ASSERT_FALSE(before.built);

    LibraryWorker worker;
    auto failed = std::make_shared<bool>(false);
    auto after = std::make_shared<SceneReadout>();
    const DesignerApi api = api_;
    const OptionalDesignerApi optional = library_.optional();
    worker.start(
        WorkKind::Build,
        [api, optional, failed, after] {
            api.BuildAll();
            *failed = api.TakeErrorFlag();
            *after = readScene(api, optional, true);
        },
        optional);
    EXPECT_TRUE(worker.canCancel());
    worker.cancel();
    EXPECT_TRUE(worker.cancelRequested());
    // Asked again until it stops: the first request may come before BuildAll began.
    while (!worker.hasReturned())
        worker.cancel();
    worker.finish();
    EXPECT_TRUE(*failed);
    EXPECT_FALSE(after->built);
    EXPECT_FALSE(api_.IsBuilt());
    EXPECT_EQ(after->mesh.positions, before.mesh.positions);
    EXPECT_EQ(after->mesh.triangles, before.mesh.triangles);
}

TEST_F(LibraryWorkerTest, WhatTheJobThrowsIsThrownAgainByFinish) {
    LibraryWorker worker;
    worker.start(WorkKind::Open, [] { throw std::runtime_error("no library"); }, OptionalDesignerApi{});
    while (!worker.hasReturned()) {
    }
    EXPECT_FALSE(worker.progress()); // no progress command given
    EXPECT_THROW(worker.finish(), std::runtime_error);
    EXPECT_FALSE(worker.running());
    // The worker takes the next job after one that failed.
    bool ran = false;
    worker.start(WorkKind::Edit, [&ran] { ran = true; }, OptionalDesignerApi{});
    EXPECT_EQ(worker.kind(), WorkKind::Edit);
    worker.finish();
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace orvenna
