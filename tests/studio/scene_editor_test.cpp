// The studio's edits applied to the library (loaded as a host loads it) and to the
// document alike, and taken back by their inverses.
#include "scene_editor.h"

#include <gtest/gtest.h>

#include "outline_shapes.h"
#include "studio_library_fixture.h"

namespace orvenna {
namespace {

// Fixture that puts each edit through applyEdit, which changes the library behind api_ and the
// document doc_ together, while history_ keeps what undo and redo need. The tests alternate
// perform, undo and redo with expectInStep. An ASSERT that fails inside one of these helpers
// leaves only the helper; the test goes on.
class SceneEditing : public StudioLibraryTest {
  protected:
    // Applies edit and records it, as the studio does.
    void perform(const Edit& edit, bool merge = false) {
        const EditResult r = applyEdit(api_, doc_, edit);
        ASSERT_TRUE(r.failure.empty()) << r.failure;
        ASSERT_TRUE(r.changed);
        // Recorded only after both checks, so an edit that failed or changed nothing never becomes
        // an undo step.
        history_.done(edit, merge);
    }
    void undo() {
        // The inverse has to be applied before undone() is called, because nextUndo() must still
        // name the edit being taken back. redo() keeps the same order with nextRedo() and
        // redone().
        ASSERT_TRUE(applyEdit(api_, doc_, inverseOf(history_.nextUndo())).failure.empty());
        history_.undone();
    }
    void redo() {
        ASSERT_TRUE(applyEdit(api_, doc_, history_.nextRedo()).failure.empty());
        history_.redone();
    }
    // The document and the library hold the same groups, strokes and selection.
    void expectInStep() {
        ASSERT_EQ(api_.GetGroupCount(), static_cast<std::int32_t>(doc_.sketch.groups.size()));
        // The selections are compared first, since the loops below move the library's own
        // selection from stroke to stroke.
        EXPECT_EQ(api_.GetCurrentGroup(), doc_.group);
        EXPECT_EQ(api_.GetCurrentShape(), doc_.stroke);
        const std::int32_t group = doc_.group, stroke = doc_.stroke;
        for (std::size_t g = 0; g < doc_.sketch.groups.size(); ++g) {
            api_.SelectGroup(static_cast<std::int32_t>(g));
            const SketchGroup& sg = doc_.sketch.groups[g];
            ASSERT_EQ(api_.GetShapeCount(), static_cast<std::int32_t>(sg.strokes.size())) << g;
            for (std::size_t s = 0; s < sg.strokes.size(); ++s) {
                // Groups are selected from 0 but strokes from 1, so the stroke at index 0 is
                // selected as 1. Stroke 0 stands for the place before the first one.
                api_.SelectShape(static_cast<std::int32_t>(s + 1));
                EXPECT_EQ(api_.GetDepthScale(), *sg.strokes[s].depthScale) << g << " " << s;
                EXPECT_EQ(api_.GetCombineMode(), static_cast<std::int32_t>(sg.strokes[s].mode));
            }
        }
        // Puts the library's selection back to where the document has it, so that a test can go on
        // editing after the check.
        selectStroke(api_, doc_, group, stroke);
    }

    EditHistory history_;
};

TEST_F(SceneEditing, StrokesAreUndoneAndRedoneAndANewOneGoesAfterTheCurrent) {
    perform(AddStrokeEdit{0, 0, circle(0, 0, 0.4)});
    perform(AddStrokeEdit{0, 1, circle(0.3, 0, 0.2)});
    EXPECT_EQ(doc_.stroke, 2);
    selectStroke(api_, doc_, 0, 1);
    SketchStroke third = circle(-0.3, 0, 0.2);
    third.depthScale = 2.0f;
    // With stroke 1 selected, doc_.stroke is 1, which as an index is the place just after it. The
    // new stroke lands between the other two and becomes stroke 2.
    perform(AddStrokeEdit{0, doc_.stroke, third});
    EXPECT_EQ(doc_.stroke, 2);
    EXPECT_EQ(*doc_.sketch.groups[0].strokes[1].depthScale, 2.0f);
    expectInStep();
    undo();
    EXPECT_EQ(doc_.sketch.groups[0].strokes.size(), 2u);
    EXPECT_EQ(doc_.stroke, 1);
    expectInStep();
    redo();
    EXPECT_EQ(doc_.sketch.groups[0].strokes.size(), 3u);
    expectInStep();
    // Deleting the middle stroke and taking the deletion back.
    selectStroke(api_, doc_, 0, 2);
    // The edit carries a copy of the whole stroke, from which the undo below restores it. Index 1
    // is the stroke selected as 2, and its depth scale of 2.0 shows that it came back in the same
    // place.
    perform(DeleteStrokeEdit{0, 1, *doc_.currentStroke()});
    EXPECT_EQ(doc_.sketch.groups[0].strokes.size(), 2u);
    expectInStep();
    undo();
    EXPECT_EQ(*doc_.sketch.groups[0].strokes[1].depthScale, 2.0f);
    expectInStep();
}

TEST_F(SceneEditing, ADraggedSettingIsOneStepAndWhatTheLibraryKeepsIsWhatTheDocumentHolds) {
    perform(AddStrokeEdit{0, 0, circle(0, 0, 0.4)});
    const SketchStroke original = *doc_.currentStroke();
    for (float scale : {1.5f, 2.0f, 2.5f}) {
        SketchStroke after = *doc_.currentStroke();
        after.depthScale = scale;
        // Every step gives the same original as its starting state and asks to be merged, so the
        // three steps 1.5, 2.0 and 2.5 leave one entry that leads straight back to 1.0.
        perform(ChangeStrokeEdit{0, 0, original, after}, true);
    }
    EXPECT_EQ(api_.GetDepthScale(), 2.5f);
    // A change below the library's tolerance is not kept, and the document says so.
    SketchStroke tiny = *doc_.currentStroke();
    tiny.depthOffset = 5e-7f;
    // perform also demands that the edit reports a change, so this one takes an undo step of its
    // own even though the offset kept is 0. Hence two undos below: one for this edit, one for the
    // whole drag.
    perform(ChangeStrokeEdit{0, 0, *doc_.currentStroke(), tiny});
    EXPECT_EQ(*doc_.currentStroke()->depthOffset, 0.0f);
    undo();
    undo();
    EXPECT_EQ(api_.GetDepthScale(), 1.0f);
    EXPECT_FALSE(history_.canUndo() && std::holds_alternative<ChangeStrokeEdit>(history_.nextUndo()));
    expectInStep();
}

TEST_F(SceneEditing, PaintedReliefIsUndoneAndTheRasterFollowsTheDabs) {
    perform(AddStrokeEdit{0, 0, circle(0, 0, 0.4)});
    const SketchStroke before = *doc_.currentStroke();
    SketchStroke painted = before;
    painted.relief->dabs.push_back({0.0, 0.0, 0.15, 3.0, false, false});
    perform(ChangeStrokeEdit{0, 0, before, painted});
    const std::size_t cells = static_cast<std::size_t>(api_.GetReliefWidth() * api_.GetReliefHeight());
    // GetReliefImage is given only a pointer, so the buffer must be sized from the library's width
    // and height beforehand.
    std::vector<float> raster(cells);
    api_.GetReliefImage(raster.data());
    float highest = 0.0f;
    for (float v : raster)
        if (v != 2.0f) highest = std::max(highest, v); // 2 marks the outline
    EXPECT_GT(highest, 2.5f);
    undo();
    api_.GetReliefImage(raster.data());
    for (float v : raster)
        EXPECT_TRUE(v == 0.0f || v == 2.0f) << v;
    EXPECT_TRUE(doc_.currentStroke()->relief->dabs.empty());
}

TEST_F(SceneEditing, DeletedGroupsComeBackInTheirPlace) {
    perform(AddStrokeEdit{0, 0, circle(0, 0, 0.4)});
    perform(AddGroupEdit{1, SketchGroup{}, false});
    perform(AddStrokeEdit{1, 0, circle(0, 0, 0.3)});
    // The values are the group, its offset before and after, then its scale before and after: here
    // x goes from 0 to 1 and the scale from 1 to 0.5.
    perform(GroupTransformEdit{1, {0, 0, 0}, {1.0f, 0.0f, 0.0f}, 1.0f, 0.5f});
    perform(AddGroupEdit{2, SketchGroup{}, false});
    perform(AddStrokeEdit{2, 0, circle(0, 0.2, 0.25)});
    selectGroup(api_, doc_, 1);
    // The edit holds the complete group, stroke and transform included, so the undo can rebuild
    // all of it at index 1.
    perform(DeleteGroupEdit{1, doc_.currentGroup(), false});
    EXPECT_EQ(doc_.sketch.groups.size(), 2u);
    expectInStep();
    undo();
    ASSERT_EQ(doc_.sketch.groups.size(), 3u);
    EXPECT_EQ(doc_.sketch.groups[1].scale, 0.5f);
    api_.SelectGroup(1);
    float x = 0, y = 0, z = 0, scale = 0;
    api_.GetGroupTransform(&x, &y, &z, &scale);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(api_.GetShapeCount(), 1);
    expectInStep();
    // The only group: an empty one takes its place, and undo brings it back.
    perform(DeleteGroupEdit{0, doc_.sketch.groups[0], false});
    perform(DeleteGroupEdit{0, doc_.sketch.groups[0], false});
    // The two deletions above take the count from 3 to 1. This one passes true because no other
    // group is left, and the count stays at 1 with an empty group.
    perform(DeleteGroupEdit{0, doc_.sketch.groups[0], true});
    EXPECT_EQ(doc_.sketch.groups.size(), 1u);
    EXPECT_TRUE(doc_.sketch.groups[0].strokes.empty());
    expectInStep();
    undo();
    EXPECT_EQ(doc_.sketch.groups.size(), 1u);
    EXPECT_EQ(doc_.sketch.groups[0].strokes.size(), 1u);
    expectInStep();
}

// A group moved (and scaled) in a drag of several steps is one undo step; undo puts
// the group back where it was, in the document and in the library, and redo moves
// it again.
TEST_F(SceneEditing, AGroupMoveIsUndoneToWhereItWasAndRedone) {
    perform(AddStrokeEdit{0, 0, circle(0, 0, 0.4)});
    perform(GroupTransformEdit{0, {0, 0, 0}, {0.25f, -0.5f, 0.125f}, 1.0f, 1.5f});
    // Starts where the previous step ended and is merged with it, giving one move from offset 0
    // and scale 1 to the final offset and scale 2.
    perform(GroupTransformEdit{0, {0.25f, -0.5f, 0.125f}, {0.5f, -0.75f, 0.25f}, 1.5f, 2.0f}, true);
    const auto expectTransform = [&](std::array<float, 3> offset, float scale) {
        const SketchGroup& g = doc_.sketch.groups[0];
        EXPECT_EQ(g.offset, offset);
        EXPECT_EQ(g.scale, scale);
        api_.SelectGroup(0);
        // Starting values that no expected transform uses, so an output the library did not write
        // shows up as a mismatch.
        float x = -9, y = -9, z = -9, s = -9;
        api_.GetGroupTransform(&x, &y, &z, &s);
        EXPECT_EQ((std::array<float, 3>{x, y, z}), offset);
        EXPECT_EQ(s, scale);
    };
    expectTransform({0.5f, -0.75f, 0.25f}, 2.0f);
    ASSERT_STREQ(describeEdit(history_.nextUndo()), "group move");
    undo();
    {
        SCOPED_TRACE("undone");
        expectTransform({0, 0, 0}, 1.0f);
    }
    ASSERT_TRUE(history_.canUndo()); // the stroke, not a second step of the move
    EXPECT_TRUE(std::holds_alternative<AddStrokeEdit>(history_.nextUndo()));
    redo();
    {
        SCOPED_TRACE("redone");
        expectTransform({0.5f, -0.75f, 0.25f}, 2.0f);
    }
    expectInStep();
}

// A setting of one stroke dragged, then one of another stroke: two undo steps, each
// taking back its own stroke's change only.
TEST_F(SceneEditing, SettingsOfTwoStrokesChangedInTurnAreTwoUndoSteps) {
    perform(AddStrokeEdit{0, 0, circle(-0.3, 0, 0.25)});
    perform(AddStrokeEdit{0, 1, circle(0.3, 0, 0.25)});
    // Always asks for a merge, so it is left to the history to keep the changes of different
    // strokes apart.
    const auto changeScale = [&](std::int32_t index, float scale) {
        selectStroke(api_, doc_, 0, index + 1);
        SketchStroke after = *doc_.currentStroke();
        after.depthScale = scale;
        perform(ChangeStrokeEdit{0, index, *doc_.currentStroke(), after}, true);
    };
    changeScale(0, 1.5f);
    changeScale(0, 2.0f); // the same stroke's drag goes on: merged
    changeScale(1, 3.0f); // another stroke: a step of its own
    const auto scaleOf = [&](std::int32_t index) {
        selectStroke(api_, doc_, 0, index + 1);
        EXPECT_EQ(api_.GetDepthScale(), *doc_.sketch.groups[0].strokes[static_cast<std::size_t>(index)].depthScale)
            << "stroke " << index;
        return api_.GetDepthScale();
    };
    undo();
    EXPECT_EQ(scaleOf(1), 1.0f);
    EXPECT_EQ(scaleOf(0), 2.0f);
    undo();
    EXPECT_EQ(scaleOf(0), 1.0f);
    EXPECT_EQ(scaleOf(1), 1.0f);
    EXPECT_TRUE(std::holds_alternative<AddStrokeEdit>(history_.nextUndo()));
    // scaleOf last selected stroke 2, yet the first redo changes index 0: an edit acts on the
    // stroke it names, not on the selected one.
    redo();
    redo();
    EXPECT_EQ(scaleOf(0), 2.0f);
    EXPECT_EQ(scaleOf(1), 3.0f);
    expectInStep();
}

TEST_F(SceneEditing, StrokesAddedTogetherAreUndoneAndRedoneInOneStep) {
    perform(AddStrokeEdit{0, 0, circle(0, 0.6, 0.2)});
    // Selecting 0 means no stroke is current, the position for inserting at index 0.
    selectStroke(api_, doc_, 0, 0);
    // Three strokes before the first: a blob, a hole carved through it, another blob.
    SketchStroke hole = circle(-0.4, 0, 0.1);
    hole.mode = CombineMode::Subtract;
    hole.depthScale = 6.0f;
    perform(AddStrokesEdit{0, 0, {circle(-0.4, 0, 0.3), hole, circle(0.4, 0, 0.25)}});
    ASSERT_EQ(doc_.sketch.groups[0].strokes.size(), 4u);
    EXPECT_EQ(doc_.stroke, 3); // the last one added
    EXPECT_EQ(doc_.sketch.groups[0].strokes[1].mode, CombineMode::Subtract);
    expectInStep();
    EXPECT_STREQ(describeEdit(history_.nextUndo()), "traced picture");
    undo();
    ASSERT_EQ(doc_.sketch.groups[0].strokes.size(), 1u);
    // The outline's ys identify the survivor as the first circle, centred at 0.6, since the three
    // added ones are centred at 0.
    EXPECT_EQ(doc_.sketch.groups[0].strokes[0].ys, circle(0, 0.6, 0.2).ys);
    expectInStep();
    redo();
    ASSERT_EQ(doc_.sketch.groups[0].strokes.size(), 4u);
    EXPECT_EQ(*doc_.sketch.groups[0].strokes[1].depthScale, 6.0f);
    expectInStep();
}

TEST_F(SceneEditing, StrokesAddedTogetherAreAllOrNone) {
    perform(AddStrokeEdit{0, 0, circle(0, 0.6, 0.2)});
    // Calls applyEdit directly because perform would assert success. The tiny middle circle fails
    // after a usable one, so the first must not remain either: the group still has one stroke, and
    // it is still selected.
    const EditResult r = applyEdit(
        api_, doc_, AddStrokesEdit{0, 1, {circle(-0.4, 0, 0.3), circle(0, 0, 0.001), circle(0.4, 0, 0.2)}});
    EXPECT_FALSE(r.changed);
    EXPECT_NE(r.failure.find("made no solid"), std::string::npos) << r.failure;
    EXPECT_EQ(doc_.sketch.groups[0].strokes.size(), 1u);
    EXPECT_EQ(doc_.stroke, 1);
    expectInStep();
}

TEST_F(SceneEditing, AnOutlineThatMakesNoSolidChangesNothing) {
    SketchStroke dot = circle(0, 0, 0.001);
    const EditResult r = applyEdit(api_, doc_, AddStrokeEdit{0, 0, dot});
    EXPECT_FALSE(r.changed);
    EXPECT_NE(r.failure.find("made no solid"), std::string::npos) << r.failure;
    EXPECT_TRUE(doc_.sketch.groups[0].strokes.empty());
    // A refused edit must not mark the document as modified either.
    EXPECT_FALSE(doc_.modified);
    expectInStep();
}

} // namespace
} // namespace orvenna
