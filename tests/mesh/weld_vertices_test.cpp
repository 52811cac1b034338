#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "control/thread_pool.h"
#include "mesh/weld_vertices.h"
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

namespace orvenna {
namespace {

// The merge defined pair by pair over the whole mesh: the oracle for the indexed pass
// that large meshes take.
TriMesh weldByFullScan(TriMesh m) {
    const std::size_t n = m.positions.size();
    std::vector<std::int32_t> map(n, -1);
    for (const Triangle& t : m.triangles) map[t.a] = t.a, map[t.b] = t.b, map[t.c] = t.c;
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] != static_cast<std::int32_t>(i)) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            const Vec3 d = m.positions[i] - m.positions[j];
            if (map[j] == static_cast<std::int32_t>(j) && std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) <= 1e-6)
                map[j] = static_cast<std::int32_t>(i);
        }
    }
    TriMesh out;
    std::int32_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] == static_cast<std::int32_t>(i)) {
            out.positions.push_back(m.positions[i]);
            map[i] = next++;
        } else if (map[i] >= 0) {
            map[i] = map[map[i]];
        }
    }
    for (const Triangle& t : m.triangles) {
        const Triangle r(map[t.a], map[t.b], map[t.c]);
        if (r.a != r.b && r.b != r.c && r.c != r.a) out.triangles.push_back(r);
    }
    return out;
}

TEST(WeldVertices, IndexedPassOnLargeMeshesEqualsTheFullScan) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> where(-0.5, 0.5);
    std::uniform_real_distribution<double> near(-0.9e-6, 0.9e-6);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        TriMesh m;
        // Clusters of points a few tolerances wide: chains, near misses, exact repeats.
        for (int c = 0; c < 300; ++c) {
            const Vec3 centre(where(rng), where(rng), where(rng));
            for (int k = 0; k < 6; ++k) m.positions.push_back(centre + Vec3(near(rng), near(rng), near(rng)));
            m.positions.push_back(centre);
        }
        m.positions.emplace_back(NAN, 0, 0);
        m.positions.emplace_back(INFINITY, 1, 0);
        m.positions.emplace_back(INFINITY, 1, 0);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(m.positions.size()) - 1);
        for (int t = 0; t < 2500; ++t) m.triangles.emplace_back(pick(rng), pick(rng), pick(rng));
        const TriMesh expected = weldByFullScan(m);
        weldVertices(m);
        ASSERT_EQ(m.positions.size(), expected.positions.size());
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            const bool same = m.positions[i] == expected.positions[i] ||
                              (std::isnan(m.positions[i].x) && std::isnan(expected.positions[i].x));
            ASSERT_TRUE(same) << i;
        }
        EXPECT_EQ(m.triangles, expected.triangles);
    }
}

// More meshes against the full scan, positions compared bit for bit: marching-cubes
// like vertices (one coordinate exactly on a lattice plane, copies within the
// tolerance), clusters centred on the faces of the grid's cells (multiples of 8e-6),
// chains of points exactly 1e-6 apart, coordinates of 1e7 to 1e10 (where a unit of the
// last place nears the tolerance), and small meshes of up to 64 positions.
TEST(WeldVertices, EqualsTheFullScanOnLatticeFaceAndFarMeshes) {
    std::mt19937 rng(11);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const int kind = trial % 5;
        TriMesh m;
        const int clusters = kind == 4 ? 1 + pick(12) : 400;
        for (int c = 0; c < clusters; ++c) {
            Vec3 centre(real(-1, 1), real(-1, 1), real(-1, 1));
            if (kind == 0) centre.x = std::round(centre.x * 40) / 40; // a lattice plane
            if (kind == 1)
                centre =
                    Vec3(std::round(centre.x / 8e-6) * 8e-6, std::round(centre.y / 8e-6) * 8e-6, centre.z);
            if (kind == 3) centre = centre * std::pow(10.0, 7 + pick(4));
            const int copies = 1 + pick(5);
            for (int k = 0; k < copies; ++k) {
                Vec3 p = centre;
                if (kind == 2)
                    p.y += k * 1e-6; // a chain: each copy exactly at the tolerance from the last
                else
                    p = p + Vec3(kind == 0 ? 0.0 : real(-8e-7, 8e-7), real(-8e-7, 8e-7), real(-8e-7, 8e-7));
                m.positions.push_back(p);
            }
        }
        const int n = static_cast<int>(m.positions.size());
        for (int t = 0; t < 2 * n; ++t)
            m.triangles.emplace_back(pick(n), pick(n), pick(n));
        const TriMesh expected = weldByFullScan(m);
        weldVertices(m);
        ASSERT_EQ(m.positions.size(), expected.positions.size());
        EXPECT_EQ(
            std::memcmp(m.positions.data(), expected.positions.data(), m.positions.size() * sizeof(Vec3)), 0);
        EXPECT_EQ(m.triangles, expected.triangles);
    }
}

// The neighbour search spread over a team: for every team size the same merges as the
// full scan, bit for bit, on meshes where the order decides (chains of points exactly
// one tolerance apart, which an ascending scan merges in pairs, and clusters), with
// representatives of one chain falling into different pieces of the team.
TEST(WeldVertices, ThreadedNeighbourSearchMergesAsTheFullScanForEveryTeamSize) {
    std::mt19937 rng(23);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int trial = 0; trial < 6; ++trial) {
        TriMesh m;
        for (int c = 0; c < 2000; ++c) {
            const Vec3 centre(real(-1, 1), real(-1, 1), real(-1, 1));
            const int copies = 1 + pick(6);
            for (int k = 0; k < copies; ++k)
                m.positions.push_back(trial % 2 == 0 ? centre + Vec3(0, k * 1e-6, 0)
                                                     : centre + Vec3(real(-8e-7, 8e-7), real(-8e-7, 8e-7), 0));
        }
        // A chain whose links lie far apart in the array: its first half early, its
        // second half at the end, so that one piece's merges decide another's.
        const Vec3 start(0.25, 0.25, 0.25);
        for (int k = 0; k < 20; k += 2) m.positions.insert(m.positions.begin() + k, start + Vec3(k * 1e-6, 0, 0));
        for (int k = 1; k < 20; k += 2) m.positions.push_back(start + Vec3(k * 1e-6, 0, 0));
        const int n = static_cast<int>(m.positions.size());
        for (int t = 0; t < 2 * n; ++t) m.triangles.emplace_back(pick(n), pick(n), pick(n));
        const TriMesh expected = weldByFullScan(m);
        for (std::int32_t threads : {1, 2, 4, 8}) {
            SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(threads) + " threads");
            ThreadTeam team(threads);
            TriMesh welded = m;
            weldVertices(welded, &team);
            ASSERT_EQ(welded.positions.size(), expected.positions.size());
            EXPECT_EQ(std::memcmp(welded.positions.data(), expected.positions.data(),
                                  welded.positions.size() * sizeof(Vec3)),
                      0);
            EXPECT_EQ(welded.triangles, expected.triangles);
        }
    }
}

// Exact repeats of a position (the same bits), which the large-mesh pass points at
// their first occurrence before its neighbour search, against the full scan, bit for
// bit, with and without a team: repeats of a point that an earlier point absorbs (a
// chain link of a chain exactly one tolerance apart, whose repeats must follow the
// link, not stay apart), repeats before and after their near neighbours, repeats of
// unreferenced positions, of -0.0 beside +0.0 (equal, other bits) and of infinities and
// NaNs (which never merge).
TEST(WeldVertices, ExactRepeatsMergeAsTheFullScan) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> unit(-1, 1), near(-8e-7, 8e-7);
    std::uniform_int_distribution<int> linkCount(1, 4), copyCount(1, 4);
    for (int trial = 0; trial < 12; ++trial) {
        TriMesh m;
        std::vector<Vec3> distinct;
        for (int c = 0; c < 600; ++c) {
            const Vec3 centre(unit(rng), unit(rng), unit(rng));
            const int links = linkCount(rng);
            for (int k = 0; k < links; ++k)
                distinct.push_back(trial % 3 == 0 ? centre + Vec3(0, k * 1e-6, 0)
                                                  : centre + Vec3(near(rng), near(rng), 0));
        }
        distinct.emplace_back(0.0, 0.5, 0.5);
        distinct.emplace_back(-0.0, 0.5, 0.5);
        distinct.emplace_back(INFINITY, 0.5, 0.5);
        distinct.emplace_back(NAN, 0.5, 0.5);
        // Every position one to four times, the copies scattered over the whole array.
        for (const Vec3& p : distinct) {
            const int copies = copyCount(rng);
            for (int k = 0; k < copies; ++k) m.positions.push_back(p);
        }
        std::shuffle(m.positions.begin(), m.positions.end(), rng);
        // Some positions stay unreferenced.
        std::uniform_int_distribution<int> corner(0, static_cast<int>(m.positions.size()) - 1);
        for (std::size_t t = 0; t < m.positions.size() / 2; ++t)
            m.triangles.emplace_back(corner(rng), corner(rng), corner(rng));
        const TriMesh expected = weldByFullScan(m);
        ThreadTeam team(4);
        for (ThreadTeam* used : {static_cast<ThreadTeam*>(nullptr), &team}) {
            SCOPED_TRACE("trial " + std::to_string(trial) + (used != nullptr ? ", a team of 4" : ", no team"));
            TriMesh welded = m;
            weldVertices(welded, used);
            ASSERT_EQ(welded.positions.size(), expected.positions.size());
            EXPECT_EQ(0, std::memcmp(welded.positions.data(), expected.positions.data(),
                                     welded.positions.size() * sizeof(Vec3)));
            EXPECT_EQ(welded.triangles, expected.triangles);
        }
    }
}

} // namespace
} // namespace orvenna
