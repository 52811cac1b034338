#include "shapes/surface_estimate.h"

#include <cmath>

#include "control/memory_limit.h"
#include "control/work_limit.h"

namespace orvenna {

namespace {

// Bytes a lattice layer takes per node: two layers of float samples, the column
// states and the inside spans of the columns.
constexpr double kBytesPerLayerNode = 24.0;
// Faces per cell of a side of the box: a closed surface inside the box crosses each
// column of cells at least twice, about two faces per crossing.
constexpr double kFacesPerSideCell = 4.0;
// Bytes per face while the surface is made: the cell's vertices and the face in lists
// that double as they grow, the weld's table and the decimation's working mesh.
constexpr double kBytesPerFace = 512.0;
// Anything larger saturates (it is refused by every limit).
constexpr double kLargest = 9.0e18;

} // namespace

std::int64_t estimatedSurfaceBytes(const Box3& box, std::int32_t resolution) {
    if (!box.isValid() || resolution <= 0) return 0;
    const Vec3 size = box.max - box.min;
    const double ni = std::ceil(size.x * resolution) + 2, nj = std::ceil(size.y * resolution) + 2,
                 nk = std::ceil(size.z * resolution) + 2;
    // A lattice past the work limit is the polygoniser's to refuse, with its own reason.
    std::int64_t nodes = 0;
    if (!(ni < kLargest && nj < kLargest && nk < kLargest) ||
        !fitsWorkLimit(static_cast<std::int64_t>(ni), static_cast<std::int64_t>(nj), static_cast<std::int64_t>(nk),
                       nodes))
        return 0;
    const double layer = ni * nj * kBytesPerLayerNode;
    const double faces = kFacesPerSideCell * (ni * nj + nj * nk + ni * nk);
    const double bytes = layer + faces * kBytesPerFace;
    return bytes < kLargest ? static_cast<std::int64_t>(bytes) : INT64_MAX;
}

void chargeSurfaceMemory(const Box3& box, std::int32_t resolution, const char* what) {
    chargeCallBytes(estimatedSurfaceBytes(box, resolution), what);
}

namespace {
template <class T> std::int64_t arrayBytes(const std::vector<T>& v) {
    return bytesOf(static_cast<std::int64_t>(v.capacity()), static_cast<std::int64_t>(sizeof(T)));
}
} // namespace

std::int64_t estimatedMeshBytes(const DisplayMesh& m) {
    std::int64_t bytes = 0;
    for (std::int64_t b :
         {arrayBytes(m.positions), arrayBytes(m.triangles), arrayBytes(m.quads), arrayBytes(m.red), arrayBytes(m.green),
          arrayBytes(m.blue), arrayBytes(m.texCoords), arrayBytes(m.vertexNormals), arrayBytes(m.triangleNormals),
          arrayBytes(m.quadNormals)})
        bytes = saturatingAdd(bytes, b);
    return bytes;
}

} // namespace orvenna
