#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/display_mesh.h"
#include "simplify/crossing_guard.h"
#include "simplify/decimate.h"
#include "simplify/decimation_rules.h"
#include "simplify/flat_mesh.h"
#include "simplify/flat_crossing_guard.h"

namespace orvenna {

// One decimation on the flat mesh: the working mesh, its crossing guard, the state of
// the loop, the candidate order kept from one re-sort to the next and every scratch
// array, all owned here (nothing is shared between decimations, so several may run on
// several threads). The steps are those of the plain decimation (decimate.h), each in
// a file of its own: the fold and crossing tests (decimation_fold.cpp), the collapse
// (decimation_collapse.cpp), the dissolving of valence-3 vertices before it
// (decimation_dissolve.cpp), the sliver flips
// (decimation_flip.cpp), the candidate order (decimation_order.cpp) and the loop
// (decimation_loop.cpp).
class Decimation {
public:
    // Called at each stage, as the fault hook of decimate.h (tests), with this
    // decimation running.
    explicit Decimation(DecimationFaultHook hook = nullptr) : hook_(hook) {}
    Decimation(const Decimation&) = delete;
    Decimation& operator=(const Decimation&) = delete;

    // Loads mesh's positions and triangles (indices checked by the caller), runs the
    // loop and the sliver flips to ratio, and writes the result back into mesh (every
    // other array emptied). Throws on failure or cancel, mesh then unchanged.
    void run(DisplayMesh& mesh, double ratio);

    const DecimationState& state() const { return state_; }
    // The edge list as pairs of end vertices, in list order.
    std::vector<std::pair<std::int32_t, std::int32_t>> edgeOrder() const;
    // The working mesh as it is now (listed faces in list order).
    DisplayMesh currentMesh() const;
    // Bytes held by the working mesh and the guard.
    std::size_t heldBytes() const { return mesh_.heldBytes() + guard_.heldBytes(); }

private:
    void reach(DecimationStage stage, std::int32_t count);
    // Appends the mesh's vertices and listed faces (in list order) to mesh.
    void writeInto(DisplayMesh& mesh) const;

    // ---- the loop (decimation_loop.cpp) ----
    void loop(double ratio);
    double largestEdgeLengthSquared() const;
    std::int32_t selectCollapseEdge();

    // ---- the candidate order (decimation_order.cpp) ----
    std::uint64_t candidateKey(std::int32_t edge);
    bool suitableForCollapse(std::int32_t edge);
    bool stillRefused(const FlatEdge& edge) const;
    void markRefused(std::int32_t edge);
    void startOrder();
    void sortCandidates();
    void rekey(std::int32_t edge, std::uint32_t slot);
    void markForRekey(std::int32_t edge);

    // ---- fold and crossing tests (decimation_fold.cpp) ----
    bool collapseWouldFold(std::int32_t edge);
    bool collapseWouldCross(std::int32_t edge);
    bool flipWouldFold(std::int32_t edge);
    bool flipWouldCross(std::int32_t edge);
    void ringAfterCollapse(std::int32_t a, std::int32_t b);
    bool vertexFormsOneFan(std::int32_t v);
    PlannedFace plannedFace(std::int32_t a, std::int32_t b, std::int32_t c, const Vec3& planned) const;

    // ---- collapse (decimation_collapse.cpp) ----
    bool collapseEdge(std::int32_t edge);
    void removeFacesSaving(std::int32_t v);

    // ---- dissolve (decimation_dissolve.cpp) ----
    void dissolveValenceThree(std::int32_t edge);
    bool tryDissolve(std::int32_t edge, std::int32_t x, std::int32_t f);
    bool findDissolvePair(std::int32_t x, std::int32_t p, std::int32_t q, std::int32_t& y, std::int32_t& g1,
                          std::int32_t& g2);

    // ---- sliver flips (decimation_flip.cpp) ----
    struct FlipPlan {
        std::int32_t f = -1, g = -1;
        std::int32_t from = -1, to = -1, p = -1, q = -1, r = -1;
    };
    bool planFlip(std::int32_t edge, FlipPlan& plan) const;
    void flipEdge(std::int32_t edge);
    std::int32_t findSliverEdge(std::int32_t edge) const;
    bool nearlyOnSide(std::int32_t x, std::int32_t f, std::int32_t& u, std::int32_t& w) const;
    void flipSlivers();
    void countRefusedFlip(const FlatEdge& edge);

    DecimationFaultHook hook_;
    WorkingMesh mesh_;
    FlatCrossingGuard guard_;
    DecimationState state_;

    // The candidate order kept from one re-sort to the next (decimation_order.cpp).
    struct MovedEdge {
        std::uint64_t key;
        std::uint32_t slot;
        std::int32_t edge;
    };
    std::vector<std::uint64_t> keys_; // by slot over the sorted slots; kMoved once re-keyed to another
    std::size_t sortedSlots_ = 0;     // slots up to here were ordered by the last re-sort
    bool rekeyAll_ = false;           // the length limit changed since the last re-sort
    std::vector<std::int32_t> refused_; // edges whose collapse was refused in this run
    std::vector<MovedEdge> movedEdges_;
    std::vector<std::int32_t> mergedSlots_;
    std::vector<std::uint64_t> mergedKeys_;

    // Scratch of the steps.
    std::vector<Triangle> savedFaces_;
    struct FarCorner {
        std::int32_t corner;
        std::int32_t face;
    };
    std::vector<FarCorner> farCorners_;
    std::vector<RingSide> ring_;
    std::vector<RingSide> endRing_;
    std::vector<std::size_t> ringRoots_;
    std::vector<PlannedFace> plannedFaces_;
    std::vector<std::int32_t> leavingFaces_;
    std::vector<std::pair<std::int32_t, std::int32_t>> refusedFlipEdges_;
    std::vector<std::uint32_t> passedSlots_; // ascending
};

} // namespace orvenna
