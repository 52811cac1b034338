#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "shapes/combine_shape.h"
#include "support/mesh_checks.h"
#include "support/stroke_chain.h"

namespace orvenna {
namespace {

using testing_support::circleAt;
using testing_support::StrokeChain;

// An input with a constant field and colour.
class ConstantShape : public Shape {
public:
    // The field comes from valueAt() alone, with no override for lattice cells; a derived class
    // that counts valueAt() calls therefore sees reads at lattice nodes too.
    ConstantShape(double value, double grey) : value_(value), grey_(grey) {}
    double valueAt(const Vec3&) override { return value_; }
    void colourAt(const Vec3&, double& r, double& g, double& b) override { r = g = b = grey_; }
    void colourAtCell(std::int32_t, std::int32_t, std::int32_t, double& r, double& g, double& b) override {
        r = g = b = grey_;
    }

private:
    double value_;
    double grey_;
};

// Two constant inputs wired to one node. The greys 0.1 for A and 0.9 for B tell from a colour
// which input supplied it.
struct Combined {
    ConstantShape a, b;
    CombineShape node;
    Combined(double fa, double fb, std::int32_t mode) : a(fa, 0.1), b(fb, 0.9) {
        node.setInputA(&a);
        node.setInputB(&b);
        node.setMode(mode);
    }
    // The body runs while a and b still exist, so the node lets go of them before any member is
    // destroyed.
    ~Combined() {
        node.setInputA(nullptr);
        node.setInputB(nullptr);
    }
};

TEST(CombineShape, ModeTable) {
    // Mode 0 gives the larger field, 1 the smaller, 2 the smaller of -fA and fB, 3 the smaller of
    // fA and -fB, 4 is A and 5 is B. Results do not fall below -0.5: in mode 2, fA = 0.9 and fB =
    // 0.2 give min(-0.9, 0.2) = -0.9, raised to -0.5. Modes outside the table, such as 7 and -1,
    // give empty space.
    const struct {
        std::int32_t mode;
        double fa, fb, expected;
    } rows[] = {
        {0, 0.3, -0.2, 0.3}, {1, 0.3, -0.2, -0.2}, {2, 0.3, 0.2, -0.3}, {2, 0.9, 0.2, -0.5},
        {3, 0.2, -0.5, 0.2}, {3, 0.2, 0.4, -0.4}, {4, 0.3, 0.4, 0.3},  {5, 0.3, 0.4, 0.4},
        {7, 0.3, 0.4, -0.5}, {-1, 0.3, 0.4, -0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        // 0.0123 falls between the nodes at 0 and 0.025. Both paths must give the same result for
        // a mode.
        Combined c(row.fa, row.fb, row.mode);
        // A point off the lattice is evaluated by valueAt; a node by valueAtCell.
        EXPECT_DOUBLE_EQ(c.node.valueAt(Vec3(0.0123, 0.2, 0.3)), row.expected);
        EXPECT_DOUBLE_EQ(c.node.valueAtCell(1, 2, 3), row.expected);
    }
}

TEST(CombineShape, UnionWithEmptySpaceIsTheOtherField) {
    Combined c(0.37, -0.5, 0);
    // max(0.37, -0.5) is 0.37 unchanged, so equality is exact.
    EXPECT_EQ(c.node.valueAt(Vec3(0.1, 0.1, 0.1)), 0.37);
}

TEST(CombineShape, OneInputIsReadWhateverTheMode) {
    for (std::int32_t mode : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(mode);
        ConstantShape only(0.25, 0.5);
        CombineShape node;
        node.setMode(mode);
        // Only B is connected. Mode 2 would take it as the solid to carve and mode 7 would give
        // empty space, yet a lone input passes through as it is.
        node.setInputB(&only);
        EXPECT_EQ(node.valueAt(Vec3(0.3, 0.01, 0)), 0.25);
        node.setInputB(nullptr);
    }
    CombineShape none;
    // With no input at all the node answers as empty space.
    EXPECT_EQ(none.valueAt(Vec3()), -0.5);
    none.setMode(4);
    EXPECT_EQ(none.valueAt(Vec3()), -0.5) << "mode 4 without input A";
}

TEST(CombineShape, ColourOfTheNearerInputAndEmptySpaceNeverWins) {
    const struct {
        double fa, fb, expected;
    } rows[] = {
        {-0.2, 0.1, 0.9},  // |fA| is not below |fB|: B
        {0.05, 0.3, 0.1},  // A nearer
        {-0.5, 0.01, 0.9}, // A is empty space
        {0.4, -0.5, 0.1},  // B is empty space
        {-0.5, -0.5, 0.5}, // both: the mean
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fa);
        Combined c(row.fa, row.fb, 0);
        double r, g, b;
        c.node.colourAt(Vec3(0.0123, 0.2, 0.3), r, g, b);
        EXPECT_DOUBLE_EQ(r, row.expected);
    }
    // On a lattice node the colour comes from colourAtCell: B unless |fB| > |fA|.
    Combined onNode(0.05, 0.3, 0);
    double r, g, b;
    onNode.node.colourAt(Vec3(0.025, 0.05, 0.075), r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.1);
    Combined mode4(0.05, 0.3, 4);
    mode4.node.colourAt(Vec3(0.0123, 0, 0), r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.1);
}

TEST(CombineShape, SettingTheSameModeDoesNotInvalidate) {
    ConstantShape a(0.1, 0.1);
    CombineShape node;
    node.setInputA(&a);
    // Brings the node to level 1, so that a drop to 0 can be seen.
    node.mesh();
    ASSERT_EQ(node.level(), 1);
    // A new node is already in mode 0, so this changes nothing and the surface stays.
    node.setMode(0);
    EXPECT_EQ(node.level(), 1);
    node.setMode(1);
    EXPECT_EQ(node.level(), 0);
    node.setInputA(nullptr);
}

TEST(CombineShape, ModeSevenBuildsNoSurface) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(), 0.4));
    StrokeChain second(circleAt(Vec3(0.3, 0, 0), 0.4), Quaternion(), &first.history);
    second.history.setMode(7);
    // The final level is needed here, as a preview would show both input surfaces in any mode. The
    // empty result is not reported as a failure.
    second.history.ensureLevel(2);
    EXPECT_TRUE(second.history.mesh().positions.empty());
}

// Whether the vertical line through (x, y) meets a triangle of the mesh.
bool lineAlongZHits(const DisplayMesh& m, double x, double y) {
    for (const Triangle& t : m.triangles) {
        const Vec3 &a = m.positions[t.a], &b = m.positions[t.b], &c = m.positions[t.c];
        // Cross products that tell on which side of each edge the point lies, seen along z. For
        // the corners (0,0), (1,0), (0,1), the point (0.2, 0.2) gives 0.2, 0.6, 0.2 and is a hit;
        // (1, 1) gives 1, -1, 1 and is a miss.
        const double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        // Mixed signs mean outside. Asking for equal signs, not positive ones, accepts either
        // winding, and a zero counts as a hit, so a point on an edge is not lost between two
        // triangles.
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(CombineShape, FinalUnionOfTwoOverlappingCirclesIsOneClosedSurface) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.35));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.35), Quaternion(), &first.history);
    second.history.ensureLevel(2);
    const DisplayMesh& mesh = second.history.mesh();
    const auto report = testing_support::manifoldReport(mesh.triangles);
    EXPECT_EQ(report.openEdges, 0u);
    EXPECT_EQ(report.crowdedEdges, 0u);
    // Two solids left apart, or one inside the other, would give 4 for two sphere-like surfaces.
    EXPECT_EQ(report.eulerCharacteristic, 2) << "one closed surface of genus 0";
    EXPECT_TRUE(lineAlongZHits(mesh, 0.0, 0.0)) << "the overlap is solid";
}

TEST(CombineShape, PreviewShowsBothSurfacesWhateverTheMode) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.35));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.35), Quaternion(), &first.history);
    second.history.setMode(2);
    // Expected is the plain sum of the two separate meshes. Mode 2 is set on purpose: a carved
    // result would not keep all these vertices.
    const std::size_t both = first.history.mesh().positions.size() + second.stroke.mesh().positions.size();
    EXPECT_EQ(second.history.mesh().positions.size(), both);
}

// A history's previews are made only when asked for: after the last entry's preview
// is made, the entries below it hold no surface (a copy in each would hold n (n + 1) / 2
// surfaces), and each entry's mesh, made later, is its stroke's surface with the entry
// below appended, bit for bit.
TEST(CombineShape, HistoryPreviewsAreMadeWhenAskedForAndEqualTheirInputsAppended) {
    resetCrtRand();
    std::vector<std::unique_ptr<StrokeChain>> chains;
    for (int k = 0; k < 4; ++k)
        chains.push_back(std::make_unique<StrokeChain>(circleAt(Vec3(0.15 * k - 0.2, 0, 0), 0.3), Quaternion(),
                                                       k == 0 ? nullptr : &chains.back()->history));
    const std::size_t total = chains.back()->history.mesh().positions.size();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chains[k]->history.level(), kLevelPreview);
        EXPECT_TRUE(chains[k]->history.builtMesh().positions.empty()) << "not copied into every entry";
        EXPECT_TRUE(chains[k]->stroke.builtMesh().positions.empty());
    }
    std::size_t sum = 0;
    for (auto& c : chains) sum += c->placed.mesh().positions.size();
    EXPECT_EQ(total, sum);
    for (int k = 3; k >= 0; --k) {
        SCOPED_TRACE(k);
        DisplayMesh expected;
        expected.assign(chains[k]->placed.mesh());
        if (k > 0) expected.append(chains[k - 1]->history.mesh());
        const DisplayMesh& made = chains[k]->history.mesh();
        ASSERT_EQ(made.positions.size(), expected.positions.size());
        ASSERT_EQ(made.triangles.size(), expected.triangles.size());
        EXPECT_EQ(std::memcmp(made.positions.data(), expected.positions.data(), sizeof(Vec3) * made.positions.size()), 0);
        EXPECT_EQ(std::memcmp(made.triangles.data(), expected.triangles.data(),
                              sizeof(Triangle) * made.triangles.size()),
                  0);
        EXPECT_EQ(made.quads.size(), expected.quads.size());
        EXPECT_EQ(made.red.size(), expected.red.size());
        EXPECT_EQ(made.vertexNormals.size(), expected.vertexNormals.size());
    }
    // Built to the final level and invalidated again, the entries start afresh.
    chains[1]->placed.setDepthOffset(0.1);
    EXPECT_EQ(chains[3]->history.level(), kLevelNothing);
    EXPECT_EQ(chains[3]->history.mesh().positions.size(), total) << "the same counts, moved in depth";
    while (!chains.empty()) chains.pop_back(); // the newest first: each reads the one before
}

TEST(CombineShape, DifferenceCarvesTheNewerStrokeOutOfTheOlder) {
    resetCrtRand();
    StrokeChain older(circleAt(Vec3(0, 0, 0), 0.5));
    // The new circle spans x from 0.05 to 0.65 and cuts into the right side of the old one, which
    // ends at 0.5.
    StrokeChain newer(circleAt(Vec3(0.35, 0, 0), 0.3), Quaternion(), &older.history);
    newer.history.setMode(2); // B (the older object) minus A (the new stroke)
    newer.history.ensureLevel(2);
    const DisplayMesh& mesh = newer.history.mesh();
    ASSERT_FALSE(mesh.triangles.empty());
    // x = 0.4 is close to the middle of the new solid but near the thin rim of the old one, so the
    // cut goes right through. x = -0.3 lies outside the new circle.
    EXPECT_FALSE(lineAlongZHits(mesh, 0.4, 0.0)) << "the carved region is empty";
    EXPECT_TRUE(lineAlongZHits(mesh, -0.3, 0.0)) << "the rest of the older solid stays";
    const auto report = testing_support::manifoldReport(mesh.triangles);
    EXPECT_EQ(report.openEdges, 0u);
}

TEST(CombineShape, IntersectionKeepsOnlyTheOverlap) {
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.35));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.35), Quaternion(), &first.history);
    second.history.setMode(1);
    second.history.ensureLevel(2);
    Box3 box;
    box.addPoints(second.history.mesh().positions);
    // An empty mesh would leave no box to measure.
    ASSERT_TRUE(box.isValid());
    // The circles overlap from x = -0.15 to 0.15. The bound of 0.2 leaves two lattice cells of
    // slack on either side.
    EXPECT_GT(box.min.x, -0.2);
    EXPECT_LT(box.max.x, 0.2);
    EXPECT_TRUE(lineAlongZHits(second.history.mesh(), 0.0, 0.0));
}

TEST(CombineShape, UnionWhoseSolidsAllVanishFailsButAnEmptyIntersectionIsAResult) {
    const double cell = 1.0 / 40;
    resetCrtRand();
    StrokeChain first(circleAt(Vec3(-0.2, 0, 0), 0.3));
    StrokeChain second(circleAt(Vec3(0.2, 0, 0), 0.3), Quaternion(), &first.history);
    // Both solids squeezed between two planes of lattice nodes (see PlacedShape).
    for (StrokeChain* c : {&first, &second}) {
        // A depth scaled by 1e-5 around z = 0.0125 lies halfway between the node planes at 0 and
        // 0.025, so no lattice node falls inside either solid.
        c->placed.setDepthScale(1e-5);
        c->placed.setDepthOffset(0.5 * cell);
    }
    // The preview still shows the squeezed surfaces, which proves that the inputs are not empty
    // and that the failure below comes from combining them.
    ASSERT_FALSE(second.history.mesh().positions.empty());
    EXPECT_THROW(second.history.ensureLevel(kLevelFinal), VanishedSurface);

    // Disjoint solids: their intersection is empty, and that is not a failure.
    resetCrtRand();
    // The circles span -0.7 to -0.3 and 0.3 to 0.7, so no point is inside both.
    StrokeChain left(circleAt(Vec3(-0.5, 0, 0), 0.2));
    StrokeChain right(circleAt(Vec3(0.5, 0, 0), 0.2), Quaternion(), &left.history);
    right.history.setMode(1);
    EXPECT_NO_THROW(right.history.ensureLevel(kLevelFinal));
    EXPECT_TRUE(right.history.mesh().positions.empty());
}

TEST(CombineShape, ExportedSpheresAreThoseInsideTheCombinedSolid) {
    resetCrtRand();
    StrokeChain older(circleAt(Vec3(0, 0, 0), 0.5));
    StrokeChain newer(circleAt(Vec3(0.35, 0, 0), 0.3), Quaternion(), &older.history);
    newer.history.mesh(); // the blobs find their spheres when they build
    std::vector<Vec3> unionCentres, carvedCentres;
    std::vector<float> r1, r2;
    newer.history.exportSpheres(unionCentres, r1);
    // Changing the mode leaves the spheres of the blobs in place; the second export filters them
    // by the new combined field.
    newer.history.setMode(2);
    newer.history.exportSpheres(carvedCentres, r2);
    EXPECT_EQ(unionCentres.size(), r1.size());
    EXPECT_EQ(carvedCentres.size(), r2.size());
    EXPECT_LT(carvedCentres.size(), unionCentres.size());
    // Zero is accepted, since it marks the surface itself.
    for (const Vec3& c : carvedCentres) EXPECT_GE(newer.history.sample(c), 0.0);
}

// What the last node of a history answers at each point: its colour and its field.
struct Answers {
    // Four numbers in a row for a point, so index 9 is point 9 / 4 = 2, entry 1, its g.
    std::vector<double> values; // r, g, b, field per point
};

Answers answersAt(CombineShape& node, const std::vector<Vec3>& points) {
    Answers a;
    for (const Vec3& p : points) {
        // Fixed starting values, so a channel that colourAt() leaves alone compares equal between
        // runs instead of holding leftover memory.
        double r = 0.8, g = 0.8, b = 0.8;
        node.colourAt(p, r, g, b);
        // Asked after the colour at the same point, so a memo filled by the first question is put
        // to use by the second.
        const double f = node.sample(p);
        for (double v : {r, g, b, f})
            a.values.push_back(v);
    }
    return a;
}

// The index of the first answer whose bits differ, or -1.
long firstDifferent(const Answers& a, const Answers& b) {
    // Lists of different length are reported as a difference at index 0.
    if (a.values.size() != b.values.size()) return 0;
    for (std::size_t n = 0; n < a.values.size(); ++n)
        if (std::memcmp(&a.values[n], &b.values[n], sizeof(double)) != 0) return static_cast<long>(n);
    // Comparing bits lets a NaN answer match an identical NaN, which == would deny, and tells 0.0
    // from -0.0.
    return -1;
}

TEST(CombineShape, MemoisedAndKeptLookupsAnswerAsThePlainOnesOnRandomHistories) {
    // Histories of five strokes in random modes, colours (some the default grey, some
    // equal to their neighbour's), mirrors, tilts and placements, asked at the vertices
    // of the last node's surface, at random points, at lattice nodes and next to them
    // and at points that are not numbers: inside a SampleMemoScope, with and without
    // kept lookups, in repeated scopes and after random edits, every colour and field
    // must be the one the plain lookup gives, bit for bit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        resetCrtRand();
        // Later chains point at the history node of the one before. Holding them by unique_ptr
        // keeps those addresses valid when the vector grows.
        std::vector<std::unique_ptr<StrokeChain>> chains;
        const Quaternion turns[] = {Quaternion(), Quaternion(0.7071067811865476, 0, 0.7071067811865476, 0),
                                    Quaternion(0.9, 0.1, -0.2, 0.3)};
        for (int n = 0; n < 5; ++n) {
            Shape* previous = chains.empty() ? nullptr : &chains.back()->history;
            chains.push_back(std::make_unique<StrokeChain>(
                circleAt(Vec3(0.3 * u(rng), 0.3 * u(rng), 0), 0.2 + 0.05 * u(rng), 24),
                turns[std::uniform_int_distribution<int>(0, 2)(rng)], previous, 20));
            StrokeChain& c = *chains.back();
            // 0 draws a random colour, 1 copies the previous stroke's, 2 is one fixed colour and 3
            // keeps the default. The first stroke has no neighbour, so 1 leaves its default too.
            const int colour = std::uniform_int_distribution<int>(0, 3)(rng);
            if (colour == 0) c.placed.setColour(0.3 + 0.3 * u(rng), 0.5, 0.5 + 0.4 * u(rng));
            if (colour == 1 && n > 0) {
                double r, g, b;
                chains[static_cast<std::size_t>(n - 1)]->placed.colour(r, g, b);
                c.placed.setColour(r, g, b);
            }
            if (colour == 2) c.placed.setColour(1.0, 0.0, 0.25);
            c.placed.setDepthOffset(0.1 * u(rng));
            c.placed.setTiltX(0.2 * u(rng));
            // True for about 35 in 100 strokes, since u is uniform between -1 and 1.
            if (u(rng) > 0.3) {
                c.stroke.setMode(0); // mirrored
                c.mirror.setAxis(std::uniform_int_distribution<int>(0, 2)(rng));
                c.mirror.setPlaneValue(static_cast<float>(0.2 * u(rng)));
            }
            c.history.setMode(std::uniform_int_distribution<int>(0, 5)(rng));
        }
        CombineShape& last = chains.back()->history;
        // Copied, so that the points stay the same when later edits rebuild the mesh.
        std::vector<Vec3> points = last.mesh().positions;
        for (int n = 0; n < 200; ++n) {
            // Multiples of 0.05 are two cells apart, so these points lie on lattice nodes. The
            // third point pushed below is moved off by 0.5e-7, to catch a lookup that confuses a
            // node with its close surroundings.
            const double x = std::round(20 * u(rng)) / 20, y = std::round(20 * u(rng)) / 20,
                         z = std::round(10 * u(rng)) / 20;
            points.push_back(Vec3(u(rng), u(rng), 0.5 * u(rng)));
            points.push_back(Vec3(x, y, z));
            points.push_back(Vec3(x + 0.5e-7, y, z - 0.5e-7));
        }
        // NaN is unequal to itself, and -0.0 equals 0.0 though its bits differ: both are awkward
        // keys for a lookup by coordinates.
        points.push_back(Vec3(nan, 0, 0));
        points.push_back(Vec3(0, -0.0, nan));

        // Changes a kept lookup must notice: colour, mode, placement, stroke mode and a final
        // build. The ranges 0 to 4 match the five chains and the five entries here, so they have
        // to change together.
        const std::function<void(std::mt19937&)> edits[] = {
            [&](std::mt19937& r) {
                chains[std::uniform_int_distribution<std::size_t>(0, 4)(r)]->placed.setColour(0.2, 0.9, 0.4);
            },
            [&](std::mt19937& r) {
                chains[std::uniform_int_distribution<std::size_t>(0, 4)(r)]->history.setMode(
                    std::uniform_int_distribution<int>(0, 3)(r));
            },
            [&](std::mt19937& r) {
                chains[std::uniform_int_distribution<std::size_t>(0, 4)(r)]->placed.setDepthOffset(0.05);
            },
            [&](std::mt19937& r) {
                chains[std::uniform_int_distribution<std::size_t>(0, 4)(r)]->stroke.setMode(0);
            },
            [&](std::mt19937&) { chains.back()->history.ensureLevel(2); },
        };
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Some of the history nodes keep their lookups from one scope to the next.
            for (auto& c : chains)
                c->history.keepLookups(std::uniform_int_distribution<int>(0, 1)(rng) == 1);
            // The reference answers are taken outside any scope and again in each round, because
            // the edit of the round before may have changed them.
            const Answers plain = answersAt(last, points);
            // The second scope asks the same points again, when lookups kept from the first may
            // still be held.
            for (int scope = 0; scope < 2; ++scope) {
                const SampleMemoScope memo;
                EXPECT_EQ(firstDifferent(answersAt(last, points), plain), -1) << "scope " << scope;
            }
            // Applied once the scopes have closed. A lookup that outlived its data would show up
            // as a difference in the next round.
            edits[std::uniform_int_distribution<std::size_t>(0, 4)(rng)](rng);
        }
        // Newest first: each chain's history node reads the one before it.
        while (!chains.empty())
            chains.pop_back();
    }
}

TEST(CombineShape, ModesThatTakeAColourAsItIsReadNoField) {
    // In modes 4 and 5 the colour is the input's own, so its field is not read; in the
    // set operations both fields weigh the two colours.
    for (std::int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Combined c(0.3, -0.2, mode);
        int reads = 0;
        // Adds one to a shared counter for a field read of either input, then answers as a
        // constant shape does.
        struct Counting : ConstantShape {
            int* reads;
            Counting(double v, double grey, int* counter) : ConstantShape(v, grey), reads(counter) {}
            double valueAt(const Vec3& p) override {
                ++*reads;
                return ConstantShape::valueAt(p);
            }
        } a(0.3, 0.1, &reads), b(-0.2, 0.9, &reads);
        c.node.setInputA(&a);
        c.node.setInputB(&b);
        double r = 0, g = 0, bl = 0;
        c.node.colourAt(Vec3(0.0123, 0, 0), r, g, bl);
        // Exactly one read per input in the set operations; a repeated read would push the count
        // above 2.
        EXPECT_EQ(reads, mode <= 3 ? 2 : 0);
        reads = 0;
        c.node.colourAt(Vec3(0.025, 0, 0), r, g, bl); // a lattice node
        EXPECT_EQ(reads, mode <= 3 ? 2 : 0);
        // r now holds the answer of the lattice-node call, so these greys check colourAtCell():
        // A's in mode 4, B's in mode 5.
        if (mode == 4) {
            EXPECT_EQ(r, 0.1);
        }
        if (mode == 5) {
            EXPECT_EQ(r, 0.9);
        }
        // a and b were declared after c and are destroyed before it, so the node must drop its
        // pointers to them here.
        c.node.setInputA(nullptr);
        c.node.setInputB(nullptr);
    }
}

} // namespace
} // namespace orvenna
