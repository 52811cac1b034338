#pragma once

#include "mesh/tri_mesh.h"

namespace orvenna {

// With collapse true, collapseShortEdges; otherwise weldVertices. Changes the mesh in
// place; every triangle index must be a vertex index of the mesh.
void cleanMesh(TriMesh& mesh, bool collapse);

// Merges the ends of edges shorter than kMeshTolerance (squared length below 1e-12)
// with collapseToNearestNeighbour, at most one merge per triangle slot per pass, in
// passes over the triangles until a pass merges nothing. Refused merges are skipped.
void collapseShortEdges(TriMesh& mesh);

// collapseShortEdges, then collapses every vertex that lies on no boundary edge (an
// edge used by exactly one triangle) into its nearest neighbour that accepts the
// merge, rescanning from vertex 0 after each removal. Vertices whose collapse is
// refused, and unused vertices, stay.
void removeInteriorVertices(TriMesh& mesh);

// collapseShortEdges, then removes, with removeSmallTriangle, the triangles that are
// small (doubled area below areaFraction times the mean doubled area after the
// short-edge pass) and needle-shaped (an edge shorter than shapeThreshold times the
// perimeter), rescanning from triangle 0 after each removal. When the size limit is 0
// (areaFraction 0, or no area at all) there is no size test: a triangle of doubled
// area exactly 0 is removed at once and any other is judged by the shape test alone.
// With keepMirrorPlane, triangles with a corner at |z| < 1e-6 stay (unless of zero
// area under a zero limit), and vertices at |z| < 1e-7 are never moved.
void removeSliverTriangles(TriMesh& mesh, double areaFraction, double shapeThreshold, bool keepMirrorPlane);

} // namespace orvenna
