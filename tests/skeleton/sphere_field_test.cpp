#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "field/shape.h"
#include "skeleton/sphere_field.h"
#include "support/function_shape.h"

namespace orvenna {
namespace {

using testing_support::FunctionShape;

TEST(SphereField, SupportConstantIsTheEighthRootBlend) {
    EXPECT_NEAR(kSphereSupport(), 12.048779707016793, 1e-12);
    // A falloff of (1 - d2 / S) to the eighth power equals one half at squared distance d2 = 1
    // exactly when S = 1 / (1 - 2^(-1/8)). That places the surface of a lone sphere of weight 1 at
    // distance 1.
    EXPECT_NEAR(kSphereSupport(), 1.0 / (1.0 - std::pow(2.0, -0.125)), 1e-12);
    EXPECT_EQ(kSphereSupport(), kSphereSupport());
}

TEST(SphereField, LoneCentreIsHalfAtCentreZeroAtItsRadiusAndEmptyBeyondSupport) {
    const std::vector<Vec3> centres{{0, 0, 0}};
    const std::vector<float> weights{1.0f};
    const double reach = std::sqrt(kSphereSupport());
    const struct {
        const char* name;
        Vec3 p;
        double level;
        // A tolerance of 0 demands the exact value. The rows on the surface need a little room for
        // rounding.
        double tolerance;
    } rows[] = {
        {"at the centre", {0, 0, 0}, 0.5, 0},
        {"distance 1 along x", {1, 0, 0}, 0, 1e-12},
        {"distance 1 off the axes", {0.6, 0, -0.8}, 0, 1e-12},
        {"at the support radius", {reach, 0, 0}, -0.5, 0},
        {"just beyond the support", {0, 3.48, 0}, -0.5, 0},
        {"far away", {10, 10, 10}, -0.5, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(sphereFieldLevel(centres, weights, row.p), row.level, row.tolerance);
        EXPECT_EQ(sphereFieldSum(centres, weights, row.p), sphereFieldLevel(centres, weights, row.p) + 0.5);
    }
    // Inside the radius positive, between radius and support negative but above -0.5.
    EXPECT_GT(sphereFieldLevel(centres, weights, {0.9, 0, 0}), 0);
    const double between = sphereFieldLevel(centres, weights, {2, 0, 0});
    EXPECT_LT(between, 0);
    EXPECT_GT(between, -0.5);
    // With no centres the sum is 0 and the level is that of empty space.
    EXPECT_EQ(sphereFieldLevel({}, {}, {0, 0, 0}), -0.5);
}

TEST(SphereField, OverlappingSpheresBulgeBeyondBoth) {
    // Two spheres of radius 0.5 whose centres are 1.2 apart: the gap between them is
    // outside each sphere alone but inside their blend.
    const std::vector<Vec3> both{{-0.6, 0, 0}, {0.6, 0, 0}};
    // Weights are squared radii: 0.25 stands for radius 0.5. At the origin each centre is 0.6
    // away, past its own radius, yet the two contributions together exceed the half that marks the
    // surface.
    const std::vector<float> weights{0.25f, 0.25f};
    const std::vector<Vec3> left{both[0]}, right{both[1]};
    const std::vector<float> one{0.25f};
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(0, 0.2, 0), Vec3(0.3, 0, 0.3), Vec3(-0.2, -0.3, 0)}) {
        // Packs the point into one number for the failure message; (-0.2, -0.3, 0) shows as about
        // -230.
        SCOPED_TRACE(p.x * 1000 + p.y * 100 + p.z * 10);
        const double blended = sphereFieldLevel(both, weights, p);
        EXPECT_GT(blended, sphereFieldLevel(left, one, p));
        EXPECT_GT(blended, sphereFieldLevel(right, one, p));
    }
    EXPECT_LT(sphereFieldLevel(left, one, {0, 0, 0}), 0);
    EXPECT_LT(sphereFieldLevel(right, one, {0, 0, 0}), 0);
    EXPECT_GT(sphereFieldLevel(both, weights, {0, 0, 0}), 0);
}

TEST(SphereField, BoundsCoverEachCentrePlusMinusScaledRadius) {
    const struct {
        const char* name;
        std::vector<Vec3> centres;
        std::vector<float> radii;
        double factor;
        bool valid;
        Vec3 min, max;
    } rows[] = {
        {"radius 0 is the centre alone", {{1, -2, 3}}, {0.0f}, 1.0, true, {1, -2, 3}, {1, -2, 3}},
        {"one sphere", {{0, 0, 0}}, {0.5f}, 1.0, true, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}},
        {"two spheres, factor 2",
         {{0, 0, 0}, {1, 0, 0.5}},
         {0.25f, 0.5f},
         2.0,
         true,
         {-0.5, -1, -0.5},
         {2, 1, 1.5}},
        {"no centres", {}, {}, 1.0, false, {1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Box3 box = sphereBounds(row.centres, row.radii, row.factor);
        EXPECT_EQ(box.isValid(), row.valid);
        EXPECT_EQ(box.min, row.min);
        EXPECT_EQ(box.max, row.max);
    }
}

// The field of one sphere of radius 1 at the origin, read through a shape.
FunctionShape unitSphere() {
    return FunctionShape([](const Vec3& p) { return sphereFieldLevel({{0, 0, 0}}, {1.0f}, p); });
}

TEST(SurfaceDirection, PointsTowardTheSurfaceFromBothSides) {
    FunctionShape sphere = unitSphere();
    // The difference distance projectToSurface would use at resolution 40: a quarter cell divided
    // by 200.
    const double h = 0.25 / 40 / 200;
    const struct {
        const char* name;
        Vec3 p;
        Vec3 expected; // approximately
    } rows[] = {
        {"inside: outward", {0.3, 0.4, 0.0123}, normalized(Vec3(0.3, 0.4, 0.0123))},
        {"outside within the support: inward", {1.5, 0.0123, 0.0123}, {-1, 0, 0}},
        {"outside, other side", {0.0123, -2.1, 0.0123}, {0, 1, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The direction leads to where the sign changes, so it runs down the field from inside and
        // up the field from outside.
        const Vec3 d = surfaceDirection(sphere, row.p, h, {});
        EXPECT_NEAR(length(d), 1.0, 1e-12);
        EXPECT_GT(dot(d, row.expected), 0.999);
    }
}

TEST(SurfaceDirection, FlatRegionAimsAtTheNearestCentreInsideTheSolid) {
    // Spheres of radius 0.5 (support radius about 1.74) at (0, 0, 0) and (3, 0, 0);
    // p is outside both supports, squared distance 8.81 from the first, 8.21 from the
    // second. A third region, around (300, 300, 0), is inside too.
    const std::vector<Vec3> solid{{0, 0, 0}, {3, 0, 0}};
    const std::vector<float> weights{0.25f, 0.25f};
    FunctionShape field([&](const Vec3& q) {
        // Makes the centre at (300, 300, 0) really lie inside, so that its row can fail on
        // distance alone: its squared distance from p is about 177549, over the limit of 100000.
        if (squaredLength(q - Vec3(300, 300, 0)) < 1) return 0.5;
        return sphereFieldLevel(solid, weights, q);
    });
    const Vec3 p(1.6, 2.5, 0.0123);
    const double h = 1e-5;
    // The fallback to the centres is reached only where the field does not vary around p, so the
    // test first makes sure that p is in empty space.
    ASSERT_EQ(field.sample(p), -0.5);
    const Vec3 towardSecond = normalized(Vec3(3, 0, 0) - p);
    const Vec3 towardOrigin = normalized(Vec3(0, 0, 0) - p);
    const struct {
        const char* name;
        std::vector<Vec3> centres;
        Vec3 expected;
    } rows[] = {
        {"nearer of two inside centres", {{0, 0, 0}, {3, 0, 0}}, towardSecond},
        {"a nearer centre outside the solid is passed over", {{1.6, 2.0, 0}, {3, 0, 0}}, towardSecond},
        {"no centre inside: toward the origin", {{1.6, 2.0, 0}}, towardOrigin},
        {"no centres: toward the origin", {}, towardOrigin},
        {"centres beyond squared distance 100000 are ignored", {{300, 300, 0}}, towardOrigin},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 d = surfaceDirection(field, p, h, row.centres);
        EXPECT_EQ(d, row.expected);
    }
}

TEST(SurfaceDirection, CentresNoCloserThanTheBestAreNotEvaluated) {
    const std::vector<Vec3> solid{{0, 0, 0}};
    FunctionShape field([&](const Vec3& p) { return sphereFieldLevel(solid, {0.25f}, p); });
    // The first centre is the nearest; the two farther ones must not be read.
    const std::vector<Vec3> centres{{0, 0, 0}, {0, 0, -0.1}, {0.1, -0.1, 0.1}};
    const Vec3 p(0.0123, 2.5, 0.0123);
    surfaceDirection(field, p, 1e-5, centres);
    EXPECT_EQ(field.evaluations, 5); // the point, three differences, one centre
}

// A step is a quarter cell, 0.00625 at resolution 40, and 128 steps reach 0.8. The longest way
// here, from a distance of about 0.32 out to 1, takes about 110 steps, so each start finds the
// surface.
TEST(ProjectToSurface, EndsOnTheStartingSideNearTheSurface) {
    FunctionShape sphere = unitSphere();
    const struct {
        const char* name;
        Vec3 p;
    } rows[] = {
        {"from inside", {0.3, 0.1, 0.0123}},
        {"from just inside", {0.98, 0.0123, 0.0123}},
        {"from outside", {1.6, 0.2, 0.0123}},
        {"from outside, diagonal", {-1.1, -1.1, 0.0123}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double f0 = sphere.sample(row.p);
        const Vec3 q = projectToSurface(sphere, row.p, 40, {});
        const double f = sphere.sample(q);
        EXPECT_TRUE(f == 0 || (f > 0) == (f0 > 0)) << "start " << f0 << ", end " << f;
        // Within a quarter cell of the unit sphere.
        EXPECT_NEAR(length(q), 1.0, 0.25 / 40);
    }
}

TEST(ProjectToSurface, ReturnsTheStartWhenOnTheSurfaceOrNeverBracketed) {
    // A plane field, exactly 0 on x = 0.25.
    FunctionShape plane([](const Vec3& p) { return 0.25 - p.x; });
    const Vec3 onSurface(0.25, 0.0123, 0.0456);
    EXPECT_EQ(projectToSurface(plane, onSurface, 40, {}), onSurface);
    // Empty space everywhere: 128 steps never change the sign.
    Shape empty;
    const Vec3 p(0.5, 0.0123, 0.0456);
    EXPECT_EQ(projectToSurface(empty, p, 40, {{0, 0, 0}}), p);
    // A surface farther than 128 quarter cells (32 cells) away is not reached.
    FunctionShape farPlane([](const Vec3& q) { return 1.0 - q.x; });
    // The plane is 0.9 away and the reach is 128 * 0.00625 = 0.8, so the march ends without a sign
    // change and the start comes back unchanged. From x = 0.3 the distance is 0.7, within reach.
    const Vec3 start(0.1, 0.0123, 0.0456);
    EXPECT_EQ(projectToSurface(farPlane, start, 40, {}), start);
    // Within reach it is.
    const Vec3 reached = projectToSurface(farPlane, Vec3(0.3, 0.0123, 0.0456), 40, {});
    EXPECT_NEAR(reached.x, 1.0, 0.25 / 40);
    // The start has x below 1, and the result has to stay on that side.
    EXPECT_LE(reached.x, 1.0);
}

// The projection written out plainly: every step reads its starting point again
// through surfaceDirection.
Vec3 plainProjectToSurface(Shape& source, const Vec3& p, int resolution, const std::vector<Vec3>& centres) {
    const double step = (1.0 / resolution) * 0.25;
    const double h = step / 200;
    const double f0 = source.sample(p);
    if (f0 == 0.0) return p;
    Vec3 q = p;
    double f = f0;
    bool bracketed = false;
    for (int i = 1; i <= 128 && !bracketed; ++i) {
        q = q + surfaceDirection(source, q, h, centres) * step;
        f = source.sample(q);
        if (f == 0.0) return q;
        // Only strictly opposite signs count. A NaN fails both comparisons, so the march goes on
        // past it, and a field that is NaN everywhere never brackets.
        bracketed = (f0 > 0 && f < 0) || (f0 < 0 && f > 0);
    }
    // Hands back the start, not the last point marched to, which may lie far from any surface.
    if (!bracketed) return p;
    // From here s is the end on the start's side and e the one across the surface.
    Vec3 s = p, e = q;
    double fs = f0, fe = f;
    for (int i = 0; i < 8; ++i) {
        // Where a straight line between the two values would cross zero: fs = 0.3 and fe = -0.1
        // give t = 0.75. The clamp keeps the new point off both ends, so that a lopsided pair such
        // as 0.5 and -0.01 (t about 0.98, cut to 0.9) still shrinks the interval.
        double t = std::fabs(fs) / (std::fabs(fs) + std::fabs(fe));
        if (t < 0.1) t = 0.1;
        if (t > 0.9) t = 0.9;
        const Vec3 m = s * (1.0 - t) + e * t;
        const double fm = source.sample(m);
        if (fm == 0.0) return m;
        if (fs * fm < 0) {
            e = m;
            fe = fm;
        } else {
            s = m;
            fs = fm;
        }
    }
    // Returning s rather than e or a midpoint is what keeps the result on the starting side.
    return s;
}

// Fields of blended spheres (some with flat, empty regions between them), planes with
// exact zeros, a field with a NaN band and one that is NaN everywhere; starts inside,
// outside, on the surface and far away: the same point as the plain projection, bit
// for bit, with one field read fewer per marching step.
TEST(ProjectToSurface, GivesThePlainProjectionWithFewerReads) {
    std::mt19937 random(5);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<Vec3> centres;
        std::vector<float> weights;
        const int count = 1 + static_cast<int>(real(0, 8));
        for (int i = 0; i < count; ++i) {
            centres.emplace_back(real(-1, 1), real(-1, 1), real(-0.2, 0.2));
            weights.push_back(static_cast<float>(real(0.001, 0.1)));
        }
        // Five kinds against two resolutions: as 5 and 2 share no factor, each kind meets both, 20
        // rounds each.
        const int kind = round % 5;
        auto field = [&](const Vec3& q) {
            switch (kind) {
            case 0:
                return sphereFieldLevel(centres, weights, q);
            case 1:
                // Rounding to multiples of 1/64 makes plateaus: inside one the differences vanish
                // and the centres decide the direction, and the plateau around x = 0.3 is exactly
                // 0.
                return std::round((0.3 - q.x) * 64) / 64; // steps with exact zeros
            case 2:
                return std::fabs(q.y) < 0.05 ? std::nan("") : sphereFieldLevel(centres, weights, q);
            case 3:
                return std::nan("");
            default:
                return sphereFieldLevel(centres, weights, q) - 0.3;
            }
        };
        // Separate shapes, so that each keeps its own count of evaluations.
        FunctionShape plainField(field), fastField(field);
        const Vec3 p(real(-1.5, 1.5), real(-1.5, 1.5), real(-0.3, 0.3));
        const int resolution = round % 2 ? 40 : 13;
        const Vec3 plain = plainProjectToSurface(plainField, p, resolution, centres);
        const Vec3 fast = projectToSurface(fastField, p, resolution, centres);
        // Bytes are compared because a NaN is unequal to itself, and because == would let 0 and -0
        // pass as the same.
        EXPECT_EQ(std::memcmp(&plain, &fast, sizeof(Vec3)), 0);
        // Not strictly less: a start exactly on the surface returns before the first step, and
        // then both versions read the field once.
        EXPECT_LE(fastField.evaluations, plainField.evaluations);
    }
}

// Random sets of spheres (a few to a few hundred, spread out or piled on one spot,
// weights from tiny to large, zero, negative, NaN and infinite weights, centres that
// are NaN, infinite or far away), read at random points, at the centres, on their
// supports' rims and one unit of the last place to either side, and at non-finite
// points: the grid gives sphereFieldSum bit for bit.
TEST(SphereFieldGrid, SumEqualsThePlainSumEverywhere) {
    std::mt19937 random(808);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::vector<Vec3> centres;
        std::vector<float> weights;
        const int count = round < 5 ? round : 1 + pick(round % 10 == 0 ? 400 : 60);
        const double spread = round % 7 == 0 ? 1e-9 : (round % 11 == 0 ? 1e6 : 1.0);
        for (int i = 0; i < count; ++i) {
            centres.emplace_back(real(-1, 1) * spread, real(-1, 1) * spread, real(-0.3, 0.3));
            weights.push_back(static_cast<float>(std::pow(10.0, real(-6, 0))));
        }
        if (count > 3) {
            switch (round % 6) {
            case 0:
                weights[static_cast<std::size_t>(pick(count))] = 0.0f;
                break;
            case 1:
                weights[static_cast<std::size_t>(pick(count))] = -0.5f;
                break;
            case 2:
                weights[static_cast<std::size_t>(pick(count))] = std::numeric_limits<float>::quiet_NaN();
                break;
            case 3:
                centres[static_cast<std::size_t>(pick(count))].y = nan;
                break;
            case 4:
                centres[static_cast<std::size_t>(pick(count))].x = inf;
                break;
            default:
                if (round % 12 == 5)
                    weights[static_cast<std::size_t>(pick(count))] = std::numeric_limits<float>::infinity();
            }
        }
        SphereFieldGrid grid;
        grid.build(centres, weights);
        std::vector<Vec3> points;
        for (int k = 0; k < 300; ++k)
            points.emplace_back(real(-1.5, 1.5) * spread, real(-1.5, 1.5) * spread, real(-0.5, 0.5));
        for (std::size_t i = 0; i < centres.size(); ++i) {
            const Vec3& c = centres[i];
            const double r = std::sqrt(kSphereSupport() * weights[i]);
            points.push_back(c);
            for (const double along : {r, -r}) {
                const double x = c.x + along;
                points.emplace_back(x, c.y, c.z);
                points.emplace_back(std::nextafter(x, inf), c.y, c.z);
                points.emplace_back(std::nextafter(x, -inf), c.y, c.z);
                points.emplace_back(c.x, std::nextafter(c.y + along, inf), c.z);
                points.emplace_back(c.x + along * 0.7071067811865476, c.y + along * 0.7071067811865476, c.z);
            }
        }
        points.emplace_back(nan, 0, 0);
        points.emplace_back(0, inf, 0);
        points.emplace_back(0, 0, nan);
        for (const Vec3& p : points) {
            const double expected = sphereFieldSum(centres, weights, p);
            const double actual = grid.sum(p);
            ASSERT_EQ(std::memcmp(&expected, &actual, sizeof(double)), 0)
                << "at (" << p.x << ", " << p.y << ", " << p.z << "): " << actual << " instead of "
                << expected;
        }
        // Three at a time: neighbours a small step apart along each axis (one cell,
        // mostly), and three points of the list (cells apart, often).
        auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; };
        for (std::size_t i = 0; i + 2 < points.size(); ++i) {
            const Vec3& p = points[i];
            const double h = (i % 3 == 0 ? 1e-4 : 1e-9) * spread;
            const Vec3 near[3] = {p + Vec3(h, 0, 0), p + Vec3(0, h, 0), p + Vec3(0, 0, h)};
            const Vec3 apart[3] = {p, points[i + 1], points[i + 2]};
            for (const auto* three : {near, apart}) {
                double a, b, c;
                grid.sumThree(three[0], three[1], three[2], a, b, c);
                ASSERT_TRUE(same(a, grid.sum(three[0])) && same(b, grid.sum(three[1])) && same(c, grid.sum(three[2])))
                    << "near (" << p.x << ", " << p.y << ", " << p.z << ")";
            }
        }
    }
}

// A grid must be readable before build and after clear. The single sphere of weight 1 in between
// gives 1 at its centre, which shows that clear really removes it.
TEST(SphereFieldGrid, EmptyAndClearedGridsSumToZero) {
    SphereFieldGrid grid;
    EXPECT_EQ(grid.sum(Vec3(0, 0, 0)), 0.0);
    grid.build({{0, 0, 0}}, {1.0f});
    EXPECT_EQ(grid.sum(Vec3(0, 0, 0)), 1.0);
    EXPECT_EQ(grid.level(Vec3(0, 0, 0)), 0.5);
    grid.clear();
    EXPECT_EQ(grid.sum(Vec3(0, 0, 0)), 0.0);
}

} // namespace
} // namespace orvenna
