#pragma once

#include "mesh/display_mesh.h"

namespace orvenna {

// The weld that ends every decimation: weldCoincidentVertices (display_mesh.h), except
// that it refuses to merge a vertex into its representative when the merge would fold
// or cross the surface. Marching cubes leaves two sheets of a surface within the
// weld's reach where they pass a lattice node closely; merging their vertices would
// glue the sheets into edges of four faces or push one through the other. Refused are,
// as for the decimation's collapse: the triangles left at the merged vertex would
// repeat a triangle or have an edge of more than two (ringRepeatsAFaceOrAnEdge); they
// would not form one fan although those of both vertices did; or a triangle of the
// merged vertex, moved with it, would meet (exactly) a triangle that shares no corner
// with it. A refused vertex stays its own (a later representative within reach may
// take it, and it takes later vertices itself). Every other merge is that of the plain
// rule, so a weld that makes no such change gives exactly the plain result. Quads are
// renumbered as by the plain weld but not looked at.
void weldCoincidentVerticesWithoutFolds(DisplayMesh& mesh);

} // namespace orvenna
