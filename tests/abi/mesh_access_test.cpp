// The mesh access commands, through the library loaded as a host loads it: what they
// copy out is what the OFF and PLY exports of the same mesh write, number for number.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "abi/designer_session.h"

namespace {

// The mesh as the five copies write it.
struct CopiedMesh {
    // Positions, normals and colours hold three entries per vertex, triangles three indices each
    // and quads four. The defaulted comparison is exact, float by float, with no tolerance.
    std::vector<float> positions, normals;
    std::vector<int32_t> colours, triangles, quads;
    friend bool operator==(const CopiedMesh&, const CopiedMesh&) = default;
};

// The mesh as an OFF file or a binary PLY file holds it (an OFF file has no normals
// and no colours).
struct WrittenMesh {
    // Laid out as in CopiedMesh, so that the tests can compare vector with vector; colour bytes
    // are widened to int32_t on reading.
    std::vector<float> positions, normals;
    std::vector<int32_t> colours, triangles, quads;
};

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes as they are, which the PLY body needs. A file that cannot be
    // opened yields an empty string, which the readers then report through their own checks.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Numbers as the OFF exporter writes them: each reads back to one float exactly.
float offNumber(std::istream& in) {
    std::string word;
    in >> word;
    char* end = nullptr;
    // A word must be used up to its terminator, so "1.5x" fails. An empty word would pass that
    // test, since end then points at its terminator, hence the separate check for emptiness.
    const float value = std::strtof(word.c_str(), &end);
    EXPECT_TRUE(!word.empty() && *end == '\0') << "not a number: \"" << word << "\"";
    return value;
}

WrittenMesh readOff(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string keyword;
    // With an empty file the stream fails at the keyword and the counts stay -1, so neither loop
    // below runs. The edge count is read only to step past it.
    long long vertices = -1, faces = -1, edges = -1;
    in >> keyword >> vertices >> faces >> edges;
    EXPECT_EQ(keyword, "OFF");
    WrittenMesh mesh;
    // Testing the stream as well ends the loop at the first failed read instead of running on to
    // whatever count the header gave.
    for (long long i = 0; i < 3 * vertices && in; ++i)
        mesh.positions.push_back(offNumber(in));
    for (long long f = 0; f < faces && in; ++f) {
        int corners = 0;
        in >> corners;
        EXPECT_TRUE(corners == 3 || corners == 4) << "face " << f;
        // A row "3 0 1 2" appends 0, 1, 2 to the triangles, and a row starting with 4 goes to the
        // quads. File order is kept within each kind, which the comparison with the copied indices
        // relies on.
        std::vector<int32_t>& into = corners == 3 ? mesh.triangles : mesh.quads;
        for (int k = 0; k < corners; ++k) {
            int32_t index = -1;
            in >> index;
            into.push_back(index);
        }
    }
    // Running into the end of the file right after the last index sets only eofbit, and the stream
    // still tests true; it tests false once an extraction has failed.
    EXPECT_TRUE(static_cast<bool>(in)) << path << " ends early";
    return mesh;
}

// A binary little-endian PLY file with normals and colours, as ExportMesh2(path,
// true, true, "") writes it: x y z nx ny nz as floats and red green blue as bytes
// per vertex, then faces as a byte count and 32-bit indices.
WrittenMesh readBinaryPly(const std::string& path) {
    const std::string bytes = readFile(path);
    const std::string endHeader = "end_header\n";
    // The header is text and is parsed line by line, while the body is addressed by byte offset,
    // starting just after the newline that closes this marker.
    const std::size_t body = bytes.find(endHeader);
    EXPECT_NE(body, std::string::npos);
    if (body == std::string::npos) return {};
    std::istringstream header(bytes.substr(0, body));
    std::string line, properties;
    long long vertices = 0, faces = 0;
    while (std::getline(header, line)) {
        // Calling rfind with position 0 tests for a prefix. The numbers 15 and 13 are the lengths
        // of the two prefixes, so substr starts at the count.
        if (line.rfind("element vertex ", 0) == 0) vertices = std::stoll(line.substr(15));
        if (line.rfind("element face ", 0) == 0) faces = std::stoll(line.substr(13));
        // The last word of a property line is its name, so "property float nx" adds "nx ". List
        // properties belong to the faces and are left out. The order matters because the body is
        // read below with a fixed record layout.
        if (line.rfind("property ", 0) == 0 && line.find(" list ") == std::string::npos)
            properties += line.substr(line.rfind(' ') + 1) + " ";
    }
    EXPECT_EQ(properties, "x y z nx ny nz red green blue ");
    WrittenMesh mesh;
    std::size_t at = body + endHeader.size();
    // Copies the next bytes out and moves on, or leaves the position alone and returns false when
    // too few remain; callers then return what they have read so far. A vertex record takes 24 + 3
    // = 27 bytes, so later floats are not aligned and must go through memcpy.
    auto take = [&](void* to, std::size_t size) {
        EXPECT_LE(at + size, bytes.size()) << path << " ends early";
        if (at + size > bytes.size()) return false;
        std::memcpy(to, bytes.data() + at, size);
        at += size;
        return true;
    };
    for (long long v = 0; v < vertices; ++v) {
        // The first three floats are the position and the last three the normal; one read fetches
        // both.
        float xyz[6];
        unsigned char rgb[3];
        if (!take(xyz, sizeof xyz) || !take(rgb, sizeof rgb)) return mesh;
        mesh.positions.insert(mesh.positions.end(), xyz, xyz + 3);
        mesh.normals.insert(mesh.normals.end(), xyz + 3, xyz + 6);
        mesh.colours.insert(mesh.colours.end(), rgb, rgb + 3);
    }
    for (long long f = 0; f < faces; ++f) {
        unsigned char corners = 0;
        int32_t indices[4];
        if (!take(&corners, 1)) return mesh;
        EXPECT_TRUE(corners == 3 || corners == 4) << "face " << f;
        // EXPECT_TRUE only records a failure and carries on, so the corner count is tested again
        // before take writes: indices has room for four entries, 16 bytes, and a larger count
        // would overrun it.
        if (corners < 3 || corners > 4 || !take(indices, 4u * corners)) return mesh;
        std::vector<int32_t>& into = corners == 3 ? mesh.triangles : mesh.quads;
        into.insert(into.end(), indices, indices + corners);
    }
    // Together with the checks in take, this pins the file's length exactly: neither missing nor
    // surplus bytes pass.
    EXPECT_EQ(at, bytes.size()) << "bytes after the last face";
    return mesh;
}

// Adds copying and export comparison to the session fixture. The helpers are public because
// lambdas in the test bodies reach them through a MeshAccess reference, where a derived test class
// would be refused protected access.
class MeshAccess : public DesignerSession {
  public:
    // Copies the fetched buffers out, each array sized from the counts.
    CopiedMesh copyFetched() {
        // The counts describe the last fetch, not the current scene, so a test must call FetchMesh
        // before this helper to see its edits.
        const auto v = static_cast<std::size_t>(api().GetFetchedVertexCount());
        const auto t = static_cast<std::size_t>(api().GetFetchedTriangleCount());
        const auto q = static_cast<std::size_t>(api().GetFetchedQuadCount());
        CopiedMesh m;
        // The filler -7 cannot be a component of a unit normal, a colour byte or a vertex index,
        // so an entry that a copy left unwritten shows up in the comparisons.
        m.positions.assign(3 * v, -7.0f);
        m.normals.assign(3 * v, -7.0f);
        m.colours.assign(3 * v, -7);
        m.triangles.assign(3 * t, -7);
        m.quads.assign(4 * q, -7);
        api().CopyFetchedPositions(m.positions.data());
        api().CopyFetchedNormals(m.normals.data());
        api().CopyFetchedColours(m.colours.data());
        api().CopyFetchedTriangles(m.triangles.data());
        // With no quads the vector is empty and data() may be null, which the copy accepts when
        // there is nothing to write.
        api().CopyFetchedQuads(m.quads.data());
        return m;
    }

    std::string outputFile(const std::string& name) {
        const std::filesystem::path folder =
            std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "abi-mesh-access";
        // An existing folder is no error here, so the function can be called for every file name.
        std::filesystem::create_directories(folder);
        return (folder / name).string();
    }

    // The fetched mesh of all groups against the OFF and the binary PLY export of
    // the same scene.
    void expectFetchEqualsExports(const std::string& name) {
        // The fetch and both exports run with no edit between them, so all three describe the same
        // scene. A failing ASSERT leaves only this helper; the calling test goes on.
        api().FetchMesh(true);
        const CopiedMesh copied = copyFetched();
        ASSERT_FALSE(api().TakeErrorFlag());
        const std::string off = outputFile(name + ".off"), ply = outputFile(name + ".ply");
        api().ExportMesh4(off.c_str());
        api().ExportMesh2(ply.c_str(), true, true, "");
        ASSERT_FALSE(api().TakeErrorFlag());

        // Positions and indices are compared twice, once through decimal text and once through raw
        // bytes; normals and colours can be checked against the PLY file alone.
        const WrittenMesh fromOff = readOff(off);
        EXPECT_EQ(copied.positions, fromOff.positions) << "positions of " << off;
        EXPECT_EQ(copied.triangles, fromOff.triangles) << "triangles of " << off;
        EXPECT_EQ(copied.quads, fromOff.quads) << "quads of " << off;
        const WrittenMesh fromPly = readBinaryPly(ply);
        EXPECT_EQ(copied.positions, fromPly.positions) << "positions of " << ply;
        EXPECT_EQ(copied.normals, fromPly.normals) << "normals of " << ply;
        EXPECT_EQ(copied.colours, fromPly.colours) << "colours of " << ply;
        EXPECT_EQ(copied.triangles, fromPly.triangles) << "triangles of " << ply;
        EXPECT_EQ(copied.quads, fromPly.quads) << "quads of " << ply;
    }
};

TEST_F(MeshAccess, CopiedMeshEqualsTheOffAndPlyExports) {
    // The rows cover a single stroke, a mirrored shape beside a second, transformed group, and a
    // final surface made by BuildAll, so the copies are held against the exports in each of these
    // states.
    const struct {
        const char* name;
        std::function<void(MeshAccess&)> build;
    } scenes[] = {
        {"one-stroke",
         [](MeshAccess& t) {
             t.draw(circle(0, 0, 0.3f));
             t.api().SetShapeColour(255, 128, 0);
         }},
        {"two-groups-mirrored",
         [](MeshAccess& t) {
             t.draw(circle(0, 0, 0.3f));
             t.draw(circle(0.35f, 0.2f, 0.12f));
             t.api().SetMirrorAxis(0);
             t.api().SetMirrorEnabled(true);
             t.api().SetShapeColour(20, 200, 90);
             t.api().AddGroup();
             t.api().SetGroupTransform(1.5f, -0.25f, 0.5f, 0.5f);
             t.draw(circle(0, 0, 0.25f, 24));
         }},
        {"difference-final",
         [](MeshAccess& t) {
             t.draw(circle(0, 0, 0.3f));
             t.draw(circle(0.25f, 0, 0.15f, 24));
             t.api().SetCombineMode(2);
             t.api().SetShapeColour(10, 10, 250);
             t.api().BuildAll();
         }},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // Each row starts from an empty scene, otherwise shapes and groups of the row before would
        // be compared along with its own.
        api().ResetScene();
        scene.build(*this);
        expectFetchEqualsExports(scene.name);
        // Two empty meshes would also compare equal, so the fetch must have delivered triangles.
        EXPECT_GT(api().GetFetchedTriangleCount(), 0);
    }
}

TEST_F(MeshAccess, ColoursAreTheStrokesAndNormalsAreUnitVectors) {
    draw(circle(0, 0, 0.3f));
    api().SetShapeColour(255, 128, 0);
    api().FetchMesh(true);
    const CopiedMesh m = copyFetched();
    // Without vertices the loops below would pass without checking anything.
    ASSERT_GT(m.positions.size(), 0u);
    for (std::size_t i = 0; i < m.colours.size(); i += 3) {
        ASSERT_EQ(m.colours[i], 255) << "vertex " << i / 3;
        ASSERT_EQ(m.colours[i + 1], 128) << "vertex " << i / 3;
        ASSERT_EQ(m.colours[i + 2], 0) << "vertex " << i / 3;
    }
    // Squares are summed in double, so the tolerance only has to absorb the rounding of the stored
    // float components.
    for (std::size_t i = 0; i < m.normals.size(); i += 3) {
        const double length =
            std::sqrt(double(m.normals[i]) * m.normals[i] + double(m.normals[i + 1]) * m.normals[i + 1] +
                      double(m.normals[i + 2]) * m.normals[i + 2]);
        ASSERT_NEAR(length, 1.0, 1e-5) << "vertex " << i / 3;
    }
    // Positions hold three floats per vertex, so valid indices run from 0 to size / 3 - 1.
    const auto vertices = static_cast<int32_t>(m.positions.size() / 3);
    for (int32_t index : m.triangles) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, vertices);
    }
}

TEST_F(MeshAccess, EmptySceneFetchesNothingAndCopiesWriteNothing) {
    EXPECT_EQ(api().GetFetchedVertexCount(), 0) << "before the first fetch";
    api().FetchMesh(true);
    EXPECT_EQ(api().GetFetchedVertexCount(), 0);
    EXPECT_EQ(api().GetFetchedTriangleCount(), 0);
    EXPECT_EQ(api().GetFetchedQuadCount(), 0);
    // The arrays are filled with 7 so that a stray write by a copy of an empty buffer would be
    // seen in the first entry.
    float floats[3] = {7, 7, 7};
    int32_t ints[4] = {7, 7, 7, 7};
    api().CopyFetchedPositions(floats);
    api().CopyFetchedNormals(floats);
    api().CopyFetchedColours(ints);
    api().CopyFetchedTriangles(ints);
    api().CopyFetchedQuads(ints);
    EXPECT_EQ(floats[0], 7.0f);
    EXPECT_EQ(ints[0], 7);
    api().CopyFetchedPositions(nullptr);
    api().CopyFetchedColours(nullptr);
    api().CopyFetchedQuads(nullptr);
    EXPECT_FALSE(api().TakeErrorFlag()) << "nothing to write: a null array is fine";
    const Bounds b = meshBounds();
    EXPECT_EQ(b.v[0], 1e9f) << "an empty gathered mesh has no box";
}

TEST_F(MeshAccess, NullArrayForABufferWithEntriesSetsTheErrorFlag) {
    draw(circle(0, 0, 0.3f));
    api().FetchMesh(true);
    ASSERT_GT(api().GetFetchedVertexCount(), 0);
    const struct {
        const char* copy;
        std::function<void(const DesignerApi&)> call;
    } copies[] = {
        {"positions", [](const DesignerApi& a) { a.CopyFetchedPositions(nullptr); }},
        {"normals", [](const DesignerApi& a) { a.CopyFetchedNormals(nullptr); }},
        {"colours", [](const DesignerApi& a) { a.CopyFetchedColours(nullptr); }},
        {"triangles", [](const DesignerApi& a) { a.CopyFetchedTriangles(nullptr); }},
    };
    // The arrays are refused one at a time, each with the same message. The flag must be down
    // again before the next row, or that row's failure could not be told from this one.
    for (const auto& c : copies) {
        SCOPED_TRACE(c.copy);
        c.call(api());
        expectFailed("a null array was given to copy a fetched mesh buffer that is not empty");
        EXPECT_FALSE(api().TakeErrorFlag());
    }
    // The null copy below is acceptable only because this mesh has no quads; with even one it
    // would count as an error like the rows above.
    ASSERT_EQ(api().GetFetchedQuadCount(), 0);
    api().CopyFetchedQuads(nullptr);
    EXPECT_FALSE(api().TakeErrorFlag()) << "no quads: nothing to write";
    EXPECT_GT(api().GetFetchedVertexCount(), 0) << "the buffers are kept";
}

// A fetch, then an edit, then a copy: the copy gives the mesh as it was at the
// fetch. The buffers belong to the library and only FetchMesh and ClearFetchedMesh
// change them; the next fetch sees the edit.
TEST_F(MeshAccess, FetchThenEditThenCopyGivesTheMeshOfTheFetch) {
    draw(circle(0, 0, 0.3f));
    api().SetShapeColour(200, 60, 40);
    api().FetchMesh(true);
    const CopiedMesh atFetch = copyFetched();
    const int32_t vertices = api().GetFetchedVertexCount();
    ASSERT_GT(vertices, 0);

    // The edits add up: nothing is reset or fetched between rows, so each check holds the buffers
    // against all edits so far, and the last row empties the scene altogether.
    const struct {
        const char* edit;
        std::function<void(MeshAccess&)> apply;
    } edits[] = {
        {"colour", [](MeshAccess& t) { t.api().SetShapeColour(0, 0, 255); }},
        {"another stroke", [](MeshAccess& t) { t.draw(circle(0.4f, 0, 0.2f)); }},
        {"group moved", [](MeshAccess& t) { t.api().SetGroupTransform(3, 0, 0, 2); }},
        {"drawn or exported", [](MeshAccess& t) { t.api().ExportMesh4(t.outputFile("edit.off").c_str()); }},
        {"built", [](MeshAccess& t) { t.api().BuildAll(); }},
        {"reset", [](MeshAccess& t) { t.api().ResetScene(); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.edit);
        e.apply(*this);
        EXPECT_EQ(api().GetFetchedVertexCount(), vertices);
        EXPECT_TRUE(copyFetched() == atFetch) << "the copy is the mesh of the fetch";
    }
    EXPECT_FALSE(api().TakeErrorFlag());
    api().FetchMesh(true);
    EXPECT_EQ(api().GetFetchedVertexCount(), 0) << "a new fetch sees the reset scene";

    // The scene is empty after the reset, so a new stroke is needed to give ClearFetchedMesh
    // something to clear.
    draw(circle(0, 0, 0.3f));
    api().FetchMesh(true);
    ASSERT_GT(api().GetFetchedVertexCount(), 0);
    api().ClearFetchedMesh();
    EXPECT_EQ(api().GetFetchedVertexCount(), 0);
    EXPECT_EQ(api().GetFetchedTriangleCount(), 0);
}

TEST_F(MeshAccess, FetchTakesTheSceneAsItStandsAndBuildsNothing) {
    draw(circle(0, 0, 0.3f));
    draw(circle(0.25f, 0, 0.15f, 24));
    api().SetCombineMode(2);
    api().FetchMesh(true);
    // Taken before BuildAll and kept as the contrast: the combine mode is already set, but the
    // surface it leads to has not been built.
    const CopiedMesh preview = copyFetched();
    EXPECT_FALSE(api().IsBuilt()) << "the fetch builds no final surface";
    api().BuildAll();
    api().FetchMesh(true);
    const CopiedMesh carved = copyFetched();
    EXPECT_FALSE(carved == preview) << "after BuildAll the fetch gives the carved surface";
    // An empty mesh would differ from the preview too, so the carved one must have triangles.
    EXPECT_GT(carved.triangles.size(), 0u);
}

TEST_F(MeshAccess, CurrentGroupOnlyIsThatGroupsBlockOfTheWholeMesh) {
    draw(circle(0, 0, 0.3f));
    api().AddGroup();
    api().SetGroupTransform(1, 0.5f, 0, 0.5f);
    draw(circle(0.1f, 0, 0.2f, 24));
    api().FetchMesh(true);
    const CopiedMesh all = copyFetched();
    api().SelectGroup(0);
    api().FetchMesh(false);
    const CopiedMesh first = copyFetched();
    api().SelectGroup(1);
    api().FetchMesh(false);
    const CopiedMesh second = copyFetched();
    EXPECT_EQ(api().GetCurrentGroup(), 1);

    // The sizes must add up before the comparisons below: std::equal is given no end for the whole
    // mesh and would read past it if that were shorter.
    ASSERT_EQ(first.positions.size() + second.positions.size(), all.positions.size());
    ASSERT_EQ(first.triangles.size() + second.triangles.size(), all.triangles.size());
    // Counted in floats, not vertices. Colours also have three entries per vertex, so the same
    // split serves both arrays.
    const std::size_t split = first.positions.size();
    EXPECT_TRUE(std::equal(first.positions.begin(), first.positions.end(), all.positions.begin()));
    EXPECT_TRUE(std::equal(second.positions.begin(), second.positions.end(), all.positions.begin() + split));
    EXPECT_TRUE(std::equal(second.colours.begin(), second.colours.end(), all.colours.begin() + split));
    // Indices in a single-group fetch start from 0, while in the whole mesh they count on after
    // group 0. If that group had 100 vertices, split would be 300 and offset 100, and index 0 of
    // the second group would appear as 100.
    const auto offset = static_cast<int32_t>(split / 3);
    for (std::size_t i = 0; i < second.triangles.size(); ++i)
        ASSERT_EQ(second.triangles[i] + offset, all.triangles[first.triangles.size() + i]) << "index " << i;
    // Group 0's circle about the origin reaches down to -0.3, so a box that took it in could not
    // start above 0.8.
    const Bounds b = meshBounds();
    EXPECT_GT(b.v[0], 0.8f) << "the fetch gathered the current group only: its box is the mesh's box";
}

} // namespace
