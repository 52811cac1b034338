/*
 * Tests pickVertex, which projects mesh vertices to pixels, keeps those near the mouse and answers
 * with the one closest to a reference point. Cases describe the camera as a View and go through
 * pickAt, which returns the found flag together with the three output coordinates. expectAtPixel
 * uses the pick radius as a ruler: it finds the exact pixel of a vertex from where picking starts
 * to fail. The later tests put several vertices under the mouse to check the choice among them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/vertex_pick.h"
#include "support/sphere_meshes.h"

namespace orvenna {
namespace {

// Picking is exercised with bare positions here, with no triangles, normals or colours filled in.
DisplayMesh pointsOnly(std::vector<Vec3> positions) {
    DisplayMesh m;
    m.positions = std::move(positions);
    return m;
}

struct Pick {
    bool found = false;
    float x = 7, y = 7, z = 7; // not 0, so that the writes show
};

// Identity orientation, centre 0, size 1, reference (0, 0, 10), 101 x 101 viewport,
// unless a case says otherwise.
struct View {
    // Cases override single fields with designated initialisers, which C++ accepts only in the
    // order of declaration, so reordering these fields breaks the cases.
    float cx = 0, cy = 0, cz = 0, size = 1;
    float rx = 0, ry = 0, rz = 10;
    float w = 1, x = 0, y = 0, z = 0;
    std::int32_t width = 101, height = 101;
};

Pick pickAt(const DisplayMesh& mesh, std::int32_t mouseX, std::int32_t mouseY, const View& v = {}) {
    Pick p;
    p.found = pickVertex(mesh, v.cx, v.cy, v.cz, v.size, v.rx, v.ry, v.rz, mouseX, mouseY, v.w, v.x, v.y, v.z,
                         v.width, v.height, p.x, p.y, p.z);
    return p;
}

// Pick starts its coordinates at 7, so zeros here prove that pickVertex writes its outputs even
// when there is no vertex to look at.
TEST(PickVertex, EmptyMeshAnswersFalseWithOutputsZero) {
    const Pick p = pickAt(DisplayMesh(), 50, 50);
    EXPECT_FALSE(p.found);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST(PickVertex, CandidatesLieWithin24PixelsOfTheMouseInclusive) {
    // The one vertex (0, 0, 0) is at pixel (50, 50).
    struct Case {
        std::int32_t dx, dy;
        bool picked;
    };
    // The range is a circle, not a square: (16, 17) gives 256 + 289 = 545, within 24 * 24 = 576,
    // while (17, 17) gives 578 and (24, 1) gives 577, both outside.
    const Case cases[] = {{0, 0, true},    {24, 0, true},   {-24, 0, true}, {0, 24, true},  {0, -24, true},
                          {25, 0, false},  {-25, 0, false}, {0, 25, false}, {0, -25, false}, {24, 1, false},
                          {16, 17, true},  {17, 17, false}, {-16, 17, true}, {-17, -17, false}};
    const DisplayMesh mesh = pointsOnly({{0, 0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE("offset (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")");
        const Pick p = pickAt(mesh, 50 + c.dx, 50 + c.dy);
        EXPECT_EQ(p.found, c.picked);
        if (!c.picked) {
            EXPECT_EQ(p.x, 0.0f) << "outputs stay 0 when nothing is picked";
        }
    }
}

// Whether the vertex lands exactly on pixel (px, py): picked 24 pixels away on both
// sides of both axes, not 25.
void expectAtPixel(const DisplayMesh& mesh, std::int32_t px, std::int32_t py, const View& v) {
    // A vertex one column too far right would be 25 pixels from px - 24 and fail the first check,
    // so an error of a single pixel in either direction shows. For a vertex at column 0 the mouse
    // goes to -24, so positions outside the viewport must be accepted too.
    EXPECT_TRUE(pickAt(mesh, px - 24, py, v).found);
    EXPECT_TRUE(pickAt(mesh, px + 24, py, v).found);
    EXPECT_TRUE(pickAt(mesh, px, py - 24, v).found);
    EXPECT_TRUE(pickAt(mesh, px, py + 24, v).found);
    EXPECT_FALSE(pickAt(mesh, px - 25, py, v).found);
    EXPECT_FALSE(pickAt(mesh, px + 25, py, v).found);
    EXPECT_FALSE(pickAt(mesh, px, py - 25, v).found);
    EXPECT_FALSE(pickAt(mesh, px, py + 25, v).found);
}

TEST(PickVertex, MapsTheNormalisedSquareOntoTheViewport) {
    // A quaternion holds the cosine and sine of half the angle, so a quarter turn uses cos 45 =
    // sin 45 = sqrt(0.5).
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        Vec3 vertex;
        View view;
        std::int32_t px, py;
    };
    // With 101 pixels the column is 50 (X + 1) and the row 100 - 50 (Y + 1). For centre (1, 1) and
    // size 4 the vertex (3, 5) becomes (0.5, 1), which is column 75 and row 0.
    const Case cases[] = {
        {"origin to the middle", {0, 0, 0}, {}, 50, 50},
        {"(1, 1, 0) to the top right", {1, 1, 0}, {}, 100, 0},
        {"(-1, -1, 0) to the bottom left", {-1, -1, 0}, {}, 0, 100},
        {"z plays no part", {1, 1, 5}, {}, 100, 0},
        {"centre and size normalise", {3, 5, 0}, {.cx = 1, .cy = 1, .size = 4}, 75, 0},
        {"quarter turn about z takes x to y", {1, 0, 0},
         {.w = static_cast<float>(h), .z = static_cast<float>(h)}, 50, 0},
        // Width or height 5: column 2 (X + 1), row 4 - 2 (Y + 1); halves round away from zero.
        {"half column rounds up", {0.25, 0, 0}, {.width = 5}, 3, 50},
        {"negative half column rounds down", {-1.25, 0, 0}, {.width = 5}, -1, 50},
        {"half row rounds up", {0, 0.25, 0}, {.height = 5}, 50, 2},
        {"width 1: column 0", {0.9, 0.4, 0}, {.width = 1}, 0, 30},
        {"height 1: row 0", {0.9, 0.4, 0}, {.height = 1}, 95, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectAtPixel(pointsOnly({c.vertex}), c.px, c.py, c.view);
    }
}

TEST(PickVertex, NearerOfTwoVerticesToTheReferenceWinsInMeshCoordinates) {
    // Both normalise to the middle of the view, (0, 0, +-0.5); centre (1, 2, 3), size 2.
    const DisplayMesh mesh = pointsOnly({{1, 2, 2}, {1, 2, 4}});
    struct Case {
        const char* name;
        float rz;
        float expectedZ;
    };
    // From z = 10 the normalised depths 0.5 and -0.5 lie 9.5 and 10.5 away, so the vertex at z = 4
    // wins; from -10 the order turns round.
    const Case cases[] = {{"reference in front", 10, 4}, {"reference behind", -10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pick p = pickAt(mesh, 50, 50, {.cx = 1, .cy = 2, .cz = 3, .size = 2, .rz = c.rz});
        ASSERT_TRUE(p.found);
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, c.expectedZ);
    }
}

TEST(PickVertex, EqualDistancesKeepTheLowestIndex) {
    // All three at the same squared distance 0.01 + 0.25 from the reference (0, 0, 0).
    const DisplayMesh mesh = pointsOnly({{0.1, 0, -0.5}, {0.1, 0, 0.5}, {0, 0.1, 0.5}});
    // The vertices fall on columns 55, 55 and 50 and rows 50, 50 and 45, all in range of the
    // mouse, so only the tie decides.
    const Pick p = pickAt(mesh, 50, 50, {.rz = 0});
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.x, 0.1f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, -0.5f);
}

TEST(PickVertex, SquaredDistanceOfAMillionOrMoreIsNeverPicked) {
    const DisplayMesh mesh = pointsOnly({{0, 0, 0}});
    EXPECT_FALSE(pickAt(mesh, 50, 50, {.rz = 1000}).found) << "exactly 1,000,000";
    // 999.9 squared is about 999,800, just under the limit.
    EXPECT_TRUE(pickAt(mesh, 50, 50, {.rz = 999.9f}).found);
}

TEST(PickVertex, MiddleOfASphereSilhouettePicksAVertexOfTheFrontSide) {
    const DisplayMesh sphere = testing_support::icosphereMesh(3, 0.8);
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        View view;
        Vec3 front; // the side facing the viewer, in mesh coordinates
    };
    const Case cases[] = {
        {"identity view", {}, {0, 0, 1}},
        // Rotating by (cos 45, sin 45, 0, 0) takes +y to +z: the front side is +y.
        {"quarter turn about x", {.w = static_cast<float>(h), .x = static_cast<float>(h)}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pick p = pickAt(sphere, 50, 50, c.view);
        ASSERT_TRUE(p.found);
        // A vertex 24 pixels from the middle is 0.48 off the axis and only sqrt(0.64 - 0.23) =
        // 0.64 deep on this sphere, so 0.75 is out of reach for a pick that takes just any
        // candidate in range.
        EXPECT_GT(dot(Vec3(p.x, p.y, p.z), c.front), 0.75) << "a vertex near the front pole";
        bool isVertex = false;
        // The mesh stores doubles and the pick answers in floats, so the vertices are narrowed
        // before the exact comparison.
        for (const Vec3& v : sphere.positions)
            isVertex = isVertex || (static_cast<float>(v.x) == p.x && static_cast<float>(v.y) == p.y &&
                                    static_cast<float>(v.z) == p.z);
        EXPECT_TRUE(isVertex);
    }
}

} // namespace
} // namespace orvenna
