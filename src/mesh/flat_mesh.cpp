/*
 * Copies a display mesh into plain float and integer arrays. Vertices keep their order, so face
 * indices are copied unchanged, and each per-vertex array is filled even when its source is
 * missing.
 */
#include "mesh/flat_mesh.h"

namespace orvenna {

namespace {

void appendVector(std::vector<float>& out, const Vec3& v) {
    out.push_back(static_cast<float>(v.x));
    out.push_back(static_cast<float>(v.y));
    out.push_back(static_cast<float>(v.z));
}

// Keeps a component within 0 .. 255: -5 becomes 0 and 300 becomes 255.
std::int32_t clampedComponent(std::int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

} // namespace

FlatMesh flattenMesh(const DisplayMesh& mesh) {
    const std::size_t n = mesh.positions.size();
    // Only the vertex normals matter here; the face normals are not part of the flat form and are
    // not checked.
    const bool normals = mesh.vertexNormals.size() == n;
    const bool colours = mesh.red.size() == n && mesh.green.size() == n && mesh.blue.size() == n;
    FlatMesh flat;
    flat.positions.reserve(3 * n);
    for (const Vec3& p : mesh.positions)
        appendVector(flat.positions, p);
    if (normals) {
        flat.normals.reserve(3 * n);
        for (const Vec3& v : mesh.vertexNormals)
            appendVector(flat.normals, v);
    } else {
        flat.normals.assign(3 * n, 0.0f);
    }
    if (colours) {
        flat.colours.reserve(3 * n);
        for (std::size_t i = 0; i < n; ++i) {
            flat.colours.push_back(clampedComponent(mesh.red[i]));
            flat.colours.push_back(clampedComponent(mesh.green[i]));
            flat.colours.push_back(clampedComponent(mesh.blue[i]));
        }
    } else {
        // Filled rather than left empty, so a reader can use 3 * i as the offset of vertex i in
        // positions, normals and colours alike.
        flat.colours.assign(3 * n, 0);
    }
    flat.triangles.reserve(3 * mesh.triangles.size());
    for (const Triangle& t : mesh.triangles)
        flat.triangles.insert(flat.triangles.end(), {t.a, t.b, t.c});
    flat.quads.reserve(4 * mesh.quads.size());
    for (const Quad& q : mesh.quads)
        flat.quads.insert(flat.quads.end(), q.v, q.v + 4);
    return flat;
}

} // namespace orvenna
