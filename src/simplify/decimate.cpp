#include "simplify/decimate.h"

#include <algorithm>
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

namespace orvenna {

namespace {

constexpr double kMinimumAgreement = 0.8;
constexpr double kSliverFactor = 1.08;
constexpr int kMaximumFlips = 128;
constexpr double kNoEdgesLengthLimit = 1e8;

DecimationState gState;
DecimationFaultHook gFaultHook = nullptr;

// Sorting key of an edge. The ranks follow the comparison of two edges: too long,
// then without two faces, then near the boundary, then with disagreeing normals, then
// refused for folding sort after everything else, in this order of precedence;
// suitable edges come first by ascending lengthSquared. A NaN length or agreement
// makes an edge unsuitable and ranks it with the last group of its kind, so the key
// order is a strict weak ordering for every input.
enum CandidateRank : std::uint64_t {
    kRefused = 1,
    kDisagreeing = 2,
    kNearBoundary = 3,
    kNotTwoFaces = 4,
    kTooLong = 5,
};

// One sortable number per edge: a suitable edge's lengthSquared (never negative,
// never NaN) as its bit pattern, which orders like the value for non-negative
// doubles, +0 and +infinity included; every unsuitable rank above all of them.
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000ull;

struct CandidateKey {
    std::uint64_t order;
    MeshEdge* edge;
};

struct KeyBefore {
    bool operator()(const CandidateKey& l, const CandidateKey& r) const { return l.order < r.order; }
};

// Scratch arrays reused from one sort or collapse to the next.
std::vector<CandidateKey> gKeys;
std::vector<MeshEdge*> gSorted;
std::vector<Triangle> gSavedFaces;

struct FarCorner {
    std::int32_t corner;
    MeshFace* face;
};
std::vector<FarCorner> gFarCorners;

// The sliver edges whose flip was refused in this run, by their end vertices (lower
// first), so that an edge asked again in later searches counts once.
std::vector<std::pair<std::int32_t, std::int32_t>> gRefusedFlipEdges;

void countRefusedFlip(const MeshEdge& edge) {
    const auto ends = std::minmax(edge.from, edge.to);
    const std::pair<std::int32_t, std::int32_t> key(ends.first, ends.second);
    if (std::find(gRefusedFlipEdges.begin(), gRefusedFlipEdges.end(), key) != gRefusedFlipEdges.end()) return;
    gRefusedFlipEdges.push_back(key);
    ++gState.refusedFlips;
}

// The faces around one vertex, each as its two other corners in the face's turn.
struct RingSide {
    std::int32_t p;
    std::int32_t q;
};
std::vector<RingSide> gRing;    // the faces a collapse would leave at its new vertex
std::vector<RingSide> gEndRing; // the faces of one end of the edge
std::vector<std::size_t> gRingRoots;

std::size_t ringRoot(std::size_t i) {
    while (gRingRoots[i] != i)
        i = gRingRoots[i] = gRingRoots[gRingRoots[i]];
    return i;
}

// Whether the faces of ring form one fan: each is reached from every other through
// faces that share an edge at the centre vertex (a corner of the ring). No faces count
// as one fan.
bool formsOneFan(const std::vector<RingSide>& ring) {
    gRingRoots.resize(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        gRingRoots[i] = i;
    std::size_t parts = ring.size();
    for (std::size_t i = 0; i < ring.size(); ++i)
        for (std::size_t j = i + 1; j < ring.size(); ++j) {
            const bool touch = ring[i].p == ring[j].p || ring[i].p == ring[j].q || ring[i].q == ring[j].p ||
                               ring[i].q == ring[j].q;
            if (!touch) continue;
            const std::size_t ri = ringRoot(i), rj = ringRoot(j);
            if (ri == rj) continue;
            gRingRoots[ri] = rj;
            --parts;
        }
    return parts <= 1;
}

void reachStage(DecimationStage stage, std::int32_t count) {
    if (gFaultHook != nullptr) gFaultHook(stage, count);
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
    const double limit = gState.collapseLengthLimit;
    auto unsuitable = [edge](CandidateRank rank) { return CandidateKey{kInfinityBits + rank, edge}; };
    if (edge->lengthSquared > limit) return unsuitable(kTooLong);
    if (edge->faces.size() != 2) return unsuitable(kNotTwoFaces);
    if (nearBoundary(edge)) return unsuitable(kNearBoundary);
    const double agreement = normalAgreement(edge);
    if (!(agreement >= kMinimumAgreement)) return unsuitable(kDisagreeing);
    if (!(edge->lengthSquared <= limit)) return unsuitable(kTooLong);
    if (stillRefused(*edge)) return unsuitable(kRefused);
    // lengthSquared is a sum of squares, so +0 at the least; adding +0 turns a
    // possible -0 into +0 all the same.
    return {bitCast<std::uint64_t>(edge->lengthSquared + 0.0), edge};
}

// Face count as a signed number for comparison with the target.
long long faceCount() { return static_cast<long long>(workingMesh().faceList.count()); }

// The number of faces to stop at: the integer part of ratio * faces + 0.5. Values
// too large for 32 bits stop at once; values below the range (and NaN) collapse
// as far as possible, like a very small ratio.
std::int32_t collapseTarget(double ratio, long long faces) {
    const double wanted = ratio * static_cast<double>(faces) + 0.5;
    if (wanted >= 2147483648.0) return INT32_MAX;
    return truncToInt32(wanted);
}

// Step 1 of tryDissolve: the last pair of faces of x (beside the edge P-Q) that share
// a far corner, as (corner, later face, earlier face); false when there is none.
bool findDissolvePair(std::int32_t x, std::int32_t p, std::int32_t q, std::int32_t& y, MeshFace*& g1,
                      MeshFace*& g2) {
    gFarCorners.clear();
    bool found = false;
    for (MeshFace* face : vertex(x).faces) {
        const std::int32_t corners[3] = {face->a, face->b, face->c};
        if (corners[0] != p && corners[1] != p && corners[2] != p && corners[0] != q && corners[1] != q &&
            corners[2] != q)
            continue;
        std::int32_t far = -1;
        for (std::int32_t corner : corners)
            if (corner != p && corner != q && corner != x) far = corner;
        if (far == -1) continue;
        for (const FarCorner& earlier : gFarCorners) {
            if (earlier.corner == far) {
                y = far;
                g1 = face;
                g2 = earlier.face;
                found = true;
            }
        }
        gFarCorners.push_back({far, face});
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
        gSavedFaces.emplace_back(face->a, face->b, face->c);
        removeFace(face);
    }
}

// Whether the opposite corner x lies nearly on the side u-w of its face f; sets u, w.
bool nearlyOnSide(std::int32_t x, const MeshFace* f, std::int32_t& u, std::int32_t& w) {
    u = -1;
    w = -1;
    for (std::int32_t corner : {f->a, f->b, f->c}) {
        if (corner == x) continue;
        if (u == -1)
            u = corner;
        else if (w == -1)
            w = corner;
    }
    if (u == -1 || w == -1) return false;
    const double xu = std::sqrt(squaredDistance(x, u));
    const double xw = std::sqrt(squaredDistance(x, w));
    const double uw = std::sqrt(squaredDistance(u, w));
    return xu + xw < kSliverFactor * uw;
}

// The corners other than centre of a face that names centre once, in the face's
// turn starting after centre; false for a face that names it not exactly once.
bool sideOpposite(const Triangle& t, std::int32_t centre, RingSide& side) {
    int k = -1;
    for (int i = 0; i < 3; ++i) {
        if (t[i] != centre) continue;
        if (k != -1) return false;
        k = i;
    }
    if (k == -1) return false;
    side = {t[(k + 1) % 3], t[(k + 2) % 3]};
    return true;
}

bool vertexFormsOneFan(std::int32_t v) {
    gEndRing.clear();
    for (const MeshFace* face : vertex(v).faces) {
        RingSide side{};
        if (sideOpposite(Triangle(face->a, face->b, face->c), v, side)) gEndRing.push_back(side);
    }
    return formsOneFan(gEndRing);
}

// The faces the collapse of a-b into one vertex m would leave at m, as ring sides:
// every face of a or b that names exactly one of them, that one replaced by m (the
// faces naming both collapse away).
void ringAfterCollapse(std::int32_t a, std::int32_t b) {
    gRing.clear();
    constexpr std::int32_t m = -2; // stands for the new vertex
    for (const std::int32_t end : {a, b}) {
        for (const MeshFace* face : vertex(end).faces) {
            Triangle t(face->a, face->b, face->c);
            int replaced = 0;
            for (int k = 0; k < 3; ++k) {
                if (t[k] == a || t[k] == b) {
                    t[k] = m;
                    ++replaced;
                }
            }
            RingSide side{};
            if (replaced == 1 && sideOpposite(t, m, side)) gRing.push_back(side);
        }
    }
}

// Whether two ring sides join the same pair of vertices (in either turn).
bool sameSide(const RingSide& l, const RingSide& r) {
    return (l.p == r.p && l.q == r.q) || (l.p == r.q && l.q == r.p);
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
std::vector<PlannedFace> gPlannedFaces;
std::vector<const MeshFace*> gLeavingFaces;

PlannedFace plannedFace(std::int32_t a, std::int32_t b, std::int32_t c, const Vec3& planned) {
    auto at = [&planned](std::int32_t v) { return v == kPlannedVertex ? planned : vertex(v).position; };
    return {{a, b, c}, {at(a), at(b), at(c)}};
}

// ---- The candidate order kept from one re-sort to the next ----
//
// The plain re-sort keys every edge and stable-sorts the edge list. Between two
// re-sorts an edge can get another key only if a face was added to or removed from it
// or its agreement went stale (the working mesh lists those edges as changed), if its
// collapse was refused (the refusal lapses when the faces at its ends change, which
// does not always mark it), if the length limit changed, or if it is new (appended
// after the sorted slots). Every other edge gets its old key again, and computing it
// would fill no cache: each test the key reaches reads a cache that is still valid.
// Those edges are still in key order, ties in list order, so the stable sort equals a
// merge of them with the new edges and the re-keyed edges whose key changed, sorted
// by key and then list position (slot).
struct CandidateOrder {
    std::vector<std::uint64_t> keys; // by slot over the sorted slots; kMoved once re-keyed to another
    std::size_t sortedSlots = 0;     // slots up to here were ordered by the last re-sort
    bool rekeyAll = false;           // the length limit changed since the last re-sort
    std::vector<MeshEdge*> refused;  // edges whose collapse was refused in this run
};
CandidateOrder gOrder;

// Above every key candidateKey gives.
constexpr std::uint64_t kMoved = ~std::uint64_t{0};

struct MovedEdge {
    std::uint64_t key;
    std::uint32_t slot;
    MeshEdge* edge;
};
std::vector<MovedEdge> gMovedEdges;
std::vector<SlotList<MeshEdge>::Slot> gMergedSlots;
std::vector<std::uint64_t> gMergedKeys;

// Lists edge as changed (as the working mesh does), so the next re-sort keys it anew.
void markForRekey(MeshEdge* edge) {
    if (edge->changed) return;
    workingMesh().changedEdges.push_back(edge);
    edge->changed = true;
}

// Keys edge (at slot) anew; an edge of the sorted slots whose key stays keeps its
// place, any other joins the moved edges.
void rekey(MeshEdge* edge, std::uint32_t slot) {
    const std::uint64_t key = candidateKey(edge).order;
    if (slot < gOrder.sortedSlots) {
        if (key == gOrder.keys[slot]) return;
        gOrder.keys[slot] = kMoved;
    }
    gMovedEdges.push_back({key, slot, edge});
}

void startIncrementalOrder() {
    gOrder.keys.clear();
    gOrder.sortedSlots = 0;
    gOrder.rekeyAll = false;
    gOrder.refused.clear();
}

// The incremental form of sortCollapseCandidates (see CandidateOrder): the same order,
// the same caches filled.
void sortCollapseCandidatesIncrementally() {
    AdjacencyMesh& mesh = workingMesh();
    SlotList<MeshEdge>& list = mesh.edgeList;
    const std::uint32_t sorted = static_cast<std::uint32_t>(gOrder.sortedSlots);
    gMovedEdges.clear();
    for (MeshEdge* edge : gOrder.refused)
        if (list.contains(edge)) markForRekey(edge);
    if (gOrder.rekeyAll) {
        for (std::uint32_t slot = 0; slot < sorted; ++slot)
            if (MeshEdge* edge = list.at(slot)) rekey(edge, slot);
    }
    for (MeshEdge* edge : mesh.changedEdges) {
        if (!edge->changed) continue; // listed twice: a record taken again
        edge->changed = false;
        if (gOrder.rekeyAll) continue;
        const std::uint32_t slot = list.slotOf(edge);
        if (slot < sorted) rekey(edge, slot); // else released, or new and keyed below
    }
    mesh.changedEdges.clear();
    for (std::size_t slot = sorted; slot < list.slotCount(); ++slot)
        if (MeshEdge* edge = list.at(slot)) rekey(edge, static_cast<std::uint32_t>(slot));
    std::sort(gMovedEdges.begin(), gMovedEdges.end(), [](const MovedEdge& l, const MovedEdge& r) {
        return l.key != r.key ? l.key < r.key : l.slot < r.slot;
    });

    gMergedSlots.clear();
    gMergedKeys.clear();
    gMergedSlots.reserve(list.count());
    gMergedKeys.reserve(list.count());
    const auto& slots = list.slots();
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < sorted && (slots[i].record == nullptr || gOrder.keys[i] == kMoved))
            ++i;
        const bool fromSorted = i < sorted;
        const bool fromMoved = j < gMovedEdges.size();
        if (!fromSorted && !fromMoved) break;
        const bool takeSorted =
            fromSorted && (!fromMoved || gOrder.keys[i] < gMovedEdges[j].key ||
                           (gOrder.keys[i] == gMovedEdges[j].key && i < gMovedEdges[j].slot));
        if (takeSorted) {
            gMergedSlots.push_back(slots[i]);
            gMergedKeys.push_back(gOrder.keys[i]);
            ++i;
        } else {
            gMergedSlots.push_back({gMovedEdges[j].edge, gMovedEdges[j].edge->poolId});
            gMergedKeys.push_back(gMovedEdges[j].key);
            ++j;
        }
    }
    if (gMergedSlots.size() != list.count()) throw InternalError("decimation: the merged order lost edges");
    list.assignSlots(gMergedSlots);
    gOrder.keys.swap(gMergedKeys);
    gOrder.sortedSlots = gOrder.keys.size();
    gOrder.rekeyAll = false;
    // A refusal that lapsed has given the edge its new key; it needs no more watching.
    std::erase_if(gOrder.refused,
                  [&list](MeshEdge* edge) { return !list.contains(edge) || !stillRefused(*edge); });
}

// ---- The sliver search from a scan position ----
//
// flipSlivers scans from the first edge each time, past the edges marked as no sliver
// edges. Here the search keeps a position: every edge before it is marked or was
// passed over because its flip would fold (those are asked again first, in list
// order). A flip clears the marks of the edges of its faces, and the position goes
// back to the first of them; its new diagonal is appended at the end. The same edges
// are asked in the same order, so the same flips follow.
std::vector<std::uint32_t> gPassedSlots; // ascending

void flipSliversFromScanPosition() {
    SlotList<MeshEdge>& list = workingMesh().edgeList;
    const std::uint32_t search = ++workingMesh().sliverSearch;
    gRefusedFlipEdges.clear();
    gPassedSlots.clear();
    std::size_t position = 0;
    for (std::int32_t flips = 0; flips < kMaximumFlips; ++flips) {
        MeshEdge* found = nullptr;
        std::size_t foundSlot = 0;
        for (std::size_t k = 0; k < gPassedSlots.size() && gPassedSlots[k] < position;) {
            MeshEdge* edge = list.at(gPassedSlots[k]);
            MeshEdge* sliver =
                edge != nullptr && edge->notSliverIn != search ? findSliverEdge(edge) : nullptr;
            if (sliver == nullptr) {
                if (edge != nullptr) edge->notSliverIn = search;
                gPassedSlots.erase(gPassedSlots.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            if (!flipWouldFold(sliver) && !flipWouldCross(sliver)) {
                found = sliver;
                foundSlot = gPassedSlots[k];
                break;
            }
            countRefusedFlip(*sliver);
            ++k;
        }
        for (std::size_t slot = position; found == nullptr && slot < list.slotCount(); ++slot) {
            MeshEdge* edge = list.at(slot);
            if (edge == nullptr || edge->notSliverIn == search) continue;
            MeshEdge* sliver = findSliverEdge(edge);
            if (sliver == nullptr) {
                edge->notSliverIn = search;
                continue;
            }
            if (!flipWouldFold(sliver) && !flipWouldCross(sliver)) {
                found = sliver;
                foundSlot = slot;
                break;
            }
            countRefusedFlip(*sliver);
            const auto at = std::lower_bound(gPassedSlots.begin(), gPassedSlots.end(), slot);
            if (at == gPassedSlots.end() || *at != slot)
                gPassedSlots.insert(at, static_cast<std::uint32_t>(slot));
        }
        if (found == nullptr) return;
        position = foundSlot;
        // The edges of the two faces lose their marks; all but found keep their slots.
        FlipPlan plan;
        if (planFlip(found, plan)) {
            for (const MeshFace* face : {plan.f, plan.g})
                for (const MeshEdge* side : face->edges)
                    if (side != found) position = std::min<std::size_t>(position, list.slotOf(side));
        }
        reachStage(DecimationStage::flip, flips);
        flipEdge(found);
    }
}

// The decimation loop with either upkeep of the candidate order: re-sorting every
// edge (plain) or re-keying only what changed (incremental).
void runLoop(double ratio, bool incremental);

// Loads the triangles into the working mesh, decimates and writes the result back
// into mesh. Returns false (mesh untouched) for a mesh that is not decimated.
bool simplifyThroughWorkingMesh(DisplayMesh& mesh, double ratio, bool incremental) {
    if (!mesh.quads.empty() || !mesh.red.empty() || !mesh.green.empty() || !mesh.blue.empty() ||
        !mesh.texCoords.empty())
        return false;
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

    runLoop(ratio, incremental);

    mesh.clear();
    mesh.positions.reserve(working.vertices.size());
    for (const MeshVertex& v : working.vertices) mesh.positions.push_back(v.position);
    mesh.triangles.reserve(working.faceList.count());
    for (const MeshFace* face : working.faceList) mesh.triangles.emplace_back(face->a, face->b, face->c);
    reachStage(DecimationStage::writtenBack, 0);
    resetAdjacencyMesh();
    return true;
}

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

DecimationState& decimationState() { return gState; }

void setDecimationFaultHook(DecimationFaultHook hook) { gFaultHook = hook; }

double largestEdgeLengthSquared() {
    double limit = -1.0;
    for (const MeshEdge* edge : workingMesh().edgeList)
        if (edge->lengthSquared > limit) limit = edge->lengthSquared;
    if (limit == -1.0) limit = kNoEdgesLengthLimit;
    return limit;
}

bool suitableForCollapse(MeshEdge* edge) {
    return edge->lengthSquared <= gState.collapseLengthLimit && edge->faces.size() == 2 &&
           !nearBoundary(edge) && normalAgreement(edge) >= kMinimumAgreement && !stillRefused(*edge);
}

bool collapseWouldFold(const MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: fold test of a null edge");
    const std::int32_t a = edge->from;
    const std::int32_t b = edge->to;
    if (a == b) return false; // the collapse itself reports this
    ringAfterCollapse(a, b);
    for (std::size_t i = 0; i < gRing.size(); ++i) {
        // A side of the ring is an edge between two neighbours of m: the same side twice
        // is the same face twice.
        int uses[2] = {0, 0}; // faces at m on the edges m-p and m-q of this side
        for (std::size_t j = 0; j < gRing.size(); ++j) {
            if (j > i && sameSide(gRing[i], gRing[j])) return true;
            for (int k = 0; k < 2; ++k) {
                const std::int32_t corner = k == 0 ? gRing[i].p : gRing[i].q;
                if (gRing[j].p == corner || gRing[j].q == corner) ++uses[k];
            }
        }
        if (uses[0] > 2 || uses[1] > 2) return true; // an edge at m with more than two faces
    }
    return !formsOneFan(gRing) && vertexFormsOneFan(a) && vertexFormsOneFan(b);
}

void runDecimationLoop(double ratio) { runLoop(ratio, false); }

namespace {

void sortWith(bool incremental) {
    if (incremental)
        sortCollapseCandidatesIncrementally();
    else
        sortCollapseCandidates();
    reachStage(DecimationStage::sorted, 0);
}

MeshEdge* selectWith(bool incremental) {
    if (gState.resortCounter % gState.resortPeriod == 0) sortWith(incremental);
    ++gState.resortCounter;
    MeshEdge* first = workingMesh().edgeList.first();
    if (first == nullptr) return nullptr;
    if (suitableForCollapse(first)) return first;

    gState.resortCounter = 0;
    if (gState.resortCounter % gState.resortPeriod == 0) sortWith(incremental);
    ++gState.resortCounter;
    first = workingMesh().edgeList.first();
    if (first != nullptr && suitableForCollapse(first)) return first;
    return nullptr;
}

void runLoop(double ratio, bool incremental) {
    gState.collapseLengthLimit = largestEdgeLengthSquared();
    gState.resortPeriod = static_cast<std::int32_t>(faceCount() / 64 + 2);
    gState.resortCounter = 1;
    if (incremental) startIncrementalOrder();
    sortWith(incremental);
    const std::int32_t target = collapseTarget(ratio, faceCount());
    const std::int32_t start = faceCount();
    std::int32_t collapses = 0;
    gState.refusedCollapses = 0;
    gState.refusedFlips = 0;
    while (faceCount() > target) {
        // A cancelled call throws here; decimate restores its input as on any failure.
        checkCancelled();
        if (collapses % 64 == 0)
            reportProgress(static_cast<double>(start - faceCount()) / static_cast<double>(start - target));
        MeshEdge* edge = selectWith(incremental);
        if (edge == nullptr) {
            gState.collapseLengthLimit = largestEdgeLengthSquared();
            gOrder.rekeyAll = true;
            edge = selectWith(incremental);
            if (edge == nullptr) break;
        }
        reachStage(DecimationStage::collapse, collapses);
        if (collapseEdge(edge)) {
            ++collapses;
        } else {
            ++gState.refusedCollapses;
            if (incremental) gOrder.refused.push_back(edge);
        }
    }
    if (incremental)
        flipSliversFromScanPosition();
    else
        flipSlivers();
}

} // namespace

void sortCollapseCandidates() {
    gKeys.clear();
    gKeys.reserve(workingMesh().edgeList.count());
    for (MeshEdge* edge : workingMesh().edgeList) gKeys.push_back(candidateKey(edge));
    std::stable_sort(gKeys.begin(), gKeys.end(), KeyBefore());
    gSorted.clear();
    gSorted.reserve(gKeys.size());
    for (const CandidateKey& key : gKeys) gSorted.push_back(key.edge);
    rewriteEdgeList(gSorted);
}

MeshEdge* selectCollapseEdge() { return selectWith(false); }

bool collapseEdge(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: collapsing a null edge");
    dissolveValenceThree(edge);
    if (collapseWouldFold(edge) || collapseWouldCross(edge)) {
        markRefused(*edge);
        return false;
    }
    const std::int32_t a = edge->from;
    const std::int32_t b = edge->to;
    gSavedFaces.clear();
    removeFacesSaving(a);
    removeFacesSaving(b);
    const Vec3 midpoint = scaled(sum(vertex(a).position, vertex(b).position), 0.5);
    const std::int32_t m = addVertex(midpoint.x, midpoint.y, midpoint.z);
    if (a == b) throw InternalError("decimation: collapsing an edge whose ends coincide");
    for (Triangle t : gSavedFaces) {
        int replaced = 0;
        for (int k = 0; k < 3; ++k) {
            if (t[k] == a || t[k] == b) {
                t[k] = m;
                ++replaced;
            }
        }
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
    gRefusedFlipEdges.clear();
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
    gPlannedFaces.clear();
    for (const RingSide& side : gRing)
        gPlannedFaces.push_back(plannedFace(kPlannedVertex, side.p, side.q, midpoint));
    gLeavingFaces.clear();
    for (const std::int32_t end : {a, b})
        for (const MeshFace* face : vertex(end).faces)
            gLeavingFaces.push_back(face);
    return plannedFacesCrossNearby(gPlannedFaces, gLeavingFaces);
}

bool flipWouldCross(const MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: crossing test of a null edge");
    FlipPlan plan;
    if (!planFlip(edge, plan)) return false;
    gPlannedFaces.clear();
    if (plan.to == plan.p)
        gPlannedFaces.push_back(plannedFace(plan.from, plan.r, plan.q, Vec3()));
    else
        gPlannedFaces.push_back(plannedFace(plan.from, plan.p, plan.r, Vec3()));
    gPlannedFaces.push_back(plannedFace(plan.p, plan.q, plan.r, Vec3()));
    gLeavingFaces.assign({plan.f, plan.g});
    return plannedFacesCrossNearby(gPlannedFaces, gLeavingFaces);
}

void flipEdge(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: flipping a null edge");
    FlipPlan plan;
    if (!planFlip(edge, plan)) return;
    // The plan holds the edge's to vertex: read before the removals release the record.
    removeFace(plan.f);
    removeFace(plan.g);
    if (plan.to == plan.p)
        addFace(plan.from, plan.r, plan.q);
    else
        addFace(plan.from, plan.p, plan.r);
    addFace(plan.p, plan.q, plan.r);
}

namespace {

void decimateWith(DisplayMesh& mesh, double ratio, bool incremental) {
    // Faces naming missing vertices cannot be loaded, dropped or welded safely.
    if (!indicesValid(mesh)) return;
    // A cancelled call throws away what the decimation would make: it returns at once.
    if (cancelRequested()) return;

    // Running out of memory fails the whole call (the caller sets the error flag and
    // keeps the scene as it was): the mesh is given back whole and the failure goes on.
    DisplayMesh backup;
    backup.assign(mesh);
    try {
        simplifyThroughWorkingMesh(mesh, ratio, incremental);
    } catch (const std::bad_alloc&) {
        resetAdjacencyMesh();
        mesh = std::move(backup);
        throw;
    } catch (...) {
        resetAdjacencyMesh();
        mesh = std::move(backup);
    }
    if (cancelRequested()) return;
    // Both build their new arrays before replacing the old ones: on failure the
    // geometry is still whole.
    dropUnreferencedVertices(mesh);
    weldCoincidentVertices(mesh);
}

} // namespace

void decimate(DisplayMesh& mesh, double ratio) { decimateWith(mesh, ratio, true); }

void decimatePlain(DisplayMesh& mesh, double ratio) { decimateWith(mesh, ratio, false); }

} // namespace orvenna
