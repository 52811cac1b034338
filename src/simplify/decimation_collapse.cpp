#include "geometry/internal_error.h"
#include "simplify/decimation.h"

namespace orvenna {

// The collapse of the flat decimation: collapseEdge of decimate.h on the flat mesh.

// Saves the corners of every face of v (last first) and removes those faces.
void Decimation::removeFacesSaving(std::int32_t v) {
    while (!mesh_.vertexFaces(v).empty()) {
        const FlatFace& face = mesh_.face(mesh_.vertexFaces(v).back());
        savedFaces_.emplace_back(face.a, face.b, face.c);
        mesh_.removeFace(mesh_.vertexFaces(v).back());
    }
}

bool Decimation::collapseEdge(std::int32_t e) {
    dissolveValenceThree(e);
    if (collapseWouldFold(e) || collapseWouldCross(e)) {
        markRefused(e);
        return false;
    }
    const std::int32_t a = mesh_.edge(e).from;
    const std::int32_t b = mesh_.edge(e).to;
    savedFaces_.clear();
    removeFacesSaving(a);
    removeFacesSaving(b);
    const Vec3 midpoint = scaled(sum(mesh_.position(a), mesh_.position(b)), 0.5);
    const std::int32_t m = mesh_.addVertex(midpoint);
    if (a == b) throw InternalError("decimation: collapsing an edge whose ends coincide");
    for (Triangle t : savedFaces_) {
        const int replaced = replaceEnds(t, a, b, m);
        if (replaced == 1)
            mesh_.addFace(t.a, t.b, t.c);
        else if (replaced != 2)
            throw InternalError("decimation: a collapsed face names the edge's ends unexpectedly");
    }
    return true;
}

} // namespace orvenna
