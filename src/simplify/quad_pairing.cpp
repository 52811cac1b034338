#include "simplify/quad_pairing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/internal_error.h"

namespace orvenna {

namespace {

constexpr double kMinAgreement = 0.8; // end-vertex normals
constexpr double kMinFaceDot = 0.9;   // the two faces' unit normals
constexpr double kMaxCost = 4.0;      // longer diagonal under twice the shorter
constexpr double kUnsuitable = -1.0;
const double kMinCornerQuotient = 0.8 * 0.8; // the double product, just above 0.64

bool hasTwoFaces(const MeshEdge* e) { return e->faces.size() == 2; }

double faceNormalDot(const MeshEdge* e) { return dot(e->faces[0]->normal, e->faces[1]->normal); }

// Where an edge goes in the pairing order. The order compares, in turn: two faces,
// agreement, face-normal dot, cost -1, then cost; an edge failing an earlier test goes
// after every edge passing it. As a key: the group of the first failed test (candidates
// by cost first), then the cost. A cost that is not a number (from non-finite
// positions) sorts after every other cost of its group, so the order stays a strict
// weak ordering.
struct PairingKey {
    int group = 0; // 0 costed, 1 cost -1, 2 dot, 3 agreement, 4 not two faces
    bool costIsNaN = false;
    double cost = 0.0;
};

PairingKey pairingKey(MeshEdge* e) {
    PairingKey key;
    if (!hasTwoFaces(e)) {
        key.group = 4;
    } else if (normalAgreement(e) < kMinAgreement) {
        key.group = 3;
    } else if (faceNormalDot(e) < kMinFaceDot) {
        key.group = 2;
    } else {
        const double cost = quadCost(e);
        if (cost == kUnsuitable) {
            key.group = 1;
        } else {
            key.costIsNaN = std::isnan(cost);
            key.cost = key.costIsNaN ? 0.0 : cost;
        }
    }
    return key;
}

bool before(const PairingKey& l, const PairingKey& r) {
    if (l.group != r.group) return l.group < r.group;
    if (l.group != 0) return false;
    if (l.costIsNaN != r.costIsNaN) return r.costIsNaN;
    return l.cost < r.cost;
}

// Every edge's cost is recomputed by this sort.
void sortPairingCandidates() {
    std::vector<MeshEdge*> edges = edgeListArray();
    for (MeshEdge* e : edges)
        e->costKnown = false;
    struct Entry {
        PairingKey key;
        MeshEdge* edge;
    };
    std::vector<Entry> entries;
    entries.reserve(edges.size());
    for (MeshEdge* e : edges)
        entries.push_back({pairingKey(e), e});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& l, const Entry& r) { return before(l.key, r.key); });
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i] = entries[i].edge;
    rewriteEdgeList(edges);
}

// The first edge of the list with two faces, agreement >= 0.8, dot >= 0.9 and a cost
// below 4 (-1 included), or null.
MeshEdge* firstPairableEdge() {
    for (MeshEdge* e : workingMesh().edgeList) {
        if (!hasTwoFaces(e)) continue;
        if (normalAgreement(e) < kMinAgreement) continue;
        if (faceNormalDot(e) < kMinFaceDot) continue;
        if (quadCost(e) < kMaxCost) return e;
    }
    return nullptr;
}

// Replaces e's two faces by one quad around both, in the first face's orientation.
void mergeAcross(MeshEdge* e) {
    if (!hasTwoFaces(e)) return;
    MeshFace* f = e->faces[0];
    MeshFace* g = e->faces[1];
    const std::int32_t from = e->from;
    const std::int32_t to = e->to;

    std::int32_t p = 0;
    std::int32_t q = 0;
    if (!cornersAfter(*f, from, p, q)) throw InternalError("quad pairing: edge end is not a corner of its face");

    std::int32_t r = -1;
    for (const std::int32_t corner : {g->a, g->b, g->c}) {
        if (corner != from && corner != to) {
            r = corner;
            break;
        }
    }
    if (r == -1) throw InternalError("quad pairing: second face has no corner off the edge");

    const Quad quad = to == p ? Quad(from, r, to, q) : Quad(from, p, to, r);
    workingMesh().quadList.push_back(quad);
    removeFace(f);
    removeFace(g);
}

} // namespace

double quadCost(MeshEdge* e) {
    if (e->costKnown) return e->quadCost;
    const std::int32_t x = oppositeVertex(e, -1).vertex;
    if (x == -1) throw InternalError("quad cost: edge has no opposite vertex");
    const std::int32_t y = oppositeVertex(e, x).vertex;
    if (y == -1) throw InternalError("quad cost: edge has no second opposite vertex");

    const double d1 = squaredDistance(e->from, e->to); // the shared edge, one diagonal
    const double d2 = squaredDistance(x, y);           // the other diagonal
    e->quadCost = kUnsuitable;
    e->costKnown = true;

    const std::vector<MeshVertex>& vertices = workingMesh().vertices;
    const Vec3& a = vertices[static_cast<std::size_t>(e->from)].position;
    const Vec3& b = vertices[static_cast<std::size_t>(x)].position;
    const Vec3& c = vertices[static_cast<std::size_t>(e->to)].position;
    const Vec3& d = vertices[static_cast<std::size_t>(y)].position;
    const Vec3 s1 = b - a;
    const Vec3 s2 = c - b;
    const Vec3 s3 = d - c;
    const Vec3 s4 = a - d;
    const double l1 = squaredLength(s1);
    const double l2 = squaredLength(s2);
    const double l3 = squaredLength(s3);
    const double l4 = squaredLength(s4);
    const Vec3 n1 = cross(s1, s2);
    const Vec3 n2 = cross(s2, s3);
    const Vec3 n3 = cross(s3, s4);
    const Vec3 n4 = cross(s4, s1);

    const double n12 = dot(n1, n2);
    const double n23 = dot(n2, n3);
    const double n34 = dot(n3, n4);
    const double n41 = dot(n4, n1);
    if (n12 <= 0 || n23 <= 0 || n34 <= 0 || n41 <= 0) return kUnsuitable; // not convex, or folded
    if (l1 == 0 || l2 == 0 || l3 == 0 || l4 == 0) return kUnsuitable;

    if (n12 * n12 / ((l1 * l2) * (l2 * l3)) <= kMinCornerQuotient) return kUnsuitable;
    if (n23 * n23 / ((l2 * l3) * (l4 * l3)) <= kMinCornerQuotient) return kUnsuitable;
    if (n34 * n34 / ((l4 * l1) * (l4 * l3)) <= kMinCornerQuotient) return kUnsuitable;
    if (n41 * n41 / ((l1 * l2) * (l4 * l1)) <= kMinCornerQuotient) return kUnsuitable;

    const double numerator = d1 > d2 ? d1 : d2;
    const double denominator = d1 > d2 ? d2 : d1;
    if (denominator == 0) throw InternalError("quad cost: diagonal of zero length");
    e->quadCost = numerator / denominator;
    return e->quadCost;
}

void pairTrianglesIntoQuads() {
    sortPairingCandidates();
    for (;;) {
        MeshEdge* e = firstPairableEdge();
        if (e == nullptr || quadCost(e) == kUnsuitable) return;
        mergeAcross(e);
    }
}

} // namespace orvenna
