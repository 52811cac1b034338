/*
 * Exercises a field node that builds its surface lazily, level by level, and the memo that answers
 * repeated samples of it. A recording subclass logs the builds, points and lattice cells the base
 * class asks for, and the tests compare those logs with exact expected ones. Requests for a mesh,
 * box or sample raise the node's level first, so logs are cleared between steps to separate one
 * request from the next. Invalidation drops the level to 0 and travels through observers, which is
 * also how a node learns that its input changed. The memo tests compare answers given inside a
 * scope with a plain restatement of the rule or with samples taken outside one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "field/shape.h"
#include "geometry/scalar.h"
#include "support/function_shape.h"

namespace orvenna {
namespace {

// Indices of one lattice node. The defaulted equality lets whole vectors of cells be compared in a
// single expectation.
struct Cell {
    std::int32_t i, j, k;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// A node that records what the base class asks of it. Each build leaves one vertex
// (at x = level) in the mesh and in the box.
class RecordingShape : public Shape {
  public:
    // Appends without clearing, so going from level 0 to 2 leaves the two vertices (1, 0, 0) and
    // (2, 0, 0). A surface that was not dropped before a rebuild therefore shows up as extra
    // vertices.
    void build(ShapeLevel level) override {
        builds.push_back(level);
        // A sample asks for the preview level before it evaluates, so sampling below that level
        // would enter build again. Claiming the final level for the duration lets the sample go
        // straight to the value.
        if (sampleWhileBuilding) {
            const ShapeLevel kept = level_;
            level_ = kLevelFinal;
            sample(Vec3(0.3, 0.0, 0.0));
            // The claimed level is put back before returning, so that the base class goes on from
            // the level it had set itself.
            level_ = kept;
        }
        const Vec3 p(level, 0, 0);
        mesh_.positions.push_back(p);
        box_.addPoint(p);
    }
    // The constant 0.25 differs from the base node's -0.5, which shows that the override produced
    // the answer.
    double valueAt(const Vec3& p) override {
        points.push_back(p);
        return 0.25;
    }
    // The base version turns the cell into a point and calls valueAt, so a lattice read appears in
    // both cells and points, while a free point appears in points alone.
    double valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) override {
        cells.push_back({i, j, k});
        return Shape::valueAtCell(i, j, k);
    }
    // Counts deep invalidations, as a shallow one leaves the caches alone.
    void releaseCaches() override { ++releases; }

    std::vector<ShapeLevel> builds;
    std::vector<Vec3> points;
    std::vector<Cell> cells;
    int releases = 0;
    bool sampleWhileBuilding = false;
};

// Observer log: one entry per call, naming the observer and the level it saw.
struct ObserverLog {
    std::vector<std::string> calls;
};
// The data pointer handed to recordCall. Several watchers share one log, so the order of calls
// between observers can be read from a single vector.
struct Watcher {
    ObserverLog* log;
    std::string name;
};
// Reads the level at the moment of the call. An entry such as "w@0" thus proves that the level had
// already dropped when the observer was told.
void recordCall(Shape* source, void* data) {
    auto* w = static_cast<Watcher*>(data);
    w->log->calls.push_back(w->name + "@" + std::to_string(source->level()));
}
// Differs from recordCall in its address alone as far as registration goes: it shows that an
// observer is identified by function and data together.
void otherCallback(Shape*, void*) {}

TEST(Shape, BaseNodeIsEmptySpaceInGreyWithoutSpheres) {
    Shape s;
    EXPECT_EQ(s.level(), kLevelNothing);
    EXPECT_EQ(s.resolution(), 40);
    EXPECT_EQ(s.valueAt(Vec3(0.3, -2, 5)), -0.5);
    EXPECT_EQ(s.valueAtCell(1, 2, 3), -0.5);
    // At resolution 40 the spacing is 1/40 = 0.025, so this point is node (1, 0, 0) and takes the
    // lattice route to the same value.
    EXPECT_EQ(s.sample(Vec3(0.025, 0, 0)), -0.5);
    EXPECT_FALSE(s.bounds().isValid());
    EXPECT_TRUE(s.mesh().positions.empty());
    // The requests above raised the level although the build produced nothing: an empty surface
    // still counts as built.
    EXPECT_EQ(s.level(), kLevelPreview);
    // Starting from 0 means that the 0.8 expected below must have been written by the call.
    double r = 0, g = 0, b = 0;
    s.colourAt(Vec3(1, 1, 1), r, g, b);
    EXPECT_EQ(r, 0.8);
    EXPECT_EQ(g, 0.8);
    EXPECT_EQ(b, 0.8);
    // Without this reset the second call could write nothing and still pass on the first call's
    // values.
    r = g = b = 0;
    s.colourAtCell(4, 5, 6, r, g, b);
    EXPECT_EQ(r, 0.8);
    EXPECT_EQ(g, 0.8);
    EXPECT_EQ(b, 0.8);
    // Both vectors hold an entry beforehand, to show that the export empties its outputs instead
    // of leaving old contents in them.
    std::vector<Vec3> centres{{1, 2, 3}};
    std::vector<float> radii{0.5f};
    s.exportSpheres(centres, radii);
    EXPECT_TRUE(centres.empty());
    EXPECT_TRUE(radii.empty());
}

TEST(Shape, EnsureLevelBuildsEachMissingLevelThenNotifiesOnce) {
    RecordingShape s;
    ObserverLog log;
    Watcher w{&log, "w"};
    s.addObserver(recordCall, &w);
    s.ensureLevel(kLevelFinal);
    EXPECT_EQ(s.builds, (std::vector<ShapeLevel>{1, 2}));
    // Levels 1 and 2 are built in turn, but observers hear of it once, after the last build, and
    // see level 2.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w@2"}));
    EXPECT_EQ(s.level(), kLevelFinal);

    s.builds.clear();
    log.calls.clear();
    // Asking for a lower level, or for the one already reached, neither builds nor notifies, and
    // it does not lower the level.
    s.ensureLevel(kLevelPreview);
    s.ensureLevel(kLevelFinal);
    EXPECT_TRUE(s.builds.empty());
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(s.level(), kLevelFinal);
}

TEST(Shape, BuildMaySampleItsOwnFieldWithoutRecursing) {
    RecordingShape s;
    s.sampleWhileBuilding = true;
    s.ensureLevel(kLevelPreview);
    EXPECT_EQ(s.builds, (std::vector<ShapeLevel>{1}));
    // The point x = 0.3 is node 12 at resolution 40. It is evaluated once, and the single entry in
    // builds shows that sampling did not start a second build.
    EXPECT_EQ(s.points.size(), 1u);
    EXPECT_EQ(s.level(), kLevelPreview);
}

// The table separates the two effects: depth decides whether caches are released, and observers
// are told unless the node is at level 0 and the request is shallow.
TEST(Shape, InvalidateDropsTheSurfaceAndNotifiesUnlessNothingIsBuilt) {
    const struct {
        const char* name;
        ShapeLevel start;
        bool deep;
        int releases;
        std::size_t notifications;
    } rows[] = {
        {"level 0, shallow: nothing at all", kLevelNothing, false, 0, 0},
        {"level 0, deep: caches released, observers told", kLevelNothing, true, 1, 1},
        {"level 1, shallow", kLevelPreview, false, 0, 1},
        {"level 2, deep", kLevelFinal, true, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingShape s;
        s.ensureLevel(row.start);
        ObserverLog log;
        Watcher w{&log, "w"};
        // Registered after the first build, so that build's own notification does not enter the
        // count.
        s.addObserver(recordCall, &w);
        s.invalidate(row.deep);
        EXPECT_EQ(s.releases, row.releases);
        EXPECT_EQ(log.calls.size(), row.notifications);
        for (const auto& call : log.calls)
            EXPECT_EQ(call, "w@0");
        EXPECT_EQ(s.level(), kLevelNothing);
        // Nothing of the old surface is left: the next request rebuilds it.
        s.builds.clear();
        // Asking for the mesh rebuilds level 1, which adds one vertex. Had the old ones stayed,
        // the size would be 2 after a start at level 1 and 3 after a start at level 2.
        EXPECT_EQ(s.mesh().positions.size(), 1u);
        EXPECT_EQ(s.builds, (std::vector<ShapeLevel>{1}));
        // The box holds the single new vertex, so both corners coincide at x = 1; a leftover from
        // level 2 would push the maximum to x = 2.
        EXPECT_EQ(s.bounds().min, Vec3(1, 0, 0));
        EXPECT_EQ(s.bounds().max, Vec3(1, 0, 0));
    }
}

TEST(Shape, InvalidateClearsMeshAndResetsBox) {
    // Reads the stored surface without asking for a build.
    struct Peek : RecordingShape {
        const DisplayMesh& stored() const { return mesh_; }
        const Box3& storedBox() const { return box_; }
    } p;
    p.ensureLevel(kLevelFinal);
    EXPECT_EQ(p.stored().positions.size(), 2u);
    EXPECT_TRUE(p.storedBox().isValid());
    p.invalidate(false);
    EXPECT_TRUE(p.stored().positions.empty());
    EXPECT_FALSE(p.storedBox().isValid());
    // The minimum corner of a reset box is a huge coordinate, so neither a stale corner nor a
    // zeroed one would pass here.
    EXPECT_EQ(p.storedBox().min, Vec3(1e9, 1e9, 1e9));
}

TEST(Shape, ObserversAreCalledInOrderAndHeldOnce) {
    RecordingShape s;
    ObserverLog log;
    Watcher a{&log, "a"}, b{&log, "b"};
    s.addObserver(recordCall, &a);
    s.addObserver(recordCall, &a);
    EXPECT_EQ(s.observerCount(), 1u);
    s.addObserver(recordCall, &b);
    // The same data with another function is a separate registration, which brings the count from
    // 2 to 3.
    s.addObserver(otherCallback, &a);
    EXPECT_EQ(s.observerCount(), 3u);
    s.ensureLevel(kLevelPreview);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a@1", "b@1"}));

    // Adding a registered pair again moves it to the end.
    log.calls.clear();
    // The order changes from a, b, other to b, other, a. The count stays at 3 because the old
    // entry goes when the new one is added.
    s.addObserver(recordCall, &a);
    s.invalidate(false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b@0", "a@0"}));

    // Removing an unknown pair does nothing; removing a known one keeps the others' order.
    s.removeObserver(recordCall, nullptr);
    EXPECT_EQ(s.observerCount(), 3u);
    s.removeObserver(otherCallback, &a);
    s.removeObserver(recordCall, &b);
    EXPECT_EQ(s.observerCount(), 1u);
    log.calls.clear();
    s.invalidate(true);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a@0"}));
}

// An observer that unregisters itself while it is being called.
struct SelfRemover {
    int calls = 0;
};
// Changes the node's observer list while the node is in the middle of calling it, so the notifying
// loop must tolerate an entry vanishing under it.
void removeSelf(Shape* source, void* data) {
    ++static_cast<SelfRemover*>(data)->calls;
    source->removeObserver(removeSelf, data);
}

TEST(Shape, ObserverMayUnregisterItselfWhileCalled) {
    RecordingShape s;
    SelfRemover first, second;
    s.addObserver(removeSelf, &first);
    s.addObserver(removeSelf, &second);
    s.ensureLevel(kLevelPreview);
    EXPECT_EQ(first.calls, 1);
    // Whether the second observer is still reached is left open. If it was called it removed
    // itself, giving 0 + 1; if it was skipped it is still registered, giving 1 + 0. A double call
    // or a lost observer breaks the sum.
    EXPECT_EQ(s.observerCount() + static_cast<std::size_t>(second.calls), 1u);
}

TEST(Shape, SampleReadsTheLatticeNodeOnlyWithinStrictSnapDistance) {
    // Nodes lie 0.025 apart at the default resolution 40. For x = 0.0251 the product 1.004 rounds
    // to node 1, but the point is 1e-4 away from it, far beyond the snap distance of 1e-7. One
    // coordinate off the lattice is enough to refuse the node, as the row with z = 0.0126 shows.
    const struct {
        const char* name;
        Vec3 p;
        bool atNode;
        Cell cell;
    } rows[] = {
        {"on nodes (1, 2, -3)", {0.025, 0.05, -0.075}, true, {1, 2, -3}},
        {"off the lattice in x", {0.0251, 0, 0}, false, {}},
        {"0.9e-7 from a node", {0.025 + 0.9e-7, -0.05, 0}, true, {1, -2, 0}},
        {"1.1e-7 from a node", {0.025 + 1.1e-7, 0, 0}, false, {}},
        {"off the lattice in z only", {0.025, 0.05, 0.0126}, false, {}},
        {"origin", {0, 0, 0}, true, {0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingShape s;
        EXPECT_EQ(s.sample(row.p), 0.25);
        EXPECT_EQ(s.builds, (std::vector<ShapeLevel>{1}));
        if (row.atNode) {
            EXPECT_EQ(s.cells, (std::vector<Cell>{row.cell}));
            const double c = 1.0 / 40;
            ASSERT_EQ(s.points.size(), 1u);
            // A snapped sample is evaluated at the node's own position, not at the point passed
            // in: 0.025 + 0.9e-7 is read at 1 * 0.025. The expectation multiplies by 1/40 instead
            // of dividing by 40, because the two can differ in the last bit.
            EXPECT_EQ(s.points[0], Vec3(c * row.cell.i, c * row.cell.j, c * row.cell.k));
        } else {
            EXPECT_TRUE(s.cells.empty());
            // Off the lattice the point reaches valueAt unchanged.
            EXPECT_EQ(s.points, (std::vector<Vec3>{row.p}));
        }
    }
}

TEST(Shape, SampleCellBuildsThePreviewFirst) {
    RecordingShape s;
    s.setResolution(16);
    EXPECT_EQ(s.sampleCell(3, -1, 7), 0.25);
    EXPECT_EQ(s.builds, (std::vector<ShapeLevel>{1}));
    const double c = 1.0 / 16;
    // Spacing is 1/16, so cell (3, -1, 7) is the point (0.1875, -0.0625, 0.4375). Negative indices
    // are ordinary cells.
    EXPECT_EQ(s.points, (std::vector<Vec3>{Vec3(c * 3, c * -1, c * 7)}));
}

TEST(Shape, SetResolutionInvalidatesDeeplyOnlyOnChange) {
    RecordingShape s;
    s.ensureLevel(kLevelFinal);
    ObserverLog log;
    Watcher w{&log, "w"};
    s.addObserver(recordCall, &w);
    // 40 is the resolution the node already has, so the surface, the caches and the observers are
    // left alone.
    s.setResolution(40);
    EXPECT_EQ(s.level(), kLevelFinal);
    EXPECT_EQ(s.releases, 0);
    EXPECT_TRUE(log.calls.empty());
    s.setResolution(64);
    EXPECT_EQ(s.resolution(), 64);
    EXPECT_EQ(s.level(), kLevelNothing);
    EXPECT_EQ(s.releases, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w@0"}));
    // Deep: a change at level 0 still releases and notifies.
    s.setResolution(20);
    // The node is already at level 0, where a shallow invalidation would be silent. Both counts
    // going from 1 to 2 show that the change is a deep one.
    EXPECT_EQ(s.releases, 2);
    EXPECT_EQ(log.calls.size(), 2u);
}

// A node with one input, as the single-input kinds hold it.
class ReaderShape : public Shape {
  public:
    // Passes the address of the member, so connectInput can compare the old input with the new one
    // and replace it. The input belongs to the caller.
    void setInput(Shape* shape) { connectInput(&input, shape); }
    Shape* input = nullptr;
};

TEST(Shape, ConnectInputRegistersSharesResolutionAndInvalidates) {
    RecordingShape first, second;
    ReaderShape reader;
    // Differs from the default of 40, so finding 25 on an input later shows that the value
    // travelled from reader to input.
    reader.setResolution(25);
    reader.ensureLevel(kLevelFinal);

    reader.setInput(&first);
    EXPECT_EQ(reader.input, &first);
    EXPECT_EQ(first.observerCount(), 1u);
    EXPECT_EQ(first.resolution(), 25);
    EXPECT_EQ(reader.level(), kLevelNothing);

    // A change of the input invalidates the reader.
    reader.ensureLevel(kLevelFinal);
    // The input is still at level 0 here, so this really builds. Its build notification reaches
    // the reader, for which a rebuilt input counts as a changed one.
    first.ensureLevel(kLevelPreview);
    EXPECT_EQ(reader.level(), kLevelNothing);

    // The same input again changes nothing.
    reader.ensureLevel(kLevelFinal);
    reader.setInput(&first);
    EXPECT_EQ(reader.level(), kLevelFinal);
    EXPECT_EQ(first.observerCount(), 1u);

    // Another input: unregistered from the old one, registered with the new one.
    reader.setInput(&second);
    EXPECT_EQ(first.observerCount(), 0u);
    EXPECT_EQ(second.observerCount(), 1u);
    EXPECT_EQ(second.resolution(), 25);
    EXPECT_EQ(reader.level(), kLevelNothing);
    reader.ensureLevel(kLevelFinal);
    // Even a deep invalidation of the old input must no longer reach the reader, which keeps its
    // final level.
    first.invalidate(true);
    EXPECT_EQ(reader.level(), kLevelFinal);

    // A null input disconnects: the registration is withdrawn and the reader's surface, made with
    // the old input, is dropped.
    reader.setInput(nullptr);
    EXPECT_EQ(reader.input, nullptr);
    EXPECT_EQ(second.observerCount(), 0u);
    EXPECT_EQ(reader.level(), kLevelNothing);
}

TEST(Shape, InputChangedWithoutDataDoesNothing) {
    RecordingShape s;
    s.ensureLevel(kLevelPreview);
    // This is the callback a node registers with its input. The data pointer names the node to
    // invalidate, so null leaves nothing to do; the call below passes the node itself and drops it
    // to level 0.
    Shape::inputChanged(&s, nullptr);
    EXPECT_EQ(s.level(), kLevelPreview);
    Shape::inputChanged(&s, &s);
    EXPECT_EQ(s.level(), kLevelNothing);
}

// ---- the sample memo --------------------------------------------------------------

// The snapping rule as written: each coordinate times the resolution, rounded half away
// from zero; the node is read when the point lies strictly within 1e-7 of it.
bool plainSnap(const Vec3& p, std::int32_t resolution, std::int32_t& i, std::int32_t& j, std::int32_t& k) {
    i = roundToInt(resolution * p.x);
    j = roundToInt(resolution * p.y);
    k = roundToInt(resolution * p.z);
    // Held as a double so that i / r is a real quotient and not an integer division.
    const double r = resolution;
    // A comparison with NaN is false, so a point with a NaN coordinate does not snap. The indices
    // are set even then, and the test below compares them too.
    return absolute(i / r - p.x) < 1e-7 && absolute(j / r - p.y) < 1e-7 && absolute(k / r - p.z) < 1e-7;
}

// Points near lattice nodes (on them, just inside and just outside the snap distance,
// half-way between two nodes), anywhere, and not numbers or out of range.
std::vector<Vec3> awkwardPoints(std::mt19937& rng, std::int32_t resolution) {
    std::uniform_int_distribution<int> node(-60, 60);
    std::uniform_real_distribution<double> anywhere(-2.0, 2.0);
    const double offsets[] = {0.0, 0.9e-7, -0.9e-7, 1e-7, -1e-7, 1.1e-7, 0.5 / resolution, -0.5 / resolution};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The fixed cases come first: NaN and infinity, a coordinate whose product with the resolution
    // exceeds 32 bits, and both signs of zero.
    std::vector<Vec3> points = {Vec3(nan, 0, 0),  Vec3(0, -nan, 0),       Vec3(inf, 0, 0), Vec3(0, 0, -inf),
                                Vec3(1e12, 0, 0), Vec3(-0.0, -0.0, -0.0), Vec3(0, 0, 0)};
    for (int n = 0; n < 400; ++n) {
        Vec3 p;
        double* c[3] = {&p.x, &p.y, &p.z};
        for (double* v : c) {
            // Picks 0 to 7 choose a random node plus the offset of that index; 8 and 9 choose a
            // free coordinate. Each coordinate draws for itself, so one point can mix near and far
            // ones.
            const int pickOne = std::uniform_int_distribution<int>(0, 9)(rng);
            *v = pickOne < 8 ? node(rng) / static_cast<double>(resolution) + offsets[pickOne] : anywhere(rng);
        }
        points.push_back(p);
    }
    return points;
}

TEST(SampleMemo, SnappingAnswersAsTheRuleInsideAndOutsideAScope) {
    std::mt19937 rng(11);
    for (std::int32_t resolution : {40, 7, 1000}) {
        SCOPED_TRACE("resolution " + std::to_string(resolution));
        const std::vector<Vec3> points = awkwardPoints(rng, resolution);
        int snapped = 0;
        for (int scoped = 0; scoped < 2; ++scoped) {
            // Held by pointer because the first pass needs no scope at all. In the second pass it
            // lives until the end of the loop body and covers all the points.
            const std::unique_ptr<SampleMemoScope> scope(scoped == 1 ? new SampleMemoScope() : nullptr);
            for (const Vec3& p : points) {
                // Asked twice, and between the two for another resolution, as the nodes
                // of a chain ask for the same point.
                for (std::int32_t other : {resolution, resolution + 1, resolution}) {
                    std::int32_t i = 0, j = 0, k = 0, pi = 0, pj = 0, pk = 0;
                    const bool got = snapToLattice(p, other, i, j, k);
                    const bool expected = plainSnap(p, other, pi, pj, pk);
                    ASSERT_EQ(got, expected) << p.x << " " << p.y << " " << p.z;
                    ASSERT_EQ(i, pi);
                    ASSERT_EQ(j, pj);
                    ASSERT_EQ(k, pk);
                    snapped += got;
                }
            }
        }
        // Guards against an empty success: if no point snapped, the comparisons above would show
        // little.
        EXPECT_GT(snapped, 20) << "some points should snap to the lattice";
    }
}

TEST(SampleMemo, ARepeatedPointIsEvaluatedOnceInsideAScopeOnly) {
    RecordingShape s;
    // At resolution 40, x = 0.0123 gives 0.492 and rounds to node 0, which is 0.0123 away, so the
    // point is evaluated where it stands.
    const Vec3 p(0.0123, 0.2, -0.3);
    s.sample(p);
    s.sample(p);
    EXPECT_EQ(s.points.size(), 2u) << "without a scope every sample evaluates";
    {
        const SampleMemoScope scope;
        s.points.clear();
        EXPECT_EQ(s.sample(p), 0.25);
        EXPECT_EQ(s.sample(p), 0.25);
        EXPECT_EQ(s.points.size(), 1u);
        // Another bit pattern is another point: -0.0 is not +0.0.
        s.sample(Vec3(0.0123, 0.2, 0.0));
        // The two zeros compare equal with ==, so the count of 3 requires the memo to compare
        // bits.
        s.sample(Vec3(0.0123, 0.2, -0.0));
        EXPECT_EQ(s.points.size(), 3u);
        // A NaN is found again only with its own bits.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        s.sample(Vec3(nan, 0, 0));
        // NaN is not equal to itself, so a lookup by == would miss and evaluate again. By bits the
        // second call is a hit, and the count rises from 3 to 4 instead of 5.
        s.sample(Vec3(nan, 0, 0));
        EXPECT_EQ(s.points.size(), 4u);
    }
    s.points.clear();
    const SampleMemoScope later;
    s.sample(Vec3(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    EXPECT_EQ(s.points.size(), 1u) << "a new scope starts without memoised values";
}

TEST(SampleMemo, EveryBuildInvalidationAndPauseForgets) {
    // Captured by reference below, so the field can change without the node or the memo noticing
    // until the invalidation.
    double scale = 1.0;
    testing_support::FunctionShape f([&](const Vec3& p) { return scale * p.x; });
    RecordingShape other;
    const Vec3 p(0.0123, 0.0, 0.0);
    const SampleMemoScope scope;
    EXPECT_EQ(f.sample(p), 0.0123);
    // The field changes with its invalidation: the memo must not answer the old value.
    scale = 2.0;
    f.invalidate(false);
    EXPECT_EQ(f.sample(p), 2 * 0.0123);
    // One evaluation for each scale; the next sample of the same point is answered from the memo
    // and leaves the count at 2.
    EXPECT_EQ(f.evaluations, 2);
    f.sample(p);
    EXPECT_EQ(f.evaluations, 2);
    // None of these actions touches the sampled node, yet each must empty the memo. The order
    // matters: the invalidation has to come before the build, while the other node is still at
    // level 0 and has nobody to notify.
    const struct {
        const char* name;
        std::function<void()> forget;
    } rows[] = {
        {"an invalidation of another node at level 0", [&] { other.invalidate(false); }},
        {"a build of another node", [&] { other.ensureLevel(kLevelFinal); }},
        {"a pause", [&] { const SampleMemoPause pause; }},
        {"a nested scope", [&] { const SampleMemoScope inner; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = f.evaluations;
        row.forget();
        f.sample(p);
        EXPECT_EQ(f.evaluations, before + 1);
        // The repeat costs no evaluation, which shows that the outer scope works again once the
        // pause or the nested scope has ended.
        f.sample(p);
        EXPECT_EQ(f.evaluations, before + 1);
    }
    // While paused the memo is neither read nor written.
    const int before = f.evaluations;
    {
        const SampleMemoPause pause;
        f.sample(p);
        f.sample(p);
    }
    // Both samples evaluate. A memo still read during the pause would have answered from the value
    // left by the last row.
    EXPECT_EQ(f.evaluations, before + 2);
}

TEST(SampleMemo, SamplesOfRandomFieldsAreTheUnmemoisedOnes) {
    // A field that is different at every point, read at awkward points in random order
    // with repeats, inside a scope and outside: the same bits each time.
    testing_support::FunctionShape f(
        [](const Vec3& p) { return std::sin(3.1 * p.x) * std::cos(1.7 * p.y) + 0.25 * p.z; });
    std::mt19937 rng(5);
    std::vector<Vec3> points = awkwardPoints(rng, 40);
    // 3000 draws from 407 points repeat many of them at a distance. The step below then copies
    // every third entry from its predecessor, which adds 1000 immediate repeats.
    std::vector<std::size_t> order;
    for (int n = 0; n < 3000; ++n)
        order.push_back(std::uniform_int_distribution<std::size_t>(0, points.size() - 1)(rng));
    // Repeats come in runs, as a colour lookup asks many nodes about one vertex.
    for (std::size_t n = 1; n < order.size(); n += 3)
        order[n] = order[n - 1];
    // Collected before the scope exists, so these are plain evaluations to compare against.
    std::vector<double> plain;
    for (std::size_t at : order)
        plain.push_back(f.sample(points[at]));
    const SampleMemoScope scope;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const double got = f.sample(points[order[n]]);
        // Bytes are compared because == would reject equal NaN results and accept a zero of the
        // wrong sign.
        ASSERT_EQ(std::memcmp(&got, &plain[n], sizeof got), 0) << n;
    }
}

} // namespace
} // namespace orvenna
