#include <gtest/gtest.h>

#include <cmath>

#include "geometry/crt_rand.h"
#include "scene/scene.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/placed_shape.h"
#include "support/outlines.h"

namespace orvenna {
namespace {

std::vector<Vec3> circleAt(double cx, double cy, double r) {
    std::vector<Vec3> points = testing_support::circleOutline(r, 40);
    for (Vec3& p : points) p = p + Vec3(cx, cy, 0);
    return points;
}

TEST(Scene, HistoryNodesChainThroughInputB) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(-0.4, 0, 0.3), Quaternion());
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    scene.addStroke(circleAt(0.4, 0, 0.3), Quaternion());
    ASSERT_EQ(scene.shapeCount(), 3);
    EXPECT_EQ(scene.currentShapeIndex(), 3);
    const auto& shapes = scene.groupShapes();
    EXPECT_EQ(shapes[0]->inputB(), nullptr);
    EXPECT_EQ(shapes[1]->inputB(), shapes[0]);
    EXPECT_EQ(shapes[2]->inputB(), shapes[1]);

    // Insert after entry 1: the new node follows shapes[0] and the former shapes[1]
    // (now shapes[2]) reads it.
    CombineShape* formerSecond = shapes[1];
    scene.selectShape(1);
    scene.addStroke(circleAt(0, 0.4, 0.3), Quaternion());
    ASSERT_EQ(scene.shapeCount(), 4);
    EXPECT_EQ(scene.currentShapeIndex(), 2);
    const auto& after = scene.groupShapes();
    EXPECT_EQ(after[2], formerSecond);
    EXPECT_EQ(after[1]->inputB(), after[0]);
    EXPECT_EQ(after[2]->inputB(), after[1]);

    // Delete the entry in the middle: the gap closes.
    scene.selectShape(2);
    scene.deleteCurrentShape();
    EXPECT_EQ(scene.currentShapeIndex(), 1);
    const auto& closed = scene.groupShapes();
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[1], formerSecond);
    EXPECT_EQ(closed[1]->inputB(), closed[0]);
}

TEST(Scene, GatheringTransformsPositionsButNotTheTextureSource) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    const DisplayMesh plain = scene.gatherMesh(true);
    scene.setGroupTransform(Vec3(1, 0, 0), 2.0f);
    const DisplayMesh& moved = scene.gatherMesh(true);
    ASSERT_EQ(plain.positions.size(), moved.positions.size());
    ASSERT_FALSE(plain.positions.empty());
    for (std::size_t i = 0; i < plain.positions.size(); ++i) {
        const Vec3& p = plain.positions[i];
        EXPECT_DOUBLE_EQ(moved.positions[i].x, p.x * 2 + 1);
        EXPECT_DOUBLE_EQ(moved.positions[i].z, p.z * 2);
        // texture coordinates come from the untransformed position, then move with it
        EXPECT_DOUBLE_EQ(plain.texCoords[i].x, (p.x + 1) * 0.5);
        EXPECT_DOUBLE_EQ(moved.texCoords[i].x, ((2 * plain.texCoords[i].x - 1) * 2 + 1 + 1) / 2);
        EXPECT_EQ(moved.vertexNormals[i], plain.vertexNormals[i]);
    }
}

TEST(Scene, GatheredColoursAreTruncated) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    scene.setShapeColour(1.0f, 0.5f, 0.0f);
    const DisplayMesh& mesh = scene.gatherMesh(true);
    ASSERT_FALSE(mesh.red.empty());
    EXPECT_EQ(mesh.red[0], 255);
    EXPECT_EQ(mesh.green[0], 127);
    EXPECT_EQ(mesh.blue[0], 0);
}

TEST(Scene, GatheringOneGroupLeavesTheOthersOutAndTheCurrentGroupAlone) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    scene.addGroup();
    scene.addStroke(circleAt(0, 0, 0.2), Quaternion());
    const std::size_t all = scene.gatherMesh(true).positions.size();
    scene.selectGroup(0);
    const std::size_t first = scene.gatherMesh(false).positions.size();
    EXPECT_EQ(scene.currentGroupIndex(), 0);
    EXPECT_LT(first, all);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(scene.meshBounds().isValid(), true);
}

TEST(Scene, ParametersAnswerDefaultsBeforeTheFirstEntry) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    scene.setDepthOffset(0.3);
    scene.selectShape(0);
    EXPECT_EQ(scene.depthOffset(), 0.0);
    EXPECT_FALSE(scene.shapeBounds().isValid());
    scene.selectShape(1);
    EXPECT_EQ(scene.depthOffset(), 0.3);
    // A new stroke inherits the current depth offset.
    scene.addStroke(circleAt(0.2, 0, 0.3), Quaternion());
    EXPECT_EQ(scene.depthOffset(), 0.3);
}

TEST(Scene, MirrorEnabledFollowsTheStrokeNodeMode) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0.3, 0, 0.2), Quaternion());
    scene.setMirrorEnabled(true);
    EXPECT_TRUE(scene.mirrorEnabled());
    auto* stroke = static_cast<CombineShape*>(scene.groupShapes()[0]->inputA());
    stroke->setMode(2);
    EXPECT_FALSE(scene.mirrorEnabled());
}

} // namespace
} // namespace orvenna
