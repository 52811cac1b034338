#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

#include "control/call_control.h"
#include "control/work_limit.h"
#include "field/shape.h"
#include "geometry/internal_error.h"
#include "polygonise/marching_cubes_tables.h"
#include "polygonise/polygonise.h"
#include "support/mesh_checks.h"

namespace orvenna {
namespace {

TEST(GridIndex, RoundsWithToleranceAwayFromZero) {
    const struct {
        double x;
        int floor;
        int ceil;
    } rows[] = {
        {0.05, 2, 2},          {0.0500000001, 2, 2},   {0.0501, 2, 3},     {-0.0500000001, -2, -2},
        {-0.0501, -3, -2},     {0.0, 0, 0},            {0.026, 1, 2},      {-0.026, -2, -1},
        {0.075, 2, 3},         {-0.075, -3, -2}, // 0.075 / 0.025 is just below 3
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(gridIndexFloor(row.x, 40), row.floor);
        EXPECT_EQ(gridIndexCeil(row.x, 40), row.ceil);
    }
}

TEST(InterpolateEdgeVertex, SnapsMidpointsAndInterpolates) {
    const Vec3 a(0, 0, 0), b(1, 0, 0);
    EXPECT_EQ(interpolateEdgeVertex(0, a, 0.3, b, -0.3), Vec3(0.5, 0, 0));
    // The crossing of 0.7 .. -0.1 lies 7/8 of the way from the first corner (1/8 from
    // the second).
    EXPECT_DOUBLE_EQ(interpolateEdgeVertex(0, a, 0.7, b, -0.1).x, 0.875);
    EXPECT_EQ(interpolateEdgeVertex(0, a, 0.000009, b, -1), a) << "first corner within 1e-5";
    EXPECT_EQ(interpolateEdgeVertex(0, a, 1, b, -0.000009), b) << "second corner within 1e-5";
    EXPECT_EQ(interpolateEdgeVertex(0, a, 0.5, b, 0.500009), Vec3(0.5, 0, 0)) << "values within 1e-5";
    // The corner test comes before the equal-values test.
    EXPECT_EQ(interpolateEdgeVertex(0, a, 0.000001, b, 0.000002), a);
}

const Vec3 kUnitCell[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Every one of the 256 sign patterns gives the table's triangle count, vertices on the
// cell's edges only, and no degenerate triangle.
TEST(PolygoniseCell, EveryCubeIndexGivesItsTableTriangles) {
    for (int cube = 0; cube < 256; ++cube) {
        SCOPED_TRACE(cube);
        float values[8];
        for (int n = 0; n < 8; ++n) values[n] = (cube & (1 << n)) ? -0.5f : 0.5f;
        DisplayMesh mesh;
        EXPECT_EQ(polygoniseCell(kUnitCell, values, mesh), kTriangleCount[cube]);
        EXPECT_EQ(mesh.triangles.size(), kTriangleCount[cube]) << "no triangle lost to the weld";
        for (const Vec3& p : mesh.positions) {
            const int halves = (p.x == 0.5) + (p.y == 0.5) + (p.z == 0.5);
            const int ends = (p.x == 0 || p.x == 1) + (p.y == 0 || p.y == 1) + (p.z == 0 || p.z == 1);
            EXPECT_EQ(halves, 1);
            EXPECT_EQ(ends, 2);
        }
        for (const Triangle& t : mesh.triangles) {
            EXPECT_TRUE(t.a != t.b && t.b != t.c && t.a != t.c);
        }
    }
}

TEST(PolygoniseCell, ZeroCornerCountsOutsideAndDegenerateTrianglesAreWelded) {
    // A value of exactly 0 leaves its bit clear: with all other corners positive the
    // cube index is 0 and nothing is made.
    float allInsideButZero[8] = {0, 1, 1, 1, 1, 1, 1, 1};
    DisplayMesh empty;
    EXPECT_EQ(polygoniseCell(kUnitCell, allInsideButZero, empty), 0);
    EXPECT_TRUE(empty.positions.empty());

    // Corner 0 at exactly 0, every other corner negative: the one listed triangle has its
    // three vertices on the edges at corner 0; all snap onto that corner, merge, and the
    // degenerate triangle goes. The listed count is still returned.
    float values[8] = {0, -1, -1, -1, -1, -1, -1, -1};
    DisplayMesh mesh;
    EXPECT_EQ(polygoniseCell(kUnitCell, values, mesh), 1);
    EXPECT_TRUE(mesh.triangles.empty());
    // The merged vertex was referenced when the weld looked, so it stays (the weld of the
    // whole mesh drops it later).
    EXPECT_EQ(mesh.positions.size(), 1u);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        for (std::size_t j = i + 1; j < mesh.positions.size(); ++j)
            EXPECT_FALSE(mesh.positions[i] == mesh.positions[j]) << "coincident vertices stayed apart";
}

TEST(PolygoniseCell, AppendsAfterExistingVertices) {
    DisplayMesh mesh;
    mesh.positions = {Vec3(9, 9, 9)};
    float values[8] = {-1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(polygoniseCell(kUnitCell, values, mesh), 1);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.positions.size(), 4u);
    EXPECT_GE(mesh.triangles[0].a, 1);
    EXPECT_GE(mesh.triangles[0].b, 1);
    EXPECT_GE(mesh.triangles[0].c, 1);
}

// A node whose field is given by a function, for the polygoniser.
class FunctionShape : public Shape {
public:
    explicit FunctionShape(std::function<double(const Vec3&)> f) : f_(std::move(f)) {}
    double valueAt(const Vec3& p) override { return f_(p); }
    int samples = 0;
    double sampleCell(std::int32_t i, std::int32_t j, std::int32_t k) override {
        ++samples;
        return Shape::sampleCell(i, j, k);
    }

private:
    std::function<double(const Vec3&)> f_;
};

Box3 cube(double lo, double hi) {
    Box3 box;
    box.addPoint(Vec3(lo, lo, lo));
    box.addPoint(Vec3(hi, hi, hi));
    return box;
}

TEST(PolygoniseShape, SphereBecomesOneClosedSurface) {
    FunctionShape sphere([](const Vec3& p) { return 0.3 - length(p); });
    DisplayMesh mesh;
    polygoniseShape(sphere, cube(-0.4, 0.4), mesh);
    ASSERT_FALSE(mesh.triangles.empty());
    testing_support::expectClosedManifold(mesh);
    EXPECT_EQ(testing_support::manifoldReport(mesh.triangles).eulerCharacteristic, 2);
    for (const Vec3& p : mesh.positions) EXPECT_NEAR(length(p), 0.3, 0.025);
    // Lattice nodes -16 .. 16 on each axis, each sampled exactly once.
    EXPECT_EQ(sphere.samples, 33 * 33 * 33);
}

TEST(PolygoniseShape, UniformFieldsAndEmptyBoxesGiveNothing) {
    FunctionShape outside([](const Vec3&) { return -0.5; });
    FunctionShape inside([](const Vec3&) { return 0.0; });
    DisplayMesh mesh;
    mesh.positions = {Vec3()};
    polygoniseShape(outside, cube(-0.2, 0.2), mesh);
    EXPECT_TRUE(mesh.positions.empty());
    polygoniseShape(inside, cube(-0.2, 0.2), mesh);
    EXPECT_TRUE(mesh.positions.empty()) << "non-negative everywhere";
    FunctionShape sphere([](const Vec3& p) { return 0.3 - length(p); });
    polygoniseShape(sphere, Box3(), mesh);
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_EQ(sphere.samples, 0);
}

// Puts the work limit back when a test ends.
struct LimitRestorer {
    std::int32_t saved = workLimit();
    ~LimitRestorer() { setWorkLimit(saved); }
};

// A mesh with something in it, to see that a refused or failed polygonisation leaves it.
DisplayMesh earlierSurface() {
    DisplayMesh m;
    m.positions = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    m.triangles = {Triangle(0, 1, 2)};
    return m;
}

void expectEarlierSurface(const DisplayMesh& m) {
    EXPECT_EQ(m.positions, earlierSurface().positions);
    EXPECT_EQ(m.triangles, earlierSurface().triangles);
}

TEST(PolygoniseShape, LatticeAboveTheWorkLimitIsRefusedBeforeAnyNodeIsSampled) {
    const LimitRestorer restore;
    ASSERT_TRUE(setWorkLimit(1));
    FunctionShape sphere([](const Vec3& p) { return 0.3 - length(p); });
    DisplayMesh mesh = earlierSurface();
    // Nodes -50 .. 50 on each axis: 101^3 = 1030301, one million and a bit.
    EXPECT_THROW(polygoniseShape(sphere, cube(-1.25, 1.25), mesh), WorkLimitExceeded);
    EXPECT_EQ(sphere.samples, 0);
    expectEarlierSurface(mesh);
    // 99^3 = 970299 nodes pass.
    EXPECT_NO_THROW(polygoniseShape(sphere, cube(-1.225, 1.225), mesh));
    EXPECT_EQ(sphere.samples, 99 * 99 * 99);
}

TEST(PolygoniseShape, BoxesTheLatticeCannotHoldAreRefused) {
    const double inf = INFINITY;
    const struct {
        const char* name;
        Vec3 lo, hi;
    } rows[] = {
        {"beyond 2^31 cells on x", Vec3(0, 0, 0), Vec3(6e7, 0.1, 0.1)},
        {"a thin box far out on z", Vec3(0, 0, 3e7), Vec3(0.1, 0.1, 3e7 + 0.1)},
        {"an infinite corner", Vec3(0, 0, 0), Vec3(0.1, inf, 0.1)},
        {"a coordinate that is not a number", Vec3(NAN, 0, 0), Vec3(0.1, 0.1, 0.1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FunctionShape sphere([](const Vec3& p) { return 0.3 - length(p); });
        Box3 box;
        box.addPoint(row.lo);
        box.addPoint(row.hi);
        box.min = row.lo; // addPoint does not keep a NaN
        DisplayMesh mesh = earlierSurface();
        EXPECT_THROW(polygoniseShape(sphere, box, mesh), WorkLimitExceeded);
        EXPECT_EQ(sphere.samples, 0);
        expectEarlierSurface(mesh);
    }
}

TEST(PolygoniseShape, AFailureHalfWayLeavesTheMeshAsItWas) {
    int left = 5000;
    FunctionShape failing([&left](const Vec3& p) {
        if (--left == 0) throw std::runtime_error("no memory");
        return 0.3 - length(p);
    });
    DisplayMesh mesh = earlierSurface();
    EXPECT_THROW(polygoniseShape(failing, cube(-0.4, 0.4), mesh), std::runtime_error);
    expectEarlierSurface(mesh);
}

TEST(PolygoniseShape, ACancelledCallStopsWithinAStrideOfNodes) {
    const CancellableCall call;
    int evaluations = 0;
    FunctionShape sphere([&evaluations](const Vec3& p) {
        if (++evaluations == 100) requestCancel(); // as another thread would
        return 0.3 - length(p);
    });
    DisplayMesh mesh = earlierSurface();
    EXPECT_THROW(polygoniseShape(sphere, cube(-0.4, 0.4), mesh), CallCancelled);
    EXPECT_LE(sphere.samples, WorkMeter::kStride);
    expectEarlierSurface(mesh);
}

TEST(PolygoniseShape, BoxOnLatticePlanesAddsNoExtraLayer) {
    FunctionShape sphere([](const Vec3& p) { return 0.05 - length(p); });
    DisplayMesh mesh;
    polygoniseShape(sphere, cube(-0.1, 0.1), mesh); // exactly nodes -4 .. 4 at 40 per unit
    EXPECT_EQ(sphere.samples, 9 * 9 * 9);
}

// Bit for bit: positions, triangles and quads, compared as bytes.
template <class T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expectSameMeshBits(const DisplayMesh& actual, const DisplayMesh& expected) {
    EXPECT_TRUE(sameBytes(actual.positions, expected.positions));
    EXPECT_TRUE(sameBytes(actual.triangles, expected.triangles));
    EXPECT_TRUE(sameBytes(actual.quads, expected.quads));
}

// A field whose every lattice column (i, j) never grows with |z|: a random profile
// per column, some quantised into plateaus and exact zeros, some with a core of NaN or
// infinity, some whose zeros are tiny negatives (which become -0 as floats), all held
// at -0.5 from below.
double monotoneColumnField(const Vec3& p, std::uint32_t seed, std::int32_t n) {
    const auto i = static_cast<std::uint32_t>(std::lround(p.x * n));
    const auto j = static_cast<std::uint32_t>(std::lround(p.y * n));
    std::mt19937 rng(seed ^ (i * 73856093u) ^ (j * 19349663u));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double core = -0.3 + 0.9 * unit(rng);
    const double slope = 0.5 + 4.0 * unit(rng);
    const double levels[] = {0.0, 8.0, 64.0};
    const double q = levels[rng() % 3];
    const std::uint32_t special = rng() % 5;
    const double z = std::fabs(p.z);
    const double coreWidth = 0.1 * unit(rng);
    if (special == 1 && z < coreWidth) return std::nan("");
    if (special == 2 && z < coreWidth) return INFINITY;
    double v = core - slope * z;
    if (q > 0) v = std::floor(v * q) / q;
    if (special == 3 && v == 0.0) return -1e-60;
    return v < -0.5 ? -0.5 : v;
}

TEST(PolygoniseShape, MonotoneColumnShortcutGivesTheMeshOfEveryNodeBitForBit) {
    std::mt19937 rng(16);
    std::uniform_real_distribution<double> coordinate(-0.6, 0.6);
    int surfaces = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::uint32_t seed = rng();
        const std::int32_t n = 10 + static_cast<std::int32_t>(rng() % 30);
        Box3 box;
        box.addPoint(Vec3(coordinate(rng), coordinate(rng), coordinate(rng)));
        box.addPoint(Vec3(coordinate(rng), coordinate(rng), coordinate(rng)));
        // Some boxes wholly above or below the middle, some one or two layers thick.
        if (round % 6 == 1) box.min.z = 0.05 + 0.1 * (round % 4), box.max.z = box.min.z + 0.4;
        if (round % 6 == 2) box.max.z = -0.05 - 0.1 * (round % 4), box.min.z = box.max.z - 0.4;
        if (round % 6 == 3) box.max.z = box.min.z;
        if (round % 6 == 4) box.max.z = box.min.z + 1.0 / n;
        FunctionShape fast([=](const Vec3& p) { return monotoneColumnField(p, seed, n); });
        FunctionShape plain([=](const Vec3& p) { return monotoneColumnField(p, seed, n); });
        fast.setResolution(n);
        plain.setResolution(n);
        DisplayMesh a, b;
        polygoniseShape(fast, box, a, LatticeField::monotoneColumns);
        polygoniseShapePlain(plain, box, b);
        expectSameMeshBits(a, b);
        if (!b.triangles.empty()) ++surfaces;
    }
    // Most rounds have a surface to compare (the others are boxes without cells).
    EXPECT_GE(surfaces, 35);
}

TEST(PolygoniseShape, MonotoneColumnShortcutSamplesOnlyNearTheSurface) {
    // The sphere's field never grows with |z| along a column, also as rounded.
    FunctionShape fast([](const Vec3& p) { return 0.3 - length(p); });
    FunctionShape plain([](const Vec3& p) { return 0.3 - length(p); });
    DisplayMesh a, b;
    polygoniseShape(fast, cube(-0.4, 0.4), a, LatticeField::monotoneColumns);
    polygoniseShapePlain(plain, cube(-0.4, 0.4), b);
    ASSERT_FALSE(a.triangles.empty());
    expectSameMeshBits(a, b);
    EXPECT_EQ(plain.samples, 33 * 33 * 33);
    EXPECT_LT(fast.samples, plain.samples / 3);
}

TEST(PolygoniseShape, MonotoneColumnShortcutOnBoxesOneAndTwoNodesDeep) {
    // A box one node deep has no cells: the shortcut is not taken, every node is read
    // once as on the plain path and nothing comes out. Two nodes deep it is taken, and
    // the mesh is the plain one. The column (0.3 - |(x, y)|) - 2|z| is inside on a disc
    // of columns, so each layer mixes inside and outside nodes.
    const auto field = [](const Vec3& p) { return 0.3 - std::hypot(p.x, p.y) - 2.0 * std::fabs(p.z); };
    const struct {
        std::int32_t k0, k1; // the layers of the box, at 40 nodes per unit
    } boxes[] = {
        {0, 0},   // the middle layer alone
        {2, 2},   // one layer above it
        {-3, -3}, // one layer below it
        {0, 1},   // the middle and the layer above
        {-1, 0},  // the layer below and the middle
        {2, 3},   // two layers above
        {-4, -3}, // two layers below
    };
    const double h = 1.0 / 40;
    for (const auto& c : boxes) {
        SCOPED_TRACE(c.k0);
        const std::int32_t depth = c.k1 - c.k0 + 1;
        Box3 box;
        box.addPoint(Vec3(-0.4, -0.4, h * c.k0));
        box.addPoint(Vec3(0.4, 0.4, h * c.k1));
        FunctionShape fast(field), plain(field);
        DisplayMesh a, b;
        polygoniseShape(fast, box, a, LatticeField::monotoneColumns);
        polygoniseShapePlain(plain, box, b);
        expectSameMeshBits(a, b);
        EXPECT_EQ(plain.samples, 33 * 33 * depth);
        if (depth == 1) {
            EXPECT_TRUE(b.triangles.empty());
            EXPECT_EQ(fast.samples, plain.samples);
        } else {
            EXPECT_FALSE(b.triangles.empty());
        }
    }
}

TEST(PolygoniseShape, AColumnInsideBelowTheMiddleButNotAtItIsRefused) {
    // Inside just below z = 0 (the layer k = -1) but not at it: the promise of
    // monotone columns is broken where the searches look, and the shortcut says so
    // instead of guessing.
    FunctionShape below([](const Vec3& p) { return p.z < -0.01 && p.z > -0.04 ? 0.5 : -0.5; });
    DisplayMesh mesh;
    EXPECT_THROW(polygoniseShape(below, cube(-0.4, 0.4), mesh, LatticeField::monotoneColumns), InternalError);
}

} // namespace
} // namespace orvenna
