/*
 * Calls DrawScene and PickVertex on a scene without shapes and checks what a caller can observe:
 * recorded OpenGL calls, output floats, the last mesh and the error flag. All tests work on the
 * one module state, so they rely on its scene being empty.
 */
#include <gtest/gtest.h>

#include "frame/module_state.h"
#include "orvenna/designer.h"
#include "support/recording_gl.h"

namespace orvenna {
namespace {

TEST(DrawSceneEntry, SceneWithoutShapesMakesNoOpenGlCallAndBecomesTheLastMesh) {
    ASSERT_TRUE(moduleReady());
    testing_support::RecordingGl gl;
    for (std::int32_t type : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Cleared in each pass, so the check below proves that this call set the pointer and not
        // an earlier one.
        lastMesh() = nullptr;
        DrawScene(0, true, false, type, 0.5f, 0.5f, 0.5f, 2.0f);
        EXPECT_TRUE(gl.calls().empty());
        EXPECT_EQ(lastMesh(), &moduleState().scene.displayMesh());
    }
    EXPECT_FALSE(TakeErrorFlag());
}

TEST(PickVertexEntry, SceneWithoutShapesAnswersFalseWithOutputsZero) {
    ASSERT_TRUE(moduleReady());
    for (bool allGroups : {true, false}) {
        SCOPED_TRACE(allGroups ? "all groups" : "current group");
        lastMesh() = nullptr;
        // Nonzero starts show that the zeros are written by the call.
        float x = 5, y = 5, z = 5;
        EXPECT_FALSE(PickVertex(0, 0, 0, 1, 0, 0, 10, 50, 50, 1, 0, 0, 0, 101, 101, allGroups, &x, &y, &z));
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(z, 0.0f);
        EXPECT_EQ(lastMesh(), &moduleState().scene.displayMesh());
    }
    EXPECT_FALSE(TakeErrorFlag());
}

TEST(PickVertexEntry, NullOutputsAreSkipped) {
    float y = 5;
    EXPECT_FALSE(PickVertex(0, 0, 0, 1, 0, 0, 10, 50, 50, 1, 0, 0, 0, 101, 101, true, nullptr, &y, nullptr));
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(TakeErrorFlag());
}

} // namespace
} // namespace orvenna
