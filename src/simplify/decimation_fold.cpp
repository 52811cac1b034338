#include "geometry/internal_error.h"
#include "simplify/decimation.h"

namespace orvenna {

// The fold and crossing tests of the flat decimation: what collapseWouldFold,
// collapseWouldCross, flipWouldFold and flipWouldCross of decimate.h answer on the
// pointer mesh. None fills a cache.

bool Decimation::vertexFormsOneFan(std::int32_t v) {
    endRing_.clear();
    for (const std::int32_t f : mesh_.vertexFaces(v)) {
        const FlatFace& face = mesh_.face(f);
        RingSide side{};
        if (sideOpposite(Triangle(face.a, face.b, face.c), v, side)) endRing_.push_back(side);
    }
    return formsOneFan(endRing_, ringRoots_);
}

// The faces the collapse of a-b into one vertex m would leave at m, as ring sides, in
// the order of a's faces, then b's.
void Decimation::ringAfterCollapse(std::int32_t a, std::int32_t b) {
    ring_.clear();
    for (const std::int32_t end : {a, b}) {
        for (const std::int32_t f : mesh_.vertexFaces(end)) {
            const FlatFace& face = mesh_.face(f);
            RingSide side{};
            if (ringSideAfterCollapse(Triangle(face.a, face.b, face.c), a, b, kPlannedVertex, side))
                ring_.push_back(side);
        }
    }
}

bool Decimation::collapseWouldFold(std::int32_t e) {
    const std::int32_t a = mesh_.edge(e).from;
    const std::int32_t b = mesh_.edge(e).to;
    if (a == b) return false; // the collapse itself reports this
    ringAfterCollapse(a, b);
    if (ringRepeatsAFaceOrAnEdge(ring_)) return true;
    return !formsOneFan(ring_, ringRoots_) && vertexFormsOneFan(a) && vertexFormsOneFan(b);
}

bool Decimation::flipWouldFold(std::int32_t e) {
    FlipPlan plan;
    if (!planFlip(e, plan)) return false;
    // Both new faces have the side from r to the corner of f off the edge; every other
    // side they have is a side of f or g already and keeps its number of faces.
    const std::int32_t off = plan.to == plan.p ? plan.q : plan.p;
    return mesh_.findEdge(off, plan.r) != -1;
}

PlannedFace Decimation::plannedFace(std::int32_t a, std::int32_t b, std::int32_t c, const Vec3& planned) const {
    auto at = [this, &planned](std::int32_t v) { return v == kPlannedVertex ? planned : mesh_.position(v); };
    return {{a, b, c}, {at(a), at(b), at(c)}};
}

bool Decimation::collapseWouldCross(std::int32_t e) {
    const std::int32_t a = mesh_.edge(e).from;
    const std::int32_t b = mesh_.edge(e).to;
    if (a == b) return false; // the collapse itself reports this
    // The midpoint exactly as collapseEdge computes it.
    const Vec3 midpoint = scaled(sum(mesh_.position(a), mesh_.position(b)), 0.5);
    ringAfterCollapse(a, b);
    plannedFaces_.clear();
    for (const RingSide& side : ring_)
        plannedFaces_.push_back(plannedFace(kPlannedVertex, side.p, side.q, midpoint));
    leavingFaces_.clear();
    for (const std::int32_t end : {a, b})
        for (const std::int32_t f : mesh_.vertexFaces(end))
            leavingFaces_.push_back(f);
    return guard_.plannedFacesCross(mesh_, plannedFaces_, leavingFaces_);
}

bool Decimation::flipWouldCross(std::int32_t e) {
    FlipPlan plan;
    if (!planFlip(e, plan)) return false;
    plannedFaces_.clear();
    for (const Triangle& t : flippedFaces(plan.from, plan.to, plan.p, plan.q, plan.r))
        plannedFaces_.push_back(plannedFace(t.a, t.b, t.c, Vec3()));
    leavingFaces_.assign({plan.f, plan.g});
    return guard_.plannedFacesCross(mesh_, plannedFaces_, leavingFaces_);
}

} // namespace orvenna
