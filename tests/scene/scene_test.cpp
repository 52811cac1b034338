#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "control/memory_limit.h"
#include "field/point_memo.h"
#include "geometry/crt_rand.h"
#include "scene/scene.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/placed_shape.h"
#include "support/mesh_checks.h"
#include "support/outlines.h"

namespace orvenna {
namespace {

std::vector<Vec3> circleAt(double cx, double cy, double r) {
    std::vector<Vec3> points = testing_support::circleOutline(r, 40);
    for (Vec3& p : points) p = p + Vec3(cx, cy, 0);
    return points;
}

// Entry numbers count from 1 while groupShapes counts from 0, so entry 3 is shapes[2], and
// selectShape(1) makes shapes[0] current. Each history node reads the one before it through
// inputB, and the first has none.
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
    // The pointer saved before the insertion shows that the former second node was moved and
    // linked anew, not replaced by another.
    const auto& after = scene.groupShapes();
    EXPECT_EQ(after[2], formerSecond);
    EXPECT_EQ(after[1]->inputB(), after[0]);
    EXPECT_EQ(after[2]->inputB(), after[1]);

    // Delete the entry in the middle: the gap closes.
    scene.selectShape(2);
    scene.deleteCurrentShape();
    // After entry 2 is deleted the selection falls back to the entry before it.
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
    // Taken as a copy, so the second gathering cannot change the values it is compared with.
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
        // 2u - 1 recovers the untransformed x, which is then scaled, moved and mapped back. For x
        // = 0.2, u is 0.6 and the moved coordinate is (0.2 * 2 + 1 + 1) / 2 = 1.2, so texture
        // coordinates may leave the range 0 to 1.
        EXPECT_DOUBLE_EQ(moved.texCoords[i].x, ((2 * plain.texCoords[i].x - 1) * 2 + 1 + 1) / 2);
        // A move and a uniform scale by a positive factor turn no normal, so these must stay
        // exactly equal.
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
    // 0.5 * 255 is 127.5; rounding to nearest would give 128.
    EXPECT_EQ(mesh.green[0], 127);
    EXPECT_EQ(mesh.blue[0], 0);
}

TEST(Scene, GatheringOneGroupLeavesTheOthersOutAndTheCurrentGroupAlone) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    scene.addGroup();
    scene.addStroke(circleAt(0, 0, 0.2), Quaternion());
    // Counted while both groups are gathered, as the upper bound for the single group below.
    const std::size_t all = scene.gatherMesh(true).positions.size();
    scene.selectGroup(0);
    // With false only the current group is gathered, here the first one, so its count must lie
    // strictly between 0 and the total.
    const std::size_t first = scene.gatherMesh(false).positions.size();
    EXPECT_EQ(scene.currentGroupIndex(), 0);
    EXPECT_LT(first, all);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(scene.meshBounds().isValid(), true);
}

// Entry 0 is the place before the first stroke. It has no node to hold parameters, so the depth
// offset reads 0 and the bounds are invalid, and returning to entry 1 shows that its own value of
// 0.3 was not touched.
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
    // The inputA of a history node is the node of its stroke, again a CombineShape. Its mode is
    // what mirrorEnabled reads, so a mode set directly on the node overrides the earlier call on
    // the scene.
    auto* stroke = static_cast<CombineShape*>(scene.groupShapes()[0]->inputA());
    stroke->setMode(2);
    EXPECT_FALSE(scene.mirrorEnabled());
}

// ---- the kept display mesh and the colour lookup's memo ---------------------------

// The kept mesh (gatherMesh), asked twice, against a gathering of its own without the
// kept mesh and without the memo (gatherMeshPlain), byte for byte, for the flags in
// the order given (a frame gathers all groups; a pick may gather the current one).
void expectKeptMeshIsThePlainOne(Scene& scene, const std::string& after,
                                 const std::vector<bool>& flags = {true, false}) {
    for (bool allGroups : flags) {
        SCOPED_TRACE(after + (allGroups ? ", all groups" : ", current group"));
        const std::int32_t current = scene.currentGroupIndex();
        // Copied before the second call: were this a reference to the kept mesh, the comparison
        // with the repeated answer would only compare that mesh with itself.
        const DisplayMesh kept = scene.gatherMesh(allGroups);
        const DisplayMesh& again = scene.gatherMesh(allGroups);
        EXPECT_EQ(testing_support::firstDifference(again, kept), "") << "asked again";
        DisplayMesh plain;
        scene.gatherMeshPlain(allGroups, plain);
        EXPECT_EQ(testing_support::firstDifference(kept, plain), "");
        // Gathering all groups has to visit each of them, and the selection must come out of it
        // unchanged.
        EXPECT_EQ(scene.currentGroupIndex(), current);
    }
}

struct SceneStep {
    const char* name;
    int weight; // how often it is drawn, against the others
    std::function<void(Scene&, std::mt19937&)> run;
};

double uniform(std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// One outline in five gets a NaN in its fourth point, so the dropping of such points is exercised
// along with the edits that follow.
std::vector<Vec3> randomOutline(std::mt19937& rng) {
    const double r = uniform(rng, 0.12, 0.28);
    std::vector<Vec3> points = circleAt(uniform(rng, -0.4, 0.4), uniform(rng, -0.4, 0.4), r);
    // A point now and then without a finite coordinate, which the scene drops.
    if (pick(rng, 0, 4) == 0) points[3].x = std::numeric_limits<double>::quiet_NaN();
    return points;
}

// Covers the identity, two rotations of unit length and one quaternion whose squares sum to 0.81 +
// 0.01 + 0.04 + 0.09 = 0.95.
Quaternion randomOrientation(std::mt19937& rng) {
    switch (pick(rng, 0, 3)) {
    case 0:
        return Quaternion();
    case 1:
        return Quaternion(0.7071067811865476, 0.0, 0.7071067811865476, 0.0);
    case 2:
        return Quaternion(0.9659258262890683, 0.25881904510252074, 0.0, 0.0);
    default:
        return Quaternion(0.9, 0.1, -0.2, 0.3); // not of unit length
    }
}

// Every operation of the scene that changes something, and edits of nodes made
// directly (as the scene's observers must notice them too).
std::vector<SceneStep> sceneSteps() {
    // The weights sum to 61, and the two addStroke steps hold 12 of them, so about one draw in
    // five adds a stroke. The selecting steps also draw an index just below and just above the
    // valid range, which the scene has to withstand without its kept mesh going stale.
    return {
        {"addStroke", 6,
         [](Scene& s, std::mt19937& rng) { s.addStroke(randomOutline(rng), randomOrientation(rng)); }},
        {"addStroke", 6, [](Scene& s, std::mt19937& rng) { s.addStroke(randomOutline(rng), Quaternion()); }},
        {"deleteCurrentShape", 1, [](Scene& s, std::mt19937&) { s.deleteCurrentShape(); }},
        {"selectShape", 2,
         [](Scene& s, std::mt19937& rng) { s.selectShape(pick(rng, -1, s.shapeCount() + 1)); }},
        {"setCombineMode", 2, [](Scene& s, std::mt19937& rng) { s.setCombineMode(pick(rng, 0, 4)); }},
        {"setShapeColour", 2,
         [](Scene& s, std::mt19937& rng) {
             // Now and then the default grey, whose equal colours need no field.
             if (pick(rng, 0, 3) == 0)
                 s.setShapeColour(0.8f, 0.8f, 0.8f);
             else
                 s.setShapeColour(pick(rng, 0, 255) / 255.0f, pick(rng, 0, 255) / 255.0f,
                                  pick(rng, 0, 255) / 255.0f);
         }},
        {"setDepthOffset", 2, [](Scene& s, std::mt19937& rng) { s.setDepthOffset(uniform(rng, -0.2, 0.2)); }},
        {"setDepthScale", 2, [](Scene& s, std::mt19937& rng) { s.setDepthScale(uniform(rng, 0.6, 1.5)); }},
        {"setThickness", 2, [](Scene& s, std::mt19937& rng) { s.setThickness(uniform(rng, 0.0, 0.08)); }},
        {"setTiltX", 2, [](Scene& s, std::mt19937& rng) { s.setTiltX(uniform(rng, -0.4, 0.4)); }},
        {"setTiltY", 2, [](Scene& s, std::mt19937& rng) { s.setTiltY(uniform(rng, -0.4, 0.4)); }},
        {"setMirrorEnabled", 2,
         [](Scene& s, std::mt19937& rng) { s.setMirrorEnabled(pick(rng, 0, 1) == 1); }},
        {"setMirrorAxis", 2, [](Scene& s, std::mt19937& rng) { s.setMirrorAxis(pick(rng, 0, 2)); }},
        {"setMirrorPlane", 2,
         [](Scene& s, std::mt19937& rng) { s.setMirrorPlane(static_cast<float>(uniform(rng, -0.2, 0.2))); }},
        {"setReliefValues", 2,
         [](Scene& s, std::mt19937& rng) {
             // setReliefValues receives a bare pointer without a length, so the buffer must hold
             // width times height cells. All cells share one value, drawn from -1 to 2.
             std::vector<float> cells(static_cast<std::size_t>(s.reliefWidth() * s.reliefHeight()),
                                      static_cast<float>(uniform(rng, -1.0, 2.0)));
             s.setReliefValues(cells.data());
         }},
        {"setFrontRelief", 2,
         [](Scene& s, std::mt19937& rng) { s.setFrontRelief(static_cast<float>(uniform(rng, 0.0, 0.08))); }},
        {"setBackRelief", 2,
         [](Scene& s, std::mt19937& rng) { s.setBackRelief(static_cast<float>(uniform(rng, 0.0, 0.08))); }},
        {"replaceStroke", 2, [](Scene& s, std::mt19937& rng) { s.replaceStroke(randomOutline(rng)); }},
        {"setResolution", 1,
         [](Scene& s, std::mt19937& rng) { s.setResolution(pick(rng, 0, 1) == 0 ? 16 : 20); }},
        {"addGroup", 1, [](Scene& s, std::mt19937&) { s.addGroup(); }},
        {"selectGroup", 2, [](Scene& s, std::mt19937& rng) { s.selectGroup(pick(rng, -1, s.groupCount())); }},
        {"setGroupTransform", 2,
         [](Scene& s, std::mt19937& rng) {
             // -0.0 moves a vertex at -0.0 to another bit pattern than +0.0 does.
             const double x = pick(rng, 0, 2) == 0 ? -0.0 : uniform(rng, -1.0, 1.0);
             // Adding -0.0 to -0.0 gives -0.0, but adding +0.0 gives +0.0. The two compare equal
             // as numbers, so only a comparison of bytes notices a kept mesh that missed this
             // change.
             s.setGroupTransform(Vec3(x, pick(rng, 0, 1) == 0 ? 0.0 : -0.0, uniform(rng, -0.5, 0.5)),
                                 static_cast<float>(uniform(rng, 0.5, 2.0)));
         }},
        {"deleteGroup", 1,
         [](Scene& s, std::mt19937& rng) {
             // Thinned to one draw in three on top of the low weight, since losing a group throws
             // away the strokes the session has piled up. buildAll below is thinned to one in
             // four.
             if (pick(rng, 0, 2) == 0) s.deleteGroup();
         }},
        {"buildAll", 1,
         [](Scene& s, std::mt19937& rng) {
             if (pick(rng, 0, 3) == 0) s.buildAll();
         }},
        {"queries", 2,
         [](Scene& s, std::mt19937& rng) {
             // Operations that answer something and may build on the way.
             std::int32_t group = -1, shape = -1;
             // The answers are dropped. What counts is that whatever these calls build on the way
             // leaves the next gathering equal to the plain one.
             s.findShapeAt(Vec3(uniform(rng, -0.5, 0.5), uniform(rng, -0.5, 0.5), 0.0), -1, -1, -1, -1, group,
                           shape);
             (void)s.shapeBounds();
             (void)s.isBuilt();
             std::vector<Vec3> centres;
             std::vector<float> radii;
             s.collectSpheres(pick(rng, 0, 1) == 1, centres, radii);
         }},
        {"history node mode, set directly", 3,
         [](Scene& s, std::mt19937& rng) {
             // Nodes changed behind the scene's back: its observers must notice.
             const auto& shapes = s.groupShapes();
             // A group may be empty, and pick would then get the range 0 to -1, which the standard
             // distribution does not allow.
             if (shapes.empty()) return;
             CombineShape* node =
                 shapes[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(shapes.size()) - 1))];
             // Adding 1 to 3 modulo 4 always yields a mode other than the present one, so this
             // step is a real change: mode 3 plus 2 becomes 1.
             node->setMode((node->mode() + pick(rng, 1, 3)) % 4);
         }},
        {"placed colour, set directly", 3,
         [](Scene& s, std::mt19937& rng) {
             const auto& shapes = s.groupShapes();
             if (shapes.empty()) return;
             auto* stroke = static_cast<CombineShape*>(
                 shapes[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(shapes.size()) - 1))]
                     ->inputA());
             // The path runs from the history node to its stroke node and on to the placed shape.
             // Both casts are unchecked and rely on the scene linking its nodes in this way.
             static_cast<PlacedShape*>(stroke->inputA())
                 ->setColour(uniform(rng, 0, 1), uniform(rng, 0, 1), 0.5);
         }},
        {"group moved along x", 2,
         [](Scene& s, std::mt19937& rng) {
             Vec3 offset;
             float scale = 1.0f;
             s.getGroupTransform(offset, scale);
             // The new offset builds on the present one, so repeated moves add up while the scale
             // stays as it was.
             if (s.shapeCount() > 0 && pick(rng, 0, 1) == 0)
                 s.setGroupTransform(offset + Vec3(0.25, 0, 0), scale);
         }},
    };
}

// Runs one session for each of three fixed seeds. The same generator picks the steps and feeds
// their arguments, so a change to the step list or to a draw inside a step alters everything that
// follows in the session.
TEST(SceneGathering, KeptMeshIsThePlainGatheringAfterEveryOperationOfRandomSessions) {
    const std::vector<SceneStep> steps = sceneSteps();
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        resetCrtRand();
        Scene scene;
        scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
        scene.setResolution(20);
        expectKeptMeshIsThePlainOne(scene, "the first stroke");
        std::vector<double> weights;
        for (const SceneStep& step : steps)
            weights.push_back(step.weight);
        // The distribution yields an index in proportion to its weight, so the weights must stand
        // in the same order as the steps.
        std::discrete_distribution<std::size_t> draw(weights.begin(), weights.end());
        // An addStroke skipped for a full group still uses up its turn, so a session may run fewer
        // than 70 steps.
        for (int n = 0; n < 70; ++n) {
            const SceneStep& step = steps[draw(rng)];
            // Strokes are the slow part: at most six per group.
            if (std::string(step.name) == "addStroke" && scene.shapeCount() >= 6) continue;
            step.run(scene, rng);
            // Not every step is followed by a frame: changes pile up between two. Most
            // frames gather all groups, as the one before did, so that the kept mesh
            // is what they are answered with unless the step changed something.
            static const std::vector<bool> orders[] = {{true},  {true},        {true},
                                                       {false}, {true, false}, {false, true}};
            // Three steps in four are followed by a comparison. Four of the six orders begin with
            // all groups; the other two begin with the current group, and the mixed ones check
            // that an answer for one flag is not reused for the other.
            if (pick(rng, 0, 3) > 0)
                expectKeptMeshIsThePlainOne(scene, std::to_string(n) + ": " + step.name,
                                            orders[pick(rng, 0, 5)]);
            // The expectations in the helper do not stop the test, so it ends here at the first
            // difference, where the trace still names the seed and the step that caused it.
            if (HasFatalFailure() || testing::Test::HasFailure()) return;
        }
        scene.reset();
        // The mesh kept from the session must not outlive the scene's content.
        expectKeptMeshIsThePlainOne(scene, "reset");
    }
}

TEST(SceneGathering, EveryChangeMovesTheRevisionAndAnUnchangedSceneKeepsIt) {
    resetCrtRand();
    Scene scene;
    scene.addStroke(circleAt(0, 0, 0.3), Quaternion());
    scene.gatherMesh(true);
    // Read after a gathering, so anything that gathering may itself do to the revision is already
    // included.
    const std::uint64_t gathered = scene.revision();
    scene.gatherMesh(true);
    (void)scene.depthOffset();
    (void)scene.meshBounds();
    EXPECT_EQ(scene.revision(), gathered) << "nothing changed";
    scene.setShapeColour(0.1f, 0.2f, 0.3f);
    // Checked before the next gathering, so the edit alone must move the revision.
    EXPECT_GT(scene.revision(), gathered);
    // A node changed behind the scene's back moves it through the scene's observers.
    scene.gatherMesh(true);
    const std::uint64_t before = scene.revision();
    // This goes to the stroke node and not through any method of the scene, so the revision can
    // only move if the scene observes nodes below its history entries as well.
    static_cast<CombineShape*>(scene.groupShapes()[0]->inputA())->setMode(0);
    EXPECT_GT(scene.revision(), before);
    const DisplayMesh& mirrored = scene.gatherMesh(true);
    DisplayMesh plain;
    scene.gatherMeshPlain(true, plain);
    EXPECT_EQ(testing_support::firstDifference(mirrored, plain), "");
}

// Lookups are kept for the current entry and for the one it reads through inputB. An edit of the
// current entry leaves the results of the one before it valid, so the next frame can reuse them.
TEST(SceneGathering, TheCurrentEntryAndTheOneBeforeItKeepTheirLookups) {
    resetCrtRand();
    Scene scene;
    for (double x : {-0.3, 0.0, 0.3, 0.1}) {
        // Each new stroke becomes the current entry, so the colour goes to the stroke just added.
        // The reds differ, 0.2, 0.5, 0.8 and 0.6, because equal colours would need no lookup.
        scene.addStroke(circleAt(x, 0, 0.25), Quaternion());
        scene.setShapeColour(static_cast<float>(x + 0.5), 0.3f, 0.6f);
    }
    scene.selectShape(3);
    // The gathering both decides which entries keep lookups and fills them, so the checks below
    // depend on it.
    scene.gatherMesh(true);
    const auto& shapes = scene.groupShapes();
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        SCOPED_TRACE("entry " + std::to_string(k + 1));
        // k counts from 0 and entries from 1: with entry 3 selected, shapes[2] and shapes[1] keep
        // lookups, while shapes[0] and shapes[3] do not.
        const bool keeps = k + 1 == 3 || k + 1 == 2;
        EXPECT_EQ(shapes[k]->keepsLookups(), keeps);
        EXPECT_EQ(shapes[k]->keptLookupCount() > 0, keeps);
    }
    // The next frame after an edit of the current stroke reads them again; the edit
    // drops what the entries from the current one up kept.
    scene.setShapeColour(0.9f, 0.1f, 0.1f);
    // The edit empties the current entry at once, before any gathering, while the entry before it
    // still holds its results. Results that outlived the edit would show the old colour.
    EXPECT_EQ(shapes[2]->keptLookupCount(), 0u);
    EXPECT_GT(shapes[1]->keptLookupCount(), 0u);
    const DisplayMesh kept = scene.gatherMesh(true);
    DisplayMesh plain;
    scene.gatherMeshPlain(true, plain);
    EXPECT_EQ(testing_support::firstDifference(kept, plain), "");
    // Selecting another entry moves the keeping along at the next gathering.
    scene.selectShape(1);
    scene.gatherMesh(true);
    EXPECT_TRUE(shapes[0]->keepsLookups());
    EXPECT_FALSE(shapes[2]->keepsLookups());
    // An entry that stops keeping lookups must also give up those it has, or they could be out of
    // date when it is selected again.
    EXPECT_EQ(shapes[2]->keptLookupCount(), 0u);
}

// The gathering charges the lookups its two keeping entries may keep (one a vertex
// each) against the memory limit; where they would pass it, none are kept and the
// gathering goes on with the same mesh. The limit is set between what the gathering
// takes without them and with them, from the sum a gathering at a high limit charged.
TEST(SceneGathering, LookupsThatWouldPassTheMemoryLimitAreNotKept) {
    const auto scene = [] {
        resetCrtRand();
        auto s = std::make_unique<Scene>();
        for (double x : {-0.3, 0.0, 0.3, 0.1}) s->addStroke(circleAt(x, 0, 0.5), Quaternion());
        return s;
    };
    const auto gatherWithin = [](Scene& s, std::int32_t megabytes, std::int64_t& charged) {
        const std::int32_t before = memoryLimit();
        ASSERT_TRUE(setMemoryLimit(megabytes));
        beginMemoryTally();
        s.gatherMesh(true);
        charged = chargedCallBytes();
        endMemoryTally();
        setMemoryLimit(before);
    };
    constexpr std::int64_t kMiB = 1024 * 1024;
    const std::unique_ptr<Scene> roomy = scene();
    std::int64_t withLookups = 0;
    gatherWithin(*roomy, 4096, withLookups);
    const auto& roomyShapes = roomy->groupShapes();
    ASSERT_GT(roomyShapes[3]->keptLookupCount(), 0u);
    ASSERT_GT(roomyShapes[2]->keptLookupCount(), 0u);
    const auto lookups = static_cast<std::int64_t>(2 * PointMemo::mostHeldBytes(roomy->displayMesh().positions.size()));
    const std::int64_t without = withLookups - lookups;
    ASSERT_GT(without, 0);
    ASSERT_GT(lookups, 2 * kMiB) << "a whole megabyte lies between the two sums";

    const std::unique_ptr<Scene> tight = scene();
    std::int64_t charged = 0;
    gatherWithin(*tight, static_cast<std::int32_t>(without / kMiB + 1), charged);
    EXPECT_EQ(charged, without) << "the lookups are not charged";
    for (const CombineShape* history : tight->groupShapes()) {
        EXPECT_FALSE(history->keepsLookups());
        EXPECT_EQ(history->keptLookupCount(), 0u);
    }
    EXPECT_EQ(testing_support::firstDifference(tight->displayMesh(), roomy->displayMesh()), "");
}

} // namespace
} // namespace orvenna
