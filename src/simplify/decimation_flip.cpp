#include <algorithm>

#include "control/call_control.h"
#include "simplify/decimation.h"

namespace orvenna {

// The sliver flips of the flat decimation: flipSlivers, findSliverEdge and flipEdge
// of decimate.h on the flat mesh, the search keeping its scan position.

void Decimation::countRefusedFlip(const FlatEdge& edge) {
    const auto ends = std::minmax(edge.from, edge.to);
    const std::pair<std::int32_t, std::int32_t> key(ends.first, ends.second);
    if (std::find(refusedFlipEdges_.begin(), refusedFlipEdges_.end(), key) != refusedFlipEdges_.end()) return;
    refusedFlipEdges_.push_back(key);
    ++state_.refusedFlips;
}

// f is (from, p, q) rotated to start at the edge's from vertex, r the corner of g off f.
bool Decimation::planFlip(std::int32_t e, FlipPlan& plan) const {
    const WorkingMesh::Opposite x = mesh_.oppositeVertex(e, -1);
    if (x.vertex == -1) return false;
    const WorkingMesh::Opposite y = mesh_.oppositeVertex(e, x.vertex);
    if (y.vertex == -1) return false;
    plan.f = x.face;
    plan.g = y.face;
    plan.from = mesh_.edge(e).from;
    plan.to = mesh_.edge(e).to;
    const FlatFace& f = mesh_.face(plan.f);
    if (f.a == plan.from) {
        plan.p = f.b;
        plan.q = f.c;
    } else if (f.b == plan.from) {
        plan.p = f.c;
        plan.q = f.a;
    } else if (f.c == plan.from) {
        plan.p = f.a;
        plan.q = f.b;
    } else {
        return false;
    }
    plan.r = -1;
    const FlatFace& g = mesh_.face(plan.g);
    for (std::int32_t corner : {g.a, g.b, g.c}) {
        if (corner != plan.from && corner != plan.p && corner != plan.q) {
            plan.r = corner;
            break;
        }
    }
    return plan.r != -1;
}

void Decimation::flipEdge(std::int32_t e) {
    FlipPlan plan;
    if (!planFlip(e, plan)) return;
    mesh_.removeFace(plan.f);
    mesh_.removeFace(plan.g);
    for (const Triangle& t : flippedFaces(plan.from, plan.to, plan.p, plan.q, plan.r)) mesh_.addFace(t.a, t.b, t.c);
}

bool Decimation::nearlyOnSide(std::int32_t x, std::int32_t f, std::int32_t& u, std::int32_t& w) const {
    const FlatFace& face = mesh_.face(f);
    cornersBesides(Triangle(face.a, face.b, face.c), x, u, w);
    if (u == -1 || w == -1) return false;
    return nearlyOnSideOf(mesh_.squaredDistance(x, u), mesh_.squaredDistance(x, w), mesh_.squaredDistance(u, w));
}

std::int32_t Decimation::findSliverEdge(std::int32_t e) const {
    const WorkingMesh::Opposite x = mesh_.oppositeVertex(e, -1);
    if (x.vertex == -1) return -1;
    std::int32_t u = -1;
    std::int32_t w = -1;
    if (nearlyOnSide(x.vertex, x.face, u, w)) return mesh_.findEdge(u, w);
    const WorkingMesh::Opposite y = mesh_.oppositeVertex(e, x.vertex);
    if (y.vertex == -1) return -1;
    if (nearlyOnSide(y.vertex, y.face, u, w)) return mesh_.findEdge(u, w);
    return -1;
}

// The search keeps a position: every edge before it is marked as no sliver edge
// (notSliverIn) or was passed over because its flip was refused (those are asked
// again first, in list order). A flip clears the marks of the edges of its faces, and
// the position goes back to the first of them; its new diagonal is appended at the
// end. The same edges are asked in the same order as by a search from the first edge,
// so the same flips follow.
void Decimation::flipSlivers() {
    EdgeSlots& list = mesh_.edgeList();
    const std::uint32_t search = ++mesh_.sliverSearch();
    refusedFlipEdges_.clear();
    passedSlots_.clear();
    std::size_t position = 0;
    std::size_t asked = 0; // edges asked, for polling the cancel flag
    for (std::int32_t flips = 0; flips < kMaximumFlips; ++flips) {
        checkCancelled();
        std::int32_t found = -1;
        std::size_t foundSlot = 0;
        for (std::size_t k = 0; k < passedSlots_.size() && passedSlots_[k] < position;) {
            const std::int32_t e = list.at(passedSlots_[k]);
            const std::int32_t sliver = e >= 0 && mesh_.edge(e).notSliverIn != search ? findSliverEdge(e) : -1;
            if (sliver == -1) {
                if (e >= 0) mesh_.edge(e).notSliverIn = search;
                passedSlots_.erase(passedSlots_.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            if (!flipWouldFold(sliver) && !flipWouldCross(sliver)) {
                found = sliver;
                foundSlot = passedSlots_[k];
                break;
            }
            countRefusedFlip(mesh_.edge(sliver));
            ++k;
        }
        for (std::size_t slot = position; found == -1 && slot < list.slotCount(); ++slot) {
            const std::int32_t e = list.at(slot);
            if (e < 0 || mesh_.edge(e).notSliverIn == search) continue;
            if (++asked % 4096 == 0) checkCancelled();
            const std::int32_t sliver = findSliverEdge(e);
            if (sliver == -1) {
                mesh_.edge(e).notSliverIn = search;
                continue;
            }
            if (!flipWouldFold(sliver) && !flipWouldCross(sliver)) {
                found = sliver;
                foundSlot = slot;
                break;
            }
            countRefusedFlip(mesh_.edge(sliver));
            const auto at = std::lower_bound(passedSlots_.begin(), passedSlots_.end(), slot);
            if (at == passedSlots_.end() || *at != slot)
                passedSlots_.insert(at, static_cast<std::uint32_t>(slot));
        }
        if (found == -1) return;
        position = foundSlot;
        // The edges of the two faces lose their marks; all but found keep their slots.
        FlipPlan plan;
        if (planFlip(found, plan)) {
            for (const std::int32_t f : {plan.f, plan.g})
                for (const std::int32_t side : mesh_.face(f).edges)
                    if (side != found) position = std::min<std::size_t>(position, list.slotOf(side));
        }
        reach(DecimationStage::flip, flips);
        flipEdge(found);
    }
}

} // namespace orvenna
