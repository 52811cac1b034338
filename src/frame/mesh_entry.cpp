// Mesh access: FetchMesh gathers the display mesh and keeps it, as flat arrays, in a
// buffer of the module state; the count queries and the copies read that buffer
// through the argument list like the stroke and sphere buffers' commands.
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/command_args.h"
#include "frame/failure_message.h"
#include "frame/guard.h"
#include "frame/module_state.h"
#include "mesh/flat_mesh.h"
#include "orvenna/designer.h"

namespace orvenna {
namespace {

FlatMesh& fetchedMesh() { return moduleState().fetchedMesh; }

std::int32_t countQuery(std::size_t count) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    args.setResultInteger(static_cast<std::int32_t>(count));
    return args.takeResultInteger();
}

// Writes the whole buffer to the caller's array. A null array with something to
// write is the caller's mistake: nothing is written and the error flag is set.
template <class T> void copyOut(const std::vector<T>& buffer, T* to) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.appendPointer(to);
    args.rewind();
    T* out = args.readPointer<T>();
    if (buffer.empty()) return;
    if (out == nullptr) {
        flagFailure("a null array was given to copy a fetched mesh buffer that is not empty");
        return;
    }
    std::memcpy(out, buffer.data(), buffer.size() * sizeof(T));
}

} // namespace
} // namespace orvenna

using namespace orvenna;

ORVENNA_API void FetchMesh(bool allGroups) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgBoolean, allGroups);
    args.rewind();
    const bool all = args.readBoolean();
    FlatMesh& fetched = fetchedMesh();
    // Emptied first, so that a failure leaves no mesh of an earlier fetch behind.
    fetched = FlatMesh();
    runGuarded([&] { fetched = flattenMesh(moduleState().scene.gatherMesh(all)); });
}

ORVENNA_API int32_t GetFetchedVertexCount(void) { return countQuery(fetchedMesh().vertexCount()); }
ORVENNA_API int32_t GetFetchedTriangleCount(void) { return countQuery(fetchedMesh().triangleCount()); }
ORVENNA_API int32_t GetFetchedQuadCount(void) { return countQuery(fetchedMesh().quadCount()); }

ORVENNA_API void CopyFetchedPositions(float* xyz) { copyOut(fetchedMesh().positions, xyz); }
ORVENNA_API void CopyFetchedNormals(float* xyz) { copyOut(fetchedMesh().normals, xyz); }
ORVENNA_API void CopyFetchedColours(int32_t* rgb) { copyOut(fetchedMesh().colours, rgb); }
ORVENNA_API void CopyFetchedTriangles(int32_t* indices) { copyOut(fetchedMesh().triangles, indices); }
ORVENNA_API void CopyFetchedQuads(int32_t* indices) { copyOut(fetchedMesh().quads, indices); }

ORVENNA_API void ClearFetchedMesh(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    fetchedMesh() = FlatMesh();
}
