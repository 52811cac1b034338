/*
 * Cuts short side branches off the axis of a triangulated outline. Each walk starts at a triangle
 * with two boundary edges and moves inward across shared edges, absorbing sleeves while the
 * vertices already passed fit the circle over the current edge. The result is kept in a
 * PruneState: one fan centre per walk, the walk that took each triangle, and the junction edges
 * where walks arrived. The state must be reset for the mesh before pruneBranches, which builds the
 * edge-use table that classification and both rotations depend on; retriangulateAxis then reads
 * the tables.
 */
#include "skeleton/prune_branches.h"

#include "geometry/internal_error.h"

namespace orvenna {

namespace {

// Tolerance added to the squared radius of the semicircle test.
constexpr double kSemicircleSlack = 1e-7;

// File-scope scratch state of the skeleton pipeline, built at load.
PruneState gPruneState;

double planarSquaredDistance(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Which flag of junction triangle j names the edge {u, v}: 0 for {a, b}, else 1 for
// {b, c}, else 2.
int junctionEdge(const Triangle& j, std::int32_t u, std::int32_t v) {
    // Vertex order is ignored, because two triangles may name their shared edge in opposite
    // directions. The final return is reached without a test, so {u, v} must be an edge of j;
    // neighbourAcross ensures that by matching both corners.
    auto same = [&](std::int32_t p, std::int32_t q) { return (p == u && q == v) || (p == v && q == u); };
    if (same(j.a, j.b)) return 0;
    if (same(j.b, j.c)) return 1;
    return 2;
}

} // namespace

void PruneState::reset(const TriMesh& mesh) {
    vertexCount = static_cast<std::int32_t>(mesh.positions.size());
    edgeUse.clear();
    fanCentres.clear();
    fanIndex.assign(mesh.triangles.size(), -1);
    junctionEdgeFlags.assign(3 * mesh.triangles.size(), false);
}

// Clearing a vector keeps its capacity, so shrink_to_fit asks for the memory back; the file-scope
// state could otherwise hold it until the program ends.
void PruneState::clear() {
    vertexCount = 0;
    edgeUse.clear();
    fanCentres.clear();
    fanCentres.shrink_to_fit();
    fanIndex.clear();
    fanIndex.shrink_to_fit();
    junctionEdgeFlags.clear();
    junctionEdgeFlags.shrink_to_fit();
}

// Compares counts only. After a reset the table width is 0 until pruneBranches builds the table,
// so a mesh of one to three vertices, which pruneBranches leaves alone, does not pass.
bool PruneState::builtFor(const TriMesh& mesh) const {
    return vertexCount == static_cast<std::int32_t>(mesh.positions.size()) &&
           edgeUse.width() == vertexCount && fanIndex.size() == mesh.triangles.size() &&
           junctionEdgeFlags.size() == 3 * mesh.triangles.size();
}

PruneState& sharedPruneState() { return gPruneState; }

TriangleClass classifyTriangle(const EdgeUseTable& edgeUse, const Triangle& t) {
    const int boundary = (edgeUse.isBoundary(t.a, t.b) ? 1 : 0) + (edgeUse.isBoundary(t.b, t.c) ? 1 : 0) +
                         (edgeUse.isBoundary(t.c, t.a) ? 1 : 0);
    switch (boundary) {
    case 2:
        return TriangleClass::Terminal;
    case 1:
        return TriangleClass::Sleeve;
    case 0:
        return TriangleClass::Junction;
    default:
        return TriangleClass::Isolated;
    }
}

// For example, (5, 2, 8) with 5-2 and 2-8 on the boundary becomes (8, 5, 2): inner edge 8-5, tip
// 2.
bool terminalRotation(const EdgeUseTable& edgeUse, const Triangle& t, Triangle& out) {
    const bool ab = edgeUse.isBoundary(t.a, t.b);
    const bool bc = edgeUse.isBoundary(t.b, t.c);
    if (ab && bc && edgeUse.isBoundary(t.c, t.a)) return false;
    if (!ab)
        out = Triangle(t.a, t.b, t.c);
    else if (bc)
        out = Triangle(t.c, t.a, t.b);
    else
        out = Triangle(t.b, t.c, t.a);
    return true;
}

bool sleeveRotation(const EdgeUseTable& edgeUse, const Triangle& t, Triangle& out) {
    if (edgeUse.isBoundary(t.a, t.b))
        out = Triangle(t.a, t.b, t.c);
    else if (edgeUse.isBoundary(t.b, t.c))
        out = Triangle(t.b, t.c, t.a);
    else if (edgeUse.isBoundary(t.c, t.a))
        out = Triangle(t.c, t.a, t.b);
    else
        return false;
    return true;
}

EdgeNeighbour neighbourAcross(const std::vector<Triangle>& triangles, std::int32_t exclude, std::int32_t u,
                              std::int32_t v) {
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        if (static_cast<std::int32_t>(i) == exclude) continue;
        const Triangle& t = triangles[i];
        const bool hasU = t.a == u || t.b == u || t.c == u;
        const bool hasV = t.a == v || t.b == v || t.c == v;
        if (!hasU || !hasV) continue;
        // The third corner is the one that is neither u nor v: for (4, 7, 9) with u = 9 and v = 4,
        // a matches v and b matches neither, so the result is 7.
        std::int32_t opposite = t.c;
        if (t.a != u && t.a != v)
            opposite = t.a;
        else if (t.b != u && t.b != v)
            opposite = t.b;
        return {static_cast<std::int32_t>(i), opposite};
    }
    return {};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) { return (a + b) * 0.5; }

Vec3 centroid(const Vec3& a, const Vec3& b, const Vec3& c) { return (a + b + c) / 3.0; }

bool withinSemicircle(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 m = midpoint(a, b);
    // With a = (0, 0) and b = (2, 0) the squared radius is 1: c = (1, 0.5) gives 0.25 and is
    // within, c = (1, 1.5) gives 2.25 and is not.
    return planarSquaredDistance(a, m) + kSemicircleSlack >= planarSquaredDistance(c, m);
}

void pruneBranch(const TriMesh& mesh, PruneState& state, std::int32_t t) {
    const std::vector<Vec3>& p = mesh.positions;
    const std::vector<Triangle>& triangles = mesh.triangles;
    Triangle start;
    if (!terminalRotation(state.edgeUse, triangles[static_cast<std::size_t>(t)], start)) return;
    std::int32_t e1 = start.a;
    std::int32_t e2 = start.b;
    const std::int32_t tip = start.c;

    // A tip outside the circle stops the branch before it absorbs a sleeve, but the fan entry
    // below is still made, centred on the tip's own inner edge.
    bool stop = !withinSemicircle(p[e1], p[e2], p[tip]);
    std::vector<std::int32_t> collected{e1, tip, e2};
    const auto n = static_cast<std::int32_t>(state.fanCentres.size());
    state.fanCentres.push_back(midpoint(p[e1], p[e2]));
    state.fanIndex[static_cast<std::size_t>(t)] = n;

    // Every round that reaches the end turns one fanIndex entry from -1 to n, so the walk cannot
    // circle for ever.
    while (!stop) {
        const EdgeNeighbour next = neighbourAcross(triangles, t, e1, e2);
        if (next.triangle < 0) break;
        const Triangle& tn = triangles[static_cast<std::size_t>(next.triangle)];
        const TriangleClass kind = classifyTriangle(state.edgeUse, tn);
        if (kind == TriangleClass::Junction) {
            // The centroid replaces the edge midpoint, so the fan reaches into the junction. The
            // corners are summed in the same order as in retriangulateAxis, which makes both
            // points identical and lets them share one vertex.
            state.fanCentres[static_cast<std::size_t>(n)] = centroid(p[tn.a], p[tn.b], p[tn.c]);
            state.junctionEdgeFlags[3 * static_cast<std::size_t>(next.triangle) +
                                    static_cast<std::size_t>(junctionEdge(tn, e1, e2))] = true;
            break;
        }
        // Reached when two branches meet, at another tip or at a sleeve taken earlier; the centre
        // stays on the last edge crossed.
        if (kind != TriangleClass::Sleeve || state.fanIndex[static_cast<std::size_t>(next.triangle)] != -1)
            break;

        const std::int32_t o = next.opposite;
        std::int32_t f1 = e1;
        std::int32_t f2 = o;
        // The walk leaves through the sleeve's other inner edge. With e1 = 4, e2 = 6 and o = 7, a
        // boundary edge 4-7 gives the new edge 7-6; otherwise 6-7 is the boundary edge and the new
        // edge is 4-7.
        if (state.edgeUse.isBoundary(e1, o)) {
            f1 = o;
            f2 = e2;
        }
        // The sleeve is absorbed even when its far edge's circle leaves out an earlier
        // vertex; the branch then stops behind it.
        for (const std::int32_t v : collected) {
            if (v == f1 || v == f2) continue;
            if (!withinSemicircle(p[f1], p[f2], p[v])) {
                stop = true;
                break;
            }
        }
        // As an end of the new edge, o needed no test in this round, but the circles of later
        // edges must contain it too.
        collected.push_back(o);
        state.fanCentres[static_cast<std::size_t>(n)] = midpoint(p[f1], p[f2]);
        state.fanIndex[static_cast<std::size_t>(next.triangle)] = n;
        e1 = f1;
        e2 = f2;
        // The next search must exclude the sleeve just absorbed, since it also contains the new
        // edge and could be found first.
        t = next.triangle;
    }
}

void pruneBranches(const TriMesh& mesh, PruneState& state) {
    // This return comes before the state check, so a small mesh does not throw even if the state
    // was not reset.
    if (mesh.positions.size() <= 3) return;
    if (state.vertexCount != static_cast<std::int32_t>(mesh.positions.size()) ||
        state.fanIndex.size() != mesh.triangles.size() ||
        state.junctionEdgeFlags.size() != 3 * mesh.triangles.size())
        throw InternalError("pruneBranches: state was not reset for this mesh");
    state.edgeUse.build(static_cast<std::int32_t>(mesh.positions.size()), mesh.triangles);
    // Each branch starts at the lowest unprocessed terminal triangle. Pruning only
    // ever sets fanIndex entries, so every terminal triangle below the one just
    // started is already taken and the search may go on from there.
    const auto count = static_cast<std::int32_t>(mesh.triangles.size());
    for (std::int32_t t = 0; t < count; ++t) {
        if (state.fanIndex[static_cast<std::size_t>(t)] != -1) continue;
        if (classifyTriangle(state.edgeUse, mesh.triangles[static_cast<std::size_t>(t)]) !=
            TriangleClass::Terminal)
            continue;
        pruneBranch(mesh, state, t);
    }
}

} // namespace orvenna
