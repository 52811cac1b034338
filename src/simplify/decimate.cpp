#include "simplify/decimate.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "control/call_control.h"
#include "geometry/bit_cast.h"
#include "geometry/internal_error.h"
#include "geometry/scalar.h"
#include "simplify/crossing_guard.h"
#include "simplify/decimation.h"
#include "simplify/decimation_rules.h"
#include "simplify/decimation_weld.h"

namespace orvenna {

namespace {

// The plain decimation on the pointer mesh (the oracle of the flat one, decimation.h).
// Its state and scratch belong to the thread that runs it; the pointer mesh itself is
// the library's one working mesh (adjacency_mesh.h).
thread_local DecimationState tState;
std::atomic<DecimationFaultHook> gFaultHook{nullptr};
// The flat decimation running on this thread, if any (for the hooks' questions).
thread_local const Decimation* tRunning = nullptr;

struct CandidateKey {
    std::uint64_t order;
    MeshEdge* edge;
};

struct KeyBefore {
    bool operator()(const CandidateKey& l, const CandidateKey& r) const { return l.order < r.order; }
};

// Scratch arrays reused from one sort or collapse to the next.
thread_local std::vector<CandidateKey> tKeys;
thread_local std::vector<MeshEdge*> tSorted;
thread_local std::vector<Triangle> tSavedFaces;

struct FarCorner {
    std::int32_t corner;
    MeshFace* face;
};
thread_local std::vector<FarCorner> tFarCorners;

// The sliver edges whose flip was refused in this run, by their end vertices (lower
// first), so that an edge asked again in later searches counts once.
thread_local std::vector<std::pair<std::int32_t, std::int32_t>> tRefusedFlipEdges;

void countRefusedFlip(const MeshEdge& edge) {
    const auto ends = std::minmax(edge.from, edge.to);
    const std::pair<std::int32_t, std::int32_t> key(ends.first, ends.second);
    if (std::find(tRefusedFlipEdges.begin(), tRefusedFlipEdges.end(), key) != tRefusedFlipEdges.end()) return;
    tRefusedFlipEdges.push_back(key);
    ++tState.refusedFlips;
}

thread_local std::vector<RingSide> tRing;    // the faces a collapse would leave at its new vertex
thread_local std::vector<RingSide> tEndRing; // the faces of one end of the edge
thread_local std::vector<std::size_t> tRingRoots;

void reachStage(DecimationStage stage, std::int32_t count) {
    if (const DecimationFaultHook hook = gFaultHook.load(std::memory_order_relaxed)) hook(stage, count);
}

MeshVertex& vertex(std::int32_t index) {
    auto& vertices = workingMesh().vertices;
    if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
        throw InternalError("decimation: vertex index out of range");
    return vertices[static_cast<std::size_t>(index)];
}

// An edge whose collapse was refused stays unsuitable until a face is added at or
// removed from one of its ends: until then a collapse that would fold would fold
// again. One refused because it would cross a face farther away waits the same way,
// although that face may go sooner: the rule reads only the ends, so both upkeeps of
// the candidate order keep it alike.
bool stillRefused(const MeshEdge& edge) {
    if (!edge.collapseRefused) return false;
    const auto& vertices = workingMesh().vertices;
    const auto from = static_cast<std::size_t>(edge.from);
    const auto to = static_cast<std::size_t>(edge.to);
    if (from >= vertices.size() || to >= vertices.size()) return false;
    return vertices[from].faceRevision == edge.refusedFromRevision &&
           vertices[to].faceRevision == edge.refusedToRevision;
}

void markRefused(MeshEdge& edge) {
    edge.collapseRefused = true;
    edge.refusedFromRevision = vertex(edge.from).faceRevision;
    edge.refusedToRevision = vertex(edge.to).faceRevision;
}

// Evaluated in the order of the comparison of two edges, so the caches fill for the
// same edges as a comparison sort would fill them when every edge meets a partner
// that passes the same tests.
CandidateKey candidateKey(MeshEdge* edge) {
    const double limit = tState.collapseLengthLimit;
    auto unsuitable = [edge](CandidateRank rank) { return CandidateKey{unsuitableKey(rank), edge}; };
    if (edge->lengthSquared > limit) return unsuitable(kTooLong);
    if (edge->faces.size() != 2) return unsuitable(kNotTwoFaces);
    if (nearBoundary(edge)) return unsuitable(kNearBoundary);
    const double agreement = normalAgreement(edge);
    if (!(agreement >= kMinimumAgreement)) return unsuitable(kDisagreeing);
    if (!(edge->lengthSquared <= limit)) return unsuitable(kTooLong);
    if (stillRefused(*edge)) return unsuitable(kRefused);
    return {suitableKey(edge->lengthSquared), edge};
}

// Face count as a signed number for comparison with the target.
long long faceCount() { return static_cast<long long>(workingMesh().faceList.count()); }

// Step 1 of tryDissolve: the last pair of faces of x (beside the edge P-Q) that share
// a far corner, as (corner, later face, earlier face); false when there is none.
bool findDissolvePair(std::int32_t x, std::int32_t p, std::int32_t q, std::int32_t& y, MeshFace*& g1,
                      MeshFace*& g2) {
    tFarCorners.clear();
    bool found = false;
    for (MeshFace* face : vertex(x).faces) {
        const std::int32_t far = farCorner(Triangle(face->a, face->b, face->c), p, q, x);
        if (far == -1) continue;
        for (const FarCorner& earlier : tFarCorners) {
            if (earlier.corner == far) {
                y = far;
                g1 = face;
                g2 = earlier.face;
                found = true;
            }
        }
        tFarCorners.push_back({far, face});
    }
    return found;
}

// Replaces the faces around x, a vertex of degree 3 opposite edge in face f, by the
// single face of f's corners with x replaced by the third neighbour.
bool tryDissolve(const MeshEdge* edge, std::int32_t x, MeshFace* f) {
    std::int32_t y = -1;
    MeshFace* g1 = nullptr;
    MeshFace* g2 = nullptr;
    if (!findDissolvePair(x, edge->from, edge->to, y, g1, g2)) return false;
    std::int32_t corners[3] = {f->a, f->b, f->c};
    bool replaced = false;
    for (std::int32_t& corner : corners) {
        if (corner == x) {
            corner = y;
            replaced = true;
        }
    }
    if (!replaced) throw InternalError("decimation: dissolved vertex is not a corner of its face");
    addFace(corners[0], corners[1], corners[2]);
    removeFace(f);
    removeFace(g1);
    removeFace(g2);
    return true;
}

// Saves the corners of every face of v (last first) and removes those faces.
void removeFacesSaving(std::int32_t v) {
    for (;;) {
        std::vector<MeshFace*>& faces = vertex(v).faces;
        if (faces.empty()) return;
        MeshFace* face = faces.back();
        tSavedFaces.emplace_back(face->a, face->b, face->c);
        removeFace(face);
    }
}

// Whether the opposite corner x lies nearly on the side u-w of its face f; sets u, w.
bool nearlyOnSide(std::int32_t x, const MeshFace* f, std::int32_t& u, std::int32_t& w) {
    cornersBesides(Triangle(f->a, f->b, f->c), x, u, w);
    if (u == -1 || w == -1) return false;
    return nearlyOnSideOf(squaredDistance(x, u), squaredDistance(x, w), squaredDistance(u, w));
}

bool vertexFormsOneFan(std::int32_t v) {
    tEndRing.clear();
    for (const MeshFace* face : vertex(v).faces) {
        RingSide side{};
        if (sideOpposite(Triangle(face->a, face->b, face->c), v, side)) tEndRing.push_back(side);
    }
    return formsOneFan(tEndRing, tRingRoots);
}

// The faces the collapse of a-b into one vertex m would leave at m, as ring sides:
// every face of a or b that names exactly one of them, that one replaced by m (the
// faces naming both collapse away).
void ringAfterCollapse(std::int32_t a, std::int32_t b) {
    tRing.clear();
    for (const std::int32_t end : {a, b}) {
        for (const MeshFace* face : vertex(end).faces) {
            RingSide side{};
            if (ringSideAfterCollapse(Triangle(face->a, face->b, face->c), a, b, kPlannedVertex, side))
                tRing.push_back(side);
        }
    }
}

// What flipEdge does with an edge: remove its faces f and g and add two faces across
// the other diagonal. f is (from, p, q) rotated to start at the edge's from vertex,
// r the corner of g off f.
struct FlipPlan {
    MeshFace* f = nullptr;
    MeshFace* g = nullptr;
    std::int32_t from = -1, to = -1, p = -1, q = -1, r = -1;
};

// The plan for flipping edge; false when flipEdge does nothing with it (no two
// opposite vertices, from not a corner of f, no corner of g off f).
bool planFlip(const MeshEdge* edge, FlipPlan& plan) {
    const OppositeVertex x = oppositeVertex(edge, -1);
    if (x.vertex == -1) return false;
    const OppositeVertex y = oppositeVertex(edge, x.vertex);
    if (y.vertex == -1) return false;
    plan.f = x.face;
    plan.g = y.face;
    plan.from = edge->from;
    plan.to = edge->to;
    if (!cornersAfter(*plan.f, plan.from, plan.p, plan.q)) return false;
    plan.r = -1;
    for (std::int32_t corner : {plan.g->a, plan.g->b, plan.g->c}) {
        if (corner != plan.from && corner != plan.p && corner != plan.q) {
            plan.r = corner;
            break;
        }
    }
    return plan.r != -1;
}

// Scratch of the crossing tests: the faces a change would add and the faces it would
// remove.
thread_local std::vector<PlannedFace> tPlannedFaces;
thread_local std::vector<const MeshFace*> tLeavingFaces;

PlannedFace plannedFace(std::int32_t a, std::int32_t b, std::int32_t c, const Vec3& planned) {
    auto at = [&planned](std::int32_t v) { return v == kPlannedVertex ? planned : vertex(v).position; };
    return {{a, b, c}, {at(a), at(b), at(c)}};
}

// Whether decimate takes mesh: triangles only, without colours or texture coordinates.
bool decimatable(const DisplayMesh& mesh) {
    return mesh.quads.empty() && mesh.red.empty() && mesh.green.empty() && mesh.blue.empty() &&
           mesh.texCoords.empty();
}

// The plain decimation: loads the triangles into the working mesh, decimates and
// writes the result back into mesh.
void decimateThroughWorkingMesh(DisplayMesh& mesh, double ratio) {
    struct Reset {
        ~Reset() { resetAdjacencyMesh(); }
    } reset;
    resetAdjacencyMesh();
    AdjacencyMesh& working = workingMesh();
    working.vertices.reserve(mesh.positions.size());
    for (const Vec3& p : mesh.positions) addVertex(p.x, p.y, p.z);
    std::size_t loaded = 0;
    for (const Triangle& t : mesh.triangles) {
        addFace(t.a, t.b, t.c);
        if (++loaded % 4096 == 0) checkCancelled();
    }
    reachStage(DecimationStage::loaded, 0);

    runDecimationLoop(ratio);

    mesh.clear();
    mesh.positions.reserve(working.vertices.size());
    for (const MeshVertex& v : working.vertices) mesh.positions.push_back(v.position);
    mesh.triangles.reserve(working.faceList.count());
    for (const MeshFace* face : working.faceList) mesh.triangles.emplace_back(face->a, face->b, face->c);
    reachStage(DecimationStage::writtenBack, 0);
}

// The flat decimation (decimation.h), its state then the thread's last state.
void decimateFlat(DisplayMesh& mesh, double ratio) {
    Decimation decimation(gFaultHook.load(std::memory_order_relaxed));
    struct Running {
        const Decimation* saved;
        explicit Running(const Decimation* d) : saved(tRunning) { tRunning = d; }
        ~Running() { tRunning = saved; }
    } running(&decimation);
    try {
        decimation.run(mesh, ratio);
    } catch (...) {
        tState = decimation.state();
        throw;
    }
    tState = decimation.state();
}

// One form of the decimation: loads mesh, decimates it to ratio and writes the result
// back; throws on failure (mesh then unspecified).
using DecimationForm = void (*)(DisplayMesh& mesh, double ratio);

bool indicesValid(const DisplayMesh& mesh) {
    const auto n = static_cast<long long>(mesh.positions.size());
    auto valid = [n](std::int32_t i) { return i >= 0 && i < n; };
    for (const Triangle& t : mesh.triangles)
        if (!valid(t.a) || !valid(t.b) || !valid(t.c)) return false;
    for (const Quad& q : mesh.quads)
        for (int k = 0; k < 4; ++k)
            if (!valid(q[k])) return false;
    return true;
}

} // namespace

DecimationState& decimationState() {
    if (tRunning != nullptr) tState = tRunning->state();
    return tState;
}

std::vector<std::pair<std::int32_t, std::int32_t>> runningEdgeOrder() {
    if (tRunning != nullptr) return tRunning->edgeOrder();
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    for (const MeshEdge* e : workingMesh().edgeList) order.emplace_back(e->from, e->to);
    return order;
}

DisplayMesh runningMesh() {
    if (tRunning != nullptr) return tRunning->currentMesh();
    DisplayMesh mesh;
    for (const MeshVertex& v : workingMesh().vertices) mesh.positions.push_back(v.position);
    for (const MeshFace* f : workingMesh().faceList) mesh.triangles.emplace_back(f->a, f->b, f->c);
    return mesh;
}

void setDecimationFaultHook(DecimationFaultHook hook) { gFaultHook.store(hook, std::memory_order_relaxed); }

double largestEdgeLengthSquared() {
    double limit = -1.0;
    for (const MeshEdge* edge : workingMesh().edgeList)
        if (edge->lengthSquared > limit) limit = edge->lengthSquared;
    if (limit == -1.0) limit = kNoEdgesLengthLimit;
    return limit;
}

bool suitableForCollapse(MeshEdge* edge) {
    return edge->lengthSquared <= tState.collapseLengthLimit && edge->faces.size() == 2 &&
           !nearBoundary(edge) && normalAgreement(edge) >= kMinimumAgreement && !stillRefused(*edge);
}

bool collapseWouldFold(const MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: fold test of a null edge");
    const std::int32_t a = edge->from;
    const std::int32_t b = edge->to;
    if (a == b) return false; // the collapse itself reports this
    ringAfterCollapse(a, b);
    if (ringRepeatsAFaceOrAnEdge(tRing)) return true;
    return !formsOneFan(tRing, tRingRoots) && vertexFormsOneFan(a) && vertexFormsOneFan(b);
}

namespace {

void sortAndReport() {
    sortCollapseCandidates();
    reachStage(DecimationStage::sorted, 0);
}

} // namespace

MeshEdge* selectCollapseEdge() {
    if (tState.resortCounter % tState.resortPeriod == 0) sortAndReport();
    ++tState.resortCounter;
    MeshEdge* first = workingMesh().edgeList.first();
    if (first == nullptr) return nullptr;
    if (suitableForCollapse(first)) return first;

    tState.resortCounter = 0;
    if (tState.resortCounter % tState.resortPeriod == 0) sortAndReport();
    ++tState.resortCounter;
    first = workingMesh().edgeList.first();
    if (first != nullptr && suitableForCollapse(first)) return first;
    return nullptr;
}

void runDecimationLoop(double ratio) {
    tState.collapseLengthLimit = largestEdgeLengthSquared();
    tState.resortPeriod = static_cast<std::int32_t>(faceCount() / 64 + 2);
    tState.resortCounter = 1;
    sortAndReport();
    const std::int32_t target = collapseTarget(ratio, faceCount());
    const auto start = static_cast<std::int32_t>(faceCount());
    std::int32_t collapses = 0;
    tState.refusedCollapses = 0;
    tState.refusedFlips = 0;
    while (faceCount() > target) {
        // A cancelled call throws here; decimate restores its input as on any failure.
        checkCancelled();
        if (collapses % 64 == 0)
            reportProgress(static_cast<double>(start - faceCount()) / static_cast<double>(start - target));
        MeshEdge* edge = selectCollapseEdge();
        if (edge == nullptr) {
            tState.collapseLengthLimit = largestEdgeLengthSquared();
            edge = selectCollapseEdge();
            if (edge == nullptr) break;
        }
        reachStage(DecimationStage::collapse, collapses);
        if (collapseEdge(edge))
            ++collapses;
        else
            ++tState.refusedCollapses;
    }
    flipSlivers();
}

void sortCollapseCandidates() {
    tKeys.clear();
    tKeys.reserve(workingMesh().edgeList.count());
    for (MeshEdge* edge : workingMesh().edgeList) tKeys.push_back(candidateKey(edge));
    std::stable_sort(tKeys.begin(), tKeys.end(), KeyBefore());
    tSorted.clear();
    tSorted.reserve(tKeys.size());
    for (const CandidateKey& key : tKeys) tSorted.push_back(key.edge);
    rewriteEdgeList(tSorted);
}


bool collapseEdge(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: collapsing a null edge");
    dissolveValenceThree(edge);
    if (collapseWouldFold(edge) || collapseWouldCross(edge)) {
        markRefused(*edge);
        return false;
    }
    const std::int32_t a = edge->from;
    const std::int32_t b = edge->to;
    tSavedFaces.clear();
    removeFacesSaving(a);
    removeFacesSaving(b);
    const Vec3 midpoint = scaled(sum(vertex(a).position, vertex(b).position), 0.5);
    const std::int32_t m = addVertex(midpoint.x, midpoint.y, midpoint.z);
    if (a == b) throw InternalError("decimation: collapsing an edge whose ends coincide");
    for (Triangle t : tSavedFaces) {
        const int replaced = replaceEnds(t, a, b, m);
        if (replaced == 1)
            addFace(t.a, t.b, t.c);
        else if (replaced != 2)
            throw InternalError("decimation: a collapsed face names the edge's ends unexpectedly");
    }
    return true;
}

void dissolveValenceThree(MeshEdge* edge) {
    for (;;) {
        const OppositeVertex x = oppositeVertex(edge, -1);
        if (x.vertex == -1) return;
        const bool changed1 = tryDissolve(edge, x.vertex, x.face);
        const OppositeVertex y = oppositeVertex(edge, x.vertex);
        if (y.vertex == -1) {
            if (changed1) continue;
            return;
        }
        const bool changed2 = tryDissolve(edge, y.vertex, y.face);
        if (!changed1 && !changed2) return;
    }
}

void flipSlivers() {
    // Each search scans the edge list from its first edge. An edge's answer depends only
    // on its faces and their corner positions; positions do not move here, so an edge
    // found not to be a sliver edge keeps that answer until a face is added to it or
    // removed from it (which clears its mark). Skipping marked edges finds the same edge
    // as asking every edge again.
    //
    // A sliver edge whose flip would fold the surface (flipWouldFold) is passed over and
    // not marked: whether the other diagonal exists can change without a change to the
    // edge's own faces, so it is asked again in the next search.
    const std::uint32_t search = ++workingMesh().sliverSearch;
    tRefusedFlipEdges.clear();
    for (std::int32_t flips = 0; flips < kMaximumFlips; ++flips) {
        checkCancelled();
        MeshEdge* found = nullptr;
        for (MeshEdge* edge : workingMesh().edgeList) {
            if (edge->notSliverIn == search) continue;
            found = findSliverEdge(edge);
            if (found == nullptr) {
                edge->notSliverIn = search;
                continue;
            }
            if (!flipWouldFold(found) && !flipWouldCross(found)) break;
            countRefusedFlip(*found);
            found = nullptr;
        }
        if (found == nullptr) return;
        reachStage(DecimationStage::flip, flips);
        flipEdge(found);
    }
}

MeshEdge* findSliverEdge(MeshEdge* edge) {
    const OppositeVertex x = oppositeVertex(edge, -1);
    if (x.vertex == -1) return nullptr;
    std::int32_t u = -1;
    std::int32_t w = -1;
    if (nearlyOnSide(x.vertex, x.face, u, w)) return findEdge(u, w);
    const OppositeVertex y = oppositeVertex(edge, x.vertex);
    if (y.vertex == -1) return nullptr;
    if (nearlyOnSide(y.vertex, y.face, u, w)) return findEdge(u, w);
    return nullptr;
}

bool flipWouldFold(const MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: fold test of a null edge");
    FlipPlan plan;
    if (!planFlip(edge, plan)) return false;
    // Both new faces have the side from r to the corner of f off the edge; every other
    // side they have is a side of f or g already and keeps its number of faces.
    const std::int32_t off = plan.to == plan.p ? plan.q : plan.p;
    return findEdge(off, plan.r) != nullptr;
}

bool collapseWouldCross(const MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: crossing test of a null edge");
    const std::int32_t a = edge->from;
    const std::int32_t b = edge->to;
    if (a == b) return false; // the collapse itself reports this
    // The midpoint exactly as collapseEdge computes it.
    const Vec3 midpoint = scaled(sum(vertex(a).position, vertex(b).position), 0.5);
    ringAfterCollapse(a, b);
    tPlannedFaces.clear();
    for (const RingSide& side : tRing)
        tPlannedFaces.push_back(plannedFace(kPlannedVertex, side.p, side.q, midpoint));
    tLeavingFaces.clear();
    for (const std::int32_t end : {a, b})
        for (const MeshFace* face : vertex(end).faces)
            tLeavingFaces.push_back(face);
    return plannedFacesCrossNearby(tPlannedFaces, tLeavingFaces);
}

bool flipWouldCross(const MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: crossing test of a null edge");
    FlipPlan plan;
    if (!planFlip(edge, plan)) return false;
    tPlannedFaces.clear();
    for (const Triangle& t : flippedFaces(plan.from, plan.to, plan.p, plan.q, plan.r))
        tPlannedFaces.push_back(plannedFace(t.a, t.b, t.c, Vec3()));
    tLeavingFaces.assign({plan.f, plan.g});
    return plannedFacesCrossNearby(tPlannedFaces, tLeavingFaces);
}

void flipEdge(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: flipping a null edge");
    FlipPlan plan;
    if (!planFlip(edge, plan)) return;
    // The plan holds the edge's to vertex: read before the removals release the record.
    removeFace(plan.f);
    removeFace(plan.g);
    for (const Triangle& t : flippedFaces(plan.from, plan.to, plan.p, plan.q, plan.r)) addFace(t.a, t.b, t.c);
}

namespace {

// The one place that runs a form of the decimation: checks, restores on failure,
// drops and welds.
void decimateWith(DisplayMesh& mesh, double ratio, DecimationForm form) {
    // Faces naming missing vertices cannot be loaded, dropped or welded safely.
    if (!indicesValid(mesh)) return;
    // A cancelled call throws away what the decimation would make: it returns at once.
    if (cancelRequested()) return;

    if (decimatable(mesh)) {
        // Running out of memory fails the whole call (the caller sets the error flag and
        // keeps the scene as it was): the mesh is given back whole and the failure goes on.
        // The flat form replaces mesh only once it has succeeded, so it needs no copy.
        const bool keepsInput = form == decimateFlat;
        DisplayMesh backup;
        if (!keepsInput) backup.assign(mesh);
        try {
            form(mesh, ratio);
        } catch (const std::bad_alloc&) {
            if (!keepsInput) mesh = std::move(backup);
            throw;
        } catch (...) {
            if (!keepsInput) mesh = std::move(backup);
        }
    }
    if (cancelRequested()) return;
    // Both build their new arrays before replacing the old ones: on failure the
    // geometry is still whole. The weld keeps nearly touching sheets apart.
    dropUnreferencedVertices(mesh);
    weldCoincidentVerticesWithoutFolds(mesh);
}

} // namespace

void decimate(DisplayMesh& mesh, double ratio) { decimateWith(mesh, ratio, decimateFlat); }

void decimatePlain(DisplayMesh& mesh, double ratio) { decimateWith(mesh, ratio, decimateThroughWorkingMesh); }

} // namespace orvenna
