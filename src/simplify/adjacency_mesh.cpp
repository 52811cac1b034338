/*
 * Holds one triangle mesh in a single global object and edits it a face at a time, with vertices,
 * edges and faces pointing at each other. Vertices come first; addFace then finds or creates the
 * three sides and links everything, and removeFace undoes the links and drops edges left bare.
 * Both keep the irregular edge count, the revision counters and the list of changed edges in step.
 * The queries cache their answers in the records, and adding a face makes normals and agreements
 * stale again.
 */
#include "simplify/adjacency_mesh.h"

#include <algorithm>

#include "geometry/internal_error.h"

namespace orvenna {

namespace {

// The working mesh: constructed when the library is loaded, destroyed when unloaded.
AdjacencyMesh gWorkingMesh;

// The range check also catches the -1 that initialiseRecord leaves in unset corners and ends. The
// reference is good only until addVertex grows the array.
MeshVertex& vertexAt(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= gWorkingMesh.vertices.size())
        throw InternalError("adjacency mesh: vertex index out of range");
    return gWorkingMesh.vertices[static_cast<std::size_t>(index)];
}

// Removes the first occurrence of item from items, keeping the order of the rest.
template <class T> void eraseFirst(std::vector<T*>& items, const T* item, const char* what) {
    const auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) throw InternalError(what);
    // The order matters to readers: oppositeVertex takes the first match, and vertexNormal sums in
    // this order, which can affect rounding. Swapping with the last item would change results.
    items.erase(it);
}

// A side shared with an earlier face is already listed at its ends. A second entry would outlive
// removeEdge, which erases one per end, and findEdge could then return a released record.
template <class T> void appendOnce(std::vector<T*>& items, T* item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

// Takes a face record from the pool and appends it to the face list, storing the
// handle; on failure the record goes back to the pool.
MeshFace* takeListedFace() {
    MeshFace* face = gWorkingMesh.facePool.take();
    try {
        face->listNode = gWorkingMesh.faceList.append(face);
    } catch (...) {
        gWorkingMesh.facePool.release(face);
        throw;
    }
    return face;
}

void markChanged(MeshEdge* edge) {
    if (edge->changed) return;
    // Listed before the flag is set, so a failed push_back does not leave an edge marked but
    // missing from the list.
    gWorkingMesh.changedEdges.push_back(edge);
    edge->changed = true;
}

// Keeps irregularEdges as an edge's face count goes from before to after.
void countFaces(std::size_t before, std::size_t after) {
    // Only crossing the count 2 matters: a second face (1 to 2) lowers the total, a third (2 to 3)
    // raises it, and 0 to 1 leaves it alone.
    if (before == 2 && after != 2) ++gWorkingMesh.irregularEdges;
    if (before != 2 && after == 2) --gWorkingMesh.irregularEdges;
}

// The new edge is not yet in its end vertices' arrays, so findEdge cannot see it until addFace
// appends it there.
MeshEdge* findOrCreateEdge(std::int32_t from, std::int32_t to) {
    if (MeshEdge* edge = findEdge(from, to)) return edge;
    MeshEdge* edge = gWorkingMesh.edgePool.take();
    try {
        gWorkingMesh.edgeList.append(edge);
    } catch (...) {
        gWorkingMesh.edgePool.release(edge);
        throw;
    }
    ++gWorkingMesh.irregularEdges; // no face yet
    edge->from = from;
    edge->to = to;
    // Computed once, since no operation here moves a vertex after addVertex.
    edge->lengthSquared = squaredDistance(from, to);
    return edge;
}

void removeEdge(MeshEdge* edge) {
    if (!edge->faces.empty()) throw InternalError("adjacency mesh: removing an edge that still has faces");
    eraseFirst(vertexAt(edge->from).edges, edge, "adjacency mesh: edge missing at its from vertex");
    eraseFirst(vertexAt(edge->to).edges, edge, "adjacency mesh: edge missing at its to vertex");
    gWorkingMesh.edgeList.remove(edge);
    // Balances the increment in findOrCreateEdge: an edge without faces is still counted as
    // irregular when it gets here.
    --gWorkingMesh.irregularEdges;
    gWorkingMesh.edgePool.release(edge);
}

// A new normal at this vertex affects the agreement of every edge ending here, not just the sides
// of the added face. With six edges at the vertex, all six go stale and are marked.
void invalidateVertex(std::int32_t index) {
    MeshVertex& v = vertexAt(index);
    ++v.faceRevision;
    v.normalValid = false;
    for (MeshEdge* edge : v.edges) {
        edge->agreementValid = false;
        markChanged(edge);
    }
}

// The first corner of face, in corner order, that is neither end of edge; -1 if none.
std::int32_t cornerOffEdge(const MeshFace& face, const MeshEdge& edge) {
    // For face (4, 7, 9) and edge 7-9 this gives 4. Only a face whose corners all coincide with
    // the edge's ends gives -1.
    for (std::int32_t corner : {face.a, face.b, face.c})
        if (corner != edge.from && corner != edge.to) return corner;
    return -1;
}

} // namespace

// poolId and serial are left alone: the pool sets the first, and addFace overwrites the second.
void initialiseRecord(MeshFace& face) {
    face.a = face.b = face.c = -1;
    face.normal = Vec3();
    face.listNode = nullptr;
    face.edges.clear();
}

void initialiseRecord(MeshEdge& edge) {
    edge.from = edge.to = -1;
    edge.faces.clear();
    edge.lengthSquared = 0.0;
    edge.agreementValid = false;
    edge.agreement = 0.0;
    edge.boundaryKnown = false;
    edge.nearBoundary = false;
    edge.costKnown = false;
    edge.quadCost = 0.0;
    edge.notSliverIn = 0;
    // With the flag clear, a reused record can be listed again while changedEdges still holds its
    // earlier entry, so the same pointer may appear twice.
    edge.changed = false;
    edge.collapseRefused = false;
    edge.refusedFromRevision = 0;
    edge.refusedToRevision = 0;
}

AdjacencyMesh& workingMesh() { return gWorkingMesh; }

void resetAdjacencyMesh() noexcept {
    AdjacencyMesh& mesh = gWorkingMesh;
    mesh.vertices.clear();
    // A face taken again after the reset is initialised anew; until then a stale
    // pointer to it fails to be removed.
    for (MeshFace* face : mesh.faceList)
        face->listNode = nullptr;
    mesh.faceList.clear();
    mesh.edgeList.clear();
    // Every record is free: the next use takes them in order from the first block.
    mesh.facePool.reset();
    mesh.edgePool.reset();
    mesh.quadList.clear();
    mesh.changedEdges.clear();
    mesh.irregularEdges = 0;
    mesh.sliverSearch = 0;
    // plannedFacesCrossNearby compares this count with its own to know when to rebuild its grid.
    // faceSerial keeps rising across resets, so a reused record cannot pass for an older face.
    ++mesh.resets;
}

std::int32_t addVertex(double x, double y, double z) {
    const auto index = static_cast<std::int32_t>(gWorkingMesh.vertices.size());
    MeshVertex& v = gWorkingMesh.vertices.emplace_back();
    v.position = Vec3(x, y, z);
    // Room for the faces and edges of a vertex of a smooth surface (valence 8 or less).
    v.faces.reserve(8);
    v.edges.reserve(8);
    return index;
}

MeshFace* addFace(std::int32_t a, std::int32_t b, std::int32_t c) {
    // Looking up all three corners first makes a bad index throw before anything has changed.
    const Vec3& pa = vertexAt(a).position;
    const Vec3& pb = vertexAt(b).position;
    const Vec3& pc = vertexAt(c).position;

    MeshFace* face = takeListedFace();
    face->a = a;
    face->b = b;
    face->c = c;
    // Serials start at 1, so an index that has taken in faces up to serial 0 has none yet.
    face->serial = ++gWorkingMesh.faceSerial;
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping b and c flips the sign.
    face->normal = normalized(cross(pb - pa, pc - pa));

    const std::int32_t sides[3][2] = {{b, c}, {c, a}, {a, b}};
    for (const auto& side : sides) {
        MeshEdge* edge = findOrCreateEdge(side[0], side[1]);
        face->edges.push_back(edge);
        edge->faces.push_back(face);
        countFaces(edge->faces.size() - 1, edge->faces.size());
        edge->notSliverIn = 0;
        markChanged(edge);
    }
    MeshEdge* const bc = face->edges[0];
    MeshEdge* const ca = face->edges[1];
    MeshEdge* const ab = face->edges[2];

    MeshVertex& va = vertexAt(a);
    va.faces.push_back(face);
    appendOnce(va.edges, ca);
    appendOnce(va.edges, ab);
    MeshVertex& vb = vertexAt(b);
    vb.faces.push_back(face);
    appendOnce(vb.edges, ab);
    appendOnce(vb.edges, bc);
    MeshVertex& vc = vertexAt(c);
    vc.faces.push_back(face);
    appendOnce(vc.edges, bc);
    appendOnce(vc.edges, ca);

    // Runs after linking, so the walk over each vertex's edges includes the new ones.
    invalidateVertex(a);
    invalidateVertex(b);
    invalidateVertex(c);
    return face;
}

void removeFace(MeshFace* face) {
    if (face == nullptr) throw InternalError("adjacency mesh: removing a null face");
    if (face->edges.size() != 3) throw InternalError("adjacency mesh: face without three edges");
    eraseFirst(vertexAt(face->a).faces, face, "adjacency mesh: face missing at its corner a");
    eraseFirst(vertexAt(face->b).faces, face, "adjacency mesh: face missing at its corner b");
    eraseFirst(vertexAt(face->c).faces, face, "adjacency mesh: face missing at its corner c");
    // Only the revision rises here. invalidateVertex would also drop the normals, which
    // deliberately keep their value until a face is next added.
    ++vertexAt(face->a).faceRevision;
    ++vertexAt(face->b).faceRevision;
    ++vertexAt(face->c).faceRevision;
    for (MeshEdge* edge : face->edges) {
        eraseFirst(edge->faces, face, "adjacency mesh: face missing at its edge");
        countFaces(edge->faces.size() + 1, edge->faces.size());
        edge->notSliverIn = 0;
        markChanged(edge);
        // The edge may be released here, so nothing after this may read it; the loop itself walks
        // the face's own array.
        if (edge->faces.empty()) removeEdge(edge);
    }
    gWorkingMesh.faceList.moveTo(face->listNode);
    gWorkingMesh.faceList.removeCurrent();
    // A released record keeps no edges, so a second removal of it fails loudly.
    face->listNode = nullptr;
    face->edges.clear();
    gWorkingMesh.facePool.release(face);
}

// Either end would do, since addFace lists an edge at both; the cost grows with the number of
// edges at a.
MeshEdge* findEdge(std::int32_t a, std::int32_t b) {
    for (MeshEdge* edge : vertexAt(a).edges)
        if ((edge->from == a && edge->to == b) || (edge->from == b && edge->to == a)) return edge;
    return nullptr;
}

// With faces (2, 5, 7) and then (5, 2, 9) on edge 2-5, exclude -1 gives 7 and exclude 7 gives 9.
OppositeVertex oppositeVertex(const MeshEdge* edge, std::int32_t exclude) {
    if (edge == nullptr) throw InternalError("adjacency mesh: opposite vertex of a null edge");
    for (MeshFace* face : edge->faces) {
        const std::int32_t corner = cornerOffEdge(*face, *edge);
        if (corner != -1 && corner != exclude) return {corner, face};
    }
    return {};
}

const Vec3& vertexNormal(std::int32_t vertex) {
    MeshVertex& v = vertexAt(vertex);
    if (v.normalValid) return v.normal;
    Vec3 n;
    if (!v.faces.empty()) {
        for (const MeshFace* face : v.faces) n += face->normal;
        // Every face weighs the same whatever its area. Normals (1,0,0) and (0,1,0) average to
        // (0.5,0.5,0), then scale to about (0.707,0.707,0).
        n = divided(n, static_cast<double>(v.faces.size()));
        const double squared = squaredLength(n);
        // Opposed normals can cancel to zero, which must not be divided by its length.
        if (squared != 0.0) n = divided(n, std::sqrt(squared));
    }
    v.normal = n;
    v.normalValid = true;
    return v.normal;
}

double normalAgreement(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("adjacency mesh: agreement of a null edge");
    if (edge->agreementValid) return edge->agreement;
    const Vec3 from = vertexNormal(edge->from);
    const Vec3 to = vertexNormal(edge->to);
    // 1 for equal unit normals, 0 for perpendicular ones, -1 for opposite ones; also 0 when either
    // end has a zero normal.
    edge->agreement = dot(from, to);
    edge->agreementValid = true;
    return edge->agreement;
}

bool nearBoundary(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("adjacency mesh: boundary test of a null edge");
    if (edge->boundaryKnown) return edge->nearBoundary;
    bool near = false;
    // While every edge has two faces none near this one has another count.
    if (gWorkingMesh.irregularEdges != 0) {
        // Looks at all three sides of each face around both ends, including the outer sides that
        // touch neither end.
        for (std::int32_t end : {edge->from, edge->to}) {
            for (const MeshFace* face : vertexAt(end).faces) {
                for (const MeshEdge* side : face->edges)
                    if (side->faces.size() != 2) near = true;
                if (near) break;
            }
            if (near) break;
        }
    }
    // The quick false is stored too, so it stands even if irregular edges appear later.
    edge->nearBoundary = near;
    edge->boundaryKnown = true;
    return near;
}

double squaredDistance(std::int32_t a, std::int32_t b) {
    return squaredLength(vertexAt(a).position - vertexAt(b).position);
}

void renumberUsedVertices() {
    AdjacencyMesh& mesh = gWorkingMesh;
    for (MeshVertex& v : mesh.vertices) v.outputIndex = -1;
    for (const MeshFace* face : mesh.faceList) {
        // Zero only marks the vertex as used; the last pass gives the numbers. With vertices 0, 2
        // and 4 of five in use, the result is 0, -1, 1, -1, 2.
        vertexAt(face->a).outputIndex = 0;
        vertexAt(face->b).outputIndex = 0;
        vertexAt(face->c).outputIndex = 0;
    }
    for (const Quad& quad : mesh.quadList)
        for (int k = 0; k < 4; ++k) vertexAt(quad[k]).outputIndex = 0;
    std::int32_t next = 0;
    for (MeshVertex& v : mesh.vertices)
        if (v.outputIndex != -1) v.outputIndex = next++;
}

// A separate copy, so a caller can sort it and pass it to rewriteEdgeList without disturbing the
// list meanwhile.
std::vector<MeshEdge*> edgeListArray() {
    const SlotList<MeshEdge>& list = gWorkingMesh.edgeList;
    return std::vector<MeshEdge*>(list.begin(), list.end());
}

void rewriteEdgeList(const std::vector<MeshEdge*>& sorted) { gWorkingMesh.edgeList.rewrite(sorted); }

// For f = (3, 8, 5) and v = 8, p is 5 and q is 3, so (v, p, q) still winds the same way.
bool cornersAfter(const MeshFace& f, std::int32_t v, std::int32_t& p, std::int32_t& q) {
    if (f.a == v) {
        p = f.b;
        q = f.c;
    } else if (f.b == v) {
        p = f.c;
        q = f.a;
    } else if (f.c == v) {
        p = f.a;
        q = f.b;
    } else {
        return false;
    }
    return true;
}

} // namespace orvenna
