/*
 * Reads the scene back from the designer library into a SceneReadout by one of two routes: the
 * library's fetched buffers when it has the mesh count commands, else an OFF export whose counts
 * are parsed from a temporary file. On the first route the counts, the crossings and the copies
 * are all taken between FetchMesh and ClearFetchedMesh. The bounds follow either route, because
 * they belong to the mesh gathered last, and the error flag is taken after the other reads.
 */
#include "scene_readout.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fetched_crossings.h"
#include "mesh_counts.h"

namespace orvenna {

namespace {

// Counts the gathered mesh's faces through an OFF export into a private temporary
// file, for a library without the mesh commands.
std::optional<MeshCounts> countThroughOffExport(const DesignerApi& api) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/orvenna-studio-count-XXXXXX";
    // mkstemp creates the file and writes its real name over the X's in pattern; the library then
    // writes by that name, so the descriptor is not needed.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    api.ExportMesh4(pattern.c_str());
    std::optional<MeshCounts> counts;
    // A failed export or an unreadable file leaves counts empty, and the temporary file is removed
    // in both cases.
    if (!api.TakeErrorFlag()) {
        std::ifstream in(pattern);
        try {
            counts = readOffCounts(in);
        } catch (const std::exception&) {
        }
    }
    std::remove(pattern.c_str());
    return counts;
}

// The fetched buffers, copied out (when the library can copy all of them).
MeshSnapshot copyFetchedMesh(const DesignerApi& api, const OptionalDesignerApi& optional) {
    MeshSnapshot mesh;
    // All or nothing: one missing copy command gives an empty snapshot, never a mesh without its
    // normals or colours.
    if (!optional.hasMeshCopies() || api.CopyFetchedNormals == nullptr || api.CopyFetchedColours == nullptr)
        return mesh;
    // A negative count becomes 0, and the product is formed in size_t: 8 vertices give 24 floats,
    // -1 gives none.
    const auto size = [](std::int32_t count, std::size_t each) {
        return static_cast<std::size_t>(std::max(count, 0)) * each;
    };
    const std::int32_t vertices = optional.GetFetchedVertexCount();
    mesh.positions.resize(size(vertices, 3));
    mesh.normals.resize(size(vertices, 3));
    mesh.colours.resize(size(vertices, 3));
    mesh.triangles.resize(size(optional.GetFetchedTriangleCount(), 3));
    mesh.quads.resize(size(optional.GetFetchedQuadCount(), 4));
    // Returns a new snapshot rather than mesh, whose index arrays may already have been sized.
    if (vertices <= 0) return MeshSnapshot{};
    optional.CopyFetchedPositions(mesh.positions.data());
    api.CopyFetchedNormals(mesh.normals.data());
    api.CopyFetchedColours(mesh.colours.data());
    if (!mesh.triangles.empty()) optional.CopyFetchedTriangles(mesh.triangles.data());
    if (!mesh.quads.empty()) optional.CopyFetchedQuads(mesh.quads.data());
    return mesh;
}

} // namespace

SceneReadout readScene(const DesignerApi& api, const OptionalDesignerApi& optional, bool hasCurrentStroke) {
    SceneReadout r;
    if (optional.hasMeshCounts()) {
        optional.FetchMesh(true);
        r.triangles = optional.GetFetchedTriangleCount();
        r.quads = optional.GetFetchedQuadCount();
        r.built = api.IsBuilt();
        r.crossingPairs = r.built ? countFetchedCrossings(optional) : std::nullopt;
        r.mesh = copyFetchedMesh(api, optional);
        optional.ClearFetchedMesh();
    } else if (auto counts = countThroughOffExport(api)) {
        r.triangles = counts->triangles;
        r.quads = counts->quads;
    }
    r.built = api.IsBuilt();
    // The box of the mesh gathered last (by the fetch or the export above).
    float b[6];
    api.GetMeshBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    // Only x is compared, so a box flat in x (0 to 0) is still valid.
    r.bounds.valid = b[0] <= b[3];
    r.bounds.min = {b[0], b[1], b[2]};
    r.bounds.max = {b[3], b[4], b[5]};
    if (hasCurrentStroke) {
        r.reliefWidth = api.GetReliefWidth();
        r.reliefHeight = api.GetReliefHeight();
        if (r.reliefWidth > 0 && r.reliefHeight > 0) {
            r.reliefImage.resize(static_cast<std::size_t>(r.reliefWidth) * r.reliefHeight);
            api.GetReliefImage(r.reliefImage.data());
        } else {
            // Both sides go to 0, so that the size agrees with the empty image even when just one
            // side was 0.
            r.reliefWidth = r.reliefHeight = 0;
        }
    }
    r.failed = api.TakeErrorFlag();
    return r;
}

} // namespace orvenna
