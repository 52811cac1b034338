#pragma once

#include <cstdint>

#include "geometry/box3.h"
#include "geometry/vec3.h"
#include "mesh/display_mesh.h"

namespace orvenna {

class Shape;

// Lattice index of coordinate x at N cells per unit, rounded down (Floor) or up (Ceil);
// c = x / (1/N) within 1e-7 of an integer on the side away from zero counts as it.
std::int32_t gridIndexFloor(double x, std::int32_t cellsPerUnit);
std::int32_t gridIndexCeil(double x, std::int32_t cellsPerUnit);

// The point where the field crosses iso along the edge p1 (value f1) to p2 (value f2):
// p1 or p2 when iso is within 1e-5 of f1 or f2 (tested in that order), the midpoint
// when f1 and f2 are within 1e-5 of each other, else linear interpolation.
Vec3 interpolateEdgeVertex(double iso, const Vec3& p1, double f1, const Vec3& p2, double f2);

// Marching cubes for one cell: corners are the eight corner positions, values their
// field values (positive inside). Appends the cell's welded triangles and vertices to
// mesh and returns the number of triangles the table lists for the cell (0 when the
// cell is entirely inside or outside).
int polygoniseCell(const Vec3 corners[8], const float values[8], DisplayMesh& mesh);

// What the polygoniser may assume of a shape's field on the lattice it samples.
enum class LatticeField {
    // Nothing: every node is sampled, in order.
    general,
    // Along every lattice column (i, j), the value of sampleCell(i, j, k) as a float never
    // grows as k moves away from 0, in either direction (k = 0 included when it lies in
    // the region), and sampleCell changes nothing, so that nodes may be read in any
    // order, some more than once and some not at all. Only the nodes that are corners
    // of cells the surface crosses need their values; the others need only their sign
    // (whether the value is below 0), which the column's inside interval gives.
    monotoneColumns,
    // The shape's knowsInsideLayers holds: each column's inside layers come from its
    // insideLayers, and sampleCell changes nothing that another reading depends on.
    // As with monotoneColumns, only the corners of crossing cells are sampled.
    knownColumns,
};

// Replaces mesh by the zero level set of shape's field over the lattice cells that cover
// box: samples every lattice node once through shape.sampleCell (stored as floats, two
// layers at a time), polygonises cell by cell (layers bottom to top, rows, columns),
// welds the whole mesh and decimates it to 40 % of its triangles. An empty box yields
// an empty mesh. With LatticeField::monotoneColumns or knownColumns (which the caller
// must have checked) the nodes that do not touch a crossing cell are not sampled: the
// mesh is the same, bit for bit. Large lattices are sampled and welded by several
// threads (threadCount) when the shape allows it (prepareConcurrentReads); every node
// keeps its value and the mesh is the same, bit for bit, for every thread count.
void polygoniseShape(Shape& shape, const Box3& box, DisplayMesh& mesh,
                     LatticeField field = LatticeField::general);

// ---- Oracle (tests and benchmarks) ----
// The plain form of polygoniseShape, with its signature: what the shortcut must equal
// bit for bit (pinned by PolygoniseShape.MonotoneColumnShortcutGivesTheMeshOfEveryNodeBitForBit
// and BlobShape.SurfaceFromTheMonotoneColumnShortcutEqualsEveryNodeSampledBitForBit).

// polygoniseShape sampling every node in order on the calling thread alone, whatever
// field says.
void polygoniseShapePlain(Shape& shape, const Box3& box, DisplayMesh& mesh,
                          LatticeField field = LatticeField::general);

} // namespace orvenna
