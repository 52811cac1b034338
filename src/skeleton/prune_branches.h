#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/edge_use_table.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// Scratch tables that branch pruning fills and axis re-triangulation reads, for one
// mesh at a time.
struct PruneState {
    // Number of positions of the mesh being processed.
    std::int32_t vertexCount = 0;
    // Triangle uses of every vertex pair of that mesh; empty until pruning builds it.
    EdgeUseTable edgeUse;
    // One position per pruned branch; a branch's entry moves while the branch grows.
    std::vector<Vec3> fanCentres;
    // Per triangle: the index into fanCentres of the branch that absorbed it, or -1.
    std::vector<std::int32_t> fanIndex;
    // Three flags per triangle (index 3 t + e): flag e of a junction triangle is set
    // when a pruned branch arrived through its edge e (0 = (a, b), 1 = (b, c),
    // 2 = (c, a)).
    std::vector<bool> junctionEdgeFlags;

    // Prepares the tables for mesh: vertex count taken, no fan centres, fanIndex -1 and
    // three clear flags per triangle, edge-use table empty.
    void reset(const TriMesh& mesh);
    // Empties every table; vertex count and table width back to 0.
    void clear();
    // Whether the tables were prepared for this mesh and its edge-use table built.
    bool builtFor(const TriMesh& mesh) const;
};

// The module's scratch state, shared by every skeleton run (one at a time); empty
// between runs.
PruneState& sharedPruneState();

// How many of a triangle's edges (a, b), (b, c), (c, a) lie on the boundary.
enum class TriangleClass {
    Terminal, // two: a tip of the outline
    Sleeve,   // one: part of a strip
    Junction, // none: where three branches meet
    Isolated, // three: handled by no pass
};

// The class of triangle t by the edge-use table (whose width covers its corners).
TriangleClass classifyTriangle(const EdgeUseTable& edgeUse, const Triangle& t);

// Rotation of t to (e1, e2, tip) with (e1, e2) its inner edge, keeping the cyclic
// order: (a, b, c) when (a, b) is not a boundary edge, else (c, a, b) when (b, c) is,
// else (b, c, a). False (out untouched) when all three edges are boundary edges.
bool terminalRotation(const EdgeUseTable& edgeUse, const Triangle& t, Triangle& out);

// Rotation of t to (b1, b2, o) with (b1, b2) its first boundary edge in the order
// (a, b), (b, c), (c, a), keeping the cyclic order. False (out untouched) when no edge
// is a boundary edge.
bool sleeveRotation(const EdgeUseTable& edgeUse, const Triangle& t, Triangle& out);

// The triangle across an edge, and its vertex opposite that edge.
struct EdgeNeighbour {
    std::int32_t triangle = -1; // -1 when there is none
    std::int32_t opposite = -1;
};

// The first triangle in array order other than exclude that has both u and v as
// corners, with its third corner.
EdgeNeighbour neighbourAcross(const std::vector<Triangle>& triangles, std::int32_t exclude, std::int32_t u,
                              std::int32_t v);

// (a + b) * 0.5 per coordinate: the same point whichever end comes first.
Vec3 midpoint(const Vec3& a, const Vec3& b);
// (a + b + c) / 3 per coordinate, summed in the order given.
Vec3 centroid(const Vec3& a, const Vec3& b, const Vec3& c);

// Whether c lies within the circle whose diameter is (a, b), in the plane (x and y
// only): |a - m|^2 + 1e-7 >= |c - m|^2 with m the midpoint of a and b.
bool withinSemicircle(const Vec3& a, const Vec3& b, const Vec3& c);

// Prunes the short branches of the chordal axis of mesh (a cleaned triangulation of an
// outline): builds the edge-use table in state, then grows one fan from each tip
// triangle in array order, recording fanCentres, fanIndex and junctionEdgeFlags. state
// must have been reset for mesh. A mesh of 3 vertices or fewer is left alone: nothing
// is built, not even the edge-use table.
void pruneBranches(const TriMesh& mesh, PruneState& state);

// Grows the branch that starts at terminal triangle t; called by pruneBranches once the
// edge-use table is built. Appends one entry to fanCentres and sets fanIndex of t and of
// every sleeve absorbed.
void pruneBranch(const TriMesh& mesh, PruneState& state, std::int32_t t);

} // namespace orvenna
