#include <algorithm>

#include "control/call_control.h"
#include "geometry/internal_error.h"
#include "simplify/decimation.h"

namespace orvenna {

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

namespace {

// Above every key candidateKey gives.
constexpr std::uint64_t kMoved = ~std::uint64_t{0};

// Edges keyed between two polls of the call's cancel flag.
constexpr std::size_t kKeyStride = 4096;

} // namespace

// An edge whose collapse was refused stays unsuitable until a face is added at or
// removed from one of its ends (see stillRefused of the plain decimation).
bool Decimation::stillRefused(const FlatEdge& edge) const {
    if (!edge.collapseRefused) return false;
    return mesh_.vertex(edge.from).faceRevision == edge.refusedFromRevision &&
           mesh_.vertex(edge.to).faceRevision == edge.refusedToRevision;
}

void Decimation::markRefused(std::int32_t e) {
    FlatEdge& edge = mesh_.edge(e);
    edge.collapseRefused = true;
    edge.refusedFromRevision = mesh_.vertex(edge.from).faceRevision;
    edge.refusedToRevision = mesh_.vertex(edge.to).faceRevision;
}

// Evaluated in the order of the comparison of two edges, so the caches fill for the
// same edges as the plain decimation fills them.
std::uint64_t Decimation::candidateKey(std::int32_t e) {
    const FlatEdge& edge = mesh_.edge(e);
    const double limit = state_.collapseLengthLimit;
    if (edge.lengthSquared > limit) return unsuitableKey(kTooLong);
    if (edge.faces.count != 2) return unsuitableKey(kNotTwoFaces);
    if (mesh_.nearBoundary(e)) return unsuitableKey(kNearBoundary);
    const double agreement = mesh_.normalAgreement(e);
    if (!(agreement >= kMinimumAgreement)) return unsuitableKey(kDisagreeing);
    if (!(edge.lengthSquared <= limit)) return unsuitableKey(kTooLong);
    if (stillRefused(edge)) return unsuitableKey(kRefused);
    return suitableKey(edge.lengthSquared);
}

bool Decimation::suitableForCollapse(std::int32_t e) {
    const FlatEdge& edge = mesh_.edge(e);
    return edge.lengthSquared <= state_.collapseLengthLimit && edge.faces.count == 2 && !mesh_.nearBoundary(e) &&
           mesh_.normalAgreement(e) >= kMinimumAgreement && !stillRefused(mesh_.edge(e));
}

void Decimation::markForRekey(std::int32_t e) { mesh_.markChanged(e); }

// Keys edge (at slot) anew; an edge of the sorted slots whose key stays keeps its
// place, any other joins the moved edges.
void Decimation::rekey(std::int32_t e, std::uint32_t slot) {
    const std::uint64_t key = candidateKey(e);
    if (slot < sortedSlots_) {
        if (key == keys_[slot]) return;
        keys_[slot] = kMoved;
    }
    movedEdges_.push_back({key, slot, e});
    if (movedEdges_.size() % kKeyStride == 0) checkCancelled();
}

void Decimation::startOrder() {
    keys_.clear();
    sortedSlots_ = 0;
    rekeyAll_ = false;
    refused_.clear();
}

void Decimation::sortCandidates() {
    EdgeSlots& list = mesh_.edgeList();
    const auto sorted = static_cast<std::uint32_t>(sortedSlots_);
    const bool keyedAll = rekeyAll_ || sorted == 0;
    movedEdges_.clear();
    for (const std::int32_t e : refused_)
        if (list.contains(e)) markForRekey(e);
    if (rekeyAll_) {
        for (std::uint32_t slot = 0; slot < sorted; ++slot)
            if (const std::int32_t e = list.at(slot); e >= 0) rekey(e, slot);
    }
    std::vector<std::int32_t>& changed = mesh_.changedEdges();
    for (const std::int32_t e : changed) {
        FlatEdge& edge = mesh_.edge(e);
        if (!edge.changed) continue; // listed twice: a number taken again
        edge.changed = false;
        if (rekeyAll_) continue;
        const std::uint32_t slot = list.slotOf(e);
        if (slot < sorted) rekey(e, slot); // else freed, or new and keyed below
    }
    changed.clear();
    // The moved edges get their room at once, for as many as can still come: grown by
    // doubling, the first re-sort (every edge moved) held up to twice its edges' room
    // and, while growing, the old array beside the new.
    const std::size_t unsorted = list.slotCount() - std::min<std::size_t>(sorted, list.slotCount());
    movedEdges_.reserve(std::min(list.count(), movedEdges_.size() + unsorted));
    for (std::size_t slot = sorted; slot < list.slotCount(); ++slot)
        if (const std::int32_t e = list.at(slot); e >= 0) rekey(e, static_cast<std::uint32_t>(slot));
    checkCancelled();
    std::sort(movedEdges_.begin(), movedEdges_.end(), [](const MovedEdge& l, const MovedEdge& r) {
        return l.key != r.key ? l.key < r.key : l.slot < r.slot;
    });
    checkCancelled();

    mergedSlots_.clear();
    mergedKeys_.clear();
    mergedSlots_.reserve(list.count());
    mergedKeys_.reserve(list.count());
    const std::vector<std::int32_t>& slots = list.slots();
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < sorted && (slots[i] < 0 || keys_[i] == kMoved))
            ++i;
        const bool fromSorted = i < sorted;
        const bool fromMoved = j < movedEdges_.size();
        if (!fromSorted && !fromMoved) break;
        const bool takeSorted = fromSorted && (!fromMoved || keys_[i] < movedEdges_[j].key ||
                                               (keys_[i] == movedEdges_[j].key && i < movedEdges_[j].slot));
        if (takeSorted) {
            mergedSlots_.push_back(slots[i]);
            mergedKeys_.push_back(keys_[i]);
            ++i;
        } else {
            mergedSlots_.push_back(movedEdges_[j].edge);
            mergedKeys_.push_back(movedEdges_[j].key);
            ++j;
        }
    }
    if (mergedSlots_.size() != list.count()) throw InternalError("decimation: the merged order lost edges");
    // A re-sort that keyed every edge leaves far more room than later ones use.
    if (keyedAll) std::vector<MovedEdge>().swap(movedEdges_);
    list.assign(mergedSlots_);
    keys_.swap(mergedKeys_);
    // The arrays the merge replaced are not kept between re-sorts.
    std::vector<std::int32_t>().swap(mergedSlots_);
    std::vector<std::uint64_t>().swap(mergedKeys_);
    sortedSlots_ = keys_.size();
    rekeyAll_ = false;
    // A refusal that lapsed has given the edge its new key; it needs no more watching.
    std::erase_if(refused_, [this, &list](std::int32_t e) { return !list.contains(e) || !stillRefused(mesh_.edge(e)); });
    reach(DecimationStage::sorted, 0);
}

} // namespace orvenna
