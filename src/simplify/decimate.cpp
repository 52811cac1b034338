#include "simplify/decimate.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "control/call_control.h"
#include "geometry/internal_error.h"
#include "geometry/scalar.h"

namespace orvenna {

namespace {

constexpr double kMinimumAgreement = 0.8;
constexpr double kSliverFactor = 1.08;
constexpr int kMaximumFlips = 128;
constexpr double kNoEdgesLengthLimit = 1e8;

DecimationState gState;
DecimationFaultHook gFaultHook = nullptr;

// Sorting key of an edge. The ranks follow the comparison of two edges: too long,
// then without two faces, then near the boundary, then with disagreeing normals
// sort after everything else, in this order of precedence; suitable edges come
// first by ascending lengthSquared. A NaN length or agreement makes an edge
// unsuitable and ranks it with the last group of its kind, so the key order is a
// strict weak ordering for every input.
enum CandidateRank : std::uint64_t {
    kDisagreeing = 1,
    kNearBoundary = 2,
    kNotTwoFaces = 3,
    kTooLong = 4,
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

void reachStage(DecimationStage stage, std::int32_t count) {
    if (gFaultHook != nullptr) gFaultHook(stage, count);
}

MeshVertex& vertex(std::int32_t index) {
    auto& vertices = workingMesh().vertices;
    if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
        throw InternalError("decimation: vertex index out of range");
    return vertices[static_cast<std::size_t>(index)];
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
    // lengthSquared is a sum of squares, so +0 at the least; adding +0 turns a
    // possible -0 into +0 all the same.
    return {std::bit_cast<std::uint64_t>(edge->lengthSquared + 0.0), edge};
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

// Loads the triangles into the working mesh, decimates and writes the result back
// into mesh. Returns false (mesh untouched) for a mesh that is not decimated.
bool simplifyThroughWorkingMesh(DisplayMesh& mesh, double ratio) {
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

    runDecimationLoop(ratio);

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
           !nearBoundary(edge) && normalAgreement(edge) >= kMinimumAgreement;
}

void runDecimationLoop(double ratio) {
    gState.collapseLengthLimit = largestEdgeLengthSquared();
    gState.resortPeriod = static_cast<std::int32_t>(faceCount() / 64 + 2);
    gState.resortCounter = 1;
    sortCollapseCandidates();
    const std::int32_t target = collapseTarget(ratio, faceCount());
    const std::int32_t start = faceCount();
    std::int32_t collapses = 0;
    while (faceCount() > target) {
        // A cancelled call throws here; decimate restores its input as on any failure.
        checkCancelled();
        if (collapses % 64 == 0)
            reportProgress(static_cast<double>(start - faceCount()) / static_cast<double>(start - target));
        MeshEdge* edge = selectCollapseEdge();
        if (edge == nullptr) {
            gState.collapseLengthLimit = largestEdgeLengthSquared();
            edge = selectCollapseEdge();
            if (edge == nullptr) break;
        }
        reachStage(DecimationStage::collapse, collapses);
        collapseEdge(edge);
        ++collapses;
    }
    flipSlivers();
}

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

MeshEdge* selectCollapseEdge() {
    if (gState.resortCounter % gState.resortPeriod == 0) sortCollapseCandidates();
    ++gState.resortCounter;
    MeshEdge* first = workingMesh().edgeList.first();
    if (first == nullptr) return nullptr;
    if (suitableForCollapse(first)) return first;

    gState.resortCounter = 0;
    if (gState.resortCounter % gState.resortPeriod == 0) sortCollapseCandidates();
    ++gState.resortCounter;
    first = workingMesh().edgeList.first();
    if (first != nullptr && suitableForCollapse(first)) return first;
    return nullptr;
}

void collapseEdge(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: collapsing a null edge");
    dissolveValenceThree(edge);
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
    for (MeshEdge* edge : workingMesh().edgeList) edge->notSliver = false;
    for (std::int32_t flips = 0; flips < kMaximumFlips; ++flips) {
        checkCancelled();
        MeshEdge* found = nullptr;
        for (MeshEdge* edge : workingMesh().edgeList) {
            if (edge->notSliver) continue;
            found = findSliverEdge(edge);
            if (found != nullptr) break;
            edge->notSliver = true;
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

void flipEdge(MeshEdge* edge) {
    if (edge == nullptr) throw InternalError("decimation: flipping a null edge");
    const OppositeVertex x = oppositeVertex(edge, -1);
    if (x.vertex == -1) return;
    const OppositeVertex y = oppositeVertex(edge, x.vertex);
    if (y.vertex == -1) return;
    MeshFace* f = x.face;
    MeshFace* g = y.face;
    const std::int32_t from = edge->from;
    std::int32_t p;
    std::int32_t q;
    if (!cornersAfter(*f, from, p, q)) return;
    std::int32_t r = -1;
    for (std::int32_t corner : {g->a, g->b, g->c}) {
        if (corner != from && corner != p && corner != q) {
            r = corner;
            break;
        }
    }
    if (r == -1) return;
    const std::int32_t to = edge->to; // read before the removals release the record
    removeFace(f);
    removeFace(g);
    if (to == p)
        addFace(from, r, q);
    else
        addFace(from, p, r);
    addFace(p, q, r);
}

void decimate(DisplayMesh& mesh, double ratio) {
    // Faces naming missing vertices cannot be loaded, dropped or welded safely.
    if (!indicesValid(mesh)) return;
    // A cancelled call throws away what the decimation would make: it returns at once.
    if (cancelRequested()) return;

    DisplayMesh backup;
    bool haveBackup = false;
    try {
        backup.assign(mesh);
        haveBackup = true;
    } catch (...) {
        // Without a backup the mesh is not touched: it is only dropped and welded.
    }
    if (haveBackup) {
        try {
            simplifyThroughWorkingMesh(mesh, ratio);
        } catch (...) {
            resetAdjacencyMesh();
            mesh = std::move(backup);
        }
    }
    if (cancelRequested()) return;
    try {
        dropUnreferencedVertices(mesh);
        weldCoincidentVertices(mesh);
    } catch (...) {
        // Both build their new arrays before replacing the old ones: on failure the
        // geometry is still whole.
    }
}

} // namespace orvenna
