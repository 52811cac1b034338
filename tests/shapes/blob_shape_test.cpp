#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

#include "control/thread_pool.h"
#include "control/work_limit.h"
#include "field/shape_journal.h"
#include "geometry/crt_rand.h"
#include "polygonise/polygonise.h"
#include "shapes/blob_shape.h"
#include "support/mesh_checks.h"
#include "support/outlines.h"

namespace orvenna {
namespace {

using testing_support::circleOutline;

// Lattice spacing in which the tolerances are expressed: 0.025, so 1.5 cells is 0.0375.
constexpr double kCell = 1.0 / 40;

// Number of connected pieces of a triangle mesh (through shared vertices).
int componentCount(const DisplayMesh& mesh) {
    // Union-find: a vertex starts as its own root, and a triangle merges the sets of its three
    // corners.
    std::vector<int> parent(mesh.positions.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Re-pointing visited vertices straight at the root keeps later searches short. The lambda
    // calls itself by name, which needs a std::function and not auto.
    std::function<int(int)> find = [&](int v) { return parent[v] == v ? v : parent[v] = find(parent[v]); };
    for (const Triangle& t : mesh.triangles) {
        parent[find(t.a)] = find(t.b);
        parent[find(t.b)] = find(t.c);
    }
    std::vector<bool> root(mesh.positions.size(), false);
    int count = 0;
    // Roots are counted through the triangles, so a vertex that no triangle uses adds no piece and
    // an empty mesh gives 0.
    for (const Triangle& t : mesh.triangles) {
        const int r = find(t.a);
        if (!root[r]) {
            root[r] = true;
            ++count;
        }
    }
    return count;
}

TEST(BlobShape, CircleBecomesOneClosedSphereLikeSolid) {
    resetCrtRand();
    BlobShape blob;
    blob.setStroke(circleOutline(0.5));
    const DisplayMesh& mesh = blob.mesh();
    ASSERT_FALSE(mesh.triangles.empty());
    const auto report = testing_support::manifoldReport(mesh.triangles);
    EXPECT_EQ(report.openEdges, 0u);
    EXPECT_EQ(report.crowdedEdges, 0u);
    // A single sphere has 2, two separate spheres 4 and a torus 0. A sphere beside a torus would
    // also sum to 2, which is why the pieces are counted too.
    EXPECT_EQ(report.eulerCharacteristic, 2);
    EXPECT_EQ(componentCount(mesh), 1);

    Box3 box;
    box.addPoints(mesh.positions);
    // The silhouette along z follows the stroke within about a lattice cell.
    EXPECT_NEAR(box.min.x, -0.5, 1.5 * kCell);
    EXPECT_NEAR(box.max.x, 0.5, 1.5 * kCell);
    EXPECT_NEAR(box.min.y, -0.5, 1.5 * kCell);
    EXPECT_NEAR(box.max.y, 0.5, 1.5 * kCell);
    // The box tests the extent along the axes alone. This bounds the distance of a vertex from the
    // z axis by 0.5375, so a bulge on the diagonal fails as well.
    for (const Vec3& p : mesh.positions) EXPECT_LT(std::hypot(p.x, p.y), 0.5 + 1.5 * kCell);
    // Symmetric about z = 0, and rounded: its depth in proportion to its width.
    EXPECT_NEAR(box.min.z, -box.max.z, kCell);
    // For radius 0.5 the half depth must lie between 0.1 and 0.4: neither a flat disc nor a full
    // ball.
    EXPECT_GT(box.max.z, 0.2 * 0.5);
    EXPECT_LT(box.max.z, 0.8 * 0.5);
}

TEST(BlobShape, PreviewAndFinalSurfaceAreTheSame) {
    BlobShape blob;
    blob.setStroke(circleOutline(0.4));
    const std::size_t triangles = blob.mesh().triangles.size();
    EXPECT_EQ(blob.level(), 1);
    // mesh() stops at level 1, so the final level has to be asked for. The count is taken before
    // that, because the reference from mesh() may show a different surface afterwards.
    blob.ensureLevel(2);
    EXPECT_EQ(blob.level(), 2);
    EXPECT_EQ(blob.mesh().triangles.size(), triangles);
}

TEST(BlobShape, ThinRectangleGivesThinSolidAndYOneSolidWithThreeLimbs) {
    BlobShape thin;
    thin.setStroke(testing_support::thinRectangleOutline());
    Box3 t;
    t.addPoints(thin.mesh().positions);
    ASSERT_TRUE(t.isValid());
    EXPECT_GT(t.max.x - t.min.x, 1.4);
    EXPECT_LT(t.max.z - t.min.z, 0.2);

    BlobShape y;
    y.setStroke(testing_support::yOutline());
    const DisplayMesh& mesh = y.mesh();
    EXPECT_EQ(componentCount(mesh), 1);
    bool stem = false, left = false, right = false;
    // One vertex inside a limb's region sets its flag. The component count alone would still be 1
    // for a solid that had lost a limb.
    for (const Vec3& p : mesh.positions) {
        stem = stem || p.y < -0.6;
        left = left || (p.x < -0.4 && p.y > 0.4);
        right = right || (p.x > 0.4 && p.y > 0.4);
    }
    EXPECT_TRUE(stem && left && right) << "the solid reaches into all three limbs";
}

TEST(BlobShape, FewDistinctPointsGiveNoSurface) {
    BlobShape blob;
    // Corners of a square of side 0.01, less than half a lattice cell.
    blob.setStroke({Vec3(0, 0, 0), Vec3(0.01, 0, 0), Vec3(0, 0.01, 0), Vec3(0.01, 0.01, 0)});
    EXPECT_TRUE(blob.mesh().positions.empty());
    std::vector<Vec3> c;
    std::vector<float> r;
    // Asked after mesh(), since the spheres are found during the build; before it, an empty list
    // would prove nothing.
    blob.exportSpheres(c, r);
    EXPECT_TRUE(c.empty());
}

TEST(BlobShape, FieldFarOutsideTheBoxIsEmptySpace) {
    BlobShape blob;
    blob.setStroke(circleOutline(0.5));
    // Empty space has exactly this value, hence equality and no tolerance.
    EXPECT_EQ(blob.valueAt(Vec3(3, 0, 0)), -0.5);
    EXPECT_GT(blob.valueAt(Vec3(0, 0, 0)), 0.0);
}

TEST(BlobShape, ReliefRasterSizedToTheStroke) {
    const struct {
        double width;
        int expected;
    } rows[] = {{0.01, 4}, {1.0, 284}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        BlobShape blob;
        // A triangle with two equal legs has a square bounding box, so both raster sides must
        // agree. The second width is 100 times the first but 284 is only 71 times 4, so the size
        // is no plain multiple of the width.
        blob.setStroke({Vec3(0, 0, 0), Vec3(row.width, 0, 0), Vec3(row.width, row.width, 0)});
        EXPECT_EQ(blob.reliefWidth(), row.expected);
        EXPECT_EQ(blob.reliefHeight(), row.expected);
        EXPECT_FALSE(blob.hasRelief());
    }
}

TEST(BlobShape, PaintedReliefMovesTheFrontSurfaceAndSurvivesRedrawing) {
    BlobShape blob;
    resetCrtRand();
    blob.setStroke(circleOutline(0.5));
    Box3 before;
    before.addPoints(blob.mesh().positions);
    const double plainAt0475 = blob.valueAt(Vec3(0.1, 0.05, 0.175));
    const double plainAt0 = blob.valueAt(Vec3(0.1, 0.05, 0.0));

    // One float per pixel. The raster size follows from the stroke, so it can be read only once
    // the stroke is set.
    std::vector<float> ones(static_cast<std::size_t>(blob.reliefWidth() * blob.reliefHeight()), 1.0f);
    resetCrtRand(); // the rebuild draws the same triangulation jitter
    blob.setReliefValues(ones.data());
    ASSERT_TRUE(blob.hasRelief());
    Box3 after;
    after.addPoints(blob.mesh().positions);
    // With relief 1 and factor 0.025 the field at depth z is the plain field at z - 0.025,
    // and the front surface moves out by 0.025 (within the lattice's resolution).
    EXPECT_NEAR(blob.valueAt(Vec3(0.1, 0.05, 0.2)), plainAt0475, 1e-6);
    // Here 0.01 - 0.025 would pass the middle plane. The shift stops at z = 0, so the field equals
    // the plain one at depth 0 and not at -0.015.
    EXPECT_NEAR(blob.valueAt(Vec3(0.1, 0.05, 0.01)), plainAt0, 1e-6);
    EXPECT_NEAR(after.max.z - before.max.z, 0.025, 0.01);
    EXPECT_NEAR(after.min.z - before.min.z, -0.025, 0.01);

    blob.setStroke(circleOutline(0.45));
    EXPECT_TRUE(blob.hasRelief()) << "painted values survive a redrawn outline";
    // Sized anew, because the smaller stroke may have changed the raster.
    std::vector<float> image(static_cast<std::size_t>(blob.reliefWidth() * blob.reliefHeight()));
    blob.reliefImage(image.data());
    // Row-major index of the centre pixel; for 284 by 284 it is 142 * 284 + 142 = 40470. The
    // centre lies far from the outline, which the image marks with 2.
    const std::size_t middle =
        static_cast<std::size_t>(blob.reliefHeight() / 2 * blob.reliefWidth() + blob.reliefWidth() / 2);
    EXPECT_FLOAT_EQ(image[middle], 1.0f);
}

TEST(BlobShape, ReliefImageMarksTheOutlineWhereNothingIsPainted) {
    BlobShape blob;
    blob.setStroke(circleOutline(0.5));
    // Prefilled with a value that the image does not use: if a pixel were left unwritten, marks
    // and zeros would no longer add up to the image size.
    std::vector<float> image(static_cast<std::size_t>(blob.reliefWidth() * blob.reliefHeight()), -7.0f);
    blob.reliefImage(image.data());
    const auto marks = std::count(image.begin(), image.end(), 2.0f);
    const auto zeros = std::count(image.begin(), image.end(), 0.0f);
    EXPECT_GE(marks, 40);
    EXPECT_EQ(marks + zeros, static_cast<long>(image.size()));
    EXPECT_FALSE(blob.hasRelief()) << "the image is drawn on a copy";
}

TEST(BlobShape, OutlineWhoseReliefOrLatticePassesTheWorkLimitIsRefused) {
    resetCrtRand();
    BlobShape blob;
    blob.setStroke(circleOutline(0.3));
    blob.mesh();
    const std::int32_t width = blob.reliefWidth();
    // One coordinate at 1001: a raster of 282 thousand by 284 pixels.
    const std::vector<Vec3> far = {Vec3(0, 0, 0), Vec3(1001, 0, 0), Vec3(0, 1, 0)};
    // About 80 million pixels, refused by setStroke() itself. The refusal has to come before any
    // state changes, as the checks below find the old raster, level and stroke in place.
    EXPECT_THROW(blob.setStroke(far), WorkLimitExceeded);
    EXPECT_EQ(blob.reliefWidth(), width) << "the blob keeps its outline and raster";
    EXPECT_EQ(blob.level(), kLevelPreview);
    std::vector<Vec3> kept;
    blob.stroke(kept);
    EXPECT_EQ(kept, circleOutline(0.3));

    // A circle of radius 5 (16 points): a raster of 7.9 million pixels, but a lattice
    // of 141 million nodes, refused when the surface is built.
    std::vector<Vec3> wide;
    for (const Vec3& p : circleOutline(5.0, 16)) wide.push_back(p);
    blob.setStroke(wide);
    EXPECT_THROW(blob.mesh(), WorkLimitExceeded);
    EXPECT_EQ(blob.level(), kLevelNothing);
}

TEST(BlobShape, ReliefFactorSettersKeepTolerance) {
    BlobShape blob;
    blob.setStroke(circleOutline(0.5));
    blob.mesh();
    // The step of 5e-8 is well above the float spacing near 0.025 (about 2e-9), so the argument
    // really differs from the stored factor.
    blob.setFrontRelief(0.025f + 5e-8f);
    EXPECT_EQ(blob.level(), 1) << "below 1e-7 nothing happens";
    blob.setFrontRelief(NAN);
    // Covers both calls: neither the nearly equal value nor the NaN was stored.
    EXPECT_EQ(blob.frontRelief(), 0.025f);
    blob.setBackRelief(0.05f);
    EXPECT_EQ(blob.level(), 0);
    EXPECT_EQ(blob.backRelief(), 0.05f);
}

TEST(BlobShape, SameStrokeGivesBitIdenticalSurfaceWithTheGeneratorReset) {
    auto build = [] {
        // Reset inside the lambda, so both builds start from the same generator state.
        resetCrtRand();
        BlobShape blob;
        blob.setStroke(testing_support::starOutline());
        return blob.mesh().positions;
    };
    const auto first = build();
    const auto second = build();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_TRUE(first[i] == second[i]) << i;
}

template <class T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // Stricter than ==, as 0.0 and -0.0 differ in their bytes. Empty vectors are handled first
    // because their data() may be null, which memcmp must not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A random closed outline: a wobbly star around a random centre, with repeated points
// and straight runs, or (now and then) a nearly collapsed one; points may leave z = 0.
std::vector<Vec3> randomOutline(std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 6 + static_cast<int>(rng() % 70);
    // One outline in nine on average is tiny, with radius 0.002; the others range from 0.15 to
    // 0.75.
    const double radius = rng() % 9 == 0 ? 0.002 : 0.15 + 0.6 * unit(rng);
    const Vec3 centre(unit(rng) - 0.5, unit(rng) - 0.5, rng() % 4 == 0 ? 0.4 * (unit(rng) - 0.5) : 0.0);
    const double wobble = 0.5 * unit(rng);
    std::vector<Vec3> points;
    for (int t = 0; t < n; ++t) {
        const double a = 2 * M_PI * t / n;
        // The radius shrinks by at most half while the angle keeps growing, so the points go round
        // the centre once. The loop ends before a full turn, leaving the outline's closing edge
        // implied.
        const double r = radius * (1.0 - wobble * unit(rng));
        points.push_back(centre + Vec3(r * std::cos(a), r * std::sin(a), 0.0));
        if (rng() % 7 == 0) points.push_back(points.back()); // a repeated point
    }
    return points;
}

TEST(BlobShape, SurfaceFromTheMonotoneColumnShortcutEqualsEveryNodeSampledBitForBit) {
    std::mt19937 rng(1616);
    int surfaces = 0, shortcuts = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Vec3> outline = randomOutline(rng);
        const std::int32_t resolution = 20 + static_cast<std::int32_t>(rng() % 41);
        BlobShape blob;
        resetCrtRand();
        blob.setStroke(outline);
        blob.setResolution(resolution);
        // A copy, taken before the blob is sampled again for the plain mesh.
        const DisplayMesh built = blob.mesh();
        // An outline off z = 0 gives centres off it, and the plain sampling.
        const bool flat =
            std::all_of(outline.begin(), outline.end(), [](const Vec3& p) { return p.z == 0.0; });
        // Checked in one direction only: a flat outline must allow the shortcut, while nothing is
        // demanded of the others.
        if (flat) EXPECT_TRUE(blob.columnsMonotone()) << "no relief and every centre at z = 0";
        if (blob.columnsMonotone()) ++shortcuts;
        DisplayMesh plain;
        polygoniseShapePlain(blob, blob.builtBox(), plain);
        EXPECT_TRUE(sameBytes(built.positions, plain.positions));
        EXPECT_TRUE(sameBytes(built.triangles, plain.triangles));
        if (!built.triangles.empty()) ++surfaces;
    }
    // Two empty meshes also compare equal, so these minimums keep the 24 rounds from passing
    // without enough real surfaces or shortcuts.
    EXPECT_GE(surfaces, 15);
    EXPECT_GE(shortcuts, 12);
}

TEST(BlobShape, PaintedReliefTurnsTheMonotoneColumnShortcutOff) {
    BlobShape blob;
    resetCrtRand();
    blob.setStroke(circleOutline(0.5));
    blob.mesh();
    EXPECT_TRUE(blob.columnsMonotone());
    std::vector<float> values(static_cast<std::size_t>(blob.reliefWidth() * blob.reliefHeight()), 0.0f);
    // A single painted pixel among zeros is enough to lose the shortcut. The mesh() call below
    // rebuilds before the flag is read.
    values[values.size() / 2] = 0.5f;
    blob.setReliefValues(values.data());
    ASSERT_TRUE(blob.hasRelief());
    blob.mesh();
    EXPECT_FALSE(blob.columnsMonotone()) << "relief moves |z| by a different amount per column";
}

// The outline's samples projected by reading the field directly, three difference
// reads at once, on four threads, against the plain projection through Shape::sample
// on one: random outlines (some dense enough for the threads, some on lattice nodes so
// that the samples snap, some off z = 0, some with painted relief) give the same
// surface and the same field (read through the warp fitted to the targets) bit for bit.
TEST(BlobShape, OutlineProjectionGivesThePlainProjectionBitForBit) {
    struct ThreadSetting {
        ThreadSetting() { setThreadCount(4); }
        ~ThreadSetting() { setThreadCount(0); }
    } threads;
    std::mt19937 rng(2929);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int surfaces = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        std::vector<Vec3> outline = randomOutline(rng);
        const std::int32_t resolution = 20 + static_cast<std::int32_t>(rng() % 41);
        const int kind = round % 4;
        if (kind == 1) {
            // Dense: every edge cut into 40 pieces (over 2,048 samples).
            std::vector<Vec3> dense;
            for (std::size_t j = 0; j < outline.size(); ++j)
                for (int t = 0; t < 40; ++t)
                    dense.push_back(outline[j] + (outline[(j + 1) % outline.size()] - outline[j]) * (t / 40.0));
            outline = dense;
        } else if (kind == 2) {
            // On lattice nodes: samples and some midpoints snap.
            for (Vec3& p : outline)
                p = Vec3(std::round(p.x * resolution) / resolution, std::round(p.y * resolution) / resolution, 0.0);
        }
        BlobShape plain, fast;
        plain.setPlainOutlineProjection(true);
        for (BlobShape* blob : {&plain, &fast}) {
            blob->setStroke(outline);
            blob->setResolution(resolution);
        }
        if (kind == 3) {
            std::vector<float> values(static_cast<std::size_t>(plain.reliefWidth() * plain.reliefHeight()));
            for (float& v : values) v = static_cast<float>(unit(rng) < 0.3 ? unit(rng) - 0.5 : 0.0);
            plain.setReliefValues(values.data());
            fast.setReliefValues(values.data());
        }
        resetCrtRand();
        const DisplayMesh expected = plain.mesh();
        resetCrtRand();
        const DisplayMesh actual = fast.mesh();
        EXPECT_TRUE(sameBytes(expected.positions, actual.positions));
        EXPECT_TRUE(sameBytes(expected.triangles, actual.triangles));
        if (!expected.triangles.empty()) ++surfaces;
        const Box3 box = plain.builtBox();
        for (int k = 0; k < 200 && box.isValid(); ++k) {
            const Vec3 p(box.min.x + (box.max.x - box.min.x) * unit(rng), box.min.y + (box.max.y - box.min.y) * unit(rng),
                         box.min.z + (box.max.z - box.min.z) * unit(rng));
            const double a = plain.sample(p), b = fast.sample(p);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof(double)), 0) << "at (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
    }
    EXPECT_GE(surfaces, 15);
}

} // namespace
} // namespace orvenna

namespace orvenna {
namespace {

// A command that changes a built blob's outline and then fails puts the blob back as a
// whole: its field too, not only its spheres and surface (a node above it samples it
// again after a later edit).
TEST(BlobShape, ARolledBackOutlineChangeAnswersWithTheEarlierField) {
    resetCrtRand();
    BlobShape blob;
    blob.setStroke(circleOutline(0.5));
    ASSERT_FALSE(blob.mesh().triangles.empty());
    std::vector<Vec3> points;
    for (int i = -6; i <= 6; ++i)
        for (int j = -6; j <= 6; ++j) points.emplace_back(0.1 * i, 0.1 * j, 0.05 * ((i + j) % 3));
    std::vector<double> before;
    for (const Vec3& p : points) before.push_back(blob.valueAt(p));

    std::vector<Vec3> other = circleOutline(0.25);
    for (Vec3& p : other) p.x += 0.3;
    std::size_t differing = 0;
    {
        ShapeJournal journal;
        blob.setStroke(other);
        ASSERT_FALSE(blob.mesh().triangles.empty());
        for (std::size_t i = 0; i < points.size(); ++i) differing += blob.valueAt(points[i]) != before[i];
        journal.rollback();
    }
    ASSERT_GT(differing, points.size() / 4); // the other outline's field is another field
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(blob.valueAt(points[i]), before[i]) << points[i].x << ", " << points[i].y;
}

} // namespace
} // namespace orvenna
