// Fuzz target: the decimation on any small triangle mesh (up to 64 vertices and 160
// triangles, indices sometimes naming missing vertices) and ratio. A mesh with a face
// naming a missing vertex is left as it was; any other comes out whole (every face
// names one of its vertices) with no more faces than it had, and the working mesh is
// left reset.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "mesh/display_mesh.h"
#include "simplify/adjacency_mesh.h"
#include "simplify/decimate.h"

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "decimate fuzzer: %s\n", what);
    std::abort();
}

// Bit for bit: a position that is not a number equals itself here.
bool samePositions(const std::vector<orvenna::Vec3>& a, const std::vector<orvenna::Vec3>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), sizeof(orvenna::Vec3) * a.size()) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvenna::fuzzing::FuzzInput in(data, size);
    orvenna::DisplayMesh mesh;
    const std::uint32_t vertices = in.below(65);
    const bool lattice = in.flag(); // coincident and grid-aligned vertices, or any floats
    for (std::uint32_t i = 0; i < vertices; ++i) {
        if (lattice)
            mesh.positions.emplace_back(in.below(5) * 0.25, in.below(5) * 0.25, in.below(5) * 0.25);
        else
            mesh.positions.emplace_back(in.real(), in.real(), in.real());
    }
    const std::uint32_t triangles = in.below(161);
    bool valid = true;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        std::int32_t corner[3];
        for (std::int32_t& c : corner) {
            c = static_cast<std::int32_t>(in.below(vertices + 2)) - (in.byte() == 255 ? 70 : 0);
            if (c < 0 || static_cast<std::uint32_t>(c) >= vertices) valid = false;
        }
        mesh.triangles.emplace_back(corner[0], corner[1], corner[2]);
    }
    const double ratio = in.below(12) / 10.0; // 0 .. 1.1
    const orvenna::DisplayMesh input = mesh;
    orvenna::decimate(mesh, ratio);
    if (!valid) {
        if (!samePositions(mesh.positions, input.positions) || mesh.triangles != input.triangles)
            fail("a mesh naming missing vertices was changed");
        return 0;
    }
    if (mesh.triangles.size() > input.triangles.size()) fail("the decimation added faces");
    for (const orvenna::Triangle& t : mesh.triangles) {
        for (int k = 0; k < 3; ++k)
            if (t[k] < 0 || static_cast<std::size_t>(t[k]) >= mesh.positions.size())
                fail("a face names a missing vertex");
    }
    if (orvenna::workingMesh().faceList.count() != 0 || !orvenna::workingMesh().vertices.empty())
        fail("the working mesh is not left reset");
    return 0;
}
