#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/display_mesh.h"
#include "simplify/adjacency_mesh.h"

namespace orvenna {

// Reduces a triangle mesh to about ratio times its triangles: collapses the shortest
// suitable edges (smooth surface, away from open or non-manifold edges) into their
// midpoints, then flips up to 128 sliver diagonals. Meshes with quads, colours or
// texture coordinates are refused. Any failure inside restores the input; no
// exception leaves. Then drops unreferenced and welds coincident vertices (emptying
// every attribute array), refusing merges that would glue two sheets into edges of
// more than two faces (weldCoincidentVerticesWithoutFolds). Faces naming missing
// vertices: the mesh is left untouched.
// When the running call is cancelled (control/call_control.h) it stops, as on a
// failure, and returns at once with its input, neither dropped nor welded: the caller
// throws the result away. Runs on a working mesh of flat arrays of its own
// (decimation.h), which it frees before returning; between re-sorts it keeps the
// candidate order and re-keys only the edges that changed, and the sliver search keeps
// its scan position: the result is that of decimatePlain, bit for bit. Several may run
// at once on several threads.
void decimate(DisplayMesh& mesh, double ratio);

// ---- Oracle (tests and benchmarks) ----
// The plain form of decimate, with its signature: what the faster path must equal bit
// for bit (pinned by DecimateTest.IncrementalUpkeepMatchesThePlainDecimation* and
// ClosedSurfaces.DecimationOfEverySurfaceOfRandomSketchesEqualsThePlainDecimation).

// decimate as the steps below state it: every re-sort keys every edge and sorts the
// whole edge list, every sliver search starts at the first edge. Runs on the library's
// working adjacency mesh (one thread at a time) and leaves it reset.
void decimatePlain(DisplayMesh& mesh, double ratio);

// Inside a fault hook (below) on the thread of a running decimation, either form: its
// edge list as pairs of end vertices in list order, and its working mesh (the listed
// faces in list order).
std::vector<std::pair<std::int32_t, std::int32_t>> runningEdgeOrder();
DisplayMesh runningMesh();

// ---- The steps of the plain decimation, on the working mesh (exposed for tests) ----
// decimate takes the same steps on its flat mesh (decimation.h).

// State of one decimation. decimationState() is that of the plain steps below on this
// thread; inside a fault hook and after a decimation (either form), that decimation's.
struct DecimationState {
    double collapseLengthLimit = -1.0; // edges with a larger lengthSquared are not collapsed
    std::int32_t resortPeriod = 2;     // the edge list is re-sorted when the counter is a multiple
    std::int32_t resortCounter = 1;    // counts edge selections
    std::int32_t refusedCollapses = 0; // collapses refused (would fold or cross) in this run
    std::int32_t refusedFlips = 0;     // sliver edges whose flip was refused (fold, cross) in this run
};
DecimationState& decimationState();

// The largest lengthSquared of the working mesh's edges; 1e8 when there are none.
double largestEdgeLengthSquared();

// Suitable for collapse: lengthSquared <= collapseLengthLimit, exactly two faces, not
// near the boundary, a normal agreement of at least 0.8 and no refused collapse since
// the faces at its ends last changed (tested in that order; the boundary and
// agreement caches fill as they are reached).
bool suitableForCollapse(MeshEdge* edge);

// Whether collapsing edge into one vertex m now would fold the surface onto itself:
// two of the faces left at m would be the same face, an edge at m would have more
// than two faces, or m's faces would not form one fan although those of both ends
// did. Looks at the faces of the two ends only; fills no cache.
bool collapseWouldFold(const MeshEdge* edge);

// Whether flipEdge(edge) would fold the surface onto itself: the new diagonal exists
// already, so that it would get more than two faces. Fills no cache.
bool flipWouldFold(const MeshEdge* edge);

// Whether collapsing edge into its midpoint m would make a face of the new fan at m
// meet (exactly; touching counts) a face that stays and shares no corner with it: the
// surface would cross itself (plannedFacesCrossNearby). Fills no cache.
bool collapseWouldCross(const MeshEdge* edge);

// Whether flipEdge(edge) would make one of its two new faces meet (exactly) a face
// that stays and shares no corner with it. Fills no cache.
bool flipWouldCross(const MeshEdge* edge);

// Sets up the decimation state from the working mesh and collapses edges until at
// most the integer part of ratio * faces + 0.5 faces remain or no edge is suitable;
// then flipSlivers (the plain loop of decimatePlain).
void runDecimationLoop(double ratio);

// Reorders the edge list: suitable edges first by ascending lengthSquared (ties keep
// their list order), the unsuitable ones after them.
void sortCollapseCandidates();

// The first edge of the edge list if suitable, re-sorting every resortPeriod
// selections and once more when the first edge is unsuitable; null when none is.
MeshEdge* selectCollapseEdge();

// Collapses edge (two faces) into a new vertex at its midpoint, after removing the
// valence-3 vertices opposite it. When the collapse would then fold the surface
// (collapseWouldFold) or make it cross itself (collapseWouldCross), it is refused
// instead: nothing more changes, the edge is marked refused (unsuitable until the
// faces at its ends change) and false is returned.
// Throws InternalError when the collapse is inconsistent (a loop edge, a face naming
// the ends in an unexpected way).
bool collapseEdge(MeshEdge* edge);

// Replaces the three faces around each valence-3 vertex opposite edge by one face.
void dissolveValenceThree(MeshEdge* edge);

// Up to 128 times: flips the first edge of the edge list that findSliverEdge reports
// and whose flip would neither fold the surface (flipWouldFold) nor make it cross
// itself (flipWouldCross).
void flipSlivers();

// The edge to flip when an opposite vertex x of edge lies nearly on it, that is
// |x - u| + |x - w| < 1.08 |u - w| for the other two corners u, w of x's face;
// otherwise null.
MeshEdge* findSliverEdge(MeshEdge* edge);

// Replaces the diagonal edge of its two faces by the other diagonal, keeping the
// orientation of the first face. Does nothing when the edge lacks two opposite vertices.
void flipEdge(MeshEdge* edge);

// ---- Fault injection (tests only) ----

enum class DecimationStage {
    loaded,      // the mesh is in the working mesh, before the loop
    sorted,      // after each re-sort of the candidates (count 0)
    collapse,    // before each collapse (count = collapses done so far)
    flip,        // before each sliver flip (count = flips done so far)
    writtenBack, // the result is written back (the flat form: just before it replaces the caller's mesh)
};

// Called at each stage of every decimation while set; it may throw to simulate a
// failure there. Pass null to remove it. A decimation reads the hook when it starts.
using DecimationFaultHook = void (*)(DecimationStage stage, std::int32_t count);
void setDecimationFaultHook(DecimationFaultHook hook);

} // namespace orvenna
