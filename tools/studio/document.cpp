/*
 * Fills in the settings that sketch strokes lack, and turns changes to the document into values
 * that can be reversed, named and kept. An Edit carries the data needed to reverse it, so
 * inverseOf never looks at the document. EditHistory only moves edits between its two stacks and
 * applies nothing itself: to undo, the caller takes nextUndo, applies its inverse and then calls
 * undone; to redo, it applies nextRedo as it stands and then calls redone.
 */
#include "document.h"

namespace orvenna {

namespace {

constexpr float kDefaultReliefFactor = 0.025f;

// Merges several lambdas into one callable, from which std::visit picks by type. A kind of edit
// added to the variant without a lambda in the visitors below fails to compile instead of being
// skipped.
template <typename... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

const SketchStroke* StudioDocument::currentStroke() const {
    const SketchGroup& g = currentGroup();
    // stroke is 1-based: with three strokes, 3 gives index 2, while 0 and 4 give null. The pointer
    // returned can go stale once strokes are added to the group or removed from it.
    if (stroke < 1 || stroke > static_cast<std::int32_t>(g.strokes.size())) return nullptr;
    return &g.strokes[static_cast<std::size_t>(stroke - 1)];
}

SketchStroke newStrokeSettings(const SketchStroke* previous) {
    SketchStroke s;
    s.colour = previous && previous->colour ? *previous->colour : std::array<std::int32_t, 3>{204, 204, 204};
    s.depthOffset = previous && previous->depthOffset ? *previous->depthOffset : 0.0f;
    s.depthScale = 1.0f;
    s.tiltX = 0.0f;
    s.tiltY = 0.0f;
    s.thickness = 0.0f;
    s.mirror = SketchMirror{false, 2, 0.0f};
    s.relief = SketchRelief{kDefaultReliefFactor, kDefaultReliefFactor, {}};
    return s;
}

void fillStrokeSettings(SketchGroup& group) {
    const SketchStroke* previous = nullptr;
    for (SketchStroke& s : group.strokes) {
        // Each stroke is filled before the next one reads it, so an inherited value runs down the
        // group: if only the first of three strokes has a colour, all three end up with it.
        const SketchStroke defaults = newStrokeSettings(previous);
        if (!s.colour) s.colour = defaults.colour;
        if (!s.depthOffset) s.depthOffset = defaults.depthOffset;
        if (!s.depthScale) s.depthScale = defaults.depthScale;
        if (!s.tiltX) s.tiltX = defaults.tiltX;
        if (!s.tiltY) s.tiltY = defaults.tiltY;
        if (!s.thickness) s.thickness = defaults.thickness;
        if (!s.mirror) s.mirror = defaults.mirror;
        if (!s.relief) s.relief = defaults.relief;
        // A relief that was given may still lack one factor, so the two are checked separately; by
        // this point relief itself holds a value.
        if (!s.relief->front) s.relief->front = kDefaultReliefFactor;
        if (!s.relief->back) s.relief->back = kDefaultReliefFactor;
        previous = &s;
    }
}

Edit inverseOf(const Edit& edit) {
    return std::visit(Overloaded{
                          [](const AddStrokeEdit& e) -> Edit {
                              return DeleteStrokeEdit{e.group, e.index, e.stroke};
                          },
                          [](const DeleteStrokeEdit& e) -> Edit {
                              return AddStrokeEdit{e.group, e.index, e.stroke};
                          },
                          [](const AddStrokesEdit& e) -> Edit {
                              return DeleteStrokesEdit{e.group, e.index, e.strokes};
                          },
                          [](const DeleteStrokesEdit& e) -> Edit {
                              return AddStrokesEdit{e.group, e.index, e.strokes};
                          },
                          [](const ChangeStrokeEdit& e) -> Edit {
                              return ChangeStrokeEdit{e.group, e.index, e.after, e.before};
                          },
                          [](const AddGroupEdit& e) -> Edit {
                              // The flag goes along: undoing a group that replaced the empty one
                              // must bring an empty group back, and redoing it must replace that
                              // one again.
                              return DeleteGroupEdit{e.index, e.group, e.replacesEmptyGroup};
                          },
                          [](const DeleteGroupEdit& e) -> Edit {
                              return AddGroupEdit{e.index, e.group, e.wasOnlyGroup};
                          },
                          [](const GroupTransformEdit& e) -> Edit {
                              return GroupTransformEdit{e.group, e.offsetAfter, e.offsetBefore, e.scaleAfter,
                                                        e.scaleBefore};
                          },
                          [](const ResolutionEdit& e) -> Edit {
                              return ResolutionEdit{e.after, e.before};
                          },
                      },
                      edit);
}

const char* describeEdit(const Edit& edit) {
    return std::visit(Overloaded{
                          [](const AddStrokeEdit&) { return "stroke"; },
                          [](const DeleteStrokeEdit&) { return "stroke deletion"; },
                          [](const AddStrokesEdit&) { return "traced picture"; },
                          [](const DeleteStrokesEdit&) { return "traced picture's deletion"; },
                          [](const ChangeStrokeEdit& e) {
                              // The painted dabs are part of the same setting as the relief
                              // factors, so the dabs are compared: a change of the factors alone
                              // counts as stroke settings.
                              return e.before.relief && e.after.relief &&
                                             e.before.relief->dabs != e.after.relief->dabs
                                         ? "relief painting"
                                         : "stroke settings";
                          },
                          [](const AddGroupEdit&) { return "new group"; },
                          [](const DeleteGroupEdit&) { return "group deletion"; },
                          [](const GroupTransformEdit&) { return "group move"; },
                          [](const ResolutionEdit&) { return "resolution"; },
                      },
                      edit);
}

void EditHistory::done(const Edit& edit, bool mergeWithLast) {
    undone_.clear();
    if (mergeWithLast && !done_.empty()) {
        if (auto* last = std::get_if<ChangeStrokeEdit>(&done_.back())) {
            const auto* next = std::get_if<ChangeStrokeEdit>(&edit);
            if (next && next->group == last->group && next->index == last->index) {
                // Only the after side moves on, while before stays from the first edit of the run:
                // thickness going from 0 to 0.1 and then to 0.2 is one entry, from 0 to 0.2.
                last->after = next->after;
                return;
            }
        }
        if (auto* last = std::get_if<GroupTransformEdit>(&done_.back())) {
            const auto* next = std::get_if<GroupTransformEdit>(&edit);
            if (next && next->group == last->group) {
                last->offsetAfter = next->offsetAfter;
                last->scaleAfter = next->scaleAfter;
                return;
            }
        }
    }
    done_.push_back(edit);
}

void EditHistory::undone() {
    // canUndo must hold, since back and pop_back on an empty vector are undefined.
    undone_.push_back(done_.back());
    done_.pop_back();
}

void EditHistory::redone() {
    done_.push_back(undone_.back());
    undone_.pop_back();
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
}

} // namespace orvenna
