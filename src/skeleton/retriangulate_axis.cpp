/*
 * Rebuilds the triangles of an outline so that their edges run along the pruned axis. Tips and
 * sleeves taken by a branch collapse into a fan around that branch's centre, while the other
 * sleeves and the junctions are cut at the midpoints of their inner edges. Neighbouring pieces fit
 * together because both compute the same midpoint or centroid and get the same vertex index for
 * it. The tables must come from pruneBranches on the same mesh and are only read here.
 */
#include "skeleton/retriangulate_axis.h"

#include "geometry/internal_error.h"
#include "geometry/scalar.h"
#include "mesh/vertex_collapse.h"

namespace orvenna {

namespace {

double doubledArea(const Vec3& apex, const Vec3& p, const Vec3& q) {
    return length(cross(p - apex, q - apex));
}

} // namespace

void splitQuad(TriMesh& out, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    const std::vector<Vec3>& p = out.positions;
    const double a1 = doubledArea(p[a], p[b], p[c]);
    const double a2 = doubledArea(p[d], p[b], p[c]);
    const double a3 = doubledArea(p[c], p[d], p[a]);
    const double a4 = doubledArea(p[b], p[d], p[a]);
    // Doubled areas serve as well, since only differences are compared. In a sleeve, c-d is
    // parallel to a-b and half as long, so both imbalances are equal up to rounding: a = (0, 0), b
    // = (4, 0), c = (0, 2), d = (2, 2) gives 8, 4, 4, 8, a tie of 4 against 4 that selects
    // diagonal b-c. Reordering the arithmetic can therefore change the diagonal.
    if (absolute(a3 - a4) < absolute(a1 - a2)) {
        out.triangles.emplace_back(a, c, d);
        out.triangles.emplace_back(a, b, d);
    } else {
        out.triangles.emplace_back(c, a, b);
        out.triangles.emplace_back(c, d, b);
    }
}

void retriangulateAxis(const TriMesh& mesh, const PruneState& state, TriMesh& out) {
    if (!state.builtFor(mesh)) throw InternalError("retriangulateAxis: no pruning tables for this mesh");
    const std::vector<Vec3>& p = mesh.positions;
    const std::vector<Triangle>& triangles = mesh.triangles;
    const EdgeUseTable& edgeUse = state.edgeUse;
    out.positions = p;
    out.triangles.clear();
    // Points are read from mesh through p, so references to them stay valid while out.positions
    // grows.
    auto add = [&](const Vec3& point) { return findOrAddVertex(out.positions, point); };
    auto fanOf = [&](std::size_t t) { return state.fanIndex[t]; };

    // 1. Tips that no branch absorbed: a fan around the midpoint of the inner edge.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (fanOf(t) != -1 || classifyTriangle(edgeUse, triangles[t]) != TriangleClass::Terminal) continue;
        Triangle r;
        terminalRotation(edgeUse, triangles[t], r);
        const std::int32_t m = add(midpoint(p[r.a], p[r.b]));
        out.triangles.emplace_back(r.c, r.a, m);
        out.triangles.emplace_back(r.c, r.b, m);
    }
    // 2. Sleeves that no branch absorbed: cut along the midpoints of the inner edges.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (fanOf(t) != -1 || classifyTriangle(edgeUse, triangles[t]) != TriangleClass::Sleeve) continue;
        Triangle r;
        // The result needs no check, because a sleeve has a boundary edge; r.c is then the corner
        // where its two inner edges meet.
        sleeveRotation(edgeUse, triangles[t], r);
        const std::int32_t m1 = add(midpoint(p[r.a], p[r.c]));
        const std::int32_t m2 = add(midpoint(p[r.b], p[r.c]));
        out.triangles.emplace_back(r.c, m1, m2);
        splitQuad(out, r.a, r.b, m1, m2);
    }
    // 3. Pruned tips: a fan around the branch's centre.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const std::int32_t f = fanOf(t);
        if (f == -1 || classifyTriangle(edgeUse, triangles[t]) != TriangleClass::Terminal) continue;
        Triangle r;
        terminalRotation(edgeUse, triangles[t], r);
        const std::int32_t c = add(state.fanCentres[static_cast<std::size_t>(f)]);
        out.triangles.emplace_back(r.c, r.a, c);
        out.triangles.emplace_back(r.c, r.b, c);
    }
    // 4. Pruned sleeves: their outline edge joins the branch's fan.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const std::int32_t f = fanOf(t);
        if (f == -1 || classifyTriangle(edgeUse, triangles[t]) != TriangleClass::Sleeve) continue;
        Triangle r;
        sleeveRotation(edgeUse, triangles[t], r);
        const std::int32_t c = add(state.fanCentres[static_cast<std::size_t>(f)]);
        // The inner edges disappear: a branch of one tip and two sleeves yields 2 + 2 = 4
        // triangles, one per outline edge, all meeting at c.
        out.triangles.emplace_back(r.a, r.b, c);
    }
    // 5. Junctions: a fan around the centroid over every edge no branch arrived through.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Triangle& j = triangles[t];
        if (classifyTriangle(edgeUse, j) != TriangleClass::Junction) continue;
        const std::int32_t g = add(centroid(p[j.a], p[j.b], p[j.c]));
        const std::int32_t ends[3][2] = {{j.a, j.b}, {j.b, j.c}, {j.c, j.a}};
        for (int e = 0; e < 3; ++e) {
            // The arriving branch's fan already covers the part between this edge and the
            // centroid, so adding it again would overlap. One flagged edge leaves four triangles,
            // none leaves six.
            if (state.junctionEdgeFlags[3 * t + static_cast<std::size_t>(e)]) continue;
            const std::int32_t m = add(midpoint(p[ends[e][0]], p[ends[e][1]]));
            out.triangles.emplace_back(g, m, ends[e][0]);
            out.triangles.emplace_back(g, m, ends[e][1]);
        }
    }
}

} // namespace orvenna
