#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace orvenna {

class Shape;
struct ShapeMemo;

// What a node is about to change. A journal keeps what that change can alter.
enum class ShapeChange {
    build,    // ensureLevel builds: level, surface, box and what the build computes
    surface,  // the surface is dropped (invalidate, setResolution): it is taken, not copied
    settings, // a setter changes the node's settings and then drops the surface
};

// Puts the nodes that a failed operation changed back as they were. While a journal
// is open, a node records its state the first time it is about to change (before it
// builds a level, drops its surface or changes a setting); rollback gives every
// recorded node that state again, newest record first, without telling any observer.
// A node's caches are not recorded: they are dropped, to be refilled from the
// restored state. Input connections and observer lists are not recorded either: the
// operations that change them undo their own changes (Shape::connectInput changes
// nothing when it fails). One journal is open at a time: a journal opened while
// another is open records nothing, and the outer one keeps the records.
class ShapeJournal {
  public:
    // Opens the journal (unless another is open).
    ShapeJournal() noexcept;
    // Rolls back unless commit was called.
    ~ShapeJournal();
    ShapeJournal(const ShapeJournal&) = delete;
    ShapeJournal& operator=(const ShapeJournal&) = delete;

    // Keeps every change, forgets the records and closes the journal.
    void commit() noexcept;
    // Restores every recorded node, forgets the records and closes the journal.
    void rollback() noexcept;
    // How many nodes are recorded.
    std::size_t size() const { return entries_.size(); }

    // While it lives, nothing is recorded (for nodes about to be destroyed: their
    // state does not matter, and disconnecting them must not need memory).
    class Pause {
      public:
        Pause() noexcept;
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

      private:
        ShapeJournal* paused_;
    };

    // For Shape: records node's state for change unless it is recorded already (a
    // settings change extends an earlier record by the settings). Throws (std::bad_alloc)
    // before anything of the node changed when the record cannot be made. Nothing
    // without an open journal.
    static void noteChange(Shape& node, ShapeChange change);
    // For Shape's destructor: drops the node's record, if any.
    static void forget(Shape& node) noexcept;

  private:
    struct Entry {
        Shape* node;
        std::unique_ptr<ShapeMemo> memo;
    };
    void close() noexcept;

    bool open_ = false;
    std::vector<Entry> entries_;
};

} // namespace orvenna
