#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sketch.h"

namespace orvenna {

// What the studio is editing, as plain data: the sketch (groups and their strokes,
// every stroke with all of its settings filled in) and which stroke is current. The
// library holds the same scene; the scene editor keeps the two alike.
struct StudioDocument {
    Sketch sketch;           // always at least one group
    std::int32_t group = 0;  // the current group, 0-based
    std::int32_t stroke = 0; // the current stroke of that group, 1-based; 0 = before the first
    std::string path;        // the file it was read from or last saved to; empty for a new one
    bool modified = false;   // changed since it was read, saved or started

    StudioDocument() { sketch.groups.emplace_back(); }
    const SketchGroup& currentGroup() const { return sketch.groups[static_cast<std::size_t>(group)]; }
    // The current stroke, or null before the first.
    const SketchStroke* currentStroke() const;
};

// The settings a new stroke starts with: colour and depth offset from the stroke it
// follows (from `previous`, or 204 grey and 0 without one), every other setting at
// the library's default (union, depth scale 1, no tilt or thickness, mirror off on
// the z axis at 0, relief factors 0.025 and no paint).
SketchStroke newStrokeSettings(const SketchStroke* previous);

// A stroke with every setting that the file left out filled in by the library's
// rules: colour and depth offset from the stroke before it in its group, the other
// settings at their defaults.
void fillStrokeSettings(SketchGroup& group);

// The changes a person makes, each undone by its inverse (inverseOf). Indices are
// 0-based: a stroke at index i is the library's history entry i + 1.
struct AddStrokeEdit {
    std::int32_t group = 0;
    std::int32_t index = 0; // where the stroke goes; the strokes from there on move up
    SketchStroke stroke;
};
struct DeleteStrokeEdit {
    std::int32_t group = 0;
    std::int32_t index = 0;
    SketchStroke stroke;
};
// Several strokes added in one step (a traced picture's), in order from index on.
struct AddStrokesEdit {
    std::int32_t group = 0;
    std::int32_t index = 0;
    std::vector<SketchStroke> strokes;
};
// The strokes from index on, as many as strokes holds, deleted in one step.
struct DeleteStrokesEdit {
    std::int32_t group = 0;
    std::int32_t index = 0;
    std::vector<SketchStroke> strokes;
};
struct ChangeStrokeEdit {
    std::int32_t group = 0;
    std::int32_t index = 0;
    SketchStroke before;
    SketchStroke after;
};
struct AddGroupEdit {
    std::int32_t index = 0;
    SketchGroup group;
    bool replacesEmptyGroup = false; // the document's only group is an empty one, which this one replaces
};
struct DeleteGroupEdit {
    std::int32_t index = 0;
    SketchGroup group;
    bool wasOnlyGroup = false; // an empty group takes its place, as the library does
};
struct GroupTransformEdit {
    std::int32_t group = 0;
    std::array<float, 3> offsetBefore{}, offsetAfter{};
    float scaleBefore = 1.0f, scaleAfter = 1.0f;
};
struct ResolutionEdit {
    std::optional<std::int32_t> before, after;
};
using Edit =
    std::variant<AddStrokeEdit, DeleteStrokeEdit, AddStrokesEdit, DeleteStrokesEdit, ChangeStrokeEdit,
                 AddGroupEdit, DeleteGroupEdit, GroupTransformEdit, ResolutionEdit>;

// The edit that takes the document back to how it was before edit.
Edit inverseOf(const Edit& edit);

// A few words for a menu ("stroke", "deletion", "stroke settings", "traced picture", ...).
const char* describeEdit(const Edit& edit);

// The edits done and undone, for undo and redo across the whole session.
class EditHistory {
  public:
    // Records an edit just done; the edits undone before are forgotten. With
    // mergeWithLast, an edit of the same stroke's settings (or the same group's
    // transform) as the last one done replaces its "after" side, so that a slider
    // dragged or a relief stroke painted is undone in one step.
    void done(const Edit& edit, bool mergeWithLast);
    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    // The edit the next undo reverts (canUndo must hold).
    const Edit& nextUndo() const { return done_.back(); }
    const Edit& nextRedo() const { return undone_.back(); }
    // Moves the last edit done to the undone ones (after its inverse was applied).
    void undone();
    // Moves the last edit undone back to the done ones (after it was applied again).
    void redone();
    void clear();

  private:
    std::vector<Edit> done_;
    std::vector<Edit> undone_;
};

} // namespace orvenna
