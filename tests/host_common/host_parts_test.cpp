// The parts the hosts share that do not need the library: library lookup, relief
// painting, view fitting and mesh counting.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "designer_library.h"
#include "mesh_counts.h"
#include "mesh_topology.h"
#include "relief_paint.h"
#include "support/mesh_fixtures.h"
#include "view_fit.h"

namespace orvenna {
namespace {

TEST(HostLibraryLookup, ExplicitThenEnvironmentThenBesideTheProgramThenTheLoadersPath) {
    const std::filesystem::path withLibrary = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "lookup_with";
    const std::filesystem::path without = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "lookup_without";
    std::filesystem::create_directories(withLibrary);
    std::filesystem::create_directories(without);
    // An empty file is enough, as the lookup only chooses a path and loads nothing.
    std::ofstream(withLibrary / kLibraryFileName) << "";
    // A file left by an earlier run would turn the fallback cases below into the
    // beside-the-program case.
    std::filesystem::remove(without / kLibraryFileName);
    const std::string beside = (withLibrary / kLibraryFileName).string();
    // The given path and the one from the environment come back as they stand, although the test
    // creates neither file.
    EXPECT_EQ(chooseLibraryPath("/x/given.so", "/y/env.so", withLibrary.string()), "/x/given.so");
    EXPECT_EQ(chooseLibraryPath("", "/y/env.so", withLibrary.string()), "/y/env.so");
    EXPECT_EQ(chooseLibraryPath("", "", withLibrary.string()), beside);
    // With no file beside the program the bare name comes back; it has no slash, so the loader
    // searches its own path for it.
    EXPECT_EQ(chooseLibraryPath("", "", without.string()), "libOrvennaDesigner.so.0");
    EXPECT_EQ(chooseLibraryPath("", "", ""), "libOrvennaDesigner.so.0");
}

TEST(HostLibraryLookup, AFileThatIsNoLibraryIsReportedWithItsName) {
    const std::filesystem::path fake = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "not_a_library.so";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load is tried.
    std::ofstream(fake) << "text";
    try {
        DesignerLibrary library(fake.string());
        // The constructor has to throw; reaching the next line is the failure.
        ADD_FAILURE() << "loaded";
    } catch (const LibraryError& e) {
        // rfind with position 0 tests for a prefix. The loader's own message follows the colon and
        // differs between systems, so it is not compared.
        EXPECT_EQ(std::string(e.what()).rfind("cannot load the library " + fake.string() + ": ", 0), 0u)
            << e.what();
    }
}

// The outline spans -1..1 in x and y, so the raster covers -1.1..1.1: with 4 x 4
// cells the cell points lie at -1.1, -0.55, 0 and 0.55 along each axis.
TEST(HostReliefPaint, DabsAreSummedAtTheCellPoints) {
    const std::vector<float> xs{-1, 1, 1, -1};
    const std::vector<float> ys{-1, -1, 1, 1};
    const std::vector<ReliefDab> dabs{
        {0.0, 0.0, 0.1, 2.0, true},   // flat: only the cell at (0, 0)
        {0.55, 0.0, 1.0, 1.0, false}, // dome: 1 at its centre, 1 - 0.55^2 one cell left
    };
    const std::vector<float> cells = paintReliefCells(xs, ys, 4, 4, dabs);
    // Cells run along x first: index = column + row * 4. Columns 0 and 1 and row 0 stay zero,
    // because x = -0.55 and y = -1.1 are 1.1 from the dome's centre, beyond its radius of 1.
    std::vector<float> expected(16, 0.0f);
    // row 2 holds y = 0; the dome reaches x = 0 (0.6975) and x = 0.55 (1); rows 1 and 3
    // (y = -0.55 and 0.55) get 1 - 0.55^2 at x = 0.55, and 1 - 2 * 0.55^2 at x = 0.
    expected[2 + 2 * 4] = static_cast<float>(2.0 + (1.0 - 0.3025));
    // The flat dab does not reach this cell: it lies 0.55 from that dab's centre, whose radius is
    // 0.1.
    expected[3 + 2 * 4] = 1.0f;
    expected[3 + 1 * 4] = expected[3 + 3 * 4] = static_cast<float>(1.0 - 0.3025);
    // The squared distance is 0.55^2 + 0.55^2 = 0.605, still inside the dome.
    expected[2 + 1 * 4] = expected[2 + 3 * 4] = static_cast<float>(1.0 - 0.605);
    ASSERT_EQ(cells.size(), expected.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(cells[i], expected[i], 1e-6);
    }
    // Without dabs the raster still has its full size, 4 * 2 cells, all zero.
    EXPECT_EQ(paintReliefCells(xs, ys, 4, 2, {}), std::vector<float>(8, 0.0f));
}

TEST(HostReliefPaint, ErasingTakesPaintOffTowardsZeroAndNeverPastIt) {
    const std::vector<float> xs{-1, 1, 1, -1};
    const std::vector<float> ys{-1, -1, 1, 1};
    // Flat dabs over the whole raster (radius 10), so every cell gets the same value.
    struct Row {
        const char* name;
        std::vector<ReliefDab> dabs;
        float expected;
    };
    // The last flag marks an eraser, which moves a cell towards zero by the size of its height: 3
    // - 1 = 2, -3 + 1 = -2, and 1 erased by 5 stops at 0. Dabs act in list order, so an eraser
    // that comes first finds zero cells and leaves the later 1.5 whole.
    const Row rows[] = {
        {"raised, partly erased", {{0, 0, 10, 3.0, true, false}, {0, 0, 10, 1.0, true, true}}, 2.0f},
        {"raised, erased past zero", {{0, 0, 10, 1.0, true, false}, {0, 0, 10, 5.0, true, true}}, 0.0f},
        {"sunken, partly erased", {{0, 0, 10, -3.0, true, false}, {0, 0, 10, 1.0, true, true}}, -2.0f},
        {"the eraser's sign does not matter", {{0, 0, 10, -3.0, true, false}, {0, 0, 10, -1.0, true, true}}, -2.0f},
        {"erased first, then painted", {{0, 0, 10, 4.0, true, true}, {0, 0, 10, 1.5, true, false}}, 1.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Exact comparison works here because heights such as 1.5 and 2 are held exactly in a
        // float.
        for (float cell : paintReliefCells(xs, ys, 4, 4, row.dabs))
            EXPECT_EQ(cell, row.expected);
    }
}

TEST(HostOptionalEntries, FoundWhenTheLibraryHasThemAndNullOtherwise) {
    // Only the addresses matter: each stands in for a different exported function, so a swapped
    // entry shows up. None is ever called.
    static int marks[7];
    const std::map<std::string, void*> exported = {
        {"CancelRunningCall", &marks[0]}, {"GetCallProgress", &marks[1]},     {"FetchMesh", &marks[2]},
        {"GetFetchedVertexCount", &marks[3]}, {"GetFetchedTriangleCount", &marks[4]},
        {"GetFetchedQuadCount", &marks[5]},   {"ClearFetchedMesh", &marks[6]}};
    // The returned lookup holds the map by reference, so the map must outlive it. The temporary in
    // lookIn({}) below lives until the end of its full expression, which includes the
    // findOptionalEntries call.
    const auto lookIn = [](const std::map<std::string, void*>& names) {
        return [&names](const char* name) -> void* {
            const auto it = names.find(name);
            return it == names.end() ? nullptr : it->second;
        };
    };
    const OptionalDesignerApi all = findOptionalEntries(lookIn(exported));
    EXPECT_EQ(reinterpret_cast<void*>(all.CancelRunningCall), &marks[0]);
    EXPECT_EQ(reinterpret_cast<void*>(all.GetCallProgress), &marks[1]);
    EXPECT_EQ(reinterpret_cast<void*>(all.ClearFetchedMesh), &marks[6]);
    EXPECT_TRUE(all.canCancel());
    EXPECT_TRUE(all.hasMeshCounts());

    std::map<std::string, void*> some = exported;
    // One missing name from each group: cancelling needs the progress entry as well as
    // CancelRunningCall, and mesh counts need the quad count too. The entries still exported are
    // found all the same.
    some.erase("GetCallProgress");
    some.erase("GetFetchedQuadCount");
    const OptionalDesignerApi part = findOptionalEntries(lookIn(some));
    EXPECT_EQ(part.GetCallProgress, nullptr);
    EXPECT_NE(part.CancelRunningCall, nullptr);
    EXPECT_FALSE(part.canCancel());
    EXPECT_FALSE(part.hasMeshCounts());
    const OptionalDesignerApi none = findOptionalEntries(lookIn({}));
    EXPECT_FALSE(none.canCancel() || none.hasMeshCounts() || none.FetchMesh != nullptr);
}

TEST(HostViewFit, TheTurnedBoxFillsNinetyPercentOfTheShorterSide) {
    struct Row {
        const char* name;
        BoundsBox box;
        std::array<double, 4> orientation;
        int width, height;
        std::array<double, 3> centre;
        double size, halfWidth, halfHeight;
    };
    // cos 45 and sin 45 degrees are both sqrt(0.5), so (h, 0, -h, 0), with the scalar part first,
    // is a quarter turn about the y axis.
    const double h = std::sqrt(0.5);
    // halfWidth and halfHeight are in units of size, with 1 for the shorter side. The size is the
    // larger of half extent over half side, divided by 0.9. The wide picture has half extents 2
    // and 0.5 and half sides 2 and 1, so max(2 / 2, 0.5 / 1) / 0.9 = 1 / 0.9. In the turned row
    // the z extent of 2 becomes the width, giving the same size. Without a mesh the size is plain
    // 1.
    const Row rows[] = {
        {"cube, square picture",
         {true, {-1, -1, -1}, {1, 1, 1}},
         {1, 0, 0, 0},
         100,
         100,
         {0, 0, 0},
         1 / 0.9,
         1,
         1},
        {"wide picture", {true, {0, 0, 0}, {4, 1, 0}}, {1, 0, 0, 0}, 200, 100, {2, 0.5, 0}, 1 / 0.9, 2, 1},
        {"tall picture", {true, {0, 0, 0}, {1, 4, 0}}, {1, 0, 0, 0}, 100, 200, {0.5, 2, 0}, 1 / 0.9, 1, 2},
        {"seen from the right: depth becomes width",
         {true, {0, -0.5, -1}, {2, 0.5, 1}},
         {h, 0, -h, 0},
         64,
         64,
         {1, 0, 0},
         1 / 0.9,
         1,
         1},
        {"no mesh", {}, {1, 0, 0, 0}, 10, 10, {0, 0, 0}, 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Empty braces for the last two arguments leave centre and size to be fitted from the box.
        const PictureView v = fitPictureView(row.box, row.orientation, row.width, row.height, {}, {});
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v.centre[k], row.centre[k], 1e-12);
        EXPECT_NEAR(v.size, row.size, 1e-12);
        EXPECT_EQ(v.halfWidth, row.halfWidth);
        EXPECT_EQ(v.halfHeight, row.halfHeight);
        EXPECT_GE(v.depth, 2.0);
    }
    // A centre and size that are given come back unchanged, even when the box lies elsewhere; the
    // depth still has to reach the box.
    const PictureView given = fitPictureView({true, {0, 0, 0}, {1, 1, 1}}, {1, 0, 0, 0}, 10, 10,
                                             std::array<double, 3>{5, 6, 7}, 0.5);
    EXPECT_EQ(given.centre, (std::array<double, 3>{5, 6, 7}));
    EXPECT_EQ(given.size, 0.5);
    // The farthest corner, (-5, -6, -7) from the centre, lies 14 sizes deep.
    EXPECT_GT(given.depth, 14.0);
}

TEST(HostViewFit, TheMatrixTurnsLikeTheQuaternion) {
    const std::array<double, 4> q{0.9, 0.1, -0.3, 0.2}; // not normalised on purpose
    const PictureView v = fitPictureView({}, q, 8, 8, {}, {});
    const std::array<double, 3> p{0.3, -0.7, 1.1};
    const auto turned = rotateByQuaternion(q, p);
    for (int r = 0; r < 3; ++r) {
        // The matrix is stored column by column, so row r is made of the elements r, 4 + r and 8 +
        // r. Elements 12 to 14 would be a translation, and 3, 7 and 11 the bottom row; both must
        // be zero.
        const double m = v.rotation[r] * p[0] + v.rotation[4 + r] * p[1] + v.rotation[8 + r] * p[2];
        EXPECT_NEAR(m, turned[r], 1e-12);
        EXPECT_EQ(v.rotation[12 + r], 0.0);
        EXPECT_EQ(v.rotation[4 * r + 3], 0.0);
    }
    EXPECT_EQ(v.rotation[15], 1.0);
    // The squared length of q is 0.95, and a turn without normalising would scale the point by
    // that factor. The length must stay sqrt(1.79), that of p.
    const double length = std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
    EXPECT_NEAR(length, std::sqrt(0.09 + 0.49 + 1.21), 1e-12);
}

TEST(HostMeshCounts, OffFilesAreCountedByFaceSize) {
    struct Row {
        const char* name;
        const char* text;
        // Zero cannot mark a refusal, because the empty mesh is valid and has no vertices.
        std::int64_t vertices, triangles, quads, other; // vertices -1: refused
    };
    // Vertices are counted whether or not a face uses them, as the fifth one in the first row
    // shows. The edge count in the header is 0 even where faces follow, so it must not be checked
    // against them. A header that promises more faces than the text holds is refused, and so is a
    // face with fewer than three corners.
    const Row rows[] = {
        {"triangle and quad", "OFF\n5 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 2 2\n3 0 1 2\n4 0 1 2 3\n", 5, 1, 1,
         0},
        {"counts on the keyword line, comments",
         "OFF 3 1 0 # counts\n# a comment line\n0 0 0\n1 0 0\n\n0 1 0\n3 0 1 2\n", 3, 1, 0, 0},
        {"coloured OFF, a pentagon",
         "COFF\n5 1 0\n0 0 0 1 1 1 1\n1 0 0 1 1 1 1\n1 1 0 1 1 1 1\n0 1 0 1 1 1 1\n2 2 2 1 1 1 1\n5 0 1 2 3 "
         "4\n",
         5, 0, 0, 1},
        {"empty mesh", "OFF\n0 0 0\n", 0, 0, 0, 0},
        {"too few faces", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", -1, 0, 0, 0},
        {"not OFF", "ply\nformat ascii 1.0\n", -1, 0, 0, 0},
        {"empty file", "", -1, 0, 0, 0},
        {"a face of two", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n", -1, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.text);
        if (row.vertices < 0) {
            EXPECT_THROW(readOffCounts(in), std::runtime_error);
            continue;
        }
        const MeshCounts c = readOffCounts(in);
        EXPECT_EQ(c.vertices, row.vertices);
        EXPECT_EQ(c.triangles, row.triangles);
        EXPECT_EQ(c.quads, row.quads);
        EXPECT_EQ(c.otherFaces, row.other);
    }
}

TEST(HostMeshCounts, FaceCornersAreReadInFileOrder) {
    std::istringstream in("OFF\n5 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 2 2\n3 0 1 2\n4 0 1 2 3\n");
    std::vector<std::vector<std::int64_t>> faces;
    // The optional second argument receives the corner lists; the quad stays one face of four
    // corners.
    const MeshCounts c = readOffCounts(in, &faces);
    EXPECT_EQ(c.triangles, 1);
    EXPECT_EQ(faces, (std::vector<std::vector<std::int64_t>>{{0, 1, 2}, {0, 1, 2, 3}}));
}

TEST(HostMeshTopology, LineSaysWhetherTheMeshIsAClosedTwoManifold) {
    using Faces = std::vector<std::vector<std::int64_t>>;
    // Each edge is run through once in each direction, for example 0 to 1 in the first face and 1
    // to 0 in the second, which is what faces turned the same way give.
    const Faces tetrahedron = {{0, 1, 2}, {1, 0, 3}, {0, 2, 3}, {2, 1, 3}};
    // The list is taken by value, so the shared tetrahedron stays as it is for the later rows.
    auto plus = [](Faces faces, const Faces& more) {
        faces.insert(faces.end(), more.begin(), more.end());
        return faces;
    };
    Faces torus;
    for (const Triangle& t : testing_support::torus(8, 4).triangles)
        torus.push_back({t.a, t.b, t.c});
    struct Row {
        const char* name;
        std::int64_t vertices;
        Faces faces;
        const char* line;
    };
    // Only vertices used by a well-formed face count: three unused ones give 0. For closed meshes
    // the sum is 2 * parts - 2 * genus, so 4 - 6 + 4 = 2 means genus 0. Repeating a face puts a
    // third face on its three edges, and 4 - 6 + 5 = 3. In the row with the quad, the face with
    // corner 9 is left out of the sum: 5 - 8 + 5 = 2. Turning one face over keeps the mesh closed
    // but leaves its three edges run twice the same way, and no genus is given.
    const Row rows[] = {
        {"tetrahedron", 4, tetrahedron, "closed two-manifold, 1 part, V - E + F = 2, genus 0"},
        {"torus", 32, torus, "closed two-manifold, 1 part, V - E + F = 0, genus 1"},
        {"two tetrahedra", 8, plus(tetrahedron, {{4, 5, 6}, {5, 4, 7}, {4, 6, 7}, {6, 5, 7}}),
         "closed two-manifold, 2 parts, V - E + F = 4, genus 0"},
        {"no faces", 3, {}, "closed two-manifold, 0 parts, V - E + F = 0, genus 0"},
        {"a face twice", 4, plus(tetrahedron, {{0, 1, 2}}),
         "not closed two-manifold: 3 edges with more than two faces, 1 repeated face; 1 part, V - E + F = 3"},
        {"one face missing",
         4,
         {{0, 1, 2}, {1, 0, 3}, {0, 2, 3}},
         "not closed two-manifold: 3 edges with one face; 1 part, V - E + F = 1"},
        {"tetrahedra sharing a corner", 7, plus(tetrahedron, {{3, 4, 5}, {4, 3, 6}, {3, 5, 6}, {5, 4, 6}}),
         "not closed two-manifold: 1 vertex whose faces form several fans; 1 part, V - E + F = 3"},
        {"a quad and a corner out of range", 5, plus(tetrahedron, {{0, 1, 9}, {0, 1, 2, 4}}),
         "not closed two-manifold: 2 edges with one face, 2 edges with more than two faces, "
         "1 malformed face; 1 part, V - E + F = 2"},
        {"one face turned over",
         4,
         {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {2, 1, 3}},
         "closed two-manifold, 1 part, V - E + F = 2; 3 edges whose faces run the same way"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(meshTopologyLine(row.vertices, row.faces), row.line);
    }
}

} // namespace
} // namespace orvenna
