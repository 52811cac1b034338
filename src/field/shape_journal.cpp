/*
 * Keeps an undo record of changed nodes while an operation runs. The constructor claims the shared
 * slot gOpenJournal if it is free; noteChange then stores a memo of the node in that journal and
 * points the node's journal_ back at it. commit and rollback both end in close, which clears the
 * back pointers and frees the slot. The destructor rolls back, which finds no entries after a
 * commit.
 */
#include "field/shape_journal.h"

#include "field/shape.h"

namespace orvenna {

namespace {
// The open journal of the library's one calling thread, or null.
ShapeJournal* gOpenJournal = nullptr;
} // namespace

ShapeJournal::ShapeJournal() noexcept {
    if (gOpenJournal != nullptr) return;
    gOpenJournal = this;
    open_ = true;
}

ShapeJournal::~ShapeJournal() { rollback(); }

void ShapeJournal::close() noexcept {
    for (Entry& e : entries_)
        e.node->journal_ = nullptr;
    entries_.clear();
    if (open_ && gOpenJournal == this) gOpenJournal = nullptr;
    open_ = false;
}

void ShapeJournal::commit() noexcept { close(); }

void ShapeJournal::rollback() noexcept {
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
        e->node->restoreState(*e->memo);
    close();
}

ShapeJournal::Pause::Pause() noexcept : paused_(gOpenJournal) { gOpenJournal = nullptr; }

ShapeJournal::Pause::~Pause() { gOpenJournal = paused_; }

void ShapeJournal::noteChange(Shape& node, ShapeChange change) {
    ShapeJournal* journal = gOpenJournal;
    if (journal == nullptr) return;
    if (node.journal_ == journal) {
        if (change != ShapeChange::settings) return;
        for (Entry& e : journal->entries_)
            if (e.node == &node) node.extendState(*e.memo, change);
        return;
    }
    journal->entries_.reserve(journal->entries_.size() + 1);
    std::unique_ptr<ShapeMemo> memo = node.saveState(change);
    journal->entries_.push_back(Entry{&node, std::move(memo)}); // room was reserved: cannot fail
    // Set last: if reserve or saveState throws, the node stays unmarked and its next change is
    // still recorded.
    node.journal_ = journal;
}

void ShapeJournal::forget(Shape& node) noexcept {
    ShapeJournal* journal = node.journal_;
    if (journal == nullptr) return;
    for (auto e = journal->entries_.begin(); e != journal->entries_.end(); ++e) {
        if (e->node == &node) {
            journal->entries_.erase(e);
            break;
        }
    }
    node.journal_ = nullptr;
}

} // namespace orvenna
