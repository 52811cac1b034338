/*
 * Tests what becomes of Shape nodes when a build fails, and how a ShapeJournal puts changed nodes
 * back. A journal records a node's state as it was before the change, and a rollback or the
 * journal's destruction restores it, unless commit has dropped the records. Nodes are linked as
 * input and reader, so building the input further invalidates the reader, and both end up in the
 * journal. Small test nodes make the builds countable and let them fail at a chosen point.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "field/shape.h"
#include "field/shape_journal.h"

namespace orvenna {
namespace {

// A node whose build adds one vertex per level (at x = level), or throws at a chosen
// level after it has begun changing its surface. An input's change invalidates it.
class BuildingShape : public Shape {
  public:
    void build(ShapeLevel level) override {
        // One vertex per level makes the vertex count tell how many levels have been built on the
        // present surface.
        mesh_.positions.emplace_back(level, 0, 0);
        box_.addPoint(Vec3(level, 0, 0));
        if (level == failAt) {
            // The mesh, the box and the level are all changed by now, so whoever catches the
            // failure cannot go by level_ to see what is valid.
            level_ = kLevelFinal; // as a node does while it samples itself
            throw std::runtime_error("build failed");
        }
    }
    // The address of input_ is handed over, so the base class can set the pointer itself and leave
    // it alone when the connection fails.
    void connect(Shape* input) { connectInput(&input_, input); }
    Shape* input() const { return input_; }

    // No level built in these tests is -1, so builds succeed until a test sets this.
    ShapeLevel failAt = -1;

  private:
    Shape* input_ = nullptr;
};

// A node that cannot take another resolution (as when memory runs out doing so).
class StubbornShape : public Shape {
  public:
    // Connecting a reader to this node runs into this throw, which gives the last test its
    // failure.
    void setResolution(std::int32_t) override { throw std::runtime_error("no resolution"); }
};

// The data pointer must be that of an int, which goes up by one with each notification.
void countCall(Shape*, void* data) { ++*static_cast<int*>(data); }

TEST(ShapeBuildFailure, LeavesNoSurfaceTellsTheObserversAndPropagates) {
    BuildingShape s;
    s.ensureLevel(kLevelPreview);
    int told = 0;
    s.addObserver(countCall, &told);
    // The preview level is already built at this point, so the test shows that a failure at the
    // next level drops the good preview as well.
    s.failAt = kLevelFinal;
    EXPECT_THROW(s.ensureLevel(kLevelFinal), std::runtime_error);
    EXPECT_EQ(s.level(), kLevelNothing) << "never half-built, never marked final";
    EXPECT_TRUE(s.builtMesh().positions.empty());
    EXPECT_FALSE(s.builtBox().isValid());
    EXPECT_EQ(told, 1);
}

TEST(ShapeJournal, RollbackPutsEveryChangedNodeBackWithoutTellingAnybody) {
    BuildingShape input, reader;
    reader.connect(&input);
    input.ensureLevel(kLevelPreview);
    reader.ensureLevel(kLevelPreview);
    const std::size_t inputVertices = input.builtMesh().positions.size();
    int told = 0;
    reader.addObserver(countCall, &told);
    {
        ShapeJournal journal;
        input.ensureLevel(kLevelFinal); // the reader is invalidated by the change
        ASSERT_EQ(reader.level(), kLevelNothing);
        // The reader was already recorded when it was invalidated, so this second change adds no
        // record and the journal holds 2 nodes. The record dates from before both changes, so the
        // resolution goes back to 40 as well.
        reader.setResolution(20);
        EXPECT_EQ(journal.size(), 2u);
        // The changes above may have notified the observer, so the count starts again and covers
        // the rollback alone.
        told = 0;
        journal.rollback();
        EXPECT_EQ(told, 0) << "rollback notifies nobody";
    }
    EXPECT_EQ(input.level(), kLevelPreview);
    EXPECT_EQ(input.builtMesh().positions.size(), inputVertices);
    EXPECT_EQ(reader.level(), kLevelPreview);
    EXPECT_EQ(reader.builtMesh().positions.size(), 1u) << "the surface the reader had";
    EXPECT_TRUE(reader.builtBox().isValid());
    EXPECT_EQ(reader.resolution(), 40);
}

TEST(ShapeJournal, AFailedBuildIsPutBackAsItWasBeforeTheCall) {
    BuildingShape s;
    s.ensureLevel(kLevelPreview);
    s.failAt = kLevelFinal;
    {
        ShapeJournal journal; // rolls back on destruction
        // The failed build alone would leave the node without a surface. The journal recorded it
        // before the call, so the preview comes back.
        EXPECT_THROW(s.ensureLevel(kLevelFinal), std::runtime_error);
    }
    EXPECT_EQ(s.level(), kLevelPreview);
    ASSERT_EQ(s.builtMesh().positions.size(), 1u);
    // This is the vertex of the preview level, whose number is 1.
    EXPECT_EQ(s.builtMesh().positions[0].x, 1.0);
}

TEST(ShapeJournal, CommitKeepsTheChanges) {
    BuildingShape s;
    ShapeJournal journal;
    s.ensureLevel(kLevelFinal);
    journal.commit();
    EXPECT_EQ(journal.size(), 0u);
    journal.rollback(); // nothing left to undo
    EXPECT_EQ(s.level(), kLevelFinal);
    // The build went from nothing through preview to final, and each of the two levels added one
    // vertex.
    EXPECT_EQ(s.builtMesh().positions.size(), 2u);
}

TEST(ShapeJournal, OnlyTheOuterJournalRecordsAndAPauseRecordsNothing) {
    BuildingShape a, b;
    ShapeJournal outer;
    {
        // While an outer journal is alive, an inner one takes no records of its own, so its
        // rollback has nothing to undo. The change to a belongs to the outer journal.
        ShapeJournal inner;
        a.ensureLevel(kLevelPreview);
        EXPECT_EQ(inner.size(), 0u);
        inner.rollback();
        EXPECT_EQ(a.level(), kLevelPreview) << "the inner journal undoes nothing";
    }
    {
        const ShapeJournal::Pause pause;
        b.ensureLevel(kLevelPreview);
    }
    EXPECT_EQ(outer.size(), 1u);
    outer.rollback();
    EXPECT_EQ(a.level(), kLevelNothing);
    EXPECT_EQ(b.level(), kLevelPreview) << "changed while paused: not recorded";
}

TEST(ShapeJournal, ANodeDestroyedAfterItsRecordIsForgotten) {
    ShapeJournal journal;
    auto doomed = std::make_unique<BuildingShape>();
    doomed->ensureLevel(kLevelPreview);
    BuildingShape kept;
    kept.ensureLevel(kLevelPreview);
    EXPECT_EQ(journal.size(), 2u);
    // The record has to go together with the node, or the rollback below would write to memory
    // that was already released.
    doomed.reset();
    EXPECT_EQ(journal.size(), 1u);
    journal.rollback();
    EXPECT_EQ(kept.level(), kLevelNothing);
}

TEST(ShapeConnect, AConnectionThatFailsKeepsTheFormerInput) {
    BuildingShape reader, former;
    reader.connect(&former);
    // The reader needs a surface here, so that an invalidation by the failed connection would show
    // in its level.
    reader.ensureLevel(kLevelPreview);
    StubbornShape stubborn;
    EXPECT_THROW(reader.connect(&stubborn), std::runtime_error);
    EXPECT_EQ(reader.input(), &former);
    // The reader is registered with the new input before the step that throws, so a failed
    // connection must remove that registration and leave the one with the former input in place.
    EXPECT_EQ(stubborn.observerCount(), 0u) << "its registration was taken back";
    EXPECT_EQ(former.observerCount(), 1u);
    EXPECT_EQ(reader.level(), kLevelPreview) << "nothing was invalidated";
}

} // namespace
} // namespace orvenna
