#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "cleanup/weld_vertices.h"
#include "support/mesh_printers.h"

namespace orvenna {
namespace {

TEST(WeldVertices, MeshWithoutTrianglesBecomesEmpty) {
    struct Row {
        std::string name;
        TriMesh mesh;
    };
    const std::vector<Row> rows = {
        {"empty", {}},
        {"positions only", {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(5, 5, 5)}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TriMesh mesh = row.mesh;
        weldVertices(mesh);
        EXPECT_TRUE(mesh.positions.empty());
        EXPECT_TRUE(mesh.triangles.empty());
    }
}

// Vertex 3 is vertex 0 moved by the offset; it lies in a second triangle of its own.
TEST(WeldVertices, MergesWithinTheL1Tolerance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        std::string name;
        Vec3 base;
        Vec3 offset;
        bool merges;
    };
    const std::vector<Row> rows = {
        {"coincident", Vec3(0, 0, 0), Vec3(0, 0, 0), true},
        {"L1 exactly 1e-6 along x", Vec3(0, 0, 0), Vec3(1e-6, 0, 0), true},
        {"L1 exactly 1e-6 along z", Vec3(0, 0, 0), Vec3(0, 0, -1e-6), true},
        {"0.5e-6 in x and y: L1 1e-6, Euclidean 0.71e-6", Vec3(0, 0, 0), Vec3(0.5e-6, 0.5e-6, 0), true},
        {"0.6e-6 in x and y: L1 1.2e-6, Euclidean 0.85e-6", Vec3(0, 0, 0), Vec3(0.6e-6, 0.6e-6, 0), false},
        {"0.4e-6 in each coordinate: L1 1.2e-6", Vec3(0, 0, 0), Vec3(0.4e-6, 0.4e-6, 0.4e-6), false},
        {"NaN coordinate", Vec3(nan, 0, 0), Vec3(0, 0, 0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TriMesh mesh{{row.base, Vec3(1, 0, 0), Vec3(0, 1, 0), row.base + row.offset, Vec3(-1, 0, 0), Vec3(0, -1, 0)},
                     {{0, 1, 2}, {3, 4, 5}}};
        weldVertices(mesh);
        if (row.merges) {
            ASSERT_EQ(mesh.positions.size(), 5u);
            EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {0, 3, 4}}));
        } else {
            ASSERT_EQ(mesh.positions.size(), 6u);
            EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {3, 4, 5}}));
        }
        EXPECT_EQ(mesh.positions[1], Vec3(1, 0, 0));
        EXPECT_EQ(mesh.positions.back(), Vec3(0, -1, 0));
    }
}

// a, b, c on the x axis, 0.8e-6 apart: b is within reach of a and merges into it; c is
// within reach of b only, which is no longer a representative, so c stays.
TEST(WeldVertices, MergingIsNotTransitive) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(0.8e-6, 0, 0), Vec3(1.6e-6, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0),
                  Vec3(1, 1, 0)},
                 {{0, 3, 4}, {1, 4, 5}, {2, 5, 3}}};
    weldVertices(mesh);
    EXPECT_EQ(mesh.positions,
              (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(1.6e-6, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(1, 1, 0)}));
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 2, 3}, {0, 3, 4}, {1, 4, 2}}));
}

// Vertex 2 is in reach of both 0 (0.9e-6) and 1 (0.6e-6, nearer); 0 and 1 are out of
// each other's reach (1.5e-6). The earliest representative, 0, takes it.
TEST(WeldVertices, EarliestRepresentativeInReachWins) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(1.5e-6, 0, 0), Vec3(0.9e-6, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0)},
                 {{0, 3, 4}, {1, 4, 3}, {2, 3, 4}}};
    weldVertices(mesh);
    EXPECT_EQ(mesh.positions, (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(1.5e-6, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0)}));
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 2, 3}, {1, 3, 2}, {0, 2, 3}}));
}

// Survivors 0, 2 and 5 become 0, 1 and 2; 1 and 4 are unused, 3 coincides with 0.
TEST(WeldVertices, RenumbersDenselyInOldOrder) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(9, 9, 9), Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(-9, 9, 9), Vec3(0, 1, 0)},
                 {{5, 0, 2}, {3, 2, 5}}};
    weldVertices(mesh);
    EXPECT_EQ(mesh.positions, (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}));
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{2, 0, 1}, {0, 1, 2}}));
}

// Vertex 4 lies 1e-7 from vertex 2: triangle (1, 4, 2) loses a corner and goes, its
// neighbours keep their corner order.
TEST(WeldVertices, DropsTrianglesThatLoseACorner) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(1 + 1e-7, 1, 0)},
                 {{0, 1, 2}, {1, 4, 2}, {3, 0, 4}}};
    weldVertices(mesh);
    EXPECT_EQ(mesh.positions, (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)}));
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {3, 0, 2}}));
}

TEST(WeldVertices, TriangleRepeatingAnIndexIsDropped) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {{0, 0, 1}, {0, 1, 2}}};
    weldVertices(mesh);
    EXPECT_EQ(mesh.positions.size(), 3u);
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 1, 2}}));
}

TEST(WeldVertices, CompactMeshIsUnchanged) {
    TriMesh mesh{{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(0.5, 0.5, 1)},
                 {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}};
    const TriMesh before = mesh;
    weldVertices(mesh);
    EXPECT_EQ(mesh.positions, before.positions);
    EXPECT_EQ(mesh.triangles, before.triangles);
}

} // namespace
} // namespace orvenna
