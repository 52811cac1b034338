#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "field/shape.h"
#include "geometry/crt_rand.h"
#include "geometry/quaternion.h"
#include "polygonise/polygonise.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/mirror_shape.h"
#include "shapes/placed_shape.h"
#include "support/stroke_chain.h"

namespace orvenna {
namespace {

using testing_support::circleAt;
using testing_support::StrokeChain;

template <class T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expectSameMeshBits(const DisplayMesh& actual, const DisplayMesh& expected) {
    EXPECT_TRUE(sameBytes(actual.positions, expected.positions));
    EXPECT_TRUE(sameBytes(actual.triangles, expected.triangles));
    EXPECT_TRUE(sameBytes(actual.quads, expected.quads));
}

// The settings of one stroke of a random sketch: its circle, its placement, its
// mirror, how it joins the strokes before it. Some break a precondition of the
// column shortcut (a rotation, a tilt, a negative depth scale, a mirror across z, a
// difference), so that the fallback is compared as well.
struct StrokeSettings {
    Vec3 centre;
    double radius = 0.2;
    double depthOffset = 0.0, depthScale = 1.0, thickness = 0.0, tilt = 0.0;
    Quaternion orientation;
    bool mirrored = false;
    std::int32_t mirrorAxis = 0;
    float mirrorPlane = 0.0f;
    std::int32_t historyMode = 0;
};

StrokeSettings randomStroke(std::mt19937& rng, std::int32_t resolution) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StrokeSettings s;
    s.centre = Vec3(-0.3 + 0.6 * unit(rng), -0.3 + 0.6 * unit(rng), 0.0);
    s.radius = 0.12 + 0.15 * unit(rng);
    const std::uint32_t depth = rng() % 4;
    // On a lattice plane, between two, or none.
    if (depth == 1) s.depthOffset = static_cast<double>(static_cast<int>(rng() % 9) - 4) / resolution;
    if (depth == 2) s.depthOffset = -0.2 + 0.4 * unit(rng);
    if (rng() % 2 == 0) s.depthScale = 0.5 + 1.5 * unit(rng);
    if (rng() % 3 == 0) s.thickness = 0.08 * unit(rng);
    const std::uint32_t broken = rng() % 10;
    if (broken == 1) s.orientation = Quaternion(std::cos(0.2), std::sin(0.2), 0.0, 0.0);
    if (broken == 2) s.tilt = 0.3;
    if (broken == 3) s.depthScale = -1.0 - unit(rng);
    s.mirrored = rng() % 2 == 0;
    s.mirrorAxis = broken == 4 ? 2 : static_cast<std::int32_t>(rng() % 2);
    s.mirrorPlane = static_cast<float>(-0.1 + 0.2 * unit(rng));
    const std::int32_t modes[] = {0, 0, 0, 1, 2, 3, 4, 5};
    s.historyMode = modes[rng() % 8];
    return s;
}

// One sketch: a chain per stroke, each joined to the one before.
struct Sketch {
    std::vector<std::unique_ptr<StrokeChain>> chains;
    Sketch(const std::vector<StrokeSettings>& strokes, std::int32_t resolution) {
        for (const StrokeSettings& s : strokes) {
            Shape* previous = chains.empty() ? nullptr : &chains.back()->history;
            auto chain = std::make_unique<StrokeChain>(circleAt(s.centre, s.radius, 40), s.orientation, previous,
                                                       resolution);
            chain->placed.setDepthOffset(s.depthOffset);
            chain->placed.setDepthScale(s.depthScale);
            chain->placed.setThickness(s.thickness);
            chain->placed.setTiltX(s.tilt);
            if (s.mirrored) {
                chain->mirror.setAxis(s.mirrorAxis);
                chain->mirror.setPlaneValue(s.mirrorPlane);
                chain->stroke.setMode(0);
            }
            if (previous != nullptr) chain->history.setMode(s.historyMode);
            chains.push_back(std::move(chain));
        }
    }
    ~Sketch() {
        while (!chains.empty()) chains.pop_back(); // the last first: it reads the one before
    }
    CombineShape& top() { return chains.back()->history; }
};

// The box a two-input combine node polygonises at its final level.
Box3 inputsBox(CombineShape& node) {
    Box3 box;
    box.reset();
    box.addBox(node.inputA()->bounds());
    box.addBox(node.inputB()->bounds());
    return box;
}

std::vector<StrokeSettings> randomSketch(std::mt19937& rng, std::int32_t resolution) {
    std::vector<StrokeSettings> strokes(2 + rng() % 3);
    for (StrokeSettings& s : strokes) s = randomStroke(rng, resolution);
    return strokes;
}

// Every other column of the node's box (and a layer beyond it on each side): its
// spans (not below 0, and above 0) against the values of all its nodes read one by one.
void expectInsideLayersOfEveryColumn(Shape& node, std::int32_t n) {
    const Box3 box = node.bounds();
    const std::int32_t i0 = gridIndexFloor(box.min.x, n), i1 = gridIndexCeil(box.max.x, n);
    const std::int32_t j0 = gridIndexFloor(box.min.y, n), j1 = gridIndexCeil(box.max.y, n);
    const std::int32_t k0 = gridIndexFloor(box.min.z, n) - 1, k1 = gridIndexCeil(box.max.z, n) + 1;
    std::vector<LayerSpan> spans;
    for (bool above : {false, true})
        for (std::int32_t j = j0; j <= j1; j += 2)
            for (std::int32_t i = i0; i <= i1; i += 2) {
                spans.clear();
                node.insideLayers(i, j, k0, k1, spans, above);
                std::vector<char> expected, actual(static_cast<std::size_t>(k1 - k0 + 1), 0);
                for (std::int32_t k = k0; k <= k1; ++k) {
                    const float v = static_cast<float>(node.sampleCell(i, j, k));
                    expected.push_back((above ? v > 0 : !(v < 0)) ? 1 : 0);
                }
                for (std::size_t s = 0; s < spans.size(); ++s) {
                    ASSERT_LE(spans[s].lo, spans[s].hi);
                    if (s > 0) ASSERT_GT(spans[s].lo, spans[s - 1].hi + 1) << "sorted, with a gap";
                    for (std::int32_t k = spans[s].lo; k <= spans[s].hi; ++k)
                        actual[static_cast<std::size_t>(k - k0)] = 1;
                }
                ASSERT_EQ(actual, expected) << "column " << i << ", " << j << (above ? ", above 0" : "");
            }
}

TEST(KnownColumns, InsideLayersAreTheLayersNotBelowZero) {
    // Every node of random sketches that knows its columns.
    std::mt19937 rng(25);
    int known = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t n = 16 + static_cast<std::int32_t>(rng() % 16);
        Sketch sketch(randomSketch(rng, n), n);
        sketch.top().bounds();
        std::vector<Shape*> nodes;
        for (auto& chain : sketch.chains)
            for (Shape* node : std::initializer_list<Shape*>{&chain->placed, &chain->mirror, &chain->stroke,
                                                             &chain->history})
                nodes.push_back(node);
        for (Shape* node : nodes) {
            if (!node->knowsInsideLayers()) continue;
            ++known;
            expectInsideLayersOfEveryColumn(*node, n);
        }
    }
    EXPECT_GE(known, 40);
}

TEST(KnownColumns, FinalSurfacesAreThoseOfEveryNodeBitForBit) {
    // Two sketches made alike: one built as the library builds it, the other's nodes
    // polygonised over the same boxes sampling every node.
    std::mt19937 rng(2025);
    int known = 0, fellBack = 0, nodesCompared = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t n = 16 + static_cast<std::int32_t>(rng() % 20);
        std::vector<StrokeSettings> strokes = randomSketch(rng, n);
        // The top joins two surfaces by a set operation: its final level polygonises.
        strokes.back().historyMode = static_cast<std::int32_t>(rng() % 4);
        Sketch fast(strokes, n), plain(strokes, n);
        // The skeletons draw from the library's generator: both sketches' previews
        // are built from the same state, in the same order.
        resetCrtRand();
        fast.top().bounds();
        resetCrtRand();
        plain.top().bounds();
        // Every node that knows its columns, polygonised over its box both ways.
        for (std::size_t c = 0; c < fast.chains.size(); ++c) {
            StrokeChain& f = *fast.chains[c];
            StrokeChain& p = *plain.chains[c];
            const std::pair<Shape*, Shape*> pairs[] = {
                {&f.placed, &p.placed}, {&f.mirror, &p.mirror}, {&f.stroke, &p.stroke}, {&f.history, &p.history}};
            for (const auto& [node, oracle] : pairs) {
                if (!node->knowsInsideLayers()) continue;
                ++nodesCompared;
                DisplayMesh a, b;
                polygoniseShape(*node, node->bounds(), a, LatticeField::knownColumns);
                polygoniseShapePlain(*oracle, oracle->bounds(), b);
                expectSameMeshBits(a, b);
            }
        }
        // The top as the library builds it.
        (fast.top().knowsInsideLayers() ? known : fellBack) += 1;
        fast.top().ensureLevel(kLevelFinal);
        DisplayMesh expected;
        polygoniseShapePlain(plain.top(), inputsBox(plain.top()), expected);
        expectSameMeshBits(fast.top().builtMesh(), expected);
    }
    EXPECT_GE(nodesCompared, 40);
    EXPECT_GE(known, 3);
    EXPECT_GE(fellBack, 2);
}

TEST(KnownColumns, APreconditionThatFailsTurnsTheShortcutOff) {
    const auto circle = circleAt(Vec3(), 0.25, 40);
    StrokeChain plainChain(circle);
    plainChain.history.bounds();
    EXPECT_TRUE(plainChain.placed.knowsInsideLayers());
    EXPECT_TRUE(plainChain.history.knowsInsideLayers());
    const struct {
        const char* what;
        void (*change)(StrokeChain&);
        bool placedKnows, historyKnows;
    } rows[] = {
        {"rotated", [](StrokeChain& c) { c.placed.setOrientation(Quaternion(std::cos(0.3), 0.0, std::sin(0.3), 0.0)); },
         false, false},
        {"tilted", [](StrokeChain& c) { c.placed.setTiltY(0.2); }, false, false},
        {"depth scale below 0", [](StrokeChain& c) { c.placed.setDepthScale(-1.0); }, false, false},
        {"relief painted",
         [](StrokeChain& c) {
             std::vector<float> relief(static_cast<std::size_t>(c.blob.reliefWidth()) * static_cast<std::size_t>(c.blob.reliefHeight()), 0.5f);
             c.blob.setReliefValues(relief.data());
         },
         false, false},
        {"offset, scale and thickness",
         [](StrokeChain& c) {
             c.placed.setDepthOffset(0.13);
             c.placed.setDepthScale(1.7);
             c.placed.setThickness(0.05);
         },
         true, true},
        {"mirrored across z, joined",
         [](StrokeChain& c) {
             c.mirror.setAxis(2);
             c.stroke.setMode(0);
         },
         true, false},
        {"mirrored across x, joined",
         [](StrokeChain& c) {
             c.mirror.setAxis(0);
             c.stroke.setMode(0);
         },
         true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        StrokeChain chain(circle);
        row.change(chain);
        chain.history.bounds();
        EXPECT_EQ(chain.placed.knowsInsideLayers(), row.placedKnows);
        EXPECT_EQ(chain.history.knowsInsideLayers(), row.historyKnows);
    }
    // Two inputs: every set operation knows (and the modes without a field).
    StrokeChain first(circle);
    StrokeChain second(circleAt(Vec3(0.2, 0.0, 0.0), 0.2, 40), Quaternion(), &first.history);
    for (std::int32_t mode : {0, 1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(mode);
        second.history.setMode(mode);
        second.history.bounds();
        EXPECT_TRUE(second.history.knowsInsideLayers());
    }
}

} // namespace
} // namespace orvenna
