#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"
#include "simplify/cursor_list.h"
#include "simplify/record_pool.h"
#include "simplify/slot_list.h"

namespace orvenna {

struct MeshFace;
struct MeshEdge;

// A vertex of the adjacency mesh, held by value in the vertex array. Its index is its
// position in that array; vertices are only ever appended, so indices never change.
struct MeshVertex {
    Vec3 position;
    std::vector<MeshFace*> faces; // faces using the vertex, in order of addition
    std::vector<MeshEdge*> edges; // edges ending at the vertex, each at most once
    bool normalValid = false;     // the cached normal is current
    Vec3 normal;                  // cached vertex normal (vertexNormal)
    std::int32_t outputIndex = -1; // number in output order; -1 when not output
    // Counts every face added at or removed from the vertex, so that an answer that
    // depends on the faces around it can tell whether it is still current.
    std::uint32_t faceRevision = 0;
};

// A triangle of the adjacency mesh (a pooled record).
struct MeshFace {
    std::int32_t a = -1, b = -1, c = -1; // corners, in the face's orientation
    Vec3 normal;                         // unit (b - a) x (c - a); zero when degenerate
    ListHandle<MeshFace> listNode = nullptr; // node in the face list
    std::vector<MeshEdge*> edges;        // its edges (b, c), (c, a), (a, b)
    std::uint32_t poolId = 0;            // its number in the face pool (set by the pool)
    std::uint64_t serial = 0;            // AdjacencyMesh::faceSerial when it was added
};

// An edge of the adjacency mesh (a pooled record), unique for its unordered pair.
struct MeshEdge {
    std::int32_t from = -1, to = -1;         // ends, as the side that created it runs
    std::uint32_t poolId = 0;                // its number in the edge pool (set by the pool)
    std::vector<MeshFace*> faces;            // faces that have this edge as a side
    double lengthSquared = 0.0;              // computed when the edge is created
    bool agreementValid = false;             // agreement is current
    double agreement = 0.0;                  // dot of the two end vertices' normals
    bool boundaryKnown = false;              // nearBoundary has been computed
    bool nearBoundary = false;               // the cached near-boundary answer
    bool costKnown = false;                  // quadCost has been computed
    double quadCost = 0.0;                   // cached quad pairing cost
    // The number of the sliver search (AdjacencyMesh::sliverSearch) that found the edge
    // not to be a sliver edge; 0 whenever a face was added to or removed from the edge
    // since (its answer may change).
    std::uint32_t notSliverIn = 0;
    // Set (and the edge listed in AdjacencyMesh::changedEdges) when a face is added to
    // or removed from the edge or its agreement goes stale; cleared by whoever reads
    // the list (the decimation's re-sort).
    bool changed = false;
    // Set when the decimation refused to collapse the edge because the collapse would
    // fold the surface onto itself; it holds while the faceRevision of both ends is the
    // one recorded with it.
    bool collapseRefused = false;
    std::uint32_t refusedFromRevision = 0;
    std::uint32_t refusedToRevision = 0;
};

// Pool initialisation: indices -1, empty arrays (capacity kept), numbers and flags zero.
void initialiseRecord(MeshFace& face);
void initialiseRecord(MeshEdge& edge);

// The library's one working mesh: vertices, faces and edges with their adjacency,
// the quads of the quad pairing, and the record pools. Built when the library is
// loaded and destroyed when it is unloaded; reach it through workingMesh().
struct AdjacencyMesh {
    RecordPool<MeshFace> facePool;
    RecordPool<MeshEdge> edgePool;
    std::vector<MeshVertex> vertices;
    CursorList<MeshFace> faceList; // in order of insertion
    SlotList<MeshEdge> edgeList;   // in order of insertion until re-sorted
    std::vector<Quad> quadList;
    // Edges whose changed flag was set, each once per setting (records may have been
    // released or taken again since).
    std::vector<MeshEdge*> changedEdges;
    // Edges of the edge list with a face count other than 2.
    std::size_t irregularEdges = 0;
    // Number of the latest sliver search (see MeshEdge::notSliverIn); 0 after a reset.
    std::uint32_t sliverSearch = 0;
    // Counts every face ever added (never reset), so that faces added after a given
    // moment can be told apart; and every reset.
    std::uint64_t faceSerial = 0;
    std::uint64_t resets = 0;

    AdjacencyMesh() = default;
    AdjacencyMesh(const AdjacencyMesh&) = delete;
    AdjacencyMesh& operator=(const AdjacencyMesh&) = delete;
};

// The working mesh. Its containers may be read directly; change them only through
// the operations below (and rewriteEdgeList for a new edge order). An operation that
// throws can leave the mesh inconsistent: resetAdjacencyMesh before using it again.
AdjacencyMesh& workingMesh();

// Empties the vertex array, returns every face and edge of the lists to their pools
// and empties quadList. Never throws.
void resetAdjacencyMesh() noexcept;

// Appends a vertex at (x, y, z) without faces or edges; returns its index (the
// previous vertex count).
std::int32_t addVertex(double x, double y, double z);

// Adds the face (a, b, c) with its edges (created where the vertex pair has none) and
// registers it at its vertices, whose cached normals (and the agreement of their
// edges) become stale. Duplicate faces are accepted. Returns the new face. Throws
// InternalError when a corner is not a vertex index.
MeshFace* addFace(std::int32_t a, std::int32_t b, std::int32_t c);

// Removes face from the mesh together with the edges it leaves without faces; the
// records go back to their pools. Cached normals are not invalidated. Throws
// InternalError when face is null or not properly linked in.
void removeFace(MeshFace* face);

// The edge between a and b in either direction, searched in a's edges array, or null.
MeshEdge* findEdge(std::int32_t a, std::int32_t b);

struct OppositeVertex {
    std::int32_t vertex = -1;
    MeshFace* face = nullptr;
};

// The first face in edge's faces array whose corner off the edge differs from exclude,
// with that corner; (-1, null) when there is none. exclude = -1 excludes nothing.
OppositeVertex oppositeVertex(const MeshEdge* edge, std::int32_t exclude);

// The vertex normal (mean of its face normals, normalised unless of zero length; zero
// without faces), cached until a face is added at the vertex.
const Vec3& vertexNormal(std::int32_t vertex);

// The dot product of the end vertices' normals, cached until a face is added at an end.
double normalAgreement(MeshEdge* edge);

// True when some edge of some face of either end vertex does not have exactly two
// faces. Computed on first use and never recomputed for that edge; at once false
// while every edge of the mesh has two faces.
bool nearBoundary(MeshEdge* edge);

// The corners of f rotated to start at vertex v: f is (v, p, q) in its own orientation.
// False (p and q untouched) when v is not a corner of f.
bool cornersAfter(const MeshFace& f, std::int32_t v, std::int32_t& p, std::int32_t& q);

// |position a - position b| squared.
double squaredDistance(std::int32_t a, std::int32_t b);

// Numbers the vertices used by a face of the face list or a quad of quadList 0, 1, ...
// in index order (outputIndex); every other vertex gets -1.
void renumberUsedVertices();

// The edges of the edge list, in list order.
std::vector<MeshEdge*> edgeListArray();

// Makes sorted, a permutation of the edge list's elements, the list's order. Throws
// InternalError (the order unchanged) when the count differs or an edge is not in
// the list or is repeated.
void rewriteEdgeList(const std::vector<MeshEdge*>& sorted);

} // namespace orvenna
