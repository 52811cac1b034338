/*
 * Drives one flat decimation from input to result. run loads the mesh, hands it to loop and
 * replaces the caller's mesh as its last step. loop derives the length limit and re-sort period
 * from the loaded mesh, builds the candidate order, then alternates selection and collapse until
 * the target is met or no edge qualifies, and finishes with the sliver flips.
 */
#include "control/call_control.h"
#include "geometry/internal_error.h"
#include "simplify/decimation.h"

namespace orvenna {

// The loop of the flat decimation: runDecimationLoop of decimate.h with the candidate
// order kept between re-sorts and the sliver search keeping its scan position.

namespace {

// Faces loaded between two polls of the call's cancel flag.
constexpr std::size_t kLoadStride = 4096;

} // namespace

void Decimation::reach(DecimationStage stage, std::int32_t count) {
    if (hook_ != nullptr) hook_(stage, count);
}

double Decimation::largestEdgeLengthSquared() const {
    // Below any squared length, so it survives only when there is no edge; a mesh whose edges all
    // have length zero yields 0.
    double limit = -1.0;
    const EdgeSlots& list = mesh_.edgeList();
    for (std::size_t slot = 0; slot < list.slotCount(); ++slot)
        if (const std::int32_t e = list.at(slot); e >= 0 && mesh_.edge(e).lengthSquared > limit)
            limit = mesh_.edge(e).lengthSquared;
    if (limit == -1.0) limit = kNoEdgesLengthLimit;
    return limit;
}

// The first edge of the edge list if suitable, re-sorting every resortPeriod
// selections and once more when the first edge is unsuitable; -1 when none is.
std::int32_t Decimation::selectCollapseEdge() {
    if (state_.resortCounter % state_.resortPeriod == 0) sortCandidates();
    ++state_.resortCounter;
    std::int32_t first = mesh_.edgeList().first();
    if (first == -1) return -1;
    if (suitableForCollapse(first)) return first;

    // Zero is a multiple of any period, so the test below always re-sorts. The counter then goes
    // on from 1: with a period of 102, the next 101 selections pass without a periodic re-sort.
    state_.resortCounter = 0;
    if (state_.resortCounter % state_.resortPeriod == 0) sortCandidates();
    ++state_.resortCounter;
    first = mesh_.edgeList().first();
    if (first != -1 && suitableForCollapse(first)) return first;
    return -1;
}

void Decimation::loop(double ratio) {
    const auto faceCount = [this] { return static_cast<long long>(mesh_.faceCount()); };
    state_.collapseLengthLimit = largestEdgeLengthSquared();
    // At least 2, so a counter of 1 never triggers a re-sort and the first selection uses the
    // order sorted below; 6400 faces give 102.
    state_.resortPeriod = static_cast<std::int32_t>(faceCount() / 64 + 2);
    state_.resortCounter = 1;
    startOrder();
    sortCandidates();
    const std::int32_t target = collapseTarget(ratio, faceCount());
    const auto start = static_cast<std::int32_t>(faceCount());
    std::int32_t collapses = 0;
    state_.refusedCollapses = 0;
    state_.refusedFlips = 0;
    while (faceCount() > target) {
        checkCancelled();
        // Inside the loop start exceeds target, so the divisor is positive.
        if (collapses % 64 == 0)
            reportProgress(static_cast<double>(start - faceCount()) / static_cast<double>(start - target));
        std::int32_t edge = selectCollapseEdge();
        if (edge == -1) {
            // Collapses can leave edges longer than the old limit, so it is measured again before
            // giving up. The limit decides suitability, hence all kept keys are stale.
            state_.collapseLengthLimit = largestEdgeLengthSquared();
            rekeyAll_ = true;
            edge = selectCollapseEdge();
            if (edge == -1) break;
        }
        reach(DecimationStage::collapse, collapses);
        if (collapseEdge(edge)) {
            ++collapses;
        } else {
            // The refused edge is now unsuitable; if it still heads the list, the next selection
            // re-sorts to get past it.
            ++state_.refusedCollapses;
            refused_.push_back(edge);
        }
    }
    flipSlivers();
}

void Decimation::run(DisplayMesh& mesh, double ratio) {
    mesh_.reset(mesh.positions.size(), mesh.triangles.size());
    guard_.reset();
    for (const Vec3& p : mesh.positions) mesh_.addVertex(p);
    std::size_t loaded = 0;
    for (const Triangle& t : mesh.triangles) {
        mesh_.addFace(t.a, t.b, t.c);
        if (++loaded % kLoadStride == 0) checkCancelled();
    }
    reach(DecimationStage::loaded, 0);

    loop(ratio);

    // The result replaces mesh only once it is whole: until then a failure leaves the
    // input as it came.
    DisplayMesh result;
    // Starts from an empty mesh, so the move below also drops the caller's other arrays.
    writeInto(result);
    reach(DecimationStage::writtenBack, 0);
    mesh = std::move(result);
}

std::vector<std::pair<std::int32_t, std::int32_t>> Decimation::edgeOrder() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    const EdgeSlots& list = mesh_.edgeList();
    for (std::size_t slot = 0; slot < list.slotCount(); ++slot)
        if (const std::int32_t e = list.at(slot); e >= 0) order.emplace_back(mesh_.edge(e).from, mesh_.edge(e).to);
    return order;
}

// Expects an empty mesh, since face corners are written as plain indices. Vertices left without
// faces are written too, which spares renumbering.
void Decimation::writeInto(DisplayMesh& mesh) const {
    mesh.positions.reserve(mesh_.vertexCount());
    for (std::size_t v = 0; v < mesh_.vertexCount(); ++v)
        mesh.positions.push_back(mesh_.position(static_cast<std::int32_t>(v)));
    std::vector<std::int32_t> faces;
    std::vector<std::int32_t> bySerial;
    mesh_.listedFaces(faces, bySerial);
    mesh.triangles.reserve(faces.size());
    for (const std::int32_t f : faces) {
        const FlatFace& face = mesh_.face(f);
        mesh.triangles.emplace_back(face.a, face.b, face.c);
    }
}

DisplayMesh Decimation::currentMesh() const {
    DisplayMesh mesh;
    writeInto(mesh);
    return mesh;
}

} // namespace orvenna
