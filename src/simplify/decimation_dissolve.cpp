#include "geometry/internal_error.h"
#include "simplify/decimation.h"

namespace orvenna {

// The dissolving of valence-3 vertices before a collapse: dissolveValenceThree of
// decimate.h on the flat mesh.

// The last pair of faces of x (beside the edge p-q) that share a far corner, as
// (corner, later face, earlier face), x's faces read in their order; false when there
// is none.
bool Decimation::findDissolvePair(std::int32_t x, std::int32_t p, std::int32_t q, std::int32_t& y,
                                  std::int32_t& g1, std::int32_t& g2) {
    farCorners_.clear();
    bool found = false;
    for (const std::int32_t f : mesh_.vertexFaces(x)) {
        const FlatFace& face = mesh_.face(f);
        const std::int32_t far = farCorner(Triangle(face.a, face.b, face.c), p, q, x);
        if (far == -1) continue;
        for (const FarCorner& earlier : farCorners_) {
            if (earlier.corner == far) {
                y = far;
                g1 = f;
                g2 = earlier.face;
                found = true;
            }
        }
        farCorners_.push_back({far, f});
    }
    return found;
}

// Replaces the faces around x, a vertex of degree 3 opposite edge in face f, by the
// single face of f's corners with x replaced by the third neighbour.
bool Decimation::tryDissolve(std::int32_t e, std::int32_t x, std::int32_t f) {
    std::int32_t y = -1;
    std::int32_t g1 = -1;
    std::int32_t g2 = -1;
    if (!findDissolvePair(x, mesh_.edge(e).from, mesh_.edge(e).to, y, g1, g2)) return false;
    const FlatFace& face = mesh_.face(f);
    std::int32_t corners[3] = {face.a, face.b, face.c};
    bool replaced = false;
    for (std::int32_t& corner : corners) {
        if (corner == x) {
            corner = y;
            replaced = true;
        }
    }
    if (!replaced) throw InternalError("decimation: dissolved vertex is not a corner of its face");
    mesh_.addFace(corners[0], corners[1], corners[2]);
    mesh_.removeFace(f);
    mesh_.removeFace(g1);
    mesh_.removeFace(g2);
    return true;
}

void Decimation::dissolveValenceThree(std::int32_t e) {
    for (;;) {
        const WorkingMesh::Opposite x = mesh_.oppositeVertex(e, -1);
        if (x.vertex == -1) return;
        const bool changed1 = tryDissolve(e, x.vertex, x.face);
        const WorkingMesh::Opposite y = mesh_.oppositeVertex(e, x.vertex);
        if (y.vertex == -1) {
            if (changed1) continue;
            return;
        }
        const bool changed2 = tryDissolve(e, y.vertex, y.face);
        if (!changed1 && !changed2) return;
    }
}

} // namespace orvenna
