#pragma once

#include "simplify/adjacency_mesh.h"

namespace orvenna {

// The pairing cost of the quad formed by edge's two faces, with the edge (from, to)
// as one diagonal and the faces' opposite corners (x, y) as the other: the larger
// squared diagonal over the smaller (1 for a square), or -1 when the quad is not
// convex, has a side of zero length, or has a corner too far from 90 degrees or too
// strongly folded. Cached on the edge (costKnown) from the first call on, whatever the
// answer. The edge must have two faces with distinct opposite corners; otherwise, and
// when the diagonals are both of zero length, throws InternalError.
double quadCost(MeshEdge* edge);

// Merges pairs of triangles of the working mesh that share an edge into quads, the
// squarest pairs first: an edge with two faces, end-vertex normal agreement >= 0.8,
// face-normal dot >= 0.9 and a cost from quadCost below 4 is a candidate. Each merge
// appends the quad (around both faces in the first face's orientation, the shared
// edge as its diagonal) to quadList and removes both faces. Re-sorts the edge list
// once. Throws InternalError when the mesh is inconsistent.
void pairTrianglesIntoQuads();

} // namespace orvenna
