// Every mesh the library builds from a sketch is a closed two-manifold: the fixtures
// that once folded, and a property test over random sketches. The same sketches
// check the decimation's incremental upkeep against the plain decimation on the
// surfaces marching cubes makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <string>

#include "geometry/crt_rand.h"
#include "scene/scene.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/decimate.h"
#include "simplify/decimation_weld.h"
#include "support/mesh_checks.h"
#include "support/sketch_fixtures.h"

namespace orvenna {
namespace {

using testing_support::FixtureSketch;
using testing_support::FixtureStroke;
using testing_support::meshTopology;

// ---- watching every decimation of a build

// A stage of the build that left a surface that is not a closed two-manifold.
struct StageFault {
    std::string stage;
    std::string account;
};
// The first such stage among the polygoniser (the decimation's input) and the
// decimation (its output, before it welds coincident vertices).
std::optional<StageFault> gFirstFault;
// The first surface that only the decimation's closing weld of coincident vertices
// spoiled (see NearlyTouchingSheetsStayApartThroughTheCoincidentVertexWeld and
// tests/simplify/decimation_weld_test.cpp).
std::optional<StageFault> gWeldFault;
std::int32_t gRefusedCollapses = 0;
std::int32_t gRefusedFlips = 0;

bool closedAndOriented(const SurfaceTopology& t) { return t.closedTwoManifold() && t.misorientedEdges == 0; }

// The working mesh as decimate writes it back.
DisplayMesh workingMeshCopy() { return runningMesh(); }

void watchDecimation(DecimationStage stage, std::int32_t) {
    if (stage != DecimationStage::loaded && stage != DecimationStage::writtenBack) return;
    if (stage == DecimationStage::writtenBack) {
        gRefusedCollapses += decimationState().refusedCollapses;
        gRefusedFlips += decimationState().refusedFlips;
    }
    if (gFirstFault) return;
    DisplayMesh mesh = workingMeshCopy();
    const SurfaceTopology t = meshTopology(mesh);
    if (!closedAndOriented(t)) {
        gFirstFault =
            StageFault{stage == DecimationStage::loaded ? "marching cubes and weld (the decimation's input)"
                                                        : "decimation (its output)",
                       describeSurface(t)};
        return;
    }
    if (stage != DecimationStage::writtenBack || gWeldFault) return;
    // What decimate does after writing back.
    dropUnreferencedVertices(mesh);
    weldCoincidentVerticesWithoutFolds(mesh);
    const SurfaceTopology welded = meshTopology(mesh);
    if (!closedAndOriented(welded))
        gWeldFault =
            StageFault{"the weld of coincident vertices after the decimation", describeSurface(welded)};
}

// Watches every decimation while it lives.
class DecimationWatch {
  public:
    DecimationWatch() {
        gFirstFault.reset();
        gWeldFault.reset();
        gRefusedCollapses = 0;
        gRefusedFlips = 0;
        setDecimationFaultHook(watchDecimation);
    }
    ~DecimationWatch() { setDecimationFaultHook(nullptr); }
    DecimationWatch(const DecimationWatch&) = delete;
    DecimationWatch& operator=(const DecimationWatch&) = delete;
};

// What went wrong with a built sketch at one level, empty when nothing did.
std::string surfaceFault(const DisplayMesh& gathered, const char* level) {
    if (gFirstFault) return std::string(level) + ": " + gFirstFault->stage + ": " + gFirstFault->account;
    if (gWeldFault) return std::string(level) + ": " + gWeldFault->stage + ": " + gWeldFault->account;
    const SurfaceTopology t = meshTopology(gathered);
    if (closedAndOriented(t)) return {};
    return std::string(level) + ": the gathered mesh, every decimation and weld fine: " + describeSurface(t);
}

// ---- the fixtures that folded before the decimation refused such operations

struct FixtureCase {
    std::string name;
    FixtureSketch sketch;
    std::int64_t previewParts;
    std::int64_t finalGenus;
};

TEST(ClosedSurfaces, TeddyAndStrokeRingAreClosedAtBothLevels) {
    const std::vector<FixtureCase> cases = {
        {"teddy", testing_support::teddySketch(), 9, 0},
        {"ring of twelve strokes", testing_support::strokeRingSketch(), 12, 1},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetCrtRand();
        Scene scene;
        DecimationWatch watch;
        testing_support::loadSketch(scene, c.sketch);
        const SurfaceTopology preview = meshTopology(scene.gatherMesh(true));
        EXPECT_TRUE(preview.closedTwoManifold()) << describeSurface(preview);
        EXPECT_EQ(preview.parts, c.previewParts);
        EXPECT_EQ(preview.eulerCharacteristic, 2 * c.previewParts) << "every preview part is a sphere";

        scene.buildAll();
        const SurfaceTopology built = meshTopology(scene.gatherMesh(true));
        EXPECT_TRUE(built.closedTwoManifold()) << describeSurface(built);
        EXPECT_EQ(built.misorientedEdges, 0);
        EXPECT_EQ(built.parts, 1);
        EXPECT_EQ(built.eulerCharacteristic, 2 - 2 * c.finalGenus);
        EXPECT_FALSE(gFirstFault) << gFirstFault->stage << ": " << gFirstFault->account;
        // Without the refusals both come out folded (an edge of four faces, a face twice).
        EXPECT_GT(gRefusedCollapses + gRefusedFlips, 0) << "the fixture no longer meets the folding case";
    }
}

// ---- random sketches

// A smooth closed outline: a rotated, stretched circle whose radius varies with three
// low harmonics, spaced as a host spaces its outlines.
void appendRandomOutline(FixtureStroke& stroke, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = -0.35 + 0.7 * unit(rng), cy = -0.35 + 0.7 * unit(rng);
    const double radius = 0.12 + 0.28 * unit(rng);
    const double stretch = 0.6 + 0.8 * unit(rng);
    const double turn = 2.0 * std::numbers::pi * unit(rng);
    double amplitude[3], phase[3];
    for (int k = 0; k < 3; ++k) {
        amplitude[k] = 0.25 / (k + 2) * unit(rng);
        phase[k] = 2.0 * std::numbers::pi * unit(rng);
    }
    const double perimeter = std::numbers::pi * radius * (1.0 + stretch);
    const int count = std::clamp(static_cast<int>(std::round(perimeter / 0.05)), 20, 80);
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * std::numbers::pi * i / count;
        double r = radius;
        for (int k = 0; k < 3; ++k)
            r *= 1.0 + amplitude[k] * std::cos((k + 2) * t + phase[k]);
        const double u = r * std::cos(t) * stretch, v = r * std::sin(t);
        stroke.xs.push_back(static_cast<float>(cx + std::cos(turn) * u - std::sin(turn) * v));
        stroke.ys.push_back(static_cast<float>(cy + std::sin(turn) * u + std::cos(turn) * v));
    }
}

FixtureSketch randomSketch(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    FixtureSketch sketch;
    sketch.resolution = std::uniform_int_distribution<std::int32_t>(20, 60)(rng);
    const int strokes = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int s = 0; s < strokes; ++s) {
        FixtureStroke stroke;
        appendRandomOutline(stroke, rng);
        stroke.mode = std::uniform_int_distribution<std::int32_t>(0, 3)(rng);
        if (unit(rng) < 0.35) {
            stroke.mirrorAxis = std::uniform_int_distribution<std::int32_t>(0, 2)(rng);
            stroke.mirrorPlane = static_cast<float>(std::round(20.0 * unit(rng) - 10.0) / 100.0);
        }
        if (unit(rng) < 0.3)
            stroke.depthOffset = static_cast<float>(std::round(40.0 * unit(rng) - 20.0) / 100.0);
        sketch.strokes.push_back(std::move(stroke));
    }
    return sketch;
}

// The seeds to try: ORVENNA_SURFACE_SKETCHES (default 60, 6 under the sanitizers)
// from 20000 on, then two whose sketches meet collapses that would fold (among the
// first sixty only sliver flips do).
std::vector<unsigned> sketchSeeds() {
#if defined(__SANITIZE_ADDRESS__)
    int count = 6;
#else
    int count = 60;
#endif
    if (const char* text = std::getenv("ORVENNA_SURFACE_SKETCHES")) count = std::atoi(text);
    std::vector<unsigned> seeds;
    for (int i = 0; i < count; ++i)
        seeds.push_back(20000u + static_cast<unsigned>(i));
    seeds.push_back(30159u);
    seeds.push_back(32902u);
    return seeds;
}

// Builds the sketch at both levels and returns what is not closed, empty when all is.
std::string buildAndCheck(const FixtureSketch& sketch) {
    resetCrtRand();
    Scene scene;
    testing_support::loadSketch(scene, sketch);
    std::string fault = surfaceFault(scene.gatherMesh(true), "preview");
    if (!fault.empty()) return fault;
    scene.buildAll();
    return surfaceFault(scene.gatherMesh(true), "final");
}

TEST(ClosedSurfaces, RandomSketchesAreClosedAtThePreviewAndTheFinalLevel) {
    std::int32_t refusedCollapses = 0;
    std::int32_t refusedFlips = 0;
    for (const unsigned seed : sketchSeeds()) {
        const FixtureSketch sketch = randomSketch(seed);
        DecimationWatch watch;
        const std::string fault = buildAndCheck(sketch);
        if (gWeldFault)
            std::cout << "seed " << seed << ": " << gWeldFault->stage << ": " << gWeldFault->account << "\n";
        ASSERT_TRUE(fault.empty()) << "the sketch of seed " << seed << " is not closed at the " << fault
                                   << "\nthe sketch:\n"
                                   << testing_support::sketchJson(sketch);
        refusedCollapses += gRefusedCollapses;
        refusedFlips += gRefusedFlips;
    }
    EXPECT_GT(refusedCollapses, 0) << "no sketch met a collapse that would fold";
    EXPECT_GT(refusedFlips, 0) << "no sketch met a sliver flip that would fold";
}

// Where a carved solid nearly pinches (two sheets of its surface within 1e-4 of one
// point), the decimation once moved vertices of the two sheets into one another's
// reach, and the weld of coincident vertices that ends every decimation merged them
// into an edge of four faces ("1 edge with more than two faces, 1 repeated face").
// Those moves made faces of the two sheets meet; now that the decimation refuses such
// moves, the sheets stay apart and every stage leaves a closed surface.
TEST(ClosedSurfaces, NearlyTouchingSheetsStayApartThroughTheCoincidentVertexWeld) {
    const FixtureSketch sketch = randomSketch(20165u);
    DecimationWatch watch;
    EXPECT_EQ(buildAndCheck(sketch), "");
    EXPECT_FALSE(gFirstFault) << gFirstFault->stage << ": " << gFirstFault->account;
    EXPECT_FALSE(gWeldFault) << gWeldFault->stage << ": " << gWeldFault->account;
    resetCrtRand();
    Scene scene;
    testing_support::loadSketch(scene, sketch);
    scene.buildAll();
    EXPECT_TRUE(testing_support::selfIntersections(scene.gatherMesh(true)).empty());
}

// ---- no final surface crosses itself

// A small sketch of one to three strokes with every setting that shapes the solid
// drawn at random: outline, combine mode, mirror, depth offset and scale, tilt and
// thickness, at a resolution of 20 to 80 cells per unit.
FixtureSketch randomSmallSketch(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    FixtureSketch sketch;
    sketch.resolution = std::uniform_int_distribution<std::int32_t>(20, 80)(rng);
    const int strokes = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int s = 0; s < strokes; ++s) {
        FixtureStroke stroke;
        appendRandomOutline(stroke, rng);
        // Shrunk to a third around the origin: small solids, small lattices.
        for (float& x : stroke.xs)
            x /= 3.0f;
        for (float& y : stroke.ys)
            y /= 3.0f;
        stroke.mode = std::uniform_int_distribution<std::int32_t>(0, 3)(rng);
        auto chance = [&](double p) { return unit(rng) < p; };
        auto hundredths = [&](double lo, double hi) {
            return static_cast<float>(std::round(100.0 * (lo + (hi - lo) * unit(rng))) / 100.0);
        };
        if (chance(0.3)) {
            stroke.mirrorAxis = std::uniform_int_distribution<std::int32_t>(0, 2)(rng);
            stroke.mirrorPlane = hundredths(-0.05, 0.05);
        }
        if (chance(0.3)) stroke.depthOffset = hundredths(-0.08, 0.08);
        if (chance(0.3)) stroke.depthScale = hundredths(0.4, 1.8);
        if (chance(0.3)) {
            stroke.tiltX = hundredths(-0.6, 0.6);
            stroke.tiltY = hundredths(-0.6, 0.6);
        }
        if (chance(0.3)) stroke.thickness = hundredths(0.0, 0.1);
        sketch.strokes.push_back(std::move(stroke));
    }
    return sketch;
}

// ORVENNA_CROSSING_SKETCHES sketches (default 300, 20 under the sanitizers; the full
// run is 3000) from seed 50000 on.
int crossingSketchCount() {
#if defined(__SANITIZE_ADDRESS__)
    int count = 20;
#else
    int count = 300;
#endif
    if (const char* text = std::getenv("ORVENNA_CROSSING_SKETCHES")) count = std::atoi(text);
    return count;
}

TEST(ClosedSurfaces, NoFinalSurfaceOfRandomSketchesCrossesItself) {
    const int count = crossingSketchCount();
    int built = 0;
    std::int64_t triangles = 0;
    std::int32_t refused = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = 50000u + static_cast<unsigned>(i);
        const FixtureSketch sketch = randomSmallSketch(seed);
        resetCrtRand();
        Scene scene;
        DecimationWatch watch;
        testing_support::loadSketch(scene, sketch);
        scene.buildAll();
        const DisplayMesh& mesh = scene.gatherMesh(true);
        refused += gRefusedCollapses + gRefusedFlips;
        if (mesh.triangles.empty()) continue;
        ++built;
        triangles += static_cast<std::int64_t>(mesh.triangles.size());
        const auto pairs = testing_support::selfIntersections(mesh);
        ASSERT_TRUE(pairs.empty()) << "the final surface of seed " << seed << " has " << pairs.size()
                                   << " pairs of faces that cross, the first " << pairs[0].first << " and "
                                   << pairs[0].second << "\nthe sketch:\n"
                                   << testing_support::sketchJson(sketch);
    }
    std::cout << count << " sketches, " << built << " with a final surface, " << triangles
              << " triangles in all, " << refused << " collapses and flips refused\n";
    EXPECT_GT(built, count / 2) << "most sketches must give a surface";
}

// ---- the decimation on marching-cubes surfaces, against its plain form

std::vector<DisplayMesh>* gDecimationInputs = nullptr;

void recordDecimationInput(DecimationStage stage, std::int32_t) {
    if (stage == DecimationStage::loaded && gDecimationInputs != nullptr)
        gDecimationInputs->push_back(workingMeshCopy());
}

TEST(ClosedSurfaces, DecimationOfEverySurfaceOfRandomSketchesEqualsThePlainDecimation) {
#if defined(__SANITIZE_ADDRESS__)
    const unsigned count = 3;
#else
    const unsigned count = 12;
#endif
    std::vector<DisplayMesh> inputs;
    for (unsigned seed = 20000u; seed < 20000u + count; ++seed) {
        gDecimationInputs = &inputs;
        setDecimationFaultHook(recordDecimationInput);
        buildAndCheck(randomSketch(seed));
        setDecimationFaultHook(nullptr);
        gDecimationInputs = nullptr;
    }
    ASSERT_GT(inputs.size(), count);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("surface " + std::to_string(i) + " of " + std::to_string(inputs[i].triangles.size()) +
                     " triangles");
        DisplayMesh plain = inputs[i];
        decimatePlain(plain, 0.4);
        DisplayMesh fast = inputs[i];
        decimate(fast, 0.4);
        EXPECT_EQ(fast.triangles, plain.triangles);
        EXPECT_TRUE(testing_support::samePositionBits(fast.positions, plain.positions));
    }
}

} // namespace
} // namespace orvenna
